// The meeting model's recording and data-meeting link: the platform's record
// answers and the data conference's events fed by number through the real
// adapters, the requests checked as the bus messages session 1 posts.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "meeting_fixture.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"
#include "structrest.pb.h"

namespace orbmeetingtest {

namespace meeting_record_test_local {

// The value the tests feed as a successful platform answer; 5000 and 20001 stand for failures. The
// case tables write the 1000 out.
constexpr uint32_t kRestOk = 1000;
// SetUp gives the meeting this number and the builders below put it in their records, so the
// requests checked against "7000" and the fed answers speak of one meeting.
constexpr char kNumber[] = "7000";

// Makes the fixed 33-byte text that follows the error in a start answer. At most 32 characters are
// copied into a zeroed array, so the last byte stays zero: a 32-character id fills all but the
// terminator, and a longer one would be cut.
std::array<char, 33> RecordIdText(const std::string& id) {
  std::array<char, 33> out{};
  std::memcpy(out.data(), id.data(), std::min<size_t>(id.size(), 32));
  return out;
}

// Copies the record's raw bytes, so T must be a plain structure and the pointer must not be null.
// The bytes are independent of the record, which lets a test feed it, change a field and feed it
// again.
template <class T>
std::vector<uint8_t> HeapBytes(const std::unique_ptr<T>& record) {
  const auto* b = reinterpret_cast<const uint8_t*>(record.get());
  return std::vector<uint8_t>(b, b + sizeof(T));
}

// Builds a user who is online; whatever is not set here stays zero, so the user is no
// administrator and has device type 0 unless a test changes that.
TDCSConfUserInfo_Api DcsUser(const std::string& e164, const std::string& name, bool isOper) {
  TDCSConfUserInfo_Api u;
  std::memset(&u, 0, sizeof u);
  Put(u.achE164, e164);
  Put(u.achName, name);
  u.bOnline = 1;
  u.bIsoper = isOper ? 1 : 0;
  return u;
}

// Wraps a user in the notice body shared by 8055 (entering) and 8056 (leaving); the event number,
// not the content, tells the two apart.
TDCSUserInfo_Api DcsUserInfo(const TDCSConfUserInfo_Api& user) {
  TDCSUserInfo_Api info;
  std::memset(&info, 0, sizeof info);
  Put(info.achConfe164, kNumber);
  info.tUserinfo = user;
  return info;
}

// The result body used for the answers 8038, 8044 and 8047, and by hand for 8057. Success and
// error are set independently, so a test can combine them freely.
TDCSResult_Api DcsResult(bool success, uint32_t error) {
  TDCSResult_Api r;
  std::memset(&r, 0, sizeof r);
  r.bSuccess = success ? 1 : 0;
  r.dwErrorcode = error;
  Put(r.achConfe164, kNumber);
  return r;
}

// Builds the 8034 join answer. Success and error are separate fields: a join can succeed and still
// carry an error number, which the model passes on in its report.
std::unique_ptr<TDCSCreateConfResult_Api> JoinResult(int32_t success, uint32_t error, int32_t mode, int32_t creator) {
  auto r = Zeroed<TDCSCreateConfResult_Api>();
  Put(r->achConfe164, kNumber);
  r->bSuccess = success;
  r->dwErrorcode = error;
  r->emConfmode = mode;
  r->emConftype = 1;
  r->bBcreator = creator;
  return r;
}

// A record-list entry.
TMTRecordListMember_Api ListEntry(const std::string& id, int32_t mode, int32_t state, uint32_t progress) {
  TMTRecordListMember_Api m;
  std::memset(&m, 0, sizeof m);
  Put(m.achRecordID, id);
  Put(m.achVideoName, "Weekly20250303090507");
  m.emRecordType = 1;
  m.emRecordState = state;
  // The mode decides whether the model takes the entry: the list table expects 1 and 3 to be
  // taken, and 0 and 2 to leave the known recording as it was.
  m.emRecordMode = mode;
  m.bMainStream = 1;
  m.bDualStream = 1;
  m.dwCurrentProgress = progress;
  return m;
}

// The shared pointer lets a test keep hold of a participant after adding it to the model and watch
// its flags change. Data conference users are matched to participants by the e164 number, while
// removal goes by the MCU and terminal ids.
orb::MeetingMemberDataPtr Member(uint32_t mcu, uint32_t ter, const std::string& e164, const std::string& name) {
  auto m = std::make_shared<orb::MeetingMemberData>();
  m->setMcuId(mcu);
  m->setTerminalId(ter);
  m->setE164(e164);
  m->setName(name);
  return m;
}

// A notification as an adapter posts it, built by hand.
orb::MeetingModel::Note HandNote(const char* name, const char* key, const void* data, size_t size) {
  // Lets a test call a model handler directly, without the adapter or the notification queue. The
  // key is used twice, for the entry in the user info and for the box, so it has to be the name
  // the handler looks up, such as "TDCSResult_Api".
  auto info = std::make_shared<mtc::platform::UserInfo>();
  info->set(key, mtc::platform::Box::copy(data, size, key));
  return orb::MeetingModel::Note{name, info};
}

// One call of the record-state block. The action is 0 for start, 1 for stop, 2 for pause and 3 for
// resume; the equality operator is what lets whole vectors be compared with EXPECT_EQ.
struct StateReport {
  int32_t action;
  bool success;
  bool operator==(const StateReport& o) const { return action == o.action && success == o.success; }
};
// One call of the data-meeting block. The step is 0 for the join, 1 for leaving, 2 for a lost
// connection and 3 for a data meeting that was ended.
struct DcsReport {
  int32_t step;
  bool success;
  int64_t error;
  bool operator==(const DcsReport& o) const { return step == o.step && success == o.success && error == o.error; }
};

}  // namespace meeting_record_test_local

namespace mrt = meeting_record_test_local;

// Collects what the model tells its window. The blocks set in SetUp append each call to a vector,
// and a test acts or feeds an answer, drains, then compares the vectors and the posted messages.
// SetUp creates the state in which the model acts on everything: video enabled, in a meeting,
// chair. Single tests then take one of these conditions away.
class MeetingRecordTest : public MeetingModelTest {
 protected:
  void SetUp() override {
    MeetingModelTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // code below would go on with a model that may not exist.
    if (HasFatalFailure()) return;
    auto me = std::make_shared<orb::ContactData>();
    // Record-list queries go out only with this flag on; ListIsAskedOnlyWithVideoEnabled replaces
    // the contact to turn it off.
    me->isEnableVideo = true;
    orb::OrbModel::setLoginUserContactData(me);
    // Needed for a lost connection to count: outside a meeting the model ignores the 8116 event.
    orb::OrbModel::setIsInMeeting(true);
    detail()->setE164(std::string(mrt::kNumber));
    detail()->setName(std::string("Weekly"));
    // The answer to a record-list query is ignored unless the user is the chair.
    detail()->setIsManager(true);
    // The blocks may run on a thread other than the test's, as in
    // UserNoticesBesideTheWindowsCalls, so each of them takes the lock before it appends.
    model->setRecordStateChangeBlock([this](int32_t action, bool success) {
      std::lock_guard<std::mutex> guard(lock_);
      states_.push_back({action, success});
    });
    model->setRecordInfomationChangeBlock([this](bool present) {
      std::lock_guard<std::mutex> guard(lock_);
      infos_.push_back(present);
    });
    model->setStartRecordErrorBlock([this](int64_t error) {
      std::lock_guard<std::mutex> guard(lock_);
      startErrors_.push_back(error);
    });
    model->setDataMeetingStateBlock([this](int32_t step, bool success, int64_t error) {
      std::lock_guard<std::mutex> guard(lock_);
      dcs_.push_back({step, success, error});
    });
    model->setMeetingMessageBlock([this](int32_t kind, std::optional<std::string> text) {
      std::lock_guard<std::mutex> guard(lock_);
      // An absent text is stored as "(nil)", so that it can be told from a text that is present
      // but empty.
      messages_.emplace_back(kind, text.value_or("(nil)"));
    });
  }

