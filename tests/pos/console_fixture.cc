// Test support for the console's window tests; see console_fixture.h.
#include "tests/pos/console_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/log/simple_log.h"
#include "common/settings/pos_config.h"
#include "platform/codepage.h"
#include "platform/msg/message_layer.h"
#include "pos/base/nfc_library.h"
#include "pos/console/program_version.h"
#include "pos/console/start_dialog.h"
#include "pos/console/trade_receiver.h"
#include "tests/support/shop.h"
#include "ui/obj_dialog.h"
#include "ui/skin_control.h"

namespace fs = std::filesystem;

namespace console_test {
namespace {

// Reads the whole file as bytes, with no line-ending translation. A missing file yields an empty
// string rather than an error, so a log that was never written reads as empty.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Truncates or creates the file and reports whether the stream stayed good after the write. Most
// callers in Open ignore the result.
bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// Drops the century from Today(): "YYYYMMDD" becomes "YYMMDD". The log paths below put the "20"
// back in front, which gives a folder and file suffix of the full eight-digit date.
std::string Stamp6() {
  const std::string today = Today();
  return today.substr(2);
}

// Between "Key[" and "] value[", and between "value[" and the closing "])".
bool ParseSetLine(const std::string& line, std::string* key, std::string* value) {
  // Example: "SetVelkaData(Key[TotalAmount] value[12000])" gives key "TotalAmount" and value
  // "12000". The value ends at the last "])" on the line, so a value may itself hold "]". A line
  // without the prefix, or whose "] value[" comes after that last "])", is rejected.
  const std::string::size_type k = line.find("SetVelkaData(Key[");
  if (k == std::string::npos) return false;
  const std::string::size_type ks = k + std::strlen("SetVelkaData(Key[");
  const std::string::size_type ke = line.find("] value[", ks);
  const std::string::size_type ve = line.rfind("])");
  if (ke == std::string::npos || ve == std::string::npos || ve < ke) return false;
  *key = line.substr(ks, ke - ks);
  *value = line.substr(ke + 8, ve - ke - 8);
  return true;
}

// Runs as a repeating GLib timeout. Each tick ends the modal loop of every window this process
// owns with code -9. Returning G_SOURCE_CONTINUE keeps it firing until RunWithScript removes it,
// so modal windows that open later are ended too.
gboolean EndModalRuns(gpointer) {
  for (HWND hwnd : platform::ListOwnWindows()) platform::EndModalLoop(hwnd, -9);
  return G_SOURCE_CONTINUE;
}

}  // namespace

// Test texts are written in UTF-8, while the console's logs, controls and library log hold CP949.
// Comparisons against those go through this conversion.
std::string K(const std::string& utf8) { return platform::Utf8ToCp949(utf8); }

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Searching again from at + 1 rather than at + what.size() counts overlaps: Count("aaa", "aa")
  // is 2. An empty `what` matches at every position, giving text.size() + 1.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string Today() {
  const time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  char text[16];
  // "%Y%m%d" needs eight characters plus the terminator, well within the 16-byte buffer.
  strftime(text, sizeof text, "%Y%m%d", &tm);
  return text;
}

ConsoleShop::ConsoleShop() = default;

ConsoleShop::~ConsoleShop() {
  // A trade of this shop that never ended does not reach the next test's console.
  pos::TheTradeReceiver().Abandon();
  // Teardown runs in this order: the unfinished trade is abandoned first, then the library is
  // released, logging stops, and the shop's agents are ended.
  pos::TheLibrary().Release();
  g_Log.Stop();
  EndAgents();
}

