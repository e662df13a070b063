// The small-video list and its rows on the real meeting model and the real
// meeting window: the rows a page has and the streams they show, the
// table's height and the column's frame, the delayed row click, the page
// arrows and the wheel, the rows' tiles over real frame rings, their
// microphone marks, pictures and captions.
#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "golden.h"
#include "keyboard_controls.h"
#include "meeting_paging_fixture.h"
#include "meetingpanels/smallvideolistcell.h"
#include "meetingpanels/smallvideolistviewcontroller.h"

namespace orbuitest {
namespace panel_videolist_test_local {

// The picture names that micImageName() is compared with. The third is the moving picture, and in
// the marks table it is the only one that comes with isMicAnimating() true.
constexpr char kVideoListMicOn[] = "麦克风-开-台标";
constexpr char kVideoListMicOff[] = "麦克风-关-台标";
constexpr char kVideoListMicSpeaking[] = "台标动态麦克风";

// The camera capturer for the rows: a preview tile over the test's ring.
class PanelVideoListCamera : public orbui::SmallVideoCameraPort {
 public:
  // The preview is built before the object registers itself as the port, so a row that asks for
  // the camera from then on finds a finished tile.
  explicit PanelVideoListCamera(std::shared_ptr<orbui::TileFrameSource> source)
      : preview(std::make_unique<orbui::VideoTile>(std::move(source))) {
    orbui::SmallVideoCameraPort::setForTesting(this);
  }
  // Passes nullptr to the port whichever camera was registered last, so only one of these should
  // be alive at a time.
  ~PanelVideoListCamera() override {
    orbui::SmallVideoCameraPort::setForTesting(nullptr);
    // While a row shows the preview, the preview is that row's Qt child, though the unique_ptr
    // owns it. Taking it out of the row leaves one owner before the member is destroyed.
    if (preview) preview->setParent(nullptr);
  }
  bool isCameraCapturerRunning() override { return running; }
  // Only counts and sets the flag: after one start the capturer reports itself as running, so a
  // later fill of the row has no reason to start it again.
  void startCameraCapturerDevice() override {
    ++starts;
    running = true;
  }
  orbui::VideoTile* cameraCapturerPreviewLayer() override { return preview.get(); }

  std::unique_ptr<orbui::VideoTile> preview;
  // True from the start, so a test that wants to see a start must set it to false before the list
  // is filled.
  bool running = true;
  int starts = 0;
};

// Counts the parent changes of a widget (a tile added again).
class PanelVideoListParentWatch : public QObject {
 public:
  // Sees the watched widget's events through an event filter, so it counts only what happens after
  // it is made. Taking a tile out of its parent and adding it again counts as two changes.
  explicit PanelVideoListParentWatch(QWidget* watched) : watched_(watched) { watched->installEventFilter(this); }
  ~PanelVideoListParentWatch() override {
    if (watched_ != nullptr) watched_->removeEventFilter(this);
  }
  int changes = 0;

 protected:
  // Returns false for each event, so the tile still handles everything itself and watching does
  // not change what is tested.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == watched_ && event->type() == QEvent::ParentChange) ++changes;
    return false;
  }

 private:
  // Becomes null when the tile is deleted, which lets the destructor skip the filter's removal
  // instead of touching a dead widget.
  QPointer<QWidget> watched_;
};

// The pattern of the tests: members and played streams go into the model, Reload() fills the list,
// and the rows are read through Row(). Work put on the queue needs drain(), and the click delay
// needs advance().
class PanelVideoListTest : public MeetingPagingFixture {
 protected:
  void SetUp() override {
    MeetingPagingFixture::SetUp();
    // A fatal failure in the base's SetUp() returns only from that function, so it is checked here
    // before the model is used.
    if (HasFatalFailure()) return;
    // The stream behind the local row. It carries the local terminal's two ids, and its audio data
    // must exist because the microphone tests call setCanBeHeard() on it without a check.
    local_ = std::make_shared<orb::RtcStreamData>();
    local_->setMcuId(kMeetingPagingLocalMcu);
    local_->setTerminalId(kMeetingPagingLocalTer);
    local_->setName(std::string("me"));
    local_->setAudioData(std::make_shared<orb::RtcStreamAudioData>());
    model->setLocalRtcStreamData(local_);
  }
  void TearDown() override {
    // The camera goes before the window: its destructor takes the preview out of the row. Were the
    // row destroyed first, Qt would delete the preview as its child and the unique_ptr would
    // delete it a second time.
    camera_.reset();
    MeetingPagingFixture::TearDown();
  }

  orbui::SmallVideoTableCell* Row(int64_t r) { return List()->existingRow(r); }
  // Needs a stream with video data; one whose setVideoData(nullptr) was called, like the
  // audio-only stream below, must not be passed here.
  orbui::VideoTile* TileOf(const orb::RtcStreamDataPtr& stream) {
    return orbui::QtVideoViewFactory::tileOf(stream->videoData()->rtcGLVideoView());
  }
  // A left-button press on row r, as the pointer gives it.
  void PressRow(int64_t r) {
    orbui::SmallVideoTableCell* row = Row(r);
    // An ASSERT in a helper leaves only the helper. The calling test goes on, with the failure
    // recorded.
    ASSERT_NE(row, nullptr);
    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    // Runs the queued work but does not move the clock, so the delayed switch to the big video is
    // still pending when PressRow() returns.
    drain();
  }
  // Call it once in a test and before Reload(), so that the local row finds the port when it is
  // filled. The static picture is turned off because with it on the local row shows that picture.
  void UseCamera() {
    camera_ = std::make_unique<PanelVideoListCamera>(bridge_.source());
    model->meetingDetailData()->setIsStaticPicture(false);
  }
  // The forced list is written under the model's own mutex. A std::mutex cannot be taken twice by
  // one thread, so do not call this with meetingMemberCondition_ already held.
  void SetForced(std::vector<orb::RtcStreamDataPtr> forced) {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->forceBroadcastRtcStreamsArray_ = std::move(forced);
  }

