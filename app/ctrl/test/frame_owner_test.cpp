// The adapter owner: its adapters, the routing of events by number through
// its callback, the table rows' notifications, the session's login and loss.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/mtapi_basefset.h"
#include "mtc/ctrl/audioctrl.h"
#include "mtc/ctrl/callhistoryctrl.h"
#include "mtc/ctrl/callinfoctrl.h"
#include "mtc/ctrl/cameractrl.h"
#include "mtc/ctrl/commonctrl.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/dcsctrl.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/loginctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/monitorctrl.h"
#include "mtc/ctrl/organizationctrl.h"
#include "mtc/ctrl/rmtcontactctrl.h"
#include "mtc/ctrl/servicecfgctrl.h"

namespace {

using ctrltest::NotProcessed;

// A plain TEST without the fixture: it asserts that no owner exists on entry, so a test that ran
// earlier in the same process must have destroyed its own. It ends with the pointer null again,
// which leaves the same starting point to the tests after it.
TEST(FrameOwnerLifeTest, MtEntityPtrIsNullBeforeCreateInstance) {
  ASSERT_EQ(MtEntityPtr(), nullptr);
  CMtEntityCtrl::DestroyInstance();  // without an owner: nothing
  EXPECT_EQ(MtEntityPtr(), nullptr);
  CMtEntityCtrl::CreateInstance();
  CMtEntityCtrl* owner = MtEntityPtr();
  ASSERT_NE(owner, nullptr);
  CMtEntityCtrl::CreateInstance();  // a second one keeps the first
  EXPECT_EQ(MtEntityPtr(), owner);
  CMtEntityCtrl::DestroyInstance();
  EXPECT_EQ(MtEntityPtr(), nullptr);
}

class FrameOwnerTest : public ctrltest::CtrlTest {};

TEST_F(FrameOwnerTest, TheAdaptersStandInListOrderAfterTheOwner) {
  CMtEntityCtrl* o = Owner();
  // The comparison below is by pointer and position, so a new adapter or a changed order in the
  // owner's list has to be repeated here. The owner stands first because it is itself a handler,
  // with a map of its own.
  const std::vector<CMtApiMsgHandler*> expected = {
      o, o->GetAudioCtrl(), o->GetCallHistoryCtrl(), o->GetCallInfoCtrl(), o->GetConfCtrl(), o->GetConfigCtrl(),
      o->GetImCtrl(), o->GetLoginCtrl(), o->GetMeetingCtrl(), o->GetMonitorCtrl(), o->GetRmtContactCtrl(),
      o->GetServiceCfgCtrl(), o->GetCommonCtrl(), o->GetCameraCtrl(), o->GetDcsCtrl(), o->GetOrganizationCtrl()};
  for (CMtApiMsgHandler* h : expected) EXPECT_NE(h, nullptr);
  EXPECT_EQ(o->Handlers(), expected);
  // The owner's own map: the session's login result and its loss.
  EXPECT_TRUE(o->HasMsgHandler(1025));
  EXPECT_TRUE(o->HasMsgHandler(1026));
  // Adapters without events of their own.
  EXPECT_EQ(o->GetCallHistoryCtrl()->MsgHandlerCount(), 0u);
  EXPECT_EQ(o->GetMonitorCtrl()->MsgHandlerCount(), 0u);
  EXPECT_EQ(o->GetCommonCtrl()->MsgHandlerCount(), 0u);
}

TEST_F(FrameOwnerTest, RemoveHandlerTakesTheFirstEqualEntryAndKeepsTheOrder) {
  CMtEntityCtrl* o = Owner();
  // Handlers() is copied into a local list, so the removal from the owner does not touch it and
  // the expected result can be built by hand.
  std::vector<CMtApiMsgHandler*> list = o->Handlers();
  o->RemoveHandler(o->GetConfCtrl());
  // Index 4 is the conference adapter: owner 0, audio 1, call history 2, call info 3, conference
  // 4. The two lists match only if the other entries kept their order.
  list.erase(list.begin() + 4);
  EXPECT_EQ(o->Handlers(), list);
  o->RemoveHandler(o->GetConfCtrl());  // not there: nothing
  EXPECT_EQ(o->Handlers(), list);
  // Adding does not restore the old position: the adapter moves from index 4 to the last place, so
  // it now stands behind adapters it used to precede.
  o->AddHandler(o->GetConfCtrl());  // back, at the end
  EXPECT_EQ(o->Handlers().back(), o->GetConfCtrl());
}

TEST_F(FrameOwnerTest, WithAnEmptyListEveryEventIsNotProcessed) {
  Observe({1379});
  // Clearing empties only the routing list. The adapters live on independently of it, which is why
  // the getter below still answers.
  Owner()->ClearHandlers();
  EXPECT_TRUE(Owner()->Handlers().empty());
  EXPECT_NE(Owner()->GetLoginCtrl(), nullptr) << "the adapters stay";
  TMtApsLoginErrcode_Api err{};
  TPlatformInfo_Api platform{};
  Feed(1379, err, platform);
  Drain();
  EXPECT_EQ(print_.Count(NotProcessed(1379)), 1u);
  EXPECT_TRUE(NotesOf(1379).empty());
}

// 2160 reaches the audio adapter (taken, dropped) and then the conference
// adapter (posted): one notification, no not-processed line.
TEST_F(FrameOwnerTest, MicMuteReachesBothAdaptersAndIsPostedOnce) {
  Observe({2160});
  const int32_t muted = 1;
  Feed(2160, muted);
  Drain();
  ASSERT_EQ(NotesOf(2160).size(), 1u);
  EXPECT_EQ(Keys(NotesOf(2160)[0]), (std::vector<std::string>{"int"}));
  EXPECT_EQ(ValueOf<int32_t>(NotesOf(2160)[0], "int"), 1);
  // An adapter prints this line when it has a handler for the event, so two lines prove two
  // takers, while the single notification proves that only one of them posted.
  EXPECT_EQ(print_.Count("HandleMsg:2160\n"), 2u) << "the audio adapter and the conference adapter";
  EXPECT_EQ(print_.Count(NotProcessed(2160)), 0u);
}

TEST_F(FrameOwnerTest, EventsNoAdapterMapsArePrintedAsNotProcessed) {
  Observe({1407, 6031, 6034, 6064, 5031, 5150, 5159, 5160, 777777});
  // The u suffixes give the braced list one unsigned type, matching the loop variable. Each number
  // is fed once and must print its own not-processed line.
  for (uint32_t event : {1407u, 6031u, 6034u, 6064u, 5031u, 5150u, 5159u, 5160u, 777777u}) {
    SCOPED_TRACE(event);
    const uint32_t payload = 5;
    Feed(event, payload);
    EXPECT_EQ(print_.Count(NotProcessed(event)), 1u);
  }
  // Drained before the check, since a notification still waiting in a queue would otherwise go
  // unnoticed.
  Drain();
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(print_.CountContaining("HandleMsg:"), 0u);
}

// HandleMsg also answers 0 for a number it has no handler for, so the answer cannot tell "not
// mapped" from "handled with result 0". The owner has to decide by the mapping.
TEST_F(FrameOwnerTest, AHandlerAnsweringZeroStillHasTakenTheEvent) {
  int calls = 0;
  // The monitor adapter starts with an empty map, so this handler is the only one it has.
  Owner()->GetMonitorCtrl()->AddMsgHandler(7001, [&](const MtApiEvent&) {
    ++calls;
    return 0u;
  });
  FeedRaw(7001);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(print_.Count(NotProcessed(7001)), 0u);
}

// The callback passes both payloads, both lengths and the session on.
TEST_F(FrameOwnerTest, TheCallbackPassesBothPayloadsTheirLengthsAndTheSession) {
  MtApiEvent seen;
  Owner()->GetCommonCtrl()->AddMsgHandler(7002, [&](const MtApiEvent& ev) {
    // Copies the event record but not the payloads: the pointers compared below are still those of
    // a and b, which shows that the callback hands on the caller's buffers.
    seen = ev;
    return 1u;
  });
  const uint32_t a = 1, b[2] = {2, 3};
  FeedRaw(7002, &a, sizeof a, b, sizeof b, 1);
  EXPECT_EQ(seen.dwEventId, 7002u);
  EXPECT_EQ(seen.pData1, &a);
  EXPECT_EQ(seen.pData2, b);
  EXPECT_EQ(seen.dwLen1, 4u);
  EXPECT_EQ(seen.dwLen2, 8u);
  EXPECT_EQ(seen.dwSessionId, 1u);
}

TEST_F(FrameOwnerTest, ApsLoginResultCarriesItsTwoRecords) {
  Observe({1379});
  TMtApsLoginErrcode_Api err{};
  err.bIsSucess = 1;
  err.dwHttpErrcode = 200;
  err.dwApsErrcode = 0;
  TPlatformInfo_Api platform{};  // the zero record of a failed platform part
  Feed(1379, err, platform);
  // Nothing has arrived yet because the row posts from a queue; the notification appears only
  // after Drain.
  EXPECT_TRUE(NotesOf(1379).empty());
  Drain();
  const auto notes = NotesOf(1379);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(Keys(notes[0]), (std::vector<std::string>{"TMtApsLoginErrcode_Api", "TPlatformInfo_Api"}));
  const mtc::platform::Box box = BoxOf(notes[0], "TMtApsLoginErrcode_Api");
  EXPECT_EQ(box.encoding(), "{tagTMtApsLoginErrcode_Api=iII}");
  ASSERT_EQ(box.size(), sizeof err);
  EXPECT_EQ(std::memcmp(box.data(), &err, sizeof err), 0);
  const mtc::platform::Box pbox = BoxOf(notes[0], "TPlatformInfo_Api");
  EXPECT_EQ(pbox.encoding(), "{tagTPlatformInfo_Api=[33c]Iii}");
  ASSERT_EQ(pbox.size(), sizeof platform);
  EXPECT_EQ(std::memcmp(pbox.data(), &platform, sizeof platform), 0);
  EXPECT_EQ(print_.CountContaining("payload"), 0u) << "whole payloads log nothing";
}

TEST_F(FrameOwnerTest, AU32Of300ArrivesAs300) {
  Observe({1176});
  const int32_t stopped = 1;
  // 300 does not fit in one byte: a value cut to 8 bits would arrive as 44 (300 - 256).
  const uint32_t value = 300;
  Feed(1176, stopped, value);
  Drain();
  ASSERT_EQ(NotesOf(1176).size(), 1u);
  const auto note = NotesOf(1176)[0];
  EXPECT_EQ(Keys(note), (std::vector<std::string>{"BOOL32", "u32"}));
  EXPECT_EQ(ValueOf<uint32_t>(note, "u32"), 300u);
  EXPECT_EQ(BoxOf(note, "u32").encoding(), "I");
  EXPECT_EQ(BoxOf(note, "BOOL32").encoding(), "i");
}

TEST_F(FrameOwnerTest, ReInitDssCarriesNoUserInformation) {
  Observe({1454});
  FeedRaw(1454);
  Drain();
  ASSERT_EQ(NotesOf(1454).size(), 1u);
  // The info pointer itself is null, not an empty set of keys, so an observer of this event must
  // not dereference it unchecked.
  EXPECT_EQ(NotesOf(1454)[0].info, nullptr);
}

// A table row's record shorter than its struct: the delivered bytes, zeros
// after them, one log line for the event.
TEST_F(FrameOwnerTest, AShortRecordOfATableRowIsBoxedWithZerosAndLoggedOnce) {
  Observe({1175});
  const int32_t ok = 1;
  TSrvKeepLiveInfo_Api keep{};
  std::snprintf(keep.achSysalias, sizeof keep.achSysalias, "%s", "agent");
  keep.dwMtaid = 9;
  keep.dwTime = 77;
  std::vector<uint8_t> api(sizeof keep + 64, 0xEE);  // what lies behind the delivered bytes
  std::memcpy(api.data(), &keep, sizeof keep);
  // Only 10 bytes are declared as delivered. "agent" and its terminator take 6 of them, so the
  // name survives; dwMtaid lies behind the 65-character name, so its 9 is in the buffer but must
  // not be read.
  FeedRaw(1175, &ok, sizeof ok, api.data(), 10);
  FeedRaw(1175, &ok, sizeof ok, api.data(), 10);
  Drain();
  const auto notes = NotesOf(1175);
  ASSERT_EQ(notes.size(), 2u);
  const auto got = ValueOf<TSrvKeepLiveInfo_Api>(notes[0], "TSrvKeepLiveInfo_Api");
  EXPECT_STREQ(got.achSysalias, "agent");
  EXPECT_EQ(got.dwMtaid, 0u);
  EXPECT_EQ(got.dwTime, 0u);
  // Checks the raw box from byte 10 to its end, so padding and the rest of the name are covered
  // along with the two numbers.
  const mtc::platform::Box box = BoxOf(notes[0], "TSrvKeepLiveInfo_Api");
  for (size_t i = 10; i < box.size(); ++i) EXPECT_EQ(box.data()[i], 0) << i;
  EXPECT_EQ(print_.CountContaining("event 1175: payload 2 has 10 bytes"), 1u);
}

TEST_F(FrameOwnerTest, SessionLoginAndLossAreReportedAndPosted) {
  Observe({1025, 1026});
  TMtcLoginRet_Api ret{};
  ret.dwResult = 1;
  Feed(1025, ret);
  FeedRaw(1026);
  Drain();
  ASSERT_EQ(NotesOf(1025).size(), 1u);
  EXPECT_EQ(Keys(NotesOf(1025)[0]), (std::vector<std::string>{"TMtcLoginRet_Api"}));
  EXPECT_EQ(ValueOf<TMtcLoginRet_Api>(NotesOf(1025)[0], "TMtcLoginRet_Api").dwResult, 1u);
  ASSERT_EQ(NotesOf(1026).size(), 1u);
  EXPECT_EQ(NotesOf(1026)[0].info, nullptr);
  const auto report = Owner()->StartReport();
  ASSERT_EQ(report.size(), 2u);
  EXPECT_EQ(report[0].name, "session 1 login");
  EXPECT_TRUE(report[0].ok);
  // For a login the code is the dwResult of the answer, so 1 means success here.
  EXPECT_EQ(report[0].code, 1u);
  EXPECT_EQ(report[1].name, "session 1 loss");
  // The loss is entered in the report but does not count as a failed step.
  EXPECT_EQ(Owner()->FailedStep(), nullptr);
}

TEST_F(FrameOwnerTest, ARefusedLoginIsAFailedStep) {
  TMtcLoginRet_Api ret{};
  ret.dwResult = 0;
  ret.dwLoginErrReason = 3;
  Feed(1025, ret);
  // No Drain is needed: the step is recorded while the event is delivered, ahead of any queued
  // notification.
  const auto failed = Owner()->FailedStep();
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->name, "session 1 login");
  // The printed code is dwResult, 0; the reason 3 does not show in this line.
  EXPECT_EQ(print_.Count("start step session 1 login failed (code 0)\n"), 1u);
}

