// CVelkaPosApp: the console program's start. One instance per user session; the log
// "VelkaPOS_20" in Log/VelKaLog of the program folder; the settings; then the hidden main window
// runs until the program ends.
//
// Thread safety: REQUIRES the main thread.
#ifndef VELKA_POS_SHELL_VELKA_POS_APP_H_
#define VELKA_POS_SHELL_VELKA_POS_APP_H_

namespace pos {

class CVelkaPosApp {
 public:
  // Runs the program; returns when it ends (at once for a second start or without a display).
  // Always false: the program ends when its main window ends.
  bool InitInstance();
};

}  // namespace pos

#endif  // VELKA_POS_SHELL_VELKA_POS_APP_H_
