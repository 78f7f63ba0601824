// The INI rules the settings files rely on.
#include "platform/ini_file.h"

#include <gtest/gtest.h>

TEST(Smoke, Builds) { SUCCEED(); }
