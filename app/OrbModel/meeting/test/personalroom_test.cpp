// The personal meeting room settings model on the real adapters and client
// API: the page's copy of the user's room, the template it sends (made from
// the user's template at the first save and kept across saves) and the
// change's result (4161) as the meeting-management adapter posts it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "meeting_fixture.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/personalroommodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orbmodel_fixture.h"

namespace orbmeetingtest {
namespace proomtest {

// Drives the personal room settings model through its cycle: copy the user's room from OrbModel,
// edit the copy, save it as a template message, then handle the result. The user's room and
// template live in OrbModel's static state, so the cases set them before the model copies them.
// The first fixture runs over the real adapters, where a result is fed in and the queue drained
// before anything is checked. The last one calls the result handler directly from a second thread
// while the main thread edits and saves.
template <size_t N>
bool AllZero(const char (&field)[N]) {
  for (char c : field) {
    if (c != 0) return false;
  }
  return true;
}

// The user's template as the login model keeps it.
std::shared_ptr<TMTPeronalTemplate_Api> UserTemplate(uint32_t bitrate, const std::string& password = "Tpl#0001") {
  auto t = std::make_shared<TMTPeronalTemplate_Api>();
  // Zero bytes everywhere first, so that a field not set below is sent as zero and each text ends
  // in a terminator.
  std::memset(static_cast<void*>(t.get()), 0, sizeof *t);
  Put(t->achTemplateID, "tpl-1");
  Put(t->achName, "Li的会议");
  // Differs from the password in UserRoom, so a check can tell which of the two sources a sent or
  // stored password came from.
  Put(t->achPassword, password);
  Put(t->achConfE164, "0512119999");
  t->dwBitrate = bitrate;
  t->dwMaxJoinMt = 192;
  t->emMeetingType = 2;
  // No field of the room record is written here by a save, which makes this value a marker for
  // what the template keeps of its own.
  t->emSafeConf = 1;
  return t;
}

std::shared_ptr<orb::PersonalMeetingRoomData> UserRoom(const std::string& roomId) {
  auto room = std::make_shared<orb::PersonalMeetingRoomData>();
  room->name = "Li的会议";
  room->roomId = roomId;
  room->meetingE164 = "0512119999";
  room->meetingProtocolType = 2;
  room->meetingDualMode = 1;
  room->hasPassword = true;
  room->password.assign("Room#2024");
  return room;
}

// The text part that goes with the error record when a result is fed; FeedResult sends it all
// zero.
struct RoomCarrier {
  char text[256];
};

// Holds one settings model and a list of the results its block reported. Each case starts with an
// empty queue and no posted messages, which the checks for nothing posted depend on.
class PersonalRoomTest : public MeetingModelTest {
 protected:
  void SetUp() override {
    MeetingModelTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // lines below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    model.reset();
    room = orb::PersonalMeetingRoomSettingModel::create();
    // The block keeps its own reference to the list, so a late call still finds the list and its
    // lock alive.
    auto r = results;
    room->setModifyPersonalMeetingRoomResultBlock([r](bool ok) {
      std::lock_guard<std::mutex> g(r->lock);
      r->values.push_back(ok);
    });
    // Run what is queued before clearing, or messages posted by that work would turn up in the
    // first check of the case.
    Drain();
    ClearPosted();
  }
  void TearDown() override {
    // The model goes first and the queue is drained after it, so that work still queued for it
    // runs before the base fixture is taken down.
    room.reset();
    Drain();
    MeetingModelTest::TearDown();
  }
  std::vector<bool> Results() {
    std::lock_guard<std::mutex> g(results->lock);
    return results->values;
  }
  // Feeds result 4161 with the given error code and drains, so the block has run by the time this
  // returns. A case can then read Results() directly.
  void FeedResult(uint32_t error) {
    RoomCarrier text;
    std::memset(&text, 0, sizeof text);
    Feed(4161, RestError(error), text);
    Drain();
  }
  // Saves and takes the posted template.
  void Save(const std::string& expectedBody) {
    // No result is fed, so the change stays unanswered. The expected body needs to name only the
    // fields of interest, as in "bitrate: 4096", and the second check makes sure that the save
    // posted one message and no more.
    room->modifyPersonalMeetingRoom();
    Drain();
    EXPECT_TRUE(
        ExpectPosted(ev::Ev_MT_BLL_RestModifyPersonalMeetingRoom_Req, {{"mt.TMTPeronalTemplate", expectedBody}}));
    ExpectNothingPosted();
  }