  orb::RtcStreamDataPtr local_;
  std::unique_ptr<PanelVideoListCamera> camera_;
};

// The page arrows take the keyboard in the meeting window: the keyboard on
// the list shows them (as the pointer over it does), Tab goes on to the
// arrow below it, Shift+Tab back to the arrow above, with the mark;
// Return presses them.
TEST_F(PanelVideoListTest, TheKeyboardPagesTheList) {
  namespace kc = keyboardcontrols;
  // Twelve members give three pages, so the lower arrow has a page to go to and the upper one has
  // a way back.
  MembersWithStreams(12);
  Reload();
  // Keyboard focus belongs to the active window; without this step the Tab presses and the
  // focusWidget() check below would have nothing to act on.
  ASSERT_TRUE(kc::ActivateForKeys(window));
  QPushButton* down = List()->bottomPageControlButton;
  // The keyboard in use (a key typed) before the focus moves.
  kc::KeyTo(window, Qt::Key_F20);
  // The arrows show under the pointer only: the keyboard on the list shows them.
  ASSERT_TRUE(kc::TabOnto(window, List()->mySmallViewListScroll, 80)) << "Tab never reaches the list";
  kc::KeyTo(window, Qt::Key_Tab);
  kc::ExpectAKeyboardControl(down, QStringLiteral("向下翻页"));
  KeyToTheWindow(Qt::Key_Return);
  EXPECT_EQ(view->speakerViewCurrentPage, 1) << "Return on 向下翻页 turned no page";
  QPushButton* up = List()->topPageControlButton;
  // Shift+Tab: the list, then the arrow above it.
  kc::KeyTo(window, Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), List()->mySmallViewListScroll);
  kc::KeyTo(window, Qt::Key_Tab, Qt::ShiftModifier);
  kc::ExpectAKeyboardControl(up, QStringLiteral("向上翻页"));
  KeyToTheWindow(Qt::Key_Return);
  EXPECT_EQ(view->speakerViewCurrentPage, 0) << "Return on 向上翻页 turned no page";
}

// ---------------------------------------------------------------- rows and heights

TEST_F(PanelVideoListTest, ThreePlayedStreamsShowTheLocalRowThenEntriesOneAndTwo) {
  // Four members give three played streams, those of terminals 2, 3 and 4. Entry 0 is on the big
  // video and the local stream takes row 0, so rows 1 and 2 show played[1] and played[2].
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(4);
  Reload();
  ASSERT_EQ(view->bigVideoViewData, played[0]) << "entry 0 is on the big video";
  ASSERT_EQ(List()->shownRowCount(), 3);
  EXPECT_TRUE(Row(0)->isShowLocalData);
  EXPECT_FALSE(Row(1)->isShowLocalData);
  EXPECT_EQ(Row(1)->videoTile(), TileOf(played[1]));
  EXPECT_EQ(Row(2)->videoTile(), TileOf(played[2]));
  EXPECT_EQ(Row(1)->logoNameLabel->text(), QStringLiteral("terminal 3"));
  EXPECT_EQ(Row(2)->logoNameLabel->text(), QStringLiteral("terminal 4"));
  EXPECT_EQ(Row(0)->logoNameLabel->text(), QStringLiteral("me"));
  // Each row takes 108 points, 104 for the row and 4 for the gap below it: 3 * 108 = 324. The
  // column is 56 taller than its table.
  EXPECT_EQ(List()->tableViewHeightConstraint, 324);
  EXPECT_EQ(List()->smallListViewHeight, 324);
  EXPECT_EQ(List()->size(), QSize(186, 324 + 56));
  EXPECT_EQ(List()->smallVideoTableView->height(), 324);
  for (int64_t r = 0; r < 3; ++r) {
    EXPECT_EQ(Row(r)->geometry(), QRect(0, static_cast<int>(r) * 108, 186, 104)) << "row " << r;
    EXPECT_FALSE(Row(r)->isHidden()) << "row " << r;
  }
  // The column at the video area's right edge, 27 above its middle.
  const int videoHeight = List()->parentWidget()->height();
  EXPECT_EQ(List()->x(), view->width() - 186);
  // The left side is the distance from the column's bottom to the area's bottom. In an area 600
  // high, a centred column would leave (600 - 380) / 2 = 110, and the 27 makes it 137, so y is 600
  // - 380 - 137 = 83.
  EXPECT_EQ(videoHeight - List()->y() - List()->height(), static_cast<int>((videoHeight - 380) * 0.5 + 27));
}

// The number of played streams, and the rows and table height they must give: one row of 108 for
// each played stream, up to five rows.
struct PanelVideoListPlayedCase {
  int played;
  int rows;
  int height;
};

class PanelVideoListPlayedTest : public PanelVideoListTest,
                                 public ::testing::WithParamInterface<PanelVideoListPlayedCase> {};

