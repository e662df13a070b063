// The small-video list's side of the meeting view on the real meeting
// model: wheel paging with its half-second lock, the page arrows, a clicked
// small video into the big video (the local stream, a locked remote one, a
// composite picture, a forced broadcast), the lock button, the list's
// reveal button, and the gallery's pages by wheel.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <string>

#include "named_picture_checks.h"
#include "base/ndalertviewcontroller.h"
#include "meeting_paging_fixture.h"
#include "local_preview_probe.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"

namespace orbuitest {
namespace meeting_paging_test_local {

// Both notices hold non-ASCII text in plain char arrays, so the tests turn them into a QString
// with fromUtf8 before they compare. They must match the shown text to the character.
constexpr char kPagingLockedNotice[] = "画面已锁定，点击左上角取消锁定";
constexpr char kPagingUnlockedNotice[] = "画面已取消锁定";

// Adds nothing to the shared fixture. It gives these tests their own suite name and serves as the
// base of the parameterised suites below.
class MeetingPagingTest : public MeetingPagingFixture {};

TEST_F(MeetingPagingTest, WheelEventsPointTwoApartTurnOnePageAndPointSixTheNext) {
  MembersWithStreams(16);  // 15 in the list: three pages
  // The page count is read after the reload, so the streams have to be in the model before it.
  Reload();
  ASSERT_EQ(view->speakerViewTotalPage, 3);
  ASSERT_EQ(view->speakerViewCurrentPage, 0);
  // The list's own scroll view: a positive delta is the next page.
  Wheel(List(), List()->rect().center(), 120);
  EXPECT_EQ(view->speakerViewCurrentPage, 1);
  EXPECT_TRUE(view->isScrollWheel);
  advance(200);
  // This event comes 200 ms after the first turn, inside the half-second lock, so it must be
  // dropped and not queued for later.
  Wheel(List(), List()->rect().center(), 120);
  EXPECT_EQ(view->speakerViewCurrentPage, 1) << "within the lock";
  advance(400);
  // 200 + 400 = 600 ms have passed since the first turn. Had the dropped event at 200 ms started
  // the lock again, it would hold until 700 ms and this check would fail. A refused step therefore
  // does not prolong the lock.
  EXPECT_FALSE(view->isScrollWheel);
  Wheel(List(), List()->rect().center(), 120);
  EXPECT_EQ(view->speakerViewCurrentPage, 2);
  // The view and the list each report a current page. The two have to agree, or the list would
  // show other rows than the view acts on.
  EXPECT_EQ(List()->currentPage(), 2);
  EXPECT_TRUE(List()->topPageControlButton->isEnabled());
  EXPECT_FALSE(List()->bottomPageControlButton->isEnabled()) << "the last page";
  EXPECT_EQ(List()->bottomPageControlButton->property("imageName").toString(), QStringLiteral("向下翻页-disable"));
  // And back: a negative delta.
  advance(500);
  // The 500 ms advanced just before release the lock taken by the third turn. Without them this
  // step back would be dropped and the page would stay at 2.
  Wheel(List(), List()->rect().center(), -120);
  EXPECT_EQ(view->speakerViewCurrentPage, 1);
}

struct MeetingPagingEndCase {
  const char* name;
  // Either 0 or 1. The test body reaches page 1 with a single page-down and any other value fails
  // its assertion on the start page.
  int startPage;
  // The direction of the step under test: true asks for the previous page, false for the next.
  bool pageUp;
};

class MeetingPagingEndTest : public MeetingPagingTest, public ::testing::WithParamInterface<MeetingPagingEndCase> {};

TEST_P(MeetingPagingEndTest, AStepPastTheEndTurnsNothingButTakesTheLock) {
  const MeetingPagingEndCase& c = GetParam();
  MembersWithStreams(11);  // two pages
  Reload();
  ASSERT_EQ(view->speakerViewTotalPage, 2);
  if (c.startPage == 1) {
    // Page 1 is reached through the button's action and not by a wheel step, so the wheel step
    // below is the first one the test makes.
    view->bottomPageDownButtonClickAction();
    drain();
  }
  ASSERT_EQ(view->speakerViewCurrentPage, c.startPage);
  // A height the list's re-measure (a page turned) would replace.
  List()->smallListViewHeight = -1;
  // Taken after the sentinel height is written and before the step, so a move or resize of the
  // list by the refused step shows as a difference.
  const QRect listFrame = List()->geometry();
  view->isScrollWheelPageUp(c.pageUp);
  drain();
  EXPECT_EQ(view->speakerViewCurrentPage, c.startPage);
  // The sentinel is still there, so the list was not measured again. The unchanged page number
  // alone would not show that.
  EXPECT_EQ(List()->smallListViewHeight, -1);
  EXPECT_EQ(List()->geometry(), listFrame);
  EXPECT_TRUE(view->isScrollWheel);
  // The opposite direction does have a page to go to: from page 1 back to 0, or from 0 on to 1.
  // The lock alone can hold it here.
  view->isScrollWheelPageUp(!c.pageUp);
  EXPECT_EQ(view->speakerViewCurrentPage, c.startPage) << "the lock holds";
  advance(500);
  EXPECT_FALSE(view->isScrollWheel);
  view->isScrollWheelPageUp(!c.pageUp);
  // With two pages, any page other than the start page is the right one, so one check serves both
  // cases.
  EXPECT_NE(view->speakerViewCurrentPage, c.startPage);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeetingPagingEndTest,
                         ::testing::Values(MeetingPagingEndCase{"lastPageNext", 1, false},
                                           MeetingPagingEndCase{"firstPagePrevious", 0, true}),
                         [](const ::testing::TestParamInfo<MeetingPagingEndCase>& info) {
                           // The name becomes part of the test's name, so GoogleTest needs it
                           // unique within the suite and made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

TEST_F(MeetingPagingTest, WithOnePageTheWheelTakesNoLock) {
  MembersWithStreams(4);
  Reload();
  ASSERT_EQ(view->speakerViewTotalPage, 1);
  // Differs from a step past the end of several pages, which turns nothing but still takes the
  // lock. With a single page the flag stays false, so no timer has to run out.
  view->isScrollWheelPageUp(false);
  EXPECT_FALSE(view->isScrollWheel);
  EXPECT_EQ(view->speakerViewCurrentPage, 0);
}

TEST_F(MeetingPagingTest, ThePageArrowsOfTheListTurnThePages) {
  MembersWithStreams(16);
  Reload();
  // The camera's video sent (no static picture): a preview to hand over.
  model->meetingDetailData()->setIsStaticPicture(false);
  // Created before the click, so the handover of the preview falls within its lifetime.
  LocalPreviewProbe preview;
  ASSERT_TRUE(List()->bottomPageControlButton->isEnabled());
  List()->bottomPageControlButton->click();
  drain();
  EXPECT_EQ(view->speakerViewCurrentPage, 1);
  EXPECT_TRUE(List()->topPageControlButton->isEnabled());
  EXPECT_TRUE(List()->bottomPageControlButton->isEnabled());
  // Off the first page the speaker window's view takes the camera's preview.
  EXPECT_TRUE(preview.takenBy(view->meetingSpeakerViewController));
  // No time is advanced since the other arrow's click, yet the page turns back. The arrows are not
  // held by the wheel's half-second lock.
  List()->topPageControlButton->click();
  drain();
  EXPECT_EQ(view->speakerViewCurrentPage, 0);
  EXPECT_FALSE(List()->topPageControlButton->isEnabled());
  EXPECT_EQ(List()->topPageControlButton->property("imageName").toString(), QStringLiteral("向上翻页-disable"));
  EXPECT_TRUE(List()->bottomPageControlButton->isEnabled());
  EXPECT_EQ(List()->currentPage(), 0);
  // Before the first page there is none.
  view->topPageUpButtonClickAction();
  // The action was called directly because the button is disabled by now, and click() on a
  // disabled Qt button does nothing. The action itself must stop at page 0.
  EXPECT_EQ(view->speakerViewCurrentPage, 0);
}

TEST_F(MeetingPagingTest, RowZeroOfPageZeroIsTheLocalStreamAndTheNextClickGivesTheBigVideoBack) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(4);
  // The local stream is a separate object that is not in the played array, so finding it in the
  // big video cannot be confused with a played stream.
  auto local = std::make_shared<orb::RtcStreamData>();
  local->setMcuId(kMeetingPagingLocalMcu);
  local->setTerminalId(kMeetingPagingLocalTer);
  model->setLocalRtcStreamData(local);
  Reload();
  // The starting point: the first played stream fills the big video. Without this the later
  // changes would prove little.
  ASSERT_EQ(view->bigVideoViewData, played[0]);

  view->changeSmallVideoToBigVideoWithRow(0);
  drain();
  EXPECT_TRUE(view->isChangeLocalStreamToLeftBigVideo);
  // The view and the list each hold a flag for this state. Both have to change together, here and
  // when the next click clears them.
  EXPECT_TRUE(List()->isLocalStreamInBigVideo());
  EXPECT_EQ(view->bigVideoViewData, local);
  EXPECT_TRUE(view->isBigVideoShowLocalStream);

  // Row 2: the played stream 2 to the front and into the big video, not
  // locked.
  view->changeSmallVideoToBigVideoWithRow(2);
  drain();
  EXPECT_FALSE(view->isChangeLocalStreamToLeftBigVideo);
  EXPECT_FALSE(List()->isLocalStreamInBigVideo());
  // A click reorders the model's played array and does not just swap the picture, so the chosen
  // stream has to be at index 0 as well.
  EXPECT_EQ(Played().front(), played[2]);
  EXPECT_EQ(view->bigVideoViewData, played[2]);
  // On page 0 a clicked row is shown without a lock, unlike a row of a later page. The button's
  // text and the missing notice must say the same.
  EXPECT_FALSE(IsLocked(played[2]));
  EXPECT_EQ(view->focusButton->text(), QStringLiteral(" 锁定"));
  EXPECT_EQ(TakeNotice(), QString());
}

TEST_F(MeetingPagingTest, RowTwoOfPageOneLocksDisplayStreamThreeWithTheNoticeOnce) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(11);  // two pages
  Reload();
  view->bottomPageDownButtonClickAction();
  drain();
  ASSERT_EQ(view->speakerViewCurrentPage, 1);
  // The index counts within what the current page displays, not within the played array: display
  // stream 3 on page 1 is played[7]. It is fetched before the click because the click moves the
  // stream to the front.
  const orb::RtcStreamDataPtr display3 = model->selectPlayedRtcStreamData(3);
  ASSERT_TRUE(display3);
  ASSERT_EQ(display3, played[7]) << "page 1 shows the big video, then the last five";

  // On page 1 row r stands for display stream r + 1, since display stream 0 is the big video. Row
  // 2 gives stream 3, and row 0 further down gives stream 1.
  view->changeSmallVideoToBigVideoWithRow(2);
  drain();
  EXPECT_EQ(Played().front(), display3);
  EXPECT_EQ(view->bigVideoViewData, display3);
  EXPECT_TRUE(IsLocked(display3));
  EXPECT_TRUE(view->isChangeViewIndex);
  // State 0 means locked and 1 unlocked. The button's text names the action a click would take, so
  // a locked picture offers to unlock.
  EXPECT_EQ(view->focusButton->property("state").toInt(), 0);
  EXPECT_EQ(view->focusButton->text(), QStringLiteral(" 取消锁定"));
  EXPECT_EQ(TakeNotice(), QString::fromUtf8(kPagingLockedNotice));
  // This flag decides whether a lock shows the notice. The first lock clears it and the unlock
  // below sets it again.
  EXPECT_FALSE(view->isFirstTimeShowFocusString);

  // Another row: the lock moves to its stream, no second notice.
  const orb::RtcStreamDataPtr display1 = model->selectPlayedRtcStreamData(1);
  ASSERT_TRUE(display1);
  // The two streams must differ, or the checks that one is locked and the other is not would
  // contradict each other.
  ASSERT_NE(display1, display3);
  view->changeSmallVideoToBigVideoWithRow(0);
  drain();
  EXPECT_EQ(view->bigVideoViewData, display1);
  EXPECT_TRUE(IsLocked(display1));
  EXPECT_FALSE(IsLocked(display3));
  // Each read of the notice also takes it away, so an empty string here means that this click
  // raised none.
  EXPECT_EQ(TakeNotice(), QString());

  // The lock button unlocks (the notice of it) and the next lock tells
  // again.
  view->focusButton->click();
  drain();
  EXPECT_EQ(view->focusButton->property("state").toInt(), 1);
  EXPECT_FALSE(IsLocked(display1));
  EXPECT_TRUE(view->isFirstTimeShowFocusString);
  EXPECT_EQ(TakeNotice(), QString::fromUtf8(kPagingUnlockedNotice));
  view->changeSmallVideoToBigVideoWithRow(1);
  drain();
  EXPECT_EQ(TakeNotice(), QString::fromUtf8(kPagingLockedNotice));
}

TEST_F(MeetingPagingTest, TheLockButtonLocksTheBigVideosMember) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(3);
  Reload();
  ASSERT_EQ(view->focusButton->property("state").toInt(), 1);
  view->focusButton->click();
  drain();
  EXPECT_TRUE(IsLocked(played[0]));
  EXPECT_EQ(view->focusButton->text(), QStringLiteral(" 取消锁定"));
  EXPECT_EQ(TakeNotice(), QString::fromUtf8(kPagingLockedNotice));
  view->focusButton->click();
  drain();
  EXPECT_FALSE(IsLocked(played[0]));
  EXPECT_EQ(view->focusButton->text(), QStringLiteral(" 锁定"));
  EXPECT_EQ(TakeNotice(), QString::fromUtf8(kPagingUnlockedNotice));
  // Unlocking does not change the picture: the big video still shows the first display stream.
  EXPECT_EQ(view->bigVideoViewData, model->selectPlayedRtcStreamData(0));
}

TEST_F(MeetingPagingTest, AClickedShareGoesFirstWithoutALock) {
  SetMembers(5);
  const orb::RtcStreamDataPtr first = Stream(2);
  const orb::RtcStreamDataPtr share = Stream(4, true);
  // The order matters: the share at index 2 is what row 2 of page 0 selects.
  SetPlayed({first, Stream(3), share, Stream(5)});
  model->setIsRtcPlayAssistantStream(true);
  Reload();
  ASSERT_EQ(model->selectPlayedRtcStreamData(2), share);
  view->focusButton->click();  // the first stream locked
  drain();
  ASSERT_TRUE(IsLocked(first));
  // Discards the notice raised by locking the first stream. Otherwise the check for no notice at
  // the end would read this one.
  TakeNotice();
  view->changeSmallVideoToBigVideoWithRow(2);
  drain();
  EXPECT_EQ(Played().front(), share);
  EXPECT_EQ(view->bigVideoViewData, share);
  EXPECT_FALSE(IsLocked(first)) << "the lock of the stream it replaced goes";
  // This flag is set when a click on a later page locks its stream. It stays false here, as the
  // share is shown without a lock.
  EXPECT_FALSE(view->isChangeViewIndex);
  EXPECT_EQ(TakeNotice(), QString());
}

TEST_F(MeetingPagingTest, WithACompositePictureRowZeroIsDisplayStreamOne) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(4);
  Reload();
  auto detail = model->meetingDetailData();
  // Both flags are needed for this state: a composite picture is published and its mode is not
  // none.
  detail->setIsVmpPublish(true);
  detail->setIsVmpModeNone(false);
  const orb::RtcStreamDataPtr display1 = model->selectPlayedRtcStreamData(1);
  ASSERT_EQ(display1, played[1]);
  // Without a composite picture row 0 of page 0 would be the local stream. Here the rows shift by
  // one: row 0 is display stream 1, as on the later pages.
  view->changeSmallVideoToBigVideoWithRow(0);
  drain();
  EXPECT_FALSE(view->isChangeLocalStreamToLeftBigVideo);
  EXPECT_EQ(Played().front(), display1);
  EXPECT_EQ(view->bigVideoViewData, display1);
  EXPECT_FALSE(IsLocked(display1)) << "a composite picture is not locked";
}

