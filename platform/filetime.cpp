/*
 * Converts between FILETIME ticks, POSIX calendar seconds and local calendar fields.
 * FileTimeToLocalFields applies the UTC offset in force now and splits days with CivilFromDays.
 * The calendar functions go through localtime_r and mktime. NormalizeLocalFields combines them,
 * skipping both for hours a per-thread cache already knows to be regular.
 */
#include "platform/filetime.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace veskaro::platform {
namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian), valid for any 64-bit count.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  // Shifts the count so years start on 1 March, putting leap days at a year's end; 0 gives era 4,
  // day of era 135080, year of era 369, day of year 306, mp 10, hence 1970-01-01.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

FileTime FileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds) {
  // Example: seconds 0 gives 11644473600 × 10^7 ticks; nanoseconds are cut to whole 100 ns ticks.
  if (seconds < -kEpochDifferenceSeconds) return 0;
  const std::uint64_t since1601 = static_cast<std::uint64_t>(seconds + kEpochDifferenceSeconds);
  return since1601 * kTicksPerSecond + nanoseconds / 100;
}

std::int64_t CurrentUtcOffsetSeconds() {
  // Asked once per time field of a list: the breakdown is kept for the current second and
  // time zone.
  thread_local std::time_t cachedSecond = -1;
  thread_local std::string cachedZone;
  thread_local std::int64_t cachedOffset = 0;
  const std::time_t now = std::time(nullptr);
  const char* zone = std::getenv("TZ");
  const std::string_view zoneText = zone ? zone : "\x01unset";
  // Recomputed when the second or TZ changes; a marker text stands for an unset TZ, so setting or
  // clearing it also refreshes. A failed localtime_r gives offset 0.
  if (now != cachedSecond || zoneText != cachedZone) {
    std::tm local{};
    cachedOffset = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
    cachedSecond = now;
    cachedZone = zoneText;
  }
  return cachedOffset;
}

bool FileTimeToLocalFields(FileTime t, LocalFields& out) {
  // Windows refuses FILETIMEs at or beyond 0x8000000000000000.
  if (t >= 0x8000000000000000ULL) return false;
  // Sub-second ticks are dropped. Example: t = 116444736000000000 with offset 3600 gives
  // 11644477200 seconds, day 134774, rest 3600, hence 1970-01-01 01:00:00.
  std::int64_t seconds = static_cast<std::int64_t>(t / kTicksPerSecond) + CurrentUtcOffsetSeconds();
  if (seconds < 0) seconds = 0;  // the offset cannot move a time before 1601
  const std::int64_t days = seconds / 86400;
  const std::int64_t rest = seconds % 86400;
  // kEpochDifferenceSeconds is a whole number of days, so subtracting its day count turns days
  // since 1601 into days since 1970.
  CivilFromDays(days - kEpochDifferenceSeconds / 86400, out.year, out.month, out.day);
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest / 60 % 60);
  out.second = static_cast<int>(rest % 60);
  return true;
}

bool CalendarToLocalFields(std::int64_t t, LocalFields& out) {
  std::time_t value = static_cast<std::time_t>(t);
  std::tm local{};
  if (!localtime_r(&value, &local)) return false;
  out.year = local.tm_year + 1900;
  out.month = local.tm_mon + 1;
  out.day = local.tm_mday;
  out.hour = local.tm_hour;
  out.minute = local.tm_min;
  out.second = local.tm_sec;
  return true;
}

std::int64_t LocalFieldsToCalendar(const LocalFields& fields) {
  std::tm local{};
  local.tm_year = fields.year - 1900;
  local.tm_mon = fields.month - 1;
  local.tm_mday = fields.day;
  local.tm_hour = fields.hour;
  local.tm_min = fields.minute;
  local.tm_sec = fields.second;
  // -1 lets mktime choose the daylight-saving state; mktime carries out-of-range fields into the
  // next unit.
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

namespace {

bool SameFields(const LocalFields& a, const LocalFields& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

// Replaces fields with the local time mktime lands on, so a time in a gap or a date such as 31
// February comes back moved; on failure fields stay untouched.
bool RoundTrip(LocalFields& fields) {
  const std::int64_t t = LocalFieldsToCalendar(fields);
  LocalFields back;
  if (!CalendarToLocalFields(t, back)) return false;
  // mktime's -1 is also one valid second (1969-12-31 23:59:59 UTC): it failed unless it
  // names the same fields.
  if (t == -1 && !SameFields(back, fields)) return false;
  fields = back;
  return true;
}

// True when every second of the fields' local hour names itself: the hour's first and last
// second survive the round trip and lie 3599 seconds apart.
bool IsRegularHour(const LocalFields& fields) {
  LocalFields first = fields;
  first.minute = first.second = 0;
  LocalFields last = fields;
  last.minute = last.second = 59;
  const std::int64_t t0 = LocalFieldsToCalendar(first);
  const std::int64_t t1 = LocalFieldsToCalendar(last);
  LocalFields back0, back1;
  // A t0 of -1 counts as failure; a first or last second that does not map back to itself, as in a
  // gap or on 31 February, makes the hour irregular.
  return t0 != -1 && t1 - t0 == 3599 && CalendarToLocalFields(t0, back0) && SameFields(back0, first) &&
         CalendarToLocalFields(t1, back1) && SameFields(back1, last);
}

bool IsRegularHourCached(const LocalFields& fields) {
  struct Slot {
    std::int64_t key = -1;
    bool regular = false;
  };
  thread_local std::array<Slot, 1024> cache;
  thread_local std::string cachedZone;
  const char* zone = std::getenv("TZ");
  const std::string_view zoneText = zone ? zone : "\x01unset";
  if (zoneText != cachedZone) {
    cache.fill(Slot{});
    cachedZone = zoneText;
  }
  // Packs the fields with room for a month below 16 and a day and hour below 32; 2024-03-10 hour 2
  // gives 33164610, slot 322. Hours sharing a slot just recompute on a mismatch.
  const std::int64_t key = ((static_cast<std::int64_t>(fields.year) * 16 + fields.month) * 32 + fields.day) * 32 + fields.hour;
  Slot& slot = cache[static_cast<std::uint64_t>(key) % cache.size()];
  if (slot.key != key) slot = Slot{key, IsRegularHour(fields)};
  return slot.regular;
}

}  // namespace

bool NormalizeLocalFields(LocalFields& fields) {
  const bool plain = fields.month >= 1 && fields.month <= 12 && fields.day >= 1 && fields.day <= 31 &&
                     fields.hour >= 0 && fields.hour <= 23 && fields.minute >= 0 && fields.minute <= 59 &&
                     fields.second >= 0 && fields.second <= 59;
  // The fast path leaves fields unchanged; any out-of-range field takes the full round trip.
  if (plain && IsRegularHourCached(fields)) return true;
  return RoundTrip(fields);
}

std::int64_t CurrentCalendarTime() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace veskaro::platform
