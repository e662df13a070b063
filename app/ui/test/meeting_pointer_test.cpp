// The meeting window's pointer and keys: the space bar held to talk, Escape,
// the double click, the list's drag, the big video's pan, the paging arrows
// and the hover tips, on the real meeting model.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include "base/ndshowmessagewindowcontroller.h"
#include "master/masterstandins.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "meetingpanels/temporarymicrophoneviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "shown_counter.h"

namespace orbuitest {
namespace meeting_pointer_test_local {

using orbui::MeetingViewController;

// Drives a live meeting window by two routes: key and mouse events sent to its native window
// handle, and direct calls to the view's handlers such as keyDownWithKeyCode and mouseDown. The
// first route covers the dispatch through Qt, the second isolates the handlers' own decisions.
// Results are read back from the view's fields, the model's mute flag and the posted mute
// commands. SetUp starts from a muted microphone at volume 60 with earlier posts cleared, and many
// tests change that state before the first event. Work queued by an event is run with drain()
// before the results that depend on it are checked.
class MeetingPointerTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpOpenMeetingWindow();
    // A fatal assertion inside a called function returns from that function alone, so SetUp has to
    // stop here itself; going on would use a model that may not have been set up.
    if (HasFatalFailure()) return;
    detail = model->meetingDetailData();
    // The talk key acts from the muted state: a press while unmuted posts nothing, so tests that
    // expect a command rely on this start.
    detail->setIsMute(true);
    // Any value above zero would do. From 0 a talk raises the volume to 128, which has a test of
    // its own.
    view->volumeValue = 60;
    // Has to come last, so that nothing posted while the window opened or the state was set is
    // counted as a test's own command.
    ClearPosted();
  }
  void TearDown() override {
    // Some tests end with the key still held and the indicator up. It is a window of its own, so
    // it is hidden before the page goes. The null checks matter because gtest runs TearDown even
    // after SetUp has failed.
    if (view != nullptr && view->temporaryMicrophoneWindow != nullptr) view->temporaryMicrophoneWindow->hide();
    TearDownMeetingPage();
  }

  // A key event as the desktop sends it to the meeting window.
  void SendKey(QEvent::Type type, int key, bool autoRepeat = false) {
    // On failure this leaves SendKey but not the calling test, which goes on to its next line.
    ASSERT_NE(window->windowHandle(), nullptr);
    QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString(), autoRepeat);
    // Sent to the QWindow and not to a widget, so Qt's own dispatch picks the receiver, as with
    // real input.
    QCoreApplication::sendEvent(window->windowHandle(), &event);
    drain();
  }
  bool IndicatorShown() const {
    // Needs the flag and the visible window together. While sharing, the window shows with the
    // flag still false, so that test asks the window directly.
    return view->isTemporaryMicrophoneViewShow && view->temporaryMicrophoneWindow != nullptr &&
           view->temporaryMicrophoneWindow->isVisible();
  }
  // A command already matched by ExpectPosted no longer counts: the hold test matches the unmute
  // and then expects 0 here.
  int MuteCommands() { return PostedCount(ev::Ev_MT_BLL_CodecMute_Cmd); }
  // A full-screen transition done (leaving ends 50 ms after the last resize).
  bool SettleFullScreen(bool full) {
    // Gives up after 50 rounds of 10 ms, about half a second, and returns false so the caller
    // reports the failure. Success needs three things to agree: no transition running, the view's
    // flag and the window's own state.
    for (int round = 0; round < 50; ++round) {
      waitForQtEvents(10);
      drain();
      if (!window->getFullScreenStateChange() && view->isFullScreen == full && window->isInFullScreenState() == full) {
        return true;
      }
      // Steps past the delay of leaving, and only while the window is marked as about to leave.
      if (window->isWillExistFullScreen) advance(50);
    }
    return false;
  }

  std::shared_ptr<orb::MeetingDetailData> detail;
};

// ---- the talk key

