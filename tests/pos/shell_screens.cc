// pos_screens [folder]: screenshots of the running console program's windows (not a test): the
// icon in both sizes; the console in the POS and BIZ layouts and in automatic mode; the contact
// card; the message popup (no last trade, no receipt to print again); the amount dialog in normal
// and split mode; the cancel dialog; the stop-split question and the split summary; the wait
// dialog and the failure notice of a close during a payment (each popup with the screen around
// it and its owner, so the picture shows where it stands over the owner); and the shell's popups
// (a payment interrupted by closing the console; one found at start with the network cancel on
// offer, while it runs and after its answer, and without it once a later payment was recorded; an
// interrupted cancel; the library that cannot be loaded). VelkaPos.exe runs in a shop of its own
// with the simulated agent and servers on a private Xvfb and is driven with real clicks, as a
// clerk would. Exit status 0 only when every picture was written.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/pos/pos_program.h"

namespace {

std::string g_folder;
int g_saved = 0, g_failed = 0;

void Shot(posprog::PosProgram& pos, const std::string& title, const std::string& name) {
  const std::string path = g_folder + "/" + name + ".png";
  const bool shown = pos.WaitWindow(title, 20000) != 0;
  if (shown) std::this_thread::sleep_for(std::chrono::milliseconds(200));  // drawn
  if (shown && pos.Screenshot(title, path)) {
    std::printf("saved %s\n", path.c_str());
    ++g_saved;
  } else {
    std::fprintf(stderr, "FAILED %s (%s)\n%s\n", path.c_str(), title.c_str(),
                 pos.LogUtf8().c_str());
    ++g_failed;
  }
  std::fflush(stdout);
}

// A popup as it stands over its owner: the screen around both windows.
void ShotOver(posprog::PosProgram& pos, const std::string& popup, const std::string& owner,
              const std::string& name) {
  const std::string path = g_folder + "/" + name + ".png";
  posprog::Rect p, o;
  bool ok = pos.WaitWindow(popup, 20000) != 0 && pos.WaitWindow(owner, 20000) != 0;
  if (ok) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // drawn
    ok = pos.WindowRect(popup, &p) && pos.WindowRect(owner, &o);
  }
  if (ok) {
    constexpr int kMargin = 16;
    const int x = std::max(0, std::min(p.x, o.x) - kMargin);
    const int y = std::max(0, std::min(p.y, o.y) - kMargin);
    const int right = std::max(p.x + p.width, o.x + o.width) + kMargin;
    const int bottom = std::max(p.y + p.height, o.y + o.height) + kMargin;
    const std::string crop = std::to_string(right - x) + "x" + std::to_string(bottom - y) + "+" +
                             std::to_string(x) + "+" + std::to_string(y);
    ok = posprog::Run({"import", "-window", "root", "-crop", crop, "+repage", path}) == 0;
  }
  if (ok) {
    std::printf("saved %s\n", path.c_str());
    ++g_saved;
  } else {
    std::fprintf(stderr, "FAILED %s (%s over %s)\n%s\n", path.c_str(), popup.c_str(), owner.c_str(),
                 pos.LogUtf8().c_str());
    ++g_failed;
  }
  std::fflush(stdout);
}

bool Started(posprog::PosProgram& pos, const char* first_window) {
  if (!pos.ok() || !pos.Start() || pos.WaitWindow(first_window) == 0) {
    std::fprintf(stderr, "FAILED to start: %s\n%s\n", pos.error().c_str(), pos.LogUtf8().c_str());
    ++g_failed;
    return false;
  }
  return true;
}

bool OpenConsole(posprog::PosProgram& pos) {
  pos.Click("IconDialog", 30, 30);
  return pos.WaitWindow("StartDialog") != 0;
}

struct Point {
  int x, y;
};
// The amount dialog's keypad (centres of the keys) and its close button.
constexpr Point k0{489, 415}, k1{489, 181}, k3{689, 181}, k000{689, 415}, kOk{539, 494},
    kDelete{689, 494}, kAmountClose{762, 38};
// The console's buttons.
constexpr Point kPay{212, 377}, kSplit{212, 465}, kCancel{587, 377}, kLastCancel{587, 465},
    kContact{234, 569}, kReprint{230, 122}, kConsoleClose{750, 60};
// PopupConfirmDialog: 아니오 (1011) and the right-hand button (1012) in both modes; the OK
// button of PopupDialog and of the failure notice.
constexpr Point kNo{224, 368}, kStopSplit{386, 368}, kSummaryOk{305, 368}, kPopupOk{260, 308};
// The popup of an interrupted payment and its 망취소 button.
constexpr char kInterrupted[] = "InterruptedTradeDialog";
constexpr Point kNetworkCancel{110, 308};
constexpr char kPendingPayment[] =
    "[PENDING]\r\nTradeMethod=APPROVAL\r\nAmount=12000\r\nApprovalNo=\r\n"
    "RequestedAt=20240101120000\r\n";

