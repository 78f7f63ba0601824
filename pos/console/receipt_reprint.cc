// The console's reprint button; see receipt_reprint.h.
#include "pos/console/receipt_reprint.h"

#include "common/log/simple_log.h"
#include "pos/base/console_text.h"
#include "pos/console/receipt.h"
#include "ui/obj_dialog.h"

namespace pos {

void ReceiptReprintButton::Place(ObjDialog* console) {
  // Pictures 336 and 337: "영수증 재출력 >" in the look of the sales summary's link.
  m_btnReprint.ApplySkinPictures(336, 337, 336, 336);
  console->AddControl(&m_btnReprint, IDC_REPRINT, kX, kY, kWidth, kHeight);
  m_btnReprint.SetWindowText("");  // only the picture shows
}

void ReceiptReprintButton::OnPress(const std::function<void(const std::string&)>& show) {
  g_Log.WriteLog(LOG_INFO, "%s", POS_TEXT("[VELKA POS] 영수증 재출력 BUTTON 입력").c_str());
  const std::string notice = ReceiptNotice(ReprintLastReceipt(), true);
  if (!notice.empty()) show(notice);
}

}  // namespace pos
