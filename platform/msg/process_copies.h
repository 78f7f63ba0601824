// The copies of the message layer inside one process (the host program's libVelkaMsg.so and the
// library's own) take their numbers, and reach each other, without any folder.
//
// A copy holds its number as a listening Unix socket in the kernel's abstract namespace. One name
// is held by one socket only, so two copies can never take the same number, with or without a
// runtime folder; the name is free again when the copy closes its socket or the process ends,
// however it ends. The name is derived from the process id and the random bytes the kernel gave
// the process at its start (AT_RANDOM), through a one-way hash and separately for each number:
// abstract names are listed for every user, but nobody outside the process can tell which names
// its copies will take, so no other user can take one first, and a name seen in the list does not
// give away the process's random bytes. Both ends still check that the other is this process.
//
// Thread safety: the functions hold no state; callable from any thread.
#ifndef VELKA_PLATFORM_MSG_PROCESS_COPIES_H_
#define VELKA_PLATFORM_MSG_PROCESS_COPIES_H_

#include <sys/socket.h>
#include <sys/un.h>

namespace platform::msg_internal {

// The abstract address of this process's copy `copy` (1..kMaxCopies); returns its length.
socklen_t InProcessAddress(int copy, struct sockaddr_un* addr);

// Takes number `copy` for this copy: a non-blocking listening socket bound to its address.
// Returns the socket, or -1 with *taken true when another copy of this process (or, by chance,
// anybody) holds the number, and false when such sockets cannot be had at all (errno says why).
int ListenInProcess(int copy, bool* taken);

}  // namespace platform::msg_internal

#endif  // VELKA_PLATFORM_MSG_PROCESS_COPIES_H_