  std::shared_ptr<orb::MeetingDetailData> detail() { return model->meetingDetailData(); }

  // Body `index` of the oldest posted message of that name (taken); a
  // failure and an empty record when there is none.
  template <class T>
  T TakeBody(std::string_view name, uint32_t index = 0) {
    (void)Drain();
    // Both the model's work and the bus must be finished before the search, or a request still on
    // its way would be reported as not posted.
    bus_.RunUntilIdle();
    mtbustest::Expectation got = access_.Prepone(name);
    // A non-fatal check, because gtest's ASSERT macros need a function that returns void; the
    // explicit return below takes over the job of stopping.
    EXPECT_TRUE(got.Found()) << "nothing posted named " << name;
    if (!got.Found()) return T();
    const T* body = got.Msg().template GetBody<T>(index);
    EXPECT_NE(body, nullptr) << name << " body " << index;
    // Returned by value, so the caller holds nothing that points into the local `got`.
    return body != nullptr ? *body : T();
  }
  // How many messages of that name were posted and not taken.
  size_t PostedCount(const std::string& name) {
    (void)Drain();
    // Counting takes nothing away, so the number keeps growing over several feeds until
    // ClearPosted is called. The retry test relies on these running totals.
    size_t n = 0;
    for (const std::string& p : PostedNames()) n += p == name ? 1 : 0;
    return n;
  }

  // Feeds a 4144 list answer. A negative count means the number of entries given; any other value
  // is written as it stands, so 0xFFFFFFFF can be claimed while one entry is filled. The 64-bit
  // parameter keeps that value distinct from -1. At most eight entries are copied, and the
  // remaining ones stay zero.
  void FeedRecordList(uint32_t error, const std::vector<TMTRecordListMember_Api>& entries, int64_t count = -1) {
    auto list = Zeroed<TMTRecordList_Api>();
    list->dwRecordlistNum = uint32_t(count < 0 ? entries.size() : size_t(count));
    for (size_t i = 0; i < entries.size() && i < 8; ++i) list->atRecordlist[i] = entries[i];
    FeedPoisoned(4144, ctrltest::BytesOf(RestError(error)), mrt::HeapBytes(list));
    Drain();
  }

  // Brings the model into the joined state through a real join answer. That answer itself posts a
  // user-list request and makes a report, so both are cleared and a later check sees only what the
  // test caused.
  void JoinDataMeeting() {
    Feed(8034, *mrt::JoinResult(1, 0, 2, 1));
    Drain();
    ClearPosted();
    Clear();
  }

  // This and the following readers return copies made under the lock, so a comparison never runs
  // on a vector that a block is still filling.
  std::vector<mrt::StateReport> States() {
    std::lock_guard<std::mutex> guard(lock_);
    return states_;
  }
  std::vector<bool> Infos() {
    std::lock_guard<std::mutex> guard(lock_);
    return infos_;
  }
  std::vector<int64_t> StartErrors() {
    std::lock_guard<std::mutex> guard(lock_);
    return startErrors_;
  }
  std::vector<mrt::DcsReport> DcsReports() {
    std::lock_guard<std::mutex> guard(lock_);
    return dcs_;
  }
  std::vector<std::pair<int32_t, std::string>> Messages() {
    std::lock_guard<std::mutex> guard(lock_);
    return messages_;
  }
  // Empties the reports only; messages posted on the bus are cleared separately with ClearPosted.
  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    states_.clear();
    infos_.clear();
    startErrors_.clear();
    dcs_.clear();
    messages_.clear();
  }

 private:
  // Guards all five vectors below.
  std::mutex lock_;
  std::vector<mrt::StateReport> states_;
  std::vector<bool> infos_;
  std::vector<int64_t> startErrors_;
  std::vector<mrt::DcsReport> dcs_;
  std::vector<std::pair<int32_t, std::string>> messages_;
};

// ---- starting a recording

