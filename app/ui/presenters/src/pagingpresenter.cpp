/*
 * Decides how wheel events turn pages, which arrows follow a turn, and which display a clicked row
 * means. The step functions only report whether to take the lock and which way to turn; the caller
 * passes in the lock state and acts on the result. WheelLock is the one piece with state of its
 * own, and it spaces out turns by time.
 */
#include "meetingpresenters/pagingpresenter.h"

namespace meetingpresenters {

WheelDirection wheelDirectionOfDelta(double deltaY) {
  if (deltaY > 0) return WheelDirection::kNext;
  if (deltaY < 0) return WheelDirection::kPrevious;
  return WheelDirection::kNone;
}

WheelStep listWheelStep(int32_t totalPages, int32_t currentPage, bool pageUp, bool locked) {
  WheelStep step;
  // A list with a single page leaves the lock alone, whereas galleryWheelStep takes it before
  // looking at the page count.
  if (totalPages < 2 || locked) return step;
  step.takesLock = true;
  if (currentPage <= 0) {
    // At either end the lock is taken even when no turn follows: page 2 of 3 with pageUp false
    // takes it and stays put.
    if (!pageUp) step.turn = PageTurn::kNext;
  } else if (currentPage >= totalPages - 1) {
    if (pageUp) step.turn = PageTurn::kPrevious;
  } else {
    step.turn = pageUp ? PageTurn::kPrevious : PageTurn::kNext;
  }
  return step;
}

WheelStep galleryWheelStep(int32_t totalPages, int32_t currentPage, double deltaY, bool locked) {
  WheelStep step;
  if (locked) return step;
  step.takesLock = true;
  if (totalPages < 2) return step;
  const WheelDirection direction = wheelDirectionOfDelta(deltaY);
  if (currentPage <= 0) {
    if (direction == WheelDirection::kNext) step.turn = PageTurn::kNext;
  } else if (currentPage >= totalPages - 1) {
    if (direction == WheelDirection::kPrevious) step.turn = PageTurn::kPrevious;
  } else if (direction == WheelDirection::kNext) {
    step.turn = PageTurn::kNext;
  } else if (direction == WheelDirection::kPrevious) {
    step.turn = PageTurn::kPrevious;
  }
  return step;
}

PageArrows arrowsAfterPreviousPage(int32_t newPage) {
  if (newPage == 0) return PageArrows{false, true};
  return PageArrows{true, true};
}

PageArrows arrowsAfterNextPage(int32_t newPage, int32_t totalPages) {
  // Pages count from 0, so of 3 pages the second flag goes off at page 2.
  return PageArrows{true, newPage != totalPages - 1};
}

bool WheelLock::tryTake(int64_t nowMs) {
  // A refused attempt leaves takenAt_ as it was, so a stream of wheel events does not prolong the
  // hold.
  if (isHeld(nowMs)) return false;
  taken_ = true;
  takenAt_ = nowMs;
  return true;
}

RowChoice rowChoice(int64_t row, int32_t currentPage, bool vmpPublished, bool audience) {
  RowChoice choice;
  int64_t index = row;
  if (vmpPublished) {
    if (!audience) index = row + 1;
  } else if (row == 0 && currentPage == 0) {
    choice.isLocal = true;
    return choice;
  }
  // Row 2 on page 1, published and not audience, gives 2 + 1 + 1 = 4. Pages after the first are
  // all shifted by the same one.
  choice.displayIndex = index + (currentPage != 0 ? 1 : 0);
  return choice;
}

PagingRect listFrameAtRevealButton(const PagingRect& button, int32_t listWidth, int32_t listHeight) {
  return PagingRect{button.x, button.y, listWidth, listHeight};
}

}  // namespace meetingpresenters
