// Receipts; see receipt.h.
#include "pos/console/receipt.h"

#include "common/log/simple_log.h"

namespace pos {

void PrintReceipt(bool cancel) {
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] %s receipt not printed: no printer configured",
                 cancel ? "cancel" : "approval");
}

}  // namespace pos
