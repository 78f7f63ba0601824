// The kept last receipt; see receipt_store.h.
#include "pos/printer/receipt_store.h"

#include <fstream>

#include "platform/ini_file.h"

namespace pos {
namespace {

// The header text includes its line end, so the prefix compare in DecodeReceipt also checks the
// newline. Any change to this text makes every file kept before it read as kDamaged.
constexpr char kHeader[] = "VELKA RECEIPT 1\n";
// A receipt is a few kilobytes; a file far beyond that is no receipt of ours.
constexpr size_t kMaxFileBytes = 1 << 20;

}  // namespace

std::string KeptReceiptPath(const std::string& approval_folder) {
  return approval_folder + "/LAST_RECEIPT.dat";
}

// Each write becomes its decimal length, a newline and then its raw bytes with no terminator. The
// length alone marks where a write ends, so writes may hold newlines or digits. For example,
// {"AB", "\n"} gives the header + "2\nAB1\n\n".
std::string EncodeReceipt(const std::vector<std::string>& writes) {
  std::string out = kHeader;
  for (const std::string& w : writes) {
    out += std::to_string(w.size());
    out += '\n';
    out += w;
  }
  return out;
}

bool DecodeReceipt(const std::string& content, std::vector<std::string>* writes) {
  const std::string header = kHeader;
  if (content.compare(0, header.size(), header) != 0) return false;
  std::vector<std::string> out;
  size_t at = header.size();
  while (at < content.size()) {
    size_t length = 0;
    size_t digits = 0;
    // At most 8 digits are taken, so `length` stays below 10^8 and cannot overflow. A ninth digit
    // then fails the newline check below.
    while (at < content.size() && content[at] >= '0' && content[at] <= '9' && digits < 8) {
      length = length * 10 + static_cast<size_t>(content[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || at >= content.size() || content[at] != '\n') return false;
    ++at;
    // The length is compared with the bytes left rather than computing at + length, so a large
    // length cannot wrap around.
    if (length > content.size() - at) return false;
    out.push_back(content.substr(at, length));
    at += length;
  }
  // A file that holds the header and no writes counts as damaged, just like a truncated one.
  if (out.empty()) return false;
  *writes = std::move(out);
  return true;
}

bool KeepReceipt(const std::string& approval_folder, const std::vector<std::string>& writes,
                 std::string* error) {
  const platform::IniStatus status =
      platform::ReplaceFileAtomically(KeptReceiptPath(approval_folder), EncodeReceipt(writes));
  if (status == platform::IniStatus::kOk) return true;
  if (error) *error = platform::IniStatusText(status);
  return false;
}

KeptReceipt LoadKeptReceipt(const std::string& approval_folder, std::vector<std::string>* writes) {
  std::ifstream in(KeptReceiptPath(approval_folder), std::ios::binary);
  if (!in) return KeptReceipt::kNone;
  std::string content;
  // One byte more than the limit is read, so an oversized file shows up as gcount above
  // kMaxFileBytes instead of being cut off quietly.
  content.resize(kMaxFileBytes + 1);
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<size_t>(in.gcount()));
  if (content.size() > kMaxFileBytes) return KeptReceipt::kDamaged;
  return DecodeReceipt(content, writes) ? KeptReceipt::kFound : KeptReceipt::kDamaged;
}

}  // namespace pos