TEST_F(FrameOwnerTest, AStartWithoutATerminalRecordIsAFailedStep) {
  Owner()->MtStart(nullptr);
  const auto failed = Owner()->FailedStep();
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->name, "MtStackStart");
  EXPECT_EQ(print_.Count("start step MtStackStart failed (code 1)\n"), 1u);
}

TEST_F(FrameOwnerTest, TheInnerPasswordTakesAtMost31Characters) {
  EXPECT_FALSE(Owner()->HasInnerPwd()) << "no built-in password";
  EXPECT_TRUE(Owner()->SetInnerPwd(std::string(31, 'x').c_str()));
  EXPECT_TRUE(Owner()->HasInnerPwd());
  // One character over the limit. The refusal also clears the 31 characters stored before, so a
  // caller cannot fall back on the old password after a failed call.
  EXPECT_FALSE(Owner()->SetInnerPwd(std::string(32, 'x').c_str()));
  EXPECT_FALSE(Owner()->HasInnerPwd()) << "a longer text is refused and the earlier one dropped";
  // Nothing is stored at this point, so this shows only that null is refused, not what it does to
  // a stored password.
  EXPECT_FALSE(Owner()->SetInnerPwd(nullptr));
}

TEST(FrameInnerPwdTest, MakeInnerPwdDraws31PrintableCharacters) {
  // One more than the password length, for the terminating zero that strlen relies on below.
  char a[mtc::ctrl::kInnerPwdLen + 1];
  char b[mtc::ctrl::kInnerPwdLen + 1];
  ASSERT_TRUE(mtc::ctrl::MakeInnerPwd(a));
  ASSERT_TRUE(mtc::ctrl::MakeInnerPwd(b));
  EXPECT_EQ(std::strlen(a), 31u);
  // The range 0x21 to 0x7E is printable ASCII without the space (0x20) and DEL (0x7F), 94
  // characters in all.
  for (char c : std::string(a)) EXPECT_TRUE(c >= 0x21 && c <= 0x7E) << int(c);
  EXPECT_STRNE(a, b) << "a fresh password per call";
}

}  // namespace
