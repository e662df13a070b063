#pragma once
// The sharing toolbar's tests: the sharing meeting "Weekly" (7000) of the
// sharing fixture on the real meeting model and window, two members, the
// share started as the user starts it (the share button, the prompt's
// "共享", the conference's report that the stream goes out), the calls and
// posts so far cleared. The toolbar is the one the window shows in its
// full-screen sharing panel; the clock is the manual one.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting_sharing_fixture.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "mtapi/apistruct_structconf.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orbuitest {

class PanelSharingBarFixture : public MeetingSharingFixture {
 protected:
  void SetUp() override {
    MeetingSharingFixture::SetUp();
    if (HasFatalFailure()) return;
    Bar()->clearViewController();
    SetMeetingMembers(2, 1, 1, 1);
    rtcDevices.calls.clear();
    ClearPosted();
  }
  void TearDown() override {
    if (Bar()->isTitleTimerRunning()) Bar()->stopSharingAction();
    drain();
    Bar()->clearViewController();
    MeetingSharingFixture::TearDown();
  }

  static orbui::MeetingSharingViewController* Bar() { return orbui::MeetingSharingViewController::shareInstance(); }
  static orbui::MenuExtendViewController* Menu() { return orbui::MenuExtendViewController::shareInstance(); }
  static orbui::SmallVideoListViewController* List() { return orbui::SmallVideoListViewController::shareInstance(); }

  // The conference's report of this terminal's content stream (2040).
  void SharingBarReport(bool sending) {
    Feed(2040, sharingsteps::SendingStatus(sending));
    drain();
  }
  // The user's share: the button, the prompt's confirm, the conference's yes.
  void StartSharingBar() {
    ASSERT_NO_FATAL_FAILURE(sharingsteps::StartShare(*view, *model, [this] { drain(); },
                                                     [this](bool sending) { SharingBarReport(sending); }));
    ASSERT_NE(view->meetingSharingPanel, nullptr);
    ASSERT_EQ(Bar()->window(), view->meetingSharingPanel.data());
    ClearPosted();
  }
  // The pointer at the centre of a part of the toolbar (global = the view's
  // coordinates: the view covers the screen from its origin).
  void PointAt(QWidget* part) {
    Bar()->pointerMovedToGlobal(part->mapToGlobal(part->rect().center()));
    drain();
  }
  void PointAtNothing() {
    Bar()->pointerLeftAll();
    drain();
  }
  // Whole seconds on the clock, one at a time (a timer started by a tick
  // counts from that tick).
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) advance(1000);
  }
  QRegion Mask() const { return view->meetingSharingPanel->mask(); }
  bool MaskHas(QWidget* part) const { return Mask().contains(part->mapTo(Bar(), part->rect().center())); }
};

}  // namespace orbuitest
