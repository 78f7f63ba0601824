// The agent's window of class "VelkaNFC" in the message layer. It lives on the main thread, whose
// message loop Run serves; WM_CLOSE (from the bridge, or from any process of the user) ends the
// agent; WM_COPYDATA goes out from the connection threads to the session window the bridge
// named in ReqWinHandle.
#include <cstdio>
#include <cstdlib>

#include "platform/msg/message_layer.h"
#include "sim/agent/agent_window.h"

namespace sim::agent {
namespace {

// Posted to our own window so that the main thread's loop ends (a quit must be asked for on the
// loop's own thread).
constexpr UINT kQuitRequest = WM_USER + 1;
constexpr int kCopyDataTimeoutMs = 10000;

class MsgWindow : public AgentWindow {
 public:
  explicit MsgWindow(std::function<void()> on_close) : on_close_(std::move(on_close)) {
    if (!platform::RegisterWindowClass(kAgentWindowClass, &MsgWindow::Proc)) return;
    hwnd_ = platform::CreateWindow(kAgentWindowClass, this);
  }

  ~MsgWindow() override {
    if (hwnd_ != 0) platform::DestroyWindow(hwnd_);
    platform::ShutdownMessageLayer();
  }

  bool available() const override { return hwnd_ != 0; }

  void Run() override {
    if (hwnd_ == 0) {
      std::fprintf(stderr, "[velka-agent] the VelkaNFC window could not be made\n");
      return;
    }
    platform::RunMessageLoop();
  }

  void Quit() override {
    if (hwnd_ != 0) platform::PostMessage(hwnd_, kQuitRequest, 0, 0);
  }

  bool SendCopyData(const std::string& window_text, unsigned long dw_data, const std::string& data,
                    std::string* error) override {
    char* end = nullptr;
    HWND target = std::strtoull(window_text.c_str(), &end, 16);
    if (window_text.empty() || *end != '\0' || target == 0) {
      if (error) *error = "ReqWinHandle \"" + window_text + "\" is not a window handle";
      return false;
    }
    COPYDATASTRUCT cds{};
    cds.dwData = dw_data;
    cds.cbData = static_cast<uint32_t>(data.size());
    cds.lpData = const_cast<char*>(data.data());
    platform::SendOptions options;
    options.timeout_ms = kCopyDataTimeoutMs;
    LRESULT result = 0;
    if (!platform::SendMessageTimeout(target, WM_COPYDATA, static_cast<WPARAM>(hwnd_),
                                      reinterpret_cast<LPARAM>(&cds), options, &result)) {
      if (error) *error = "WM_COPYDATA to " + window_text + " was not delivered";
      return false;
    }
    return true;
  }

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto* self = static_cast<MsgWindow*>(platform::GetWindowUserData(hwnd));
    switch (msg) {
      case WM_CLOSE:
        std::fprintf(stderr, "[velka-agent] WM_CLOSE received\n");
        if (self && self->on_close_) self->on_close_();
        platform::PostQuitMessage(0);
        return 0;
      case kQuitRequest:
        platform::PostQuitMessage(0);
        return 0;
      default:
        return platform::DefWindowProc(hwnd, msg, wparam, lparam);
    }
  }

  std::function<void()> on_close_;
  HWND hwnd_ = 0;
};

}  // namespace

std::unique_ptr<AgentWindow> AgentWindow::Create(std::function<void()> on_close) {
  return std::make_unique<MsgWindow>(std::move(on_close));
}

}  // namespace sim::agent
