// Screenshots of the console's windows (not a test): the console in the POS and BIZ layouts and in
// automatic mode, the split summary, the stop-split question, the wait dialog, the failure notice,
// the contact card, and the outcome popups (a late approval, records that could not be written, a
// trade not started for want of its record) with the screen around them, as PNG files in
// <build>/screenshots. The windows run in this process on a private Xvfb with the real library
// and the simulated agent, reached by real clicks.
//
//   console_screens [folder]
#include <gdk/gdk.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "pos/console/start_dialog.h"
#include "tests/pos/console_disk.h"
#include "tests/pos/console_fixture.h"

namespace {

// Writes PNG screenshots of console windows by driving the real StartDialog through one fresh shop
// per scene. main picks the output folder, starts the display and calls Shoot for each scene.
// Shoot opens the shop, queues a wait for the console window, lets the scene's lambda append its
// steps, and runs the dialog modally under the script for at most 90 s. Scenes capture single
// windows with Save, or the whole root window with SaveScreen when the popup's owner matters. Both
// add each written file to g_saved, which main compares with the fixed total to choose its exit
// code. g_folder is set once in main before any capture, and every file path is built on it.
std::string g_folder;
// Counts only files actually written; a failed capture prints FAILED and adds nothing.
int g_saved = 0;

bool Save(GtkWidget* window, const std::string& name) {
  // A null window, as when a lookup found nothing, is reported and counted as a failure without
  // capturing.
  if (window == nullptr) {
    std::fprintf(stderr, "%s: no window\n", name.c_str());
    return false;
  }
  // Pumps events for 250 ms, so the window is drawn before its pixels are read.
  guitest::PumpFor(250);
  GdkWindow* gw = gtk_widget_get_window(window);
  // Grabs the window's full area from its origin. The save is tried only on a non-null pixbuf, and
  // the pixbuf is released whether or not the save worked.
  GdkPixbuf* pixbuf =
      gdk_pixbuf_get_from_window(gw, 0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw));
  const std::string path = g_folder + "/" + name + ".png";
  const bool ok =
      pixbuf != nullptr && gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
  if (pixbuf != nullptr) g_object_unref(pixbuf);
  std::printf("%s %s\n", ok ? "saved" : "FAILED", path.c_str());
  g_saved += ok ? 1 : 0;
  return ok;
}

// The whole screen: a popup with its owner around it.
bool SaveScreen(const std::string& name) {
  // Same pump, grab and count as Save, taken from the root window at its full size, with no null
  // check.
  guitest::PumpFor(250);
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                 gdk_window_get_height(root));
  const std::string path = g_folder + "/" + name + ".png";
  const bool ok =
      pixbuf != nullptr && gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
  if (pixbuf != nullptr) g_object_unref(pixbuf);
  std::printf("%s %s\n", ok ? "saved" : "FAILED", path.c_str());
  g_saved += ok ? 1 : 0;
  return ok;
}

// Opens a console in a fresh shop, runs the steps, and closes what is left.
void Shoot(const Json::Value& scenario, const console_test::ShopOptions& options,
           const std::function<void(pos::StartDialog&, console_test::ConsoleShop&,
                                    guitest::Script&)>& steps) {
  console_test::ConsoleShop shop;
  // A failed open prints the shop's error and skips the scene, so g_saved ends short and main
  // returns 1.
  if (!shop.Open(scenario, options)) {
    std::fprintf(stderr, "shop: %s\n", shop.error().c_str());
    return;
  }
  pos::StartDialog console;
  guitest::Script script;
  // Queued before the scene's own steps, so none of them runs until the console window exists.
  script.WaitFor("console", [] { return console_test::FindWindow("StartDialog") != nullptr; });
  steps(console, shop, script);
  bool timed_out = false;
  // DoModal blocks until the console closes while RunWithScript drives the steps; after 90 s it
  // gives up and sets timed_out.
  console_test::RunWithScript(
      script, [&] { return console.DoModal(); }, 90000, &timed_out);
  // Names the step the script was still waiting on when time ran out.
  if (timed_out) std::fprintf(stderr, "stuck at %s\n", script.stuck_at().c_str());
}

