/*
 * Builds what each whiteboard window test runs on: a signed-in user, a joined data conference, a
 * model over recording forwarders, and a page and window on that model. SetUp makes the model
 * before the page, because the page gets it from a factory while being created. Tests then call
 * JoinWithBoards to bind the model and list boards. TearDown goes the other way round, so it can
 * check that nothing still holds the model.
 */
#include "wbwindow_fixture.h"

#include "mtapi/apistruct_structcfg.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"

namespace wbwintest {

void WbWindowFixture::SetUp() {
  SetUpMeetingPage();
  if (HasFatalFailure()) return;

  // The signed-in user and the ongoing meeting, its data conference joined.
  auto aps = dmtest::Zeroed<TMTUserInfoFromAps_Api>();
  dmtest::Put(aps->achE164, dmtest::kSelfE164);
  orb::OrbModel::setLoginUserInfoFromAps(*aps);
  const std::shared_ptr<orb::MeetingDetailData> meeting = orb::OrbModel::getOngoingMeetingDetailData();
  ASSERT_TRUE(meeting != nullptr);
  meeting->setE164(std::string(dmtest::kMeetingE164));
  meeting->setName(std::string(dmtest::kMeetingName));
  meeting->setIsDataMeetingJoined(true);
  meeting->setIsManager(false);

  orb::DataMeetingModel::Deps deps;
  deps.forwarders = forwarders;
  deps.nowMs = [this] { return clock().nowMs(); };
  // Ids come from a counter that starts anew with each test, so they are the same on every run.
  deps.newUuid = [this] { return dmtest::NumberedUuid(++uuidCounter_); };
  model = orb::DataMeetingModel::create(std::move(deps));
  ASSERT_TRUE(model != nullptr);
  NewDataMeetingWindow();
}

void WbWindowFixture::TearDown() {
  drain();
  ReleaseDataMeetingWindow();
  orbui::DataMeetingViewController::setModelFactory(nullptr);
  // A weak pointer does not keep the model alive, so it expires at the reset below only if the
  // fixture held the last reference.
  const std::weak_ptr<orb::DataMeetingModel> gone = model;
  model.reset();
  // A model kept alive (by a callback or a page holding it) would go on handling the next tests' events.
  EXPECT_TRUE(gone.expired()) << "the data-meeting model outlived its test";
  TearDownMeetingPage();
}

void WbWindowFixture::ReleaseDataMeetingWindow() {
  if (window != nullptr) window->hide();
  orbui::OrbMacWindowController::releaseInstance<orbui::DataMeeingWindowController>();
  orbui::OrbViewController::releaseInstance<orbui::DataMeetingViewController>();
  // The released objects must not be reached through these pointers while drain runs the deferred
  // deletes.
  window = nullptr;
  page = nullptr;
  drain();
}

void WbWindowFixture::NewDataMeetingWindow() {
  ReleaseDataMeetingWindow();
  const std::shared_ptr<orb::DataMeetingModel> m = model;
  orbui::DataMeetingViewController::setModelFactory([m] { return m; });
  page = orbui::OrbViewController::newInstance<orbui::DataMeetingViewController>();
  window = orbui::OrbMacWindowController::newInstance<orbui::DataMeeingWindowController>();
  // The factory holds its own shared pointer to the model; left in place, it would keep the model
  // alive.
  orbui::DataMeetingViewController::setModelFactory(nullptr);
  ASSERT_EQ(page->dataMeetingModel, model);
  ASSERT_EQ(window->contentViewController(), page);
  window->setScreenSizeForTesting(QSize(1920, 1080));
  window->setGeometry(420, 180, orbui::DataMeeingWindowController::kWidth, orbui::DataMeeingWindowController::kHeight);
  window->showWindow();
  drain();
  ASSERT_TRUE(window->isVisible());
  ASSERT_EQ(window->size(),
            QSize(orbui::DataMeeingWindowController::kWidth, orbui::DataMeeingWindowController::kHeight));
}

void WbWindowFixture::MakeCurrent(const dmtest::BoardSpec& board) {
  FeedCurrentBoard(board);
  drain();
  FeedElementBegin(board.tabId);
  FeedElementFinish(board.tabId);
  drain();
}

void WbWindowFixture::JoinWithBoards(const std::vector<dmtest::BoardSpec>& boards, size_t current) {
  page->initDataMeetingView();
  drain();
  // The page binds the model to the meeting (initMeetingModel) when it opens.
  if (model->meetingE164().empty()) {
    model->initMeetingModel();
    drain();
  }
  FeedAllBoards(boards);
  drain();
  // An index past the end, as with an empty list, leaves no board made current.
  if (current < boards.size()) MakeCurrent(boards[current]);
  // Forgets the requests sent while joining, so a test counts only its own.
  forwarders->Clear();
}

void WbWindowFixture::GrantRights(bool granted) {
  FeedOperators(granted ? 8112 : 8113, {{dmtest::kSelfE164, granted}});
  drain();
}

void WbWindowFixture::SetManager(bool manager) { orb::OrbModel::getOngoingMeetingDetailData()->setIsManager(manager); }

}  // namespace wbwintest