  // The lock guards the values between the thread that runs the block and the test thread that
  // reads them.
  struct Results_ {
    std::mutex lock;
    std::vector<bool> values;
  };
  std::shared_ptr<orb::PersonalMeetingRoomSettingModel> room;
  std::shared_ptr<Results_> results = std::make_shared<Results_>();
};

TEST_F(PersonalRoomTest, InitCopiesTheUserRoomAndAsksForIt) {
  struct Row {
    const char* what;
    bool userRoom;
    const char* roomId;
    bool asks;
  };
  const Row rows[] = {
      {"a room with its id", true, "tpl-1", true},
      {"an empty room id sends nothing", true, "", false},
      {"no user room: an empty copy, nothing sent", false, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Drops the copy of the row before, so the copy checked below can only come from this row's
    // init.
    room->clearPersonalMeetingRoom();
    orb::OrbModel::setPersonalMeetingRoom(row.userRoom ? UserRoom(row.roomId) : nullptr);
    room->initPersonalMeetingRoom();
    Drain();
    const std::optional<orb::PersonalMeetingRoomData> copy = room->roomData();
    ASSERT_TRUE(copy);
    // The "-" stands for a missing id, which keeps the last two rows apart: an empty id in the
    // user's room is copied as an empty text, while without a user room the copy has no id at all.
    EXPECT_EQ(copy->roomId.value_or("-"), row.userRoom ? row.roomId : "-");
    EXPECT_EQ(copy->hasPassword, row.userRoom);
    if (row.asks) {
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetPersonalMeetingRoom_Req, {{"mt.TString", R"(value: "tpl-1")"}}));
    }
    ExpectNothingPosted();
  }
}

// Update only copies, where init also sends a request for the room. The second call must replace
// the earlier copy as a whole, taking both the new name and the new id.
TEST_F(PersonalRoomTest, UpdateCopiesTheUserRoomAgain) {
  orb::OrbModel::setPersonalMeetingRoom(UserRoom("tpl-1"));
  room->updatePersonalMeetingRoomData();
  auto changed = UserRoom("tpl-2");
  changed->name = "renamed";
  orb::OrbModel::setPersonalMeetingRoom(changed);
  room->updatePersonalMeetingRoomData();
  Drain();
  ASSERT_TRUE(room->roomData());
  EXPECT_EQ(room->roomData()->name.value_or(""), "renamed");
  EXPECT_EQ(room->roomData()->roomId.value_or(""), "tpl-2");
  ExpectNothingPosted();
}

TEST_F(PersonalRoomTest, SaveWritesTheRoomIntoTheUserTemplate) {
  orb::OrbModel::setLoginUserPersonalMeetingRoomTemplate(UserTemplate(4096));
  orb::OrbModel::setPersonalMeetingRoom(UserRoom("tpl-1"));
  room->initPersonalMeetingRoom();
  Drain();
  // Init has posted a request because the room id is not empty; it has to go before Save checks
  // for a single message.
  ClearPosted();
  // This is a copy by value. Changes to it reach the model only through setRoomData, and the
  // message only through the save after that.
  orb::PersonalMeetingRoomData edit = *room->roomData();
  edit.name = "Weekly";
  edit.meetingProtocolType = 3;
  edit.meetingDualMode = 2;
  edit.isInitMute = true;
  edit.isAllowAnonymousJoin = true;
  edit.isAllowJoinBeforeOwner = true;
  edit.isVideoWaterMark = true;
  edit.password.assign("New#7788");
  room->setRoomData(edit);
  // The fields the room does not set keep the user's template's values.
  Save(R"(templateID: "tpl-1" name: "Weekly" password: "New#7788" meetingtype: emRestMeetingType_Mix initmute: true )"
       R"(dualmode: emRestDual_assign anonymous_mt: 1 joinconf_before_owner: true water_mark: true bitrate: 4096 )"
       R"(maxJoinMt: 192)");
  const auto t = room->roomTemplate();
  ASSERT_TRUE(t);
  EXPECT_STREQ(t->achName, "Weekly");
  // The room's settings are written over a copy of the user's template, so a field without a
  // counterpart in the room survives the save.
  EXPECT_EQ(t->emSafeConf, 1);
}

TEST_F(PersonalRoomTest, NoPasswordSendsAZeroPassword) {
  orb::OrbModel::setLoginUserPersonalMeetingRoomTemplate(UserTemplate(4096));
  orb::OrbModel::setPersonalMeetingRoom(UserRoom("tpl-1"));
  room->updatePersonalMeetingRoomData();
  orb::PersonalMeetingRoomData edit = *room->roomData();
  // The text "Room#2024" is still in the edit. The flag alone decides, and the save must not send
  // the leftover password.
  edit.hasPassword = false;
  room->setRoomData(edit);
  Save(R"(templateID: "tpl-1" password: "")");
  const auto t = room->roomTemplate();
  ASSERT_TRUE(t);
  // Checks the array to its full width: a terminator in the first byte would look empty as a
  // string and still leave the old characters behind it.
  EXPECT_TRUE(AllZero(t->achPassword));
  // The save clears the password in the model's room copy too, not just in the template.
  EXPECT_EQ(room->roomData()->password.reveal(), "");
}

TEST_F(PersonalRoomTest, TheTemplateCopyIsKeptAcrossSaves) {
  orb::OrbModel::setLoginUserPersonalMeetingRoomTemplate(UserTemplate(4096));
  orb::OrbModel::setPersonalMeetingRoom(UserRoom("tpl-1"));
  room->updatePersonalMeetingRoomData();
  Save("bitrate: 4096");
  // The user's template changes meanwhile; the copy made at the first save
  // is sent again, with what that save wrote.
  orb::OrbModel::setLoginUserPersonalMeetingRoomTemplate(UserTemplate(1024));
  orb::PersonalMeetingRoomData edit = *room->roomData();
  edit.name = "second";
  room->setRoomData(edit);
  Save(R"(bitrate: 4096 name: "second")");
  // Cleared: the next save copies the user's template anew.
  room->clearPersonalMeetingRoom();
  EXPECT_FALSE(room->roomData());
  EXPECT_FALSE(room->roomTemplate());
  // Clearing dropped the room copy as well, so it is taken again before the save; otherwise the
  // save would write empty settings.
  room->updatePersonalMeetingRoomData();
  Save("bitrate: 1024");
}

// Expects that OrbModel holds neither a user template nor a user room, and no copy has been made
// in the model either.
TEST_F(PersonalRoomTest, SaveWithoutAUserTemplateOrRoom) {
  // Nothing known of the user: a zero template with the room's (empty)
  // settings, no crash.
  room->modifyPersonalMeetingRoom();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestModifyPersonalMeetingRoom_Req,
                           {{"mt.TMTPeronalTemplate", R"(templateID: "" name: "" bitrate: 0)"}}));
  ExpectNothingPosted();
}

