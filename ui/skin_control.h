// SkinControl: what the four skinned controls share. A control is an object (usually a member of
// its dialog) that keeps its state and settings; while its dialog's window is open it also has a
// GTK widget placed in pixels on that window. Settings made before the window opens are applied
// when the control is attached; state survives the window.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_UI_SKIN_CONTROL_H_
#define VELKA_UI_SKIN_CONTROL_H_

#include <memory>
#include <string>

typedef struct _GtkWidget GtkWidget;

class ObjDialog;
class SkinControl;

// What a control asks of the dialog it sits on: the box it is placed in, a token that says whether
// the dialog still exists, and its removal from the dialog's list. The dialog answers these
// (obj_dialog.cc), so a control needs nothing of the dialog but its name.
namespace skin_host {
GtkWidget* Container(const ObjDialog* dialog);
std::weak_ptr<ObjDialog*> AliveToken(const ObjDialog* dialog);
void RemoveControl(ObjDialog* dialog, SkinControl* control);
}  // namespace skin_host

class SkinControl {
 public:
  SkinControl() = default;
  virtual ~SkinControl();
  SkinControl(const SkinControl&) = delete;
  SkinControl& operator=(const SkinControl&) = delete;

  // Creates the widget on the dialog's open window at (x, y) with the given size (the dialog's
  // AddControl calls this). Attaching again moves the control to the new place.
  void Attach(ObjDialog* dialog, int id, int x, int y, int width, int height);
  // Drops the widget (the window is going). The control keeps its settings.
  void Detach();

  int GetDlgCtrlID() const { return id_; }
  ObjDialog* GetParent() const { return dialog_; }
  GtkWidget* widget() const { return widget_; }

  void MoveWindow(int x, int y, int width, int height);
  void GetRect(int* x, int* y, int* width, int* height) const;
  void ShowWindow(bool show);
  bool IsWindowVisible() const { return visible_; }
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const { return enabled_; }
  // The control's text, CP949.
  virtual void SetWindowText(const std::string& cp949);
  virtual std::string GetWindowText() const { return text_; }
  void Invalidate();
  void SetFocus();
  bool HasFocus() const;

 protected:
  // The widget of this control; it is put on the dialog at the control's place.
  virtual GtkWidget* CreateWidget() = 0;
  // The widget that stands at the control's place (a frame around the widget may be larger).
  virtual GtkWidget* PlacedWidget() const { return widget_; }
  virtual void PlacedRect(int* x, int* y, int* width, int* height) const;
  // The control got its size (after Attach and MoveWindow).
  virtual void OnPlaced(int width, int height) {}
  virtual void OnEnableChanged() {}
  virtual void OnTextChanged() {}
  // The placed widget has left the window; drop what belongs to it.
  virtual void OnDetach() {}

  std::string text_;

 private:
  ObjDialog* dialog_ = nullptr;
  // Set while the dialog object lives; a control that goes first takes itself off its list.
  std::weak_ptr<ObjDialog*> dialog_alive_;
  GtkWidget* widget_ = nullptr;
  int id_ = 0;
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
};

#endif  // VELKA_UI_SKIN_CONTROL_H_