void Keys(posprog::PosProgram& pos, std::initializer_list<Point> keys) {
  for (const Point& k : keys) pos.Click("AmountDialog", k.x, k.y);
}

// The keypad of split turn `turn` is up once the agent has had `runs` payments.
bool TurnReady(posprog::PosProgram& pos, size_t runs) {
  return posprog::PosProgram::WaitFor(
      [&] {
        return pos.AgentMessagesOf("VelkaRun").size() == runs &&
               !pos.Windows("AmountDialog").empty();
      },
      20000);
}

}  // namespace

int main(int argc, char** argv) {
  g_folder = argc > 1 ? argv[1] : std::string(VELKA_BUILD_DIR) + "/screenshots";
  std::filesystem::create_directories(g_folder);

  {  // Every payment approved at once: the large icon, the POS layout, the contact card, the
     // keypads, the cancel dialog, and a split payment of 30,000 in three turns.
    posprog::PosProgram pos;
    if (Started(pos, "IconDialog")) {
      Shot(pos, "IconDialog", "icon_large");
      OpenConsole(pos);
      Shot(pos, "StartDialog", "console_pos");
      pos.Click("StartDialog", kContact.x, kContact.y);
      ShotOver(pos, "PopupContactHelpDialog", "StartDialog", "contact_card");
      pos.Click("PopupContactHelpDialog", 100, 60);
      pos.WaitWindowGone("PopupContactHelpDialog");
      pos.Click("StartDialog", kLastCancel.x, kLastCancel.y);  // no last trade yet
      ShotOver(pos, "PopupDialog", "StartDialog", "popup_no_last_trade");
      pos.Click("PopupDialog", kPopupOk.x, kPopupOk.y);
      pos.WaitWindowGone("PopupDialog");
      pos.Click("StartDialog", kReprint.x, kReprint.y);  // no receipt kept yet
      ShotOver(pos, "PopupDialog", "StartDialog", "popup_no_receipt_to_reprint");
      pos.Click("PopupDialog", kPopupOk.x, kPopupOk.y);
      pos.WaitWindowGone("PopupDialog");

      pos.Click("StartDialog", kPay.x, kPay.y);
      pos.WaitWindow("AmountDialog");
      Keys(pos, {k1, {589, 181}, k000});  // 12,000
      Shot(pos, "AmountDialog", "amount_dialog");
      pos.Click("AmountDialog", kAmountClose.x, kAmountClose.y);
      pos.WaitWindowGone("AmountDialog");

      pos.Click("StartDialog", kCancel.x, kCancel.y);
      pos.WaitWindow("CancelPopupDialog");
      pos.Click("CancelPopupDialog", 230, 414);  // the number field
      pos.Type("CancelPopupDialog", "12345678");
      Shot(pos, "CancelPopupDialog", "cancel_dialog");
      pos.Click("CancelPopupDialog", 489, 492);  // 뒤로
      pos.WaitWindowGone("CancelPopupDialog");

      pos.Click("StartDialog", kSplit.x, kSplit.y);
      pos.WaitWindow("AmountDialog");
      Keys(pos, {k3, k0, k000, kOk});  // the total: 30,000
      TurnReady(pos, 0);
      Keys(pos, {k1, k0, k000});
      Shot(pos, "AmountDialog", "amount_dialog_split");
      pos.Click("AmountDialog", kAmountClose.x, kAmountClose.y);
      ShotOver(pos, "PopupConfirmDialog", "AmountDialog", "stop_split_question");
      pos.Click("PopupConfirmDialog", kNo.x, kNo.y);  // go on with the split payment
      pos.WaitWindowGone("PopupConfirmDialog");
      for (size_t turn = 0; turn < 3; ++turn) {
        TurnReady(pos, turn);
        // Whatever the keypad still shows is cleared first.
        for (int i = 0; i < 6; ++i) Keys(pos, {kDelete});
        Keys(pos, {k1, k0, k000, kOk});
      }
      ShotOver(pos, "PopupConfirmDialog", "StartDialog", "split_summary");
      pos.Click("PopupConfirmDialog", kSummaryOk.x, kSummaryOk.y);
      pos.WaitWindow("IconDialog");
    }
  }
  {  // The small icon and the BIZ layout.
    posprog::ShopOptions options;
    options.velka_pos = {{"ICON_SIZE", "SMALL"}, {"SCREEN", "BIZ"}};
    posprog::PosProgram pos(options);
    if (Started(pos, "IconDialog")) {
      Shot(pos, "IconDialog", "icon_small");
      pos.Click("IconDialog", 20, 20);
      Shot(pos, "StartDialog", "console_biz");
    }
  }
  {  // Automatic mode with a fixed amount.
    posprog::ShopOptions options;
    options.velka_pos = {
        {"AUTO_MODE_YN", "Y"}, {"FIXED_AMOUNT_USE", "Y"}, {"FIXED_AMOUNT", "5000"}};
    posprog::PosProgram pos(options);
    if (Started(pos, "IconDialog") && OpenConsole(pos)) Shot(pos, "StartDialog", "console_auto");
  }
  {  // A payment the agent holds back: close during it (the wait dialog, then the failure notice);
     // the console ends with the payment under way and the shell reports it.
    posprog::ShopOptions options;
    Json::Value event;
    event["ResEvent"] = "CardDetect";
    event["delay_ms"] = 120000;
    options.scenario["runs"][0]["events"].append(event);
    posprog::PosProgram pos(options);
    if (Started(pos, "IconDialog") && OpenConsole(pos)) {
      pos.Click("StartDialog", kPay.x, kPay.y);
      pos.WaitWindow("AmountDialog");
      Keys(pos, {k1, k000, kOk});
      posprog::PosProgram::WaitFor([&] { return !pos.AgentMessagesOf("VelkaRun").empty(); });
      pos.Click("StartDialog", kConsoleClose.x, kConsoleClose.y);
      pos.WaitWindow("CPopupWaitDialog");
      std::this_thread::sleep_for(std::chrono::milliseconds(2200));  // a count below 10
      ShotOver(pos, "CPopupWaitDialog", "StartDialog", "wait_dialog");
      pos.WaitWindowGone("CPopupWaitDialog", 30000);
      pos.Click("StartDialog", kConsoleClose.x, kConsoleClose.y);
      ShotOver(pos, "CPopupWaitDialog", "StartDialog", "failure_notice");
      pos.Click("CPopupWaitDialog", kPopupOk.x, kPopupOk.y);
      pos.WaitWindowGone("StartDialog");
      Shot(pos, kInterrupted, "popup_console_closed_during_payment");
    }
  }
  {  // A payment found interrupted at start (the program was killed during it): the network
     // cancel on offer, while it runs (the agent takes three seconds), then its answer.
    posprog::ShopOptions options;
    Json::Value stall;
    stall["cmd"] = "VelkaNetworkCancel";
    stall["kind"] = "stall";
    stall["ms"] = 3000;
    options.scenario["faults"].append(stall);
    posprog::PosProgram pos(options);
    pos.WriteFile("Velka_Approval/PENDING_TRADE.ini", kPendingPayment);
    if (Started(pos, kInterrupted)) {
      Shot(pos, kInterrupted, "popup_interrupted_payment");
      pos.Click(kInterrupted, kNetworkCancel.x, kNetworkCancel.y);
      posprog::PosProgram::WaitFor(
          [&] { return !pos.AgentMessagesOf("VelkaNetworkCancel").empty(); });
      Shot(pos, kInterrupted, "popup_interrupted_payment_requesting");
      posprog::PosProgram::WaitFor(
          [&] { return pos.LogUtf8().find("망취소 완료 :") != std::string::npos; });
      Shot(pos, kInterrupted, "popup_interrupted_payment_cancelled");
    }
  }
  {  // The same after a later payment was recorded: no network cancel.
    posprog::PosProgram pos;
    pos.WriteFile("Velka_Approval/PENDING_TRADE.ini", kPendingPayment);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pos.WriteFile("Velka_Approval/VELKA_RESULT.ini",
                  "[COMMON]\r\nTradeDate=20240101120500\r\nApprovalNo=23456789\r\n");
    if (Started(pos, kInterrupted)) Shot(pos, kInterrupted, "popup_interrupted_payment_later_run");
  }
  {  // An interrupted cancel.
    posprog::PosProgram pos;
    pos.WriteFile("Velka_Approval/PENDING_TRADE.ini",
                  "[PENDING]\r\nTradeMethod=CANCEL\r\nAmount=15000\r\nApprovalNo=87654321\r\n"
                  "RequestedAt=20240101120000\r\n");
    if (Started(pos, kInterrupted)) Shot(pos, kInterrupted, "popup_interrupted_cancel");
  }
  {  // The library cannot be loaded.
    posprog::ShopOptions options;
    options.library = false;
    posprog::PosProgram pos(options);
    if (Started(pos, "PopupDialog")) Shot(pos, "PopupDialog", "popup_library_missing");
  }
  std::printf("%d screenshots in %s\n", g_saved, g_folder.c_str());
  return g_failed == 0 ? 0 : 1;
}
