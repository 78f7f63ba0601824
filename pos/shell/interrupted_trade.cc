// The report of an interrupted payment; see interrupted_trade.h.
#include "pos/shell/interrupted_trade.h"

#include <cstdio>

#include "common/log/simple_log.h"
#include "common/net/request_control.h"
#include "common/settings/service_settings.h"
#include "pos/base/console_text.h"
#include "ui/group_digits.h"

namespace pos {
namespace {

// The quoted JSON form of a CP949 text: the escapes JSON needs, every other byte as it is (the
// request client turns the body into UTF-8).
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += "\"";
  return out;
}

}  // namespace

const char kInterruptedTradeMessage[] =
    "결제 도중 오류가 발생했습니다. 결제내역 확인 후에 다음 결제를 진행해 주세요.";

// Only an exact kCauseConsoleClosed gets the close-button reason; any other cause, empty or
// unknown included, is reported as the program ending.
const char* InterruptReason(const std::string& cause) {
  return cause == kCauseConsoleClosed ? "결제 중 종료 버튼 수행" : "결제 중 프로그램 종료";
}

std::string InterruptedReportText(const CConfig& config, const PendingTrade& trade,
                                  const std::string& cause) {
  // A cancel is recognised only by the exact text "CANCEL". It shows its approval number; anything
  // else shows its amount with the currency unit. The closing ']' comes from the format.
  const bool cancel = trade.trade_method == "CANCEL";
  const std::string order = cancel ? std::string("번호[") + trade.approval_no
                                   : std::string("금액[") + trade.amount + "원";
  // The type is KIOSK only for exactly "Y"; any other value, empty included, is POS.
  const std::string type = config.m_strKioskPos == "Y" ? "KIOSK" : "POS";
  const std::string fields[] = {config.m_strEnvMode,
                                InterruptReason(cause),
                                trade.trade_method,
                                config.m_strMerchantName,
                                config.m_strRegisterNumber,
                                config.m_strVanPosTid,
                                config.m_strPosTid,
                                type,
                                order};
  const char* format =
      "(%s)%s\r\n거래구분 [%s]\r\n가맹정명 [%s]\r\n사업자번호 [%s]\r\nVanPosTid [%s]\r\nPosTid "
      "[%s]\r\nType [%s]\r\n주문%s]";
  // The format holds only %s: filled in order, so a '%' inside a value stays a '%'.
  std::string out;
  std::size_t next = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    // Each "%s" takes the next field in order; the nine placeholders use all nine fields. A '%'
    // not followed by 's', or a "%s" after the fields run out, is copied as it is.
    if (p[0] == '%' && p[1] == 's' && next < std::size(fields)) {
      out += fields[next++];
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

std::string InterruptedReportBody(const std::string& bot_icon, const std::string& text) {
  // Three keys with a fixed bot name; every value goes through Quote, so quotes or line breaks in
  // the report text stay valid JSON.
  return "{\n   \"botIconImage\" : " + Quote(bot_icon) +
         ",\n   \"botName\" : " + Quote("mTRN-notifier") + ",\n   \"text\" : " + Quote(text) +
         "\n}\n";
}

const char* WebhookKeyFor(const std::string& env_mode) {
  // Only "T" selects the test webhook; any other mode, empty included, posts to the real one.
  return env_mode == "T" ? "WEBHOOK_TEST" : "WEBHOOK_REAL";
}

bool SendInterruptedReport(const std::string& program_folder, const CConfig& config,
                           const PendingTrade& trade, const std::string& cause) {
  g_Log.WriteLog(LOG_DEBUG, "[Check Result Start !!!]");
  g_Log.WriteLog(LOG_DEBUG, "[결제 진행 중 종료 ] Result %s", "GO_RUNNING_END");
  g_Log.WriteLog(LOG_WARN, "[VELKA POS] interrupted %s (%s) : amount [%s] requested at [%s]",
                 trade.trade_method.c_str(), cause.c_str(), trade.amount.c_str(),
                 trade.requested_at.c_str());

  const char* key = WebhookKeyFor(config.m_strEnvMode);
  // The address carries the webhook's access token: it is used, never logged.
  const std::string address = velka::ServiceSetting(program_folder, key);
  // An empty setting counts as unset: no request is made and the caller gets false.
  if (address.empty()) {
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] no %s set in VELKA_SERVICE.ini : report not sent", key);
    g_Log.WriteLog(LOG_WARN, "MSG 전송 오류");
    return false;
  }
  const std::string body = InterruptedReportBody(velka::ServiceSetting(program_folder, "BOT_ICON"),
                                                 InterruptedReportText(config, trade, cause));
  velka::RequestControl request(velka::RequestControl::Flavor::kConsole);
  request.set_trust_folder(program_folder + "/trust");
  // Only a return of exactly 1 counts as sent; every other value is logged as a send failure.
  if (request.SSL_Post_SendOnly(address, body) != 1) {
    g_Log.WriteLog(LOG_WARN, "MSG 전송 오류");
    return false;
  }
  g_Log.WriteLog(LOG_INFO, "MSG 전송");
  return true;
}

std::string RequestTimeText(const std::string& t) {
  // Only exactly fourteen digits are reshaped: yyyymmddhhmmss becomes yyyy-mm-dd hh:mm:ss. Any
  // other text comes back unchanged.
  if (t.size() != 14 || t.find_first_not_of("0123456789") != std::string::npos) return t;
  return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + " " + t.substr(8, 2) + ":" +
         t.substr(10, 2) + ":" + t.substr(12, 2);
}

// Only the exact code "C0004" adds the line saying a retry is possible; every other failure code
// does not.
bool NetworkCancelMayRetry(const std::string& res_cd) { return res_cd == "C0004"; }

std::string InterruptedPopupText(const InterruptedRecord& record) {
  const PendingTrade& trade = record.trade;
  std::string text = kInterruptedTradeMessage;
  text += "\r\n\r\n";
  const bool known = trade.trade_method == "APPROVAL" || trade.trade_method == "CANCEL";
  if (known) {
    text += trade.trade_method == "CANCEL" ? "취소 " : "결제 ";
    // The amount goes through LeadingInt before grouping, so only its leading number is shown; a
    // cancel shows its amount too, with the approval number after it when there is one.
    text += ui::GroupDigits(LeadingInt(trade.amount)) + "원";
    if (!trade.approval_no.empty()) text += " (승인번호 " + trade.approval_no + ")";
  } else {
    text += "거래 내용을 알 수 없습니다.";
  }
  if (!trade.requested_at.empty()) text += "\r\n요청 시각 " + RequestTimeText(trade.requested_at);
  std::string next;
  // A recorded outcome wins over the offer state. A record that is unsettled and marked still
  // running, unreadable or without the export adds no further paragraph.
  if (record.outcome == kOutcomeCancelled) {
    next = "망취소 완료 : 이 결제는 취소되었습니다.";
  } else if (record.outcome == kOutcomeCancelFailed) {
    next = "망취소 실패 [" + record.res_cd + "] " + record.res_msg;
    if (NetworkCancelMayRetry(record.res_cd)) next += "\r\n다시 시도할 수 있습니다.";
  } else if (record.network_cancel == kCancelOffered) {
    next = "결제 여부를 알 수 없으면 [망취소]로 이 결제를 취소할 수 있습니다.";
  } else if (record.network_cancel == kCancelLaterRecord) {
    next = "이후 다른 거래가 있어 망취소할 수 없습니다.";
  } else if (record.network_cancel == kCancelNotForCancel) {
    next = "취소 결과는 같은 승인번호로 다시 취소하여 확인해 주세요.";
  }
  if (!next.empty()) text += "\r\n\r\n" + next;
  return text;
}

}  // namespace pos
