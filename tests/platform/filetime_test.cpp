/*
 * Checks the file-time helpers: conversion from Unix seconds to ticks and to local calendar
 * fields, the split into 32-bit halves and the unset test, and normalization of out-of-range or
 * skipped local times in several zones.
 */
#include "platform/filetime.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace veskaro::platform {
namespace {

class FileTimeTest : public ::testing::Test {
 protected:
  // Each test starts in Tokyo, UTC+9 without daylight saving; tzset makes the C library reread TZ
  // before converting.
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
  // Tick 1 falls in the first hour of 1601 UTC, and Tokyo's nine hours push it to hour 9.
  EXPECT_EQ(f.hour, 9);
}

TEST_F(FileTimeTest, CalendarRoundTrip) {
  LocalFields f;
  ASSERT_TRUE(CalendarToLocalFields(1709590089, f));
  EXPECT_EQ(f.hour, 7);
  EXPECT_EQ(LocalFieldsToCalendar(f), 1709590089);
}

TEST_F(FileTimeTest, NormalizeLocalFieldsAsMktimeAndBack) {
  struct Case {
    const char* zone;
    LocalFields in;
    LocalFields out;
  };
  // 2024 is a leap year, so February 30 is one day past the 29th, which is March 1. A time inside
  // a spring gap moves forward by the gap, one hour in Berlin and half an hour on Lord Howe, while
  // the first time after the gap stays as it is.
  const Case cases[] = {
      {"Asia/Tokyo", {2024, 3, 5, 7, 8, 9}, {2024, 3, 5, 7, 8, 9}},
      {"Asia/Tokyo", {2024, 2, 30, 0, 0, 0}, {2024, 3, 1, 0, 0, 0}},              // no such day
      {"Europe/Berlin", {2024, 3, 31, 2, 30, 0}, {2024, 3, 31, 3, 30, 0}},        // in the spring gap
      {"Europe/Berlin", {2024, 3, 31, 3, 30, 0}, {2024, 3, 31, 3, 30, 0}},
      {"Australia/Lord_Howe", {2024, 10, 6, 2, 15, 0}, {2024, 10, 6, 2, 45, 0}},  // half-hour gap
      {"Australia/Lord_Howe", {2024, 10, 6, 2, 45, 0}, {2024, 10, 6, 2, 45, 0}},
  };
  for (const Case& c : cases) {
    // Zones are not restored here; SetUp puts Tokyo back before the next test.
    setenv("TZ", c.zone, 1);
    tzset();
    // Twice: the second answer may come from what the first one learnt about the hour.
    for (int pass = 0; pass < 2; ++pass) {
      LocalFields f = c.in;
      ASSERT_TRUE(NormalizeLocalFields(f)) << c.zone;
      EXPECT_EQ(f.year * 10000 + f.month * 100 + f.day, c.out.year * 10000 + c.out.month * 100 + c.out.day) << c.zone;
      EXPECT_EQ(f.hour * 10000 + f.minute * 100 + f.second, c.out.hour * 10000 + c.out.minute * 100 + c.out.second)
          << c.zone << " " << c.in.hour << ":" << c.in.minute;
    }
  }
}

}  // namespace
}  // namespace veskaro::platform
