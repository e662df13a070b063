// The meeting model's conference notices: the conference adapter's small
// events fed by number through the real adapters, the small commands and the
// meeting chat room's requests checked as the bus messages session 1 posts,
// the delayed report on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "meeting_fixture.h"
#include "mtapi/apistruct_structconf.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "structbase.pb.h"
#include "structim.pb.h"

namespace orbmeetingtest {

namespace meeting_notices_test_local {

// SetUp stores this as the conference's number. The audience cases repeat it as a literal, because
// each case replaces the number with its own.
constexpr char kNumber[] = "7000";

// Builds a member on MCU 1 whose number follows from its terminal: terminal 2 gets "2002". The vmp
// mark is what the audience test relies on to tell a composed picture from an ordinary member.
orb::MeetingMemberDataPtr NoticeMember(uint32_t ter, const std::string& name, bool vmp) {
  auto m = std::make_shared<orb::MeetingMemberData>();
  m->setMcuId(1);
  m->setTerminalId(ter);
  m->setE164(std::to_string(2000 + ter));
  m->setName(name);
  m->setIsVmpMeetingMember(vmp);
  return m;
}

// Builds a whole message structure on the heap from terminal 2 to terminal 1 of the same MCU. All
// bytes are zeroed first, so a text shorter than the field ends in a zero. A text as long as the
// field or longer is cut to the field's width and gets no ending zero, which the ShortMessages
// test uses on purpose.
std::unique_ptr<TShortMsg_Api> ShortMessage(const std::string& text) {
  auto m = std::make_unique<TShortMsg_Api>();
  std::memset(static_cast<void*>(m.get()), 0, sizeof(TShortMsg_Api));
  m->emSmsType = 1;
  m->tMtSrc = TMtId_Api{1, 2};
  m->wMtDstNum = 1;
  m->atMtDst[0] = TMtId_Api{1, 1};
  std::memcpy(m->achText, text.data(), std::min(text.size(), sizeof m->achText));
  return m;
}

// One call of the receive-apply block as the view would see it. The equality operator lets whole
// lists of reports be compared, so a missing, extra or reordered report fails a test as well as a
// wrong one.
struct ApplyReport {
  int32_t kind;
  std::string name;
  bool added;
  bool operator==(const ApplyReport& o) const { return kind == o.kind && name == o.name && added == o.added; }
};
// One call of the meeting message block, kept and compared in the same way as ApplyReport.
struct MessageReport {
  int32_t kind;
  std::string text;
  bool operator==(const MessageReport& o) const { return kind == o.kind && text == o.text; }
};

}  // namespace meeting_notices_test_local

namespace mnt = meeting_notices_test_local;

// Puts a recording block on each report the model can make to the view, so that a test can feed a
// notice, drain the queues and then compare what was reported. The lists are shared between the
// blocks and the test body, so both sides go through lock_; the plain counters are atomics
// instead.
class MeetingNoticeTest : public MeetingModelTest {
 protected:
  void SetUp() override {
    MeetingModelTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // lines below would go on to use a model that may not have been made.
    if (HasFatalFailure()) return;
    // Protocol 2 puts the model under RTC, which is the setting for all tests here except the one
    // that switches to protocol 1 for the static picture.
    orb::OrbModel::setRegisterProtocol(2);
    detail()->setE164(std::string(mnt::kNumber));
    detail()->setName(std::string("Weekly"));
    model->setReceiveApplyBlock([this](int32_t kind, std::optional<std::string> name, bool added) {
      std::lock_guard<std::mutex> guard(lock_);
      // A missing name is recorded as "(nil)", so it can't be mistaken for an empty one in a
      // comparison.
      applies_.push_back({kind, name.value_or("(nil)"), added});
    });
    model->setMeetingMessageBlock([this](int32_t kind, std::optional<std::string> text) {
      std::lock_guard<std::mutex> guard(lock_);
      messages_.push_back({kind, text.value_or("(nil)")});
    });
    // The four flags are kept in call order as one tuple, so one entry in the list stands for one
    // update of the view.
    model->setMeetingInfoUpdateBlock([this](bool a, bool b, bool c, bool d) {
      std::lock_guard<std::mutex> guard(lock_);
      infoUpdates_.push_back({a, b, c, d});
    });
    model->setGetConfTypeBlock([this] { ++confTypes_; });
    model->setSystemMessageBlock([this](std::string text) {
      std::lock_guard<std::mutex> guard(lock_);
      systemMessages_.push_back(text);
    });
    model->setGetAudienceMeetingTypeBlock([this] { ++audienceReports_; });
    model->setMeetingTypeRjkBlock([this] { ++rjkReports_; });
  }

