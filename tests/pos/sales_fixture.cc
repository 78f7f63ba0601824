// Helpers of the sales summary window tests; see sales_fixture.h.
#include "tests/pos/sales_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/log/simple_log.h"
#include "tests/support/temp_dir.h"

namespace sales_test {

// Stops the global log that Open started on this shop's folder.
SalesShop::~SalesShop() { g_Log.Stop(); }

bool SalesShop::Open(const Json::Value& given) {
  // With a configuration file from the start, SetConfig can change it later.
  const Json::Value config = given.isNull() ? Json::Value(Json::objectValue) : given;
  namespace fs = std::filesystem;
  // Without the test certificates there is nothing to trust, so Open stops before making anything
  // else.
  const std::string certs = sim::testing::CertFolder();
  if (certs.empty()) {
    error_ = "no test certificates";
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder() + "/trust", ec);
  // Puts the test root in the folder's trust directory. The one error code is checked after the
  // copy, so a failed copy stops Open here.
  fs::copy_file(certs + "/VelkaNfc-rootca.crt", folder() + "/trust/VelkaNfc-rootca.crt", ec);
  if (ec) {
    error_ = "trust folder: " + ec.message();
    return false;
  }
  // Both processes read the same files folder but keep separate work folders, so their request
  // records stay apart.
  if (!servers_.Start(work_.path(), files_.path(), config)) {
    error_ = "servers: " + servers_.error();
    return false;
  }
  if (!real_.Start(work_real_.path(), files_.path(), config)) {
    error_ = "servers (real): " + real_.error();
    return false;
  }
  // The folder's own files are written only after both servers run, since SetService needs their
  // ports.
  WriteSetting("VELKA_SHOPINFO.ini", {"[COMMON]", "registernumber=1234567890", "posTid=P0000001",
                                      "vanPosTid=V0000001", "merchantName=Test Shop"});
  SetEnvMode("T");
  SetService({});
  fs::create_directories(folder() + "/log", ec);
  // The log is started last, on the folder's log directory, so Log() reads what the window writes
  // there.
  g_Log.StartLog((folder() + "/log").c_str(), "VelkaPOS_");
  return true;
}

void SalesShop::SetConfig(const Json::Value& config) {
  // Written beside and renamed, so the servers never read half a file.
  const Json::Value c = config.isNull() ? Json::Value(Json::objectValue) : config;
  // Both processes get the same configuration. Writing to ".new" and then renaming swaps the file
  // in one step.
  for (const std::string& path : {servers_.config_path(), real_.config_path()}) {
    velka_test::WriteFile(path + ".new", Json::FastWriter().write(c));
    std::filesystem::rename(path + ".new", path);
  }
}

void SalesShop::WriteSetting(const std::string& file, const std::vector<std::string>& lines) {
  std::string text;
  // Every line ends in CR LF, the last one included.
  for (const std::string& line : lines) text += line + "\r\n";
  velka_test::WriteFile(folder() + "/" + file, text);
}

void SalesShop::SetEnvMode(const std::string& mode) {
  WriteSetting("VELKA_ENV.ini", {"[COMMON]", "ENV_MODE=" + mode});
}

// "test" gives the first process's https port and "staging" its fallback port with a trailing
// slash. Any other name, "real" or not, gives the second process's https port.
std::string SalesShop::SalesServer(const char* which) const {
  const std::string w = which;
  if (w == "test") return "https://localhost:" + std::to_string(servers_.https_port());
  if (w == "staging") return "https://localhost:" + std::to_string(servers_.fallback_port()) + "/";
  return "https://localhost:" + std::to_string(real_.https_port());
}

void SalesShop::SetService(const std::vector<std::string>& extra_lines) {
  std::vector<std::string> lines = {"[SERVICE]", "SALES_SERVER_TEST=" + SalesServer("test"),
                                    "SALES_SERVER_STAGING=" + SalesServer("staging"),
                                    "SALES_SERVER_REAL=" + SalesServer("real")};
  // Extra lines go after the three server lines, so an empty list leaves exactly those three.
  lines.insert(lines.end(), extra_lines.begin(), extra_lines.end());
  WriteSetting("VELKA_SERVICE.ini", lines);
}

std::vector<Json::Value> SalesShop::SalesRequests() const {
  std::vector<Json::Value> out;
  // Records of the first process come before those of the second, so the list is not in time order
  // across processes.
  for (const sim::testing::ServersProcess* p : {&servers_, &real_}) {
    for (Json::Value r : p->Records()) {
      if (r["path"].asString() != "/pos/v1/getApprovalSummaryInfo") continue;
      // A record from the second process is "real"; from the first it is "test" when its server
      // field is "https", otherwise "staging".
      r["which"] = p == &real_ ? "real" : r["server"].asString() == "https" ? "test" : "staging";
      out.push_back(r);
    }
  }
  return out;
}

// Reads the log file currently open, which is the one Open started.
std::string SalesShop::Log() const { return velka_test::ReadFile(g_Log.CurrentFilePath()); }

// When the script runs past timeout_ms, the popup and then the window are destroyed so DoModal
// returns. The const_cast is needed because message_popup() gives a const reference.
int RunSales(pos::SalesDialog& d, guitest::Script& s, int timeout_ms) {
  const int code = s.RunDuring([&] { return d.DoModal(); },
                               [&] {
                                 const_cast<PopupDialog&>(d.message_popup()).DestroyWindow();
                                 d.DestroyWindow();
                               },
                               timeout_ms);
  return code;
}

}  // namespace sales_test
