// The payment session: the factory that builds and wires the session's objects, the interface that
// lets them find each other, and the controller that sends the session's two commands ("VelkaRun",
// "VelkaReConnect") through the read-thread client and reads their answers into the model.
//
// Thread safety: every object belongs to the host program's thread that started the run.
#ifndef VELKA_NFC_ORCHESTRATION_START_VELKA_SESSION_H_
#define VELKA_NFC_ORCHESTRATION_START_VELKA_SESSION_H_

#include <memory>
#include <string>

#include "nfc/agent/start_velka_model.h"
#include "platform/msg/msg_types.h"

namespace nfc {

class StartVelkaDialog;
class StartVelkaControl;

class StartVelkaInterface {
 public:
  StartVelkaInterface(StartVelkaDialog* dialog, StartVelkaControl* control, StartVelkaModel* model)
      : m_pDialog(dialog), m_pControl(control), m_pModel(model) {}
  virtual ~StartVelkaInterface() = default;
  StartVelkaDialog* GetDialog() const { return m_pDialog; }
  StartVelkaControl* GetControl() const { return m_pControl; }
  StartVelkaModel* GetModel() const { return m_pModel; }

 private:
  StartVelkaDialog* m_pDialog;
  StartVelkaControl* m_pControl;
  StartVelkaModel* m_pModel;
};

class StartVelkaControl {
 public:
  StartVelkaControl() = default;
  virtual ~StartVelkaControl() = default;

  void SetInterface(StartVelkaInterface* session);
  void SetJsonData(const std::string& key, const std::string& key2, const std::string& value,
                   int value_type, int attach, int depth);
  // Sends the request built in the model as command `code` (1 or 6); the answer arrives at
  // `target_window` as UM_SSL_RECEIVE_MSG. 1 sent, 0 failed.
  int RequestJsonData_VelkaRun(HWND target_window, int code);
  // Reads an answer (the whole reply) into the model and the response store; 1 read, 0 failed.
  int ResponseJsonData_VelkaRun(const std::string& text);
  std::string GetModelData(int id);

 private:
  StartVelkaInterface* m_pInterface = nullptr;
  StartVelkaModel* m_pModel = nullptr;
  StartVelkaDialog* m_pDialog = nullptr;
};

class StartVelkaFactory {
 public:
  StartVelkaFactory();
  // Deletes the window object (its window included), the controller, the model and the interface.
  virtual ~StartVelkaFactory();
  StartVelkaFactory(const StartVelkaFactory&) = delete;
  StartVelkaFactory& operator=(const StartVelkaFactory&) = delete;

  StartVelkaDialog* GetDialog() const { return m_pDialog.get(); }
  StartVelkaControl* GetControl() const { return m_pControl.get(); }
  StartVelkaModel* GetModel() const { return m_pModel.get(); }
  StartVelkaInterface* GetInterface() const { return m_pInterface.get(); }

 private:
  std::unique_ptr<StartVelkaDialog> m_pDialog;
  std::unique_ptr<StartVelkaControl> m_pControl;
  std::unique_ptr<StartVelkaModel> m_pModel;
  std::unique_ptr<StartVelkaInterface> m_pInterface;
};

}  // namespace nfc

#endif  // VELKA_NFC_ORCHESTRATION_START_VELKA_SESSION_H_
