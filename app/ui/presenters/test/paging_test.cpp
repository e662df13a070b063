/*
 * Checks paging decisions as plain calls on values: which way a wheel delta points, whether a
 * wheel event takes the lock or turns a page, which arrows stay lit, which stream a row shows and
 * where the list opens. Three suites share one shape: a case struct, a fixture parameterized with
 * it, a TEST_P body and a table of rows. The list and gallery suites pass the lock's state in as a
 * bool, so its timing is tested apart, on a WheelLock fed explicit times.
 */
#include <gtest/gtest.h>

#include <string>

#include "meetingpresenters/pagingpresenter.h"

namespace pagingpresenter_test_local {

using meetingpresenters::PageTurn;
using meetingpresenters::WheelDirection;

TEST(PagingPresenterWheel, APositiveDeltaMeansTheNextPage) {
  // The sign alone decides. The -0.1 guards against cutting the delta to an integer first, which
  // would turn a slow scroll into kNone.
  EXPECT_EQ(meetingpresenters::wheelDirectionOfDelta(1.0), WheelDirection::kNext);
  EXPECT_EQ(meetingpresenters::wheelDirectionOfDelta(-0.1), WheelDirection::kPrevious);
  EXPECT_EQ(meetingpresenters::wheelDirectionOfDelta(0.0), WheelDirection::kNone);
}

// One row of the list's table: four inputs, then the two expected results. Rows are filled by
// position, so a field moved here silently changes what they mean wherever the types still
// convert.
struct PagingPresenterListCase {
  // Becomes part of the test's name through the lambda at the end of the table, so it must be
  // unique there and hold no spaces or punctuation.
  const char* name;
  int total;
  // Counts from zero: with a total of 3 the last page is 2.
  int current;
  bool pageUp;
  bool locked;
  bool takesLock;
  PageTurn turn;
};

class PagingPresenterListWheel : public ::testing::TestWithParam<PagingPresenterListCase> {};

TEST_P(PagingPresenterListWheel, StepAndLock) {
  const PagingPresenterListCase& c = GetParam();
  const meetingpresenters::WheelStep step = meetingpresenters::listWheelStep(c.total, c.current, c.pageUp, c.locked);
  // The lock and the turn are compared apart because one can come without the other: page up on
  // page 0 of 3 takes the lock and turns nothing.
  EXPECT_EQ(step.takesLock, c.takesLock);
  EXPECT_EQ(step.turn, c.turn);
}

// With no page or a single one the list leaves the lock alone, and a locked strip of 3 pages does
// nothing. Otherwise the lock is taken even at an end, where there is no page to turn to.
INSTANTIATE_TEST_SUITE_P(
    Cases, PagingPresenterListWheel,
    ::testing::Values(PagingPresenterListCase{"onePageNoLock", 1, 0, false, false, false, PageTurn::kNone},
                      PagingPresenterListCase{"noPageNoLock", 0, 0, true, false, false, PageTurn::kNone},
                      PagingPresenterListCase{"lockedNothing", 3, 1, false, true, false, PageTurn::kNone},
                      PagingPresenterListCase{"firstPageDown", 3, 0, false, false, true, PageTurn::kNext},
                      PagingPresenterListCase{"firstPageUpLockOnly", 3, 0, true, false, true, PageTurn::kNone},
                      PagingPresenterListCase{"lastPageUp", 3, 2, true, false, true, PageTurn::kPrevious},
                      PagingPresenterListCase{"lastPageDownLockOnly", 3, 2, false, false, true, PageTurn::kNone},
                      PagingPresenterListCase{"middleUp", 3, 1, true, false, true, PageTurn::kPrevious},
                      PagingPresenterListCase{"middleDown", 3, 1, false, false, true, PageTurn::kNext}),
    [](const ::testing::TestParamInfo<PagingPresenterListCase>& info) { return std::string(info.param.name); });

struct PagingPresenterGalleryCase {
  const char* name;
  int total;
  int current;
  // A positive delta leads to the next page and a negative one to the previous. Its size does not
  // matter in these rows: 1.0 and 2.0 both turn by kNext.
  double deltaY;
  bool locked;
  bool takesLock;
  PageTurn turn;
};

class PagingPresenterGalleryWheel : public ::testing::TestWithParam<PagingPresenterGalleryCase> {};

TEST_P(PagingPresenterGalleryWheel, StepAndLock) {
  const PagingPresenterGalleryCase& c = GetParam();
  const meetingpresenters::WheelStep step = meetingpresenters::galleryWheelStep(c.total, c.current, c.deltaY, c.locked);
  EXPECT_EQ(step.takesLock, c.takesLock);
  EXPECT_EQ(step.turn, c.turn);
}

// Unlike the list, the gallery takes the lock in each unlocked row, even for a zero delta. Only
// the locked row leaves it alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, PagingPresenterGalleryWheel,
    ::testing::Values(PagingPresenterGalleryCase{"locked", 3, 1, 1.0, true, false, PageTurn::kNone},
                      // The gallery takes the lock even with one page.
                      PagingPresenterGalleryCase{"onePageLockOnly", 1, 0, 1.0, false, true, PageTurn::kNone},
                      PagingPresenterGalleryCase{"firstRight", 2, 0, 2.0, false, true, PageTurn::kNext},
                      PagingPresenterGalleryCase{"firstLeftNothing", 2, 0, -2.0, false, true, PageTurn::kNone},
                      PagingPresenterGalleryCase{"lastLeft", 2, 1, -2.0, false, true, PageTurn::kPrevious},
                      PagingPresenterGalleryCase{"lastRightNothing", 2, 1, 2.0, false, true, PageTurn::kNone},
                      PagingPresenterGalleryCase{"middleRight", 3, 1, 1.0, false, true, PageTurn::kNext},
                      PagingPresenterGalleryCase{"middleLeft", 3, 1, -1.0, false, true, PageTurn::kPrevious},
                      PagingPresenterGalleryCase{"zeroDelta", 3, 1, 0.0, false, true, PageTurn::kNone}),
    [](const ::testing::TestParamInfo<PagingPresenterGalleryCase>& info) { return std::string(info.param.name); });

