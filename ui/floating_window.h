// FloatingWindow: the toolkit side of a small floating window that stays above the others (the
// console's idle icon). It turns the window's pointer, key, move and state events into calls of a
// Listener and does for the window what the listener decides (move it, raise it, keep it above),
// so the window's own class includes no toolkit header.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_UI_FLOATING_WINDOW_H_
#define VELKA_UI_FLOATING_WINDOW_H_

typedef struct _GtkWidget GtkWidget;

namespace ui {

class FloatingWindow {
 public:
  // What the window reports. A handler that returns bool tells whether it took the event.
  class Listener {
   public:
    virtual ~Listener() = default;
    // A double press of the left button.
    virtual void OnDoubleClick() = 0;
    // The left button let go.
    virtual bool OnLeftRelease() = 0;
    // The right button let go.
    virtual void OnRightRelease() = 0;
    // The pointer moved to (`root_x`, `root_y`) on the screen with the left button held.
    virtual bool OnLeftDragMotion(int root_x, int root_y) = 0;
    // The window now stands at (`x`, `y`) on the screen.
    virtual void OnMoved(int x, int y) = 0;
    // The window was minimised.
    virtual void OnMinimised() = 0;
    // The window manager took the keep-above state away.
    virtual void OnKeepAboveLost() = 0;
    // Another window covers part or all of this one.
    virtual void OnCovered() = 0;
    // Alt+F4 reached the window itself (no window manager made it a close request).
    virtual void OnCloseKey() = 0;
    // The time asked for with CallLater has come.
    virtual void OnLater() = 0;
  };

  FloatingWindow() = default;
  ~FloatingWindow() { Detach(); }
  FloatingWindow(const FloatingWindow&) = delete;
  FloatingWindow& operator=(const FloatingWindow&) = delete;

  // Makes `window` a tool window of the program (no task or pager entry of its own) and reports
  // its events to `listener` until Detach.
  void Attach(GtkWidget* window, Listener* listener);
  // Stops the reports and a pending CallLater. Safe when not attached.
  void Detach();
  bool attached() const { return window_ != nullptr; }

  // Where the window stands on the screen, and where its inside begins.
  void Position(int* x, int* y) const;
  void Origin(int* x, int* y) const;
  bool Visible() const;
  // How far the pointer must move with a button held before it is a drag (the desktop's value).
  int DragThreshold() const;
  void Move(int x, int y);
  void Deiconify();
  void AskKeepAbove();
  // Whether a window manager keeps the stacking order (and so the keep-above state).
  bool ManagerKeepsAbove() const;
  // Raises the window above the others.
  void Raise();
  // Calls the listener's OnLater once after `ms` milliseconds; one call is pending at a time.
  void CallLater(unsigned ms);
  bool later_pending() const { return later_source_ != 0; }

 private:
  GtkWidget* window_ = nullptr;
  Listener* listener_ = nullptr;
  unsigned later_source_ = 0;
};

}  // namespace ui

#endif  // VELKA_UI_FLOATING_WINDOW_H_
