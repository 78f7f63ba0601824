// What the simulated servers answer: the download and fallback servers (files from a folder and
// the package file list), the deploy-status service, the sales-summary service, the messenger
// webhook and the log-collection service, plus the faults a configuration file switches on.
//
// Configuration (JSON, optional, re-read when it changes on disk; format in sim/README.md):
// "files" (folder), "faults" (list), "sales_summary" (answer), "list_junk" (text before the
// file list's "[COMMON]").
//
// Thread safety: Router is safe for concurrent use.
#ifndef VELKA_SIM_SERVERS_ROUTES_H_
#define VELKA_SIM_SERVERS_ROUTES_H_

#include <json/json.h>

#include <map>
#include <mutex>
#include <string>

#include "sim/servers/http_message.h"

namespace sim::servers {

class Router {
 public:
  // `files` is the folder served when the configuration names none; `config_path` may be "".
  Router(std::string files, std::string config_path);

  // The answer to one well-formed request that arrived on the listener named `server`
  // ("https", "fallback" or "http"). `*fault` gets the name of the fault applied, if any.
  HttpAnswer Answer(const std::string& server, const HttpRequest& request, std::string* fault);

 private:
  void MaybeReload();
  // Applies the first matching fault of the configuration to `answer`.
  void ApplyFault(const std::string& server, const HttpRequest& request, HttpAnswer* answer,
                  std::string* fault);
  HttpAnswer ServeFile(const std::string& path) const;
  HttpAnswer ServeFileList(const std::string& path) const;
  HttpAnswer SalesSummary(const HttpRequest& request) const;
  // The file for a request path: the longest tail of the path that names a file in the folder.
  // "" when there is none or the path tries to leave the folder.
  std::string Resolve(const std::string& path) const;

  std::mutex mu_;
  std::string default_files_;
  std::string config_path_;
  long long config_mtime_ns_ = -2;
  Json::Value config_{Json::objectValue};
  std::map<size_t, int> fault_uses_;  // index in "faults" -> times applied
};

}  // namespace sim::servers

#endif  // VELKA_SIM_SERVERS_ROUTES_H_