  std::shared_ptr<orb::MeetingDetailData> detail() { return model->meetingDetailData(); }

  // Body `index` of the oldest posted message of that name (taken).
  template <class T>
  T TakeNoticeBody(std::string_view name, uint32_t index = 0, int bodies = -1) {
    (void)Drain();
    // The model's own queues are drained first, since work waiting there may still post; only then
    // is the bus run until it has delivered everything. Looking for the message earlier could miss
    // it.
    bus_.RunUntilIdle();
    mtbustest::Expectation got = access_.Prepone(name);
    // EXPECT is used because gtest's ASSERT macros can't stand in a function that returns a value.
    // The failure is recorded and a default T is returned, so the caller can go on reading a value
    // without touching a null body.
    EXPECT_TRUE(got.Found()) << "nothing posted named " << name;
    if (!got.Found()) return T();
    // The default of -1 leaves the number of bodies unchecked; a caller passes a count when the
    // message must carry exactly that many.
    if (bodies >= 0) {
      EXPECT_EQ(got.Msg().GetBodyCount(), uint32_t(bodies)) << name;
    }
    const T* body = got.Msg().template GetBody<T>(index);
    EXPECT_NE(body, nullptr) << name << " body " << index;
    // The body is returned as a copy, because the pointer belongs to the message held by the local
    // expectation, which ends with this call.
    return body != nullptr ? *body : T();
  }

  // Returns a copy made under the lock, so the caller can compare it while later reports may still
  // be added. The other readers below do the same.
  std::vector<mnt::ApplyReport> Applies() {
    std::lock_guard<std::mutex> guard(lock_);
    return applies_;
  }
  std::vector<mnt::MessageReport> Messages() {
    std::lock_guard<std::mutex> guard(lock_);
    return messages_;
  }
  std::vector<std::tuple<bool, bool, bool, bool>> InfoUpdates() {
    std::lock_guard<std::mutex> guard(lock_);
    return infoUpdates_;
  }
  std::vector<std::string> SystemMessages() {
    std::lock_guard<std::mutex> guard(lock_);
    return systemMessages_;
  }
  // Flattens the model's history to its texts, in the order the model holds them.
  std::vector<std::string> History() {
    std::vector<std::string> out;
    for (const auto& h : model->meetingHistoryArray()) out.push_back(h->historyMessageText());
    return out;
  }

  std::atomic<int> confTypes_{0};
  std::atomic<int> audienceReports_{0};
  std::atomic<int> rjkReports_{0};

