// ObjDialog: the base of every window of both deliverables. A GTK window without a title bar whose
// background is a picture drawn unscaled at the top-left corner, with the skinned controls placed
// on it in pixels (GtkFixed), a handle in the message layer, a modal run that ends with a code,
// dragging by the body and the two z-order messages.
//
// A window exists from DoModal/Create until its modal run ends or DestroyWindow; the object (and
// its controls, usually members) outlives any number of windows. With no display the window is
// not made: DoModal returns IDCANCEL and Create false, after a log line, so a headless host never
// hangs. An invisible dialog (SetInvisible) never needs a display: it has a handle and a modal
// run but no GTK window. A window manager's close request (Alt+F4, a title bar's button) reaches
// the window as WM_CLOSE, so the window's own rule decides, as for a WM_CLOSE from anywhere else.
//
// A window opened with an owner that has a window is its popup: it opens centred on the owner
// (CenterWindow, and no position at all, mean that; MoveWindow places it elsewhere), kept inside
// the screen, transient for the owner and kept above, and it stays above its owner whether or not
// a window manager runs (raising the owner raises its popups above it again). A window without an
// owner opens where MoveWindow puts it, or centred on the screen after CenterWindow; one whose
// owner has no window (a program's hidden main dialog) is centred on the screen unless MoveWindow
// placed it.
//
// A class that overrides OnDestroy (or handles WM_DESTROY) calls DestroyWindow in its own
// destructor when its window may still be open: by the time the base destructor runs the derived
// part is gone, so the base takes a window still open down without calling into the object.
//
// Thread safety: REQUIRES the user-interface thread for everything (GTK and the window's handle
// belong to it). Other threads reach the window through the message layer (PostMessage).
#ifndef VELKA_UI_OBJ_DIALOG_H_
#define VELKA_UI_OBJ_DIALOG_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/obj_dialog_handle.h"
#include "ui/picture.h"
#include "ui/ui_types.h"

typedef struct _GtkWidget GtkWidget;

class SkinControl;

// A key press as the dialog's key hooks see it.
struct DialogKey {
  unsigned keyval = 0;   // GDK key value
  uint32_t unicode = 0;  // the character typed, 0 for none
  int vk = 0;            // Windows virtual-key code: 9 Tab, 13 Enter, 27 Esc, 32 Space, '0'..'9',
                         // 96..105 keypad digits, 'A'..'Z' letters; 0 for others
};

class ObjDialog {
 public:
  // The class of ordinary dialogs. "VelkaNFCDLL" is the library's payment session's class, served
  // by a procedure of its own; a dialog that names it gets the ordinary class.
  static constexpr const char* kDialogClass = ui::kOrdinaryDialogClass;

  explicit ObjDialog(std::string class_name = kDialogClass);
  virtual ~ObjDialog();
  ObjDialog(const ObjDialog&) = delete;
  ObjDialog& operator=(const ObjDialog&) = delete;

  // Makes the window, runs OnInitDialog, shows it and runs the modal loop; the window is gone when
  // this returns the end code. -1 when this dialog is already open ("Dialog Duplicate!! ignore"),
  // IDCANCEL when the window cannot be made (no display).
  int DoModal(ObjDialog* owner = nullptr);
  // Makes and shows the window without a modal run. False when it is open or cannot be made.
  bool Create(ObjDialog* owner = nullptr);
  // Destroys the window (modal run ends with -1). Safe when there is none.
  void DestroyWindow();
  // Ends the modal run with `code` (the window goes when DoModal returns); hides a modeless one.
  void EndDialog(int code);

  bool IsOpen() const { return open_; }
  HWND GetSafeHwnd() const { return handle_.hwnd(); }
  // The GTK window, null when not open or invisible (tests and screenshots).
  GtkWidget* GetGtkWindow() const { return window_; }

  // Loads picture n as the background, replaces the previous one and redraws. False (and no
  // background: the default erase) when the picture is missing.
  virtual bool SetBackground(int number);
  // Redraws the part of the window under `child`, so a transparently drawn control is repainted.
  virtual void RedrawChildArea(SkinControl* child);

