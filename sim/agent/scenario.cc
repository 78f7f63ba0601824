// The simulated agent's script and the state that moves through it.
#include "sim/agent/scenario.h"

#include <algorithm>
#include <ctime>

#include "sim/common/records.h"

namespace sim::agent {
namespace {

// Returned as the Status answer's VelkaTRID in place of the request's own value when the
// scenario's trid mode for that answer is "foreign".
constexpr char kForeignTrid[] = "19990101000000000_99999999";

// Used only when the scenario has no "send_only" array; such an array replaces this list entirely
// rather than adding to it.
const char* const kDefaultSendOnly[] = {"SendBarcode", "VelkaEnd", "SendSignData", "SendPinData"};

// localtime_r fills the caller's tm rather than a shared static one; the 32-byte buffer holds the
// 14 characters of "%Y%m%d%H%M%S" with room to spare.
std::string TimeText(const char* format) {
  time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  char buf[32];
  strftime(buf, sizeof buf, format, &t);
  return buf;
}

// Entry `index` of a value that is a single item or an array of items (the last one repeats).
Json::Value Pick(const Json::Value& v, int index, const char* fallback) {
  // Example: status ["Busy","Ready"] gives "Busy" for index 0 and "Ready" for 1 and for 5, because
  // the index is clamped to size - 1. A plain value answers every index, and a null or empty array
  // yields the fallback.
  if (v.isNull()) return fallback;
  if (!v.isArray()) return v;
  if (v.empty()) return fallback;
  return v[std::min<Json::ArrayIndex>(static_cast<Json::ArrayIndex>(index), v.size() - 1)];
}

// Renders a value for splicing into text: strings go in unquoted, null as nothing, bools as
// true/false, integers as digits, and anything else (doubles, arrays, objects) as compact JSON.
std::string AsText(const Json::Value& v) {
  if (v.isString()) return v.asString();
  if (v.isNull()) return "";
  if (v.isBool()) return v.asBool() ? "true" : "false";
  if (v.isIntegral()) return std::to_string(v.asLargestInt());
  return CompactJson(v);
}

// A missing "nth" matches every occurrence, an integer matches exactly one, and an array matches
// any listed integer. Any other type, such as the string "2", never matches.
bool MatchesNth(const Json::Value& nth, int n) {
  if (nth.isNull()) return true;
  if (nth.isIntegral()) return nth.asInt() == n;
  if (nth.isArray()) {
    for (const auto& item : nth) {
      if (item.isIntegral() && item.asInt() == n) return true;
    }
  }
  return false;
}

// Aliases map onto one kind. An unknown name sets *known to false and returns kAnswer, so the
// caller can handle timing-only faults such as "stall" and "split" while the normal answer is
// kept.
ReplyKind FaultKind(const std::string& name, bool* known) {
  *known = true;
  if (name == "empty_reply" || name == "close") return ReplyKind::kEmptyReply;
  if (name == "no_reply") return ReplyKind::kNoReply;
  if (name == "header_only") return ReplyKind::kHeaderOnly;
  if (name == "non_json" || name == "garbage") return ReplyKind::kNonJson;
  if (name == "no_connection_close") return ReplyKind::kNoConnectionClose;
  if (name == "crash" || name == "exit") return ReplyKind::kCrash;
  *known = false;
  return ReplyKind::kAnswer;
}

// Used for VelkaRegisterQuery whenever the scenario has no "shopinfo" member.
Json::Value DefaultShopInfo() {
  Json::Value s(Json::objectValue);
  s["registernumber"] = "1234567890";
  s["vanPosTid"] = "1000000001";
  s["posTid"] = "POS0000001";
  s["merchantName"] = "벨카 테스트 상점";
  s["merchantKey"] = "MK00000000000001";
  return s;
}

// An approved card payment with a list and a nested list for the list exports.
Json::Value DefaultResult() {
  Json::Value r(Json::objectValue);
  r["ResCd"] = "0";
  r["ResMsg"] = "정상승인";
  // Placeholders here are left for Expand, which fills them from the session's VelkaRun request.
  // For example, a request with TradeMethod "CARD" yields "CARD".
  r["TradeMethod"] = "${req:TradeMethod}";
  r["ServiceType"] = "VELKA";
  r["ApprovalNo"] = "12345678";
  r["ApprovalDatetime"] = "${now}";
  r["ApprovalAmount"] = "1004";
  r["ApprovalCompanyName"] = "벨카카드";
  r["TradeRequestNo"] = "TR${trid}";
  r["TradeNo"] = "T0000000001";
  r["CardNo"] = "9410-12**-****-3456";
  r["InstallmentPeriod"] = "00";
  r["MerchantName"] = "벨카 테스트 상점";
  r["PointAmt"] = "0";
  r["CouponAmt"] = "0";
  r["TotalTaxableAmount"] = "913";
  r["TotalVatAmount"] = "91";
  r["TotalServiceAmount"] = "0";
  Json::Value first(Json::objectValue);
  first["Name"] = "할인쿠폰";
  first["Amt"] = 100;
  Json::Value second(Json::objectValue);
  second["Name"] = "적립포인트";
  second["Amt"] = 200;
  second["Sub"].append("x");
  second["Sub"].append("y");
  r["List"].append(first);
  r["List"].append(second);
  return r;
}

}  // namespace

// The names match the first spelling FaultKind accepts for each fault kind; "?" covers values
// outside the enum.
const char* ReplyKindName(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::kAnswer:
      return "answer";
    case ReplyKind::kSendOnly:
      return "send_only";
    case ReplyKind::kEmptyReply:
      return "empty_reply";
    case ReplyKind::kNoReply:
      return "no_reply";
    case ReplyKind::kHeaderOnly:
      return "header_only";
    case ReplyKind::kNonJson:
      return "non_json";
    case ReplyKind::kNoConnectionClose:
      return "no_connection_close";
    case ReplyKind::kCrash:
      return "crash";
    case ReplyKind::kBadRequest:
      return "bad_request";
  }
  return "?";
}

