// Terminal status, mute, quiet, volume and chime-in in a meeting: what the
// terminal service's requests send the server, what the server's commands
// and notices report, and the terminal-status conversions.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame_log.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "mtrtcconvert.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

using rtcsvctest::kConf;
using rtcsvctest::RtcEnv;

// These numbers are literals, compared with the type of each frame the adapter is asked to send,
// so renumbering a message in the service makes these tests fail.
constexpr uint16_t kAudioTestQuiet = 33;       // makeTerQuiet_cmd
constexpr uint16_t kAudioTestMute = 34;        // makeTerMute_cmd
constexpr uint16_t kAudioTestCancelMute = 36;  // cancelMute_req
constexpr uint16_t kAudioTestStatus = 37;      // termStatus_ind
constexpr uint16_t kAudioTestChimeIn = 71;     // chimeIn_req
constexpr uint16_t kAudioTestAddMix = 74;      // addTerToMix_cmd
constexpr uint16_t kAudioTestRemoveMix = 75;   // removeTerFromMix_cmd

// Takes 32-bit parts, while the label in a sent record keeps only 16 bits of each;
// MutingAnotherTerminalSendsItsLabel relies on passing a wider value.
mt::TMtId AudioTestId(uint32_t mcu, uint32_t ter) {
  mt::TMtId id;
  id.set_mcu_id(mcu);
  id.set_ter_id(ter);
  return id;
}

// Copies the object's memory as it stands, padding included, so T must be trivially copyable and
// hold no pointers. Callers value-initialise or fully brace their records first, which keeps unset
// fields at their defaults instead of stray memory.
template <class T>
std::string AudioTestBytes(const T& rec) {
  return std::string(reinterpret_cast<const char*>(&rec), sizeof(T));
}

// The two volumes share a type, and so do the two flags, so swapped arguments still compile:
// encoder volume comes before decoder volume, and mute before quiet.
mt::TTerStatus AudioTestStatus(mt::EmMtModel model, uint32_t enc, uint32_t dec, bool mute, bool quiet) {
  mt::TTerStatus status;
  status.set_mt_model(model);
  status.set_enc_vol(enc);
  status.set_dec_vol(dec);
  status.set_bmute(mute);
  status.set_bquiet(quiet);
  return status;
}

// A meeting: connected, number (1, 2) assigned, every peer's inbox empty.
class AudioControl : public ::testing::Test {
 protected:
  // The clearing comes last because connecting and assigning the number may leave traffic of their
  // own. Tests that count sent frames or call ExpectNothingElse need to start from empty records.
  void SetUp() override {
    env.Connect();
    env.Assign(1, 2);
    env.Svc().Clear();
    env.Mp().Clear();
    env.Adp().ClearCalls();
  }

  // A server message as the adapter binding posts it.
  void Server(std::string_view name, const std::string& bytes) {
    // The message has two bodies in a fixed order: the handle pair, then the raw record wrapped in
    // TBytes. Empty bytes still make a second body, of length zero. That is a different case from
    // leaving the body out, which MalformedServerMessagesAreDropped covers.
    mt::TStackHandle handle;
    handle.set_call(env.CallHandle());
    handle.set_app_call(env.Call()->AppCallHandle());
    mt::TBytes record;
    record.set_value(bytes);
    env.PostToService(rtcsvctest::Msg(name, {&handle, &record}));
  }

  // Drains as it reads: the sends are copied out, checked to be on this meeting's call, then the
  // adapter's record is cleared, so the next call returns just what was sent since. After a
  // request through env.Svc(), call env.Run() first so that the service has handled it.
  std::vector<rtcsvctest::AdpCall> Sent() {
    auto sent = env.Adp().Sends(kConf);
    for (const auto& s : sent) EXPECT_EQ(s.handle, env.CallHandle());
    env.Adp().ClearCalls();
    return sent;
  }

  RtcEnv env;
};

// ---------------------------------------------------------------------------
// Terminal status

