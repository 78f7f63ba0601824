// The agent's window when the message layer is not in the build: no window exists, Run only
// waits for Quit, and WM_COPYDATA cannot be sent.
#include <condition_variable>
#include <mutex>

#include "sim/agent/agent_window.h"

namespace sim::agent {
namespace {

class NoWindow : public AgentWindow {
 public:
  bool available() const override { return false; }
  void Run() override {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [this] { return quit_; });
  }
  void Quit() override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      quit_ = true;
    }
    cv_.notify_all();
  }
  bool SendCopyData(const std::string&, unsigned long, const std::string&,
                    std::string* error) override {
    if (error) *error = "this agent was built without the message layer";
    return false;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool quit_ = false;
};

}  // namespace

std::unique_ptr<AgentWindow> AgentWindow::Create(std::function<void()>) {
  return std::make_unique<NoWindow>();
}

}  // namespace sim::agent
