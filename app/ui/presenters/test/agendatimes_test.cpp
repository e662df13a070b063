/*
 * Checks which time counts as now, and from when a meeting may be started: by the organizer
 * whenever they like, by others from 30 minutes before the start.
 */
#include <gtest/gtest.h>

#include <optional>

#include "meetingpresenters/agendatimes.h"

namespace agendatimes_test {

namespace mp = meetingpresenters;

constexpr int64_t kStart = 1'800'000'000;

TEST(AgendaTimes, NowIsThePlatformsTimeUnlessItHasNone) {
  EXPECT_EQ(mp::agendaNow(kStart, kStart + 5000), kStart);
  // 0 stands for no platform time, and the second argument is used instead.
  EXPECT_EQ(mp::agendaNow(0, kStart + 5000), kStart + 5000);
}

TEST(AgendaTimes, WhoMayStartWhen) {
  struct Case {
    const char* name;
    bool organizer;
    std::optional<int64_t> start;
    int64_t now;
    bool allowed;
    std::optional<int64_t> recheck;
  };
  // A recheck is given only where waiting changes the answer, at kStart - 1800. An unreadable
  // start stays refused for others, so it has none.
  const Case cases[] = {
      {"31 minutes ahead", false, kStart, kStart - 31 * 60, false, kStart - 1800},
      {"30 minutes ahead", false, kStart, kStart - 30 * 60, true, std::nullopt},
      {"started", false, kStart, kStart + 60, true, std::nullopt},
      {"organizer a day ahead", true, kStart, kStart - 86400, true, std::nullopt},
      {"unreadable start", false, std::nullopt, kStart, false, std::nullopt},
      {"organizer, unreadable start", true, std::nullopt, kStart, true, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mp::agendaStartAllowed(c.organizer, c.start, c.now), c.allowed) << c.name;
    EXPECT_EQ(mp::agendaStartRecheckAt(c.organizer, c.start, c.now), c.recheck) << c.name;
  }
}

}  // namespace agendatimes_test