TEST_F(MeetingPointerTest, HoldingSpaceTalksOnceAndTheReleaseMutesAgain) {
  ASSERT_NE(view->temporaryMicrophoneWindow, nullptr);
  // Attached before the first press, so that the first show is counted too.
  ShownCounter shown(view->temporaryMicrophoneWindow);
  SendKey(QEvent::KeyPress, Qt::Key_Space);
  EXPECT_TRUE(view->getIsKeyDownState());
  EXPECT_FALSE(detail->isMute());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: false"}}));
  EXPECT_TRUE(IndicatorShown());
  EXPECT_EQ(shown.shows(), 1);
  // The desktop's auto-repeat: a release and a press again and again.
  for (int i = 0; i < 3; ++i) {
    // Both events carry the auto-repeat flag. If such a release were taken for a real one, every
    // pair would mute and unmute again while the key is still down.
    SendKey(QEvent::KeyRelease, Qt::Key_Space, true);
    SendKey(QEvent::KeyPress, Qt::Key_Space, true);
  }
  EXPECT_EQ(MuteCommands(), 0);
  EXPECT_TRUE(IndicatorShown());
  EXPECT_EQ(shown.shows(), 1);
  // A quick hide and show would leave the indicator visible at the end, so the final state alone
  // could not reveal the flicker; the counters do.
  EXPECT_EQ(shown.hides(), 0);
  EXPECT_FALSE(detail->isMute());

  SendKey(QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_FALSE(view->getIsKeyDownState());
  EXPECT_TRUE(detail->isMute());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: true"}}));
  EXPECT_FALSE(IndicatorShown());
  // IndicatorShown() is already false when just the flag is cleared, so the window is checked by
  // itself.
  EXPECT_FALSE(view->temporaryMicrophoneWindow->isVisible());
}

TEST_F(MeetingPointerTest, AReleaseAfterSomethingElseMutedHidesTheIndicator) {
  view->keyDownWithKeyCode(MeetingViewController::kSpaceKeyCode);
  // No drain() comes before this check: the indicator has to be up when the key handler returns.
  ASSERT_TRUE(IndicatorShown());
  // Drops the unmute posted by the press, which would otherwise be counted at the end.
  ClearPosted();
  // The toolbar (or the chair) mutes meanwhile.
  detail->setIsMute(true);
  // The release finds the microphone muted already. It has nothing to mute, but it must still
  // clear the flag and hide the window.
  view->keyUpWithKeyCode(MeetingViewController::kSpaceKeyCode);
  drain();
  EXPECT_FALSE(IndicatorShown());
  EXPECT_FALSE(view->isTemporaryMicrophoneViewShow);
  EXPECT_EQ(MuteCommands(), 0);  // no second mute
  // The next hold works as ever.
  view->keyDownWithKeyCode(MeetingViewController::kSpaceKeyCode);
  drain();
  EXPECT_TRUE(IndicatorShown());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: false"}}));
}

TEST_F(MeetingPointerTest, SpaceWhileUnmutedOrAsAudienceChangesNothing) {
  // With the microphone already open, the release matters most: it must not mute someone who was
  // talking without the key.
  detail->setIsMute(false);
  view->keyDownWithKeyCode(MeetingViewController::kSpaceKeyCode);
  view->keyUpWithKeyCode(MeetingViewController::kSpaceKeyCode);
  drain();
  EXPECT_EQ(MuteCommands(), 0);
  EXPECT_FALSE(IndicatorShown());
  EXPECT_FALSE(detail->isMute());

  // Muted again, so that the audience flag is the one thing that holds the talk back.
  detail->setIsMute(true);
  detail->setIsAudience(true);
  // Seeded with blanks so that the check for an empty text below proves that the key handling
  // cleared the field.
  view->temporaryMicrophoneViewController->temporaryTextField->setText(QStringLiteral("   "));
  view->keyDownWithKeyCode(MeetingViewController::kSpaceKeyCode);
  EXPECT_FALSE(view->getIsKeyDownState());
  view->keyUpWithKeyCode(MeetingViewController::kSpaceKeyCode);
  drain();
  EXPECT_EQ(MuteCommands(), 0);
  EXPECT_TRUE(view->temporaryMicrophoneViewController->temporaryTextField->text().isEmpty());
  detail->setIsAudience(false);
}

TEST_F(MeetingPointerTest, SpaceWhileTheExtensionPanelIsKeyDoesNothing) {
  orbui::MeetingExtendWindowController* panel = view->meetingExtendNsPanel;
  ASSERT_NE(panel, nullptr);
  panel->show();
  panel->activateWindow();
  // Activation is asynchronous. A press before the focus has moved would still find the meeting
  // window in front and start a talk.
  ASSERT_TRUE(waitFor([panel] { return QGuiApplication::focusWindow() == panel->windowHandle(); }));
  // Called on the view directly, so the refusal comes from the handler's own look at the focus and
  // not from Qt sending the key elsewhere.
  view->keyDownWithKeyCode(MeetingViewController::kSpaceKeyCode);
  drain();
  EXPECT_FALSE(view->getIsKeyDownState());
  EXPECT_TRUE(detail->isMute());
  EXPECT_EQ(MuteCommands(), 0);
  panel->hide();
}

TEST_F(MeetingPointerTest, SpaceWhileTheSettingsWindowIsKeyDoesNothing) {
  auto* settings = orbui::OrbViewController::shareInstance<orbui::LoginSettingViewController>();
  ASSERT_NE(settings, nullptr);
  // Without a parent the widget becomes a top-level window with a handle of its own, which the
  // focus check below compares against.
  settings->setParent(nullptr);
  settings->resize(400, 300);
  settings->show();
  settings->activateWindow();
  ASSERT_TRUE(waitFor([settings] { return QGuiApplication::focusWindow() == settings->windowHandle(); }));
  view->keyDownWithKeyCode(MeetingViewController::kSpaceKeyCode);
  drain();
  EXPECT_FALSE(view->getIsKeyDownState());
  EXPECT_EQ(MuteCommands(), 0);
  settings->hide();
  // Gives up the shared instance, so that it does not stay behind for a later test.
  orbui::OrbViewController::releaseInstance<orbui::LoginSettingViewController>();
  // The meeting window key again: the key talks.
  window->activateWindow();
  // The second half shows that the settings window was what blocked the key, and that the refused
  // press left nothing behind to block the next one.
  ASSERT_TRUE(waitFor([this] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
  view->keyDownWithKeyCode(MeetingViewController::kSpaceKeyCode);
  drain();
  EXPECT_TRUE(view->getIsKeyDownState());
  EXPECT_EQ(MuteCommands(), 1);
}

TEST_F(MeetingPointerTest, SpaceAsksForTheFloorWhenTheMeetingWantsARequest) {
  orbui::MeetingTabbarViewController* bar = view->meetingTabbarViewController;
  bar->applySpeakerButtonView->show();
  bar->applySpeakerButton->setEnabled(true);
  // The visible, enabled request button is what turns this to false; the test rests on it, hence
  // the assertion.
  ASSERT_FALSE(view->isCanShowTemporaryMicrophoneWindow());
  view->keyDownWithKeyCode(MeetingViewController::kSpaceKeyCode);
  drain();
  // The toast reads "please request to speak".
  EXPECT_EQ(ToastText(), QStringLiteral("请申请发言"));
  // The key counts as held here although no talk starts, unlike the audience and settings cases,
  // where the press leaves the state false.
  EXPECT_TRUE(view->getIsKeyDownState());
  EXPECT_TRUE(detail->isMute());
  EXPECT_EQ(MuteCommands(), 0);
  EXPECT_FALSE(IndicatorShown());
  bar->applySpeakerButtonView->hide();
}

TEST_F(MeetingPointerTest, ATalkFromVolumeZeroRaisesTheMicrophoneTo128) {
  // Replaces the 60 from SetUp; a silent microphone would make the talk useless.
  view->volumeValue = 0;
  view->keyDownWithKeyCode(MeetingViewController::kSpaceKeyCode);
  drain();
  EXPECT_EQ(view->volumeValue, 128);
  // The slider has to move with the stored value, or the menu would show a level other than the
  // one in use.
  EXPECT_EQ(view->menuExtendViewController->sliderValue(), 128);
}

TEST_F(MeetingPointerTest, WhileSharingEveryPressShowsAndEveryReleaseHides) {
  detail->setIsSharing(true);
  // The second round catches state left over from the first: a flag stuck after the release would
  // stop the next press from showing or posting.
  for (int round = 0; round < 2; ++round) {
    view->keyDownWithKeyCode(MeetingViewController::kSpaceKeyCode);
    drain();
    EXPECT_TRUE(view->temporaryMicrophoneWindow->isVisible()) << round;
    // The flag stays false in this mode, so neither showing nor hiding may depend on it.
    EXPECT_FALSE(view->isTemporaryMicrophoneViewShow) << round;
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: false"}})) << round;
    view->keyUpWithKeyCode(MeetingViewController::kSpaceKeyCode);
    drain();
    EXPECT_FALSE(view->temporaryMicrophoneWindow->isVisible()) << round;
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecMute_Cmd, {{"mt.TBOOL32", "value: true"}})) << round;
  }
  detail->setIsSharing(false);
}

TEST_F(MeetingPointerTest, NoMeetingNoTalk) {
  view->closeMeetingView();
  drain();
  // Drops whatever closing the meeting posted, so the count below covers the two key calls.
  ClearPosted();
  // Muted again, since an unmuted microphone would also ignore the key and the test would then
  // prove nothing about the closed meeting.
  detail->setIsMute(true);
  view->keyDownWithKeyCode(MeetingViewController::kSpaceKeyCode);
  view->keyUpWithKeyCode(MeetingViewController::kSpaceKeyCode);
  drain();
  EXPECT_EQ(MuteCommands(), 0);
  EXPECT_FALSE(view->getIsKeyDownState());
}

TEST_F(MeetingPointerTest, TheIndicatorWindowFloatsAndNeverTakesTheFocus) {
  const Qt::WindowFlags flags = view->temporaryMicrophoneWindow->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::Tool));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  // If the indicator took the focus, the meeting window would lose it in the middle of a hold, and
  // the key release could go to the wrong window.
  EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));
  // Looked up by object name, so the name is part of what is checked, not just the field.
  EXPECT_NE(view->temporaryMicrophoneViewController->findChild<QLineEdit*>(QStringLiteral("temporaryTextField")),
            nullptr);
}