TEST_P(PanelVideoListPlayedTest, RowsAndTableHeight) {
  const PanelVideoListPlayedCase& c = GetParam();
  // One member more than the played streams wanted, because the local terminal is a member without
  // a played stream.
  MembersWithStreams(c.played + 1);
  Reload();
  EXPECT_EQ(List()->shownRowCount(), c.rows);
  EXPECT_EQ(List()->smallListViewHeight, c.height);
  EXPECT_EQ(List()->height(), c.height + 56);
  // Rows past the count are kept and hidden, not removed. When the list holds no spare rows the
  // loop has nothing to check.
  for (size_t r = static_cast<size_t>(c.rows); r < List()->rows().size(); ++r) {
    EXPECT_TRUE(List()->rows()[r]->isHidden()) << "row " << r << " is past the count";
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, PanelVideoListPlayedTest,
                         ::testing::Values(PanelVideoListPlayedCase{2, 2, 216}, PanelVideoListPlayedCase{5, 5, 540},
                                           PanelVideoListPlayedCase{6, 5, 540}, PanelVideoListPlayedCase{9, 5, 540}));

TEST_F(PanelVideoListTest, AForcedBroadcastOfThreeShowsEntriesOneAndTwoInATableOf216) {
  MembersWithStreams(6);
  Reload();
  // Three streams put in place before the flag goes up, so the height change and the reload below
  // both see the whole forced list.
  const std::vector<orb::RtcStreamDataPtr> forced{Stream(7), Stream(8), Stream(9)};
  SetForced(forced);
  model->meetingDetailData()->setIsForceBroadcast(true);
  List()->changeTableViewHeight();
  List()->reloadVideoListWithCurrentPage(0);
  drain();
  // There is no local row here, as the local terminal is not in the forced list. Entry 0 gets no
  // row, which leaves two rows and 2 * 108 = 216.
  ASSERT_EQ(List()->shownRowCount(), 2);
  EXPECT_EQ(Row(0)->videoTile(), TileOf(forced[1]));
  EXPECT_EQ(Row(1)->videoTile(), TileOf(forced[2]));
  EXPECT_EQ(List()->smallListViewHeight, 216);

  // The local terminal in the forced list is the local row.
  auto mine = Stream(9);
  // mine is not the object local_; giving it the local terminal's two ids is enough for its row to
  // become the local one.
  mine->setMcuId(kMeetingPagingLocalMcu);
  mine->setTerminalId(kMeetingPagingLocalTer);
  SetForced({forced[0], mine, forced[2]});
  List()->reloadVideoListWithCurrentPage(0);
  drain();
  EXPECT_TRUE(Row(0)->isShowLocalData);
  EXPECT_FALSE(Row(1)->isShowLocalData);
}

TEST_F(PanelVideoListTest, ASecondHeightChangeWithNothingChangedDoesNothing) {
  MembersWithStreams(4);
  Reload();
  ASSERT_EQ(List()->smallListViewHeight, 324);
  // A place and size set by hand, so that any layout done by the next call would show as a changed
  // geometry.
  List()->setGeometry(10, 20, 186, 380);
  List()->changeTableViewHeight();
  EXPECT_EQ(List()->geometry(), QRect(10, 20, 186, 380)) << "neither resized nor moved";
  // A share keeps the top edge where it is.
  SetMembers(3);
  model->meetingDetailData()->setIsSharing(true);
  List()->changeTableViewHeight();
  EXPECT_EQ(List()->smallListViewHeight, 324);
  // Only the member count changes here, and the played list stays as it was: during the share
  // three members still gave 324, and two give 2 * 108 = 216.
  SetMembers(2);
  List()->changeTableViewHeight();
  // The height goes from 380 to 272 and y stays 20. Without a share the column would be placed
  // again around the area's middle.
  EXPECT_EQ(List()->geometry(), QRect(10, 20, 186, 216 + 56));
  model->meetingDetailData()->setIsSharing(false);
}

TEST_F(PanelVideoListTest, AReloadWhileMinimisedWithTheCameraKeptLeavesTheRows) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(4);
  Reload();
  ASSERT_EQ(List()->shownRowCount(), 3);
  // Three things together hold the reload back: this flag, the minimised window and the static
  // picture being off. Turning the static picture on is enough to let it run again.
  orb::OrbModel::setNeedKeepCameraCaptureWhenMiniaturize(true);
  view->isMeetingWindowMinimize = true;
  model->meetingDetailData()->setIsStaticPicture(false);
  {
    // The inner block lets the lock go before the reload runs. The new order swaps the last two
    // streams, so a reload that did run would put played[2] in row 1.
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->playedRtcStreamsUIArray_ = {played[0], played[2], played[1]};
  }
  List()->reloadVideoListWithCurrentPage(0);
  drain();
  EXPECT_EQ(Row(1)->videoTile(), TileOf(played[1])) << "the rows as they were";
  // With the static picture on the reload runs.
  model->meetingDetailData()->setIsStaticPicture(true);
  List()->reloadVideoListWithCurrentPage(0);
  drain();
  EXPECT_EQ(Row(1)->videoTile(), TileOf(played[2]));
  view->isMeetingWindowMinimize = false;
  // The flag is set on OrbModel itself, not on this test's window, so it is put back by hand for
  // the tests that follow.
  orb::OrbModel::setNeedKeepCameraCaptureWhenMiniaturize(false);
}

TEST_F(PanelVideoListTest, WhileSharingRowZeroNotLocalAsksTheSharingViewToKeepTheCamera) {
  MembersWithStreams(4);
  Reload();
  int keeps = 0;
  // The handler is held statically and refers to the local variable keeps, so it has to be cleared
  // before this test returns. An ASSERT between here and that line could leave early and skip the
  // clearing.
  orbui::SmallVideoListViewController::setKeepCameraInSharingViewHandler([&keeps] { ++keeps; });
  model->meetingDetailData()->setIsSharing(true);
  model->meetingDetailData()->setIsStaticPicture(false);
  List()->reloadVideoListWithCurrentPage(0);
  EXPECT_EQ(keeps, 0) << "row 0 of page 0 is the local stream";
  // Row 0 is the local stream on page 0 only; on page 1 it is not, and the handler is called
  // during the reload itself, with no drain() needed.
  List()->reloadVideoListWithCurrentPage(1);
  EXPECT_EQ(keeps, 1);
  orbui::SmallVideoListViewController::setKeepCameraInSharingViewHandler(nullptr);
  model->meetingDetailData()->setIsSharing(false);
}

