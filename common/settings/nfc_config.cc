// The library's settings holder; see nfc_config.h.
#include "common/settings/nfc_config.h"

#include <cstdlib>

#include "common/log/simple_log.h"
#include "common/no_destructor.h"
#include "common/settings/settings_file.h"
#include "platform/ini_file.h"
#include "platform/module_path.h"

namespace nfc {
namespace {

constexpr std::size_t kValueBuffer = 256;  // LoadSettings reads into 256-character buffers
constexpr char kLoadTag[] = "[CConfig::LoadSettings]";

using velka::CutToBuffer;

}  // namespace

CConfig& TheConfig() {
  // The object is built on the first call. NoDestructor keeps it out of the run time's static
  // destruction, so it lasts until its Destroy is called.
  static NoDestructor<CConfig> config;
  return *config;
}

void CConfig::LoadSettings(bool report) {
  // Both paths come from the base folder, so set_base_folder must be called first. With an empty
  // base folder the path becomes "/" followed by the file name.
  const std::string env_path = BasePath(velka::kEnvFileName);
  const std::string shop_path = BasePath(velka::kShopInfoFileName);
  platform::IniDocument env, shop;
  // The files are read before the lock is taken, so readers are not held up while files are
  // parsed.
  velka::LoadSettingsFile(env_path, kLoadTag, &env);
  velka::LoadSettingsFile(shop_path, kLoadTag, &shop);
  const velka::ShopRegistration registration = velka::ReadShopRegistration(shop, kValueBuffer);

  // The defaults apply when a key is missing: level "4", mode "R" and port "32411".
  std::string level_text = CutToBuffer(env.Get("COMMON", "LOG_LEVEL", "4"), kValueBuffer);
  // atoi gives 0 for text that is not a number, so an unreadable LOG_LEVEL sets level 0.
  int level = atoi(level_text.c_str());
  {
    // Every field changes under one lock, so a reader sees either the old set of values or the new
    // one.
    std::lock_guard<std::mutex> lock(mu_);
    m_strCfgFile = env_path;
    m_nLogLevel = level;
    m_strEnvMode = CutToBuffer(env.Get("COMMON", "ENV_MODE", "R"), kValueBuffer);
    m_strTlsPort = CutToBuffer(env.Get("COMMON", "TLS_PORT", "32411"), kValueBuffer);
    m_strCfgFile = shop_path;
    m_strRegisterNumber = registration.register_number;
    m_strVanPosTid = registration.van_pos_tid;
    m_strMerchantName = registration.merchant_name;
    m_strMerchantKey = registration.merchant_key;
  }
  // The getters lock mu_ themselves, so the report runs only after the lock above is released;
  // std::mutex is not recursive.
  if (report) {
    g_Log.WriteLog(LOG_INFO, "CFG_FILE : [%s]", cfg_file().c_str());
    g_Log.WriteLog(LOG_INFO, "LOG_LEVEL : [%d]", log_level());
    g_Log.WriteLog(LOG_INFO, "TLS_PORT : [%s]", tls_port().c_str());
    g_Log.WriteLog(LOG_INFO, "ENV_MODE : [%s]", env_mode().c_str());
    g_Log.WriteLog(LOG_INFO, "POS TID       : [%s]", van_pos_tid().c_str());
    g_Log.WriteLog(LOG_INFO, "Registration  : [%s]", register_number().c_str());
  }
  g_Log.set_level(level);
}

void CConfig::SaveTlsPort(const std::string& port) {
  const std::string env_path = BasePath(velka::kEnvFileName);
  // With no env file, neither the stored port nor the file changes.
  if (!platform::FileExists(env_path)) {
    g_Log.WriteLog(LOG_WARN, "[DLL] 환경 파일 없음 [%s]!!", env_path.c_str());
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The stored port changes before the file write and stays changed if the write fails; only a
    // warning follows.
    m_strTlsPort = port;
  }
  platform::IniStatus st = platform::IniWrite(env_path, "COMMON", "TLS_PORT", port);
  if (st != platform::IniStatus::kOk)
    g_Log.WriteLog(LOG_WARN, "[CConfig::SaveTlsPort] %s [%s]", platform::IniStatusText(st),
                   env_path.c_str());
}

bool CConfig::GetFileVersionText(const std::string& name, std::string* out,
                                 bool in_base_folder) const {
  // base_folder() takes its own lock and returns a copy, so no lock is held across the file read.
  return velka::FileVersionTextIn(base_folder(), name, in_base_folder, out);
}

void CConfig::ReadPackageVersions() {
  struct Item {
    const char* file;
    std::string CConfig::*member;
  };
  // Each entry pairs a file name with the member it fills, through a pointer to member.
  const Item items[] = {
      {"Velka.exe", &CConfig::m_strVerVelka},
      {"VelkaNfc.dll", &CConfig::m_strVerNfcDll},
      {"VelkaUpdate.exe", &CConfig::m_strVerUpdate},
      {"VelkaLogMgr.exe", &CConfig::m_strVerLogMgr},
  };
  for (const Item& item : items) {
    std::string version;
    // A file without readable version text leaves its member as it was.
    if (!GetFileVersionText(item.file, &version, true)) continue;
    // The lock is taken only around the store. GetFileVersionText calls base_folder(), which locks
    // mu_, and would block on a non-recursive mutex already held.
    std::lock_guard<std::mutex> lock(mu_);
    this->*item.member = version;
  }
}

void CConfig::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  // Swapping with an empty string frees each string's buffer, which clear() would keep.
  // m_nLogLevel keeps its value.
  for (std::string* s :
       {&m_strEnvMode, &m_strCfgFile, &m_strLogPath, &m_strTlsPort, &m_strRegisterNumber,
        &m_strVanPosTid, &m_strMerchantName, &m_strMerchantKey, &m_strVerVelka, &m_strVerNfcDll,
        &m_strVerUpdate, &m_strVerLogMgr, &m_strBaseFolder})
    std::string().swap(*s);
}