// ---- Escape and the double click

TEST_F(MeetingPointerTest, EscapeLeavesFullScreenOnly) {
  // Escape in an ordinary window must not act as a toggle and enter full screen.
  SendKey(QEvent::KeyPress, Qt::Key_Escape);
  SendKey(QEvent::KeyRelease, Qt::Key_Escape);
  EXPECT_FALSE(window->isInFullScreenState());
  window->toggleFullScreen();
  ASSERT_TRUE(SettleFullScreen(true));
  SendKey(QEvent::KeyPress, Qt::Key_Escape);
  EXPECT_TRUE(SettleFullScreen(false));
}

TEST_F(MeetingPointerTest, DoubleClicks) {
  using Setup = std::function<void(MeetingViewController*, orb::MeetingDetailData*)>;
  // One starting situation: before puts the window into it, and toggles tells whether a double
  // click should then change to full screen.
  struct Case {
    const char* name;
    Setup before;
    bool toggles;
  };
  const Case cases[] = {
      {"plain", [](MeetingViewController*, orb::MeetingDetailData*) {}, true},
      {"sharing", [](MeetingViewController*, orb::MeetingDetailData* d) { d->setIsSharing(true); }, false},
      {"end prompt", [](MeetingViewController* v, orb::MeetingDetailData*) { v->confirmEndMeetingAlertView->show(); },
       false},
      {"manager prompt",
       [](MeetingViewController* v, orb::MeetingDetailData*) { v->managerEndMeetingAlertView->show(); }, false},
      {"password",
       [](MeetingViewController* v, orb::MeetingDetailData*) { v->meetingPasswordViewController->addToView(v); },
       false},
  };
  for (const Case& c : cases) {
    c.before(view, detail.get());
    const QPointF middle(window->width() / 2.0, window->height() / 2.0);
    view->mouseDown(middle, 2);
    // Read straight after the click with no waiting, so the window's state has to switch at once;
    // the transition itself is awaited below.
    EXPECT_EQ(window->isInFullScreenState(), c.toggles) << c.name;
    if (c.toggles) {
      EXPECT_EQ(view->dragBeforeX, static_cast<int>(middle.x())) << c.name;
      EXPECT_TRUE(SettleFullScreen(true)) << c.name;
      // Back to a plain window, since the next case expects to start from one.
      window->toggleFullScreen();
      EXPECT_TRUE(SettleFullScreen(false)) << c.name;
    }
    // Undoes every case's setup whichever one ran. A sharing flag left on, for example, could by
    // itself explain why the later prompts do not toggle.
    detail->setIsSharing(false);
    view->confirmEndMeetingAlertView->hide();
    view->managerEndMeetingAlertView->hide();
    view->meetingPasswordViewController->removeFromSuperview();
    drain();
  }
}

