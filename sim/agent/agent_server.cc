// The simulated agent's TLS endpoint.
#include "sim/agent/agent_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "sim/agent/request_frame.h"
#include "sim/common/net.h"

namespace sim::agent {
namespace {

// Bounds the TLS handshake, the request read and each write of the reply, so a silent client holds
// its connection thread for at most 10 seconds per step.
constexpr int kIoTimeoutMs = 10000;

// Gives the modification time in nanoseconds (5 s and 7 ns give 5000000007), or -1 when stat
// fails, for example when the file is missing.
long long MtimeNs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

AgentServer::AgentServer(SSL_CTX* ctx, Player* player, AgentWindow* window,
                         JsonLinesWriter* journal, AgentSettings settings)
    : LoopbackServer("[velka-agent]"),
      ctx_(ctx),
      player_(player),
      window_(window),
      journal_(journal),
      settings_(std::move(settings)) {
  // Records the starting time so the first message does not reload the scenario that main already
  // loaded; left at -1, the first MaybeReload would reset the player.
  if (!settings_.scenario_path.empty()) scenario_mtime_ns_ = MtimeNs(settings_.scenario_path);
}

AgentServer::~AgentServer() { Stop(); }

void AgentServer::MaybeReload() {
  if (settings_.scenario_path.empty()) return;
  // Connection threads call this at once; the lock lets only one of them see a change and reset
  // the player for it.
  std::lock_guard<std::mutex> lock(reload_mu_);
  long long now = MtimeNs(settings_.scenario_path);
  if (now == scenario_mtime_ns_) return;
  // The new time is stored before loading, so a broken file is reported once and retried only when
  // it changes again; a deleted file gives -1, fails to load and keeps the old scenario.
  scenario_mtime_ns_ = now;
  Scenario scenario;
  std::string error;
  if (!LoadScenario(settings_.scenario_path, &scenario, &error)) {
    std::fprintf(stderr, "[velka-agent] keeping the old scenario: %s\n", error.c_str());
    return;
  }
  std::fprintf(stderr, "[velka-agent] scenario %s changed; starting it afresh\n",
               settings_.scenario_path.c_str());
  // The player starts the new scenario from its beginning, not where the old one stood.
  player_->Reset(std::move(scenario));
}

void AgentServer::Serve(UniqueFd fd) {
  TlsStream stream;
  std::string error;
  if (!stream.Accept(ctx_, std::move(fd), kIoTimeoutMs, &error)) {
    std::fprintf(stderr, "[velka-agent] TLS handshake refused: %s\n", error.c_str());
    return;
  }
  std::string raw = ReadRequest(&stream, kIoTimeoutMs);
  if (raw.empty()) return;  // connected and left without a message (a port probe)

  std::string json_text;
  Json::Value request;
  std::string parse_error;
  if (!ExtractJsonText(raw, &json_text)) {
    parse_error = "no JSON_DATA=[...]JSON_END framing";
  } else if (!ParseJson(json_text, &request, &parse_error) || !request.isObject()) {
    if (parse_error.empty()) parse_error = "the JSON text is not an object";
    // Clearing the request makes it a non-object, so cmd and trid come out empty and Decide sees
    // an unreadable message.
    request = Json::Value();
  }
  std::string cmd = request.isObject() ? request.get("Cmd", "").asString() : "";

  // Reloading before Decide makes an edit of the scenario apply to this very message.
  MaybeReload();
  Decision d = player_->Decide(request, cmd);

  Json::Value record(Json::objectValue);
  record["kind"] = "message";
  record["time"] = NowText();
  // seq_ is atomic because connections are served concurrently; the first message gets 1.
  record["seq"] = ++seq_;
  record["pid"] = static_cast<int>(::getpid());
  record["port"] = port();
  record["cmd"] = cmd;
  record["trid"] = request.isObject() ? request.get("VelkaTRID", "").asString() : "";
  record["json"] = request;
  record["json_text"] = ToUtf8Lossy(json_text);
  // The raw bytes are kept twice: as lossy UTF-8 for reading, and as Base64 for their exact bytes.
  record["raw"] = ToUtf8Lossy(raw);
  record["raw_b64"] = Base64(raw);
  record["reply"] = ReplyKindName(d.kind);
  record["fault"] = d.fault;
  record["resumed"] = stream.session_reused();
  if (!parse_error.empty()) record["error"] = parse_error;
  journal_->Append(record);
  std::fprintf(stderr, "[velka-agent] #%d %s -> %s%s%s\n", record["seq"].asInt(),
               cmd.empty() ? "(unreadable)" : cmd.c_str(), ReplyKindName(d.kind),
               d.fault.empty() ? "" : " fault ", d.fault.c_str());

  Execute(&stream, d);
  // _exit skips every destructor, so the stream is shut down first and the reply already written
  // reaches the client whole.
  if (d.exit_after_reply) {
    std::fprintf(stderr, "[velka-agent] message limit reached; ending\n");
    stream.Shutdown();
    ::_exit(0);
  }
}

void AgentServer::Execute(TlsStream* stream, const Decision& d) {
  // Exits before any pause, side effect or reply, with the crash code that main documents.
  if (d.kind == ReplyKind::kCrash) {
    std::fprintf(stderr, "[velka-agent] crashing on purpose\n");
    ::_exit(70);
  }
  Pause(d.stall_ms);
  if (!d.shop_info.isNull()) WriteShopInfo(d.shop_info);
  for (const CopyData& cd : d.copydata) {
    // The text is sent as CP949 with a closing NUL, and the NUL is counted in the bytes sent.
    std::string data = platform::Utf8ToCp949(cd.text);
    data.push_back('\0');
    std::string error;
    bool ok = window_->SendCopyData(d.copydata_window, cd.dw_data, data, &error);
    Json::Value record(Json::objectValue);
    record["kind"] = "copydata";
    record["time"] = NowText();
    record["window"] = d.copydata_window;
    record["dwData"] = static_cast<Json::UInt64>(cd.dw_data);
    record["text"] = cd.text;
    record["sent"] = ok;
    if (!ok) record["error"] = error;
    journal_->Append(record);
  }

  std::string reply;
  switch (d.kind) {
    case ReplyKind::kSendOnly:
    case ReplyKind::kEmptyReply:
      return;  // closing the stream sends nothing
    case ReplyKind::kNoReply: {
      // Hold until the client gives up (its close makes the socket readable) or the limit.
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(d.hold_ms);
      while (!stopping() && std::chrono::steady_clock::now() < until) {
        if (WaitReadable(stream->fd(), 100)) {
          char buf[256];
          int n = stream->Read(buf, sizeof buf, 0);
          // Data the client sends while held is read and dropped; Read giving 0 or -2 ends the
          // hold early.
          if (n == 0 || n == -2) return;
        }
      }
      return;
    }
    case ReplyKind::kHeaderOnly:
      reply = BuildReply("", true);
      break;
    case ReplyKind::kNonJson:
      reply = BuildReply(d.non_json_body, true);
      break;
    case ReplyKind::kNoConnectionClose:
      reply = BuildReply(AnswerText(d.answer), false);
      break;
    default:
      reply = BuildReply(AnswerText(d.answer), true);
      break;
  }
  // With a reply of 1000 bytes and split_bytes 300, the writes are 300, 300, 300 and 100 bytes,
  // each followed by a pause of split_gap_ms.
  if (d.split_bytes > 0) {
    for (size_t pos = 0; pos < reply.size() && !stopping();
         pos += static_cast<size_t>(d.split_bytes)) {
      if (!stream->Write(reply.substr(pos, static_cast<size_t>(d.split_bytes)), kIoTimeoutMs)) {
        return;
      }
      Pause(d.split_gap_ms);
    }
  } else if (!stream->Write(reply, kIoTimeoutMs)) {
    return;
  }
  // Reached only when every write succeeded; a failed write returns without a TLS shutdown.
  stream->Shutdown();
}

void AgentServer::WriteShopInfo(const Json::Value& shop_info) {
  std::string path = settings_.shopinfo_dir + "/VELKA_SHOPINFO.ini";
  platform::IniDocument doc;
  // The existing file is loaded first, so sections and keys that shop_info does not name are kept.
  doc.Load(path);
  for (const auto& key : shop_info.getMemberNames()) {
    const Json::Value& v = shop_info[key];
    // A value that is not a string is stored as compact JSON, so the number 3 becomes the text 3.
    std::string text = v.isString() ? v.asString() : CompactJson(v);
    // Settings files hold CP949, as the agent package writes them on a shop PC.
    doc.Set("COMMON", key, platform::Utf8ToCp949(text));
  }
  if (platform::ReplaceFileAtomically(path, doc.Serialize()) != platform::IniStatus::kOk) {
    std::fprintf(stderr, "[velka-agent] cannot write %s\n", path.c_str());
  }
}

void AgentServer::Pause(int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stopping() && std::chrono::steady_clock::now() < until) {
    // Sleeps in slices of at most 20 ms so a stop is noticed quickly; 50 ms gives three 20 ms
    // sleeps, and 0 or less sleeps not at all.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
  }
}

}  // namespace sim::agent