void CConfig::set_base_folder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mu_);
  m_strBaseFolder = folder;
}

void CConfig::set_log_path(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  m_strLogPath = path;
}

// For example, base folder "/opt/v" and name "a.ini" give "/opt/v/a.ini".
std::string CConfig::BasePath(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mu_);
  return m_strBaseFolder + "/" + name;
}

// Each getter returns a copy made under the lock, so the caller's value cannot change under it
// when another thread writes.
#define VELKA_CONFIG_GETTER(type, name, member) \
  type CConfig::name() const {                  \
    std::lock_guard<std::mutex> lock(mu_);      \
    return member;                              \
  }
VELKA_CONFIG_GETTER(std::string, base_folder, m_strBaseFolder)
VELKA_CONFIG_GETTER(std::string, log_path, m_strLogPath)
VELKA_CONFIG_GETTER(int, log_level, m_nLogLevel)
VELKA_CONFIG_GETTER(std::string, env_mode, m_strEnvMode)
VELKA_CONFIG_GETTER(std::string, cfg_file, m_strCfgFile)
VELKA_CONFIG_GETTER(std::string, tls_port, m_strTlsPort)
VELKA_CONFIG_GETTER(std::string, register_number, m_strRegisterNumber)
VELKA_CONFIG_GETTER(std::string, van_pos_tid, m_strVanPosTid)
VELKA_CONFIG_GETTER(std::string, merchant_name, m_strMerchantName)
VELKA_CONFIG_GETTER(std::string, merchant_key, m_strMerchantKey)
VELKA_CONFIG_GETTER(std::string, ver_velka, m_strVerVelka)
VELKA_CONFIG_GETTER(std::string, ver_nfc_dll, m_strVerNfcDll)
VELKA_CONFIG_GETTER(std::string, ver_update, m_strVerUpdate)
VELKA_CONFIG_GETTER(std::string, ver_log_mgr, m_strVerLogMgr)
#undef VELKA_CONFIG_GETTER

}  // namespace nfc
