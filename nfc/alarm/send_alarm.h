// CSendAlarm and CAlarmModel: one result-pickup alarm, sent to the messenger webhook (over TLS) and
// to the log-collection service (plain HTTP). The addresses, the bot icon and the log service's
// application key are settings in VELKA_SERVICE.ini; a missing one skips its message with a WARN
// line. Webhook addresses carry access tokens and the application key is a credential: neither
// reaches the log.
//
// Thread safety: made and used on the alarm thread for one alarm.
#ifndef VELKA_NFC_ALARM_SEND_ALARM_H_
#define VELKA_NFC_ALARM_SEND_ALARM_H_

#include <string>

#include "common/net/request_control.h"
#include "nfc/agent/obj_model.h"

namespace nfc {

// Builds the alarm bodies with the request layout of the agent messages; parses nothing.
class CAlarmModel : public ObjModel {
 public:
  bool SetModel(const std::string&) override { return false; }
  void SetInterface(StartVelkaInterface*) override {}
  std::string GetModelData(int) override { return {}; }
};

// What an alarm reports besides its text; filled from the settings and the host program.
struct AlarmContext {
  std::string env_mode, register_number, van_pos_tid, merchant_name, merchant_key;
  std::string ver_nfc_dll, ver_velka, ver_update, ver_log_mgr;
  std::string pos_prog_name = "Unknown", pos_prog_ver = "0.0.0.0";
  std::string os_name, host_address;
  std::string webhook_real, webhook_test, log_service, bot_icon, app_key;
  std::string trust_folder;
};

class CSendAlarm {
 public:
  // Copies TradeRequestNo from the response store (under its lock).
  explicit CSendAlarm(AlarmContext context);
  virtual ~CSendAlarm() = default;

  int SendPintoAlarm(const std::string& text);
  int SendRvxAlarm(int level, const std::string& data, const std::string& message);

  // The two bodies, for the log and the tests.
  std::string PintoBody(const std::string& text);
  std::string RvxBody(int level, const std::string& data, const std::string& message);

 private:
  std::string DeviceValues() const;

  velka::RequestControl m_request;
  std::string m_strTradeRequestNo;
  AlarmContext ctx_;
};

// The level names of the log-service message.
const char* AlarmLevelName(int level);
// The settings and host facts an alarm reports, read now.
AlarmContext CurrentAlarmContext();
// One alarm: both messages, 100 ms apart.
void OnAlarm(const std::string& text);

}  // namespace nfc

#endif  // VELKA_NFC_ALARM_SEND_ALARM_H_
