// A stand-in for an agent that starts but never serves (test only): a program of this machine
// with a version record newer than every agent the update tests offer, which takes the port
// argument, listens nowhere and answers nothing. It ends by itself after VELKA_SIM_TIME_LIMIT_S
// seconds (default 60), so a test that does not end it leaves nothing behind for long.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

int main() {
  const char* limit = std::getenv("VELKA_SIM_TIME_LIMIT_S");
  const int seconds = limit != nullptr && std::atoi(limit) > 0 ? std::atoi(limit) : 60;
  std::this_thread::sleep_for(std::chrono::seconds(std::min(seconds, 600)));
  return 0;
}
