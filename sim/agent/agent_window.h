// The simulated agent's window of class "VelkaNFC": other processes find it with FindWindow, a
// WM_CLOSE to it ends the agent, and the agent sends WM_COPYDATA through it to the payment
// session window named in ReqWinHandle.
//
// This is the seam to the message layer (platform/msg); agent_window_msg.cc is the one behind it.
//
// Thread safety: Run belongs to the main thread; Quit and SendCopyData may be called from any
// thread.
#ifndef VELKA_SIM_AGENT_AGENT_WINDOW_H_
#define VELKA_SIM_AGENT_AGENT_WINDOW_H_

#include <functional>
#include <memory>
#include <string>

namespace sim::agent {

inline constexpr char kAgentWindowClass[] = "VelkaNFC";

class AgentWindow {
 public:
  virtual ~AgentWindow() = default;

  // Makes the window. `on_close` runs on the main thread when WM_CLOSE arrives. Never null: a
  // build without the message layer gives a window that is not available().
  static std::unique_ptr<AgentWindow> Create(std::function<void()> on_close);

  // Whether a real window exists (the message layer is built in and the window was made).
  virtual bool available() const = 0;
  // Serves the window's messages on the calling thread until Quit.
  virtual void Run() = 0;
  virtual void Quit() = 0;
  // Sends WM_COPYDATA with `dw_data` and `data` (bytes as given) to the window whose handle is
  // `window_text` ("%02X"). False with `*error` when it cannot be delivered.
  virtual bool SendCopyData(const std::string& window_text, unsigned long dw_data,
                            const std::string& data, std::string* error) = 0;
};

}  // namespace sim::agent

#endif  // VELKA_SIM_AGENT_AGENT_WINDOW_H_