TEST_F(MeetingPointerTest, ADoubleClickUnderThePasswordPromptStillStartsTheDrag) {
  view->meetingPasswordViewController->addToView(view);
  // The prompt blocks full screen but not the recorded start point. Fractions are cut off, not
  // rounded: 123.6 is stored as 123.
  view->mouseDown(QPointF(123.6, 200.2), 2);
  EXPECT_FALSE(window->isInFullScreenState());
  EXPECT_EQ(view->dragBeforeX, 123);
  EXPECT_EQ(view->dragBeforeY, 200);
  view->meetingPasswordViewController->removeFromSuperview();
}

TEST_F(MeetingPointerTest, AClickOutsideClosesTheMenus) {
  view->meetingManageView->show();
  view->selectViewStyleView->show();
  // On the toolbar: the menus stay.
  const QRect bar = view->meetingTabbarViewController->geometry();
  view->mouseDown(QPointF(bar.center()), 1);
  EXPECT_FALSE(view->meetingManageView->isHidden());
  view->mouseDown(QPointF(300, 200), 1);
  EXPECT_TRUE(view->meetingManageView->isHidden());
  EXPECT_TRUE(view->selectViewStyleView->isHidden());
}

// ---- dragging

TEST_F(MeetingPointerTest, DraggingInAWindowNeverMovesTheList) {
  orbui::SmallVideoListViewController* list = view->smallVideoListViewController;
  list->setParent(view->videoView);
  list->setGeometry(700, 40, 186, 400);
  // setParent() hides a widget, so show() has to follow it.
  list->show();
  // The pointer handlers are given window coordinates, so a point 20 by 20 inside the list is
  // mapped first.
  const QPoint at = list->mapTo(window, QPoint(20, 20));
  view->mouseDown(QPointF(at), 1);
  EXPECT_FALSE(view->isDragVideoList);
  view->mouseDragged(QPointF(at + QPoint(-50, 30)));
  EXPECT_EQ(list->pos(), QPoint(700, 40));
}