TEST_F(AudioControl, StatusAskedByTheServerIsAnsweredWithTheTerminalServicesStatus) {
  // The exchange has two halves, and the test plays the terminal service between them. The
  // server's request must reach that service without bodies; the service's answer, status then
  // MAC, must leave as one status frame. The stack sends nothing to the server until that answer
  // arrives.
  Server(ev::Ev_Rtc_McGetTerStatus_Req, "");
  env.Svc().Expect(ev::Ev_Mtpa_McGetTerStatus_Req).WithBodyCount(0);
  const mt::TTerStatus status = AudioTestStatus(mt::emOrbRtcMacOs, 80, 60, true, false);
  const mt::TString mac = mtpbtest::Str("a4:5e:60:01:02:03");
  env.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_McGetTerStatus_Rsp, {&status, &mac}));
  env.Run();
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, kAudioTestStatus);
  ASSERT_EQ(sent[0].bytes.size(), sizeof(TRtcTerStatusInd));
  const TRtcTerStatusInd rec = sent[0].As<TRtcTerStatusInd>();
  // The label stays 0 although the fixture assigned number (1, 2): the status conversion does not
  // fill in the terminal's own number.
  EXPECT_EQ(rec.m_tStatus.m_tLabel.m_wMcuNo, 0);
  EXPECT_EQ(rec.m_tStatus.m_tLabel.m_wMtNo, 0);
  EXPECT_EQ(rec.m_tStatus.m_emBoardType, 162);
  EXPECT_EQ(rec.m_tStatus.m_dwEncVol, 80u);
  EXPECT_EQ(rec.m_tStatus.m_dwDecVol, 60u);
  EXPECT_EQ(rec.m_tStatus.m_bMute, 1);
  EXPECT_EQ(rec.m_tStatus.m_bQuiet, 0);
  EXPECT_STREQ(rec.m_achMac, "a4:5e:60:01:02:03");
  EXPECT_STREQ(rec.m_achSerialNo, "");
  // The answer has no body for video loss, so these fields must go out as zero.
  EXPECT_EQ(rec.m_byVideoLoseNum, 0);
  EXPECT_EQ(rec.m_abVideoLose[0], 0);
}

TEST_F(AudioControl, StatusAnswerMacAndModel) {
  const std::string longMac(40, 'm');
  struct Row {
    const char* name;
    int mac;  // -1 no body, 0 empty text, 1 the text, 2 a body of another type
    const char* text;
    mt::EmMtModel model;
    std::string sentMac;
    int32_t boardType;
    // Whether the bounded copy's complaint is expected on stdout. A present but empty MAC triggers
    // it, while a missing or mistyped one does not; the sent field is empty in all three cases.
    bool boundedCopyLine;
  };
  // An unusable MAC never holds back the status: each row sends exactly one frame. The
  // 40-character MAC arrives as its first 31 characters. Board type 165 is the fallback for a
  // model without a code, but emOrbWindows gives 165 too, so the number alone does not show that
  // the model was unknown.
  const Row kRows[] = {
      {"no MAC body: empty", -1, "", mt::emOrbRtcWindows, "", 163, false},
      {"empty MAC: the bounded-copy line", 0, "", mt::emOrbRtcSinoOs_arm, "", 176, true},
      {"long MAC: cut to the field", 1, longMac.c_str(), mt::emOrbRtcAndroid, longMac.substr(0, 31), 160, false},
      {"MAC of another type: empty", 2, "", mt::emOrbWindows, "", 165, false},
      {"model outside the table: 165", -1, "", mt::emOrbRtcSinoOs_mips, "", 165, false},
      {"no model: 165", -1, "", mt::emModelBegin, "", 165, false},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const mt::TTerStatus status = AudioTestStatus(row.model, 1, 2, false, true);
    const mt::TString mac = mtpbtest::Str(row.text);
    const mt::TU32 other = mtpbtest::U32(7);
    // The capture must span both the send and env.Run(), since the line may be printed while the
    // message is handled. It is closed before the ASSERT below, because an early return with the
    // capture still open would upset the next CaptureStdout.
    testing::internal::CaptureStdout();
    if (row.mac < 0) {
      env.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_McGetTerStatus_Rsp, {&status}));
    } else if (row.mac == 2) {
      env.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_McGetTerStatus_Rsp, {&status, &other}));
    } else {
      env.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_McGetTerStatus_Rsp, {&status, &mac}));
    }
    env.Run();
    const std::string printed = testing::internal::GetCapturedStdout();
    // Compares presence with expectation, so a row fails both when the line is missing and when it
    // appears unasked.
    EXPECT_EQ(printed.find("SAFE_MEMCPY Invalid Param(") != std::string::npos, row.boundedCopyLine) << printed;
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const TRtcTerStatusInd rec = sent[0].As<TRtcTerStatusInd>();
    // strnlen stops at the field's end, so a MAC that filled the field without a terminator would
    // show as a wrong text and not as a read past the record.
    EXPECT_EQ(std::string(rec.m_achMac, strnlen(rec.m_achMac, sizeof(rec.m_achMac))), row.sentMac);
    EXPECT_EQ(rec.m_tStatus.m_emBoardType, row.boardType);
    EXPECT_EQ(rec.m_tStatus.m_bQuiet, 1);
  }
}

