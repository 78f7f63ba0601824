// The generic key exports: any request key, any response key, list counts and list members by
// position, each as a pointer (Get forms) or copied into the caller's buffer (Copy forms).
//
// List keys follow the flattening of the agent's answers: the count of list L is the key L;
// member K of element i is "LKi"; the count of the nested list K in element i is "LiK"; item j of
// it is "LiKj".
#include <cstring>
#include <string>

#include "common/log/simple_log.h"
#include "nfc/agent/log_mask.h"
#include "nfc/alarm/get_call_wait.h"
#include "nfc/exports/export_util.h"
#include "nfc/exports/field_stores.h"
#include "nfc/include/VelkaNfc.h"

namespace nfc {
namespace {

// The value as the log shows it: approval numbers asked for by the key "approvalNo" are masked
// outside the test environment; PIN data, and the data of a PIN event, is hidden in every one.
std::string Logged(const std::string& key, const char* value) {
  if (key == "approvalNo" && !IsTestEnvironment()) return MaskMiddle(value);
  if (key == "ResEventData") return LoggedEventData(SendData().GetDataCopy("ResEvent"), value);
  return LoggedValue(key, value);
}

// "%s%d%s": the count of the nested list `key` in element `index` of `list`.
std::string NestedListKey(const std::string& list, int index, const std::string& key) {
  return list + std::to_string(index) + key;
}

std::string ListMemberKey(const std::string& list, const std::string& key, int index) {
  return list + key + std::to_string(index);
}

const char* VelkaData(const std::string& key) {
  ClearGetCallWait();
  return SendData().GetData(key);
}

const char* VelkaDataEx(const std::string& mode, const std::string& key) {
  ClearGetCallWait();
  const char* value = mode == "SET" ? RecvData().GetSnapshotData(key) : SendData().GetData(key);
  g_Log.WriteLog(LOG_INFO, "DLLCALL - GetVelkaDataEx(strMode[%s] sKey[%s] strData[%s])",
                 mode.c_str(), key.c_str(), Logged(key, value).c_str());
  return value;
}

// A list count; the log shows the stored value, the caller gets "0" for an empty one.
const char* ListCount(const std::string& key) {
  ClearGetCallWait();
  const char* value = SendData().GetData(key);
  g_Log.WriteLog(LOG_INFO, "DLLCALL - GetListCount(ListName[%s] Cnt[%s])", key.c_str(), value);
  return value[0] == '\0' ? "0" : value;
}

const char* ListData(int index, const std::string& list, const std::string& key) {
  ClearGetCallWait();
  const char* value = SendData().GetData(ListMemberKey(list, key, index));
  g_Log.WriteLog(LOG_INFO, "DLLCALL - GetListData(nIndex[%d] sListName[%s] sKey[%s] strData[%s])",
                 index, list.c_str(), key.c_str(), Logged(key, value).c_str());
  return value;
}

// Copies the value's bytes without a NUL. A null buffer receives nothing (the caller cannot have
// meant to give us one) instead of crashing the host program.
int CopyOut(const char* export_name, const char* value, char* buffer) {
  std::size_t len = strlen(value);
  if (len == 0) return 0;
  if (buffer == nullptr) {
    g_Log.WriteLog(LOG_WARN, "DLLCALL - %s : buffer is NULL, nothing copied", export_name);
    return 0;
  }
  memcpy(buffer, value, len);
  return static_cast<int>(len);
}

}  // namespace
}  // namespace nfc

extern "C" {

void SetVelkaData(const char* key, const char* value) {
  std::string k = nfc::Text(key), v = nfc::Text(value);
  nfc::RecvData().SetData(k, v);
  g_Log.WriteLog(LOG_INFO, "DLLCALL - SetVelkaData(Key[%s] value[%s])", k.c_str(),
                 nfc::LoggedValue(k, v).c_str());
}

const char* GetVelkaData(const char* key) {
  std::string k = nfc::Text(key);
  const char* value = nfc::VelkaData(k);
  g_Log.WriteLog(LOG_INFO, "DLLCALL - GetVelkaData(sKey[%s] strData[%s])", k.c_str(),
                 nfc::Logged(k, value).c_str());
  return value;
}

const char* GetVelkaDataEx(const char* mode, const char* key) {
  return nfc::VelkaDataEx(nfc::Text(mode), nfc::Text(key));
}

const char* GetVelkaListCount(const char* listName) { return nfc::ListCount(nfc::Text(listName)); }

const char* GetVelkaListCountSecond(const char* listName, const char* key, int index) {
  return nfc::ListCount(nfc::NestedListKey(nfc::Text(listName), index, nfc::Text(key)));
}

const char* GetVelkaListData(int nIndex, const char* listName, const char* key) {
  return nfc::ListData(nIndex, nfc::Text(listName), nfc::Text(key));
}

const char* GetVelkaListDataSecond(int nIndex, const char* listName, const char* key, int nSeq) {
  nfc::ClearGetCallWait();
  std::string list = nfc::Text(listName), k = nfc::Text(key);
  const char* value =
      nfc::SendData().GetData(nfc::NestedListKey(list, nIndex, k) + std::to_string(nSeq));
  const char* fmt =
      nfc::IsTestEnvironment()
          ? "DLLCALL - GetListData(nIndex[%d] sListName[%s] sKey[%s] strData[%s] nSeq[%d])"
          : "DLLCALL - GetListData(nIndex[%d] sListName[%s] sKey[%s] strData[%s]  nSeq[%d])";
  g_Log.WriteLog(LOG_INFO, fmt, nIndex, list.c_str(), k.c_str(), nfc::Logged(k, value).c_str(),
                 nSeq);
  return value;
}

int CopyVelkaData(const char* key, char* buffer) {
  std::string k = nfc::Text(key);
  const char* value = nfc::VelkaData(k);
  g_Log.WriteLog(LOG_INFO, "DLLCALL - CopyVelkaData(sKey[%s] strData[%s])", k.c_str(),
                 nfc::Logged(k, value).c_str());
  return nfc::CopyOut("CopyVelkaData", value, buffer);
}

int CopyVelkaDataEx(const char* mode, const char* key, char* buffer) {
  return nfc::CopyOut("CopyVelkaDataEx", nfc::VelkaDataEx(nfc::Text(mode), nfc::Text(key)), buffer);
}

int CopyVelkaListCount(const char* listName, char* buffer) {
  return nfc::CopyOut("CopyVelkaListCount", nfc::ListCount(nfc::Text(listName)), buffer);
}

int CopyVelkaListData(int nIndex, const char* listName, const char* key, char* buffer) {
  return nfc::CopyOut("CopyVelkaListData",
                      nfc::ListData(nIndex, nfc::Text(listName), nfc::Text(key)), buffer);
}

}  // extern "C"
