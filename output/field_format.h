#pragma once
// The exact text forms of the list file: numbers, times, attribute texts, stream kind names and
// the placeholders for missing data. Every form is ASCII.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/filetime.h"

namespace veskaro::scan {
struct EntryNode;
}

namespace veskaro::output {

// Placeholders.
inline constexpr std::string_view kUnknownTime = "(unknown)";
inline constexpr std::string_view kUnknownTimeFormatted = "          (unknown)";
inline constexpr std::string_view kNoLinkData = "(nodata)";
inline constexpr std::string_view kLinkErrorPrefix = "LINK ERROR : ";
inline constexpr std::string_view kLinkUnresolved = "LINK ERROR : (no data)";

enum class TimeForm { kShort = 0, kLong = 1 };

std::string FormatDecimal32(std::uint32_t value);
std::string FormatDecimal64(std::uint64_t value);
// "00" for 0 and below; a leading "0" for one digit.
std::string FormatTwoDigits(std::int32_t value);
// A calendar time (seconds since 1970 UTC) in local time: 2024/03/05_07:08:09 or 20240305_070809.
std::string FormatTime(std::int64_t calendarTime, TimeForm form);
// The text of a time column; `formatted` selects the placeholder of the formatted style.
std::string FormatEntryTime(platform::FileTime time, bool formatted);
// "RHASD" with "_" for clear bits, or the kind name of a stream entry.
std::string AttributeText(const scan::EntryNode& entry);
// Kind name of a backup stream identifier; empty for unknown ones.
std::string_view StreamKindName(std::uint32_t streamId);

// Appending forms for the line writer: no allocation when out has room.
void AppendDecimal(std::string& out, std::uint64_t value);
void AppendTwoDigits(std::string& out, std::int32_t value);
void AppendTime(std::string& out, std::int64_t calendarTime, TimeForm form);
void AppendEntryTime(std::string& out, platform::FileTime time, bool formatted);
void AppendAttributeText(std::string& out, const scan::EntryNode& entry);

// Number of decimal digits of value ("0" has one).
std::size_t DecimalDigits(std::uint64_t value);

}  // namespace veskaro::output