TEST_F(MeetingPointerTest, InFullScreenTheListFollowsTheDragUntilTheRelease) {
  window->toggleFullScreen();
  // The resize has to be over before the list is placed, or a late layout could move it away from
  // the position set below.
  ASSERT_TRUE(SettleFullScreen(true));
  orbui::SmallVideoListViewController* list = view->smallVideoListViewController;
  list->setParent(view->videoView);
  list->setGeometry(500, 100, 186, 400);
  list->show();
  list->raise();
  // Starts equal to the list's y of 100, so the constraint and the position can be compared after
  // the drag.
  view->showVideoListViewTopConstraint.constant = 100;
  view->showVideoListViewTrailingConstraint.constant = 16;
  const QPoint at = list->mapTo(window, QPoint(40, 40));
  view->mouseDown(QPointF(at), 1);
  EXPECT_TRUE(view->isDraged);
  EXPECT_TRUE(view->isDragVideoList);
  view->mouseDragged(QPointF(at + QPoint(-50, 30)));
  // The list moves by the pointer's offset: 500 - 50 = 450 across and 100 + 30 = 130 down.
  EXPECT_EQ(list->pos(), QPoint(450, 130));
  EXPECT_EQ(view->showVideoListViewTopConstraint.constant, 130);
  // The trailing gap grows as the list goes left: 16 + 50 = 66. Both constraints must follow the
  // drag, or the next layout would put the list back.
  EXPECT_EQ(view->showVideoListViewTrailingConstraint.constant, 66);
  view->mouseUp(QPointF(at + QPoint(-50, 30)));
  EXPECT_FALSE(view->isDraged);
  EXPECT_FALSE(view->isDragVideoList);
  // After the release the pointer's moves leave the list where it is.
  view->mouseDragged(QPointF(at + QPoint(-80, 60)));
  // Had the drag still been active, this move would have taken the list to 420, 160.
  EXPECT_EQ(list->pos(), QPoint(450, 130));
}

