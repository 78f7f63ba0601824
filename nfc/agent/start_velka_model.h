// StartVelkaModel: the message model of one payment session. It keeps the session's command code,
// flattens every event answer of "VelkaRun" and "VelkaReConnect" into the response store, and logs
// answers in the clear only in the test environment.
//
// Thread safety: used by the session window's thread (the host program's) only.
#ifndef VELKA_NFC_AGENT_START_VELKA_MODEL_H_
#define VELKA_NFC_AGENT_START_VELKA_MODEL_H_

#include <string>

#include "nfc/agent/obj_model.h"

namespace nfc {

class StartVelkaControl;

class StartVelkaModel : public ObjModel {
 public:
  StartVelkaModel() = default;

  void SetMode(int code) override { m_nCode = code; }
  bool SetModel(const std::string& text) override;
  void SetInterface(StartVelkaInterface* session) override;
  std::string GetModelData(int id) override;

  int code() const { return m_nCode; }

 private:
  int m_nCode = 0;
  std::string m_strVelkaTRID;
  std::string m_strStatus;
  StartVelkaInterface* m_pInterface = nullptr;
  StartVelkaControl* m_pControl = nullptr;
};

}  // namespace nfc

#endif  // VELKA_NFC_AGENT_START_VELKA_MODEL_H_
