// The sales summary query; see sales_query.h.
#include "pos/sales/sales_query.h"

#include "common/json/obj_model.h"
#include "common/log/simple_log.h"
#include "common/net/request_control.h"
#include "common/settings/service_settings.h"
#include "common/time/time_text.h"
#include "platform/ini_file.h"
#include "pos/base/console_text.h"

namespace pos {
namespace {

// The registration values are read into buffers of this size, as the console reads them
// everywhere.
constexpr std::size_t kShopInfoBuffer = 50;

std::string LocalDate(std::time_t t) { return velka::LocalTimeText(t, velka::TimeForm::kDate); }

}  // namespace

// Yesterday is the local date 86400 seconds before `now`. Both dates come from the same `now`.
SalesDates SalesDatesAt(std::time_t now) { return {LocalDate(now), LocalDate(now - 86400)}; }

const char* SalesServerKey(const std::string& env_mode) {
  // Only the first character counts, and the match is case-sensitive: "Test" selects the test
  // server, while "test" and an empty mode select production.
  if (!env_mode.empty() && env_mode[0] == 'T') return "SALES_SERVER_TEST";
  if (!env_mode.empty() && env_mode[0] == 'B') return "SALES_SERVER_STAGING";
  return "SALES_SERVER_REAL";
}

std::string SalesQueryBody(const std::string& register_number, const std::string& pos_tid,
                           const std::string& van_pos_tid, const SalesDates& dates) {
  velka::ObjModel model;
  model.SetJsonData("registrationNumber", "", register_number, velka::kJsonString, 0, 1);
  model.SetJsonData("posTid", "", pos_tid, velka::kJsonString, 0, 1);
  model.SetJsonData("vanPosTid", "", van_pos_tid, velka::kJsonString, 0, 1);
  model.SetJsonData("startYmd", "", dates.yesterday, velka::kJsonString, 0, 1);
  model.SetJsonData("endYmd", "", dates.today, velka::kJsonString, 0, 1);
  return model.GetJsonData();
}

SalesQueryResult QuerySales(const std::string& program_folder, const SalesDates& dates) {
  SalesQueryResult result;

  const std::string shop_path = program_folder + "/VELKA_SHOPINFO.ini";
  g_Log.WriteLog(LOG_TRACE, "GetVelkaShopInfo : Config Path[%s]", shop_path.c_str());
  const std::string pos_tid = platform::IniRead(shop_path, "COMMON", "posTid", "", kShopInfoBuffer);
  const std::string register_number =
      platform::IniRead(shop_path, "COMMON", "registernumber", "", kShopInfoBuffer);
  const std::string van_pos_tid =
      platform::IniRead(shop_path, "COMMON", "vanPosTid", "", kShopInfoBuffer);
  // The shop needs all three values. Without any one of them the query stops here with kNoShop,
  // before any network use.
  if (pos_tid.empty() || register_number.empty() || van_pos_tid.empty()) {
    g_Log.WriteLog(LOG_WARN,
                   "[SalesDialog] shop not registered: posTid, registernumber or "
                   "vanPosTid missing in VELKA_SHOPINFO.ini");
    result.outcome = SalesOutcome::kNoShop;
    return result;
  }

  const std::string body = SalesQueryBody(register_number, pos_tid, van_pos_tid, dates);

  const std::string env_path = program_folder + "/VELKA_ENV.ini";
  g_Log.WriteLog(LOG_TRACE, "GetEnvFile : Config Path[%s]", env_path.c_str());
  const std::string env_mode = platform::IniRead(env_path, "COMMON", "ENV_MODE", "");
  const char* key = SalesServerKey(env_mode);
  std::string server = velka::ServiceSetting(program_folder, key);
  while (!server.empty() && server.back() == '/') server.pop_back();

  g_Log.WriteLog(LOG_INFO, "%s", POS_TEXT("----------[매출 현황]----------").c_str());
  g_Log.WriteLog(LOG_DEBUG, "[GETAPPROVAL] Send Data : %s", body.c_str());
  if (server.empty()) {
    g_Log.WriteLog(LOG_WARN,
                   "[SalesDialog] %s not set in VELKA_SERVICE.ini (ENV_MODE [%s]): "
                   "no sales summary",
                   key, env_mode.c_str());
    // The outcome keeps its default of kNetworkError, so a missing server setting shows the
    // network message.
    return result;
  }

  velka::RequestControl request(velka::RequestControl::Flavor::kConsole);
  request.set_trust_folder(program_folder + "/trust");
  std::string answer_body;
  // Any return other than 1 counts as a failed request and keeps kNetworkError. Whatever answer
  // body arrived is logged.
  if (request.SSL_Request(server + kSalesQueryPath, body, &answer_body) != 1) {
    g_Log.WriteLog(LOG_DEBUG, "Valid error : [%s]", answer_body.c_str());
    return result;
  }

  std::string why;
  // ReadSalesAnswer writes into result.answer directly. On kRejected, its message and result_code
  // stay there for the dialog's popup.
  switch (ReadSalesAnswer(answer_body, dates.today, dates.yesterday, &result.answer, &why)) {
    case SalesAnswerStatus::kAccepted:
      g_Log.WriteLog(LOG_INFO, "[SalesDialog] sales of %s and %s received (query time %s)",
                     dates.today.c_str(), dates.yesterday.c_str(),
                     result.answer.query_time.c_str());
      result.outcome = SalesOutcome::kShown;
      break;
    case SalesAnswerStatus::kRejected:
      g_Log.WriteLog(LOG_DEBUG, "Valid error : [%s]", why.c_str());
      result.outcome = SalesOutcome::kRejected;
      break;
    // An unreadable or incomplete answer is shown to the user as a network error, while the log
    // keeps the reason.
    case SalesAnswerStatus::kNotJson:
    case SalesAnswerStatus::kUnusable:
      g_Log.WriteLog(LOG_WARN, "[SalesDialog] answer not usable: %s", why.c_str());
      result.outcome = SalesOutcome::kNetworkError;
      break;
  }
  return result;
}

}  // namespace pos