// ---------------------------------------------------------------- clicks

TEST_F(PanelVideoListTest, AClickSwitchesTheRowToTheBigVideoAfterFourTenthsOfASecond) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(4);
  Reload();
  ASSERT_EQ(view->bigVideoViewData, played[0]);
  PressRow(2);
  // The two steps of 399 and 1 pin the delay to exactly 400 ms: a shorter one fails the first
  // check and a longer one fails the second.
  advance(399);
  EXPECT_EQ(view->bigVideoViewData, played[0]) << "not before 0.4 s";
  advance(1);
  EXPECT_EQ(view->bigVideoViewData, played[2]);
  // The switch also reorders the model's played list: the chosen stream becomes entry 0, the entry
  // the big video shows.
  EXPECT_EQ(Played().front(), played[2]);
}

TEST_F(PanelVideoListTest, ACancelledClickDoesNotSwitch) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(4);
  Reload();
  PressRow(1);
  // Raised after the press has started the delay, the flag still stops the switch, so a pending
  // click can be called off at any point before its 0.4 s are over.
  List()->isDoubleClicked = true;
  advance(400);
  EXPECT_EQ(view->bigVideoViewData, played[0]);
}

TEST_F(PanelVideoListTest, ADoubleClickIsOneClick) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(4);
  Reload();
  orbui::SmallVideoTableCell* row = Row(1);
  int presses = 0;
  QObject::connect(row, &orbui::SmallVideoTableCell::pressed, [&presses] { ++presses; });
  // The first click, then the second press (as a press or as a double
  // click event, whichever the platform gives).
  QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
  // mouseDClick() sends presses of its own as well, so the row gets more presses here than a
  // user's double click would give. The test covers both ways a platform may report the second
  // press.
  QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
  QTest::mouseDClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
  drain();
  // How many presses the row reports depends on how the events arrive, so only a lower bound is
  // checked. What must hold is the single switch below.
  EXPECT_GE(presses, 1);
  advance(400);
  EXPECT_EQ(view->bigVideoViewData, played[1]);
  // Row 1 shows entry 1 of the played list, so a second switch by the same row would bring
  // played[0] back to the front.
  EXPECT_EQ(Played().front(), played[1]) << "switched once";
  EXPECT_EQ(Played()[1], played[0]);
}

TEST_F(PanelVideoListTest, RowZeroOfPageZeroIsRefusedButOnALaterPageItIsTaken) {
  MembersWithStreams(12);  // three pages
  Reload();
  // Row 0 of page 0 is the local stream, which cannot be chosen for the big video. The refusal
  // hangs on the page as well as on the row number.
  EXPECT_FALSE(List()->shouldSelectRow(0));
  EXPECT_TRUE(List()->shouldSelectRow(1));
  view->bottomPageDownButtonClickAction();
  drain();
  ASSERT_EQ(List()->currentPage(), 1);
  EXPECT_FALSE(Row(0)->isShowLocalData);
  // Taken after the page has turned, so 1 is an index into the new page. With no local row there,
  // row 0 starts at entry 1.
  const orb::RtcStreamDataPtr rowZero = model->selectPlayedRtcStreamData(1);
  EXPECT_EQ(Row(0)->videoTile(), TileOf(rowZero)) << "page 1, row 0: page entry 1";
  const orb::RtcStreamDataPtr before = view->bigVideoViewData;
  PressRow(0);
  advance(399);
  EXPECT_EQ(view->bigVideoViewData, before);
  advance(1);
  EXPECT_NE(view->bigVideoViewData, before) << "the window switched row 0";
}

TEST_F(PanelVideoListTest, ClicksAreRefusedWhileSharingOrWithTheTalkKeyHeld) {
  MembersWithStreams(4);
  Reload();
  // Each condition is set and taken back on its own, so each refusal has one cause. The accepted
  // row at the end shows that nothing else was refusing it.
  model->meetingDetailData()->setIsSharing(true);
  EXPECT_FALSE(List()->shouldSelectRow(2));
  model->meetingDetailData()->setIsSharing(false);
  view->isKeyDown = true;
  EXPECT_FALSE(List()->shouldSelectRow(2));
  view->isKeyDown = false;
  view->isMouseInSelectViewStyleView = true;
  EXPECT_FALSE(List()->shouldSelectRow(2));
  view->isMouseInSelectViewStyleView = false;
  EXPECT_TRUE(List()->shouldSelectRow(2));
  // Row 2 was accepted just above, so a whole click delay is let pass before the fixture is torn
  // down.
  advance(400);
}

// ---------------------------------------------------------------- arrows and wheel