 private:
  std::mutex lock_;
  std::vector<mnt::ApplyReport> applies_;
  std::vector<mnt::MessageReport> messages_;
  std::vector<std::tuple<bool, bool, bool, bool>> infoUpdates_;
  std::vector<std::string> systemMessages_;
};

// ---- the meeting's end

struct MeetingNoticeWillEndCase {
  // One row of the table: the minutes left, whether the local terminal is the chair, and the exact
  // reports expected. The chair is to get an apply of kind 2 and the others a message of kind 4,
  // so at most one of the two lists is filled in a row.
  uint32_t minutes;
  bool chair;
  std::vector<meeting_notices_test_local::ApplyReport> applies;
  std::vector<meeting_notices_test_local::MessageReport> messages;
};

class MeetingNoticeWillEndTable : public MeetingNoticeTest,
                                  public ::testing::WithParamInterface<MeetingNoticeWillEndCase> {};

// The role is set before the notice is fed, because it decides which block is called. Both lists
// are compared in full, so a notice that reached the wrong block, or both, fails. For 5 minutes
// the chair gets {2, "5", true} and no message; another member gets {4, "5"} and no apply.
TEST_P(MeetingNoticeWillEndTable, WillEnd) {
  const MeetingNoticeWillEndCase& c = GetParam();
  detail()->setIsManager(c.chair);
  Feed(2060, c.minutes);
  Drain();
  EXPECT_EQ(Applies(), c.applies);
  EXPECT_EQ(Messages(), c.messages);
  ExpectNothingPosted();
}

// The accepted values are exactly 3, 5, 10 and 15. The rest cover zero, a value between two
// accepted ones, one just past the largest, and the largest unsigned 32-bit value.
INSTANTIATE_TEST_SUITE_P(Cases, MeetingNoticeWillEndTable,
                         ::testing::Values(MeetingNoticeWillEndCase{3, true, {{2, "3", true}}, {}},
                                           MeetingNoticeWillEndCase{5, true, {{2, "5", true}}, {}},
                                           MeetingNoticeWillEndCase{10, true, {{2, "10", true}}, {}},
                                           MeetingNoticeWillEndCase{15, true, {{2, "15", true}}, {}},
                                           MeetingNoticeWillEndCase{3, false, {}, {{4, "3"}}},
                                           MeetingNoticeWillEndCase{5, false, {}, {{4, "5"}}},
                                           MeetingNoticeWillEndCase{10, false, {}, {{4, "10"}}},
                                           MeetingNoticeWillEndCase{15, false, {}, {{4, "15"}}},
                                           // Other values are only logged.
                                           MeetingNoticeWillEndCase{4, true, {}, {}},
                                           MeetingNoticeWillEndCase{4, false, {}, {}},
                                           MeetingNoticeWillEndCase{0, true, {}, {}},
                                           MeetingNoticeWillEndCase{1, false, {}, {}},
                                           MeetingNoticeWillEndCase{16, true, {}, {}},
                                           MeetingNoticeWillEndCase{0xFFFFFFFF, false, {}, {}}),
                         [](const auto& info) {
                           // Gtest needs a distinct name for each case. The minutes alone would
                           // repeat, so the role is added: "3Chair" and "3Other".
                           return std::to_string(info.param.minutes) + (info.param.chair ? "Chair" : "Other");
                         });

// The chair answers the offer by prolonging: the prolongation command goes
// out with the minutes chosen.
TEST_F(MeetingNoticeTest, WillEndOfferProlongedByTheChair) {
  detail()->setIsManager(true);
  // This replaces the recording block from SetUp, so no apply is recorded in this test. The model
  // is called again from inside its own block, which also checks that answering there, before the
  // report has returned, works.
  model->setReceiveApplyBlock([this](int32_t kind, std::optional<std::string>, bool) {
    if (kind == 2) model->delayMeeting(30);
  });
  Feed(2060, uint32_t(5));
  Drain();
  // The offer said 5 minutes and the answer 30, so finding 30 shows that the chosen value is sent
  // and not the offered one.
  EXPECT_EQ(TakeNoticeBody<mt::TU16>(ev::Ev_MT_BLL_Conf_ReqProlong_Cmd).value(), 30u);
  ExpectNothingPosted();
  // The new duration arrives in one notice and the result of the prolongation in the next. After
  // both the duration must be 90; the result value 1 must not disturb it.
  Feed(2065, uint16_t(90));
  Feed(2067, int32_t(1));
  Drain();
  EXPECT_EQ(detail()->durationTime(), 90);
}

// ---- encryption

struct MeetingNoticeEncryptFlagCase {
  // One row: whether national-secret TLS is on, the flag that is fed, and the encryption type
  // expected afterwards.
  const char* name;
  bool nationalSecret;
  int32_t flag;
  int64_t encrypt;
};

class MeetingNoticeEncryptFlagTable : public MeetingNoticeTest,
                                      public ::testing::WithParamInterface<MeetingNoticeEncryptFlagCase> {};

// The type starts at 7, which no flag produces, so an untouched value can be told from both 4
// (flag set) and 0 (flag clear). The TLS setting belongs to OrbModel and not to the model under
// test, so every case sets it, including those that want it off.
TEST_P(MeetingNoticeEncryptFlagTable, CallEncryptFlag) {
  const MeetingNoticeEncryptFlagCase& c = GetParam();
  orb::OrbModel::setNationalSecretTLS(c.nationalSecret);
  detail()->setMeetingEncrypt(7);
  Feed(2037, c.flag);
  Drain();
  EXPECT_EQ(detail()->meetingEncrypt(), c.encrypt);
}

// The row with 0x100 has an empty low byte: a flag narrowed to eight bits would read as 0 and give
// the wrong type.
INSTANTIATE_TEST_SUITE_P(Cases, MeetingNoticeEncryptFlagTable,
                         ::testing::Values(MeetingNoticeEncryptFlagCase{"Encrypted", false, 1, 4},
                                           MeetingNoticeEncryptFlagCase{"AnyNonZero", false, 0x100, 4},
                                           MeetingNoticeEncryptFlagCase{"Plain", false, 0, 0},
                                           // National-secret TLS: the flag is not looked at.
                                           MeetingNoticeEncryptFlagCase{"NationalSecretEncrypted", true, 1, 7},
                                           MeetingNoticeEncryptFlagCase{"NationalSecretPlain", true, 0, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers both halves of the exchange: the request goes out with getEncryptType, and the answer fed
// by hand stores the type and causes exactly one info update with all four flags false.
TEST_F(MeetingNoticeTest, EncryptTypeAnswerSetsTheTypeAndReports) {
  model->getEncryptType();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_GetEncryptType_Req, {}, 0));
  Feed(2255, int32_t(6));
  Drain();
  EXPECT_EQ(detail()->meetingEncrypt(), 6);
  EXPECT_EQ(InfoUpdates(), (std::vector<std::tuple<bool, bool, bool, bool>>{{false, false, false, false}}));
  // The answer leaves the text alone: only the notify sets it.
  EXPECT_EQ(detail()->meetingEncryptString(), std::nullopt);
}

struct MeetingNoticeEncryptTextCase {
  // The type fed and the text expected; "before" as the expected text means that the notice must
  // change nothing.
  int32_t type;
  std::string text;
};

class MeetingNoticeEncryptTextTable : public MeetingNoticeTest,
                                      public ::testing::WithParamInterface<MeetingNoticeEncryptTextCase> {};

// A known text is stored first, so that an unknown type leaving it alone differs from one that
// clears it. Unlike the answer to getEncryptType, this notice must not call the info update block.
TEST_P(MeetingNoticeEncryptTextTable, EncryptTypeText) {
  const MeetingNoticeEncryptTextCase& c = GetParam();
  detail()->setMeetingEncryptString(std::string("before"));
  Feed(2272, c.type);
  Drain();
  EXPECT_EQ(detail()->meetingEncryptStringText(), c.text);
  EXPECT_TRUE(InfoUpdates().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, MeetingNoticeEncryptTextTable,
                         ::testing::Values(MeetingNoticeEncryptTextCase{0, "未加密"},
                                           MeetingNoticeEncryptTextCase{1, "AES_128"},
                                           MeetingNoticeEncryptTextCase{2, "AES_192"},
                                           MeetingNoticeEncryptTextCase{3, "AES_256"},
                                           MeetingNoticeEncryptTextCase{4, "AES_GCM_128"},
                                           MeetingNoticeEncryptTextCase{5, "AES_GCM_192"},
                                           MeetingNoticeEncryptTextCase{6, "AES_GCM_256"},
                                           MeetingNoticeEncryptTextCase{7, "SM4_CM_128"},
                                           MeetingNoticeEncryptTextCase{8, "SM1_CM_128"},
                                           // Values outside the table leave the text unchanged.
                                           MeetingNoticeEncryptTextCase{9, "before"},
                                           MeetingNoticeEncryptTextCase{-1, "before"},
                                           MeetingNoticeEncryptTextCase{1000, "before"}),
                         [](const auto& info) {
                           // Gtest allows only letters, digits and underscores in a case name, so
                           // the minus sign is spelt out: -1 becomes "Minus1" and 9 becomes
                           // "Type9".
                           const int32_t t = info.param.type;
                           return t < 0 ? std::string("Minus") + std::to_string(-t) : "Type" + std::to_string(t);
                         });

// ---- conference type, short messages, the switch and the static picture

TEST_F(MeetingNoticeTest, AudioConferenceSetsTheBitRateVideoChangesNothing) {
  // The starting rate differs from 64, so the first half shows that type 0 leaves the rate alone
  // and calls no block, while type 1 sets 64 and calls it once.
  detail()->setMeetingBitRate(1024);
  Feed(2035, int32_t(0));
  Drain();
  EXPECT_EQ(detail()->meetingBitRate(), 1024);
  EXPECT_EQ(confTypes_.load(), 0);
  Feed(2035, int32_t(1));
  Drain();
  EXPECT_EQ(detail()->meetingBitRate(), 64);
  EXPECT_EQ(confTypes_.load(), 1);
}

// A text goes to the history and to the view; an empty one to the view only.
// A text that fills its field without a zero is read to the field's width
// less one.
TEST_F(MeetingNoticeTest, ShortMessages) {
  // The structure is handed over as raw bytes, its full size and not just the used part of the
  // text, since the notice carries the whole structure.
  auto hello = mnt::ShortMessage("会议 10 分钟后开始");
  FeedPoisoned(2114, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(hello.get()),
                                          reinterpret_cast<const uint8_t*>(hello.get()) + sizeof(TShortMsg_Api)));
  Drain();
  auto empty = mnt::ShortMessage("");
  FeedPoisoned(2114, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(empty.get()),
                                          reinterpret_cast<const uint8_t*>(empty.get()) + sizeof(TShortMsg_Api)));
  Drain();
  // Two messages were fed, but the history has one entry and the view two: the empty text is
  // reported yet not stored.
  EXPECT_EQ(History(), std::vector<std::string>{"会议 10 分钟后开始"});
  EXPECT_EQ(SystemMessages(), (std::vector<std::string>{"会议 10 分钟后开始", ""}));

  // 5000 characters are more than the field holds, so the helper fills it to the last byte and
  // leaves no ending zero. The reader must stop by itself at 4096 characters instead of running on
  // past the field.
  auto full = mnt::ShortMessage(std::string(5000, 'x'));
  FeedPoisoned(2114, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(full.get()),
                                          reinterpret_cast<const uint8_t*>(full.get()) + sizeof(TShortMsg_Api)));
  Drain();
  // An ASSERT, because the next line indexes the third entry and must not run when there are
  // fewer.
  ASSERT_EQ(SystemMessages().size(), 3u);
  EXPECT_EQ(SystemMessages()[2], std::string(4096, 'x'));
  ExpectNothingPosted();
}

