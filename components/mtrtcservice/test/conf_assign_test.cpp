// The terminal number the server assigns ("termnumber_assign"): the first
// one of a call starts the conference, later ones only report the number.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

using rtcsvctest::kCall;
using rtcsvctest::kConf;
using rtcsvctest::RtcEnv;

constexpr uint16_t kConfAssignType = 3;           // termnumber_assign
constexpr uint16_t kConfAssignStreamListReq = 7;  // streamlist_req
// This one is a call message and is looked up under kCall, while the two above are conference
// messages under kConf.
constexpr uint16_t kConfAssignBye = 5;

mt::TMtId ConfAssignId(uint32_t mcu, uint32_t ter) {
  mt::TMtId id;
  id.set_mcu_id(mcu);
  id.set_ter_id(ter);
  return id;
}

// The messages of connecting are drained, so whatever a test finds afterwards was caused by the
// number.
void ConfAssignConnected(RtcEnv& env) {
  env.Connect();
  env.Drain();
}

// Every message of the conference's start after a first number.
void ConfAssignExpectStart(RtcEnv& env, uint16_t listNum, bool publishes) {
  env.Mp().Prepone(ev::Ev_MT_GetFingerPrint_Cmd).With(mtpbtest::U32(kRtcConnSub));
  // The subscribing side is set up in either case. The offer belongs to the publishing side and
  // must be absent when the terminal does not publish.
  if (publishes) {
    env.Mp().Prepone(ev::Ev_MT_GetOffer_Cmd).WithBody(0, mtpbtest::U32(kRtcConnPub));
  } else {
    env.Mp().ExpectNone(ev::Ev_MT_GetOffer_Cmd);
  }
  env.Svc().Prepone(ev::Ev_MT_BLL_Conf_CallEncrypt_Ntf).With(mtpbtest::Bool(true)).With(mtpbtest::U32(3));
  const auto req = env.Adp().Sends(kConf, kConfAssignStreamListReq);
  // A failed assertion leaves only this helper; the calling test goes on with its next line.
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(req[0].handle, env.CallHandle());
  EXPECT_EQ(req[0].As<TRtcListReq>().m_wListNum, listNum);
}

// This is the counterpart of the start check. It says nothing about the report of the number,
// which is due even when nothing starts.
void ConfAssignExpectNoStart(RtcEnv& env) {
  env.Mp().ExpectNone(ev::Ev_MT_GetFingerPrint_Cmd);
  env.Mp().ExpectNone(ev::Ev_MT_GetOffer_Cmd);
  env.Svc().ExpectNone(ev::Ev_MT_BLL_Conf_CallEncrypt_Ntf);
  EXPECT_TRUE(env.Adp().Sends(kConf, kConfAssignStreamListReq).empty());
}

TEST(ConfAssignTest, FirstNumberStartsTheConference) {
  RtcEnv env;
  ConfAssignConnected(env);
  env.Assign(192, 3, 77);
  // The report is taken out first; the start messages are then looked for by name, so their order
  // among each other does not matter.
  env.Svc().Prepone(ev::Ev_Mtpa_AssignTerId_Ntf).With(ConfAssignId(192, 3));
  ConfAssignExpectStart(env, 16, true);
  EXPECT_EQ(env.Conf()->LocalLabel().m_wMcu, 192);
  EXPECT_EQ(env.Conf()->LocalLabel().m_wMt, 3);
  EXPECT_EQ(env.Conf()->LocalLabel().m_dwSsrc, 77u);
}

TEST(ConfAssignTest, SecondNumberIsOnlyReported) {
  RtcEnv env;
  ConfAssignConnected(env);
  env.Assign(192, 3);
  // The start messages of the first number are removed here, so the checks for nothing else cover
  // the second number alone.
  env.Drain();

  env.Assign(192, 8);
  env.Svc().Expect(ev::Ev_Mtpa_AssignTerId_Ntf).With(ConfAssignId(192, 8));
  env.Svc().ExpectNothingElse();
  env.Mp().ExpectNothingElse();
  EXPECT_TRUE(env.Adp().Sends(kConf).empty());
  // The label follows the later number, from 3 to 8, although the conference is not started again.
  EXPECT_EQ(env.Conf()->LocalLabel().m_wMt, 8);
}

