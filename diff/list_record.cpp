/*
 * Splits list-file lines into fields and orders folder texts the way the list writer does.
 * TakeField peels one field at a time off a line view, and FieldText unquotes it. ListRecordReader
 * pulls lines from its LineReader and applies TakeField twice. It keeps the folder as an owned
 * copy, while the name and the remaining columns stay views into the reader's buffer and are valid
 * only until the next read. CompareFolderTexts walks two paths name by name with NextName,
 * stepping over double-byte characters so that a trail byte is never taken for a separator.
 */
#include "diff/list_record.h"

#include "platform/path_rules.h"
#include "scan/key_order.h"

namespace veskaro::diff {
namespace {

constexpr std::string_view kEmptyQuoted = "\"\"";

// End of the field that opens with a quote at remainder[0]: the position after its closing
// quote, or npos when the quote is never closed.
std::size_t ClosingQuoteEnd(std::string_view remainder) {
  // Starts after the opening quote. For "a""b",x the quote at 2 is doubled, so the search resumes
  // at 4; the quote at 5 then gives 6, the position of the comma.
  std::size_t pos = 1;
  for (;;) {
    const std::size_t q = remainder.find('"', pos);
    if (q == std::string_view::npos) return q;
    if (q + 1 < remainder.size() && remainder[q + 1] == '"') {
      pos = q + 2;  // a doubled quote inside the text
      continue;
    }
    return q + 1;
  }
}

// Next name of a folder text from position i (up to the separator), lead bytes respected.
std::string_view NextName(std::string_view text, std::size_t& i, platform::CodePage page) {
  const std::size_t start = i;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == static_cast<unsigned char>(platform::kSeparator)) {
      const std::string_view name = text.substr(start, i - start);
      ++i;
      return name;
    }
    i += (platform::IsLeadByte(b, page) && i + 1 < text.size()) ? 2 : 1;
  }
  return text.substr(start);
}

}  // namespace

std::string_view TakeField(std::string_view& remainder) {
  std::size_t searchFrom = 0;
  if (!remainder.empty() && remainder.front() == '"') {
    searchFrom = ClosingQuoteEnd(remainder);
    // An unclosed quote makes the comma search start past the end, so the whole remainder becomes
    // the field.
    if (searchFrom == std::string_view::npos) searchFrom = remainder.size();
  }
  std::string_view field;
  const std::size_t comma = remainder.find(',', searchFrom);
  if (comma == std::string_view::npos) {
    field = remainder;
    remainder = {};
  } else {
    field = remainder.substr(0, comma);
    remainder.remove_prefix(comma + 1);
  }
  return field == kEmptyQuoted ? std::string_view{} : field;
}

// For "a""b" the inner text a""b holds a quote, so scratch becomes a"b. Reusing the same scratch
// invalidates the view returned by the previous call.
std::string_view FieldText(std::string_view field, std::string& scratch) {
  if (field.size() < 2 || field.front() != '"' || field.back() != '"') return field;
  const std::string_view inner = field.substr(1, field.size() - 2);
  if (inner.find('"') == std::string_view::npos) return inner;
  scratch.clear();
  for (std::size_t i = 0; i < inner.size(); ++i) {
    scratch.push_back(inner[i]);
    if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
  }
  return scratch;
}

int CompareFolderTexts(std::string_view a, std::string_view b, platform::CodePage page) {
  std::size_t i = 0, j = 0;
  for (;;) {
    const bool aEnded = i >= a.size();
    const bool bEnded = j >= b.size();
    // A text that runs out of names while the other still has some sorts first: "x" against "x", a
    // separator and "y" gives -1 after the common name.
    if (aEnded || bEnded) return aEnded == bEnded ? 0 : (aEnded ? -1 : 1);
    const std::string_view nameA = NextName(a, i, page);
    const std::string_view nameB = NextName(b, j, page);
    if (const int c = scan::CompareKeyText(nameA, nameB, page)) return c;
  }
}

bool ListRecordReader::Next() {
  std::string_view line;
  if (!lines_.ReadLine(line)) {
    ended_ = true;
    // Clears the views so that none points into the reader's buffer after the end; the folder is
    // kept.
    name_ = columns_ = {};
    return false;
  }
  SetRecord(line);
  return true;
}

void ListRecordReader::SetRecord(std::string_view line) {
  const std::string_view folder = TakeField(line);
  // An empty folder field carries the previous record's folder over, and the copy outlives the
  // line buffer.
  if (!folder.empty()) folder_.assign(folder);
  name_ = TakeField(line);
  columns_ = line;
}

}  // namespace veskaro::diff