TEST_F(PanelVideoListTest, TheArrowsAndTheWheelAskTheWindowToTurnThePage) {
  MembersWithStreams(12);
  Reload();
  EXPECT_EQ(List()->topPageControlButton->accessibleName(), QStringLiteral("向上翻页"));
  EXPECT_EQ(List()->bottomPageControlButton->accessibleName(), QStringLiteral("向下翻页"));
  EXPECT_EQ(List()->hideTableViewButton->objectName(), QStringLiteral("hideTableViewButton"));
  EXPECT_EQ(List()->mySmallViewListScroll->objectName(), QStringLiteral("mySmallViewListScroll"));
  EXPECT_EQ(List()->smallVideoTableView->objectName(), QStringLiteral("smallVideoTableView"));
  EXPECT_EQ(List()->objectName(), QStringLiteral("SmallVideoListViewController"));
  ASSERT_NE(Row(0), nullptr);
  EXPECT_EQ(Row(0)->objectName(), QStringLiteral("SmallVideoTableCell"));
  EXPECT_EQ(Row(0)->property("identifier").toString(), QStringLiteral("SmallVideoCell"));
  // findChild() looks these parts up by object name through all levels of the row, so renaming one
  // in the cell makes this check fail.
  for (const char* outlet : {"videoBackgroundView", "localPreView", "localView", "logoView", "logoImageView",
                             "logoNameLabel", "noStreamImageView", "videoLoadingView", "loadingIndicator"}) {
    EXPECT_NE(Row(0)->findChild<QWidget*>(QString::fromLatin1(outlet)), nullptr) << outlet;
  }
  List()->isShowListViewBorderColor(true);
  EXPECT_TRUE(List()->isShowingBorder());
  EXPECT_TRUE(List()->styleSheet().contains(QStringLiteral("rgba(255,255,255,0.12)")));
  // Turning the border off empties the whole style sheet, so any other style set on the list in
  // the same way would go with it.
  List()->isShowListViewBorderColor(false);
  EXPECT_TRUE(List()->styleSheet().isEmpty());

  // A wheel of delta 0 does nothing; over the table it scrolls, then pages.
  QWidget* viewport = List()->mySmallViewListScroll->viewport();
  Wheel(viewport, viewport->rect().center(), 0);
  EXPECT_EQ(view->speakerViewCurrentPage, 0);
  Wheel(viewport, viewport->rect().center(), 120);
  EXPECT_EQ(view->speakerViewCurrentPage, 1) << "a positive delta: the next page";
  advance(600);
  Wheel(viewport, viewport->rect().center(), -120);
  EXPECT_EQ(view->speakerViewCurrentPage, 0);

  // The arrow's click moves the window's page, and the list's own currentPage() then has to agree
  // with it; both are checked so that they cannot drift apart.
  List()->bottomPageControlButton->click();
  drain();
  EXPECT_EQ(view->speakerViewCurrentPage, 1);
  EXPECT_EQ(List()->currentPage(), 1);
  List()->topPageControlButton->click();
  drain();
  EXPECT_EQ(view->speakerViewCurrentPage, 0);
}

// ---------------------------------------------------------------- the row's video

TEST_F(PanelVideoListTest, ARowPaintsItsTilesRingOncePerNewFrame) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(3);
  Reload();
  orbui::VideoTile* tile = Row(1)->videoTile();
  ASSERT_EQ(tile, TileOf(played[1]));
  ASSERT_FALSE(List()->isHidden());
  // The order matters: attach() gives the tile a reader, serve() lets the bridge answer, and only
  // when the reader is live is there a ring to write frames into.
  tile->attach(videotest::RingBridge::videoTrack("row-1"));
  ASSERT_TRUE(tile->reader());
  ASSERT_TRUE(bridge_.serve());
  ASSERT_TRUE(waitFor([&] { return tile->reader()->live(); }));
  const uint32_t ring = tile->reader()->ring();
  EXPECT_EQ(bridge_.askedSize(ring), tile->size()) << "the ring is the row's tile size";
  ASSERT_TRUE(bridge_.writeQuadrants(ring, 1));
  // The comma expression repaints on every round and then gives the comparison as the result. The
  // second argument of writeQuadrants() is the counter the tile reports once that frame is shown.
  ASSERT_TRUE(waitFor([&] { return tile->repaint(), tile->shownCounter() == 1; }));
  EXPECT_FALSE(tile->showsKeptFrame()) << "the slot itself, no copy";
  const uint64_t painted = tile->paintedFrames();
  // A doorbell without a new frame: the wait ends when the bell has been taken, so the unchanged
  // paint count shows it was seen and ignored, not still on its way.
  bridge_.ringDoorbell();
  ASSERT_TRUE(waitFor([&] { return !bridge_.doorbellPending(); }));
  EXPECT_EQ(tile->paintedFrames(), painted) << "no new frame, no paint";
  ASSERT_TRUE(bridge_.writeQuadrants(ring, 2));
  // No repaint() here, unlike for the first frame: the tile has to paint the new frame by itself,
  // and an extra repaint would blur the exact count checked next.
  ASSERT_TRUE(waitFor([&] { return tile->shownCounter() == 2; }));
  EXPECT_EQ(tile->paintedFrames(), painted + 1);
  // grab() draws the row once more, so it comes after the paint count has been read.
  const QImage shot = Row(1)->grab().toImage();
  EXPECT_TRUE(videotest::HasQuadrants(shot, tile->geometry()));
}

TEST_F(PanelVideoListTest, ARowReusedForTheSameStreamKeepsItsTileInPlace) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(4);
  Reload();
  orbui::VideoTile* tile = Row(1)->videoTile();
  ASSERT_NE(tile, nullptr);
  const QRect frame = tile->geometry();
  // Made after the first Reload(), which does add the tile to the row; only the reloads that
  // follow are counted.
  PanelVideoListParentWatch watch(tile);
  List()->reloadVideoListWithCurrentPage(0);
  List()->reloadVideoListWithCurrentPage(0);
  drain();
  EXPECT_EQ(watch.changes, 0) << "no removal, no re-add";
  EXPECT_EQ(Row(1)->videoTile(), tile);
  EXPECT_EQ(tile->geometry(), frame);
}