bool ConsoleShop::Open(const Json::Value& scenario, const ShopOptions& options) {
  const std::string out = VELKA_OUT_DIR;
  const std::string certs = sim::testing::CertFolder();
  if (certs.empty()) {
    error_ = "no certificates";
    return false;
  }
  std::error_code ec;
  // A failure here is not reported by itself, because the next copy_file call overwrites `ec`. A
  // missing library surfaces only when Load fails at the end of Open.
  fs::copy_file(out + "/VelkaNfc.dll", Path("VelkaNfc.dll"), ec);
  const std::string agent =
      options.agent_program.empty() ? out + "/Velka.exe" : options.agent_program;
  fs::copy_file(agent, Path("Velka.exe"), ec);
  if (ec) {
    error_ = "cannot copy " + agent + ": " + ec.message();
    return false;
  }
  WriteText(Path("VelkaUpdate.exe"), "updater");
  WriteText(Path("VelkaNfcLib.dll"), "library");
  fs::create_directories(Path("trust"));
  fs::copy_file(certs + "/VelkaNfc-rootca.crt", Path("trust/VelkaNfc-rootca.crt"), ec);

  Json::StreamWriterBuilder builder;
  builder["emitUTF8"] = true;
  WriteText(Path("velka_scenario.json"), Json::writeString(builder, scenario));
  // An agent the library starts finds its script, journal and certificates here.
  setenv("VELKA_SIM_SCENARIO", Path("velka_scenario.json").c_str(), 1);
  setenv("VELKA_SIM_JOURNAL", Path("velka_agent_journal.jsonl").c_str(), 1);
  setenv("VELKA_SIM_CERT_DIR", certs.c_str(), 1);
  // These variables are process-wide and overwritten on each Open, so only the most recently
  // opened shop's scenario, journal and certificates are seen by agents started afterwards.
  setenv("VELKA_SIM_TIME_LIMIT_S", "300", 1);

  if (options.start_agent) {
    if (!agent_.Start(dir(), scenario, {}, Path("Velka.exe"))) {
      error_ = "agent: " + agent_.error();
      return false;
    }
    // The agent's own port goes into TLS_PORT below, so the library connects to the agent this
    // test started.
    port_ = agent_.port();
  } else {
    // A port nobody listens on now; the agent the library starts takes it.
    port_ = velka_test::FreePort();
  }
  // The ini files use CRLF line endings. The [VELKA_POS] header comes last, so every pos_settings
  // line appended after it falls in that section; the same holds for [SERVICE] in the service
  // file.
  std::string env = "[COMMON]\r\nENV_MODE=T\r\nTLS_PORT=" + std::to_string(port_) +
                    "\r\nLOG_LEVEL=3\r\n[VELKA_POS]\r\n";
  for (const std::string& line : options.pos_settings) env += line + "\r\n";
  WriteText(Path("VELKA_ENV.ini"), env);
  std::string service = "[SERVICE]\r\n";
  for (const std::string& line : options.service_settings) service += line + "\r\n";
  WriteText(Path("VELKA_SERVICE.ini"), service);
  // With shop_info false no VELKA_SHOPINFO.ini exists, which is what the registration tests rely
  // on.
  if (options.shop_info) {
    WriteText(Path("VELKA_SHOPINFO.ini"),
              "[COMMON]\r\nregisternumber=1234567890\r\nvanPosTid=1000000001\r\n"
              "posTid=POS0000001\r\nmerchantName=" +
                  K("벨카 테스트 상점") + "\r\nmerchantKey=MK00000000000001\r\n");
  }

  // The log folder must exist before StartLog. The "VelkaPOS_20" prefix matches the file name
  // ConsoleLog reads back.
  fs::create_directories(Path("Log/VelKaLog"));
  g_Log.StartLog(Path("Log/VelKaLog").c_str(), "VelkaPOS_20");
  // The program folder is set before LoadSettings, so the settings are read from this shop's
  // VELKA_ENV.ini and VELKA_SERVICE.ini.
  pos::TheConfig().set_program_folder(dir());
  pos::TheConfig().LoadSettings();
  // Tests compare the PosSolutionVersion the library sends with this exact string.
  pos::SetProgramVersion("1.0.0.1");
  // The library is loaded last, from the copy in the shop folder, once its settings, certificates
  // and environment are all in place.
  if (!pos::TheLibrary().Load(Path("VelkaNfc.dll"))) {
    error_ = "the library did not load";
    return false;
  }
  return true;
}

std::vector<Json::Value> ConsoleShop::Messages() const {
  // The journal is read anew on each call, so script steps can poll it while the agent keeps
  // appending records.
  return velka_test::ReadJournal(Path("velka_agent_journal.jsonl"));
}

