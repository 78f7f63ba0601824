// The two process-wide key/value stores behind the exports: the request store CRecvData (what the
// host program set) and the response store CSendData (the flattened agent answer and the library's
// fall-back result).
//
// Thread safety: the request store is used by the host program's thread only (external
// synchronisation). Every CSendData operation holds the store's lock, because the alarm thread
// reads one entry while the host thread may be refilling the map. Pointers returned by
// CSendData::GetData stay valid until the store changes (Init, Replace, SetResult, Clear); the
// host thread is the only writer, so a pointer it got is stable until it starts the next change.
#ifndef VELKA_NFC_EXPORTS_FIELD_STORES_H_
#define VELKA_NFC_EXPORTS_FIELD_STORES_H_

#include <map>
#include <mutex>
#include <string>

namespace nfc {

using FieldMap = std::map<std::string, std::string>;

class CRecvData {
 public:
  virtual ~CRecvData() = default;

  void Init();
  void SetData(const std::string& key, const std::string& value);
  void Snapshot();
  // The value in the snapshot map, or the empty text.
  const char* GetSnapshotData(const std::string& key) const;
  // Releases every entry (library end).
  void Clear();

  const FieldMap& request_map() const { return m_mapData; }
  const FieldMap& snapshot_map() const { return m_mapSnapshot; }

  std::string TradeMethod;
  std::string WindowTopMostYN = "Y";
  std::string ASyncEndEventID;
  std::string ErrEndPopYN = "Y";

 private:
  FieldMap m_mapData;
  FieldMap m_mapSnapshot;
};

class CSendData {
 public:
  virtual ~CSendData() = default;

  void Init();
  // The value of `key`; when absent the ResCd or ResMsg fall-back for those two keys, else "".
  const char* GetData(const std::string& key);
  // A copy of the value, for threads other than the host's.
  std::string GetDataCopy(const std::string& key);
  // Sets the fall-back result (a failure of the library itself).
  void SetResult(const std::string& res_cd, const std::string& res_msg);
  // Empties the map and fills it from `entries`, keeping the fall-back fields.
  void Replace(FieldMap entries);
  void Clear();

 private:
  const char* Lookup(const std::string& key) const;

  mutable std::mutex m_lock;
  std::string ResCd;
  std::string ResMsg;
  FieldMap m_mapData;
};

CRecvData& RecvData();
CSendData& SendData();

}  // namespace nfc

#endif  // VELKA_NFC_EXPORTS_FIELD_STORES_H_