// Unlike the MAC, the status body is required. The second message does have a body, but it is the
// MAC text in the status's place, and that must not be taken for a status with default values.
TEST_F(AudioControl, StatusAnswerWithoutStatusSendsNothing) {
  env.Svc().Send(ev::Ev_Mtpa_McGetTerStatus_Rsp);
  env.Svc().Send(ev::Ev_Mtpa_McGetTerStatus_Rsp, mtpbtest::Str("a4:5e:60:01:02:03"));
  env.Run();
  EXPECT_TRUE(Sent().empty());
}

TEST_F(AudioControl, StatusListReportsEachTerminalInOrder) {
  struct Row {
    const char* name;
    // The count the record claims, as opposed to posts, the number of notices expected. The record
    // itself has the same size in each row, so a claim of 65 or 0xFFFF must be cut to 64; a loop
    // run by the claim would leave the array.
    uint16_t count;
    size_t posts;
  };
  constexpr Row kRows[] = {
      {"none", 0, 0},
      {"two", 2, 2},
      {"the record's capacity", 64, 64},
      {"above the capacity: the first 64", 65, 64},
      {"far above", 0xFFFF, 64},
  };
  // One capture spans all the rows, so the frame counts at the end are sums over the whole table.
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/audio.log");
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    auto list = std::make_unique<TRtcTerStatusList>();
    list->m_bEnd = 1;
    list->m_wNum = row.count;
    // Fills all entries whatever the claimed count, so an entry reported beyond the count would
    // carry plausible data and be caught by ExpectNothingElse.
    for (int i = 0; i < kRtcMaxTerStatusNum; ++i) {
      TRtcTerStatus& entry = list->m_atStatus[i];
      entry.m_tLabel = TRtcLabel{1, static_cast<uint16_t>(10 + i)};
      // Even entries get a known code and odd ones an unknown code, so one unknown model must not
      // stop the list or affect its neighbours.
      entry.m_emBoardType = i % 2 == 0 ? 170 : 200;  // 200 is no model
      entry.m_dwEncVol = static_cast<uint32_t>(i);
      entry.m_dwDecVol = static_cast<uint32_t>(100 + i);
      // Mute repeats every three entries and quiet every two, so swapped flags show: entry 2 is
      // quiet but not muted, entry 3 is muted but not quiet.
      entry.m_bMute = i % 3 == 0 ? 1 : 0;
      entry.m_bQuiet = i % 2 == 0 ? 2 : 0;  // not 0 is true
    }
    Server(ev::Ev_Rtc_TerGetTerStatus_Ntf, AudioTestBytes(*list));
    for (size_t i = 0; i < row.posts; ++i) {
      const int n = static_cast<int>(i);
      const mt::TTerStatus want =
          AudioTestStatus(n % 2 == 0 ? mt::emOrbRtcSinoOs : mt::emModelBegin, static_cast<uint32_t>(n),
                          static_cast<uint32_t>(100 + n), n % 3 == 0, n % 2 == 0);
      // The terminal's number travels as a body of its own, before the status, because the
      // converted status does not carry the label. Entry 0 is expected as terminal (1, 10), entry
      // 63 as (1, 73).
      env.Svc().Expect(ev::Ev_Mtpa_TerGetTerStatus_Rsp).With(AudioTestId(1, 10 + i)).With(want).WithBodyCount(2);
    }
    // Closes the row: with a count of 0 this is the only check, and with 65 it proves that no 65th
    // notice follows.
    env.Svc().ExpectNothingElse();
  }
  const std::string text = log.Finish();
  // The log gives the count after the cut, so the claims 64, 65 and 0xFFFF each write terlist=64,
  // three frames in all. The space after the number keeps a longer number with the same leading
  // digits from matching.
  EXPECT_EQ(rtcsvctest::FrameCount(text, "[CMtRtcConfCtrl::OnTerGetTerStatus_Ntf] terlist=0 "), 1u) << text;
  EXPECT_EQ(rtcsvctest::FrameCount(text, "[CMtRtcConfCtrl::OnTerGetTerStatus_Ntf] terlist=64 "), 3u) << text;
  EXPECT_EQ(log.Errors(), "");
}