// On failure *out is left untouched, and `error` may be null. A missing refuse_start or exit_after
// leaves false or 0.
bool LoadScenario(const std::string& path, Scenario* out, std::string* error) {
  std::string text;
  if (!ReadFile(path, &text)) {
    if (error) *error = path + ": cannot be read";
    return false;
  }
  Json::Value doc;
  std::string parse_error;
  if (!ParseJson(text, &doc, &parse_error) || !doc.isObject()) {
    // parse_error is empty when the text parsed but is not an object.
    if (error) *error = path + ": not a JSON object: " + parse_error;
    return false;
  }
  out->doc = doc;
  out->refuse_start = doc.get("refuse_start", false).asBool();
  out->exit_after = doc.get("exit_after", 0).asInt();
  return true;
}

// Everything except "status" falls back to Player's built-in defaults: the TRID is echoed, and the
// single run is CardDetect followed by an End carrying DefaultResult.
Scenario DefaultScenario() {
  Scenario s;
  s.doc = Json::Value(Json::objectValue);
  s.doc["status"] = "Ready";
  return s;
}

// Only strings are rewritten; numbers, bools and null pass through, and arrays and objects are
// rebuilt element by element. Example: "TR${trid}" with trid "A1" becomes "TRA1". "${today}" gives
// yyyymmdd, an unknown name is kept verbatim, and an unclosed "${" is copied as it stands.
Json::Value Expand(const Json::Value& value, const std::string& trid, const Json::Value& request) {
  if (value.isString()) {
    const std::string s = value.asString();
    if (s.find("${") != std::string::npos) {
      std::string out;
      size_t pos = 0;
      while (pos < s.size()) {
        size_t open = s.find("${", pos);
        // When no further "${" exists, close is npos as well, so the remaining tail is copied and
        // the loop ends.
        size_t close = open == std::string::npos ? open : s.find('}', open);
        if (close == std::string::npos) {
          out += s.substr(pos);
          break;
        }
        out += s.substr(pos, open - pos);
        // The name runs to the first "}", so "${req:Amount}" gives "req:Amount"; a request key
        // that is missing expands to "".
        std::string name = s.substr(open + 2, close - open - 2);
        if (name == "now")
          out += TimeText("%Y%m%d%H%M%S");
        else if (name == "today")
          out += TimeText("%Y%m%d");
        else if (name == "trid")
          out += trid;
        else if (name.rfind("req:", 0) == 0)
          out += AsText(request.get(name.substr(4), ""));
        else
          out += "${" + name + "}";
        // Scanning resumes after the brace, so substituted text is never rescanned. A request
        // value containing "${now}" is inserted literally.
        pos = close + 1;
      }
      return out;
    }
    return value;
  }
  if (value.isArray()) {
    Json::Value out(Json::arrayValue);
    for (const auto& item : value) out.append(Expand(item, trid, request));
    return out;
  }
  if (value.isObject()) {
    Json::Value out(Json::objectValue);
    for (const auto& name : value.getMemberNames()) out[name] = Expand(value[name], trid, request);
    return out;
  }
  return value;
}

