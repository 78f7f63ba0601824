// The console program's settings holder: VELKA_ENV.ini and VELKA_SHOPINFO.ini of the program
// folder.
//
// Thread safety: none. The console reads and writes its settings on its user-interface thread.
#ifndef VELKA_COMMON_SETTINGS_POS_CONFIG_H_
#define VELKA_COMMON_SETTINGS_POS_CONFIG_H_

#include <string>

namespace pos {

// The self-update's time limit in [VELKA_POS] of VELKA_ENV.ini, in seconds.
inline constexpr char kUpdateTimeLimitKey[] = "UPDATE_TIME_LIMIT";
inline constexpr int kUpdateTimeLimitDefault = 60;

class CConfig {
 public:
  CConfig() = default;
  virtual ~CConfig() = default;

  void set_program_folder(const std::string& folder) { m_strProgramFolder = folder; }
  const std::string& program_folder() const { return m_strProgramFolder; }

  // Reads both files into the holder and writes the console's values to the log.
  void LoadSettings();
  // Read [VELKA_POS] FIXED_AMOUNT / FIXED_AMOUNT_USE afresh, keep and return them.
  std::string GetFixedAmount();
  std::string GetFixedAmountUse();
  // Keeps the amount and writes it as [VELKA_POS] FIXED_AMOUNT.
  void SetFixedAmount(const std::string& amount);
  // Writes one key into VELKA_ENV.ini (the file the last LoadSettings or getter used).
  void WriteEnvValue(const std::string& section, const std::string& key, const std::string& value);
  // <program folder>/VELKA_SHOPINFO.ini
  std::string GetShopInfoPath() const;
  // [VELKA_POS] UPDATE_TIME_LIMIT read afresh: the seconds the self-update may take in all before
  // the console opens (downloads included). Default 60; a value that is not a whole number from
  // 1 to 3600 gives the default with a warning in the log.
  int GetUpdateTimeLimit();
  // As the library's GetFileVersionText: "%d.%d.%d.%d", relative to the program folder or full.
  bool GetFileVersionText(const std::string& name, std::string* out, bool in_program_folder) const;

  int m_nLogLevel = 3;
  std::string m_strEnvMode = "R";
  std::string m_strEnvPath;
  std::string m_strKioskPos = "N";
  std::string m_strFixedAmount = "0";
  std::string m_strFixedAmountUse;
  std::string m_strAutoModeYN;
  std::string m_strPartitionYN;
  std::string m_strPreTradeCancelYN;
  std::string m_strPayCompleteAuto;
  std::string m_strMerchantName;
  std::string m_strMerchantKey;
  std::string m_strTlsPort;
  std::string m_strRegisterNumber;
  std::string m_strVanPosTid;
  std::string m_strPosTid;

 private:
  std::string EnvPath();
  std::string m_strProgramFolder;
};

// The console's one holder.
CConfig& TheConfig();

}  // namespace pos

#endif  // VELKA_COMMON_SETTINGS_POS_CONFIG_H_
