// VelkaPos.exe: the payment console for shops without a POS program.
#include "pos/shell/velka_pos_app.h"

int main() {
  pos::CVelkaPosApp app;
  app.InitInstance();
  return 0;
}
