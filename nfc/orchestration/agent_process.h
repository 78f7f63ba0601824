// AgentProcess: the local agent program as its supervisor sees it (whether it runs, starting it
// on the TLS port, moving it to the other port, asking it to close, ending it), so the rules of
// supervision can be run against the real program or against a fake in tests.
//
// Thread safety: none (external synchronization); the library uses it from the host program's
// thread only.
#ifndef VELKA_NFC_ORCHESTRATION_AGENT_PROCESS_H_
#define VELKA_NFC_ORCHESTRATION_AGENT_PROCESS_H_

#include <string>

class CQRXProcMan;

namespace nfc {

class AgentProcess {
 public:
  virtual ~AgentProcess() = default;

  // Whether our agent program (Velka.exe of the base folder, run by our user) runs.
  virtual bool IsAlive() = 0;
  // Starts our agent on the current TLS port and waits (bounded) until it is ready; false when it
  // could not be started or ended at once.
  virtual bool Start() = 0;
  // Moves the agent to the other port (32411 <-> 32421) and stores it for later runs.
  virtual void SwitchPort() = 0;
  // Asks the agent's window (class "VelkaNFC") to close, up to ten times 500 ms apart.
  virtual void CloseWindow() = 0;
  // Ends what is left of the agent process, then pauses `pause_ms`.
  virtual void End(int pause_ms) = 0;
  // Ends the agent and everything it started (twice), when it cannot be reached at all.
  virtual void ForceStop() = 0;
  // Waits `ms` milliseconds (the supervisor's pauses between its steps).
  virtual void Pause(int ms) = 0;
};

// The real agent program in the library's base folder, with the library's process list.
class LocalAgentProcess : public AgentProcess {
 public:
  bool IsAlive() override;
  bool Start() override;
  void SwitchPort() override;
  void CloseWindow() override;
  void End(int pause_ms) override;
  void ForceStop() override;
  void Pause(int ms) override;

  // Starts <base folder>/<program> with `argument` in the base folder and waits (at most 10 s)
  // until it has a window or has ended. False when it could not be started.
  bool StartProgram(const std::string& program, const std::string& argument);
  // Asks the top-level window of `window_class` of our agent to close, up to ten times 500 ms
  // apart.
  void CloseWindow(const std::string& window_class);
  // Ends the process `executable` (when it runs), then pauses `pause_ms`.
  void EndProgram(const std::string& executable, int pause_ms);

 private:
  // The library's process list, set to the base folder the settings hold now.
  CQRXProcMan& Processes();
};

}  // namespace nfc

#endif  // VELKA_NFC_ORCHESTRATION_AGENT_PROCESS_H_