TEST(PagingPresenterArrows, AfterATurn) {
  using meetingpresenters::PageArrows;
  // The page passed in is the one reached by the turn, and the pair is previous, then next.
  // Reaching 0 darkens previous; reaching 2 of 3 darkens next. Going back needs no total, since a
  // page was just left behind.
  EXPECT_EQ(meetingpresenters::arrowsAfterPreviousPage(0), (PageArrows{false, true}));
  EXPECT_EQ(meetingpresenters::arrowsAfterPreviousPage(1), (PageArrows{true, true}));
  EXPECT_EQ(meetingpresenters::arrowsAfterNextPage(1, 3), (PageArrows{true, true}));
  EXPECT_EQ(meetingpresenters::arrowsAfterNextPage(2, 3), (PageArrows{true, false}));
}

TEST(PagingPresenterLock, EventsPointTwoApartTurnOnceAndPointSixTurnsTheNext) {
  meetingpresenters::WheelLock lock;
  int turns = 0;
  // The take at 0 succeeds, the one at 200 is refused and the one at 600 succeeds. The refused try
  // must not prolong the hold: counted from 200 it would last until 700 and swallow the event at
  // 600.
  for (int64_t t : {int64_t{0}, int64_t{200}, int64_t{600}}) {
    if (lock.tryTake(t)) ++turns;
  }
  EXPECT_EQ(turns, 2);
  // The hold lasts 500 from the take at 600, with its end excluded: still held at 1099, free at
  // 1100.
  EXPECT_TRUE(lock.isHeld(1099));
  EXPECT_FALSE(lock.isHeld(1100));
  lock.release();
  EXPECT_FALSE(lock.isHeld(700));
  // Without the release this take would fail, since the hold from 600 would run on to 1100.
  EXPECT_TRUE(lock.tryTake(700));
}

// In these rows the expected display is row plus page, plus one more when vmp is set without
// audience. For example, row 1 on page 1 with vmp gives 1 + 1 + 1 = 3.
struct PagingPresenterRowCase {
  const char* name;
  int64_t row;
  int page;
  bool vmp;
  bool audience;
  bool local;
  int64_t display;
};

class PagingPresenterRows : public ::testing::TestWithParam<PagingPresenterRowCase> {};

TEST_P(PagingPresenterRows, TheDisplayStreamOfARow) {
  const PagingPresenterRowCase& c = GetParam();
  const meetingpresenters::RowChoice choice = meetingpresenters::rowChoice(c.row, c.page, c.vmp, c.audience);
  EXPECT_EQ(choice.isLocal, c.local);
  // The index is compared only for a row that is not local, so the 0 in the table's first row is a
  // filler.
  if (!c.local) EXPECT_EQ(choice.displayIndex, c.display);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PagingPresenterRows,
    ::testing::Values(PagingPresenterRowCase{"rowZeroPageZeroIsLocal", 0, 0, false, false, true, 0},
                      PagingPresenterRowCase{"rowTwoPageZero", 2, 0, false, false, false, 2},
                      PagingPresenterRowCase{"rowTwoPageOne", 2, 1, false, false, false, 3},
                      PagingPresenterRowCase{"rowZeroPageOne", 0, 1, false, false, false, 1},
                      PagingPresenterRowCase{"vmpRowZero", 0, 0, true, false, false, 1},
                      PagingPresenterRowCase{"vmpAudienceRowZero", 0, 0, true, true, false, 0},
                      PagingPresenterRowCase{"vmpRowOnePageOne", 1, 1, true, false, false, 3}),
    [](const ::testing::TestParamInfo<PagingPresenterRowCase>& info) { return std::string(info.param.name); });

TEST(PagingPresenterPlace, TheListOpensWithItsTopAtTheButtonsTop) {
  // A button at (1200, 500) 40 x 100 and a list of 180 x 400, origin lower
  // left in a 1000 high parent: the list at (1200, 200). Top left, y down:
  // both tops at 1000 - 600 = 400.
  const meetingpresenters::PagingRect button{1200, 400, 40, 100};
  // Only the size changes: x 1200 and y 400 carry over from the button, while 40 x 100 gives way
  // to 180 x 400. With y pointing down, equal tops mean equal y, so no height enters the sum.
  EXPECT_EQ(meetingpresenters::listFrameAtRevealButton(button, 180, 400),
            (meetingpresenters::PagingRect{1200, 400, 180, 400}));
}

}  // namespace pagingpresenter_test_local
