// The console program's settings holder; see pos_config.h.
#include "common/settings/pos_config.h"

#include "common/log/simple_log.h"
#include "common/no_destructor.h"
#include "common/settings/settings_file.h"
#include "platform/ini_file.h"

namespace pos {
namespace {

// Every value LoadSettings takes is cut to 255 bytes by CutToBuffer, as a reader with a 256-byte
// buffer would return it.
constexpr std::size_t kLoadBuffer = 256;   // LoadSettings
// Passed to IniRead as the buffer size by GetFixedAmount, GetFixedAmountUse and
// GetUpdateTimeLimit.
constexpr std::size_t kSingleBuffer = 50;  // the single-key readers
// Prefixes the WARN line LoadSettingsFile writes for a file that exists but cannot be used.
constexpr char kLoadTag[] = "[VELKA POS]";

using velka::CutToBuffer;

}  // namespace

CConfig& TheConfig() {
  static NoDestructor<CConfig> config;
  return *config;
}

// The path is built once and then kept, so a later set_program_folder does not move it until
// LoadSettings rebuilds it; an empty program folder gives "/VELKA_ENV.ini".
std::string CConfig::EnvPath() {
  if (m_strEnvPath.empty()) m_strEnvPath = m_strProgramFolder + "/" + velka::kEnvFileName;
  return m_strEnvPath;
}

void CConfig::LoadSettings() {
  // Rebuilt on every load, unlike EnvPath, so a changed program folder takes effect here and in
  // later getters and writes.
  m_strEnvPath = m_strProgramFolder + "/" + velka::kEnvFileName;
  g_Log.WriteLog(LOG_DEBUG, "%s", m_strEnvPath.c_str());
  platform::IniDocument env, shop;
  // A missing or unusable file leaves its document empty, so every Get below returns the default
  // it names.
  velka::LoadSettingsFile(m_strEnvPath, kLoadTag, &env);
  velka::LoadSettingsFile(GetShopInfoPath(), kLoadTag, &shop);

  m_strFixedAmount = CutToBuffer(env.Get("VELKA_POS", "FIXED_AMOUNT", "0"), kLoadBuffer);
  m_strFixedAmountUse = CutToBuffer(env.Get("VELKA_POS", "FIXED_AMOUNT_USE", "N"), kLoadBuffer);
  m_strAutoModeYN = CutToBuffer(env.Get("VELKA_POS", "AUTO_MODE_YN", "N"), kLoadBuffer);
  m_strPartitionYN = CutToBuffer(env.Get("VELKA_POS", "PARTITION_YN", "N"), kLoadBuffer);
  m_strPreTradeCancelYN = CutToBuffer(env.Get("VELKA_POS", "PRE_TRADECANCEL_YN", "Y"), kLoadBuffer);
  m_strPayCompleteAuto = CutToBuffer(env.Get("COMMON", "PAY_COMPLETE_AUTO", ""), kLoadBuffer);
  m_strEnvMode = CutToBuffer(env.Get("COMMON", "ENV_MODE", "R"), kLoadBuffer);
  m_strTlsPort = CutToBuffer(env.Get("COMMON", "TLS_PORT", "32411"), kLoadBuffer);
  m_strKioskPos = CutToBuffer(env.Get("COMMON", "KIOSK_POS", "N"), kLoadBuffer);

  // posTid is not part of ShopRegistration and is read on its own with the same 255-byte cut.
  const velka::ShopRegistration registration = velka::ReadShopRegistration(shop, kLoadBuffer);
  m_strMerchantName = registration.merchant_name;
  m_strMerchantKey = registration.merchant_key;
  m_strRegisterNumber = registration.register_number;
  m_strVanPosTid = registration.van_pos_tid;
  m_strPosTid = CutToBuffer(shop.Get("COMMON", "posTid", ""), kLoadBuffer);

  // Only the console's own keys are logged; TLS_PORT, KIOSK_POS and the shop values are kept
  // without a log line.
  g_Log.WriteLog(LOG_INFO, "FIXED_AMOUNT      : [%s]", m_strFixedAmount.c_str());
  g_Log.WriteLog(LOG_INFO, "FIXED_AMOUNT_USE  : [%s]", m_strFixedAmountUse.c_str());
  g_Log.WriteLog(LOG_INFO, "AUTO_MODE_YN\t  : [%s]", m_strAutoModeYN.c_str());
  g_Log.WriteLog(LOG_INFO, "PAY_COMPLETE_AUTO : [%s]", m_strPayCompleteAuto.c_str());
  g_Log.WriteLog(LOG_INFO, "PARTITION_YN      : [%s]", m_strPartitionYN.c_str());
  g_Log.WriteLog(LOG_INFO, "PRE_TRADECANCEL_YN: [%s]", m_strPreTradeCancelYN.c_str());
  g_Log.WriteLog(LOG_INFO, "ENV MODE          : [%s]", m_strEnvMode.c_str());
  // No key is read for the level: it is set to 3 whatever the files say.
  m_nLogLevel = 3;
  g_Log.set_level(3);
}

// Each call reads the file again and overwrites the kept value, so an amount kept by
// SetFixedAmount whose write failed is replaced here by the file's value.
std::string CConfig::GetFixedAmount() {
  m_strFixedAmount = platform::IniRead(EnvPath(), "VELKA_POS", "FIXED_AMOUNT", "0", kSingleBuffer);
  return m_strFixedAmount;
}

std::string CConfig::GetFixedAmountUse() {
  m_strFixedAmountUse =
      platform::IniRead(EnvPath(), "VELKA_POS", "FIXED_AMOUNT_USE", "N", kSingleBuffer);
  return m_strFixedAmountUse;
}

// Memory is updated before the write, and a failed write only logs, so memory and file can
// disagree until the next getter.
void CConfig::SetFixedAmount(const std::string& amount) {
  m_strFixedAmount = amount;
  WriteEnvValue("VELKA_POS", "FIXED_AMOUNT", amount);
}

void CConfig::WriteEnvValue(const std::string& section, const std::string& key,
                            const std::string& value) {
  const std::string path = EnvPath();
  // A failure is only logged; callers get no result.
  platform::IniStatus st = platform::IniWrite(path, section, key, value);
  if (st != platform::IniStatus::kOk)
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] %s [%s] [%s] %s not written", platform::IniStatusText(st),
                   path.c_str(), section.c_str(), key.c_str());
}

