#pragma once
// The whiteboard window's tests: the meeting window's fixture (the real
// meeting model over the bus harness and the meeting view, the meeting's
// data conference joined), the real data-meeting model over recording
// forwarders (dmtest::RecordingDcsForwarders: every request the whiteboard
// sends is kept) made the data-meeting page's model, the conference's
// events fed through the real adapter owner (dmtest::DcsFeeds), and a fresh
// data-meeting page and window per test, shown offscreen at 1080 x 720.
//
//   class WbBoardsTabsTest : public wbwintest::WbWindowFixture {};
//   TEST_F(WbBoardsTabsTest, FourTabsAre144Wide) {
//     JoinWithBoards({dmtest::Board("T1", 1), dmtest::Board("T2", 2), dmtest::Board("T3", 3),
//                     dmtest::Board("T4", 4)});
//     EXPECT_EQ(page->tabItemSize().width(), 144);
//   }

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datameeting_fixture.h"
#include "meeting_window_fixture.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "whiteboard/window/datameeingwindowcontroller.h"
#include "whiteboard/window/datameetingviewcontroller.h"

namespace wbwintest {

class WbWindowFixture : public orbuitest::MeetingWindowFixture, public dmtest::DcsFeeds {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The model bound to the meeting (initDataMeetingView) with these boards
  // listed, the one at `current` current and its replay finished; the
  // requests and the events so far forgotten.
  void JoinWithBoards(const std::vector<dmtest::BoardSpec>& boards, size_t current = 0);
  // The signed-in user granted (or refused) the drawing right (8112 / 8113).
  void GrantRights(bool granted = true);
  // The signed-in user is the meeting's manager (or not).
  void SetManager(bool manager);
  // A fresh page and window (the old ones released), shown at 1080 x 720.
  void NewDataMeetingWindow();
  // The data-meeting page and window go (the deferred deletes run).
  void ReleaseDataMeetingWindow();
  // The conference makes the board current (8114) and replays its element
  // file (begun, finished).
  void MakeCurrent(const dmtest::BoardSpec& board);

  // The meeting's model and window of the meeting window's fixture (the
  // names above are the data meeting's).
  orbmeetingtest::MeetingModelProbe* meetingModel() { return orbuitest::MeetingWindowFixture::model.get(); }
  orbui::MeetingWindowController* meetingWindow() { return orbuitest::MeetingWindowFixture::window; }

  std::shared_ptr<dmtest::RecordingDcsForwarders> forwarders = std::make_shared<dmtest::RecordingDcsForwarders>();
  std::shared_ptr<orb::DataMeetingModel> model;
  orbui::DataMeetingViewController* page = nullptr;
  orbui::DataMeeingWindowController* window = nullptr;

 private:
  uint64_t uuidCounter_ = 0;
};

}  // namespace wbwintest
