// SalesDialog: the shop's sales of today and yesterday as the service's server counts them
// (800x600, picture 246): approvals, cancels and totals, each as a count and an amount, the time
// of the query and yesterday's date. It queries the server when it opens (sales_query.h); when
// the query fails it shows its message popup and ends with 0, so the window is never shown
// half-filled. The merchant-page button opens the service's web page; 확인 (2) ends it with
// IDCANCEL.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_SALES_SALES_DIALOG_H_
#define VELKA_POS_SALES_SALES_DIALOG_H_

#include <string>

#include "pos/sales/sales_query.h"
#include "ui/font_static.h"
#include "ui/obj_dialog.h"
#include "ui/popup_dialog.h"
#include "ui/x_skin_button.h"

namespace pos {

class SalesDialog : public ObjDialog {
 public:
  enum { IDD = 245 };
  enum {
    IDC_QUERY_TIME = 1020,
    IDC_YESTERDAY = 1021,
    // Today's approvals (count, amount), cancels, totals: 1022 ... 1027; yesterday's: 1028 ...
    // 1033.
    IDC_TODAY_FIRST = 1022,
    IDC_YESTERDAY_FIRST = 1028,
    IDC_MERCHANT_PAGE = 1017,
  };
  // The end code of a failed query.
  enum { kEndFailed = 0 };

  explicit SalesDialog(std::string program_folder);
  ~SalesDialog() override;

  // Opens over `owner` (centred on the screen without one); kEndFailed or IDCANCEL.
  int DoModal(ObjDialog* owner = nullptr);

  // The dialog's own message popup (tests and screenshots look at what it shows).
  const PopupDialog& message_popup() const { return m_popup; }

 protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;

 private:
  void LayOut();
  void Fill(const SalesAnswer& answer, const SalesDates& dates);
  void ShowMessage(const std::string& message, const std::string& code);

  std::string m_strProgramFolder;
  // Where the owner stands, when the summary covers it; else the summary is centred.
  bool m_bOverOwner = false;
  int m_nLeft = 0, m_nTop = 0;
  CFontStatic m_stQueryTime, m_stYesterday;
  CFontStatic m_stFigure[12];
  CxSkinButton m_btnMerchantPage, m_btnClose;
  PopupDialog m_popup;
};

}  // namespace pos

#endif  // VELKA_POS_SALES_SALES_DIALOG_H_