// The switch flag is raised first so that its clearing can be seen. Both notices carry no body,
// and the second must reach its block exactly once.
TEST_F(MeetingNoticeTest, SwitchCompleteAndSpeakRequestEnd) {
  model->setIsChangeMeeting(true);
  FeedEmpty(2299);
  Drain();
  EXPECT_FALSE(model->isChangeMeeting());
  FeedEmpty(2278);
  Drain();
  EXPECT_EQ(rjkReports_.load(), 1);
}

// One row: whether the user wants the static picture, the state the notice reports, and whether
// the model must apply the picture again. Only wanted together with reported 0 asks for that.
struct MeetingNoticeStaticCase {
  const char* name;
  bool wanted;
  int32_t reported;
  bool appliedAgain;
};

class MeetingNoticeStaticTable : public MeetingNoticeTest,
                                 public ::testing::WithParamInterface<MeetingNoticeStaticCase> {};

TEST_P(MeetingNoticeStaticTable, StaticPicture) {
  const MeetingNoticeStaticCase& c = GetParam();
  detail()->setIsStaticPicture(c.wanted);
  // Forgets RTC calls made while the test was being set up, so the count below covers only what
  // the notice causes.
  rtc->ClearCalls();
  Feed(1137, c.reported);
  Drain();
  // Under RTC the static picture is the camera switched off.
  EXPECT_EQ(rtc->CountOf("turnOnCamera:0"), c.appliedAgain ? 1u : 0u);
  // The stored flag is the wish, not the reported state, so a report that differs from it must not
  // overwrite it.
  EXPECT_EQ(detail()->isStaticPicture(), c.wanted);
  ExpectNothingPosted();
}

