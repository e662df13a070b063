/*
 * Runs agendaHoverButtons over a table of meetings and compares the recheckAt it returns with the
 * expected moment. Times are whole seconds, and the cases place now at or before one fixed start.
 * A row that expects nullopt says that the passing of time will not change the button.
 */
#include <gtest/gtest.h>

#include <optional>

#include "meetingpresenters/agendalistpresenter.h"

namespace review_agendalist_test {

namespace mp = meetingpresenters;

constexpr int64_t kReviewStart = 1'800'000'000;

// When a join button under the pointer opens by itself: only a button the
// 30-minute limit keeps closed, at start - 1800 s.
TEST(ReviewAglHover, DisabledJoinButtonOpensAtTheLimit) {
  struct Case {
    const char* name;
    bool video;
    uint32_t status;
    bool organizer;
    std::optional<int64_t> start;
    int64_t now;
    std::optional<int64_t> recheckAt;
  };
  // 1800000000 - 1800 = 1799998200. The rows before the limit share this value, because it follows
  // from the start and not from now.
  const std::optional<int64_t> opens = kReviewStart - 1800;
  const Case cases[] = {
      {"31 minutes before, another organizer", true, 1, false, kReviewStart, kReviewStart - 31 * 60, opens},
      {"1801 s before", true, 1, false, kReviewStart, kReviewStart - 1801, opens},
      {"exactly 30 minutes before: open already", true, 1, false, kReviewStart, kReviewStart - 1800, std::nullopt},
      {"organizer a day before", true, 1, true, kReviewStart, kReviewStart - 86400, std::nullopt},
      {"unreadable start stays closed", true, 1, false, std::nullopt, kReviewStart, std::nullopt},
      {"in progress", true, 2, false, kReviewStart, kReviewStart - 86400, std::nullopt},
      {"other status", true, 5, false, kReviewStart, kReviewStart - 86400, std::nullopt},
      {"not video", false, 1, false, kReviewStart, kReviewStart - 86400, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mp::AgendaHoverButtons b = mp::agendaHoverButtons(c.video, c.status, c.organizer, c.start, c.now);
    EXPECT_EQ(b.recheckAt, c.recheckAt);
    // A set recheckAt must go with a closed button; nullopt fits an open one as well as one that
    // stays closed.
    if (b.recheckAt) EXPECT_FALSE(b.joinEnabled);
  }
}

}  // namespace review_agendalist_test
