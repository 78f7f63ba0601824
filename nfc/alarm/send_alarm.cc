// One result-pickup alarm; see send_alarm.h.
#include "nfc/alarm/send_alarm.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "common/log/simple_log.h"
#include "common/settings/nfc_config.h"
#include "common/settings/service_settings.h"
#include "nfc/agent/log_mask.h"
#include "nfc/app/nfc_app.h"
#include "nfc/exports/field_stores.h"
#include "nfc/orchestration/start_process.h"
#include "platform/host_info.h"

namespace nfc {
namespace {

// Replaces each "%s" with the next argument, in order. Any other '%' is copied as it stands, and
// so is a "%s" left over once the arguments run out. For example, Format("%s (%s)", {"A"}) gives
// "A (%s)".
std::string Format(const char* fmt, std::initializer_list<std::string> args) {
  // The alarm texts are fixed formats of %s only; filled in order.
  std::string out;
  auto arg = args.begin();
  for (const char* p = fmt; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's' && arg != args.end()) {
      out += *arg++;
      // Moves past the '%' here, so that the loop's own increment skips the 's' and neither
      // character reaches the output.
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

}  // namespace

// Maps a level number to the name sent as logLevel and used as the "[NAME]" prefix of the
// log-service message. OnAlarm passes 0, so its alarms go out as ERROR.
const char* AlarmLevelName(int level) {
  switch (level) {
    case 0:
      return "ERROR";
    case 1:
      return "WARN";
    case 2:
      return "INFO";
    case 3:
      return "DEBUG";
    case 4:
      return "TRACE";
    case 99:
      return "THRD";
    default:
      return "UNKNOWN";
  }
}

// Reads the settings and host facts each time it is called, so a changed setting is picked up by
// the next alarm without a restart. Missing service settings stay empty, and the send methods then
// skip that message.
AlarmContext CurrentAlarmContext() {
  CConfig& cfg = TheConfig();
  AlarmContext c;
  c.env_mode = cfg.env_mode();
  c.register_number = cfg.register_number();
  c.van_pos_tid = cfg.van_pos_tid();
  c.merchant_name = cfg.merchant_name();
  c.merchant_key = cfg.merchant_key();
  c.ver_nfc_dll = cfg.ver_nfc_dll();
  c.ver_velka = cfg.ver_velka();
  c.ver_update = cfg.ver_update();
  c.ver_log_mgr = cfg.ver_log_mgr();
  c.pos_prog_name = App().start_process().pos_prog_name();
  c.pos_prog_ver = App().start_process().pos_prog_ver();
  c.os_name = platform::OperatingSystemName();
  c.host_address = platform::FirstIPv4Address();
  const std::string folder = cfg.base_folder();
  c.webhook_real = velka::ServiceSetting(folder, "WEBHOOK_REAL");
  c.webhook_test = velka::ServiceSetting(folder, "WEBHOOK_TEST");
  c.log_service = velka::ServiceSetting(folder, "LOG_SERVICE");
  c.bot_icon = velka::ServiceSetting(folder, "BOT_ICON");
  c.app_key = velka::ServiceSetting(folder, "LOG_APP_KEY");
  // The trust folder handed to the TLS request is the trust subfolder of the configured base
  // folder.
  c.trust_folder = folder + "/trust";
  return c;
}

// TradeRequestNo is copied once, here. An alarm reports the trade number current when the alarm
// was made, not when it is sent. The trust folder is set before any request is made.
CSendAlarm::CSendAlarm(AlarmContext context)
    : m_strTradeRequestNo(SendData().GetDataCopy("TradeRequestNo")), ctx_(std::move(context)) {
  m_request.set_trust_folder(ctx_.trust_folder);
}

std::string CSendAlarm::DeviceValues() const {
  // The host-program line is added only when a name is known. "Unknown" is AlarmContext's default
  // for a host that never reported itself.
  const std::string host = ctx_.pos_prog_name != "Unknown"
                               ? Format(" \n- %s (%s) ", {ctx_.pos_prog_name, ctx_.pos_prog_ver})
                               : "";
  return Format("- %s\n- %s (%s) \n- %s (%s) \n- %s (%s) \n- %s (%s) %s ",
                {ctx_.os_name, "VelkaNfc.dll", ctx_.ver_nfc_dll, "Velka.exe", ctx_.ver_velka,
                 "VelkaUpdate.exe", ctx_.ver_update, "VelkaLogMgr.exe", ctx_.ver_log_mgr, host});
}

std::string CSendAlarm::PintoBody(const std::string& text) {
  // The trade line is left out entirely when no TradeRequestNo was stored, rather than sent with
  // an empty value.
  const std::string trade =
      m_strTradeRequestNo.empty() ? "" : Format("\n 거래요청정보 : %s", {m_strTradeRequestNo});
  CAlarmModel model;
  model.SetJsonData("botName", "", ctx_.merchant_name + " / " + ctx_.merchant_key, kJsonString, 0,
                    1);
  model.SetJsonData("botIconImage", "", ctx_.bot_icon, kJsonString, 0, 1);
  model.SetJsonData("text", "",
                    Format("%s%s\r\n 매장정보 :\n -사업자번호 %s\n -VanPosTid %s",
                           {text, trade, ctx_.register_number, ctx_.van_pos_tid}),
                    kJsonString, 0, 1);
  model.SetJsonData("attachments", "title", "단말정보", kJsonString, 0, 0);
  model.SetJsonData("attachments", "text", DeviceValues(), kJsonString, 0, 0);
  model.SetJsonData("attachments", "color", "blue", kJsonString, 1, 0);
  return model.GetJsonData();
}

// Builds one flat JSON object of string members, in the order of the table below. The body member
// repeats the device versions in the same order as DeviceValues.
std::string CSendAlarm::RvxBody(int level, const std::string& data, const std::string& message) {
  const std::string host = ctx_.pos_prog_name != "Unknown"
                               ? Format(" \n- %s (%s) ", {ctx_.pos_prog_name, ctx_.pos_prog_ver})
                               : "";
  const struct {
    const char* key;
    std::string value;
  } members[] = {
      {"projectName", ctx_.app_key},
      {"projectVersion", "1.0.0"},
      {"logLevel", AlarmLevelName(level)},
      {"logVersion", "v2"},
      {"logSource", "VelkaNfc.dll"},
      {"logType", "mTRN"},
      {"body",
       Format("%s\n단말정보 \n - %s\n- %s (%s) \n- %s (%s) \n- %s (%s) \n- %s (%s) %s",
              {data, ctx_.os_name, "VelkaNfc.dll", ctx_.ver_nfc_dll, "Velka.exe", ctx_.ver_velka,
               "VelkaUpdate.exe", ctx_.ver_update, "VelkaLogMgr.exe", ctx_.ver_log_mgr, host})},
      {"logData", message},
      {"host", ctx_.host_address},
      {"registerNumber", ctx_.register_number},
      {"vanPosTid", ctx_.van_pos_tid},
      {"tradeRequestNo", m_strTradeRequestNo},
      {"merchantName", ctx_.merchant_name},
      {"envMode", ctx_.env_mode == "R" ? "REAL" : "ALPHA"},
  };
  CAlarmModel model;
  for (const auto& m : members) model.SetJsonData(m.key, "", m.value, kJsonString, 0, 1);
  return model.GetJsonData();
}

int CSendAlarm::SendPintoAlarm(const std::string& text) {
  g_Log.WriteLog(LOG_DEBUG, "[Send Alarm] Pinto Start");
  const std::string body = PintoBody(text);
  g_Log.WriteLog(LOG_INFO, "%s", "----------[Pinto alarm 전문 시작]----------");
  g_Log.WriteLog(LOG_DEBUG, "Pinto DATA[%s]", body.c_str());
  // The address carries the webhook's access token: it is used, never logged.
  const std::string& address = ctx_.env_mode == "T" ? ctx_.webhook_test : ctx_.webhook_real;
  if (address.empty())
    g_Log.WriteLog(LOG_WARN, "[Send Alarm] no webhook address set, Pinto alarm not sent");
  else
    m_request.SSL_Post_SendOnly(address, body);
  g_Log.WriteLog(LOG_TRACE, "[Send Alarm] Pinto End");
  // Returns 1 whether the message was sent or skipped for a missing address.
  return 1;
}

int CSendAlarm::SendRvxAlarm(int level, const std::string& data, const std::string& text) {
  // Level 0 with text "X" gives "[ERROR]X". This is both logged and sent as logData.
  const std::string message = std::string("[") + AlarmLevelName(level) + "]" + text;
  g_Log.WriteLog(LOG_DEBUG, "[Send Alarm] %s", message.c_str());
  const std::string body = RvxBody(level, data, message);
  g_Log.WriteLog(LOG_INFO, "%s", "----------[Alarm rvx 전문 시작]----------");
  // The application key in projectName is the service's credential: it is sent, never logged.
  g_Log.WriteLog(LOG_DEBUG, "Alarm rvx DATA[%s]",
                 MaskJsonMemberForLog(body, "projectName").c_str());
  if (ctx_.log_service.empty())
    g_Log.WriteLog(LOG_WARN, "[Send Alarm] no log service address set, Rvx alarm not sent");
  else
    m_request.SendRequest_No_SSL_SendOnly(ctx_.log_service, body);
  g_Log.WriteLog(LOG_DEBUG, "[Send Alarm] Rvx End");
  // Returns 1 whether the message was sent or skipped for a missing address.
  return 1;
}

void OnAlarm(const std::string& text) {
  g_Log.WriteLog(LOG_DEBUG, "[OnAlarm] Alarm Send [%s]!!!", text.c_str());
  g_Log.WriteLog(LOG_DEBUG, "[OnSendAlarm] Alarm Send [%s]  !!!", text.c_str());
  // A fresh context and sender are built for each alarm, so both messages share one TradeRequestNo
  // and one set of settings.
  CSendAlarm alarm(CurrentAlarmContext());
  alarm.SendPintoAlarm(text);
  // The webhook message goes first. After a 100 ms pause the log-service message follows at level
  // 0, with the text as body data and the text plus " !!" as logData.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  alarm.SendRvxAlarm(0, text, text + " !!");
}

}  // namespace nfc