// Calls the converters directly, with no meeting behind them. The round trip keeps model, volumes
// and flags but loses the label: (4, 5) goes in and 0 comes back.
TEST(AudioConvert, TerminalStatusBothWays) {
  TRtcTerStatus in{};
  in.m_tLabel = TRtcLabel{4, 5};
  in.m_emBoardType = 173;
  in.m_dwEncVol = 31;
  in.m_dwDecVol = 32;
  in.m_bMute = 1;
  in.m_bQuiet = 0;
  mt::TTerStatus status;
  RtcTerStatusToMt(in, status);
  EXPECT_EQ(status.mt_model(), mt::emCvForRtcMacOS_pc);
  EXPECT_EQ(status.enc_vol(), 31u);
  EXPECT_EQ(status.dec_vol(), 32u);
  EXPECT_TRUE(status.bmute());
  EXPECT_FALSE(status.bquiet());

  TRtcTerStatus back{};
  // Starts from a label other than 0, so the zeros expected below prove that the converter writes
  // the label and does not merely leave it alone.
  back.m_tLabel = TRtcLabel{9, 9};
  RtcMtToTerStatus(status, back);
  EXPECT_EQ(back.m_tLabel.m_wMcuNo, 0);  // this terminal reports label 0
  EXPECT_EQ(back.m_tLabel.m_wMtNo, 0);
  EXPECT_EQ(back.m_emBoardType, 173);
  EXPECT_EQ(back.m_dwEncVol, 31u);
  EXPECT_EQ(back.m_dwDecVol, 32u);
  EXPECT_EQ(back.m_bMute, 1);
  EXPECT_EQ(back.m_bQuiet, 0);

  // Codes outside the table, negative ones included, give no model.
  for (const int32_t code : {0, 159, 177, -160}) {
    // 159 and 177 lie just beyond 160 and 176, codes that StatusAnswerMacAndModel expects for
    // known models. status is reused and still holds the model converted above, so the converter
    // has to overwrite it for an unknown code, not skip the field.
    in.m_emBoardType = code;
    RtcTerStatusToMt(in, status);
    EXPECT_EQ(status.mt_model(), mt::emModelBegin) << code;
  }
}

// ---------------------------------------------------------------------------
// Mute, quiet and volume

TEST_F(AudioControl, MutingAnotherTerminalSendsItsLabel) {
  struct Row {
    bool mute, forbid;
  };
  // The two mixed rows are the ones that would reveal mute and forbid being exchanged, since both
  // bodies have the same type and only their position tells them apart.
  constexpr Row kRows[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << "mute " << row.mute << " forbid " << row.forbid);
    const mt::TMtId id = AudioTestId(0x10003, 9);  // the low 16 bits travel
    const mt::TBOOL32 mute = mtpbtest::Bool(row.mute);
    const mt::TBOOL32 forbid = mtpbtest::Bool(row.forbid);
    env.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_MakeTerMute_Cmd, {&id, &mute, &forbid}));
    env.Run();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, kAudioTestMute);
    ASSERT_EQ(sent[0].bytes.size(), sizeof(TRtcTerCtrl));
    const TRtcTerCtrl rec = sent[0].As<TRtcTerCtrl>();
    // 0x10003 cut to 16 bits is 3.
    EXPECT_EQ(rec.m_tLabel.m_wMcuNo, 3);
    EXPECT_EQ(rec.m_tLabel.m_wMtNo, 9);
    EXPECT_EQ(rec.m_bTurnOn, row.mute ? 1 : 0);
    EXPECT_EQ(rec.m_bForbid, row.forbid ? 1 : 0);
    // No body of the request supplies this flag; the service sets it itself, for unmuting as well
    // as muting.
    EXPECT_EQ(rec.m_bChairCmd, 1);
  }
}