// Texts of 200 bytes are cut to 128 in the template. The limit counts bytes, not characters, which
// matters for the Chinese name further down.
TEST_F(PersonalRoomTest, LongTextsAreCut) {
  orb::OrbModel::setPersonalMeetingRoom(UserRoom("tpl-1"));
  room->updatePersonalMeetingRoomData();
  orb::PersonalMeetingRoomData edit = *room->roomData();
  edit.name = std::string(200, 'n');
  edit.roomId = std::string(200, 'i');
  edit.password.assign(std::string(200, 'p'));
  room->setRoomData(edit);
  Save("templateID: \"" + std::string(128, 'i') + "\" name: \"" + std::string(128, 'n') + "\" password: \"" +
       std::string(128, 'p') + "\"");
  // A name of Chinese characters is cut before a character that does not fit.
  std::string chinese;
  for (int i = 0; i < 50; ++i) chinese += "会";  // 150 bytes
  edit.name = chinese;
  room->setRoomData(edit);
  room->modifyPersonalMeetingRoom();
  Drain();
  ClearPosted();
  // 128 bytes hold 42 characters of 3 bytes, 126 in all. The two bytes left over cannot take the
  // 43rd, and a cut at 128 would leave a broken UTF-8 sequence at the end.
  EXPECT_EQ(std::string(room->roomTemplate()->achName), chinese.substr(0, 126));
}