TEST_F(MeetingPagingTest, InAForcedBroadcastTheRowIsIgnored) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(4);
  Reload();
  model->meetingDetailData()->setIsForceBroadcast(true);
  const orb::RtcStreamDataPtr before = view->bigVideoViewData;
  // Three rows are tried because they take different paths otherwise: row 0 is the local stream,
  // rows 1 and 2 are played ones.
  for (int64_t row : {0, 1, 2}) view->changeSmallVideoToBigVideoWithRow(row);
  drain();
  // Compares the whole array, so a reordering anywhere in it would show, not just a new first
  // stream.
  EXPECT_EQ(Played(), played);
  EXPECT_EQ(view->bigVideoViewData, before);
  EXPECT_FALSE(view->isChangeLocalStreamToLeftBigVideo);
  EXPECT_FALSE(IsLocked(played[1]));
}

TEST_F(MeetingPagingTest, TheListOpensUnderItsRevealButtonAndItsHideButtonClosesIt) {
  MembersWithStreams(4);
  Reload();
  ASSERT_EQ(List()->parentWidget(), view->videoView);
  view->showVideoListView->setGeometry(600, 100, 40, 100);
  List()->resize(180, 400);
  view->showVideoViewButton->click();
  drain();
  // The list takes the reveal bar's top left corner (600, 100) and keeps its own size of 180 x
  // 400. The bar's size of 40 x 100 plays no part.
  EXPECT_EQ(List()->geometry(), QRect(600, 100, 180, 400));
  EXPECT_FALSE(List()->isHidden());
  EXPECT_FALSE(List()->topView->isHidden());
  EXPECT_FALSE(List()->speakerView->isHidden());
  // The bar and the list replace each other: one is hidden while the other shows.
  EXPECT_TRUE(view->showVideoListView->isHidden());

  List()->hideButton->click();
  drain();
  EXPECT_TRUE(List()->isHidden());
  EXPECT_FALSE(view->showVideoListView->isHidden());

  // During a share the list is the sharing toolbar's: the toolbar hides it
  // behind its own bar, the meeting window's bar stays hidden.
  view->showVideoViewButton->click();
  model->meetingDetailData()->setIsSharing(true);
  orbui::MeetingSharingViewController* sharing = orbui::MeetingSharingViewController::shareInstance();
  // Remembered before the toolbar takes the list over, so the list can be put back under the same
  // parent at the end.
  QWidget* home = List()->parentWidget();
  sharing->initVideoListTableView();
  drain();
  ASSERT_TRUE(sharing->isAncestorOf(List()));
  ASSERT_FALSE(List()->isHidden());
  // The same button as before. What it reveals in the list's place now depends on the sharing
  // state.
  List()->hideButton->click();
  drain();
  EXPECT_TRUE(List()->isHidden());
  EXPECT_FALSE(sharing->showVideoListView->isHidden());
  EXPECT_TRUE(view->showVideoListView->isHidden());
  // The list back in the meeting window.
  List()->addToView(home);
  model->meetingDetailData()->setIsSharing(false);
}