void CloseWhenIdle(pos::StartDialog& console, guitest::Script& script) {
  // Waits until the console is no longer busy, then clicks Close only if the console is still
  // open, since a scene may already have closed it.
  script.WaitFor("idle", [&] { return !console.busy(); }).Do("close", [&] {
    if (console.IsOpen()) console_test::ClickControl(console, pos::StartDialog::IDC_CLOSE);
  });
}

}  // namespace

int main(int argc, char** argv) {
  // A command-line folder replaces the default screenshots folder under the build directory.
  g_folder = argc > 1 ? argv[1] : std::string(VELKA_BUILD_DIR) + "/screenshots";
  std::filesystem::create_directories(g_folder);
  if (!guitest::StartDisplay()) {
    std::fprintf(stderr, "Xvfb or GTK did not start\n");
    return 1;
  }
  using console_test::Approved;
  using console_test::Scenario;
  // Gives the contact card a phone number; every scene gets these same service settings.
  const std::vector<std::string> service = {"CS_PHONE=1588-0000"};

  // The default POS layout, the BIZ screen, and automatic mode with a fixed amount of 5000.
  const struct {
    const char* name;
    std::vector<std::string> settings;
  } layouts[] = {
      {"console_pos", {}},
      {"console_biz", {"SCREEN=BIZ"}},
      {"console_auto", {"AUTO_MODE_YN=Y", "FIXED_AMOUNT_USE=Y", "FIXED_AMOUNT=5000"}},
  };
  for (const auto& layout : layouts) {
    Shoot(Scenario({Approved("1")}), {.pos_settings = layout.settings, .service_settings = service},
          [&](pos::StartDialog& console, console_test::ConsoleShop&, guitest::Script& script) {
            // Shot as soon as the console window exists, before the idle wait.
            script.Do("shoot", [&] { Save(console.GetGtkWindow(), layout.name); });
            CloseWhenIdle(console, script);
          });
  }

  // Contact card over the console.
  Shoot(Scenario({Approved("1")}), {.service_settings = service},
        [&](pos::StartDialog& console, console_test::ConsoleShop&, guitest::Script& script) {
          script
              .Do("card",
                  [&] { console_test::ClickControl(console, pos::StartDialog::IDC_CONTACT); })
              .WaitFor("shown", [] { return console_test::FindWindow("PopupContactHelpDialog"); })
              .Do("shoot", [&] {
                Save(console_test::FindWindow("PopupContactHelpDialog"), "contact_card");
                // A click inside the card closes it before the console is closed.
                console_test::ClickIn("PopupContactHelpDialog", 100, 60);
              });
          CloseWhenIdle(console, script);
        });

  // Split payment: the stop-split question on turn 1 (answered "no"), then the summary.
  Shoot(Scenario({Approved("40000001"), Approved("40000002"), Approved("40000003")}),
        {.service_settings = service},
        [&](pos::StartDialog& console, console_test::ConsoleShop& shop, guitest::Script& script) {
          // Builds the wait for the next turn's keypad. It holds once exactly runs VelkaRun
          // messages have been sent, the turn-1 marker is in the console log and the amount keypad
          // is open. The shop reference stays valid because the script runs inside Shoot, where
          // the shop lives.
          auto keypad_after = [&shop](size_t runs) {
            return [&shop, runs] {
              return shop.MessagesOf("VelkaRun").size() == runs &&
                     shop.ConsoleLog().find(console_test::K("[1회]")) != std::string::npos &&
                     console_test::FindWindow("AmountDialog") != nullptr;
            };
          };
          script
              .Do("split",
                  [&] { console_test::ClickControl(console, pos::StartDialog::IDC_SPLIT); })
              .WaitFor("total", [] { return console_test::FindWindow("AmountDialog"); })
              .Do("30,000",
                  [] {
                    // The 30,000 total, typed as the keys 3, 0, 000, then OK.
                    console_test::TypeAmount({"3", "0", "000", "ok"});
                  })
              .WaitFor("turn 1", keypad_after(0))
              .Do("close keypad", [] { console_test::ClickIn("AmountDialog", 762, 38); })
              .WaitFor("question", [] { return console_test::FindWindow("PopupConfirmDialog"); })
              .Do("shoot",
                  [] {
                    Save(console_test::FindWindow("PopupConfirmDialog"), "stop_split_question");
                    // After this answer, the next wait expects the question gone and the turn-1
                    // keypad back.
                    console_test::ClickIn("PopupConfirmDialog", 224, 368);
                  })
              .WaitFor("turn 1 again",
                       [] {
                         return console_test::FindWindow("PopupConfirmDialog") == nullptr &&
                                console_test::FindWindow("AmountDialog");
                       })
              .Do("10,000",
                  [] {
                    // Three turns of 10,000 make up the 30,000 total; each keypad_after count is
                    // the number of runs sent before that turn.
                    console_test::TypeAmount({"1", "0", "000", "ok"});
                  })
              .WaitFor("turn 2", keypad_after(1))
              .Do("10,000",
                  [] {
                    console_test::TypeAmount({"1", "0", "000", "ok"});
                  })
              .WaitFor("turn 3", keypad_after(2))
              .Do("10,000",
                  [] {
                    console_test::TypeAmount({"1", "0", "000", "ok"});
                  })
              .WaitFor("summary", [] { return console_test::FindWindow("PopupConfirmDialog"); })
              .Do("shoot", [] {
                Save(console_test::FindWindow("PopupConfirmDialog"), "split_summary");
                console_test::ClickIn("PopupConfirmDialog", 305, 368);
              });
        });

  // Close during a payment: the wait dialog, then the failure notice.
  Json::Value slow = Scenario({Approved("70000001")});
  // Delays the only run's first event by 25 s, so the payment is still going when Close is pressed
  // and the wait dialog appears.
  slow["runs"][0]["events"][0]["delay_ms"] = 25000;
  Shoot(slow, {.service_settings = service},
        [&](pos::StartDialog& console, console_test::ConsoleShop& shop, guitest::Script& script) {
          script.Do("pay", [&] { console_test::ClickControl(console, pos::StartDialog::IDC_PAY); })
              .WaitFor("keypad", [] { return console_test::FindWindow("AmountDialog"); })
              .Do("1,000",
                  [] {
                    console_test::TypeAmount({"1", "000", "ok"});
                  })
              .WaitFor("running", [&] { return !shop.MessagesOf("VelkaRun").empty(); })
              .Do("close",
                  [&] { console_test::ClickControl(console, pos::StartDialog::IDC_CLOSE); })
              .WaitFor("wait dialog", [&] { return console.wait_dialog() != nullptr; })
              .Do("shoot",
                  [&] {
                    guitest::PumpFor(2200);  // a count below 10 shows
                    Save(console.wait_dialog()->GetGtkWindow(), "wait_dialog");
                  })
              .WaitFor("wait over", [&] { return console.wait_dialog() == nullptr; })
              .Do("close again",
                  [&] { console_test::ClickControl(console, pos::StartDialog::IDC_CLOSE); })
              .WaitFor("notice", [&] { return console.failure_notice().IsOpen(); })
              .Do("shoot", [&] {
                Save(console.failure_notice().GetGtkWindow(), "failure_notice");
                // The notice is dismissed by a click in the window named CPopupWaitDialog.
                console_test::ClickIn("CPopupWaitDialog", 260, 308);
              });
        });
  // The agent approves while the failure notice is open: the notice goes, the approval shows.
  Json::Value late = Scenario({Approved("70000002")});
  // 15 s instead of 25, so the approval arrives after the wait dialog has ended and the second
  // Close has been pressed.
  late["runs"][0]["events"][0]["delay_ms"] = 15000;
  Shoot(late, {.service_settings = service},
        [&](pos::StartDialog& console, console_test::ConsoleShop& shop, guitest::Script& script) {
          script.Do("pay", [&] { console_test::ClickControl(console, pos::StartDialog::IDC_PAY); })
              .WaitFor("keypad", [] { return console_test::FindWindow("AmountDialog"); })
              .Do("12,000",
                  [] {
                    console_test::TypeAmount({"1", "2", "000", "ok"});
                  })
              .WaitFor("running", [&] { return !shop.MessagesOf("VelkaRun").empty(); })
              .Do("close",
                  [&] { console_test::ClickControl(console, pos::StartDialog::IDC_CLOSE); })
              .WaitFor("wait dialog", [&] { return console.wait_dialog() != nullptr; })
              .WaitFor("wait over", [&] { return console.wait_dialog() == nullptr; })
              .Do("close again",
                  [&] { console_test::ClickControl(console, pos::StartDialog::IDC_CLOSE); })
              .WaitFor("outcome", [&] { return console.outcome_popup().IsOpen(); })
              .Do("shoot", [&] {
                Save(console.outcome_popup().GetGtkWindow(), "outcome_late_approval");
                // Both the popup alone and the full screen, so its placement over the console is
                // visible.
                SaveScreen("outcome_late_approval_screen");
                console_test::ClickIn("PopupDialog", 260, 308);
              });
        });

  // The disk fills up during the payment: the approval's number and amount to write down.
  Json::Value slow_start = Scenario({Approved("87650001")});
  // A 1.5 s delay leaves time to fill the disk after the run is sent and before the approval
  // arrives.
  slow_start["runs"][0]["events"][0]["delay_ms"] = 1500;
  {
    // Lives only for this block, so the small disk is used by this scene alone.
    console_test::SmallDisk disk;
    Shoot(slow_start, {.service_settings = service},
          [&](pos::StartDialog& console, console_test::ConsoleShop& shop, guitest::Script& script) {
            // Mounted at the shop's approval folder as the first step, before any payment.
            script.Do("disk", [&] { disk.Mount(shop.Path("Velka_Approval")); })
                .Do("pay", [&] { console_test::ClickControl(console, pos::StartDialog::IDC_PAY); })
                .WaitFor("keypad", [] { return console_test::FindWindow("AmountDialog"); })
                .Do("12,000",
                    [] {
                      console_test::TypeAmount({"1", "2", "000", "ok"});
                    })
                .WaitFor("running", [&] { return !shop.MessagesOf("VelkaRun").empty(); })
                .Do("fill", [&] { disk.Fill(); })
                .WaitFor("outcome", [&] { return console.outcome_popup().IsOpen(); })
                .Do("shoot", [&] {
                  Save(console.outcome_popup().GetGtkWindow(), "outcome_not_recorded");
                  SaveScreen("outcome_not_recorded_screen");
                  console_test::ClickIn("PopupDialog", 260, 308);
                });
          });
  }

  // The disk is full before the payment: it is not started.
  {
    console_test::SmallDisk disk;
    Shoot(Scenario({Approved("1")}), {.service_settings = service},
          [&](pos::StartDialog& console, console_test::ConsoleShop& shop, guitest::Script& script) {
            script
                .Do("full disk",
                    [&] {
                      // Mounted and filled before Pay, so the trade is refused and a message popup
                      // appears instead of an outcome.
                      disk.Mount(shop.Path("Velka_Approval"));
                      disk.Fill();
                    })
                .Do("pay", [&] { console_test::ClickControl(console, pos::StartDialog::IDC_PAY); })
                .WaitFor("keypad", [] { return console_test::FindWindow("AmountDialog"); })
                .Do("1,000",
                    [] {
                      console_test::TypeAmount({"1", "000", "ok"});
                    })
                .WaitFor("message", [&] { return console.message_popup().IsOpen(); })
                .Do("shoot", [&] {
                  Save(console.message_popup().GetGtkWindow(), "trade_not_started");
                  console_test::ClickIn("PopupDialog", 260, 308);
                });
            CloseWhenIdle(console, script);
          });
  }
  std::printf("%d screenshots in %s\n", g_saved, g_folder.c_str());
  // 13 files: three layouts, the contact card, the stop-split question, the split summary, the
  // wait dialog, the failure notice, two late-approval files, two not-recorded files and
  // trade-not-started.
  return g_saved == 13 ? 0 : 1;
}