TEST_F(MeetingPointerTest, PanningTheBigVideoStepsThreePointsAgainstThePointer) {
  // A wide shared picture in the big video's scroll view.
  auto* content = new QWidget();
  // Much larger than the view, so both scroll bars have room for 300; a smaller range would clamp
  // the value. The scroll area takes ownership of the widget.
  content->resize(3000, 2000);
  view->bigVideoScrollView->setWidget(content);
  view->bigVideoScrollView->setParent(view->bigVideoView);
  view->bigVideoScrollView->setGeometry(view->bigVideoView->rect());
  view->bigVideoScrollView->show();
  // Out of the way, so that the press lands on the video and pans it.
  view->smallVideoListViewController->hide();
  view->bigVideoScrollView->horizontalScrollBar()->setValue(300);
  view->bigVideoScrollView->verticalScrollBar()->setValue(300);
  drain();
  ASSERT_EQ(view->contentChangedPoint, QPointF(300, 300));
  const QPoint start = view->bigVideoView->mapTo(window, QPoint(200, 200));
  view->mouseDown(QPointF(start), 1);
  // The offset is counted from the previous pointer position, and the expected origin is the
  // running total. The fourth step goes from 294, 300 to 297, 303: left and up each add 3, whether
  // the pointer moved 5 or 90.
  struct Step {
    QPoint by;
    QPointF expected;
  };
  const Step steps[] = {
      {{40, 0}, {297, 300}},    // right: the origin 3 to the left, whatever the distance
      {{1, 0}, {294, 300}},     // right again by one
      {{0, 0}, {294, 300}},     // still: nothing
      {{-5, -90}, {297, 303}},  // left and up
      {{0, 2}, {297, 300}},     // down
  };
  QPoint at = start;
  for (const Step& s : steps) {
    // Added up because mouseDragged takes a position, not a distance.
    at += s.by;
    view->mouseDragged(QPointF(at));
    drain();
    EXPECT_EQ(view->contentChangedPoint, s.expected) << s.by.x() << "," << s.by.y();
  }
  view->mouseUp(QPointF(at));
}

// ---- the paging arrows and the hover tips

TEST_F(MeetingPointerTest, TheListsArrowsShowOnlyWithMorePages) {
  detail->setIsSpeakerViewStyle(true);
  orbui::SmallVideoListViewController* list = view->smallVideoListViewController;
  list->setParent(view->videoView);
  list->setGeometry(700, 40, 186, 400);
  list->show();
  const QPointF over(list->mapTo(window, QPoint(90, 150)));
  view->speakerViewTotalPage = 1;
  view->mouseMoved(over);
  EXPECT_TRUE(view->isMouseInSmallListView);
  EXPECT_TRUE(list->topPageControlView->isHidden());
  EXPECT_TRUE(list->bottomPageControlView->isHidden());
  view->speakerViewTotalPage = 2;
  // The same point again: the arrows are worked out on every move, so a changed page count shows
  // without leaving the list first.
  view->mouseMoved(over);
  EXPECT_FALSE(list->topPageControlView->isHidden());
  EXPECT_FALSE(list->bottomPageControlView->isHidden());
  // Off the list: the arrows go.
  view->mouseMoved(QPointF(20, 300));
  EXPECT_FALSE(view->isMouseInSmallListView);
  EXPECT_TRUE(list->topPageControlView->isHidden());
}

