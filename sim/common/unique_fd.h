// UniqueFd for the simulators: the one of platform/ (owns one descriptor, closes it at scope end).
#ifndef VELKA_SIM_COMMON_UNIQUE_FD_H_
#define VELKA_SIM_COMMON_UNIQUE_FD_H_

#include "platform/unique_fd.h"

namespace sim {
using platform::UniqueFd;
}  // namespace sim

#endif  // VELKA_SIM_COMMON_UNIQUE_FD_H_
