/*
 * Checks the text forms the list writer prints: decimal numbers, two-digit padding, calendar and
 * entry times, and the attribute column. The fixture pins the time zone so local times stay fixed.
 * FormatEntryTime turns file times into the same calendar text as FormatTime and falls back to
 * "(unknown)" for times that cannot be converted. AttributeText reads both the attribute bits and
 * the stream id of an entry node.
 */
#include "output/field_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

#include "scan/entry_node.h"

namespace veskaro::output {
namespace {

class FieldFormatTest : public ::testing::Test {
 protected:
  // Local times in the expectations are Tokyo times, nine hours ahead of UTC; tzset makes the new
  // TZ take effect.
  void SetUp() override {
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
  }
};

TEST_F(FieldFormatTest, Numbers) {
  EXPECT_EQ(FormatDecimal64(0), "0");
  EXPECT_EQ(FormatDecimal64(4294967296ULL), "4294967296");
  EXPECT_EQ(FormatDecimal64(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(FormatDecimal32(0), "0");
  EXPECT_EQ(FormatDecimal32(4294967295u), "4294967295");
  struct {
    std::int32_t value;
    const char* text;
  } twoDigits[] = {{0, "00"}, {-1, "00"}, {-2147483647 - 1, "00"}, {5, "05"}, {59, "59"}, {12, "12"}, {2024, "2024"}};
  for (const auto& c : twoDigits) EXPECT_EQ(FormatTwoDigits(c.value), c.text) << c.value;
}

TEST_F(FieldFormatTest, CalendarTimes) {
  // The long form separates the date with "/" and the time with ":", joined by "_"; the short form
  // drops those separators and keeps the "_".
  EXPECT_EQ(FormatTime(1709590089, TimeForm::kLong), "2024/03/05_07:08:09");
  EXPECT_EQ(FormatTime(1709590089, TimeForm::kShort), "20240305_070809");
  EXPECT_EQ(FormatTime(1206975605, TimeForm::kShort), "20080401_000005");
  // A breakdown that fails prints every field as "00".
  EXPECT_EQ(FormatTime(std::numeric_limits<std::int64_t>::max(), TimeForm::kLong), "00/00/00_00:00:00");
  EXPECT_EQ(FormatTime(std::numeric_limits<std::int64_t>::max(), TimeForm::kShort), "000000_000000");
}

TEST_F(FieldFormatTest, EntryTimes) {
  const platform::FileTime t2024 = platform::FileTimeFromUnix(1709590089, 0);
  struct {
    platform::FileTime time;
    const char* csv;
    const char* formatted;
  } cases[] = {
      {0, "(unknown)", "          (unknown)"},
      {platform::FromHalves(1, 0xFFFFFFFF), "(unknown)", "          (unknown)"},  // halves add up to 0
      {t2024, "2024/03/05_07:08:09", "2024/03/05_07:08:09"},
      // Year 1601: before 1900, so the calendar time 0 is shown in local time.
      {1, "1970/01/01_09:00:00", "1970/01/01_09:00:00"},
      // 1950 lies before 1970 but is a valid calendar time here: shown as it is.
      {platform::FileTimeFromUnix(-631152000, 0), "1950/01/01_09:00:00", "1950/01/01_09:00:00"},
      // One second before 1970 UTC is the one time whose calendar value is -1.
      {platform::FileTimeFromUnix(-1, 0), "1970/01/01_08:59:59", "1970/01/01_08:59:59"},
      // Beyond what Windows converts.
      {0x8000000000000000ULL, "(unknown)", "          (unknown)"},
  };
  // false asks for the plain form used in CSV output, true for the column-padded form.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatEntryTime(c.time, false), c.csv) << c.time;
    EXPECT_EQ(FormatEntryTime(c.time, true), c.formatted) << c.time;
  }
}

TEST_F(FieldFormatTest, EntryTimesUseTheOffsetInForceNow) {
  // Today's offset applies, whatever the offset was at the file's own time.
  setenv("TZ", "America/New_York", 1);
  tzset();
  // Either offset is accepted, because which one is in force today depends on when the test runs.
  const std::int64_t offset = platform::CurrentUtcOffsetSeconds();
  ASSERT_TRUE(offset == -4 * 3600 || offset == -5 * 3600);
  const platform::FileTime july = platform::FileTimeFromUnix(1720440000, 0);    // 2024-07-08 12:00 UTC
  const platform::FileTime january = platform::FileTimeFromUnix(1704715200, 0); // 2024-01-08 12:00 UTC
  // Both moments are 12:00 UTC, so an offset of −4 hours gives "08" and −5 hours gives "07" for
  // both of them, proving one offset is used for both.
  const std::string hour = offset == -4 * 3600 ? "08" : "07";
  EXPECT_EQ(FormatEntryTime(july, false), "2024/07/08_" + hour + ":00:00");
  EXPECT_EQ(FormatEntryTime(january, false), "2024/01/08_" + hour + ":00:00");
}

// One node is reused for each case, with only its attribute bits and stream id changed.
TEST_F(FieldFormatTest, AttributeTexts) {
  scan::EntryNode n;
  struct {
    std::uint8_t attributes;
    std::uint8_t stream;
    const char* text;
  } cases[] = {
      {scan::kAttrArchive, 0, "__A__"},
      {scan::kAttrDirectory, 0, "____D"},
      {scan::kAttrReadOnly | scan::kAttrHidden | scan::kAttrSystem | scan::kAttrDirectory, 0, "RH_SD"},
      {0x37, 0, "RHASD"},
      {0, 0, "_____"},
      {0, 2, "EA_DATA"},
      {0, 3, "SECURITY_DATA"},
      {0, 4, "ALTERNATE_DATA"},
      {0, 5, "LINK"},
      {0, 6, "PROPERTY_DATA"},
      {0, 7, ""},
      {0, 8, "REPARSE_DATA"},
      {0, 9, "SPARSE_BLOCK"},
      {scan::kAttrArchive, 1, ""},
  };
  for (const auto& c : cases) {
    n.dwFileAttributes = c.attributes;
    n.dwStreamId = c.stream;
    EXPECT_EQ(AttributeText(n), c.text) << int(c.attributes) << "/" << int(c.stream);
  }
}

}  // namespace
}  // namespace veskaro::output
