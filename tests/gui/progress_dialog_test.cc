// The window of a long piece of work under Xvfb: its work thread's reports reach the status text
// and the bar (the progress held within 0..100), the window refuses to close until a use allows
// it, the style gives the caption, the size and the window manager's close button, and a window
// deleted while its work runs waits for the work thread.
#include "ui/progress_dialog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/msg/message_layer.h"
#include "tests/gui/gui_harness.h"
#include "ui/gtk_env.h"

using guitest::PumpFor;
using guitest::PumpUntil;

namespace {

ProgressDialog::Style TestStyle(bool deletable, int height) {
  ProgressDialog::Style style;
  style.caption = ui::Cp949("진행 창");
  style.height = height;
  style.status_id = 1000;
  style.font_height = 26;
  style.deletable = deletable;
  style.log_name = "[TestProgress]";
  return style;
}

// A use whose work reports, waits for the test's gate and reports again before it ends.
class TestProgress : public ProgressDialog {
 public:
  explicit TestProgress(ProgressDialog::Style style) : ProgressDialog(std::move(style)) {}
  ~TestProgress() override { DestroyWindow(); }

  std::atomic<bool> gate{false};
  std::atomic<bool>* work_over = nullptr;  // set when the work ends
  std::atomic<int> work_sleep_ms{0};
  bool ended = false;

 protected:
  bool OnInitDialog() override {
    ObjDialog::OnInitDialog();
    BuildProgressWindow();
    MoveWindow(40, 40);
    ShowProgress(0, "start");
    StartWork();
    return true;
  }
  int DoWork() override {
    if (work_sleep_ms > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(work_sleep_ms.load()));
      SendProgress(50, "late");  // the window is going: given up
      if (work_over != nullptr) *work_over = true;
      return 0;
    }
    SendProgress(150, "first");
    for (int i = 0; i < 2000 && !gate; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SendProgress(-7, "second");
    SendWorkEnd();
    if (work_over != nullptr) *work_over = true;
    return 0;
  }
  void OnWorkEnd() override {
    ended = true;
    set_may_close(true);
  }
};

double BarFraction(const ProgressDialog& d) {
  GtkWidget* found = nullptr;
  GtkWidget* fixed = gtk_bin_get_child(GTK_BIN(d.GetGtkWindow()));
  GList* children = fixed != nullptr && GTK_IS_CONTAINER(fixed)
                        ? gtk_container_get_children(GTK_CONTAINER(fixed))
                        : nullptr;
  for (GList* c = children; c != nullptr; c = c->next)
    if (GTK_IS_PROGRESS_BAR(c->data)) found = GTK_WIDGET(c->data);
  g_list_free(children);
  return found != nullptr ? gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(found)) : -1.0;
}

// A modeless window that ends is hidden.
bool Shown(const ProgressDialog& d) {
  return d.IsOpen() && gtk_widget_get_visible(d.GetGtkWindow());
}

TEST(ProgressDialog, ReportsAreShownAndTheWindowClosesOnlyOnceAllowed) {
  TestProgress d(TestStyle(true, 128));
  ASSERT_TRUE(d.Create());
  ASSERT_TRUE(PumpUntil([&] { return d.status_text() == "first"; }));
  EXPECT_EQ(d.progress(), 100) << "the progress is held within 0..100";
  EXPECT_DOUBLE_EQ(BarFraction(d), 1.0);
  EXPECT_FALSE(d.may_close());

  // A close request while the work goes on, and the keys that would end a dialog.
  platform::PostMessage(d.GetSafeHwnd(), WM_CLOSE, 0, 0);
  PumpFor(200);
  ASSERT_TRUE(Shown(d)) << "the window closed while its work went on";
  ASSERT_TRUE(guitest::FocusDialog(d));
  guitest::Key("Escape");
  guitest::Key("Return");
  PumpFor(200);
  ASSERT_TRUE(Shown(d)) << "a key closed the window while its work went on";

  d.gate = true;
  ASSERT_TRUE(PumpUntil([&] { return d.ended; }));
  EXPECT_EQ(d.status_text(), "second");
  EXPECT_EQ(d.progress(), 0);
  EXPECT_DOUBLE_EQ(BarFraction(d), 0.0);
  EXPECT_TRUE(d.may_close());
  platform::PostMessage(d.GetSafeHwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return !Shown(d); })) << "allowed, the close request is taken";
}

TEST(ProgressDialog, TheStyleGivesCaptionSizeAndCloseButton) {
  struct Case {
    bool deletable;
    int height;
  } cases[] = {{true, 128}, {false, 164}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "deletable " << c.deletable << " height " << c.height);
    TestProgress d(TestStyle(c.deletable, c.height));
    d.gate = true;
    ASSERT_TRUE(d.Create());
    ASSERT_TRUE(guitest::WaitShown(d));
    GtkWindow* w = GTK_WINDOW(d.GetGtkWindow());
    EXPECT_STREQ(gtk_window_get_title(w), "진행 창");
    EXPECT_EQ(gtk_window_get_deletable(w), c.deletable ? TRUE : FALSE);
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    EXPECT_EQ(width, ProgressDialog::kWidth);
    EXPECT_EQ(height, c.height);
    ASSERT_TRUE(PumpUntil([&] { return d.ended; }));
  }
}

TEST(ProgressDialog, AWindowDeletedWhileItWorksWaitsForItsThread) {
  std::atomic<bool> over{false};
  auto d = std::make_unique<TestProgress>(TestStyle(true, 128));
  d->work_sleep_ms = 1500;  // longer than the bounded wait for a stopping thread
  d->work_over = &over;
  ASSERT_TRUE(d->Create());
  PumpFor(50);
  ASSERT_FALSE(over);
  d.reset();
  EXPECT_TRUE(over) << "the window went before its work thread ended";
}

}  // namespace
