/*
 * Builds the status-line and title strings shown during a run, with every count formatted by
 * GroupDigits.
 */
#include "app/progress_text.h"

namespace veskaro::app {

std::string GroupDigits(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose distance from the end is a multiple of three. For
    // "1234567" (size 7) that is at i=1 and i=4, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string ScanStatusText(std::uint32_t files, std::uint32_t total) {
  if (total == 0) return "ﾌｧｲﾙ情報取得中。ﾌｧｲﾙ数: " + GroupDigits(files);
  return "CSVﾌｧｲﾙに書き込み中。ﾌｧｲﾙ数: " + GroupDigits(files) + "/" + GroupDigits(total);
}

std::string DiffStatusText(std::uint32_t files, std::uint32_t total) {
  return "新旧ﾌｧｲﾙ比較中。ﾌｧｲﾙ数: " + GroupDigits(files) + "/" + GroupDigits(total);
}

std::string MinimisedTitleText(std::uint32_t files) { return "ﾌｧｲﾙ数: " + GroupDigits(files); }

}  // namespace veskaro::app
