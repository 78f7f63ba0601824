// The sales summary query: the shop's registration from VELKA_SHOPINFO.ini, yesterday and today,
// one JSON post to the sales server that ENV_MODE's first letter selects (T test, B staging,
// anything else production; the addresses are SALES_SERVER_TEST, SALES_SERVER_STAGING and
// SALES_SERVER_REAL in [SERVICE] of VELKA_SERVICE.ini), and the answer read by ReadSalesAnswer.
// Every step is logged; the outcome tells the window which message to show.
//
// Thread safety: none needed; blocks its caller for at most the request's receive time-out.
#ifndef VELKA_POS_SALES_SALES_QUERY_H_
#define VELKA_POS_SALES_SALES_QUERY_H_

#include <ctime>
#include <string>

#include "pos/sales/sales_answer.h"

namespace pos {

inline constexpr char kSalesQueryPath[] = "/pos/v1/getApprovalSummaryInfo";

struct SalesDates {
  std::string today;      // yyyymmdd, local
  std::string yesterday;  // yyyymmdd of the local time 86400 seconds earlier
};
SalesDates SalesDatesAt(std::time_t now);

// The [SERVICE] key of the sales server that an ENV_MODE selects.
const char* SalesServerKey(const std::string& env_mode);

// The query body: registrationNumber, posTid, vanPosTid, startYmd (yesterday), endYmd (today).
std::string SalesQueryBody(const std::string& register_number, const std::string& pos_tid,
                           const std::string& van_pos_tid, const SalesDates& dates);

enum class SalesOutcome {
  kShown,         // accepted and usable: the answer is complete
  kNoShop,        // the shop's registration is missing
  kNetworkError,  // no server setting, no connection, or no usable answer
  kRejected,      // the service refused: the answer's message and result_code say why
};

struct SalesQueryResult {
  SalesOutcome outcome = SalesOutcome::kNetworkError;
  SalesAnswer answer;
};

// Runs the query for the console in `program_folder` (its settings, trust folder and log).
SalesQueryResult QuerySales(const std::string& program_folder, const SalesDates& dates);

}  // namespace pos

#endif  // VELKA_POS_SALES_SALES_QUERY_H_