// The start request field by field; the video name is the meeting's name
// and the local time of the start.
TEST_F(MeetingRecordTest, StartRequestCarriesEveryField) {
  // Built from the same digits the video name must end with, so the expected name does not depend
  // on the time zone of the machine.
  const uint32_t start = orb::TimeUtil::timeStampWithString("20250303090507", 13);
  ASSERT_NE(start, 0u);
  struct Case {
    bool publish;
    mt::EmPublishMode mode;
  };
  // Only the publish mode may differ between the two requests; every other field is expected to be
  // the same.
  for (const Case& c : {Case{false, mt::emNotPublishMode}, Case{true, mt::emPublishMode}}) {
    SCOPED_TRACE(c.publish);
    model->startRecordWithPublishMode(c.publish, double(start));
    const auto req = TakeBody<mt::TMTStartRecord>(ev::Ev_MT_BLL_RestStartRecord_Req);
    EXPECT_EQ(req.confid(), "7000");
    EXPECT_EQ(req.videoname(), "Weekly20250303090507");
    EXPECT_EQ(req.emrecordtype(), mt::emConferenceRecord);
    EXPECT_EQ(req.empublishmode(), c.mode);
    EXPECT_EQ(req.emrecordmode(), mt::emRecordMode);
    EXPECT_FALSE(req.banonymous());
    EXPECT_TRUE(req.bmainstream());
    EXPECT_TRUE(req.bdualstream());
    EXPECT_EQ(req.recordmembers_size(), 0);
    EXPECT_EQ(req.vrsid(), "");
  }
  // Each round took its own request, so anything left here would be a second post for one call.
  ExpectNothingPosted();
}

// The number takes at most 16 characters, the video name at most 128.
TEST_F(MeetingRecordTest, StartRequestCutsItsTexts) {
  // Twenty digits, of which the request keeps the first sixteen.
  detail()->setE164(std::string("12345678901234567890"));
  detail()->setName(std::string(200, 'n'));
  // No start time is given, and it does not matter: the 200-character name alone exceeds the limit
  // of 128, so the time that follows it is cut off entirely.
  model->startRecordWithPublishMode(false);
  const auto req = TakeBody<mt::TMTStartRecord>(ev::Ev_MT_BLL_RestStartRecord_Req);
  EXPECT_EQ(req.confid(), "1234567890123456");
  EXPECT_EQ(req.videoname(), std::string(128, 'n'));
}

// One start answer and its effects. An empty `recordIdAfter` means the meeting still has no
// recording id, and an empty vector means that the block was not called at all.
struct MeetingRecordStartCase {
  const char* name;
  uint32_t error;
  std::string recordId;
  std::optional<std::string> recordIdAfter;
  bool listAsked;
  std::vector<meeting_record_test_local::StateReport> states;
  std::vector<int64_t> startErrors;
};

class MeetingRecordStartTable : public MeetingRecordTest,
                                public ::testing::WithParamInterface<MeetingRecordStartCase> {};

TEST_P(MeetingRecordStartTable, StartResult) {
  const MeetingRecordStartCase& c = GetParam();
  // The answer is fed without a start request before it; the model handles it by its content
  // alone.
  Feed(4138, RestError(c.error), mrt::RecordIdText(c.recordId));
  Drain();
  EXPECT_EQ(detail()->recordId(), c.recordIdAfter);
  // Taking the expected request here makes the next check work for every row: where no list is
  // asked for, even a single list request fails it.
  if (c.listAsked) {
    EXPECT_EQ(TakeBody<mt::TString>(ev::Ev_MT_BLL_RestGetRecordList_Req).value(), "7000");
  }
  ExpectNothingPosted();
  EXPECT_EQ(States(), c.states);
  EXPECT_EQ(StartErrors(), c.startErrors);
}

