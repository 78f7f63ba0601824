// The sales service's answer to the summary query, read and checked before anything is shown:
// accepted only when "message" is "OK" and "resultCode" is "0", and usable only when it holds the
// query time and exactly one entry for today and one for yesterday, each with six integer
// figures. An answer is outside input: whatever it holds, the window is filled completely from
// an accepted, usable answer or not at all.
//
// Pure; safe anywhere.
#ifndef VELKA_POS_SALES_SALES_ANSWER_H_
#define VELKA_POS_SALES_SALES_ANSWER_H_

#include <cstddef>
#include <string>
#include <vector>

namespace pos {

// The figures of one day, as decimal texts, in the order the window shows them: approvals
// (totalPaymentCount, totalPaymentAmount), cancels (cancelCount, cancelAmount) and totals
// (netPaymentCount, netPaymentAmount).
struct SalesDay {
  std::string basis_ymd;
  std::string figures[6];
};

struct SalesAnswer {
  std::string message;  // CP949
  std::string result_code;
  std::string query_time;  // yyyymmddHHMM...
  SalesDay today, yesterday;
};

enum class SalesAnswerStatus {
  kAccepted,  // accepted and usable: every field of SalesAnswer is filled
  kNotJson,   // empty, no JSON object, or larger than any summary (kMaxSalesAnswerBytes)
  kRejected,  // the service said no: message and result_code hold what it said
  kUnusable,  // accepted by its code, but not a summary of today and yesterday
};

// An answer of two days is a few hundred bytes; anything far beyond is no summary.
inline constexpr std::size_t kMaxSalesAnswerBytes = 64 * 1024;

// The answer's field names of the six figures, in SalesDay order.
extern const char* const kSalesFigureFields[6];

// Reads the answer body (UTF-8) for the days `today` and `yesterday` (yyyymmdd). `*why` says what
// was wrong (for the log) when the result is not kAccepted.
SalesAnswerStatus ReadSalesAnswer(const std::string& body, const std::string& today,
                                  const std::string& yesterday, SalesAnswer* answer,
                                  std::string* why);

// "yyyy.mm.dd HH:MM" of a query time of at least 12 characters.
std::string QueryTimeLabel(const std::string& query_time);
// "yyyy.mm.dd" of a yyyymmdd date.
std::string DateLabel(const std::string& ymd);
// A checked figure grouped by three digits ("1,234,567").
std::string FigureText(const std::string& figure);

}  // namespace pos

#endif  // VELKA_POS_SALES_SALES_ANSWER_H_