std::vector<Json::Value> ConsoleShop::MessagesOf(const std::string& cmd) const {
  return velka_test::ReadJournal(Path("velka_agent_journal.jsonl"), cmd);
}

std::string ConsoleShop::LibraryLog() const {
  const std::string s = Stamp6();
  // Builds "Log/VelKaLog/20YYMMDD/POS_DLL_20YYMMDD.log" for today's local date.
  return ReadText(Path("Log/VelKaLog/20" + s + "/POS_DLL_20" + s + ".log"));
}

std::string ConsoleShop::ConsoleLog() const {
  const std::string s = Stamp6();
  return ReadText(Path("Log/VelKaLog/20" + s + "/VelkaPOS_20" + s + ".log"));
}

std::vector<std::pair<std::string, std::string>> ConsoleShop::RequestOfRun(int nth) const {
  std::vector<std::pair<std::string, std::string>> fields;
  std::istringstream log(LibraryLog());
  int runs = 0;
  for (std::string line; std::getline(log, line);) {
    // The library log has CRLF endings; without this strip, the last field's line would keep a
    // trailing "\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string key, value;
    if (line.find("NfcInit() !!!") != std::string::npos) {
      // Each NfcInit starts the field list over, but a run does not clear it. A second run with no
      // NfcInit in between therefore also returns the fields of the first. Example: nth = 1
      // returns the list as it stood at the second NfcASyncRun. With fewer runs in the log, the
      // result is empty.
      fields.clear();
    } else if (ParseSetLine(line, &key, &value)) {
      fields.emplace_back(key, value);
    } else if (line.find("DLLCALL(S) - NfcASyncRun()") != std::string::npos) {
      if (runs++ == nth) return fields;
    }
  }
  return {};
}

void ConsoleShop::EndAgents() {
  // This stops only the agent that Open started. Agents the library launched are found by their
  // executable's folder in the next call.
  agent_.process().Stop(500);
  // An agent the library started from this shop is a child of this program; it is ours by its
  // file, which lies in this shop's folder only.
  velka_test::EndAgentsIn(dir());
}

GtkWidget* FindWindow(const std::string& title) {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  // Every toplevel is checked, so when several visible windows share the title, the last one in
  // GTK's list is returned. g_list_free releases only the list, not the windows.
  for (GList* l = windows; l != nullptr; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    const char* t = gtk_window_get_title(w);
    if (t != nullptr && title == t && gtk_widget_get_visible(GTK_WIDGET(w))) found = GTK_WIDGET(w);
  }
  g_list_free(windows);
  return found;
}

bool ClickIn(const std::string& title, int x, int y) {
  GtkWidget* w = nullptr;
  const bool shown = guitest::PumpUntil(
      [&] {
        w = FindWindow(title);
        // A visible window may not be mapped or viewable yet, and a click at its screen
        // coordinates would then miss it. The wait ends only once the GdkWindow is viewable, or
        // the 5000 bound passes.
        if (w == nullptr || !gtk_widget_get_mapped(w)) return false;
        GdkWindow* gw = gtk_widget_get_window(w);
        return gw != nullptr && gdk_window_is_viewable(gw);
      },
      5000);
  if (!shown) return false;
  // A short pump lets the freshly shown window settle before (x, y), relative to the window, is
  // turned into a screen point and clicked.
  guitest::PumpFor(40);
  return guitest::Click(guitest::ScreenPoint(w, x, y));
}

bool ClickControl(const ObjDialog& dialog, int id) {
  SkinControl* control = dialog.GetDlgItem(id);
  // A missing or hidden control gives false without a click.
  if (control == nullptr || !control->IsWindowVisible()) return false;
  return guitest::Click(guitest::ControlCenter(*control));
}

