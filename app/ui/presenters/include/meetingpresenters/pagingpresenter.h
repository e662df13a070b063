#pragma once
// Paging of the small-video list and of the gallery: the wheel's steps with
// their 0.5 s lock, the arrows after a page turn, the stream a clicked row of
// the list stands for, and the list's place under its reveal button.
// Plain values; times are milliseconds of the caller's clock.

#include <cstdint>

namespace meetingpresenters {

// A wheel step is followed by this long a lock against repeats.
inline constexpr int64_t kWheelLockMs = 500;

// The way a wheel event turns the pages: a positive vertical delta means the
// next page, a negative one the previous page, zero nothing.
enum class WheelDirection { kNone, kNext, kPrevious };
WheelDirection wheelDirectionOfDelta(double deltaY);

// The page turn a step asks for.
enum class PageTurn { kNone, kPrevious, kNext };

struct WheelStep {
  bool takesLock = false;  // the lock is taken (also when no page turns)
  PageTurn turn = PageTurn::kNone;
};

// The small-video list's wheel step (pageUp: towards the previous page).
// Fewer than two pages, or the lock held: nothing, and no lock taken. On the
// first page only the next page, on the last only the previous one.
WheelStep listWheelStep(int32_t totalPages, int32_t currentPage, bool pageUp, bool locked);

// The gallery's wheel step, the pointer over the gallery: the lock held
// gives nothing; otherwise the lock is taken whatever the pages, and with
// two pages or more the delta turns a page (not past either end).
WheelStep galleryWheelStep(int32_t totalPages, int32_t currentPage, double deltaY, bool locked);

// The enabled states of the two page arrows after a turn.
struct PageArrows {
  bool previous = false;
  bool next = false;
  bool operator==(const PageArrows& o) const { return previous == o.previous && next == o.next; }
};
PageArrows arrowsAfterPreviousPage(int32_t newPage);
PageArrows arrowsAfterNextPage(int32_t newPage, int32_t totalPages);

// The wheel lock on the caller's clock: taken by a step, free again
// kWheelLockMs later.
class WheelLock {
 public:
  bool isHeld(int64_t nowMs) const { return taken_ && nowMs < takenAt_ + kWheelLockMs; }
  // Takes the lock when it is free; false (and nothing changes) when held.
  bool tryTake(int64_t nowMs);
  void release() { taken_ = false; }

 private:
  bool taken_ = false;
  int64_t takenAt_ = 0;
};

// What a clicked row of the small-video list stands for (the ordinary list:
// no forced broadcast, the local stream not in the big video).
struct RowChoice {
  bool isLocal = false;      // row 0 of page 0: this terminal's own stream
  int64_t displayIndex = 0;  // else: the index in the page's display list
  bool operator==(const RowChoice& o) const { return isLocal == o.isLocal && displayIndex == o.displayIndex; }
};
// vmpPublished: a composite picture is published with a mode (its row 0 is
// the picture, not the local stream, unless this terminal is in the
// audience).
RowChoice rowChoice(int64_t row, int32_t currentPage, bool vmpPublished, bool audience);

// The list's frame when it opens under its reveal button: its top left at
// the button's top left, its size kept (origin top left, y downwards).
struct PagingRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PagingRect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};
PagingRect listFrameAtRevealButton(const PagingRect& button, int32_t listWidth, int32_t listHeight);

}  // namespace meetingpresenters