TEST(ConfAssignTest, FirstNumberStopsTheNumberTimeOut) {
  struct Row {
    const char* name;
    bool assign;
    size_t byes;  // after the 320 s a connected call waits for its number
  };
  constexpr Row kRows[] = {
      {"no number: the call is ended", false, 1},
      {"number assigned: the call stays", true, 0},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    RtcEnv env;
    ConfAssignConnected(env);
    if (row.assign) env.Assign(1, 1);
    // The clock moves to 321 s, one second past the limit, so the time-out has surely fired if it
    // was still running.
    env.Advance(320000 + 1000);
    EXPECT_EQ(env.Adp().Sends(kCall, kConfAssignBye).size(), row.byes);
  }
}

TEST(ConfAssignTest, RecordsOfOtherLengths) {
  // The label, the SSRC and what the server sent beyond them.
  struct Wide {
    // The number has to come first, so that any leading part of the struct is also the start of a
    // valid record.
    TRtcTermNumber number;
    char extra[40];
  };
  Wide wide{};
  wide.number.m_wMcu = 2;
  wide.number.m_wMt = 5;
  wide.number.m_dwSsrc = 9;
  std::memset(wide.extra, 0x7F, sizeof(wide.extra));

  struct Row {
    const char* name;
    uint16_t len;       // bytes of `wide` passed
    bool firstAlready;  // a number was assigned before
    uint16_t mcu, mt;   // the label afterwards (and reported)
    bool starts;
    bool boundedCopyLine;
  };
  // The start depends on whether a number has come before, not on its value: an empty first record
  // gives label (0, 0) and still starts the conference. With 4 bytes the label is (2, 5), but the
  // SSRC 9 behind it is not reached and stays 0.
  constexpr Row kRows[] = {
      {"longer than the record: cut", sizeof(Wide), false, 2, 5, true, false},
      {"label only: SSRC 0", 4, false, 2, 5, true, false},
      {"empty with no number yet: start", 0, false, 0, 0, true, true},
      {"empty after a number: unchanged, no start", 0, true, 1, 1, false, true},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    RtcEnv env;
    ConfAssignConnected(env);
    if (row.firstAlready) {
      env.Assign(1, 1);
      env.Drain();
    }
    // The capture begins after the earlier assignment, so a complaint of the bounded copy can only
    // come from this record. It is printed for length 0 only; a short or long record is copied
    // quietly.
    testing::internal::CaptureStdout();
    env.UpConf(kConfAssignType, static_cast<const void*>(&wide), row.len, -2);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("SAFE_MEMCPY Invalid Param(") != std::string::npos, row.boundedCopyLine) << printed;
    env.Svc().Prepone(ev::Ev_Mtpa_AssignTerId_Ntf).With(ConfAssignId(row.mcu, row.mt));
    EXPECT_EQ(env.Conf()->LocalLabel().m_wMcu, row.mcu);
    EXPECT_EQ(env.Conf()->LocalLabel().m_wMt, row.mt);
    if (row.len == sizeof(Wide)) {
      EXPECT_EQ(env.Conf()->LocalLabel().m_dwSsrc, 9u);
    }
    if (row.len == 4) {
      EXPECT_EQ(env.Conf()->LocalLabel().m_dwSsrc, 0u);
    }
    if (row.starts) {
      ConfAssignExpectStart(env, 16, true);
    } else {
      ConfAssignExpectNoStart(env);
    }
  }
}

TEST(ConfAssignTest, AudienceMeetingDoesNotPublish) {
  RtcEnv env;
  ConfAssignConnected(env);
  // The type must be set before the number arrives, because the start decides then whether to
  // publish.
  env.Conf()->SetMeetingType(1);  // audience (the service task is idle)
  env.Assign(1, 2);
  // An audience terminal still asks for the fingerprint and the stream list, as it receives
  // streams; only the offer is left out.
  ConfAssignExpectStart(env, 16, false);
  EXPECT_TRUE(env.Conf()->PubQueue().empty());
}

TEST(ConfAssignTest, PageSizeOfTheDebugCommandIsUsedByTheNextCall) {
  RtcEnv env;
  (void)MtShellDump("rtcgetnum", kMtRtcServiceInsId, kRtcDumpListNum, 8);
  // The command has to be processed before the call starts, so that the stream-list request of
  // that call already asks for 8 entries.
  env.Run();
  ConfAssignConnected(env);
  env.Assign(1, 2);
  ConfAssignExpectStart(env, 8, true);
  (void)MtShellDump("rtcgetnum", kMtRtcServiceInsId, kRtcDumpListNum, 16);
  // The page size is not tied to one environment, so it is put back to 16, which the other tests
  // here expect in their requests.
  env.Run();
  EXPECT_EQ(RtcListPageSize(), 16);
}

}  // namespace