// Only an accepted result may change the user's own data. Of the codes tried, 1000 counts as
// success; 20007 and 0 report false and leave the user's room and template as they were.
TEST_F(PersonalRoomTest, TheResultTakesTheChangeOver) {
  struct Row {
    const char* what;
    uint32_t error;
    bool ok;
  };
  const Row rows[] = {
      {"accepted", 1000, true},
      {"refused", 20007, false},
      {"no error record", 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    {
      std::lock_guard<std::mutex> g(results->lock);
      results->values.clear();
    }
    // Also drops the template copy kept from the row before, which would otherwise be sent again
    // in place of this row's template.
    room->clearPersonalMeetingRoom();
    // An accepted row overwrites the user's template and room, so both are set anew for each row.
    orb::OrbModel::setLoginUserPersonalMeetingRoomTemplate(UserTemplate(4096));
    orb::OrbModel::setPersonalMeetingRoom(UserRoom("tpl-1"));
    room->updatePersonalMeetingRoomData();
    orb::PersonalMeetingRoomData edit = *room->roomData();
    edit.name = "changed";
    edit.hasPassword = false;
    room->setRoomData(edit);
    room->modifyPersonalMeetingRoom();
    Drain();
    ClearPosted();
    FeedResult(row.error);
    // Comparing the whole list shows that the block ran once, for failures as well.
    EXPECT_EQ(Results(), std::vector<bool>{row.ok});
    const auto userRoom = orb::OrbModel::getPersonalMeetingRoom();
    const auto userTemplate = orb::OrbModel::getLoginUserPersonalMeetingRoomTemplate();
    ASSERT_TRUE(userRoom);
    ASSERT_TRUE(userTemplate);
    EXPECT_EQ(userRoom->name.value_or(""), row.ok ? "changed" : "Li的会议");
    // The edit switched the password off, so the user's room has it off only once the change was
    // accepted.
    EXPECT_EQ(userRoom->hasPassword, !row.ok);
    EXPECT_EQ(std::string(userTemplate->achName), row.ok ? "changed" : "Li的会议");
    EXPECT_EQ(std::string(userTemplate->achPassword), row.ok ? "" : "Tpl#0001");
    ExpectNothingPosted();
  }
}

// Without a save the model has no template copy to hand over. Success is still reported, but the
// user's template must stay and not be replaced by an empty one.
TEST_F(PersonalRoomTest, AResultWithoutASaveKeepsTheUserTemplate) {
  orb::OrbModel::setLoginUserPersonalMeetingRoomTemplate(UserTemplate(4096));
  orb::OrbModel::setPersonalMeetingRoom(UserRoom("tpl-1"));
  room->updatePersonalMeetingRoomData();
  FeedResult(1000);
  EXPECT_EQ(Results(), std::vector<bool>{true});
  EXPECT_EQ(orb::OrbModel::getLoginUserPersonalMeetingRoomTemplate()->dwBitrate, 4096u);
  EXPECT_EQ(orb::OrbModel::getPersonalMeetingRoom()->password.reveal(), "Room#2024");
}

TEST_F(PersonalRoomTest, NoPasswordInTheLog) {
  orb::OrbModel::setLoginUserPersonalMeetingRoomTemplate(UserTemplate(4096, "Tpl#Secret1"));
  orb::OrbModel::setPersonalMeetingRoom(UserRoom("tpl-1"));
  // Capturing starts before the first call that handles a password, so the log of init, save and
  // both kinds of result is included.
  testing::internal::CaptureStderr();
  room->initPersonalMeetingRoom();
  room->modifyPersonalMeetingRoom();
  Drain();
  FeedResult(20007);
  FeedResult(1000);
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(console.find("Room#2024"), std::string::npos);
  EXPECT_EQ(console.find("Tpl#Secret1"), std::string::npos);
  // Shows that the log really reached the captured stream; with nothing captured, the two checks
  // above would pass without proving anything.
  EXPECT_NE(console.find("modifyPersonalMeetingRoomResultNotify"), std::string::npos);
  ClearPosted();
}

TEST_F(PersonalRoomTest, AModelGoneHearsNoResult) {
  // The model is destroyed while the fixture still holds the result list, so a block call made
  // after its end would show up there.
  room.reset();
  Drain();
  FeedResult(1000);
  EXPECT_TRUE(Results().empty());
}

}  // namespace proomtest
}  // namespace orbmeetingtest

