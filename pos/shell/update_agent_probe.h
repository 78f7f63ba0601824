// After the self-update put a new agent in place and started it: does it answer? The console asks
// it for its state with the agent's "Status" command over its verified TLS port, as the library
// does before every payment, and takes any Status answer that echoes the request's VelkaTRID as
// the sign that the agent runs and serves. Until then the old agent's backup is kept.
//
// Thread safety: one call at a time per CQRXProcMan (the download thread's).
#ifndef VELKA_POS_SHELL_UPDATE_AGENT_PROBE_H_
#define VELKA_POS_SHELL_UPDATE_AGENT_PROBE_H_

#include <string>

#include "common/thread/qrx_proc_man.h"

namespace pos {

// Asks the agent of the manager's folder on 127.0.0.1:`tls_port` (trusting the folder's trust/)
// until it answers "Status" or `wait_ms` has passed; gives up at once when no agent of the folder
// runs. True when it answered.
bool WaitForAgentStatus(CQRXProcMan& processes, const std::string& tls_port, int wait_ms);

}  // namespace pos

#endif  // VELKA_POS_SHELL_UPDATE_AGENT_PROBE_H_
