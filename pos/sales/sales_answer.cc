// Reading the sales service's answer; see sales_answer.h.
#include "pos/sales/sales_answer.h"

#include <cctype>
#include <cstdio>

#include "common/json/obj_model.h"
#include "pos/base/console_text.h"
#include "ui/group_digits.h"

namespace pos {

// The order must match SalesDay::figures and the dialog's layout, where index 2k is a count and
// 2k+1 is an amount for row k.
const char* const kSalesFigureFields[6] = {"totalPaymentCount", "totalPaymentAmount",
                                           "cancelCount",       "cancelAmount",
                                           "netPaymentCount",   "netPaymentAmount"};

namespace {

// Collects `field` from the summaryInfo entries under "result" as one column of texts. A false
// return makes ReadSalesAnswer stop with kUnusable.
bool Column(const velka::ObjModel& model, const char* field, int kind,
            std::vector<std::string>* values) {
  return velka::SplitColumn(model.GetJsonColumn("result", "summaryInfo", field, kind), values);
}

// True only when the first `n` characters are ASCII digits. The cast to unsigned char keeps
// std::isdigit defined for CP949 bytes at or above 0x80.
bool LeadingDigits(const std::string& text, std::size_t n) {
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace

SalesAnswerStatus ReadSalesAnswer(const std::string& body, const std::string& today,
                                  const std::string& yesterday, SalesAnswer* answer,
                                  std::string* why) {
  *answer = SalesAnswer();
  // The size is checked before parsing, so an oversized body is refused without being parsed. The
  // answer was already reset above, so no earlier call's values survive any failure.
  if (body.size() > kMaxSalesAnswerBytes) {
    *why = "answer of " + std::to_string(body.size()) + " bytes";
    return SalesAnswerStatus::kNotJson;
  }
  velka::ObjModel model;
  if (!model.SetModel(body)) {
    *why = "no JSON document";
    return SalesAnswerStatus::kNotJson;
  }
  // The reader takes a lone number or text too ("500 Internal Server Error" reads as 500).
  if (!model.parsed_response().isObject()) {
    *why = "no JSON object";
    return SalesAnswerStatus::kNotJson;
  }
  // Missing texts stay empty and fail the acceptance below.
  model.GetJsonValue("message", velka::kJsonReadText, &answer->message);
  model.GetJsonValue("resultCode", velka::kJsonReadText, &answer->result_code);
  // Both texts are compared exactly and case-sensitively, so "ok" or "00" is rejected.
  if (answer->message != "OK" || answer->result_code != "0") {
    *why = "message [" + answer->message + "] resultCode [" + answer->result_code + "]";
    return SalesAnswerStatus::kRejected;
  }

  std::string query_time;
  if (!model.GetJsonValue("result", "queryDateTime", velka::kJsonReadText, &query_time) ||
      !LeadingDigits(query_time, 12)) {
    *why = "no queryDateTime of 12 digits";
    return SalesAnswerStatus::kUnusable;
  }
  std::vector<std::string> days;
  if (!Column(model, "basisYmd", velka::kJsonReadText, &days)) {
    *why = "no summaryInfo list with a basisYmd in every entry";
    return SalesAnswerStatus::kUnusable;
  }
  // Exactly two entries are required. One day alone is not enough, and neither is any extra entry.
  if (days.size() != 2) {
    *why = "summaryInfo of " + std::to_string(days.size()) + " days";
    return SalesAnswerStatus::kUnusable;
  }
  std::vector<std::string> figures[6];
  for (int f = 0; f < 6; ++f) {
    if (!Column(model, kSalesFigureFields[f], velka::kJsonReadInt, &figures[f])) {
      *why = std::string("a ") + kSalesFigureFields[f] + " that is no integer";
      return SalesAnswerStatus::kUnusable;
    }
  }
  bool have_today = false, have_yesterday = false;
  // Each entry must be today or yesterday, and each may be claimed only once. With two entries,
  // both days are therefore filled. Two entries that both equal today fail on the second one as a
  // repeat.
  for (std::size_t i = 0; i < days.size(); ++i) {
    SalesDay* day = nullptr;
    if (days[i] == today && !have_today) {
      day = &answer->today;
      have_today = true;
    } else if (days[i] == yesterday && !have_yesterday) {
      day = &answer->yesterday;
      have_yesterday = true;
    } else {
      *why = "summaryInfo day [" + days[i] + "] is neither today [" + today + "] nor yesterday [" +
             yesterday + "] (or comes twice)";
      // Any day filled before the failing entry is cleared, so a failed read never leaves half an
      // answer.
      answer->today = SalesDay();
      answer->yesterday = SalesDay();
      return SalesAnswerStatus::kUnusable;
    }
    day->basis_ymd = days[i];
    for (int f = 0; f < 6; ++f) day->figures[f] = figures[f][i];
  }
  // The query time is set only on acceptance, together with both days.
  answer->query_time = query_time;
  return SalesAnswerStatus::kAccepted;
}

std::string QueryTimeLabel(const std::string& t) {
  // Splits yyyymmddHHMM into "yyyy.mm.dd HH:MM". Characters after the twelfth are ignored, and
  // fewer than 12 give an empty label.
  if (t.size() < 12) return {};
  return t.substr(0, 4) + "." + t.substr(4, 2) + "." + t.substr(6, 2) + " " + t.substr(8, 2) + ":" +
         t.substr(10, 2);
}

std::string DateLabel(const std::string& ymd) {
  if (ymd.size() < 8) return {};
  return ymd.substr(0, 4) + "." + ymd.substr(4, 2) + "." + ymd.substr(6, 2);
}

// The figure passes through LeadingInt before ui::GroupDigits groups it by three digits.
std::string FigureText(const std::string& figure) { return ui::GroupDigits(LeadingInt(figure)); }

}  // namespace pos