// Traces: missing or "" gives 60 silently; "120" gives 120; "0", "9999", "-5" or "12345" (longer
// than 4 characters, so no stoi) all fall outside 1 to 3600 and give 60 with a warning.
int CConfig::GetUpdateTimeLimit() {
  const std::string text =
      platform::IniRead(EnvPath(), "VELKA_POS", kUpdateTimeLimitKey, "", kSingleBuffer);
  if (text.empty()) return kUpdateTimeLimitDefault;
  // The length limit keeps stoi within int range, and digits-only excludes signs and spaces.
  const bool digits = text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
  const int seconds = digits ? std::stoi(text) : 0;
  if (seconds < 1 || seconds > 3600) {
    // The warning prints the default it falls back to, not the text's number.
    g_Log.WriteLog(LOG_WARN, "[VELKA POS] [VELKA_POS] %s [%s] unusable : %d seconds",
                   kUpdateTimeLimitKey, text.c_str(), kUpdateTimeLimitDefault);
    return kUpdateTimeLimitDefault;
  }
  return seconds;
}

// Built on each call from the current program folder, not kept like EnvPath.
std::string CConfig::GetShopInfoPath() const {
  return m_strProgramFolder + "/" + velka::kShopInfoFileName;
}

bool CConfig::GetFileVersionText(const std::string& name, std::string* out,
                                 bool in_program_folder) const {
  return velka::FileVersionTextIn(m_strProgramFolder, name, in_program_folder, out);
}

}  // namespace pos
