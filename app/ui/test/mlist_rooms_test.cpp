// The meeting list and the chat rooms: the list controller hands its model
// the room list's model, so that the end of a meeting takes the meeting's
// chat room off the room list (and the room is left on the IM service).

#include <gtest/gtest.h>

#include <QPointer>

#include <cstdint>
#include <cstring>
#include <string>

#include "chat/chatroomsviewcontroller.h"
#include "chatui_fixture.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "mtapi/apistruct_structim.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/orbmodel.h"

namespace mlist_rooms_test {

using orbui::ChatroomsViewController;
using orbui::MeetingListViewController;
using orbui::OrbViewController;

// A new page of class T, the class's one while the test runs; at its end
// the page goes and the class's page of before (still standing in its
// window: the registry deletes one that stands in none) is the class's one
// again, so that the tests after this one find the process as it was.
template <class T>
class FreshPage {
 public:
  FreshPage() : before_(OrbViewController::registeredInstance<T>()), page_(OrbViewController::newInstance<T>()) {}
  ~FreshPage() {
    delete page_.data();
    if (before_ != nullptr && before_->parent() != nullptr) OrbViewController::registerInstance<T>(before_.data());
  }
  FreshPage(const FreshPage&) = delete;
  FreshPage& operator=(const FreshPage&) = delete;
  T* get() const { return page_.data(); }

 private:
  QPointer<T> before_;
  QPointer<T> page_;
};

constexpr char kMeetingRoom[] = "meeting-7000@conference.localhost";
constexpr char kOtherRoom[] = "team@conference.localhost";

class MeetingListRoomsTest : public orbuitest::ChatGuiTest {
 protected:
  void TearDown() override {
    orb::OrbModel::setMeetingChatroomId("");
    orb::OrbModel::setIsInMeeting(false);
    orbuitest::ChatGuiTest::TearDown();
  }
  template <size_t N>
  static void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::strncpy(field, text.c_str(), N - 1);
  }
  // A room somebody created with this user, as the IM service reports it.
  void PostRoom(const std::string& roomId, const std::string& name) {
    TImComm_Api comm;
    std::memset(&comm, 0, sizeof comm);
    TImMultiChatCreateInfo_Api info;
    std::memset(&info, 0, sizeof info);
    Put(info.achRoomid, roomId);
    Put(info.achChatname, name);
    info.dwSessionid = 7;
    info.dwClientid = 3;
    info.emMultichattype = 1;
    PostEvent(5064, comm, info);
    drain();
  }
};

TEST_F(MeetingListRoomsTest, TheEndOfAMeetingTakesItsChatRoomOffTheRoomList) {
  const FreshPage<ChatroomsViewController> roomsPage;
  ChatroomsViewController* rooms = roomsPage.get();
  drain();
  PostRoom(kMeetingRoom, "Weekly");
  PostRoom(kOtherRoom, "Team");
  const std::shared_ptr<orb::ChatroomsModel> roomModel = rooms->chatroomsModel();
  ASSERT_NE(roomModel->selectIndexByRoomId(kMeetingRoom), orb::ChatroomsModel::kNotFound);
  const int rowsBefore = rooms->numberOfRowsInTableView();

  const FreshPage<MeetingListViewController> listPage;
  MeetingListViewController* list = listPage.get();
  drain();
  ASSERT_TRUE(list->meetingListModel()->hasChatroomsModel());

  orb::OrbModel::setMeetingChatroomId(kMeetingRoom);
  orb::OrbModel::setIsInMeeting(true);
  ClearPosted();
  // The conference ends (2028, normal end).
  PostEvent(2028, int32_t{1});
  drain();
  EXPECT_EQ(roomModel->selectIndexByRoomId(kMeetingRoom), orb::ChatroomsModel::kNotFound);
  EXPECT_NE(roomModel->selectIndexByRoomId(kOtherRoom), orb::ChatroomsModel::kNotFound);
  EXPECT_EQ(rooms->numberOfRowsInTableView(), rowsBefore - 1);
  // The room is left on the IM service too (by every meeting list the
  // earlier tests of this program left alive: at least this one).
  const auto posted = PostedNames();
  EXPECT_GE(std::count(posted.begin(), posted.end(), std::string(ev::Ev_MT_BLL_ImMulitChatQuit_Req)), 1);
}

}  // namespace mlist_rooms_test