// Quiet uses the same record as mute, but its request has no forbid body, so that field must be
// sent as 0 whichever way quiet is switched.
TEST_F(AudioControl, QuietSendsNoForbidAndAChairCommand) {
  for (const bool quiet : {true, false}) {
    SCOPED_TRACE(quiet);
    const mt::TMtId id = AudioTestId(1, 4);
    const mt::TBOOL32 flag = mtpbtest::Bool(quiet);
    env.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_MakeTerQuiet_Cmd, {&id, &flag}));
    env.Run();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, kAudioTestQuiet);
    const TRtcTerCtrl rec = sent[0].As<TRtcTerCtrl>();
    EXPECT_EQ(rec.m_tLabel.m_wMcuNo, 1);
    EXPECT_EQ(rec.m_tLabel.m_wMtNo, 4);
    EXPECT_EQ(rec.m_bTurnOn, quiet ? 1 : 0);
    EXPECT_EQ(rec.m_bForbid, 0);
    EXPECT_EQ(rec.m_bChairCmd, 1);
  }
}

// Each request lacks a body or has one of the wrong type. None may be completed with defaults: a
// mute without its forbid flag is dropped, not sent as "not forbidden".
TEST_F(AudioControl, MuteAndQuietWithMissingOrWrongBodiesSendNothing) {
  const mt::TMtId id = AudioTestId(1, 4);
  const mt::TBOOL32 on = mtpbtest::Bool(true);
  const mt::TU32 number = mtpbtest::U32(1);
  std::vector<CMtMsg> requests;
  requests.push_back(rtcsvctest::Msg(ev::Ev_Mtpa_MakeTerMute_Cmd, {&id, &on}));           // two bodies
  requests.push_back(rtcsvctest::Msg(ev::Ev_Mtpa_MakeTerMute_Cmd, {&id, &on, &number}));  // forbid of another type
  // A flag stands where the terminal belongs, so checking the number of bodies alone would let
  // this one through.
  requests.push_back(rtcsvctest::Msg(ev::Ev_Mtpa_MakeTerMute_Cmd, {&on, &on, &on}));      // no terminal
  requests.push_back(rtcsvctest::Msg(ev::Ev_Mtpa_MakeTerQuiet_Cmd, {&id}));
  requests.push_back(rtcsvctest::Msg(ev::Ev_Mtpa_MakeTerQuiet_Cmd, {&number, &on}));
  requests.push_back(rtcsvctest::Msg(ev::Ev_Mtpa_CancelTerMute_Cmd));
  requests.push_back(rtcsvctest::Msg(ev::Ev_Mtpa_ChiemeIn_Cmd, {&number}));
  requests.push_back(rtcsvctest::Msg(ev::Ev_Mtpa_MakeTerChimeIn_Cmd, {&id}));
  requests.push_back(rtcsvctest::Msg(ev::Ev_Mtpa_RemoveTerChimeIn_Cmd));
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/audio.log");
  for (const CMtMsg& request : requests) env.Svc().Send(request);
  env.Run();
  EXPECT_TRUE(Sent().empty());
  env.Svc().ExpectNothingElse();
  const std::string text = log.Finish();
  // Compared with the size of the list, so each request must leave its own line, and one added
  // above is counted without further change. The drops must not be logged as errors either.
  EXPECT_EQ(rtcsvctest::FrameCount(text, ", dropped"), requests.size()) << text;
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(AudioControl, ServerMutingUsIsReported) {
  struct Row {
    const char* name;
    // Sends a zero-length record. It is still reported, with turn-on taken as true and forbid as
    // false; rec then serves only to supply the expected label 0.
    bool empty;
    TRtcTerCtrl rec;
    bool mute, forbid;
  };
  // Flags count as set when they are not 0, so 7 and -1 both report true. The record's last value
  // varies between rows but never appears in the notice, which has just the terminal and the two
  // flags.
  const Row kRows[] = {
      {"mute, forbidden", false, TRtcTerCtrl{TRtcLabel{1, 2}, 1, 1, 0}, true, true},
      {"unmute", false, TRtcTerCtrl{TRtcLabel{1, 2}, 0, 0, 1}, false, false},
      {"flags other than 1", false, TRtcTerCtrl{TRtcLabel{1, 2}, 7, -1, 1}, true, true},
      {"empty record: label 0, mute, not forbidden", true, TRtcTerCtrl{}, true, false},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    Server(ev::Ev_Rtc_MakeTerMute_Cmd, row.empty ? std::string() : AudioTestBytes(row.rec));
    const mt::TMtId id = AudioTestId(row.rec.m_tLabel.m_wMcuNo, row.rec.m_tLabel.m_wMtNo);
    env.Svc()
        .Expect(ev::Ev_Mtpa_MakeTerMute_Ntf)
        .With(id)
        .With(mtpbtest::Bool(row.mute))
        .With(mtpbtest::Bool(row.forbid))
        .WithBodyCount(3);
    // The same record sent as a quiet command gives a notice of two bodies: the forbid flag is
    // left out even when the record sets it.
    Server(ev::Ev_Rtc_MakeTerQuiet_Cmd, row.empty ? std::string() : AudioTestBytes(row.rec));
    env.Svc().Expect(ev::Ev_Mtpa_MakeTerQuiet_Ntf).With(id).With(mtpbtest::Bool(row.mute)).WithBodyCount(2);
  }
  env.Svc().ExpectNothingElse();
  // Being muted or quieted by the server is only passed on to the terminal service; no frame goes
  // back in reply.
  EXPECT_TRUE(Sent().empty());
}

TEST_F(AudioControl, VolumeSetByTheServer) {
  struct Row {
    // The record's m_bOut value. 0 is reported as true, the output volume, and anything else as
    // false: {0, 30} becomes (true, 30) and {5, 0} becomes (false, 0).
    int32_t out;
    uint32_t value;
    bool volOut;  // true: the output volume
  };
  // The value is passed on without a range check or clamp, as the largest 32-bit number in the
  // last row shows.
  constexpr Row kRows[] = {{0, 30, true}, {1, 80, false}, {5, 0, false}, {0, 0xFFFFFFFFu, true}};
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.out);
    TRtcAudioVolume rec{};
    rec.m_bOut = row.out;
    rec.m_dwValue = row.value;
    Server(ev::Ev_Rtc_McSetAudioVolume_Cmd, AudioTestBytes(rec));
    env.Svc()
        .Expect(ev::Ev_Mtpa_McSetAudioVolume_Cmd)
        .With(mtpbtest::Bool(row.volOut))
        .With(mtpbtest::U32(row.value))
        .WithBodyCount(2);
  }
}

