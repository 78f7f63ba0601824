// What the simulated servers answer.
#include "sim/servers/routes.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

#include "sim/common/records.h"

namespace sim::servers {
namespace {

namespace fs = std::filesystem;

// Exact request paths of the POST services; any other POST path is treated as the webhook.
constexpr char kDeployPath[] = "/qapos/posdeploy/solutionStatusV1";
constexpr char kSalesPath[] = "/pos/v1/getApprovalSummaryInfo";
constexpr char kLogPath[] = "/v2/log";
constexpr char kFileList[] = "EXE_FILE_LIST.ini";

// Modification time in nanoseconds, or -1 when stat fails, so a configuration that disappears also
// counts as a change.
long long MtimeNs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Local time formatted with `format`; the 14 digits of "%Y%m%d%H%M%S" fit the 32-byte buffer.
std::string TimeText(const char* format) {
  time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  char buf[32];
  strftime(buf, sizeof buf, format, &t);
  return buf;
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() &&
         strcasecmp(s.c_str() + s.size() - tail.size(), tail.c_str()) == 0;
}

// A string body is sent verbatim, so a configured answer may be any text, not only JSON; any
// status other than 200 gets the reason "Error".
HttpAnswer JsonAnswer(int status, const Json::Value& body) {
  HttpAnswer a;
  a.status = status;
  a.reason = status == 200 ? "OK" : "Error";
  a.content_type = "application/json; charset=utf-8";
  a.body = body.isString() ? body.asString() : CompactJson(body);
  return a;
}

HttpAnswer StatusAnswer(int status, const char* reason) {
  HttpAnswer a;
  a.status = status;
  a.reason = reason;
  a.content_type = "text/plain; charset=utf-8";
  a.body = std::to_string(status) + " " + reason + "\n";
  return a;
}

// Replaces "${startYmd}", "${endYmd}", "${now}" and "${today}" in every string of `v`.
Json::Value ExpandSales(const Json::Value& v, const Json::Value& request) {
  // Only a string equal to a placeholder as a whole is replaced, so "day ${today}" stays as it is;
  // arrays and objects are rebuilt member by member.
  if (v.isString()) {
    std::string s = v.asString();
    if (s == "${startYmd}") return request.get("startYmd", "").asString();
    if (s == "${endYmd}") return request.get("endYmd", "").asString();
    if (s == "${now}") return TimeText("%Y%m%d%H%M%S");
    if (s == "${today}") return TimeText("%Y%m%d");
    return v;
  }
  Json::Value out = v;
  if (v.isArray()) {
    for (Json::ArrayIndex i = 0; i < v.size(); ++i) out[i] = ExpandSales(v[i], request);
  } else if (v.isObject()) {
    for (const auto& name : v.getMemberNames()) out[name] = ExpandSales(v[name], request);
  }
  return out;
}

// All figures scale linearly: with scale 2, totalPaymentCount is 24 and totalPaymentAmount is
// 2469134.
Json::Value DaySummary(const std::string& day, int scale) {
  Json::Value d(Json::objectValue);
  d["basisYmd"] = day;
  d["totalPaymentCount"] = 12 * scale;
  d["totalPaymentAmount"] = 1234567 * scale;
  d["cancelCount"] = 1 * scale;
  d["cancelAmount"] = 34567 * scale;
  d["netPaymentCount"] = 11 * scale;
  d["netPaymentAmount"] = 1200000 * scale;
  return d;
}

}  // namespace

Router::Router(std::string files, std::string config_path)
    : default_files_(std::move(files)), config_path_(std::move(config_path)) {}

// Called under mu_ on every answer. The initial config_mtime_ns_ of -2 differs from any stat
// result, so the first call always loads, even when the file is missing. Any change of time
// reloads, and an unusable file falls back to an empty configuration, reported once per change.
void Router::MaybeReload() {
  if (config_path_.empty()) return;
  long long now = MtimeNs(config_path_);
  if (now == config_mtime_ns_) return;
  config_mtime_ns_ = now;
  std::string text;
  Json::Value doc;
  std::string error;
  if (now < 0 || !ReadFile(config_path_, &text) || !ParseJson(text, &doc, &error) ||
      !doc.isObject()) {
    std::fprintf(stderr, "[velka-servers] configuration %s unusable; serving defaults %s\n",
                 config_path_.c_str(), error.c_str());
    doc = Json::Value(Json::objectValue);
  }
  config_ = doc;
  // Use counts restart with every reload, so "times" limits apply anew after the file changes.
  fault_uses_.clear();
}

HttpAnswer Router::Answer(const std::string& server, const HttpRequest& request,
                          std::string* fault) {
  // The lock spans reload, routing and fault selection, so concurrent requests see one
  // configuration and count fault uses consistently.
  std::lock_guard<std::mutex> lock(mu_);
  MaybeReload();
  HttpAnswer answer;
  const std::string& path = request.path;
  if (request.method == "POST") {
    if (path == kDeployPath) {
      Json::Value body(Json::objectValue);
      body["resultCode"] = "0";
      body["message"] = "OK";
      answer = JsonAnswer(200, config_.get("deploy_status_answer", body));
    } else if (path == kSalesPath) {
      answer = SalesSummary(request);
    } else if (path == kLogPath) {
      Json::Value body(Json::objectValue);
      body["isSuccessful"] = true;
      body["resultMessage"] = "OK";
      answer = JsonAnswer(200, body);
    } else {
      // Every other POST is the messenger webhook (its address carries a token of any shape).
      Json::Value body(Json::objectValue);
      body["ok"] = true;
      answer = JsonAnswer(200, config_.get("webhook_answer", body));
    }
  } else if (request.method == "GET") {
    // A GET ending in "/EXE_FILE_LIST.ini", in any case, gets the list, generated when no such
    // file resolves; every other GET is served as a file.
    answer =
        EndsWithNoCase(path, std::string("/") + kFileList) ? ServeFileList(path) : ServeFile(path);
  } else {
    answer = StatusAnswer(405, "Method Not Allowed");
  }
  // Faults apply to every answer, 404 and 405 included.
  ApplyFault(server, request, &answer, fault);
  return answer;
}

void Router::ApplyFault(const std::string& server, const HttpRequest& request, HttpAnswer* answer,
                        std::string* fault) {
  // Entries are tried in order; the first whose match (a substring of the full target, query
  // included), server, method and times conditions all hold is applied.
  const Json::Value& faults = config_["faults"];
  if (!faults.isArray()) return;
  for (Json::ArrayIndex i = 0; i < faults.size(); ++i) {
    const Json::Value& f = faults[i];
    if (!f.isObject()) continue;
    if (f.isMember("match") && request.target.find(f["match"].asString()) == std::string::npos) {
      continue;
    }
    if (f.isMember("server") && f["server"].asString() != server) continue;
    if (f.isMember("method") && f["method"].asString() != request.method) continue;
    if (f.isMember("times") && fault_uses_[i] >= f["times"].asInt()) continue;
    // The use is counted before the kind is checked, so an entry with an unknown kind still uses
    // up one of its times.
    ++fault_uses_[i];
    std::string kind = f.get("kind", "").asString();
    *fault = kind;
    if (kind == "404") {
      *answer = StatusAnswer(404, "Not Found");
    } else if (kind == "status") {
      *answer = StatusAnswer(f.get("status", 500).asInt(),
                             f.get("reason", "Internal Server Error").asCString());
    } else if (kind == "no_content_length") {
      answer->content_length = false;
    } else if (kind == "chunked") {
      answer->chunked = true;
    } else if (kind == "headers") {
      // Only the header lines below.
    } else if (kind == "cut") {
      // Defaults to half of the plain body: a 10-byte body is cut to 5 bytes.
      long half = static_cast<long>(answer->body.size() / 2);
      answer->cut_body_at = f.get("bytes", static_cast<Json::Int64>(half)).asInt64();
    } else if (kind == "big_header") {
      answer->header_padding = f.get("bytes", 31000).asUInt();
    } else if (kind == "slow") {
      answer->delay_ms = f.get("ms", 2000).asInt();
    } else if (kind == "close") {
      answer->close_silently = true;
    } else if (kind == "silent") {
      answer->silent_ms = f.get("ms", 120000).asInt();
    } else if (kind == "drip") {
      answer->drip_gap_ms = f.get("gap_ms", 2000).asInt();
      answer->drip_bytes = f.get("bytes", 1).asUInt();
    } else if (kind == "junk") {
      answer->status = 200;
      answer->reason = "OK";
      answer->content_type = "application/octet-stream";
      answer->body.clear();
      answer->junk_bytes = static_cast<size_t>(f.get("bytes", 1 << 20).asUInt64());
    } else {
      std::fprintf(stderr, "[velka-servers] unknown fault kind \"%s\" ignored\n", kind.c_str());
      // An unknown kind leaves no fault name, and the search goes on with the next entry.
      fault->clear();
      continue;
    }
    // Any fault may add header lines to its answer ("headers": a list of "Name: value" texts),
    // such as a status-like text in a header of an error answer.
    for (const Json::Value& line : f["headers"]) answer->extra_headers.push_back(line.asString());
    return;
  }
}

// The root is the configuration's "files", else the folder given to the constructor.
std::string Router::Resolve(const std::string& path) const {
  std::string root = config_.get("files", default_files_).asString();
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    pos = slash + 1;
    // Empty parts are skipped, so "//a" and "/a/" resolve like "/a".
    if (part.empty()) continue;  // the fallback server's addresses carry a double slash
    // A part that is ".", ".." or contains a backslash makes the whole path resolve to "".
    if (part == "." || part == ".." || part.find('\\') != std::string::npos) return "";
    parts.push_back(part);
  }
  if (parts.empty()) return "";
  // The longest tail of the path that names a file under the folder wins, so a folder laid out
  // as real/base/... serves the download server's full addresses, and a flat folder serves any.
  std::error_code ec;
  // Tails are tried from the longest: "/real/base/app.exe" tries root/real/base/app.exe, then
  // root/base/app.exe, then root/app.exe.
  for (size_t first = 0; first < parts.size(); ++first) {
    std::string candidate = root;
    for (size_t i = first; i < parts.size(); ++i) candidate += "/" + parts[i];
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return "";
}

HttpAnswer Router::ServeFile(const std::string& path) const {
  std::string file = Resolve(path);
  HttpAnswer a;
  // A path that does not resolve or a file that cannot be read gives 404.
  if (file.empty() || !ReadFile(file, &a.body)) return StatusAnswer(404, "Not Found");
  a.content_type = "application/octet-stream";
  return a;
}

HttpAnswer Router::ServeFileList(const std::string& path) const {
  std::string content;
  std::string file = Resolve(path);
  // A root folder that cannot be listed leaves the list empty, giving PROCESS_COUNT=0.
  if (file.empty() || !ReadFile(file, &content)) {
    // No list on disk: list every file of the served folder, in name order.
    std::string root = config_.get("files", default_files_).asString();
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
      std::string name = entry.path().filename().string();
      // Files ending in "_FILE_LIST.ini", in any case, are left out of the generated list.
      if (entry.is_regular_file(ec) && !EndsWithNoCase(name, "_FILE_LIST.ini")) {
        names.push_back(name);
      }
    }
    std::sort(names.begin(), names.end());
    content =
        "[COMMON]\r\nPROCESS_COUNT=" + std::to_string(names.size()) + "\r\n[VELKA_PROCESS]\r\n";
    // With the files b.dll and a.exe, the list reads PROCESS_COUNT=2, PROCESS_LIST_1=a.exe,
    // PROCESS_LIST_2=b.dll.
    for (size_t i = 0; i < names.size(); ++i) {
      content += "PROCESS_LIST_" + std::to_string(i + 1) + "=" + names[i] + "\r\n";
    }
  }
  HttpAnswer a;
  a.content_type = "text/plain";
  // The "list_junk" text, or the fixed default, precedes both a list read from disk and a
  // generated one.
  a.body = config_.get("list_junk", "\xEF\xBB\xBF; velka package list\r\n").asString() + content;
  return a;
}

HttpAnswer Router::SalesSummary(const HttpRequest& request) const {
  Json::Value req;
  ParseJson(request.body, &req, nullptr);
  // A configured "sales_summary" replaces the built answer, with placeholders filled from the
  // request and the status taken from "sales_status" (default 200).
  if (config_.isMember("sales_summary")) {
    return JsonAnswer(config_.get("sales_status", 200).asInt(),
                      ExpandSales(config_["sales_summary"], req));
  }
  Json::Value body(Json::objectValue);
  body["message"] = "OK";
  body["resultCode"] = "0";
  body["result"]["queryDateTime"] = TimeText("%Y%m%d%H%M%S");
  // The endYmd day comes first at scale 1, then the startYmd day at scale 2.
  body["result"]["summaryInfo"].append(DaySummary(req.get("endYmd", "").asString(), 1));
  body["result"]["summaryInfo"].append(DaySummary(req.get("startYmd", "").asString(), 2));
  return JsonAnswer(200, body);
}

}  // namespace sim::servers