  void SetWindowSize(int width, int height);  // without moving
  void MoveWindow(int x, int y);              // without sizing
  void CenterWindow();                        // on the owner's window, else on the screen
  bool GetWindowRect(int* x, int* y, int* width, int* height) const;
  void ShowWindow(bool show);
  void SetTopMost(bool topmost);
  bool IsTopMost() const { return topmost_; }
  void BringToTop();  // WM_OBJDLG_TOP; the window's open popups are raised above it again
  void SetWindowText(const std::string& cp949_title);

  // Places a control (usually a member) on the window; see SkinControl::Attach.
  void AddControl(SkinControl* control, int id, int x, int y, int width, int height);
  SkinControl* GetDlgItem(int id) const;
  // A control that is going away leaves the window's list (SkinControl does this itself).
  void RemoveControl(SkinControl* control);
  const std::vector<SkinControl*>& controls() const { return controls_; }

  // A dialog that is never shown: no GTK window, only its handle and modal run.
  void SetInvisible(bool invisible) { invisible_ = invisible; }

  // Delivers a command as a click of control `id` does.
  void SendCommand(int id) { OnCommand(id); }

  // A token that stays valid while this dialog object lives (for posted work).
  std::weak_ptr<ObjDialog*> alive_token() const { return alive_; }
  // The GtkFixed the controls sit on (null when not open).
  GtkWidget* container() const { return fixed_; }
  // The dialog whose window this one's is a popup of (null when it has none or is not open).
  ObjDialog* owner() const { return owner_; }

  // Drag by the body.
  bool m_bDragEnabled = false;

 protected:
  // After the window is made and before it is shown. The base posts WM_OBJDLG_TOP to itself.
  virtual bool OnInitDialog();
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // A click of a control; IDOK and IDCANCEL go to OnOK and OnCancel.
  virtual void OnCommand(int id);
  // Before a key reaches the focused control: true swallows it. The base swallows nothing.
  virtual bool PreTranslateKey(const DialogKey& key) { return false; }
  // A typed character not swallowed by PreTranslateKey: true swallows it.
  virtual bool OnChar(uint32_t ch) { return false; }
  // A left-button press on the body (not on a control); the base starts a drag when enabled.
  virtual void OnLButtonDown(int x, int y);
  // Every message of the window's handle. The base handles the z-order messages and WM_CLOSE
  // (which cancels the dialog, as Esc does).
  virtual LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam);
  // The window is about to go (its modal run has ended, or DestroyWindow). Not called by the base
  // destructor (see above).
  virtual void OnDestroy() {}

 private:
  friend class ObjDialogView;

  bool MakeWindow(ObjDialog* owner);
  // Places the window before it is shown: centred on the owner's window, or as asked.
  void PlaceBeforeShow();
  // Where the window goes when centred on `area` (kept inside the monitor's work area).
  void CentreOn(int x, int y, int width, int height);
  void RaiseOwned();
  // OnDestroy, then ReleaseWindow(true).
  void TearDown();
  // Takes the window, its controls' places and its handle down; `notify`: WM_DESTROY reaches
  // WindowProc (false from the destructor, where nothing may call into the object).
  void ReleaseWindow(bool notify);
  static LRESULT HandleProc(void* self, UINT msg, WPARAM wparam, LPARAM lparam);

  std::string class_name_;
  ui::ObjDialogHandle handle_;
  GtkWidget* window_ = nullptr;
  GtkWidget* fixed_ = nullptr;
  ui::Picture background_;
  std::vector<SkinControl*> controls_;
  std::string title_;
  bool open_ = false;
  bool modal_ = false;
  bool ended_ = false;
  int end_code_ = 0;
  int press_root_x_ = 0, press_root_y_ = 0;
  uint32_t press_time_ = 0;
  bool invisible_ = false;
  bool topmost_ = false;
  int size_w_ = 0, size_h_ = 0;
  int pos_x_ = -1, pos_y_ = -1;
  bool center_ = false;
  bool place_checked_ = false;  // the first showing's place was asked for again if it was moved
  // The owner while this window is its popup, and the owner's open popups.
  ObjDialog* owner_ = nullptr;
  bool has_owner_ = false;  // opened with an owner, with a window or without
  std::vector<ObjDialog*> owned_;
  // Lets posted work find out that this dialog has gone.
  std::shared_ptr<ObjDialog*> alive_;
};

#endif  // VELKA_UI_OBJ_DIALOG_H_