TEST_F(AudioControl, CancelMuteBothWays) {
  env.Svc().Send(ev::Ev_Mtpa_CancelTerMute_Cmd, AudioTestId(2, 6));
  env.Run();
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, kAudioTestCancelMute);
  // The payload is a bare label, not the control record that mute and quiet use, so its size is
  // checked before it is read as one.
  ASSERT_EQ(sent[0].bytes.size(), sizeof(TRtcLabel));
  EXPECT_EQ(sent[0].As<TRtcLabel>().m_wMcuNo, 2);
  EXPECT_EQ(sent[0].As<TRtcLabel>().m_wMtNo, 6);

  Server(ev::Ev_Rtc_CancelMute_Cmd, AudioTestBytes(TRtcLabel{1, 2}));
  env.Svc().Expect(ev::Ev_Mtpa_CancelTerMute_Ntf).With(AudioTestId(1, 2)).WithBodyCount(1);
}

// ---------------------------------------------------------------------------
// Chime-in

TEST_F(AudioControl, ChimeInRequests) {
  // Applying names no terminal: the request has no body and the frame has an empty payload.
  env.Svc().Send(ev::Ev_Mtpa_ApplyChiemeIn_Cmd);
  env.Run();
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, kAudioTestChimeIn);
  EXPECT_TRUE(sent[0].bytes.empty());

  // Letting in a single terminal sends the same message type as the list request MakeTerChimeIn,
  // with one label.
  env.Svc().Send(ev::Ev_Mtpa_ChiemeIn_Cmd, AudioTestId(1, 8));
  env.Run();
  sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, kAudioTestAddMix);
  EXPECT_EQ(sent[0].As<TRtcLabel>().m_wMtNo, 8);
}

