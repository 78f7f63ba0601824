// Every window test program runs on its own Xvfb server, started before the first test.
#include <gtest/gtest.h>

#include "tests/gui/gui_harness.h"

namespace {

class XvfbEnvironment : public testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(guitest::StartDisplay()) << "Xvfb or GTK did not start"; }
};

testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace
