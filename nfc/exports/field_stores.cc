// The request and response stores; see field_stores.h.
#include "nfc/exports/field_stores.h"

#include "common/log/simple_log.h"
#include "common/no_destructor.h"

namespace nfc {

// A function-local static, created on the first call with thread-safe initialisation and then
// shared by every export.
CRecvData& RecvData() {
  static NoDestructor<CRecvData> store;
  return *store;
}

CSendData& SendData() {
  static NoDestructor<CSendData> store;
  return *store;
}

// Readies the store for a new request: both maps are emptied, and the mirrored fields go back to
// their defaults, with WindowTopMostYN and ErrEndPopYN set to "Y".
void CRecvData::Init() {
  g_Log.WriteLog(LOG_INFO, "==============초기화[RECV]===============");
  m_mapData.clear();
  m_mapSnapshot.clear();
  TradeMethod.clear();
  ASyncEndEventID.clear();
  WindowTopMostYN = "Y";
  ErrEndPopYN = "Y";
}

void CRecvData::SetData(const std::string& key, const std::string& value) {
  // Erase before emplace so that an existing key is overwritten, because emplace alone keeps the
  // old value.
  m_mapData.erase(key);
  m_mapData.emplace(key, value);
  // Four keys are also copied into the public fields of the same name. Every other key lives only
  // in the map.
  if (key == "ErrEndPopYN")
    ErrEndPopYN = value;
  else if (key == "TradeMethod")
    TradeMethod = value;
  else if (key == "WindowTopMostYN")
    WindowTopMostYN = value;
  else if (key == "ASyncEndEventID")
    ASyncEndEventID = value;
}

// Copies the whole request map. Later SetData calls leave the snapshot alone until the next
// Snapshot.
void CRecvData::Snapshot() { m_mapSnapshot = m_mapData; }

// The pointer goes into the snapshot map and stays valid until Snapshot or Clear replaces it. An
// absent key returns a string literal.
const char* CRecvData::GetSnapshotData(const std::string& key) const {
  auto it = m_mapSnapshot.find(key);
  return it == m_mapSnapshot.end() ? "" : it->second.c_str();
}

// Swapping with empty temporaries gives up the storage of each map and string. clear() does not
// promise this for strings.
void CRecvData::Clear() {
  FieldMap().swap(m_mapData);
  FieldMap().swap(m_mapSnapshot);
  for (std::string* s : {&TradeMethod, &WindowTopMostYN, &ASyncEndEventID, &ErrEndPopYN})
    std::string().swap(*s);
}

void CSendData::Init() {
  g_Log.WriteLog(LOG_INFO, "==============초기화[SEND]===============");
  std::lock_guard<std::mutex> lock(m_lock);
  m_mapData.clear();
  ResCd.clear();
  ResMsg.clear();
}

// Map entries come before the fall-back fields, so a ResCd in the agent answer hides the one given
// to SetResult. The caller must hold m_lock.
const char* CSendData::Lookup(const std::string& key) const {
  auto it = m_mapData.find(key);
  if (it != m_mapData.end()) return it->second.c_str();
  if (key == "ResCd") return ResCd.c_str();
  if (key == "ResMsg") return ResMsg.c_str();
  return "";
}

// The lock covers only the lookup. The returned pointer goes into the map or a field and is valid
// only until the next change of the store.
const char* CSendData::GetData(const std::string& key) {
  std::lock_guard<std::mutex> lock(m_lock);
  return Lookup(key);
}

// The copy is made while the lock is held, so the caller's string survives any later change of the
// store.
std::string CSendData::GetDataCopy(const std::string& key) {
  std::lock_guard<std::mutex> lock(m_lock);
  return Lookup(key);
}

void CSendData::SetResult(const std::string& res_cd, const std::string& res_msg) {
  std::lock_guard<std::mutex> lock(m_lock);
  ResCd = res_cd;
  ResMsg = res_msg;
}

// Takes the map by value, so any copy is made before the lock is taken. After the swap the old
// entries sit in the parameter and are freed once the lock is released.
void CSendData::Replace(FieldMap entries) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_mapData.swap(entries);
}

void CSendData::Clear() {
  std::lock_guard<std::mutex> lock(m_lock);
  FieldMap().swap(m_mapData);
  std::string().swap(ResCd);
  std::string().swap(ResMsg);
}

}  // namespace nfc
