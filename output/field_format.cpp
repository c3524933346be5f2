/*
 * Produces the ASCII text of list-file fields. Numbers go through AppendDecimal. Times are made by
 * breaking a calendar or file time into local fields through the platform layer and printing them
 * in two-digit groups. Attribute texts come from the low attribute bits or from a stream kind.
 * Each Format function wraps the matching Append function in a fresh string.
 */
#include "output/field_format.h"

#include "scan/entry_node.h"

namespace veskaro::output {

// 0 and 9 give 1, 10 gives 2 and 1000 gives 4.
std::size_t DecimalDigits(std::uint64_t value) {
  std::size_t n = 1;
  while (value >= 10) {
    value /= 10;
    ++n;
  }
  return n;
}

void AppendDecimal(std::string& out, std::uint64_t value) {
  // Digits are produced lowest first and emitted in reverse; 20 places hold the largest 64-bit
  // value.
  char digits[20];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

std::string FormatDecimal32(std::uint32_t value) {
  std::string s;
  AppendDecimal(s, value);
  return s;
}

std::string FormatDecimal64(std::uint64_t value) {
  std::string s;
  AppendDecimal(s, value);
  return s;
}

void AppendTwoDigits(std::string& out, std::int32_t value) {
  // Negative fields from a failed breakdown print as "00"; 7 prints "07", and a year such as 2024
  // prints all four digits.
  if (value <= 0) {
    out += "00";
    return;
  }
  if (value < 10) out += '0';
  AppendDecimal(out, static_cast<std::uint64_t>(value));
}

std::string FormatTwoDigits(std::int32_t value) {
  std::string s;
  AppendTwoDigits(s, value);
  return s;
}

namespace {

void AppendFields(std::string& out, const platform::LocalFields& f, TimeForm form) {
  const bool longForm = form == TimeForm::kLong;
  AppendTwoDigits(out, f.year);
  if (longForm) out += '/';
  AppendTwoDigits(out, f.month);
  if (longForm) out += '/';
  AppendTwoDigits(out, f.day);
  // Both forms separate the date from the clock with an underscore.
  out += '_';
  AppendTwoDigits(out, f.hour);
  if (longForm) out += ':';
  AppendTwoDigits(out, f.minute);
  if (longForm) out += ':';
  AppendTwoDigits(out, f.second);
}

}  // namespace

void AppendTime(std::string& out, std::int64_t calendarTime, TimeForm form) {
  platform::LocalFields fields;
  if (!platform::CalendarToLocalFields(calendarTime, fields)) {
    // A failed breakdown: date fields 0, clock fields -1; all print as "00".
    fields = platform::LocalFields{0, 0, 0, -1, -1, -1};
  }
  AppendFields(out, fields, form);
}

std::string FormatTime(std::int64_t calendarTime, TimeForm form) {
  std::string s;
  AppendTime(s, calendarTime, form);
  return s;
}

void AppendEntryTime(std::string& out, platform::FileTime time, bool formatted) {
  const std::string_view unknown = formatted ? kUnknownTimeFormatted : kUnknownTime;
  // Unset times and failed conversions print the placeholder of the chosen style; every other
  // result is in the long form, whatever the value of formatted.
  if (platform::IsUnsetFileTime(time)) {
    out += unknown;
    return;
  }
  platform::LocalFields fields;
  if (!platform::FileTimeToLocalFields(time, fields)) {
    out += unknown;
    return;
  }
  // The fields go through mktime and back, as a calendar time would; before 1900 the
  // calendar time is 0.
  if (fields.year < 1900) {
    AppendTime(out, 0, TimeForm::kLong);
    return;
  }
  if (!platform::NormalizeLocalFields(fields)) {
    out += unknown;
    return;
  }
  AppendFields(out, fields, TimeForm::kLong);
}

std::string FormatEntryTime(platform::FileTime time, bool formatted) {
  std::string s;
  AppendEntryTime(s, time, formatted);
  return s;
}

// Identifiers 1, 7 and anything above 9 fall through to the empty name.
std::string_view StreamKindName(std::uint32_t streamId) {
  switch (streamId) {
    case 2: return "EA_DATA";
    case 3: return "SECURITY_DATA";
    case 4: return "ALTERNATE_DATA";
    case 5: return "LINK";
    case 6: return "PROPERTY_DATA";
    case 8: return "REPARSE_DATA";
    case 9: return "SPARSE_BLOCK";
    default: return {};
  }
}

void AppendAttributeText(std::string& out, const scan::EntryNode& entry) {
  if (entry.dwStreamId != 0) {
    out += StreamKindName(entry.dwStreamId);
    return;
  }
  // Only the low eight bits of dwFileAttributes are tested, and stream entries never show the
  // letters.
  const std::uint8_t a = entry.dwFileAttributes;
  out += (a & scan::kAttrReadOnly) ? 'R' : '_';
  out += (a & scan::kAttrHidden) ? 'H' : '_';
  out += (a & scan::kAttrArchive) ? 'A' : '_';
  out += (a & scan::kAttrSystem) ? 'S' : '_';
  out += (a & scan::kAttrDirectory) ? 'D' : '_';
}

std::string AttributeText(const scan::EntryNode& entry) {
  std::string s;
  AppendAttributeText(s, entry);
  return s;
}

}  // namespace veskaro::output