// Each case sets one of the three conditions, so each is shown to block the request by itself.
struct MeetingPagingFullScreenCase {
  const char* name;
  bool fullScreen;
  bool sharing;
  bool prompt;
};

class MeetingPagingFullScreenTest : public MeetingPagingTest,
                                    public ::testing::WithParamInterface<MeetingPagingFullScreenCase> {};

TEST_P(MeetingPagingFullScreenTest, FullScreenByRowDoesNothing) {
  const MeetingPagingFullScreenCase& c = GetParam();
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(4);
  Reload();
  // Sets the view's flag without putting the window in full screen. The window state checked below
  // would therefore reveal a real switch.
  view->isFullScreen = c.fullScreen;
  model->meetingDetailData()->setIsSharing(c.sharing);
  if (c.prompt) view->confirmEndMeetingAlertView->show();
  view->changeVideoToFullScreenWithRow(2);
  drain();
  EXPECT_EQ(Played(), played);
  EXPECT_EQ(view->bigVideoViewData, played[0]);
  EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
  view->confirmEndMeetingAlertView->hide();
  view->isFullScreen = false;
}

INSTANTIATE_TEST_SUITE_P(Cases, MeetingPagingFullScreenTest,
                         ::testing::Values(MeetingPagingFullScreenCase{"inFullScreen", true, false, false},
                                           MeetingPagingFullScreenCase{"sharing", false, true, false},
                                           MeetingPagingFullScreenCase{"endPrompt", false, false, true}),
                         [](const ::testing::TestParamInfo<MeetingPagingFullScreenCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(MeetingPagingTest, FullScreenByRowPutsTheRowsStreamIntoTheBigVideo) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(4);
  Reload();
  view->changeVideoToFullScreenWithRow(2);
  drain();
  EXPECT_EQ(view->bigVideoViewData, played[2]);
  // Row 2 of page 0 is locked here, while a plain click on the same row leaves its stream
  // unlocked.
  EXPECT_TRUE(IsLocked(played[2]));
}

TEST_F(MeetingPagingTest, TheGalleryPagesByWheelWithTheLockAndAPositiveDeltaIsTheNextPage) {
  MembersWithStreams(20);  // three gallery pages
  Reload();
  view->changeGalleryStyleButtonClicked();
  drain();
  // The gallery's page count is checked after a second reload, made once the layout has changed.
  Reload();
  ASSERT_EQ(view->galleryViewTotalPage, 3);
  // Set by hand because the wheel events are sent straight to the view, with no real pointer
  // entering the gallery.
  view->isMouseInGalleryView = true;
  // The events go to the view, so the centre of the video area has to be given in the view's
  // coordinates.
  const QPoint point = view->videoView->mapTo(view, view->videoView->rect().center());
  Wheel(view, point, -120);  // the previous page of page 0: none, the lock all the same
  EXPECT_EQ(view->galleryViewCurrentPage, 0);
  // The same flag as for the speaker layout's list, so both kinds of paging follow the same
  // half-second rule.
  EXPECT_TRUE(view->isScrollWheel);
  advance(500);
  Wheel(view, point, 120);
  EXPECT_EQ(view->galleryViewCurrentPage, 1);
  EXPECT_TRUE(view->galleryLeftPageControlButton->isEnabled());
  EXPECT_TRUE(view->galleryRightPageControlButton->isEnabled());
  advance(200);
  Wheel(view, point, 120);
  EXPECT_EQ(view->galleryViewCurrentPage, 1) << "within the lock";
  advance(400);
  Wheel(view, point, 120);
  EXPECT_EQ(view->galleryViewCurrentPage, 2);
  EXPECT_FALSE(view->galleryRightPageControlButton->isEnabled()) << "the last page";
  // The gallery's own controller has to follow the view's page number, or the buttons and the
  // pictures would disagree.
  EXPECT_EQ(view->galleryStyleViewController->currentPage(), 2);
  advance(500);
  view->galleryLeftPageControlButton->click();
  drain();
  EXPECT_EQ(view->galleryViewCurrentPage, 1);
  // Called right after the click with no time advanced: like the list's arrows, the gallery's
  // buttons pass by the wheel's lock.
  view->galleryLeftButtonClicked();
  EXPECT_EQ(view->galleryViewCurrentPage, 0);
  EXPECT_FALSE(view->galleryLeftPageControlButton->isEnabled());
  EXPECT_EQ(view->galleryLeftPageControlButton->property("imageName").toString(), QStringLiteral("向左翻页-disable"));
  // The property holds just the picture's name. This checks the picture the button really shows
  // against that name.
  EXPECT_TRUE(::orbuitest::named_picture_checks::ShowsItsNamedPicture(view->galleryLeftPageControlButton));
  EXPECT_EQ(view->galleryRightPageControlButton->property("imageName").toString(), QStringLiteral("向右翻页-normal"));
  EXPECT_TRUE(::orbuitest::named_picture_checks::ShowsItsNamedPicture(view->galleryRightPageControlButton));
  view->galleryLeftButtonClicked();
  EXPECT_EQ(view->galleryViewCurrentPage, 0) << "no page before the first";
}

}  // namespace meeting_paging_test_local
}  // namespace orbuitest
