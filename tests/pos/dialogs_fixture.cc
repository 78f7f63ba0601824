// Helpers of the keypad and cancel-entry window tests; see dialogs_fixture.h.
#include "tests/pos/dialogs_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "ui/skin_control.h"

namespace dialogs_test {
namespace {

// The windows announce themselves in the runtime folder: each test program has its own, so
// copies of the project running beside it never see its windows.
class RuntimeFolder : public testing::Environment {
 public:
  // mkdtemp replaces the XXXXXX in place and makes the folder, so `name` then holds the real path.
  // An ASSERT failure here returns before folder_ is set, and TearDown then leaves the file system
  // alone. The overwrite flag 1 replaces any inherited XDG_RUNTIME_DIR, so each window opened
  // later in this process announces itself in the private folder.
  void SetUp() override {
    char name[] = "/tmp/velka-dialogs-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    setenv("XDG_RUNTIME_DIR", name, 1);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload of remove_all does not throw, so a folder that cannot be removed
    // does not fail the run.
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

 private:
  std::string folder_;
};

// Registered during static initialization. Googletest owns the environment and runs its SetUp
// before the first test and its TearDown after the last.
testing::Environment* const g_runtime = testing::AddGlobalTestEnvironment(new RuntimeFolder);

}  // namespace

// The wait for the shown, focused dialog is a separate script run inside `s`'s run, so `open`
// executes under both. Each script has DestroyWindow as its second callback and a 30-second limit,
// and the checks below report a time-out of either one.
int RunModal(ObjDialog& d, guitest::Script& s, const std::function<int()>& open) {
  guitest::Script shown;
  // The && puts IsOpen first, so FocusDialog is only tried on a dialog that is already open.
  shown.WaitFor("dialog shown and focused", [&] { return d.IsOpen() && guitest::FocusDialog(d); });
  const int code = s.RunDuring(
      [&] {
        return shown.RunDuring(
            open, [&] { d.DestroyWindow(); }, 30000);
      },
      [&] { d.DestroyWindow(); }, 30000);
  EXPECT_TRUE(s.completed()) << "stuck at: " << s.stuck_at();
  EXPECT_FALSE(s.timed_out() || shown.timed_out()) << "the window did not end by itself";
  return code;
}

std::string Text(const ObjDialog& d, int id) {
  SkinControl* c = d.GetDlgItem(id);
  // A placeholder instead of a null dereference, so a failed expectation still names the missing
  // id.
  return c ? c->GetWindowText() : "<no control " + std::to_string(id) + ">";
}

bool Visible(const ObjDialog& d, int id) {
  SkinControl* c = d.GetDlgItem(id);
  // Both the control's own flag and the GTK widget must say visible. A control without a widget
  // counts as hidden.
  return c && c->IsWindowVisible() && c->widget() && gtk_widget_get_visible(c->widget());
}

bool HasCursor(const ObjDialog& d, int id) {
  SkinControl* c = d.GetDlgItem(id);
  GtkWidget* w = d.GetGtkWindow();
  // The focus widget of the dialog's top-level GtkWindow is the one that receives typed keys.
  return c && w && c->widget() && gtk_window_get_focus(GTK_WINDOW(w)) == c->widget();
}

bool Click(const ObjDialog& d, int id) {
  SkinControl* c = d.GetDlgItem(id);
  return c && guitest::Click(guitest::ControlCenter(*c));
}

// The weak token guards against the dialog being destroyed before the idle callback runs: then
// lock() fails and the command is dropped. Press is heap-allocated because it must outlive this
// call; the callback deletes it and returns G_SOURCE_REMOVE, so it runs once.
void PressLater(ObjDialog& d, int id) {
  struct Press {
    std::weak_ptr<ObjDialog*> alive;
    int id;
  };
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Press*>(data);
        if (auto alive = p->alive.lock()) (*alive)->SendCommand(p->id);
        delete p;
        return G_SOURCE_REMOVE;
      },
      new Press{d.alive_token(), id});
}

bool IsShown(const ObjDialog& popup) {
  GtkWidget* w = popup.GetGtkWindow();
  // A mapped widget alone is not enough. gdk_window_is_viewable also needs every ancestor mapped.
  if (!popup.IsOpen() || !w || !gtk_widget_get_mapped(w)) return false;
  GdkWindow* gw = gtk_widget_get_window(w);
  return gw && gdk_window_is_viewable(gw);
}

std::string PopupText(const PopupDialog& popup) { return Text(popup, PopupDialog::IDC_TEXT); }

namespace {

// Takes over the reference to `shot` and releases it whether or not the save succeeds. A folder
// that cannot be made is not reported here, but the save then fails.
bool Save(GdkPixbuf* shot, const std::string& name) {
  if (!shot) return false;
  const std::filesystem::path folder = std::filesystem::path(VELKA_BUILD_DIR) / "screenshots";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string path = (folder / (name + ".png")).string();
  const bool saved = gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(shot);
  return saved;
}

}  // namespace

bool SaveShot(const ObjDialog& d, const std::string& name) {
  return Save(guitest::Snapshot(d), name);
}

bool SaveScreen(const std::string& name) {
  guitest::PumpFor(100);
  // The root window spans the whole screen, so a popup and the dialog under it land in one image.
  GdkWindow* root = gdk_get_default_root_window();
  return Save(gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                         gdk_window_get_height(root)),
              name);
}

}  // namespace dialogs_test
