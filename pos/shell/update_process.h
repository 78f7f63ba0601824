// Stopping and starting the agent from the console's self-update: the agent is ended while its
// file is replaced and started again afterwards, in every case, so the shop never stays without
// one. Only processes of the program folder are touched (CQRXProcMan's rule: our user, a file of
// that folder), never another installation's agent or another user's.
//
// Thread safety: a CQRXProcMan is used by one thread at a time (the download thread).
#ifndef VELKA_POS_SHELL_UPDATE_PROCESS_H_
#define VELKA_POS_SHELL_UPDATE_PROCESS_H_

#include <string>

#include "common/thread/qrx_proc_man.h"

namespace pos {

// Ends the program `name` of the manager's folder when one runs, then waits `pause_ms` so that
// it has let go of its port and files. True when a process was ended.
bool KillProcess(CQRXProcMan& processes, const std::string& name, int pause_ms);

// Ends a running `name` (500 ms pause), then starts "<folder>/<name> <argument>" in the program
// folder (an argument vector, no shell; an empty argument is left out) and gives it 1,000 ms to
// come up. False when it could not be started.
bool ExcuteProcess(CQRXProcMan& processes, const std::string& name, const std::string& argument);

// The end of every update run: the agent runs afterwards. A running agent of the folder is left
// as it is (an update that replaced nothing never ends it); only when none runs is it started
// with ExcuteProcess. False when it had to be started and could not be.
bool StartAgentIfStopped(CQRXProcMan& processes, const std::string& name,
                         const std::string& argument);

}  // namespace pos

#endif  // VELKA_POS_SHELL_UPDATE_PROCESS_H_