Player::Player(Scenario scenario) : scenario_(std::move(scenario)) {}

// Clearing sessions_ means a later VelkaReConnect for a payment begun under the old scenario gets
// the 9999 unknown-transaction answer.
void Player::Reset(Scenario scenario) {
  std::lock_guard<std::mutex> lock(mu_);
  scenario_ = std::move(scenario);
  messages_ = 0;
  per_cmd_.clear();
  status_answers_ = 0;
  runs_started_ = 0;
  sessions_.clear();
}

int Player::messages_seen() const {
  std::lock_guard<std::mutex> lock(mu_);
  return messages_;
}

// The first match in file order wins. A fault with "cmd" counts only that command's messages; one
// without "cmd" counts all messages. For example, {"cmd":"Status","nth":2} hits only the second
// Status. The returned pointer points into scenario_.doc, so it must not outlive the lock.
const Json::Value* Player::MatchFault(const std::string& cmd, int nth_of_cmd,
                                      int nth_overall) const {
  const Json::Value& faults = scenario_.doc["faults"];
  if (!faults.isArray()) return nullptr;
  for (const auto& f : faults) {
    if (!f.isObject()) continue;
    if (f.isMember("cmd")) {
      if (f["cmd"].asString() != cmd) continue;
      if (!MatchesNth(f["nth"], nth_of_cmd)) continue;
    } else if (!MatchesNth(f["nth"], nth_overall)) {
      continue;
    }
    return &f;
  }
  return nullptr;
}

Decision Player::Decide(const Json::Value& request, const std::string& cmd) {
  std::lock_guard<std::mutex> lock(mu_);
  Decision d;
  // Both counters advance before anything else, so malformed requests and send-only commands still
  // count towards "nth" and exit_after. With exit_after 3, the third and every later message set
  // exit_after_reply.
  ++messages_;
  int nth = ++per_cmd_[cmd];
  if (scenario_.exit_after > 0 && messages_ >= scenario_.exit_after) d.exit_after_reply = true;

  // A malformed request skips fault matching and the script entirely, so no Status answer or run
  // event is used up.
  if (!request.isObject()) {
    d.kind = ReplyKind::kBadRequest;
    d.answer["ResCd"] = "9998";
    d.answer["ResMsg"] = "요청 전문 형식 오류";
    return d;
  }

  if (const Json::Value* f = MatchFault(cmd, nth, messages_)) {
    std::string name = (*f)["kind"].asString();
    d.fault = name;
    bool known = false;
    ReplyKind kind = FaultKind(name, &known);
    if (known) {
      d.kind = kind;
      // Without "ms", the 60000 default stays. The body is read for every known fault but used
      // only by kNonJson.
      d.hold_ms = f->get("ms", d.hold_ms).asInt();
      d.non_json_body = f->get("body", "<html>Velka agent error</html>").asString();
    } else if (name == "stall") {
      // Stall and split leave kind at kAnswer, so the message is still delivered and consumes its
      // event.
      d.stall_ms = f->get("ms", 1000).asInt();
    } else if (name == "split") {
      // Clamped so split_bytes > 0 always means splitting: "bytes": 0 becomes 1.
      d.split_bytes = std::max(1, f->get("bytes", 16).asInt());
      d.split_gap_ms = f->get("gap_ms", 0).asInt();
    }
  }

  bool send_only = false;
  const Json::Value& listed = scenario_.doc["send_only"];
  if (listed.isArray()) {
    for (const auto& c : listed) send_only = send_only || c.asString() == cmd;
  } else {
    for (const char* c : kDefaultSendOnly) send_only = send_only || cmd == c;
  }
  // A fault kind already chosen wins over send-only. No answer is built, so Status and run
  // counters do not move.
  if (send_only) {
    if (d.kind == ReplyKind::kAnswer) d.kind = ReplyKind::kSendOnly;
    return d;
  }

  // A dropped or broken reply does not use up the event it would have carried.
  bool delivered = d.kind == ReplyKind::kAnswer;
  if (cmd == "Status") {
    if (delivered)
      AnswerStatus(request, &d);
    else {
      // The broken reply still needs content (a header-only or non-JSON reply has none).
      int saved = status_answers_;
      // status_answers_ is restored after building the throwaway content, so the next delivered
      // Status gets the same index again.
      AnswerStatus(request, &d);
      status_answers_ = saved;
    }
  } else if (cmd == "VelkaRun" || cmd == "VelkaReConnect") {
    AnswerRunEvent(request, cmd, delivered, &d);
  } else {
    AnswerOther(request, cmd, &d);
  }
  // Copydata and the shop file are side effects of a delivered answer only, so a broken reply
  // drops them.
  if (!delivered) {
    d.copydata.clear();
    d.shop_info = Json::Value();
  }
  return d;
}

