#pragma once
// The video area's paging, focus and zoom on the real meeting model: a
// meeting opened in the speaker layout, members and played streams set as
// the model keeps them (each stream with a tile over a real frame ring), and
// the notices read from the shared notice window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWheelEvent>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#pragma push_macro("slots")
#undef slots
#include "framering/framering.h"
#pragma pop_macro("slots")

#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "orb/orbmodel.h"
#include "video/videotile.h"
#include "video_ring_fixture.h"

namespace orbuitest {

// The local terminal is 1,1; the others 192,2 and up.
inline constexpr uint32_t kMeetingPagingLocalMcu = 1;
inline constexpr uint32_t kMeetingPagingLocalTer = 1;
inline constexpr uint32_t kMeetingPagingRoomMcu = 192;

class MeetingPagingFixture : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    MeetingWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    NewMeetingPage();
    if (HasFatalFailure()) return;
    model->setMyMeetingMemberId(TMtId_Api{kMeetingPagingLocalMcu, kMeetingPagingLocalTer});
    OpenMeeting();
    if (HasFatalFailure()) return;
    advance(3'000);
    Toast()->dismissNow();
    drain();
  }
  void TearDown() override {
    Toast()->dismissNow();
    LeaveMeetingPage();
    MeetingWindowFixture::TearDown();
  }

  // c members: the local terminal first, then terminals 2, 3, ...
  void SetMembers(int c) { SetMeetingMembers(c, kMeetingPagingLocalMcu, kMeetingPagingLocalTer, kMeetingPagingRoomMcu); }
  // A played stream of terminal 192,ter with a tile over the test's ring.
  orb::RtcStreamDataPtr Stream(uint32_t ter, bool assistant = false) {
    auto stream = std::make_shared<orb::RtcStreamData>();
    stream->setMcuId(kMeetingPagingRoomMcu);
    stream->setTerminalId(ter);
    stream->setIsAssistant(assistant);
    stream->setName((assistant ? "share of " : "terminal ") + std::to_string(ter));
    stream->setSize(orb::SizeD{1280, 720});
    auto video = std::make_shared<orb::RtcStreamVideoData>();
    video->setIsAssistant(assistant);
    video->setVideoSize(orb::SizeD{1280, 720});
    video->setHasFrame(true);
    video->setRtcGLVideoView(factory_.makeVideoView(orb::VideoViewFactory::Renderer::kMetal));
    stream->setVideoData(video);
    stream->setAudioData(std::make_shared<orb::RtcStreamAudioData>());
    return stream;
  }
  // n members (the local one and n - 1 others) with the others' streams
  // played in order.
  std::vector<orb::RtcStreamDataPtr> MembersWithStreams(int n) {
    SetMembers(n);
    std::vector<orb::RtcStreamDataPtr> played;
    for (int i = 1; i < n; ++i) played.push_back(Stream(static_cast<uint32_t>(i + 1)));
    SetPlayed(played);
    return played;
  }
  void SetPlayed(std::vector<orb::RtcStreamDataPtr> played) {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->playedRtcStreamsArray_ = std::move(played);
  }
  std::vector<orb::RtcStreamDataPtr> Played() {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    return model->playedRtcStreamsArray_;
  }
  void Reload() {
    view->reloadRtcVideoView();
    drain();
  }
  orbui::SmallVideoListViewController* List() { return view->smallVideoListViewController; }
  // The notice showing now ("" when none); the notice goes.
  static QString TakeNotice() {
    const QString text = ToastText();
    Toast()->dismissNow();
    return text;
  }
  bool IsLocked(const orb::RtcStreamDataPtr& stream) {
    const orb::MeetingMemberDataPtr member = model->selectMeetingMemberByMcuId(stream->mcuId(), stream->terminalId());
    return member && member->isLocalFocus();
  }
  // A real wheel event over the meeting view at point (the view's
  // coordinates), dy in eighths of a degree (120 one notch; positive away
  // from the user).
  void Wheel(QWidget* target, QPoint point, int dy) {
    QWheelEvent event(QPointF(point), QPointF(target->mapToGlobal(point)), QPoint(0, 0), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
    drain();
  }
  QPoint InBigVideo() const { return view->bigVideoView->mapTo(view, view->bigVideoView->rect().center()); }

  videotest::RingBridge bridge_;
  orbui::QtVideoViewFactory factory_{bridge_.source()};
};

}  // namespace orbuitest
