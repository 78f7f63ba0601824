// The failure report of the console (button 1007): the local agent collects its logs and reports
// the failure itself once it receives the marker "VelkaPos->Logsend" through the library's barcode
// channel. The console only checks that the installed agent is recent enough to do so, makes sure
// it runs, and hands it the marker.
//
// Thread safety: REQUIRES the user-interface thread.
#ifndef VELKA_POS_CONSOLE_FAILURE_REPORT_H_
#define VELKA_POS_CONSOLE_FAILURE_REPORT_H_

#include <functional>
#include <string>

namespace pos {

inline constexpr char kLogsendMarker[] = "VelkaPos->Logsend";
// The lowest agent that can report failures; the clerk's refusal names the same version.
inline constexpr char kMinimumReportVersion[] = "2.2.1.0";

enum class ReportVersion {
  kUnknown,  // no version, or fewer than four parts
  kTooOld,
  kOk,
};

// Compares a "%d.%d.%d.%d" version (each part by its leading digits) with kMinimumReportVersion.
ReportVersion CheckReportVersion(const std::string& version_text);

// OnClickedLogsend without the busy check: reads Velka.exe's version in the program folder, shows
// the refusal through `show_message` (CP949 message and code) when it is unknown or too old, and
// otherwise calls NfcInit, sets VelkaRun_Option, starts the agent when its window is missing
// (ExcuteVelka) and sends the marker (NfcSendBarcode). Missing exports are skipped with a log line,
// and the clerk is told when the marker could not be handed over.
void SendFailureReport(
    const std::string& program_folder,
    const std::function<void(const std::string& message, const std::string& code)>& show_message);

}  // namespace pos

#endif  // VELKA_POS_CONSOLE_FAILURE_REPORT_H_