// Each call takes the next index. The trid mode "foreign" substitutes the fixed TRID, "none" omits
// it, and any other value echoes the request. status_fields are copied last and overwrite Status
// or VelkaTRID if they share a name, and are expanded too.
void Player::AnswerStatus(const Json::Value& request, Decision* d) {
  int index = status_answers_++;
  std::string trid = request.get("VelkaTRID", "").asString();
  Json::Value answer(Json::objectValue);
  answer["Status"] = Pick(scenario_.doc["status"], index, "Ready");
  std::string mode = Pick(scenario_.doc["trid"], index, "echo").asString();
  if (mode == "foreign")
    answer["VelkaTRID"] = kForeignTrid;
  else if (mode != "none")
    answer["VelkaTRID"] = trid;
  const Json::Value& extra = scenario_.doc["status_fields"];
  if (extra.isObject()) {
    for (const auto& name : extra.getMemberNames()) answer[name] = extra[name];
  }
  d->answer = Expand(answer, trid, request);
}

// Built afresh on each call. Non-object events are dropped and an End is appended unless the list
// already ends with one. For example, [{"ResEvent":"CardDetect"}] becomes CardDetect then End
// carrying the result fields. The caller keeps `run` inside "runs".
std::vector<Json::Value> Player::RunEvents(size_t run) const {
  const Json::Value& runs = scenario_.doc["runs"];
  Json::Value events(Json::arrayValue);
  Json::Value result = DefaultResult();
  if (runs.isArray() && !runs.empty()) {
    const Json::Value& r = runs[static_cast<Json::ArrayIndex>(run)];
    if (r["events"].isArray()) events = r["events"];
    if (r.isMember("result")) result = r["result"];
  } else {
    Json::Value detect(Json::objectValue);
    detect["ResEvent"] = "CardDetect";
    events.append(detect);
  }
  std::vector<Json::Value> out;
  for (const auto& e : events) {
    if (e.isObject()) out.push_back(e);
  }
  if (out.empty() || out.back().get("ResEvent", "").asString() != "End") {
    Json::Value end(Json::objectValue);
    end["ResEvent"] = "End";
    out.push_back(end);
  }
  // The result fields complete the End event; fields written on the event itself win.
  Json::Value& end = out.back();
  if (result.isObject()) {
    for (const auto& name : result.getMemberNames()) {
      if (!end.isMember(name)) end[name] = result[name];
    }
  }
  for (auto& e : out) {
    if (!e.isMember("ResEventData")) e["ResEventData"] = "";
  }
  return out;
}

