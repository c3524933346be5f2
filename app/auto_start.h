#pragma once
// The automatic-start decision taken once at start-up, after the settings are loaded.
#include <cstdint>

#include "config/app_settings.h"

namespace veskaro::app {

enum class AutoStartAction {
  kNone,   // no automatic start; the program opens as usual
  kStart,  // start a run shortly after start-up
  kClose,  // the day's run is not due: close at once (the shutdown sequence still runs)
};

struct AutoStartDecision {
  AutoStartAction action = AutoStartAction::kNone;
  // The value tAutoStartDone is to take (changed only when a once-a-day start is granted).
  std::int64_t tAutoStartDone = 0;
};

// Pure function of the settings and the current time (seconds since 1970, local time by TZ).
// With bEveryTime 0 the day's target is today's date at tAutoStart's local hour and minute and
// now's second; a start is granted when the last recorded run lies before the target, or when
// the clock is behind the recorded run. A run recorded exactly at the target counts as the
// day's run, so a start at 12:00:00 after a run at 08:30:00 closes.
// A time whose local breakdown fails gives no automatic start.
AutoStartDecision DecideAutoStart(const config::AppSettings& settings, std::int64_t now);

}  // namespace veskaro::app