TEST_F(AudioControl, MixMembersAreSentOneByOneInListOrder) {
  struct Row {
    const char* request;
    uint16_t type;
    std::vector<uint16_t> ters;
  };
  // The numbers 7, 3, 5 are unsorted on purpose of the order check: sorting them on the way would
  // fail. An empty list is a valid request that sends no frame.
  const Row kRows[] = {
      {ev::Ev_Mtpa_MakeTerChimeIn_Cmd, kAudioTestAddMix, {7, 3, 5}},
      {ev::Ev_Mtpa_RemoveTerChimeIn_Cmd, kAudioTestRemoveMix, {4, 9}},
      {ev::Ev_Mtpa_MakeTerChimeIn_Cmd, kAudioTestAddMix, {}},
      {ev::Ev_Mtpa_RemoveTerChimeIn_Cmd, kAudioTestRemoveMix, {}},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << row.request << " of " << row.ters.size());
    mt::TRpMtId ids;
    for (const uint16_t ter : row.ters) *ids.add_mt_id() = AudioTestId(1, ter);
    env.Svc().Send(row.request, ids);
    env.Run();
    const auto sent = Sent();
    // Has to be an ASSERT: the loop below indexes row.ters by the number of frames sent, and would
    // run past its end if there were too many.
    ASSERT_EQ(sent.size(), row.ters.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].type, row.type);
      EXPECT_EQ(sent[i].As<TRtcLabel>().m_wMcuNo, 1);
      EXPECT_EQ(sent[i].As<TRtcLabel>().m_wMtNo, row.ters[i]);
    }
  }
}

TEST_F(AudioControl, ChimeInNotices) {
  Server(ev::Ev_Rtc_ApplyChimeIn_Ntf, AudioTestBytes(TRtcLabel{3, 7}));
  env.Svc().Expect(ev::Ev_Mtpa_ApplyChimeIn_Ntf).With(AudioTestId(3, 7)).WithBodyCount(1);
  struct Row {
    uint8_t status;
    bool chimedIn;
  };
  // Only 1 means chimed in; 2 and 0xFF report false. This differs from the mute and quiet flags,
  // where any value other than 0 is true.
  constexpr Row kRows[] = {{1, true}, {0, false}, {2, false}, {0xFF, false}};
  for (const Row& row : kRows) {
    SCOPED_TRACE(static_cast<int>(row.status));
    TRtcChimeInStatus rec{};
    rec.m_byStatus = row.status;
    Server(ev::Ev_Rtc_ChimeInState_Ntf, AudioTestBytes(rec));
    env.Svc().Expect(ev::Ev_Mtpa_ChimeInState_Ntf).With(mtpbtest::Bool(row.chimedIn)).WithBodyCount(1);
  }
  // Only the first byte counts.
  Server(ev::Ev_Rtc_ChimeInState_Ntf, std::string("\x01\x02\x03\x04", 4));
  env.Svc().Expect(ev::Ev_Mtpa_ChimeInState_Ntf).With(mtpbtest::Bool(true));
  env.Svc().ExpectNothingElse();
}

TEST_F(AudioControl, MalformedServerMessagesAreDropped) {
  constexpr const char* kNotices[] = {
      ev::Ev_Rtc_TerGetTerStatus_Ntf,  ev::Ev_Rtc_MakeTerMute_Cmd, ev::Ev_Rtc_MakeTerQuiet_Cmd,
      ev::Ev_Rtc_McSetAudioVolume_Cmd, ev::Ev_Rtc_CancelMute_Cmd,  ev::Ev_Rtc_ApplyChimeIn_Ntf,
      ev::Ev_Rtc_ChimeInState_Ntf,
  };
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/audio.log");
  // The handle is valid, so the first two messages of each pass can fail only on their record
  // body.
  mt::TStackHandle handle;
  handle.set_call(env.CallHandle());
  handle.set_app_call(env.Call()->AppCallHandle());
  const mt::TU32 other = mtpbtest::U32(1);
  for (const char* notice : kNotices) {
    env.PostToService(rtcsvctest::Msg(notice, {&handle, &other}));
    env.PostToService(rtcsvctest::Msg(notice, {&handle}));
    // Through the binding on a call handle the service does not hold.
    env.UpConf(34, TRtcTerCtrl{}, env.CallHandle() + 1);
  }
  env.Svc().ExpectNothingElse();
  EXPECT_TRUE(Sent().empty());
  const std::string text = log.Finish();
  // Bodies are counted from 0, so body 1 is the record after the handle. Seven notices, each sent
  // once with a wrong type and once with no record, give 14 lines.
  EXPECT_EQ(rtcsvctest::FrameCount(text, "body 1 is not a record (TBytes), dropped"), 2 * std::size(kNotices)) << text;
  // The message with the unknown call handle is posted once per pass and is a mute command each
  // time, whatever the notice, so its line appears 7 times under that one name.
  EXPECT_EQ(rtcsvctest::FrameCount(text, "Ev_Rtc_MakeTerMute_Cmd call_handle is error, not process"),
            std::size(kNotices))
      << text;
}

}  // namespace