void Player::AnswerRunEvent(const Json::Value& request, const std::string& cmd, bool consume,
                            Decision* d) {
  std::string trid = request.get("VelkaTRID", "").asString();
  auto it = sessions_.find(trid);
  // Only a VelkaRun with an unseen TRID opens a session; a repeated one continues the existing
  // session. With 2 runs, the third VelkaRun replays run index 1.
  if (cmd == "VelkaRun" && it == sessions_.end()) {
    const Json::Value& runs = scenario_.doc["runs"];
    size_t count = runs.isArray() && !runs.empty() ? runs.size() : 1;
    Session s;
    s.run = std::min(runs_started_++, count - 1);
    s.window = request.get("ReqWinHandle", "").asString();
    s.request = request;
    it = sessions_.emplace(trid, std::move(s)).first;
  }
  // Reached by a VelkaReConnect whose TRID has no session.
  if (it == sessions_.end()) {
    d->answer["ResCd"] = "9999";
    d->answer["ResMsg"] = "알 수 없는 거래입니다.";
    d->answer["ResEvent"] = "";
    d->answer["ResEventData"] = "";
    d->answer["VelkaTRID"] = trid;
    return;
  }
  Session& s = it->second;
  std::vector<Json::Value> events = RunEvents(s.run);
  // The list always holds at least the End event, so size() - 1 cannot underflow. Past the last
  // event End repeats: with 2 events and next_event 2, index 1 is sent.
  size_t index = std::min(s.next_event, events.size() - 1);
  Json::Value event = events[index];
  if (consume && s.next_event < events.size()) ++s.next_event;

  if (event["copydata"].isArray()) {
    for (const auto& c : event["copydata"]) {
      CopyData cd;
      // Text is expanded against the session's VelkaRun request, not the current message.
      cd.dw_data = static_cast<unsigned long>(c.get("dwData", 35000).asLargestUInt());
      cd.text = Expand(c.get("text", ""), trid, s.request).asString();
      d->copydata.push_back(cd);
    }
  }
  d->copydata_window = s.window;
  // Adds to any stall a fault already set.
  d->stall_ms += event.get("delay_ms", 0).asInt();
  // These are control keys for the simulator and are kept out of the answer sent.
  event.removeMember("copydata");
  event.removeMember("delay_ms");
  if (!event.isMember("VelkaTRID")) event["VelkaTRID"] = trid;
  d->answer = Expand(event, trid, s.request);
}

void Player::AnswerOther(const Json::Value& request, const std::string& cmd, Decision* d) {
  std::string trid = request.get("VelkaTRID", "").asString();
  const Json::Value& answers = scenario_.doc["answers"];
  Json::Value answer(Json::objectValue);
  // A scenario entry replaces the built-in answer wholesale, for any command name.
  if (answers.isObject() && answers[cmd].isObject()) {
    answer = answers[cmd];
  } else if (cmd == "DailyRun" || cmd == "DongleUpdateRun") {
    answer["ResCd"] = "0";
    answer["ResMsg"] = "정상처리";
  } else if (cmd == "VelkaNetworkCancel") {
    answer["ResCd"] = "0";
    answer["ResMsg"] = "망취소 완료";
  } else if (cmd == "VelkaRegisterQuery") {
    answer["ResCd"] = "0";
    answer["ResMsg"] = "가맹점 등록 완료";
    Json::Value shop =
        scenario_.doc.isMember("shopinfo") ? scenario_.doc["shopinfo"] : DefaultShopInfo();
    for (const auto& name : shop.getMemberNames()) answer[name] = shop[name];
  } else {
    answer["ResCd"] = "9999";
    answer["ResMsg"] = "지원하지 않는 명령입니다.";
  }
  if (!answer.isMember("VelkaTRID")) answer["VelkaTRID"] = trid;
  d->answer = Expand(answer, trid, request);
  // AsText makes both "0" and 0 count as success. write_shopinfo defaults to true, and the shop
  // values are expanded separately from the answer.
  if (cmd == "VelkaRegisterQuery" && AsText(d->answer["ResCd"]) == "0" &&
      scenario_.doc.get("write_shopinfo", true).asBool()) {
    Json::Value shop =
        scenario_.doc.isMember("shopinfo") ? scenario_.doc["shopinfo"] : DefaultShopInfo();
    d->shop_info = Expand(shop, trid, request);
  }
}

}  // namespace sim::agent
