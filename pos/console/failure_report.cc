// The failure report; see failure_report.h.
#include "pos/console/failure_report.h"

#include <vector>

#include "common/log/simple_log.h"
#include "platform/msg/message_layer.h"
#include "platform/version_record.h"
#include "pos/base/console_text.h"
#include "pos/base/nfc_library.h"

namespace pos {
namespace {

// The agent's own window; its presence tells that the agent runs.
constexpr char kAgentWindowClass[] = "VelkaNFC";

// The four parts of a version text; false when it has fewer than four.
bool SplitVersion(const std::string& text, long long parts[4]) {
  std::vector<std::string> pieces;
  std::string::size_type start = 0;
  while (true) {
    const std::string::size_type dot = text.find('.', start);
    pieces.push_back(
        text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // Fewer than four pieces, as in "2.2.1", is unknown; pieces after the fourth are ignored.
  if (text.empty() || pieces.size() < 4) return false;
  for (int i = 0; i < 4; ++i) parts[i] = LeadingInt(pieces[i]);
  return true;
}

}  // namespace

ReportVersion CheckReportVersion(const std::string& version_text) {
  long long have[4], need[4];
  if (!SplitVersion(version_text, have)) return ReportVersion::kUnknown;
  // The result is not checked because kMinimumReportVersion is a fixed four-part text.
  SplitVersion(kMinimumReportVersion, need);
  for (int i = 0; i < 4; ++i) {
    if (have[i] != need[i]) return have[i] < need[i] ? ReportVersion::kTooOld : ReportVersion::kOk;
  }
  // All four parts equal means the minimum itself, which is accepted.
  return ReportVersion::kOk;
}

void SendFailureReport(
    const std::string& program_folder,
    const std::function<void(const std::string& message, const std::string& code)>& show_message) {
  std::string version;
  // A failed read leaves the text empty, and CheckReportVersion turns that into kUnknown.
  if (!platform::FileVersionText(program_folder + "/Velka.exe", &version)) version.clear();
  g_Log.WriteLog(LOG_DEBUG,
                 POS_TEXT("[Dongle_Dialog::OnClickedLogsend] %s 파일 버전 : %s .").c_str(),
                 "Velka.exe", version.c_str());
  switch (CheckReportVersion(version)) {
    case ReportVersion::kUnknown:
      show_message(POS_TEXT("Velka.exe 버전을 알 수 없습니다.\n지금은 장애신고를 할 수 없습니다."),
                   "");
      return;
    case ReportVersion::kTooOld:
      show_message(POS_TEXT("Velka.exe 버전이 2.2.1.0 보다 낮은 경우 장애신고를 할 수 없습니다.\n"
                            "재설치 또는 업데이트가 필요합니다."),
                   "");
      return;
    case ReportVersion::kOk:
      break;
  }
  // Each export is looked up by name; a missing NfcInit, SetVelkaData or ExcuteVelka is skipped
  // and the steps go on.
  if (auto* init = TheLibrary().Get<nfc_export::NfcInit>("NfcInit")) init();
  if (auto* set = TheLibrary().Get<nfc_export::SetVelkaData>("SetVelkaData"))
    set("VelkaRun_Option", kLogsendMarker);
  // A zero result means no window of that class exists, so the agent is started only then.
  if (platform::FindWindow(kAgentWindowClass) == 0) {
    g_Log.WriteLog(LOG_INFO, "[VELKA POS] failure report: no agent window, starting the agent");
    if (auto* start = TheLibrary().Get<nfc_export::ExcuteVelka>("ExcuteVelka")) start();
  }
  auto* send = TheLibrary().Get<nfc_export::NfcSendBarcode>("NfcSendBarcode");
  // This is the one missing export the clerk is told about, with its name passed as the code.
  if (send == nullptr) {
    show_message(POS_TEXT("VELKA 장애신고를 할 수 없습니다.\n(VelkaNfc.dll 파일 확인)"),
                 "NfcSendBarcode");
    return;
  }
  // The marker is sent once the agent is known to run or has just been asked to start; no result
  // is checked.
  send(kLogsendMarker);
  g_Log.WriteLog(LOG_INFO, "[VELKA POS] failure report handed to the agent");
}

}  // namespace pos