TEST_F(PanelVideoListTest, TheVideoIsFittedIntoTheRowWithItsRatio) {
  MembersWithStreams(3);
  const orb::RtcStreamDataPtr camera = Stream(3);
  camera->videoData()->setVideoSize(orb::SizeD{640, 480});
  const orb::RtcStreamDataPtr noHeight = Stream(4);
  // A height of 0 gives no ratio, so the row has to fall back on the size set on the stream
  // itself.
  noHeight->videoData()->setVideoSize(orb::SizeD{640, 0});
  noHeight->setSize(orb::SizeD{1280, 720});
  SetPlayed({Stream(2), camera, noHeight});
  Reload();
  // The row is 186 by 104. At 640 to 480 the full height gives 104 * 640 / 480 = 138.67, rounded
  // to 139, and the remaining 47 halved gives a left edge of 23.
  EXPECT_EQ(Row(1)->videoTile()->geometry(), QRect(23, 0, 139, 104));
  // 104 * 1280 / 720 = 184.9, rounded to 185, with one point left over, so the tile starts at 0.
  EXPECT_EQ(Row(2)->videoTile()->geometry(), QRect(0, 0, 185, 104)) << "the stream's own size, 16:9";
}

TEST_F(PanelVideoListTest, FromTheLocalStreamToARemoteOneThePreviewGoesAndBack) {
  UseCamera();
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(12);
  Reload();
  orbui::SmallVideoTableCell* row = Row(0);
  ASSERT_TRUE(row->isShowLocalData);
  ASSERT_EQ(row->previewTile(), camera_->preview.get());
  EXPECT_FALSE(row->localPreView->isHidden());
  EXPECT_EQ(camera_->starts, 0) << "the capturer runs";

  // The row object is used again for the new page: the pointer taken above stays valid while its
  // content changes from the local stream to a remote one.
  view->bottomPageDownButtonClickAction();
  drain();
  EXPECT_FALSE(row->isShowLocalData);
  EXPECT_EQ(row->previewTile(), nullptr) << "the preview left localPreView";
  EXPECT_TRUE(row->localPreView->isHidden());
  EXPECT_EQ(row->videoTile(), TileOf(model->selectPlayedRtcStreamData(1)));
  EXPECT_FALSE(row->videoTile()->isHidden());

  view->topPageUpButtonClickAction();
  drain();
  ASSERT_TRUE(row->isShowLocalData);
  ASSERT_EQ(row->previewTile(), camera_->preview.get());
  // The watch starts only now, because leaving the local row and coming back do move the preview
  // from parent to parent.
  PanelVideoListParentWatch watch(camera_->preview.get());
  List()->reloadVideoListWithCurrentPage(0);
  drain();
  EXPECT_EQ(watch.changes, 0) << "with the preview attached nothing is attached again";
  EXPECT_EQ(row->previewTile(), camera_->preview.get());
  EXPECT_EQ(camera_->preview->geometry(), row->videoBackgroundView->rect());
}

TEST_F(PanelVideoListTest, TheCameraStartsForTheLocalRowOnlyInAMeeting) {
  UseCamera();
  // The fake runs by default, so it is stopped first; otherwise no start would be asked for in
  // either half of the test.
  camera_->running = false;
  orb::OrbModel::setIsInMeeting(false);
  MembersWithStreams(3);
  Reload();
  EXPECT_EQ(camera_->starts, 0);
  EXPECT_EQ(Row(0)->previewTile(), camera_->preview.get()) << "the preview is attached either way";
  orb::OrbModel::setIsInMeeting(true);
  List()->reloadVideoListWithCurrentPage(0);
  // One start for the one reload inside the meeting; the earlier fill outside it must not have
  // added to the count.
  EXPECT_EQ(camera_->starts, 1);
}

// ---------------------------------------------------------------- pictures

TEST_F(PanelVideoListTest, PicturesInPlaceOfVideo) {
  MembersWithStreams(2);
  const orb::RtcStreamDataPtr audioOnly = Stream(3);
  // Without video data the stream has no tile at all, so the row has to choose a picture.
  audioOnly->setVideoData(nullptr);
  const orb::RtcStreamDataPtr share = Stream(4, true);
  share->videoData()->setHasFrame(false);
  SetMembers(5);
  // Replaces the played list: entry 0 goes to the big video, so row 1 is the audio-only stream,
  // row 2 the share and row 3 an ordinary video, with the local stream in row 0.
  SetPlayed({Stream(2), audioOnly, share, Stream(5)});
  Reload();
  ASSERT_EQ(List()->shownRowCount(), 4);
  EXPECT_EQ(Row(1)->noStreamImageName(), QStringLiteral("RTC音频静态图片"));
  EXPECT_FALSE(Row(1)->noStreamImageView->isHidden());
  // A share without a frame: its video holder, not a picture, under the
  // loading overlay; its caption without a mark, 10 wider than its text.
  EXPECT_TRUE(Row(2)->noStreamImageView->isHidden());
  EXPECT_FALSE(Row(2)->videoLoadingView->isHidden());
  EXPECT_EQ(Row(2)->logoNameLabel->text(), QStringLiteral("share of 4的共享"));
  EXPECT_EQ(Row(2)->logoImageViewWidthConstraint, 0);
  EXPECT_TRUE(Row(2)->logoImageView->isHidden());
  // The text is measured here with the same 12 pixel size instead of a fixed number, so the check
  // holds whatever font the machine supplies.
  const int text = QFontMetrics([] {
                     QFont f;
                     f.setPixelSize(12);
                     return f;
                   }())
                       .boundingRect(QRect(0, 0, 9999, 20), Qt::AlignLeft, QStringLiteral("share of 4的共享"))
                       .width();
  EXPECT_EQ(Row(2)->logoViewWidthConstraint, text + 10);
  EXPECT_TRUE(Row(3)->noStreamImageView->isHidden());
  EXPECT_TRUE(Row(3)->videoLoadingView->isHidden());
  // The sharing picture only for the audio or phone picture with assistant.
  Row(2)->showStaticImageByIsAudio(true, false, true);
  EXPECT_EQ(Row(2)->noStreamImageName(), QStringLiteral("共享静态图片"));
  Row(2)->showStaticImageByIsAudio(false, true, false);
  EXPECT_EQ(Row(2)->noStreamImageName(), QStringLiteral("RTC电话静态图片"));
  // The third argument alone picks no picture, and the one shown by the call before has to
  // disappear.
  Row(2)->showStaticImageByIsAudio(false, false, true);
  EXPECT_TRUE(Row(2)->noStreamImageView->isHidden());

  // A 64 kbit/s meeting: the audio picture for the others and for oneself.
  List()->getCurrentMeetingIs64BitRate(true);
  // The rate is applied by the next reload. Row 3 showed video a moment ago, so its picture proves
  // that the rate wins over a working stream.
  List()->reloadVideoListWithCurrentPage(0);
  EXPECT_EQ(Row(0)->noStreamImageName(), QStringLiteral("RTC音频静态图片"));
  EXPECT_EQ(Row(3)->noStreamImageName(), QStringLiteral("RTC音频静态图片"));
  List()->getCurrentMeetingIs64BitRate(false);
}

