/*
 * Gives the whole process one HeldValues, built on the first call and never destroyed.
 */
#include "pos/console/held_values.h"

#include "common/no_destructor.h"

namespace pos {

HeldValues& Held() {
  static NoDestructor<HeldValues> held;
  return *held;
}

}  // namespace pos
