#pragma once
// Times as the engine keeps them: FILETIME ticks (100 ns since 1601-01-01 UTC) for entries,
// calendar seconds since 1970-01-01 UTC for the schedule and for file names.
#include <cstdint>
#include <ctime>

namespace veskaro::platform {

using FileTime = std::uint64_t;

inline constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr std::int64_t kEpochDifferenceSeconds = 11'644'473'600;

inline std::uint32_t HighHalf(std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); }
inline std::uint32_t LowHalf(std::uint64_t v) { return static_cast<std::uint32_t>(v); }
inline std::uint64_t FromHalves(std::uint32_t high, std::uint32_t low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

// A FILETIME whose halves add up to 0 modulo 2^32 counts as unset.
inline bool IsUnsetFileTime(FileTime t) { return static_cast<std::uint32_t>(HighHalf(t) + LowHalf(t)) == 0; }

// POSIX time to FILETIME; times before 1601 give 0 (unset).
FileTime FileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds);

// Local calendar fields, month 1-12.
struct LocalFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// FileTimeToLocalFileTime then FileTimeToSystemTime: the UTC offset in force *now* is applied
// to the FILETIME, then it is broken into fields. False for a time beyond year 30827.
bool FileTimeToLocalFields(FileTime t, LocalFields& out);
// The UTC offset in force now, in seconds east of UTC.
std::int64_t CurrentUtcOffsetSeconds();

// localtime_r of a calendar time. False when the breakdown fails.
bool CalendarToLocalFields(std::int64_t t, LocalFields& out);
// mktime with the daylight-saving state unknown; -1 when the fields cannot be represented.
std::int64_t LocalFieldsToCalendar(const LocalFields& fields);

// localtime(mktime(fields)): the local time the fields name, moved out of a daylight-saving gap
// the way mktime moves it. False when the fields cannot be turned into a calendar time.
// Hours without a change of UTC offset are recognised once and then cost nothing.
bool NormalizeLocalFields(LocalFields& fields);

// Current calendar time in whole seconds.
std::int64_t CurrentCalendarTime();

}  // namespace veskaro::platform