TEST_F(PanelVideoListTest, TheLoadingOverlayGoesAtTheFirstFrame) {
  MembersWithStreams(2);
  const orb::RtcStreamDataPtr waiting = Stream(3);
  waiting->videoData()->setHasFrame(false);
  SetMembers(3);
  SetPlayed({Stream(2), waiting});
  Reload();
  orbui::SmallVideoTableCell* row = Row(1);
  ASSERT_FALSE(row->videoLoadingView->isHidden());
  orbui::VideoTile* tile = row->videoTile();
  tile->attach(videotest::RingBridge::videoTrack("waiting"));
  ASSERT_TRUE(bridge_.serve());
  ASSERT_TRUE(waitFor([&] { return tile->reader() && tile->reader()->live(); }));
  ASSERT_TRUE(bridge_.writeQuadrants(tile->reader()->ring(), 1));
  ASSERT_TRUE(waitFor([&] { return tile->repaint(), tile->shownCounter() == 1; }));
  // Nothing here sets hasFrame back to true: the tile's first painted frame has to reach the row
  // by itself, and drain() lets any queued part of that run.
  drain();
  EXPECT_TRUE(row->videoLoadingView->isHidden());
}

TEST_F(PanelVideoListTest, TheLocalRowWithTheCameraOffShowsTheStaticPicture) {
  MembersWithStreams(3);
  // Set before Reload(), since the local row chooses between camera and picture when it is filled.
  model->meetingDetailData()->setIsStaticPicture(true);
  Reload();
  EXPECT_EQ(Row(0)->noStreamImageName(), QStringLiteral("staticPicture"));
  EXPECT_TRUE(Row(0)->videoLoadingView->isHidden());
}

// ---------------------------------------------------------------- captions and marks

TEST_F(PanelVideoListTest, NamesArePlainTextAndAnUnchangedTextKeepsTheWidths) {
  MembersWithStreams(2);
  const orb::RtcStreamDataPtr named = Stream(3);
  named->setName(std::string("<b>x</b>"));
  const orb::RtcStreamDataPtr unnamed = Stream(4);
  // An empty name on the stream makes the caption fall back to the member's name, which is why
  // four members are set up below: terminal 4 must be among them.
  unnamed->setName(std::string());
  SetMembers(4);
  SetPlayed({Stream(2), named, unnamed});
  Reload();
  EXPECT_EQ(Row(1)->logoNameLabel->textFormat(), Qt::PlainText);
  EXPECT_EQ(Row(1)->logoNameLabel->text(), QStringLiteral("<b>x</b>"));
  EXPECT_EQ(Row(2)->logoNameLabel->text(), QStringLiteral("terminal 4")) << "the member's name";
  const int bar = Row(1)->logoViewWidthConstraint;
  EXPECT_EQ(Row(1)->logoImageViewWidthConstraint, 24);
  // A width no caption would give. It survives the next call only if changeLogoWidth() returns
  // early on a text that is already shown.
  Row(1)->logoViewWidthConstraint = 7;
  Row(1)->changeLogoWidth(QStringLiteral("<b>x</b>"), true);
  EXPECT_EQ(Row(1)->logoViewWidthConstraint, 7) << "the text shown already: nothing changes";
  EXPECT_EQ(Row(1)->logoImageViewWidthConstraint, 24);
  Row(1)->logoViewWidthConstraint = bar;
}

// Whether a member is heard and muted, and the mark that must follow from the two.
struct PanelVideoListMarkCase {
  const char* name;
  bool heard;
  bool muted;
  const char* image;
  bool animating;
};

class PanelVideoListMarkTest : public PanelVideoListTest,
                               public ::testing::WithParamInterface<PanelVideoListMarkCase> {};

TEST_P(PanelVideoListMarkTest, TheRemoteRowsMark) {
  const PanelVideoListMarkCase& c = GetParam();
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(3);
  // The two inputs live in different places: being heard is on the stream's audio data, being
  // muted on the meeting member. played[1] and the member looked up below are both terminal 3.
  played[1]->audioData()->setCanBeHeard(c.heard);
  const orb::MeetingMemberDataPtr member = model->selectMeetingMemberByMcuId(kMeetingPagingRoomMcu, 3);
  ASSERT_TRUE(member);
  member->setIsMute(c.muted);
  Reload();
  EXPECT_EQ(Row(1)->micImageName(), QString::fromUtf8(c.image));
  EXPECT_EQ(Row(1)->isMicAnimating(), c.animating);
  EXPECT_EQ(Row(1)->localViewBorderColor().alpha(), 0);
}

