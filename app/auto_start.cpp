/*
 * Turns the auto-start settings and the current time into one of three actions. The recorded start
 * time passes through unchanged, except when a once-a-day start is granted, when it becomes now.
 */
#include "app/auto_start.h"

#include "platform/filetime.h"

namespace veskaro::app {

AutoStartDecision DecideAutoStart(const config::AppSettings& settings, std::int64_t now) {
  AutoStartDecision decision{AutoStartAction::kNone, settings.tAutoStartDone};
  if (settings.AutoStart != 1) return decision;
  if (settings.bEveryTime != 0) {
    decision.action = AutoStartAction::kStart;
    return decision;
  }

  platform::LocalFields today;
  platform::LocalFields startTime;
  if (!platform::CalendarToLocalFields(now, today) ||
      !platform::CalendarToLocalFields(settings.tAutoStart, startTime)) {
    return decision;
  }
  platform::LocalFields targetFields = today;
  targetFields.hour = startTime.hour;
  targetFields.minute = startTime.minute;
  targetFields.second = today.second;
  const std::int64_t target = platform::LocalFieldsToCalendar(targetFields);
  if (target == -1) return decision;

  const std::int64_t done = settings.tAutoStartDone;
  // Close when today's target is still ahead, or when a run already lies at or after the target
  // and not in the future. Example: with target 08:30, a run at 09:00 today and now 12:00, this
  // closes; a run recorded yesterday gives a start.
  if (now < target || (done >= target && now >= done)) {
    decision.action = AutoStartAction::kClose;
    return decision;
  }
  // Not yet run before today's target, or the clock is behind the recorded start.
  decision.action = AutoStartAction::kStart;
  decision.tAutoStartDone = now;
  return decision;
}

}  // namespace veskaro::app
