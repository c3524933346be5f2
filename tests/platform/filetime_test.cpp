#include "platform/filetime.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace veskaro::platform {
namespace {

class FileTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
  }
};

TEST_F(FileTimeTest, UnixToFileTimeAndLocalFields) {
  // 2024-03-04 22:08:09 UTC is 2024-03-05 07:08:09 in Tokyo.
  const FileTime t = FileTimeFromUnix(1709590089, 500);
  LocalFields f;
  ASSERT_TRUE(FileTimeToLocalFields(t, f));
  EXPECT_EQ(f.year, 2024);
  EXPECT_EQ(f.month, 3);
  EXPECT_EQ(f.day, 5);
  EXPECT_EQ(f.hour, 7);
  EXPECT_EQ(f.minute, 8);
  EXPECT_EQ(f.second, 9);
  EXPECT_EQ(FileTimeFromUnix(0, 0), 116444736000000000ULL);
}

TEST_F(FileTimeTest, UnsetAndHalves) {
  EXPECT_TRUE(IsUnsetFileTime(0));
  EXPECT_TRUE(IsUnsetFileTime(FromHalves(1, 0xFFFFFFFF)));  // halves add up to 0 mod 2^32
  EXPECT_FALSE(IsUnsetFileTime(FromHalves(0, 1)));
  EXPECT_EQ(HighHalf(0x123456789ULL), 1u);
  EXPECT_EQ(LowHalf(0x123456789ULL), 0x23456789u);
}

TEST_F(FileTimeTest, Year1601ShowsLocalOffset) {
  LocalFields f;
  ASSERT_TRUE(FileTimeToLocalFields(1, f));
  EXPECT_EQ(f.year, 1601);
  EXPECT_EQ(f.hour, 9);
}

TEST_F(FileTimeTest, CalendarRoundTrip) {
  LocalFields f;
  ASSERT_TRUE(CalendarToLocalFields(1709590089, f));
  EXPECT_EQ(f.hour, 7);
  EXPECT_EQ(LocalFieldsToCalendar(f), 1709590089);
}

}  // namespace
}  // namespace veskaro::platform