namespace orbmeetingtest {
namespace proomtest {

// The page's edits and saves on one thread, the results on the adapter's
// (no client API: nothing is sent).
class PersonalRoomThreadsTest : public orbtest::PlainModelTest {};

TEST_F(PersonalRoomThreadsTest, EditsBesideResults) {
  orb::OrbModel::setLoginUserPersonalMeetingRoomTemplate(UserTemplate(4096));
  orb::OrbModel::setPersonalMeetingRoom(UserRoom("tpl-1"));
  auto room = orb::PersonalMeetingRoomSettingModel::create();
  std::atomic<int> answered{0};
  room->setModifyPersonalMeetingRoomResultBlock([&](bool) { answered.fetch_add(1); });
  room->initPersonalMeetingRoom();
  auto info = std::make_shared<mtc::platform::UserInfo>();
  // Boxed under its type name, the form in which the handler looks the error record up; the same
  // notification is used for each call.
  info->set("TRestErrorInfo_Api", mtc::platform::Box::of(RestError(1000), "TRestErrorInfo_Api"));
  const mtc::platform::Notification note{"4161", info};
  std::thread adapter([&] {
    for (int i = 0; i < 200; ++i) room->modifyPersonalMeetingRoomResultNotify(note);
  });
  for (int i = 0; i < 200; ++i) {
    // After a clear the model has no room copy, so the following edit starts from an empty record.
    orb::PersonalMeetingRoomData edit = room->roomData().value_or(orb::PersonalMeetingRoomData{});
    edit.name = "n" + std::to_string(i);
    edit.hasPassword = (i % 2) == 0;
    room->setRoomData(edit);
    room->modifyPersonalMeetingRoom();
    // Clears after rounds 0, 50, 100 and 150, so that results also meet a model without copies.
    // The last rounds do not clear, which leaves the edit of round 199 in place.
    if (i % 50 == 0) room->clearPersonalMeetingRoom();
  }
  adapter.join();
  // Each handled result calls the block once, even when it arrives just after a clear.
  EXPECT_EQ(answered.load(), 200);
  // The thread may have finished long before the last save, so one more result is needed to hand
  // over round 199 whatever the timing was.
  room->modifyPersonalMeetingRoomResultNotify(note);
  EXPECT_EQ(orb::OrbModel::getPersonalMeetingRoom()->name.value_or(""), "n199");
  EXPECT_STREQ(orb::OrbModel::getLoginUserPersonalMeetingRoomTemplate()->achName, "n199");
}

}  // namespace proomtest
}  // namespace orbmeetingtest
