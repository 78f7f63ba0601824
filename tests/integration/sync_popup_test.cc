// A synchronous run that fails shows the library's error popup on a real display (Xvfb) and
// returns once a person pressed 'Y'; with ErrEndPopYN "N" no popup appears.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

#include "tests/gui/gui_harness.h"
#include "tests/support/cp949.h"
#include "tests/support/shop.h"

namespace {

const bool kOwnRuntimeFolder = [] {
  static velka_test::TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  return true;
}();

Json::Value UpdatingAgent() {
  Json::Value scenario;
  scenario["status"] = "Update";
  return scenario;
}

TEST(SyncPopup, AFailedRunShowsThePopupUntilYIsPressed) {
  velka_test::Shop shop(UpdatingAgent());
  shop.Bind<void (*)()>("NfcInit")();
  // A person at the counter types 'Y' until the run returns; the popup, the only window on this
  // display, has the focus once it is open (keys before that go nowhere).
  std::atomic<bool> returned{false};
  std::thread person([&] {
    for (int i = 0; i < 100 && !returned; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (!returned) guitest::Key("Y");
    }
  });
  shop.Bind<void (*)()>("NfcRun")();  // modal popup inside; returns after the key
  returned = true;
  person.join();
  EXPECT_STREQ(shop.Get("GetResCd"), "C0009");
  EXPECT_NE(shop.Log().find("[VelkaErrMsg][POP][C0009]"), std::string::npos);
}

TEST(SyncPopup, ErrEndPopYNSuppressesIt) {
  velka_test::Shop shop(UpdatingAgent());
  shop.Bind<void (*)()>("NfcInit")();
  shop.Set("SetErrEndPopYN", "N");
  shop.Bind<void (*)()>("NfcRun")();
  EXPECT_STREQ(shop.Get("GetResCd"), "C0009");
  EXPECT_NE(shop.Log().find("[VelkaErrMsg][NON][C0009]"), std::string::npos);
}

}  // namespace
