// The library's settings holder: VELKA_ENV.ini and VELKA_SHOPINFO.ini of the base folder, and the
// file versions of the agent package.
//
// Thread safety: safe for concurrent use. LoadSettings runs on the thread of a run export while the
// payment window and the alarm thread read values, so every member is read as a copy under the
// holder's lock.
#ifndef VELKA_COMMON_SETTINGS_NFC_CONFIG_H_
#define VELKA_COMMON_SETTINGS_NFC_CONFIG_H_

#include <mutex>
#include <string>

namespace nfc {

class CConfig {
 public:
  CConfig() = default;
  virtual ~CConfig() = default;

  // Reads VELKA_ENV.ini and VELKA_SHOPINFO.ini of the base folder; with `report` writes the values
  // read to the log. Sets the log writer's level to LOG_LEVEL (which filters nothing).
  void LoadSettings(bool report);
  // Stores a new agent port in memory and in VELKA_ENV.ini; refused (WARN line) when the file does
  // not exist, which is never created here.
  void SaveTlsPort(const std::string& port);
  // Reads the versions of Velka.exe, VelkaNfc.dll, VelkaUpdate.exe and VelkaLogMgr.exe in the base
  // folder; a missing file or one without a version record leaves its member as it was.
  void ReadPackageVersions();
  // The file's version as "%d.%d.%d.%d"; `in_base_folder` takes `name` relative to the base
  // folder, else it is a full path. False when the file carries no version record.
  bool GetFileVersionText(const std::string& name, std::string* out, bool in_base_folder) const;

  // Empties every text (library end: nothing of ours stays on the heap after unload).
  void Clear();

  void set_base_folder(const std::string& folder);
  void set_log_path(const std::string& path);

  std::string base_folder() const;
  std::string log_path() const;
  int log_level() const;
  std::string env_mode() const;
  std::string cfg_file() const;
  std::string tls_port() const;
  std::string register_number() const;
  std::string van_pos_tid() const;
  std::string merchant_name() const;
  std::string merchant_key() const;
  std::string ver_velka() const;
  std::string ver_nfc_dll() const;
  std::string ver_update() const;
  std::string ver_log_mgr() const;
  // The path of a file in the base folder.
  std::string BasePath(const std::string& name) const;

 private:
  mutable std::mutex mu_;
  int m_nLogLevel = 3;
  std::string m_strEnvMode = "R";
  std::string m_strCfgFile;
  std::string m_strLogPath;
  std::string m_strTlsPort = "32411";
  std::string m_strRegisterNumber;
  std::string m_strVanPosTid;
  std::string m_strMerchantName;
  std::string m_strMerchantKey;
  std::string m_strVerVelka;
  std::string m_strVerNfcDll;
  std::string m_strVerUpdate;
  std::string m_strVerLogMgr;
  std::string m_strBaseFolder;
};

// The library's one holder.
CConfig& TheConfig();

}  // namespace nfc

#endif  // VELKA_COMMON_SETTINGS_NFC_CONFIG_H_
