// Helpers of the sales summary window tests and screenshots: a console folder with the shop's
// registration, the settings that name the sales servers and the test root in its trust folder;
// the simulated servers started for it; a modal run of the window with scripted steps that ends a
// stuck window (and its popup) instead of hanging.
#ifndef VELKA_TESTS_POS_SALES_FIXTURE_H_
#define VELKA_TESTS_POS_SALES_FIXTURE_H_

#include <json/json.h>

#include <string>
#include <vector>

#include "pos/sales/sales_dialog.h"
#include "sim/testing/sim_testing.h"
#include "tests/gui/gui_harness.h"

namespace sales_test {

class SalesShop {
 public:
  SalesShop() = default;
  ~SalesShop();

  // Lays the folder out (registered shop, ENV_MODE "T") and starts two server processes with
  // `config`: SALES_SERVER_TEST is the first one's https listener, SALES_SERVER_STAGING its
  // fallback listener, SALES_SERVER_REAL the second one's https listener. False with error() when
  // something could not be made.
  bool Open(const Json::Value& config);

  // Replaces the servers' configuration (they read it again when it changes).
  void SetConfig(const Json::Value& config);
  // Rewrites one file of the folder ("VELKA_ENV.ini", ...), CR LF lines.
  void WriteSetting(const std::string& file, const std::vector<std::string>& lines);
  void SetEnvMode(const std::string& mode);
  // The [SERVICE] lines besides the three sales servers.
  void SetService(const std::vector<std::string>& extra_lines);

  const std::string& folder() const { return dir_.path(); }
  // The requests the servers got for the sales query, each with "which" added: "test",
  // "staging" or "real".
  std::vector<Json::Value> SalesRequests() const;
  std::string Log() const;
  const std::string& error() const { return error_; }
  std::string SalesServer(const char* which) const;

 private:
  sim::testing::TempDir dir_, work_, work_real_, files_;
  sim::testing::ServersProcess servers_, real_;
  std::string error_;
  std::vector<std::string> service_extra_;
};

// Runs the window's DoModal with the steps of `s` going on; a window (or popup) still open after
// timeout_ms is ended so the test fails instead of hanging.
int RunSales(pos::SalesDialog& d, guitest::Script& s, int timeout_ms = 60000);

}  // namespace sales_test

#endif  // VELKA_TESTS_POS_SALES_FIXTURE_H_