// A failed start is told through the error block alone: the row with 20001 expects no state
// report, and the id it carries is not stored. The names become part of the test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeetingRecordStartTable,
    ::testing::Values(
        MeetingRecordStartCase{"WithId", 1000, "rec-1", std::string("rec-1"), false, {{0, true}}, {}},
        // An empty id: the list is asked for instead.
        MeetingRecordStartCase{"EmptyIdAsksTheList", 1000, "", std::nullopt, true, {{0, true}}, {}},
        MeetingRecordStartCase{"Failed", 20001, "rec-1", std::nullopt, false, {}, {20001}},
        MeetingRecordStartCase{"FullWidthId", 1000, std::string(32, 'r'), std::string(32, 'r'), false, {{0, true}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- stop, pause and resume

TEST_F(MeetingRecordTest, StopSendsTheRecordAndClearsItOnSuccess) {
  model->stopRecord();  // no recording known: an empty id
  auto req = TakeBody<mt::TMTStopRecord>(ev::Ev_MT_BLL_RestStopRecord_Req);
  EXPECT_EQ(req.confid(), "7000");
  EXPECT_EQ(req.recordid(), "");
  EXPECT_EQ(req.emrecordmode(), mt::emRecordMode);

  detail()->setRecordId(std::string("rec-1"));
  model->stopRecord();
  req = TakeBody<mt::TMTStopRecord>(ev::Ev_MT_BLL_RestStopRecord_Req);
  EXPECT_EQ(req.recordid(), "rec-1");
  ExpectNothingPosted();

  // A failed stop keeps the id, so the recording can still be named in another stop request; only
  // the successful answer below removes it.
  Feed(4140, RestError(5000));
  Drain();
  EXPECT_EQ(detail()->recordId(), std::optional<std::string>("rec-1"));
  Feed(4140, RestError(mrt::kRestOk));
  Drain();
  EXPECT_EQ(detail()->recordId(), std::nullopt);
  // Both answers are reported as action 1, with the flag telling them apart.
  EXPECT_EQ(States(), (std::vector<mrt::StateReport>{{1, false}, {1, true}}));
}

// recordState remembers the last request; its result reports it.
TEST_F(MeetingRecordTest, PauseAndResumeReportTheirRequest) {
  detail()->setRecordId(std::string("rec-1"));
  model->modifyRecordState(true);
  // The state changes with the request, before any answer has come.
  EXPECT_EQ(model->recordState(), 2);
  auto req = TakeBody<mt::TMTModifyRecordState>(ev::Ev_MT_BLL_RestModifyRecordState_Req);
  EXPECT_EQ(req.confid(), "7000");
  EXPECT_EQ(req.recordid(), "rec-1");
  EXPECT_EQ(req.emrecordcmd(), mt::emPauseRecord);
  EXPECT_EQ(req.emrecordmode(), mt::emRecordMode);
  // The 4143 answer carries just an error, not the command it belongs to. The model reports the
  // action it remembered, so 2 is expected here and 3 after the resume.
  Feed(4143, RestError(mrt::kRestOk));
  Drain();

  model->modifyRecordState(false);
  EXPECT_EQ(model->recordState(), 3);
  req = TakeBody<mt::TMTModifyRecordState>(ev::Ev_MT_BLL_RestModifyRecordState_Req);
  EXPECT_EQ(req.emrecordcmd(), mt::emContinueRecord);
  // The failed resume is still reported as action 3, with the flag false.
  Feed(4143, RestError(5000));
  Drain();
  ExpectNothingPosted();
  EXPECT_EQ(States(), (std::vector<mrt::StateReport>{{2, true}, {3, false}}));
}

// ---- the state query

TEST_F(MeetingRecordTest, StateQueryAndItsAnswer) {
  detail()->setRecordId(std::string("rec-1"));
  model->getRecordState();
  (void)Drain();
  // TakeBody would remove the message after reading one body. Here both bodies, first the
  // meeting's number and then the recording's id, must come from the same message.
  bus_.RunUntilIdle();
  mtbustest::Expectation got = access_.Prepone(ev::Ev_MT_BLL_RestGetRecordState_Req);
  ASSERT_TRUE(got.Found());
  ASSERT_EQ(got.Msg().GetBodyCount(), 2u);
  EXPECT_EQ(got.Msg().GetBody<mt::TString>(0)->value(), "7000");
  EXPECT_EQ(got.Msg().GetBody<mt::TString>(1)->value(), "rec-1");

  auto state = Zeroed<TMTRecordStateInfo_Api>();
  state->emRecordState = 2;
  state->dwCurrentProgress = 75;
  // The answer has two bodies, the error first and then the state. The state's value ends up in
  // the detail's record type.
  FeedPoisoned(4142, ctrltest::BytesOf(RestError(mrt::kRestOk)), mrt::HeapBytes(state));
  Drain();
  EXPECT_EQ(detail()->recordType(), 2);
  EXPECT_EQ(detail()->recordCurrentProgress(), 75);

  // The failed answer carries values other than the stored 2 and 75, so finding those unchanged
  // proves that it was not used.
  state->emRecordState = 1;
  state->dwCurrentProgress = 90;
  FeedPoisoned(4142, ctrltest::BytesOf(RestError(5000)), mrt::HeapBytes(state));
  Drain();
  EXPECT_EQ(detail()->recordType(), 2);
  EXPECT_EQ(detail()->recordCurrentProgress(), 75);
  // The failed query is reported too, as false.
  EXPECT_EQ(Infos(), (std::vector<bool>{true, false}));
  ExpectNothingPosted();
}

// ---- the record list

struct MeetingRecordListCase {
  const char* name;
  // False makes the model ignore the answer completely, whether it succeeded or failed.
  bool chair;
  uint32_t error;
  std::vector<TMTRecordListMember_Api> entries;
  int64_t count;  // -1: the entries'
  // After (the record starts as "old", 5 s, state 2).
  std::optional<std::string> recordId;
  int64_t progress;
  int32_t recordType;
  // An empty vector means the block was not called, which differs from a call with false.
  std::vector<bool> infos;
};

class MeetingRecordListTable : public MeetingRecordTest, public ::testing::WithParamInterface<MeetingRecordListCase> {};

// The recording starts with an id and a progress that no row feeds, so a row expecting "old" and 5
// shows that the answer was ignored rather than stored.
TEST_P(MeetingRecordListTable, RecordList) {
  const MeetingRecordListCase& c = GetParam();
  detail()->setIsManager(c.chair);
  detail()->setRecordId(std::string("old"));
  detail()->setRecordCurrentProgress(5);
  detail()->setRecordType(2);
  FeedRecordList(c.error, c.entries, c.count);
  EXPECT_EQ(detail()->recordId(), c.recordId);
  EXPECT_EQ(detail()->recordCurrentProgress(), c.progress);
  EXPECT_EQ(detail()->recordType(), c.recordType);
  EXPECT_EQ(Infos(), c.infos);
  ExpectNothingPosted();
}

// An empty list clears the recording: the id becomes an empty string, unlike after a stop, where
// it is absent, and progress and type go to 0. The rows for a user who is not the chair also
// expect nothing posted, so a failure there starts no new query.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeetingRecordListTable,
    ::testing::Values(
        MeetingRecordListCase{"Recording", true, 1000, {mrt::ListEntry("rec-9", 1, 1, 30)}, -1, std::string("rec-9"),
                              30, 1, {true}},
        // Only the first entry is looked at.
        MeetingRecordListCase{"FirstEntryOnly", true, 1000,
                              {mrt::ListEntry("rec-9", 3, 2, 30), mrt::ListEntry("rec-8", 1, 1, 40)}, -1,
                              std::string("rec-9"), 30, 2, {true}},
        MeetingRecordListCase{"LiveOnlyChangesNothing", true, 1000, {mrt::ListEntry("rec-9", 2, 1, 30)}, -1,
                              std::string("old"), 5, 2, {}},
        MeetingRecordListCase{"NoRecordModeChangesNothing", true, 1000, {mrt::ListEntry("rec-9", 0, 1, 30)}, -1,
                              std::string("old"), 5, 2, {}},
        MeetingRecordListCase{"Empty", true, 1000, {}, -1, std::string(""), 0, 0, {false}},
        // A count past the array's eight entries is clipped.
        MeetingRecordListCase{"CountAboveCapacity", true, 1000, {mrt::ListEntry("rec-9", 1, 1, 30)}, 0xFFFFFFFF,
                              std::string("rec-9"), 30, 1, {true}},
        MeetingRecordListCase{"NotChairIgnored", false, 1000, {mrt::ListEntry("rec-9", 1, 1, 30)}, -1,
                              std::string("old"), 5, 2, {}},
        MeetingRecordListCase{"NotChairFailureIgnored", false, 5000, {}, -1, std::string("old"), 5, 2, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed list is asked again at once, at most three times in a row; a
// success or a new query starts the count again.
TEST_F(MeetingRecordTest, FailedListIsAskedAgainAtMostThreeTimesInARow) {
  const std::string listReq = ev::Ev_MT_BLL_RestGetRecordList_Req;
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "record_list_retry_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  model->getRecordList();
  EXPECT_EQ(PostedCount(listReq), 1u);
  // The first three failures each post another query and the last two post none: 1 + 3 = 4
  // messages. Every failure is reported, though, which gives five times false.
  for (int i = 1; i <= 5; ++i) FeedRecordList(5000, {});
  EXPECT_EQ(PostedCount(listReq), 4u);  // the query and three more
  EXPECT_EQ(Infos(), std::vector<bool>(5, false));
  ClearPosted();
  // The capture is ended before its text is read.
  log.Stop();
  EXPECT_NE(log.Text().find("failed 4 times in a row, not asked again"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");

  // A new query must allow three more attempts. Had the count from the five failures above
  // remained, only this query would be posted instead of four.
  model->getRecordList();
  for (int i = 1; i <= 4; ++i) FeedRecordList(5000, {});
  EXPECT_EQ(PostedCount(listReq), 4u);
  ClearPosted();

  // Two failures, a success, then three failures: each run asks again.
  model->getRecordList();
  FeedRecordList(5000, {});
  FeedRecordList(5000, {});
  FeedRecordList(mrt::kRestOk, {mrt::ListEntry("rec-9", 1, 1, 30)});
  for (int i = 1; i <= 3; ++i) FeedRecordList(5000, {});
  // One query, two repeats, none after the success, then three repeats: 1 + 2 + 3 = 6. If the
  // success did not restart the count, the limit of three would leave only 4.
  EXPECT_EQ(PostedCount(listReq), 6u);
  ClearPosted();
}

TEST_F(MeetingRecordTest, ListIsAskedOnlyWithVideoEnabled) {
  auto me = std::make_shared<orb::ContactData>();
  // Replaces the contact set in SetUp, where the flag is on.
  me->isEnableVideo = false;
  orb::OrbModel::setLoginUserContactData(me);
  model->getRecordList();
  // The flag also stops the repeat after a failure, but not the report of it.
  FeedRecordList(5000, {});
  ExpectNothingPosted();
  EXPECT_EQ(Infos(), std::vector<bool>{false});
}

// ---- joining, leaving and ending the data meeting

struct MeetingRecordJoinCase {
  const char* name;
  // 0 is a meeting of several parties and 1 a call between two; this alone selects the conference
  // type and whether a user is listed.
  int32_t memberNumberType;
  std::string number;
  mt::EmMtDcsConfType type;
  std::string sentNumber;
  int users;
};

class MeetingRecordJoinTable : public MeetingRecordTest, public ::testing::WithParamInterface<MeetingRecordJoinCase> {};

// For a two-party call the number is sent twice, as the conference's and as the only user's. Both
// are cut to 32 characters, so 40 nines arrive as 32 in each place.
TEST_P(MeetingRecordJoinTable, JoinRequest) {
  const MeetingRecordJoinCase& c = GetParam();
  detail()->setMemberNumberType(c.memberNumberType);
  detail()->setE164(c.number);
  model->joinDataMeeting();
  const auto req = TakeBody<mt::TDCSCreateConf>(ev::Ev_MT_BLL_DCS_CreateConf_Req);
  EXPECT_EQ(req.conftype(), c.type);
  EXPECT_EQ(req.confe164(), c.sentNumber);
  EXPECT_EQ(req.confname(), "");
  EXPECT_EQ(req.confmode(), mt::emConfModeAuto);
  // Fatal on a mismatch, because reading userlist(0) of an empty list would be invalid.
  ASSERT_EQ(req.userlist_size(), c.users);
  if (c.users == 1) {
    const mt::TDCSConfUserInfo& peer = req.userlist(0);
    EXPECT_EQ(peer.e164(), c.sentNumber);
    EXPECT_EQ(peer.name(), "");
    EXPECT_EQ(peer.mttype(), mt::emTypeUnknown);
    EXPECT_FALSE(peer.online());
    EXPECT_FALSE(peer.isoper());
    EXPECT_FALSE(peer.isconfadmin());
  }
  ExpectNothingPosted();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeetingRecordJoinTable,
    ::testing::Values(MeetingRecordJoinCase{"MultiPartyCarriesNoUser", 0, "7000", mt::emConfTypeMCC, "7000", 0},
                      // A two-party call: the peer's number is the meeting's.
                      MeetingRecordJoinCase{"TwoPartyCarriesThePeer", 1, "2002", mt::emConfTypeP2P, "2002", 1},
                      MeetingRecordJoinCase{"NumberCutTo32", 1, std::string(40, '9'), mt::emConfTypeP2P,
                                            std::string(32, '9'), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeetingRecordTest, JoinWhileJoinedAndLeaveOrEndWhileNotJoinedSendNothing) {
  // The model starts out not joined, so these three calls must post nothing. Their order matters:
  // after JoinDataMeeting below they would be sent.
  model->quitDataMeetingWithQuitConf(true);
  model->quitDataMeetingWithQuitConf(false);
  model->releaseDataMeeting();
  ExpectNothingPosted();
  JoinDataMeeting();
  // Already joined, so no second join request goes out. The user-list request caused by the join
  // itself was cleared by the helper.
  model->joinDataMeeting();
  ExpectNothingPosted();
}

// Leaving the whole meeting sends 0, leaving only the data meeting 1.
TEST_F(MeetingRecordTest, LeaveAndEndRequests) {
  // Without the join none of the requests below would be sent.
  JoinDataMeeting();
  struct Case {
    bool quitConf;
    uint32_t value;
  };
  for (const Case& c : {Case{true, 0}, Case{false, 1}}) {
    model->quitDataMeetingWithQuitConf(c.quitConf);
    (void)Drain();
    bus_.RunUntilIdle();
    // Both bodies are read from one message: the number first, then the value that tells how much
    // is being left.
    mtbustest::Expectation got = access_.Prepone(ev::Ev_MT_BLL_DCS_QuitConf_Req);
    ASSERT_TRUE(got.Found());
    ASSERT_EQ(got.Msg().GetBodyCount(), 2u);
    EXPECT_EQ(got.Msg().GetBody<mt::TString>(0)->value(), "7000");
    EXPECT_EQ(got.Msg().GetBody<mt::TU32>(1)->value(), c.value) << c.quitConf;
  }
  // Sent although two leave requests went before it, because the link counts as joined until an
  // answer says otherwise.
  model->releaseDataMeeting();
  EXPECT_EQ(TakeBody<mt::TString>(ev::Ev_MT_BLL_DCS_ReleaseConf_Req).value(), "7000");
  ExpectNothingPosted();
  // Requests change nothing until the answers come.
  EXPECT_TRUE(detail()->isDataMeetingJoined());
}

// The join's answer marks the link and asks for the users; the user list
// marks the participants it names.
TEST_F(MeetingRecordTest, JoinResultAsksForTheUsersAndTheListMarksParticipants) {
  const auto bob = mrt::Member(1, 2, "2002", "Bob");
  const auto carol = mrt::Member(1, 3, "2003", "Carol");
  carol->setIsJoinedDcs(true);  // missing from the list: kept
  model->addMeetingMember(bob);
  model->addMeetingMember(carol);

  // Success together with error 7: the join counts as done, and the 7 still appears in the report.
  Feed(8034, *mrt::JoinResult(1, 7, 2, 1));
  Drain();
  EXPECT_TRUE(detail()->isDataMeetingJoined());
  EXPECT_EQ(detail()->dcsMode(), 2);
  EXPECT_TRUE(detail()->isDataMeetingCreator());
  EXPECT_EQ(TakeBody<mt::TString>(ev::Ev_MT_BLL_DCS_GetUserList_Req).value(), "7000");
  ExpectNothingPosted();
  EXPECT_EQ(DcsReports(), (std::vector<mrt::DcsReport>{{0, true, 7}}));

  auto list = Zeroed<TDCSGetUserList_Api>();
  list->dwUserlistNum = 2;
  list->atUserlist[0] = mrt::DcsUser("2002", "Bob", true);
  // A user with no matching participant. The list only marks participants it finds and adds none,
  // so the member count stays at 2.
  list->atUserlist[1] = mrt::DcsUser("9999", "Stranger", true);
  FeedPoisoned(8047, ctrltest::BytesOf(mrt::DcsResult(true, 0)), mrt::HeapBytes(list));
  Drain();
  EXPECT_TRUE(bob->isJoinedDcs());
  EXPECT_TRUE(bob->isDcsOper());
  EXPECT_TRUE(carol->isJoinedDcs());
  EXPECT_FALSE(carol->isDcsOper());
  EXPECT_EQ(model->meetingMemberArray().size(), 2u);
  // The list marks participants silently; only the enter and leave notices produce messages.
  EXPECT_TRUE(Messages().empty());
}

// At most 193 users are read, whatever the count says; a failed answer
// changes nothing.
TEST_F(MeetingRecordTest, UserListIsClippedToItsArray) {
  // The number belongs to index 192 of the list, the last of its 193 entries ("3" followed by
  // "192"), so the mark appears only if the whole array is read.
  const auto last = mrt::Member(1, 2, "3192", "Last");
  model->addMeetingMember(last);
  auto list = Zeroed<TDCSGetUserList_Api>();
  // One more than the array holds.
  list->dwUserlistNum = 194;
  for (size_t i = 0; i < 193; ++i) list->atUserlist[i] = mrt::DcsUser("3" + std::to_string(i), "U", false);
  // The failed answer comes first, because after a successful one the mark would already be set
  // and the check would prove nothing.
  FeedPoisoned(8047, ctrltest::BytesOf(mrt::DcsResult(false, 3)), mrt::HeapBytes(list));
  Drain();
  EXPECT_FALSE(last->isJoinedDcs());
  list->dwUserlistNum = 0xFFFFFFFF;
  FeedPoisoned(8047, ctrltest::BytesOf(mrt::DcsResult(true, 0)), mrt::HeapBytes(list));
  Drain();
  EXPECT_TRUE(last->isJoinedDcs());
  EXPECT_FALSE(last->isDcsOper());
}

struct MeetingRecordJoinFailCase {
  const char* name;
  uint32_t error;
  std::vector<meeting_record_test_local::DcsReport> reports;
};

class MeetingRecordJoinFailTable : public MeetingRecordTest,
                                   public ::testing::WithParamInterface<MeetingRecordJoinFailCase> {};

// The link is marked as joined beforehand, so the check shows that a failed answer clears it. It
// is cleared for 24001 as well; only the report is left out.
TEST_P(MeetingRecordJoinFailTable, JoinFailure) {
  const MeetingRecordJoinFailCase& c = GetParam();
  detail()->setIsDataMeetingJoined(true);
  Feed(8034, *mrt::JoinResult(0, c.error, 0, 0));
  Drain();
  EXPECT_FALSE(detail()->isDataMeetingJoined());
  EXPECT_EQ(DcsReports(), c.reports);
  ExpectNothingPosted();
}

INSTANTIATE_TEST_SUITE_P(Cases, MeetingRecordJoinFailTable,
                         ::testing::Values(
                             // 24001 is not reported.
                             MeetingRecordJoinFailCase{"Silent24001", 24001, {}},
                             MeetingRecordJoinFailCase{"Reported", 24002, {{0, false, 24002}}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MeetingRecordConnectCase {
  const char* name;
  bool inMeeting;
  // A full integer rather than a bool, so that a value such as 0x100 can be fed.
  int32_t success;
  int32_t error;
  bool joinedAfter;
  std::vector<meeting_record_test_local::DcsReport> reports;
};

class MeetingRecordConnectTable : public MeetingRecordTest,
                                  public ::testing::WithParamInterface<MeetingRecordConnectCase> {};

TEST_P(MeetingRecordConnectTable, ConnectionResult) {
  const MeetingRecordConnectCase& c = GetParam();
  // Replaces the value from SetUp, which is true.
  orb::OrbModel::setIsInMeeting(c.inMeeting);
  detail()->setIsDataMeetingJoined(true);
  TDCSConnectResult_Api r{c.success, c.error};
  Feed(8116, r);
  Drain();
  EXPECT_EQ(detail()->isDataMeetingJoined(), c.joinedAfter);
  EXPECT_EQ(DcsReports(), c.reports);
}

// Among these rows only error 3 within a meeting ends the link; 2 and 6 leave it alone. The flag
// has no say in that: with 1 the link is lost as well, and the flag is merely passed on in the
// report. 0x100 has a low byte of 0 and is therefore reported as false.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeetingRecordConnectTable,
    ::testing::Values(MeetingRecordConnectCase{"LostInMeeting", true, 0, 3, false, {{2, false, 3}}},
                      MeetingRecordConnectCase{"LostWithFlag", true, 1, 3, false, {{2, true, 3}}},
                      // Only the flag's low byte counts.
                      MeetingRecordConnectCase{"LowByteOnly", true, 0x100, 3, false, {{2, false, 3}}},
                      MeetingRecordConnectCase{"NotInMeeting", false, 0, 3, true, {}},
                      MeetingRecordConnectCase{"OtherResult", true, 0, 2, true, {}},
                      MeetingRecordConnectCase{"LoginLost", true, 0, 6, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeetingRecordTest, LeaveResult) {
  detail()->setIsDataMeetingJoined(true);
  // A failed leave is reported with its error, but the link stays.
  Feed(8038, mrt::DcsResult(false, 12));
  Drain();
  EXPECT_TRUE(detail()->isDataMeetingJoined());
  Feed(8038, mrt::DcsResult(true, 0));
  Drain();
  EXPECT_FALSE(detail()->isDataMeetingJoined());
  EXPECT_EQ(DcsReports(), (std::vector<mrt::DcsReport>{{1, false, 12}, {1, true, 0}}));
}

// The adapter posts the ended conference's number as a result with every
// other field zero: the data meeting ended.
TEST_F(MeetingRecordTest, ReleaseNotificationEndsTheDataMeeting) {
  detail()->setIsDataMeetingJoined(true);
  detail()->setDcsMode(2);
  // The event's body is the whole 65-byte text field; the initializer fills the bytes after "7000"
  // with zeros.
  char number[65] = "7000";
  FeedPoisoned(8057, std::vector<uint8_t>(number, number + sizeof number));
  Drain();
  EXPECT_FALSE(detail()->isDataMeetingJoined());
  EXPECT_EQ(detail()->dcsMode(), 0);
  // Reported as a success, although the success field of the posted result is zero.
  EXPECT_EQ(DcsReports(), (std::vector<mrt::DcsReport>{{3, true, 0}}));
}

TEST_F(MeetingRecordTest, ReleaseNotificationWithSuccessOneChangesNothing) {
  detail()->setIsDataMeetingJoined(true);
  detail()->setDcsMode(2);
  const TDCSResult_Api r = mrt::DcsResult(true, 0);
  // Called directly because the adapter leaves the success field zero, so feeding 8057 could not
  // produce this case. It is the counterpart of the test above: with 1 the handler leaves both the
  // link and the mode alone.
  model->dcsReleaseConf(mrt::HandNote("8057", "TDCSResult_Api", &r, sizeof r));
  EXPECT_TRUE(detail()->isDataMeetingJoined());
  EXPECT_EQ(detail()->dcsMode(), 2);
  EXPECT_TRUE(DcsReports().empty());
}

// Entering and leaving users: participants' flags and one message each;
// users who are not participants change nothing.
TEST_F(MeetingRecordTest, UsersEnteringAndLeaving) {
  const auto bob = mrt::Member(1, 2, "2002", "Bob");
  model->addMeetingMember(bob);
  Feed(8055, mrt::DcsUserInfo(mrt::DcsUser("2002", "Bob", true)));
  Drain();
  EXPECT_TRUE(bob->isJoinedDcs());
  EXPECT_TRUE(bob->isDcsOper());
  Feed(8055, mrt::DcsUserInfo(mrt::DcsUser("9999", "Stranger", true)));
  Feed(8056, mrt::DcsUserInfo(mrt::DcsUser("9999", "Stranger", false)));
  Drain();
  // Three notices have been handled, but only Bob's entry produced a message.
  EXPECT_EQ(Messages().size(), 1u);
  Feed(8056, mrt::DcsUserInfo(mrt::DcsUser("2002", "Bob", false)));
  Drain();
  EXPECT_FALSE(bob->isJoinedDcs());
  EXPECT_FALSE(bob->isDcsOper());
  // Entering and leaving give the same kind, 11, with a text that is present but empty; an absent
  // one would read "(nil)".
  const std::vector<std::pair<int32_t, std::string>> expected = {{11, ""}, {11, ""}};
  EXPECT_EQ(Messages(), expected);
}

// ---- drawing rights

TEST_F(MeetingRecordTest, DrawingRightsForOneParticipant) {
  // Bob is not added to the model: the request is built from the member passed in.
  const auto bob = mrt::Member(1, 2, "2002", "Bob");
  struct Case {
    bool add;
    const char* event;
  };
  for (const Case& c : {Case{true, ev::Ev_MT_BLL_DCS_Add_Operator_Req}, Case{false, ev::Ev_MT_BLL_DCS_Del_Operator_Req}}) {
    SCOPED_TRACE(c.event);
    if (c.add) {
      model->addMeetingMemberJoinDcs(*bob);
    } else {
      model->deleteMeetingMemberInDcs(*bob);
    }
    // Granting and withdrawing send the same body and differ only in the event. Even the
    // withdrawal lists the user as online and as an operator.
    const auto req = TakeBody<mt::TDCSOperator>(c.event);
    EXPECT_EQ(req.confe164(), "7000");
    ASSERT_EQ(req.operlist_size(), 1);
    EXPECT_EQ(req.operlist(0).e164(), "2002");
    EXPECT_EQ(req.operlist(0).name(), "Bob");
    EXPECT_EQ(req.operlist(0).mttype(), mt::emTypeUnknown);
    EXPECT_TRUE(req.operlist(0).online());
    EXPECT_TRUE(req.operlist(0).isoper());
    EXPECT_FALSE(req.operlist(0).isconfadmin());
  }
  ExpectNothingPosted();
}

TEST_F(MeetingRecordTest, DrawingRightRequestCutsItsTexts) {
  // Each text has its own limit: the conference number is cut from 70 to 64 characters, the user's
  // number from 40 to 32 and the name from 300 to 256. The meeting's number is cut differently
  // elsewhere, to 16 in a start request and to 32 in a join.
  detail()->setE164(std::string(70, '7'));
  const auto long_member = mrt::Member(1, 2, std::string(40, '2'), std::string(300, 'b'));
  model->addMeetingMemberJoinDcs(*long_member);
  const auto req = TakeBody<mt::TDCSOperator>(ev::Ev_MT_BLL_DCS_Add_Operator_Req);
  EXPECT_EQ(req.confe164(), std::string(64, '7'));
  ASSERT_EQ(req.operlist_size(), 1);
  EXPECT_EQ(req.operlist(0).e164(), std::string(32, '2'));
  EXPECT_EQ(req.operlist(0).name(), std::string(256, 'b'));
}

TEST_F(MeetingRecordTest, TranslatesADataMeetingUser) {
  TDCSConfUserInfo_Api user = mrt::DcsUser("2002", "Bob", true);
  // The device type, online and administrator values differ from those DcsUser sets, so an online
  // flag exchanged with either of the other two would show.
  user.emMttype = 9;
  user.bOnline = 0;
  user.bIsconfadmin = 1;
  orb::DcsUserInfoData data;
  model->translateConfUserInfo(mrt::DcsUserInfo(user), data);
  EXPECT_EQ(data.e164Text(), "2002");
  EXPECT_EQ(data.nameText(), "Bob");
  EXPECT_EQ(data.deviceType(), 9);
  EXPECT_FALSE(data.isOnline());
  EXPECT_TRUE(data.isOperator());
  EXPECT_TRUE(data.isAdmin());
}

// Answers that are only logged change nothing and report nothing.
TEST_F(MeetingRecordTest, LoggedOnlyAnswers) {
  detail()->setRecordId(std::string("rec-1"));
  // One answer with a result and one without any body; neither may touch the recording or reach a
  // block.
  Feed(8044, mrt::DcsResult(true, 0));
  FeedEmpty(4145);
  Drain();
  EXPECT_EQ(detail()->recordId(), std::optional<std::string>("rec-1"));
  EXPECT_TRUE(States().empty());
  EXPECT_TRUE(Infos().empty());
  EXPECT_TRUE(DcsReports().empty());
  ExpectNothingPosted();
}

// The data conference's user notices run on their posting threads beside
// the window's calls: members come and go while their flags change.
TEST_F(MeetingRecordTest, UserNoticesBesideTheWindowsCalls) {
  const auto bob = mrt::Member(1, 2, "2002", "Bob");
  model->addMeetingMember(bob);
  // Both notices are built before the thread starts and live until after it is joined, since the
  // thread reads them by reference.
  const TDCSUserInfo_Api in = mrt::DcsUserInfo(mrt::DcsUser("2002", "Bob", true));
  const TDCSUserInfo_Api out = mrt::DcsUserInfo(mrt::DcsUser("2002", "Bob", false));
  std::thread notices([&] {
    for (int i = 0; i < 200; ++i) {
      // The handlers run on this thread itself, not through the queue, so they really overlap with
      // the calls below. Each round ends with the leave notice, which settles Bob's final flag.
      model->dcsUserJoinConfNotify(mrt::HandNote("8055", "TDCSUserInfo_Api", &in, sizeof in));
      model->dcsUserQuitConfNotify(mrt::HandNote("8056", "TDCSUserInfo_Api", &out, sizeof out));
    }
  });
  for (uint32_t i = 0; i < 200; ++i) {
    // Terminals 10 to 209 with numbers 3000 to 3199, so none is mistaken for Bob. Each is removed
    // in the round that added it, which leaves Bob alone at the end.
    const auto m = mrt::Member(2, 10 + i, std::to_string(3000 + i), "M");
    model->addMeetingMember(m);
    (void)model->removeMeetingMemberByMtId(TMtId_Api{2, 10 + i});
    (void)model->meetingMemberArray();
  }
  // Only after this are the totals settled: 200 rounds of two notices make 400 messages.
  notices.join();
  EXPECT_FALSE(bob->isJoinedDcs());
  EXPECT_EQ(Messages().size(), 400u);
  EXPECT_EQ(model->meetingMemberArray().size(), 1u);
}

// ---- the road of a recording: start, the state reported, pause, resume,
// stop

TEST_F(MeetingRecordTest, RecordingStartPauseResumeStop) {
  model->startRecordWithPublishMode(false);
  EXPECT_EQ(TakeBody<mt::TMTStartRecord>(ev::Ev_MT_BLL_RestStartRecord_Req).confid(), "7000");
  // Stores the id that the pause and stop requests below are expected to carry.
  Feed(4138, RestError(mrt::kRestOk), mrt::RecordIdText("rec-7"));
  Drain();
  // The list names the same recording and sets its type; the start answer delivers only the id.
  FeedRecordList(mrt::kRestOk, {mrt::ListEntry("rec-7", 1, 1, 3)});
  EXPECT_EQ(detail()->recordType(), 1);
  model->modifyRecordState(true);
  EXPECT_EQ(TakeBody<mt::TMTModifyRecordState>(ev::Ev_MT_BLL_RestModifyRecordState_Req).recordid(), "rec-7");
  Feed(4143, RestError(mrt::kRestOk));
  Drain();
  model->modifyRecordState(false);
  EXPECT_EQ(TakeBody<mt::TMTModifyRecordState>(ev::Ev_MT_BLL_RestModifyRecordState_Req).emrecordcmd(),
            mt::emContinueRecord);
  Feed(4143, RestError(mrt::kRestOk));
  Drain();
  model->stopRecord();
  EXPECT_EQ(TakeBody<mt::TMTStopRecord>(ev::Ev_MT_BLL_RestStopRecord_Req).recordid(), "rec-7");
  Feed(4140, RestError(mrt::kRestOk));
  Drain();
  ExpectNothingPosted();
  // The actions in the order they happened; stop has number 1, although it comes last.
  EXPECT_EQ(States(), (std::vector<mrt::StateReport>{{0, true}, {2, true}, {3, true}, {1, true}}));
  // Only the list answer reports recording information; start, pause, resume and stop do not.
  EXPECT_EQ(Infos(), std::vector<bool>{true});
  EXPECT_EQ(detail()->recordId(), std::nullopt);
}

}  // namespace orbmeetingtest
