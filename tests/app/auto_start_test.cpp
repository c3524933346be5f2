/*
 * Checks DecideAutoStart, which turns the auto-start settings and the current calendar time into
 * an action and a run time to record. Each test pins the process time zone with ZoneGuard, so
 * local-time fields map to fixed calendar seconds. It then builds settings with OnceADay or by
 * hand and compares both the action and tAutoStartDone. The once-a-day cases walk the edges around
 * the start time. The other tests cover the every-start switch, the AutoStart values 0, 2 and -1,
 * and a start time that stays local across a daylight-saving change.
 */
#include "app/auto_start.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/filetime.h"

namespace veskaro::app {
namespace {

// Sets TZ for one test and afterwards restores the previous value, or removes TZ if there was
// none, so later tests see the zone they began with. tzset after each change makes the C library
// reread TZ before the next local-time conversion.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    const char* old = std::getenv("TZ");
    // The text is copied into saved_ at once, because the pointer getenv returned may no longer be
    // valid after the setenv below.
    if (old) saved_ = old, hadOld_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (hadOld_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string saved_;
  bool hadOld_ = false;
};

// Converts in whatever zone the current ZoneGuard has set, so a test sets the zone before calling
// it; otherwise the values follow the machine's TZ.
std::int64_t Local(int year, int month, int day, int hour, int minute, int second) {
  return platform::LocalFieldsToCalendar({year, month, day, hour, minute, second});
}

// Auto start on and every-start off, so only the once-a-day rule applies; done is the last
// recorded run.
config::AppSettings OnceADay(std::int64_t done) {
  config::AppSettings s;
  s.AutoStart = 1;
  s.bEveryTime = 0;
  // Only the local hour and minute count: another day and a second of 45 must not matter.
  s.tAutoStart = Local(2001, 5, 6, 8, 30, 45);
  s.tAutoStartDone = done;
  return s;
}

struct Case {
  const char* name;
  std::int64_t done;
  std::int64_t now;
  AutoStartAction action;
};

TEST(AutoStartTest, OnceADayRuleAtTheEdges) {
  ZoneGuard zone("Asia/Tokyo");
  const std::int64_t yesterday = Local(2024, 3, 4, 8, 30, 0);
  // Worked example for the pair with a run at 08:30:10: at 08:31:40 the target is 08:30:40, after
  // the run, so it starts; at 08:31:05 the target is 08:30:05, before the run, so it closes. A now
  // earlier than the recorded run also starts.
  const Case cases[] = {
      {"one second before the start time", yesterday, Local(2024, 3, 5, 8, 29, 59), AutoStartAction::kClose},
      {"at the start time, last run yesterday", yesterday, Local(2024, 3, 5, 8, 30, 0), AutoStartAction::kStart},
      {"12:00:00 the same day", Local(2024, 3, 5, 8, 30, 0), Local(2024, 3, 5, 12, 0, 0), AutoStartAction::kClose},
      // The target's second is now's: 12:00:15 aims at 08:30:15, after the run at 08:30:00.
      {"12:00:15 the same day", Local(2024, 3, 5, 8, 30, 0), Local(2024, 3, 5, 12, 0, 15), AutoStartAction::kStart},
      {"08:31:40 after a run at 08:30:10", Local(2024, 3, 5, 8, 30, 10), Local(2024, 3, 5, 8, 31, 40),
       AutoStartAction::kStart},
      {"08:31:05 after a run at 08:30:10", Local(2024, 3, 5, 8, 30, 10), Local(2024, 3, 5, 8, 31, 5),
       AutoStartAction::kClose},
      {"next day, 08:30:05", Local(2024, 3, 5, 8, 30, 10), Local(2024, 3, 6, 8, 30, 5), AutoStartAction::kStart},
      {"clock set back behind the recorded run", Local(2024, 3, 5, 10, 0, 0), Local(2024, 3, 5, 9, 0, 0),
       AutoStartAction::kStart},
      {"never run before", 0, Local(2024, 3, 5, 23, 59, 59), AutoStartAction::kStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AutoStartDecision d = DecideAutoStart(OnceADay(c.done), c.now);
    EXPECT_EQ(d.action, c.action);
    // Recorded when granted, untouched otherwise.
    EXPECT_EQ(d.tAutoStartDone, c.action == AutoStartAction::kStart ? c.now : c.done);
  }
}

TEST(AutoStartTest, EveryStartAndOffSwitch) {
  ZoneGuard zone("Asia/Tokyo");
  const std::int64_t now = Local(2024, 3, 5, 7, 0, 0);  // before the start time: every start ignores it
  // The recorded run lies 100 seconds in the future. With every start on, the decision still
  // starts and leaves that value as it was, whereas the once-a-day rule records now.
  config::AppSettings s = OnceADay(now + 100);
  s.bEveryTime = 1;
  AutoStartDecision d = DecideAutoStart(s, now);
  EXPECT_EQ(d.action, AutoStartAction::kStart);
  EXPECT_EQ(d.tAutoStartDone, now + 100);

  // With AutoStart 0, 2 or -1 there is no action, even with every start still on.
  for (int autoStart : {0, 2, -1}) {
    s.AutoStart = autoStart;
    EXPECT_EQ(DecideAutoStart(s, now).action, AutoStartAction::kNone) << autoStart;
  }
}

TEST(AutoStartTest, StartTimeIsLocalAcrossDaylightSaving) {
  ZoneGuard zone("Europe/Berlin");
  config::AppSettings s;
  s.AutoStart = 1;
  s.bEveryTime = 0;
  s.tAutoStart = Local(2024, 1, 10, 8, 30, 0);  // set in winter (UTC+1)
  // The last run was the day before, so only the local time of day decides.
  s.tAutoStartDone = Local(2024, 7, 9, 8, 30, 0);
  // In summer (UTC+2) 08:30 local is still the start time.
  EXPECT_EQ(DecideAutoStart(s, Local(2024, 7, 10, 8, 29, 59)).action, AutoStartAction::kClose);
  EXPECT_EQ(DecideAutoStart(s, Local(2024, 7, 10, 8, 30, 0)).action, AutoStartAction::kStart);
}

}  // namespace
}  // namespace veskaro::app
