#pragma once
// PackedDate: year × 65536 + month × 256 + day, bit 31 set for "on or before" (以前).
#include <cstdint>

namespace veskaro::config {

using PackedDate = std::uint32_t;

inline constexpr PackedDate kBeforeBit = 0x80000000u;

inline constexpr PackedDate PackDate(int year, int month, int day) {
  return (static_cast<PackedDate>(year) << 16) | (static_cast<PackedDate>(month) << 8) |
         static_cast<PackedDate>(day);
}
inline constexpr bool IsBefore(PackedDate d) { return (d & kBeforeBit) != 0; }
inline constexpr PackedDate DateOnly(PackedDate d) { return d & ~kBeforeBit; }
inline constexpr int YearOf(PackedDate d) { return static_cast<int>((d >> 16) & 0x7FFF); }
inline constexpr int MonthOf(PackedDate d) { return static_cast<int>((d >> 8) & 0xFF); }
inline constexpr int DayOf(PackedDate d) { return static_cast<int>(d & 0xFF); }

// An entry dated `entryDate` (packed, no direction bit) meets `condition`.
inline constexpr bool DatePasses(PackedDate entryDate, PackedDate condition) {
  return IsBefore(condition) ? entryDate <= DateOnly(condition) : entryDate >= condition;
}

}  // namespace veskaro::config
