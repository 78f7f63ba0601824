// The library's own result codes ("C" + four digits) and their messages, as a host program reads
// them with GetResCd and GetResMsg after a failed run.
#ifndef VELKA_NFC_ORCHESTRATION_RESULT_CODES_H_
#define VELKA_NFC_ORCHESTRATION_RESULT_CODES_H_

namespace nfc {

inline constexpr char kResultPrefix[] = "C";

inline constexpr char kCode0004[] = "0004";
inline constexpr char kMsg0004[] = "VELKA 프로그램 실행이 실패하였습니다.";
inline constexpr char kCode0005[] = "0005";
inline constexpr char kMsg0005[] = "VELKA 결제 요청 실패! 결제를 처음부터 다시 진행하세요.";
inline constexpr char kCode0006[] = "0006";
inline constexpr char kMsg0006[] = "VELKA 결제 요청 오류! 결제를 처음부터 다시 진행하세요.";
inline constexpr char kCode0007[] = "0007";
inline constexpr char kMsg0007[] = "VELKA 결제 응답 오류! 결제를 처음부터 다시 진행하세요.";
inline constexpr char kCode0009[] = "0009";
inline constexpr char kMsg0009[] =
    "VELKA 프로그램 업데이트 중! 잠시후 다시 결제를 진행하여 주세요.";
inline constexpr char kCode0010[] = "0010";
inline constexpr char kMsg0010[] = "VELKA 전문요청에 실패하였습니다. 다시 시도해주세요.";

// Status results of the agent check.
inline constexpr int kStatusReady = 1;
inline constexpr int kStatusRequestFailed = -1000;
inline constexpr int kStatusNotReady = -1002;
inline constexpr int kStatusNotStartable = -1004;
inline constexpr int kStatusTridMismatch = -1005;
inline constexpr int kStatusUpdating = -1006;

}  // namespace nfc

#endif  // VELKA_NFC_ORCHESTRATION_RESULT_CODES_H_