TEST_F(MeetingPointerTest, TheGallerysArrowsShowOnlyWithMorePages) {
  detail->setIsSpeakerViewStyle(false);
  view->galleryVideoView->show();
  const QPointF over(view->galleryVideoView->mapTo(window, QPoint(100, 100)));
  view->galleryViewTotalPage = 1;
  view->mouseMoved(over);
  EXPECT_TRUE(view->isMouseInGalleryView);
  EXPECT_TRUE(view->galleryLeftPageControlView->isHidden());
  view->galleryViewTotalPage = 3;
  view->mouseMoved(over);
  EXPECT_FALSE(view->galleryLeftPageControlView->isHidden());
  EXPECT_FALSE(view->galleryRightPageControlView->isHidden());
  // Leaving the view must clear the gallery state by itself, as no further move arrives to do it.
  view->mouseExited(QStringLiteral("SelfView"));
  EXPECT_FALSE(view->isMouseInGalleryView);
  EXPECT_TRUE(view->galleryLeftPageControlView->isHidden());
  detail->setIsSpeakerViewStyle(true);
}

TEST_F(MeetingPointerTest, TheTrackingAreasAndTheHoverTable) {
  ASSERT_NE(view->trackingArea, nullptr);
  view->refreshMouseTracingArea();
  EXPECT_NE(view->trackingArea, nullptr);
  EXPECT_EQ(view->trackingArea->parent(), view);
  // Fatal, because the loop below indexes all four entries.
  ASSERT_EQ(view->hoverButtonDictionary.size(), 4u);
  // Button names with their tips, compared by position, so the order of the table counts too.
  const std::vector<std::pair<QString, QString>> expected = {
      {QStringLiteral("QualityMonitorHoverButton"), QStringLiteral("质量检测")},
      {QStringLiteral("ViewStyleChangeHoverButton"), QStringLiteral("画面风格")},
      {QStringLiteral("HistoryHoverButton"), QStringLiteral("历史记录")},
      {QStringLiteral("TopMeetingMemberHoverButton"), QStringLiteral("与会方列表")},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(view->hoverButtonDictionary[i].first, expected[i].first);
    EXPECT_EQ(view->hoverButtonDictionary[i].second.tipText, expected[i].second);
  }
  view->closeMouseOverflowEvent();
  EXPECT_EQ(view->trackingArea, nullptr);
  view->refreshMouseTracingArea();  // tracking is off: stays off
  EXPECT_EQ(view->trackingArea, nullptr);
  view->openMouseOverflowEvent();
  EXPECT_NE(view->trackingArea, nullptr);
}

TEST_F(MeetingPointerTest, LeavingTheShowListViewArmsTheSpeakerTimerOnce) {
  // Cleared first, so that a timer found below must come from the exit.
  view->showSpeakerViewTimer.reset();
  view->mouseEntered(QStringLiteral("ShowListView"));
  EXPECT_TRUE(view->isMoveInVideoListView);
  view->mouseExited(QStringLiteral("ShowListView"));
  EXPECT_FALSE(view->isMoveInVideoListView);
  ASSERT_NE(view->showSpeakerViewTimer, nullptr);
  const auto armed = view->showSpeakerViewTimer;
  // A second exit with no entry between must keep the running timer; a new one would start the
  // wait over.
  view->mouseExited(QStringLiteral("ShowListView"));
  EXPECT_EQ(view->showSpeakerViewTimer, armed);
}

TEST_F(MeetingPointerTest, PointerEventsOfTheWindowReachTheController) {
  QWindow* handle = window->windowHandle();
  ASSERT_NE(handle, nullptr);
  view->refreshMouseTracingArea();  // the window as it is now
  view->meetingManageView->show();
  // A press over the video area (a child of the view takes it).
  const QPointF at(view->videoView->mapTo(window, QPoint(300, 200)));
  // Takes the position twice, within the window and on the screen. Sent to the handle, the press
  // goes to the child under the point and must still reach the controller.
  QMouseEvent press(QEvent::MouseButtonPress, at, handle->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(handle, &press);
  // The held buttons are empty because Qt leaves the button just released out of that set.
  QMouseEvent release(QEvent::MouseButtonRelease, at, handle->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(handle, &release);
  EXPECT_TRUE(view->meetingManageView->isHidden());
  // The start point is kept in the view's coordinates, so the window point is mapped before the
  // comparison.
  EXPECT_EQ(view->dragBeforeX, static_cast<int>(view->mapFrom(window, at).x()));
}

}  // namespace meeting_pointer_test_local
}  // namespace orbuitest