// All four combinations of heard and muted. Mute wins: a muted member who is heard still gets the
// still "off" mark.
INSTANTIATE_TEST_SUITE_P(Marks, PanelVideoListMarkTest,
                         ::testing::Values(PanelVideoListMarkCase{"mutedAndHeard", true, true, kVideoListMicOff, false},
                                           PanelVideoListMarkCase{"muted", false, true, kVideoListMicOff, false},
                                           PanelVideoListMarkCase{"heard", true, false, kVideoListMicSpeaking, true},
                                           PanelVideoListMarkCase{"quiet", false, false, kVideoListMicOn, false}),
                         [](const ::testing::TestParamInfo<PanelVideoListMarkCase>& info) {
                           // The name becomes part of the test's name, where gtest accepts
                           // letters, digits and underscores, and it must differ for each case.
                           return std::string(info.param.name);
                         });

TEST_F(PanelVideoListTest, TheLocalRowsMarkFollowsTheMeetingsMuteAndTheInputDevices) {
  MembersWithStreams(3);
  local_->audioData()->setCanBeHeard(true);
  Reload();
  EXPECT_EQ(Row(0)->micImageName(), QString::fromUtf8(kVideoListMicSpeaking));

  // No microphone: muted in the reload.
  rtcDevices.inputs.clear();
  List()->reloadVideoListWithCurrentPage(0);
  drain();
  EXPECT_EQ(Row(0)->micImageName(), QString::fromUtf8(kVideoListMicOff));
  // The local refresh reads the meeting's mute only.
  List()->reloadLocalCellState();
  drain();
  // There is still no input device here, yet the mark is the speaking one again, so the two
  // refresh paths can give different marks for the same state.
  EXPECT_EQ(Row(0)->micImageName(), QString::fromUtf8(kVideoListMicSpeaking));
  model->meetingDetailData()->setIsMute(true);
  List()->reloadLocalCellState();
  drain();
  EXPECT_EQ(Row(0)->micImageName(), QString::fromUtf8(kVideoListMicOff));
  rtcDevices.inputs = {"Mic"};
  model->meetingDetailData()->setIsMute(false);
}

TEST_F(PanelVideoListTest, TheLocalRefreshLeavesARemoteRowZeroAlone) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(12);
  Reload();
  view->bottomPageDownButtonClickAction();
  drain();
  ASSERT_FALSE(Row(0)->isShowLocalData);
  // Read after the page has turned, so it is the remote stream's mark that must survive the local
  // refresh.
  const QString before = Row(0)->micImageName();
  model->meetingDetailData()->setIsMute(true);
  List()->reloadLocalCellState();
  drain();
  EXPECT_EQ(Row(0)->micImageName(), before) << "the local microphone is not a remote row's";
  model->meetingDetailData()->setIsMute(false);
}

TEST_F(PanelVideoListTest, ClearingTheListStopsEveryMark) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(3);
  played[1]->audioData()->setCanBeHeard(true);
  Reload();
  ASSERT_TRUE(Row(1)->isMicAnimating());
  const size_t rows = List()->rows().size();
  // No drain() follows, so the marks have to be stopped by the time this call returns.
  List()->clearViewController();
  EXPECT_EQ(List()->rows().size(), rows) << "no row is made for it";
  for (orbui::SmallVideoTableCell* row : List()->rows()) {
    EXPECT_FALSE(row->isMicAnimating());
    // An empty QString equals a null one, so either counts as having no mark.
    EXPECT_EQ(row->micImageName(), QString());
  }
}

// ---------------------------------------------------------------- the picture

TEST_F(PanelVideoListTest, GoldenThreeRows) {
  const std::vector<orb::RtcStreamDataPtr> played = MembersWithStreams(4);
  // Gives the picture three different rows: the local one with the static picture, a member who is
  // heard and a muted one.
  played[1]->audioData()->setCanBeHeard(true);
  const orb::MeetingMemberDataPtr muted = model->selectMeetingMemberByMcuId(kMeetingPagingRoomMcu, 4);
  ASSERT_TRUE(muted);
  muted->setIsMute(true);
  model->meetingDetailData()->setIsStaticPicture(true);
  Reload();
  ASSERT_EQ(List()->shownRowCount(), 3);
  // Only the remote rows get a ring and a frame; row 0 shows the static picture.
  for (int64_t r : {1, 2}) {
    orbui::VideoTile* tile = Row(r)->videoTile();
    ASSERT_NE(tile, nullptr);
    tile->attach(videotest::RingBridge::videoTrack("golden-" + std::to_string(r)));
    ASSERT_TRUE(bridge_.serve());
    ASSERT_TRUE(waitFor([&] { return tile->reader() && tile->reader()->live(); }));
    ASSERT_TRUE(bridge_.writeQuadrants(tile->reader()->ring(), 1));
    ASSERT_TRUE(waitFor([&] { return tile->repaint(), tile->shownCounter() == 1; }));
  }
  drain();
  const QImage shot = grabWidget(List());
  EXPECT_EQ(shot.size(), QSize(186, 380));
  for (int64_t r : {1, 2}) {
    // The tile's geometry is relative to its parent, so the row's place in the list is added to
    // get coordinates in the grabbed picture.
    const QRect picture = Row(r)->videoTile()->geometry().translated(Row(r)->mapTo(List(), QPoint(0, 0)));
    // The caption bar covers the lower left corner: the upper quadrants.
    EXPECT_TRUE(videotest::Near(videotest::ColourAt(shot, picture.left() + picture.width() / 4, picture.top() + 10),
                                QColor(255, 0, 0)))
        << "row " << r;
    // The upper right quadrant, 10 points in from both edges, clear of the border between two
    // quadrants and of any blending there.
    EXPECT_TRUE(videotest::Near(videotest::ColourAt(shot, picture.right() - 10, picture.top() + 10), QColor(0, 255, 0)))
        << "row " << r;
  }
  expectMatchesGolden(shot, "panel_videolist_three_rows");
}

}  // namespace panel_videolist_test_local
}  // namespace orbuitest