bool TypeAmount(const std::vector<std::string>& keys) {
  struct Place {
    const char* key;
    int x, y, w, h;
  };
  // Each entry is a key's rectangle inside AmountDialog, and the click goes to its middle. "1" is
  // clicked at (443 + 46, 146 + 35) = (489, 181), and "ok" at (443 + 96, 460 + 34) = (539, 494).
  static const Place kPlaces[] = {
      {"1", 443, 146, 92, 70},   {"2", 543, 146, 92, 70},  {"3", 643, 146, 92, 70},
      {"4", 443, 224, 92, 70},   {"5", 543, 224, 92, 70},  {"6", 643, 224, 92, 70},
      {"7", 443, 302, 92, 70},   {"8", 543, 302, 92, 70},  {"9", 643, 302, 92, 70},
      {"0", 443, 380, 92, 70},   {"00", 543, 380, 92, 70}, {"000", 643, 380, 92, 70},
      {"ok", 443, 460, 192, 68},
  };
  for (const std::string& key : keys) {
    const Place* place = nullptr;
    for (const Place& p : kPlaces)
      if (key == p.key) place = &p;
    // An unknown key stops the sequence, but keys earlier in the list have already been clicked.
    if (place == nullptr) return false;
    if (!ClickIn("AmountDialog", place->x + place->w / 2, place->y + place->h / 2)) return false;
  }
  return true;
}

std::string ControlText(const ObjDialog& dialog, int id) {
  SkinControl* control = dialog.GetDlgItem(id);
  // A missing control reads as an empty string, the same result as a control with empty text.
  return control != nullptr ? control->GetWindowText() : std::string();
}

int RunWithScript(guitest::Script& script, const std::function<int()>& body, int timeout_ms,
                  bool* timed_out) {
  guint drain = 0;
  const int result = script.RunDuring(
      body, [&] { drain = g_timeout_add(50, &EndModalRuns, nullptr); }, timeout_ms);
  if (drain != 0) g_source_remove(drain);
  if (timed_out != nullptr) *timed_out = script.timed_out();
  return result;
}

::testing::AssertionResult RunConsole(pos::StartDialog& console, guitest::Script& script,
                                      int timeout_ms, int expected) {
  bool timed_out = false;
  const int code = RunWithScript(
      script, [&] { return console.DoModal(); }, timeout_ms, &timed_out);
  // A timeout is reported first, with the step the script was stuck at. After a forced end, the
  // exit code is that of the drain rather than the console's own.
  if (timed_out) return ::testing::AssertionFailure() << "stuck at: " << script.stuck_at();
  if (code != expected)
    return ::testing::AssertionFailure()
           << "the console ended with " << code << ", not " << expected;
  return ::testing::AssertionSuccess();
}

Json::Value Scenario(const std::vector<Json::Value>& results) {
  Json::Value scenario;
  scenario["status"] = "Ready";
  for (const Json::Value& result : results) {
    Json::Value run;
    // Every run gets one CardDetect event. With no results, no "runs" member is created at all.
    run["events"][0]["ResEvent"] = "CardDetect";
    run["result"] = result;
    scenario["runs"].append(run);
  }
  return scenario;
}

Json::Value Approved(const std::string& approval_no, const std::string& service) {
  Json::Value r;
  r["ResCd"] = "0";
  r["ResMsg"] = "정상승인";
  // The ${req:...} and ${now} templates take values from the request at answer time. In the keypad
  // test, for example, the recorded ApprovalAmount is the 12000 the console sent.
  r["TradeMethod"] = "${req:TradeMethod}";
  // Any service other than "TMONEY" gets the card payment name.
  r["PaymentMethodName"] = service == "TMONEY" ? "티머니" : "카드";
  r["ServiceType"] = service;
  r["ApprovalNo"] = approval_no;
  r["ApprovalDatetime"] = "${now}";
  r["ApprovalAmount"] = "${req:TotalAmount}";
  r["CouponAmt"] = "0";
  r["PointAmt"] = "0";
  r["MerchantName"] = "벨카 테스트 상점";
  return r;
}

Json::Value Declined(const std::string& code, const std::string& message) {
  Json::Value r;
  r["ResCd"] = code;
  r["ResMsg"] = message;
  // A decline carries only a code, a message and the echoed trade method; it has no approval
  // fields.
  r["TradeMethod"] = "${req:TradeMethod}";
  return r;
}

}  // namespace console_test
