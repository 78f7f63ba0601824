// The settings holders' shared reading; see settings_file.h.
#include "common/settings/settings_file.h"

#include "common/log/simple_log.h"
#include "platform/version_record.h"

namespace velka {

std::string CutToBuffer(std::string value, std::size_t buffer) {
  // One byte is left for the terminator a C-style reader would write: buffer 256 and a 300-byte
  // value give 255 bytes.
  if (value.size() > buffer - 1) value.resize(buffer - 1);
  return value;
}

void LoadSettingsFile(const std::string& path, const char* log_tag, platform::IniDocument* doc) {
  // A missing file is expected and silent; only other faults warn, and in both cases the document
  // falls back to the defaults.
  const platform::IniStatus st = doc->Load(path);
  if (st != platform::IniStatus::kOk && st != platform::IniStatus::kMissing)
    g_Log.WriteLog(LOG_WARN, "%s %s [%s] : defaults used", log_tag, platform::IniStatusText(st),
                   path.c_str());
}

ShopRegistration ReadShopRegistration(const platform::IniDocument& shop, std::size_t buffer) {
  ShopRegistration r;
  // Each key defaults to empty when the section or key is absent.
  r.register_number = CutToBuffer(shop.Get("COMMON", "registernumber", ""), buffer);
  r.van_pos_tid = CutToBuffer(shop.Get("COMMON", "vanPosTid", ""), buffer);
  r.merchant_name = CutToBuffer(shop.Get("COMMON", "merchantName", ""), buffer);
  r.merchant_key = CutToBuffer(shop.Get("COMMON", "merchantKey", ""), buffer);
  return r;
}

bool FileVersionTextIn(const std::string& folder, const std::string& name, bool in_folder,
                       std::string* out) {
  // Without `in_folder`, `name` is used exactly as given and `folder` is ignored.
  return platform::FileVersionText(in_folder ? folder + "/" + name : name, out);
}

}  // namespace velka