INSTANTIATE_TEST_SUITE_P(Cases, MeetingNoticeStaticTable,
                         ::testing::Values(MeetingNoticeStaticCase{"WantedAndTurnedOff", true, 0, true},
                                           MeetingNoticeStaticCase{"WantedAndOn", true, 1, false},
                                           MeetingNoticeStaticCase{"NotWantedOff", false, 0, false},
                                           MeetingNoticeStaticCase{"NotWantedOn", false, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Off RTC the static picture goes to the configuration adapter again.
TEST_F(MeetingNoticeTest, StaticPictureAppliedAgainOffRtc) {
  // Protocol 1 takes the model off RTC, so the same notice that switched the camera off above must
  // now post the configuration command instead.
  orb::OrbModel::setRegisterProtocol(1);
  detail()->setIsStaticPicture(true);
  Feed(1137, int32_t(0));
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetStaticPicCfg_Cmd));
  ExpectNothingPosted();
  EXPECT_TRUE(detail()->isStaticPicture());
}

// ---- audience and speaking mode

struct MeetingNoticeAudienceCase {
  const char* name;
  bool admitsAudience;
  int32_t type;
  std::string shareLink;
  std::string number;
  std::string chatroomId;
  // expected
  bool audience;
  bool forceBroadcast;
  bool joinsRoom;
  bool quitsRoom;
  bool asksLink;
  std::vector<std::string> membersAfter;
};

class MeetingNoticeAudienceTable : public MeetingNoticeTest,
                                   public ::testing::WithParamInterface<MeetingNoticeAudienceCase> {};

// Sets up a conference, feeds the type and checks in turn the flags, the member list, the messages
// posted and the delayed report. Each expected message is taken from the bus, so the check for
// nothing posted that follows also proves that no room or link request was sent in a case that
// doesn't list it.
TEST_P(MeetingNoticeAudienceTable, MeetingType) {
  const MeetingNoticeAudienceCase& c = GetParam();
  detail()->setIsbEnableAudience(c.admitsAudience);
  // Starts as true so that clearing it can be seen. It is expected to turn false only when the
  // conference admits an audience and the terminal becomes part of it.
  detail()->setIsForceBroadcast(true);
  detail()->setE164(c.number);
  // Rows without a link leave the field as it was instead of storing an empty text, so they cover
  // a link that was not set by the test.
  if (!c.shareLink.empty()) detail()->setShareConfLinkString(c.shareLink);
  orb::OrbModel::setMeetingChatroomId(c.chatroomId);
  {
    // The composed picture's members as the conference lists them (a
    // member's mark is the list's, set when it is added).
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_ = {mnt::NoticeMember(2, "A", false), mnt::NoticeMember(3, "B", true),
                                  mnt::NoticeMember(4, "C", true)};
  }

  Feed(2277, c.type);
  Drain();
  EXPECT_EQ(detail()->isAudience(), c.audience);
  EXPECT_EQ(detail()->isForceBroadcast(), c.forceBroadcast);
  std::vector<std::string> names;
  for (const auto& m : model->meetingMemberArray()) names.push_back(m->nameText());
  EXPECT_EQ(names, c.membersAfter);

  // The room id is body 2 of the quit request, after two numbers; the create request has its room
  // details in body 1, after one.
  if (c.quitsRoom) (void)TakeNoticeBody<mt::TRoomId>(ev::Ev_MT_BLL_ImMulitChatQuit_Req, 2);
  if (c.joinsRoom) (void)TakeNoticeBody<mt::TImMulitChatCreateInfo>(ev::Ev_MT_BLL_ImMulitChatCreate_Req, 1);
  if (c.asksLink) {
    // The link is asked for by conference number, so the request must carry the number of this
    // case.
    EXPECT_EQ(TakeNoticeBody<mt::TString>(ev::Ev_MT_BLL_RestGetInstantConfInfoByID_Req).value(), c.number);
  }
  ExpectNothingPosted();

  // The view hears of it half a second later, on the main queue.
  Advance(499);
  EXPECT_EQ(audienceReports_.load(), 0);
  Advance(1);
  EXPECT_EQ(audienceReports_.load(), 1);
}

// Together the rows show what each request depends on. The room is joined or left only when an
// audience is admitted, and left only with a known room id. The link is asked for only by a
// speaker with a number and no link yet, whether or not an audience is admitted.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeetingNoticeAudienceTable,
    ::testing::Values(
        // No audience admitted: only the flag, the link when needed, the report.
        MeetingNoticeAudienceCase{"NoAudienceAdmittedAudience", false, 1, "", "7000", "room@conf", true, true, false,
                                  false, false, {"A", "B", "C"}},
        MeetingNoticeAudienceCase{"NoAudienceAdmittedSpeaker", false, 0, "", "7000", "room@conf", false, true, false,
                                  false, true, {"A", "B", "C"}},
        MeetingNoticeAudienceCase{"AudienceLeavesTheRoom", true, 1, "", "7000", "room@conf", true, false, false, true,
                                  false, {"A", "B", "C"}},
        MeetingNoticeAudienceCase{"AudienceWithoutRoomSendsNothing", true, 1, "", "7000", "", true, false, false,
                                  false, false, {"A", "B", "C"}},
        // A speaker joins the room and the first composed member leaves the list.
        MeetingNoticeAudienceCase{"SpeakerJoinsTheRoom", true, 0, "", "7000", "", false, true, true, false, true,
                                  {"A", "C"}},
        MeetingNoticeAudienceCase{"LinkKnownNotAsked", false, 0, "https://m.example/7000", "7000", "", false, true,
                                  false, false, false, {"A", "B", "C"}},
        MeetingNoticeAudienceCase{"NumberUnknownNotAsked", false, 0, "", "", "", false, true, false, false, false,
                                  {"A", "B", "C"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A model that goes before the half second ends reports nothing.
TEST_F(MeetingNoticeTest, AudienceReportCancelledWithTheModel) {
  // The notice starts the half-second wait, and the model is replaced before the clock moves.
  // Advancing 1000 ms goes well past the 500 ms, and the counter belongs to the fixture, so a
  // report left over from the first model would still be counted.
  Feed(2277, int32_t(1));
  Drain();
  RemakeModel();
  Advance(1000);
  EXPECT_EQ(audienceReports_.load(), 0);
}

// ---- the meeting chat room

TEST_F(MeetingNoticeTest, JoinChatroomRequest) {
  // A recognisable handle, expected again as the first body of the request.
  orb::OrbModel::setImHandle(42);
  struct Case {
    const char* what;
    std::optional<std::string> name;
    std::optional<std::string> number;
    std::string chatname;
    std::string confe164;
  };
  // The last two columns are what must be sent. A missing name or number becomes an empty text,
  // and long ones are cut to the message's limits: 200 characters to 128 for the name, 40 digits
  // to 32 for the number.
  const Case cases[] = {
      {"plain", std::string("Weekly"), std::string("7000"), "Weekly", "7000"},
      {"missing", std::nullopt, std::nullopt, "", ""},
      {"long", std::string(200, 'w'), std::string(40, '7'), std::string(128, 'w'), std::string(32, '7')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    detail()->setName(c.name);
    detail()->setE164(c.number);
    model->joinMeetingChatroom();
    (void)Drain();
    bus_.RunUntilIdle();
    // Taken by hand and not with TakeNoticeBody, which removes the message and returns one body,
    // while this test reads two bodies of the same message.
    mtbustest::Expectation got = access_.Prepone(ev::Ev_MT_BLL_ImMulitChatCreate_Req);
    // Fatal checks, because the lines below follow the body pointers without testing them.
    ASSERT_TRUE(got.Found());
    ASSERT_EQ(got.Msg().GetBodyCount(), 2u);
    EXPECT_EQ(got.Msg().GetBody<mt::TU32>(0)->value(), 42u);
    const mt::TImMulitChatCreateInfo& room = *got.Msg().GetBody<mt::TImMulitChatCreateInfo>(1);
    EXPECT_EQ(room.chatname(), c.chatname);
    EXPECT_EQ(room.confe164(), c.confe164);
    EXPECT_EQ(room.roomid(), "");
    // The inviter is the logged-in user's JID, cut to 64 characters; substr accepts a shorter or
    // empty one unchanged.
    EXPECT_EQ(room.inviterno(), orb::OrbModel::getLoginUserJid().substr(0, 64));
    EXPECT_EQ(room.sessionid(), 0u);
    EXPECT_EQ(room.clientid(), 0u);
    EXPECT_FALSE(room.persistent());
    EXPECT_FALSE(room.owner());
    EXPECT_EQ(room.multichattype(), mt::em_multichat_conf);
  }
  ExpectNothingPosted();
}

// With an empty room id nothing may be posted. With one of 200 characters the request goes out
// with three bodies: the handle, the number 1, and the id cut to 128.
TEST_F(MeetingNoticeTest, QuitChatroomOnlyWithAKnownRoom) {
  orb::OrbModel::setImHandle(42);
  orb::OrbModel::setMeetingChatroomId("");
  model->quitMeetingChatroom();
  ExpectNothingPosted();
  orb::OrbModel::setMeetingChatroomId(std::string(200, 'r'));
  model->quitMeetingChatroom();
  (void)Drain();
  bus_.RunUntilIdle();
  mtbustest::Expectation got = access_.Prepone(ev::Ev_MT_BLL_ImMulitChatQuit_Req);
  ASSERT_TRUE(got.Found());
  ASSERT_EQ(got.Msg().GetBodyCount(), 3u);
  EXPECT_EQ(got.Msg().GetBody<mt::TU32>(0)->value(), 42u);
  EXPECT_EQ(got.Msg().GetBody<mt::TU32>(1)->value(), 1u);
  EXPECT_EQ(got.Msg().GetBody<mt::TRoomId>(2)->roomid(), std::string(128, 'r'));
  ExpectNothingPosted();
}

// ---- the small commands

TEST_F(MeetingNoticeTest, SmallCommands) {
  // Each command is taken from the bus before the next is given, so a failure points at one
  // command, and the final check proves that none of them posted anything more.
  model->quitConfWithNoPassword();
  EXPECT_EQ(TakeNoticeBody<mt::TU32>(ev::Ev_MT_BLL_Conf_HangupCall_Cmd).value(), 57u);
  model->applyChangeMeeting();
  EXPECT_EQ(TakeNoticeBody<mt::TU32>(ev::Ev_MT_BLL_ApplyChangeMeeting_Req).value(), 0u);
  model->hideLogo();
  EXPECT_FALSE(TakeNoticeBody<mt::TBOOL32>(ev::Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd, 0, 1).value());
  model->restartMeetingVideo();
  // Restarting posts the same message twice, first off and then on. The oldest is taken first, so
  // these two lines check the order as well as the values; the other way round the encoder would
  // be left off.
  EXPECT_FALSE(TakeNoticeBody<mt::TBOOL32>(ev::Ev_MT_BLL_CodecAudioEnc_Cmd).value());
  EXPECT_TRUE(TakeNoticeBody<mt::TBOOL32>(ev::Ev_MT_BLL_CodecAudioEnc_Cmd).value());
  model->delayMeeting(15);
  EXPECT_EQ(TakeNoticeBody<mt::TU16>(ev::Ev_MT_BLL_Conf_ReqProlong_Cmd).value(), 15u);
  ExpectNothingPosted();
  // Switches with no effect on this system.
  model->activeReceiverMode();
  model->displayLogo();
  EXPECT_FALSE(model->getIsHeadsetPluggedIn());
  ExpectNothingPosted();
}

// Open and hidden go out; a value that is no open mode is not sent.
TEST_F(MeetingNoticeTest, OpenModeCommand) {
  // Only 1 and 2 are sent, with a single body each. The refused values lie on both sides of that
  // range, and one is negative.
  for (int32_t mode : {1, 2}) {
    model->modifyConfOpenModeCmd(mode);
    (void)TakeNoticeBody<mt::TBOOL32>(ev::Ev_MT_BLL_Conf_ModifyConfOpenMode_Cmd, 0, 1);
  }
  for (int32_t mode : {0, 3, -1}) model->modifyConfOpenModeCmd(mode);
  ExpectNothingPosted();
}

// The typed password goes to the conference and into no log line.
TEST_F(MeetingNoticeTest, PasswordIsSentAndNeverLogged) {
  // An unusual text, so that finding it in a log can't be a chance match with other words.
  const std::string password = "Pw-7f3!q-secret";
  // Captures the debug log to a file for the two listed modules. The callback runs the bus until
  // idle, so that lines written while messages are being handled can be included.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "notices_password_log.txt",
                                 {{"MDL_MTAPI_BS", "mtapi"}, {"MDL_MTAPI_VC", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  ::testing::internal::CaptureStderr();
  // Standard error is captured around the command and its delivery as well, so both places where a
  // line could appear are searched.
  model->setConfPassword(password);
  const auto sent = TakeNoticeBody<mt::TBytes>(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd);
  const std::string console = ::testing::internal::GetCapturedStderr();
  log.Stop();
  EXPECT_EQ(sent.value(), password);
  // Shows that the capture worked and that the call was logged. Without this an empty log would
  // pass the next check and prove nothing.
  EXPECT_NE(log.Text().find("setConfPassword"), std::string::npos);
  EXPECT_EQ(log.Text().find(password), std::string::npos);
  EXPECT_EQ(console.find(password), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
  ExpectNothingPosted();
}

// Results that are only logged change nothing and report nothing.
TEST_F(MeetingNoticeTest, LoggedOnlyNotices) {
  // A known duration is stored first, so that a change would show. Result 0 of the prolongation
  // must leave it at 60, and the other notice is fed both with two values and with one, to show
  // that neither form reports or posts anything.
  detail()->setDurationTime(60);
  Feed(2067, int32_t(0));
  Feed(2068, int32_t(7), int32_t(1));
  Feed(2068, int32_t(3));
  Drain();
  EXPECT_EQ(detail()->durationTime(), 60);
  EXPECT_TRUE(Applies().empty());
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(InfoUpdates().empty());
  ExpectNothingPosted();
}

}  // namespace orbmeetingtest
