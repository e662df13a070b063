// The conference's per-stream and per-view messages: mixed-stream labels,
// flow control, view orders, far-end camera control both ways, terminal
// information by SSRC or label (and the shell commands that ask for it),
// video aliases both ways and short messages; counts and texts of the
// server's records at their capacity and beyond, and bad bodies.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "frame_log.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zur/shell.h"

namespace {

using rtcsvctest::kConf;
using rtcsvctest::Msg;
using rtcsvctest::RtcEnv;
using rtcsvctest::SetText;

// Conference message types.
constexpr uint16_t kViewMsgStreamListRsp = 8;  // streamlist_rsp
constexpr uint16_t kViewMsgFecc = 58;          // fecc_msg
constexpr uint16_t kViewMsgFlowCtrl = 61;      // flowctrl_cmd
constexpr uint16_t kViewMsgTermInfoCmd = 69;   // terminalInfo_cmd
constexpr uint16_t kViewMsgAliasInd = 77;      // videoAlias_ind
constexpr uint16_t kViewMsgAliasReq = 78;      // videoAlias_req

mt::TMtId ViewMsgId(uint32_t mcu, uint32_t ter) {
  mt::TMtId id;
  id.set_mcu_id(mcu);
  id.set_ter_id(ter);
  return id;
}

// A connected call in a conference (this terminal 1/1) with the streams v1
// (1/2) and v2 (1/3) in its stream table.
class ViewMsgTest : public ::testing::Test {
 protected:
  // Brings up the state the tests start from. v1 and v2 enter through a stream-list message and
  // not by writing the table, so the conference control holds them as it would hold the server's
  // own.
  void SetUp() override {
    env_.Connect();
    env_.Assign(1, 1);
    auto list = std::make_unique<TRtcStreamDescList>();
    list->m_bEnd = 1;
    list->m_emStatus = emRtcMemberConnected;
    for (const char* id : {"v1", "v2"}) {
      TRtcStreamDesc& d = list->m_atStream[list->m_wStreamNum++];
      SetText(d.m_achStreamId, id);
      d.m_emMediaType = emRtcMediaVideo;
      // The count was already raised when the entry was taken, so v1 sees 1 and gets terminal 2,
      // and v2 sees 2 and gets terminal 3.
      d.m_tLabel = TRtcLabel{1, static_cast<uint16_t>(1 + list->m_wStreamNum)};
    }
    env_.UpConf(kViewMsgStreamListRsp, list.get(), static_cast<uint16_t>(sizeof(*list)), -2);
    // Tests count messages and sends exactly, so those of the set-up have to go; the two streams
    // stay in the table.
    Drain();
  }

  // A server message as the adapter binding posts it: the call's handles,
  // then the record's bytes.
  void Up(std::string_view name, const void* rec, size_t len) {
    mt::TStackHandle handle;
    handle.set_call(env_.CallHandle());
    handle.set_app_call(env_.Call()->AppCallHandle());
    mt::TBytes bytes;
    if (rec != nullptr) bytes.set_value(std::string(static_cast<const char*>(rec), len));
    // A null record still gives a body, one with no bytes; leaving the body out altogether is
    // another case, tested with Msg directly.
    if (rec == nullptr) bytes.set_value(std::string());
    env_.PostToService(Msg(name, {&handle, &bytes}));
  }
  template <class T>
  void Up(std::string_view name, const T& rec) {
    // Sends the record at its full size. Records held by a unique_ptr need the overload with a
    // length: with rec.get() alone, T would be the pointer type and the bytes of the pointer would
    // be sent.
    Up(name, &rec, sizeof(T));
  }

  void Drain() {
    env_.Svc().Clear();
    env_.Mp().Clear();
    env_.Adp().ClearCalls();
  }

  CMtRtcConfCtrl& Conf() { return *env_.Conf(); }

  RtcEnv env_;
};

// ---------------------------------------------------------------------------
// Mixed-stream labels

TEST_F(ViewMsgTest, MixedStreamLabelsRelabelKnownStreams) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, TRtcLabel>> entries;
    uint16_t count;                     // the record's count
    std::vector<std::string> reported;  // stream ids of the report
  };
  const Row rows[] = {
      {"known and unknown", {{"zz", {1, 8}}, {"v2", {1, 9}}}, 2, {"v2"}},
      {"only unknown: an empty report", {{"zz", {1, 8}}, {"yy", {1, 9}}}, 2, {}},
      {"one known", {{"v1", {1, 7}}}, 1, {"v1"}},
  };
  // The rows share one conference, so labels given by an earlier row stay: v2 is still at 1:9 when
  // the last row moves v1 to 1:7. The checks compare the report with the table and the table with
  // the row's entry, which works for any starting label.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rtcsvctest::FrameLogCapture log(env_.Fx().Base() + "/view.log");
    TRtcMixStreamList rec{};
    rec.m_wNum = row.count;
    for (size_t i = 0; i < row.entries.size(); ++i) {
      SetText(rec.m_atMix[i].m_achStreamId, row.entries[i].first);
      SetText(rec.m_atMix[i].m_achE164, "e164");
      rec.m_atMix[i].m_tLabel = row.entries[i].second;
    }
    Up(ev::Ev_Rtc_MixStreamlist_Ntf, rec);
    // A report is expected in every row, even when none of the streams is known; it is then empty.
    auto got = env_.Svc().Expect(ev::Ev_MT_MixStreamLabelChange_Ntf);
    ASSERT_TRUE(got.Found());
    got.WithBodyCount(1);
    const auto* report = got.Msg().GetBody<mt::TRtcStreamList>(0);
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->stream_size(), static_cast<int>(row.reported.size()));
    for (int i = 0; i < report->stream_size(); ++i) {
      const std::string& id = row.reported[static_cast<size_t>(i)];
      EXPECT_EQ(report->stream(i).streamid(), id);
      const TRtcLabel& stored = Conf().StreamList().at(id).m_tLabel;
      EXPECT_EQ(report->stream(i).mtid().mcu_id(), stored.m_wMcuNo);
      EXPECT_EQ(report->stream(i).mtid().ter_id(), stored.m_wMtNo);
      const auto entry = std::find_if(row.entries.begin(), row.entries.end(),
                                      [&](const auto& e) { return e.first == id; });
      EXPECT_EQ(stored.m_wMtNo, entry->second.m_wMtNo);
    }
    EXPECT_EQ(Conf().StreamList().count("zz"), 0u);
    EXPECT_EQ(log.Errors(), "");
  }
}

TEST_F(ViewMsgTest, MixedStreamCountIsCutToEightEntries) {
  TRtcMixStreamList rec{};
  rec.m_wNum = kRtcMaxMixInfoNum + 1;
  // All eight entries name v1, with terminal numbers 1 to 8. Each one is applied and reported, so
  // the report has eight streams and the table ends with the last number, 8.
  for (int i = 0; i < kRtcMaxMixInfoNum; ++i) {
    SetText(rec.m_atMix[i].m_achStreamId, "v1");
    rec.m_atMix[i].m_tLabel = TRtcLabel{2, static_cast<uint16_t>(i + 1)};
  }
  // One entry more than the record holds: the bytes after the last entry.
  std::string bytes(reinterpret_cast<const char*>(&rec), sizeof(rec));
  TRtcMixInfo extra{};
  SetText(extra.m_achStreamId, "v2");
  extra.m_tLabel = TRtcLabel{3, 3};
  bytes.append(reinterpret_cast<const char*>(&extra), sizeof(extra));
  Up(ev::Ev_Rtc_MixStreamlist_Ntf, bytes.data(), bytes.size());
  auto got = env_.Svc().Expect(ev::Ev_MT_MixStreamLabelChange_Ntf);
  ASSERT_TRUE(got.Found());
  EXPECT_EQ(got.Msg().GetBody<mt::TRtcStreamList>(0)->stream_size(), kRtcMaxMixInfoNum);
  EXPECT_EQ(Conf().StreamList().at("v1").m_tLabel.m_wMtNo, kRtcMaxMixInfoNum);
  // v2 still has the label 1:3 of SetUp; the ninth entry would have moved it to 3:3.
  EXPECT_EQ(Conf().StreamList().at("v2").m_tLabel.m_wMcuNo, 1);  // never read
}

// ---------------------------------------------------------------------------
// Flow control (through the adapter binding)

TEST_F(ViewMsgTest, FlowControlPostsOneCommandPerEntryInOrder) {
  // The subscription must be through before the record arrives, or the commands would have nobody
  // to go to; hence the Run.
  env_.Mp().Subscribe({ev::Ev_MT_RtcFlowCtrl_Cmd});
  env_.Run();
  struct Row {
    const char* name;
    uint16_t count;
    int posted;
  };
  const Row rows[] = {{"two entries", 2, 2}, {"none", 0, 0}, {"count above eight", kRtcMaxFlowNum + 1, 8}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TRtcFlowCtrl rec{};
    rec.m_wNum = row.count;
    // All eight entries are filled whatever the count says, so a handler that ignores a count of 2
    // or 0 would post too much and be caught by ExpectNothingElse.
    for (int i = 0; i < kRtcMaxFlowNum; ++i) {
      SetText(rec.m_atFlow[i].m_achStreamId, "s" + std::to_string(i));
      rec.m_atFlow[i].m_dwBitrate = 1000u * static_cast<uint32_t>(i + 1);
      rec.m_atFlow[i].m_bSendFlow = i % 2 == 0 ? 1 : 0;
    }
    env_.UpConf(kViewMsgFlowCtrl, rec);
    // Entry 1, for example, must come out as "s1", false and 2000; the bodies are the stream id,
    // the send flag and the bit rate.
    for (int i = 0; i < row.posted; ++i) {
      env_.Mp()
          .Expect(ev::Ev_MT_RtcFlowCtrl_Cmd)
          .With(mtpbtest::Str("s" + std::to_string(i)))
          .With(mtpbtest::Bool(i % 2 == 0))
          .With(mtpbtest::U32(1000u * static_cast<uint32_t>(i + 1)))
          .WithBodyCount(3);
    }
    env_.Mp().ExpectNothingElse();
  }
}

TEST_F(ViewMsgTest, FlowControlStreamIdThatFillsItsFieldIsCut) {
  env_.Mp().Subscribe({ev::Ev_MT_RtcFlowCtrl_Cmd});
  env_.Run();
  TRtcFlowCtrl rec{};
  rec.m_wNum = 1;
  // No zero ends the text. The posted id has 127 characters, so the last place of the field counts
  // as the terminator's even when it holds a letter.
  std::fill(std::begin(rec.m_atFlow[0].m_achStreamId), std::end(rec.m_atFlow[0].m_achStreamId), 'f');
  rec.m_atFlow[0].m_dwBitrate = 77;
  env_.UpConf(kViewMsgFlowCtrl, rec);
  env_.Mp().Expect(ev::Ev_MT_RtcFlowCtrl_Cmd).With(mtpbtest::Str(std::string(127, 'f')));
}

// ---------------------------------------------------------------------------
// View order

TEST_F(ViewMsgTest, SeeBroadcastTellsTheTerminalServiceWhatToView) {
  // turnOn and force are integers in the record and become booleans by a test against zero, so 5
  // and -1 both count as true. asked is false for a label with a zero part: it names no terminal
  // that could be asked about, though the view order is still passed on.
  struct Row {
    const char* name;
    int32_t turnOn;
    int32_t force;
    TRtcLabel label;
    const char* streamId;
    bool asked;  // the unknown terminal's information asked for
  };
  const Row rows[] = {
      {"turn on, forced", 1, 1, {1, 7}, "v7", true},
      {"turn off", 0, 0, {1, 8}, "", true},
      {"other true values", 5, -1, {1, 9}, "v9", true},
      {"label with a zero part", 1, 0, {0, 7}, "v7", false},
  };
  // The asked rows use the terminals 1:7, 1:8 and 1:9, none of which is known, and a different one
  // each time, so no row depends on an earlier question.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TRtcSeeBroadcast rec{};
    rec.m_bTurnOn = row.turnOn;
    rec.m_bForce = row.force;
    rec.m_tLabel = row.label;
    SetText(rec.m_achStreamId, row.streamId);
    Up(ev::Ev_Rtc_SeeBroadcast_Cmd, rec);
    mt::TViewTerParam view;
    *view.mutable_mt() = ViewMsgId(row.label.m_wMcuNo, row.label.m_wMtNo);
    view.set_is_force(row.force != 0);
    view.set_streamid(row.streamId);
    env_.Svc().Expect(ev::Ev_Mtpa_SendThisTer_Ntf).With(mtpbtest::Bool(row.turnOn != 0)).With(view).WithBodyCount(2);
    const auto asked = env_.Adp().Sends(kConf, kViewMsgTermInfoCmd);
    ASSERT_EQ(!asked.empty(), row.asked);
    if (row.asked) {
      const auto req = asked[0].As<TRtcTermInfoCmdList>();
      ASSERT_EQ(req.m_wNum, 1);
      EXPECT_EQ(req.m_atCmd[0].m_bUseLabel, 1);
      EXPECT_EQ(req.m_atCmd[0].m_tLabel.m_wMcuNo, row.label.m_wMcuNo);
      EXPECT_EQ(req.m_atCmd[0].m_tLabel.m_wMtNo, row.label.m_wMtNo);
    }
    // The last row expects no question and would find those of the earlier rows without this.
    Drain();
  }
}

// ---------------------------------------------------------------------------
// Far-end camera control

TEST_F(ViewMsgTest, CameraCommandsTakeTheArgumentOfTheirAction) {
  // The message has three fields that could supply the argument, the record has one byte. Actions
  // 1 and 3 take the request, 4 and 5 the source, 6 and 7 the preset limited to 15, and 0 and 8
  // send 0. The fields that must be ignored hold 9, a value no row expects, so a wrong choice
  // shows.
  struct Row {
    const char* name;
    uint32_t action;
    uint32_t request;
    uint32_t sourceno;
    uint32_t presetno;
    uint8_t argument;
  };
  const Row rows[] = {
      {"action 1: the request", 1, 4, 9, 9, 4},      {"action 3: the request", 3, 2, 9, 9, 2},
      {"action 4: the source", 4, 9, 3, 9, 3},       {"action 5: the source", 5, 9, 1, 9, 1},
      {"action 6: the preset", 6, 9, 9, 14, 14},     {"action 6, preset 20: 15", 6, 9, 9, 20, 15},
      {"action 7, preset 15", 7, 9, 9, 15, 15},      {"action 7, preset 16: 15", 7, 9, 9, 16, 15},
      {"action 0: no argument", 0, 9, 9, 9, 0},      {"action 8: no argument", 8, 9, 9, 9, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    mt::TMtFeccMsg fecc;
    fecc.set_action(row.action);
    fecc.set_request(row.request);
    fecc.set_sourceno(row.sourceno);
    fecc.set_presetno(row.presetno);
    fecc.set_timeout(3);
    // The destination is body 1 and the source body 2; the record names them in separate labels,
    // checked one by one below.
    const mt::TMtId dst = ViewMsgId(1, 5);
    const mt::TMtId src = ViewMsgId(1, 1);
    env_.Svc().Send(Msg(ev::Ev_Mtpa_FeccMsg_Cmd, {&fecc, &dst, &src}));
    env_.Run();
    const auto sent = env_.Adp().Sends(kConf, kViewMsgFecc);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes.size(), sizeof(TRtcFeccMsg));
    const auto rec = sent[0].As<TRtcFeccMsg>();
    EXPECT_EQ(rec.m_tFecc.m_bCmeMsg, 0);
    EXPECT_EQ(rec.m_tFecc.m_byAction, row.action);
    EXPECT_EQ(rec.m_tFecc.m_byArgument, row.argument);
    EXPECT_EQ(rec.m_tFecc.m_byTimeout, 3);
    EXPECT_EQ(rec.m_tSrcLabel.m_wMtNo, 1);
    EXPECT_EQ(rec.m_tDstLabel.m_wMcuNo, 1);
    EXPECT_EQ(rec.m_tDstLabel.m_wMtNo, 5);
    Drain();
  }
}

TEST_F(ViewMsgTest, CameraMessageCarriesItsType) {
  rtcsvctest::FrameLogCapture log(env_.Fx().Base() + "/view.log");
  mt::TMtFeccMsg fecc;
  fecc.set_is_cme_msg(1);
  fecc.set_cme_msg_type(mt::emFeccCMEExtraCapInfo);
  // Four different numbers, 2:6 and 3:4, so that swapping the two labels or the parts of one would
  // be noticed.
  const mt::TMtId dst = ViewMsgId(2, 6);
  const mt::TMtId src = ViewMsgId(3, 4);
  env_.Svc().Send(Msg(ev::Ev_Mtpa_FeccMsg_Cmd, {&fecc, &dst, &src}));
  env_.Run();
  const auto sent = env_.Adp().Sends(kConf, kViewMsgFecc);
  ASSERT_EQ(sent.size(), 1u);
  const auto rec = sent[0].As<TRtcFeccMsg>();
  EXPECT_EQ(rec.m_tFecc.m_bCmeMsg, 1);
  EXPECT_EQ(rec.m_tFecc.m_byCmeType, mt::emFeccCMEExtraCapInfo);
  EXPECT_EQ(rec.m_tSrcLabel.m_wMcuNo, 3);
  EXPECT_EQ(rec.m_tSrcLabel.m_wMtNo, 4);
  EXPECT_EQ(rec.m_tDstLabel.m_wMcuNo, 2);
  EXPECT_EQ(rec.m_tDstLabel.m_wMtNo, 6);
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(ViewMsgTest, CameraCommandWithoutItsBodiesSendsNothing) {
  const mt::TMtFeccMsg fecc;
  const mt::TMtId id = ViewMsgId(1, 5);
  const mt::TU32 other = mtpbtest::U32(5);
  // Bodies missing from the end, then one body of another type in second, third and first place.
  // In the last case all three are ids, so the count is right and the first type alone is wrong.
  const std::vector<std::vector<const google::protobuf::Message*>> cases = {
      {}, {&fecc}, {&fecc, &id}, {&fecc, &other, &id}, {&fecc, &id, &other}, {&id, &id, &id}};
  for (const auto& bodies : cases) {
    SCOPED_TRACE(bodies.size());
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_Mtpa_FeccMsg_Cmd);
    for (const auto* body : bodies) msg.AddBody(*body);
    env_.Svc().Send(msg);
    env_.Run();
    EXPECT_TRUE(env_.Adp().Sends(kConf, kViewMsgFecc).empty());
  }
}

TEST_F(ViewMsgTest, ReceivedCameraControlReachesTheTerminalService) {
  // cmeType is the byte of the record, expectedType what the terminal service must see. A byte
  // without a counterpart, such as 9, becomes emFeccCMEInvalid, the same value that a plain action
  // carries.
  struct Row {
    const char* name;
    int32_t cme;
    uint8_t cmeType;
    mt::EmFeccCMEMsgType expectedType;
  };
  const Row rows[] = {
      {"action", 0, 0, mt::emFeccCMEInvalid},
      {"camera message", 1, 2, mt::emFeccCMEClientListCommond},
      {"camera message of an unknown type", 1, 9, mt::emFeccCMEInvalid},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TRtcFeccMsg rec{};
    rec.m_tFecc.m_bCmeMsg = row.cme;
    rec.m_tFecc.m_byCmeType = row.cmeType;
    rec.m_tFecc.m_byAction = 6;
    rec.m_tFecc.m_byArgument = 12;
    rec.m_tFecc.m_byTimeout = 5;
    rec.m_tSrcLabel = TRtcLabel{1, 4};
    rec.m_tDstLabel = TRtcLabel{1, 1};
    Up(ev::Ev_Rtc_FeccMsg_Ntf, rec);
    mt::TMtFeccMsg fecc;
    fecc.set_action(6);
    // The record has one argument byte, so 12 is put into request, source and preset alike, and
    // the action tells which of them counts.
    fecc.set_request(12);
    fecc.set_sourceno(12);
    fecc.set_presetno(12);
    fecc.set_timeout(5);
    fecc.set_is_cme_msg(static_cast<uint32_t>(row.cme));
    fecc.set_cme_msg_type(row.expectedType);
    // The ids come in the same order as in the outgoing command, destination 1:1 first and then
    // source 1:4.
    env_.Svc()
        .Expect(ev::Ev_Mtpa_FeccMsg_Ntf)
        .With(fecc)
        .With(ViewMsgId(1, 1))
        .With(ViewMsgId(1, 4))
        .WithBodyCount(3);
  }
}

// ---------------------------------------------------------------------------
// Terminal information by SSRC or label

TEST_F(ViewMsgTest, TerminalInformationBySsrcThenLabel) {
  rtcsvctest::FrameLogCapture log(env_.Fx().Base() + "/view.log");
  mt::TMultiU32 ssrcs;
  ssrcs.add_values(0x1111);
  ssrcs.add_values(0x2222);
  mt::TRpMtId ids;
  *ids.add_mt_id() = ViewMsgId(1, 9);
  env_.Svc().Send(Msg(ev::Ev_MT_RtcGetTerInfo_Cmd, {&ssrcs, &ids}));
  env_.Run();
  const auto sent = env_.Adp().Sends(kConf, kViewMsgTermInfoCmd);
  // Both bodies go into one request, the SSRCs first and the labels behind them; m_bUseLabel tells
  // for every entry which of the two fields is meant.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes.size(), sizeof(TRtcTermInfoCmdList));
  const auto req = sent[0].As<TRtcTermInfoCmdList>();
  ASSERT_EQ(req.m_wNum, 3);
  EXPECT_EQ(req.m_atCmd[0].m_bUseLabel, 0);
  EXPECT_EQ(req.m_atCmd[0].m_dwSsrc, 0x1111u);
  EXPECT_EQ(req.m_atCmd[1].m_bUseLabel, 0);
  EXPECT_EQ(req.m_atCmd[1].m_dwSsrc, 0x2222u);
  EXPECT_EQ(req.m_atCmd[2].m_bUseLabel, 1);
  EXPECT_EQ(req.m_atCmd[2].m_tLabel.m_wMcuNo, 1);
  EXPECT_EQ(req.m_atCmd[2].m_tLabel.m_wMtNo, 9);
  EXPECT_EQ(req.m_atCmd[2].m_dwSsrc, 0u);
  EXPECT_EQ(req.m_atCmd[3].m_bUseLabel, 1);  // unused entries stay fresh
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(ViewMsgTest, TerminalInformationRequestBodies) {
  const mt::TU32 other = mtpbtest::U32(1);
  mt::TMultiU32 many;
  // 40 SSRCs, 100 to 139, and 25 labels, 1:200 to 1:224, make 65, one more than a request holds.
  // Index 39 is the last SSRC, 139; index 63 is label 63 - 40 = 23, counted from 0, and so 1:223;
  // 1:224 is left out.
  for (uint32_t i = 0; i < 40; ++i) many.add_values(100 + i);
  mt::TRpMtId labels;
  for (uint32_t i = 0; i < 25; ++i) *labels.add_mt_id() = ViewMsgId(1, 200 + i);
  struct Row {
    const char* name;
    std::vector<const google::protobuf::Message*> bodies;
    // No bodies and wrong bodies differ: without any, a request with count 0 still goes out, while
    // a body of another type stops it entirely, even when valid SSRCs come before it.
    int count;  // -1: nothing sent
  };
  const Row rows[] = {
      {"no bodies: count 0", {}, 0},
      {"only SSRCs", {&many}, 40},
      {"65 terminals: the first 64", {&many, &labels}, kRtcMaxTermInfoNum},
      {"SSRCs of another type", {&other}, -1},
      {"labels of another type", {&many, &other}, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_RtcGetTerInfo_Cmd);
    for (const auto* body : row.bodies) msg.AddBody(*body);
    env_.Svc().Send(msg);
    env_.Run();
    const auto sent = env_.Adp().Sends(kConf, kViewMsgTermInfoCmd);
    ASSERT_EQ(sent.size(), row.count < 0 ? 0u : 1u);
    if (row.count >= 0) {
      const auto req = sent[0].As<TRtcTermInfoCmdList>();
      EXPECT_EQ(req.m_wNum, row.count);
      if (row.count == kRtcMaxTermInfoNum) {
        EXPECT_EQ(req.m_atCmd[39].m_dwSsrc, 139u);
        EXPECT_EQ(req.m_atCmd[63].m_bUseLabel, 1);
        EXPECT_EQ(req.m_atCmd[63].m_tLabel.m_wMtNo, 223);
      }
    }
    Drain();
  }
}

TEST_F(ViewMsgTest, AudienceOfANonSfuConferenceAsksNothing) {
  Conf().SetMeetingType(mt::emAudienceMeeting);
  mt::TMultiU32 ssrcs;
  // The request itself is well formed, so the meeting type is the one reason for it not to go out.
  ssrcs.add_values(7);
  const mt::TRpMtId ids;
  env_.Svc().Send(Msg(ev::Ev_MT_RtcGetTerInfo_Cmd, {&ssrcs, &ids}));
  env_.Run();
  EXPECT_TRUE(env_.Adp().Sends(kConf, kViewMsgTermInfoCmd).empty());
}

TEST_F(ViewMsgTest, ShellCommandsAskForTerminalInformation) {
  // The command line gives one number. For rtccsrcget it is a decimal SSRC; for rtcterget it is
  // the terminal number alone, and the mcu part of the label is filled with 192.
  struct Row {
    const char* line;
    int32_t useLabel;
    uint32_t ssrc;
    TRtcLabel label;
  };
  const Row rows[] = {
      {"rtccsrcget 4660", 0, 4660, {0, 0}},
      {"rtcterget 7", 1, 0, {192, 7}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // Starts at -1 so that the 0 checked below must have been written by the run; the return value
    // of ZurShellRunLine is checked apart from it.
    int result = -1;
    ASSERT_EQ(ZurShellRunLine(row.line, &result), 0);
    EXPECT_EQ(result, 0);
    env_.Run();
    const auto sent = env_.Adp().Sends(kConf, kViewMsgTermInfoCmd);
    ASSERT_EQ(sent.size(), 1u);
    const auto req = sent[0].As<TRtcTermInfoCmdList>();
    ASSERT_EQ(req.m_wNum, 1);
    EXPECT_EQ(req.m_atCmd[0].m_bUseLabel, row.useLabel);
    EXPECT_EQ(req.m_atCmd[0].m_dwSsrc, row.ssrc);
    EXPECT_EQ(req.m_atCmd[0].m_tLabel.m_wMcuNo, row.label.m_wMcuNo);
    EXPECT_EQ(req.m_atCmd[0].m_tLabel.m_wMtNo, row.label.m_wMtNo);
    Drain();
  }
}

TEST_F(ViewMsgTest, TerminalInformationErrorChangesNothing) {
  TRtcTermInfoErrorList rec{};
  rec.m_wNum = 1;
  Up(ev::Ev_Rtc_TermianlInfo_Rsp, rec);
  // The same message once more without a body, which must change just as little as the one with a
  // record.
  env_.Svc().Send(ev::Ev_Rtc_TermianlInfo_Rsp);
  env_.Run();
  EXPECT_TRUE(env_.Adp().Calls().empty());
  env_.Svc().ExpectNothingElse();
  env_.Mp().ExpectNothingElse();
  EXPECT_EQ(Conf().StreamList().size(), 2u);
}

// ---------------------------------------------------------------------------
// Video aliases

mt::TMtVideoAlias* ViewMsgAddAlias(mt::TRpMtVideoAlias& list, mt::EmCodecComponent type,
                                   mt::EmCodecComponentIndex index, std::initializer_list<std::pair<uint32_t, std::string>> sources) {
  // The entry belongs to list. The returned pointer lets a caller add more sources to it, as
  // OwnVideoAliasesAreCutToTheRecord does, and must not outlive list.
  mt::TMtVideoAlias* alias = list.add_video_alias_list();
  alias->set_video_type(type);
  alias->set_video_id(index);
  for (const auto& [port, name] : sources) {
    mt::TVideoSourceInfo* source = alias->mutable_video_source_list()->add_vid_source_info();
    source->set_vid_port(port);
    source->set_port_name(name);
  }
  return alias;
}

TEST_F(ViewMsgTest, ServerAsksForTheVideoAliases) {
  // The server's question has no data, so the body is posted empty, and the question to the
  // terminal service has no body at all.
  Up(ev::Ev_Rtc_VideoAlias_Req, nullptr, 0);
  env_.Svc().Expect(ev::Ev_Mtpa_VideoAlias_Req).WithBodyCount(0);
  env_.Svc().ExpectNothingElse();
}

TEST_F(ViewMsgTest, OwnVideoAliasesGoToTheServer) {
  rtcsvctest::FrameLogCapture log(env_.Fx().Base() + "/view.log");
  mt::TRpMtVideoAlias aliases;
  ViewMsgAddAlias(aliases, mt::emVidMainEncoder, mt::em1st, {{1, "HDMI 1"}, {2, "Camera"}});
  ViewMsgAddAlias(aliases, mt::emVidAssEncoder, mt::em2nd, {{3, "PC"}, {4, "VGA"}});
  env_.Svc().Send(ev::Ev_Mtpa_VideoAlias_Rsp, aliases);
  env_.Run();
  const auto sent = env_.Adp().Sends(kConf, kViewMsgAliasInd);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes.size(), sizeof(TRtcVideoAlias));
  const auto rec = std::make_unique<TRtcVideoAlias>(sent[0].As<TRtcVideoAlias>());
  // The aliases in the message name no terminal; the label 1:1 is this terminal's own, from the
  // assignment in SetUp.
  EXPECT_EQ(rec->m_tLabel.m_wMcuNo, 1);
  EXPECT_EQ(rec->m_tLabel.m_wMtNo, 1);
  ASSERT_EQ(rec->m_wNum, 2);
  EXPECT_EQ(rec->m_atInfo[0].m_nCodecType, mt::emVidMainEncoder);
  EXPECT_EQ(rec->m_atInfo[0].m_nCodecIndex, mt::em1st);
  ASSERT_EQ(rec->m_atInfo[0].m_wNum, 2);
  EXPECT_EQ(rec->m_atInfo[0].m_atAlias[0].m_byVideoSrcIndex, 1);
  EXPECT_STREQ(rec->m_atInfo[0].m_atAlias[0].m_achVideoSrcAlias, "HDMI 1");
  EXPECT_STREQ(rec->m_atInfo[0].m_atAlias[1].m_achVideoSrcAlias, "Camera");
  EXPECT_EQ(rec->m_atInfo[1].m_nCodecType, mt::emVidAssEncoder);
  EXPECT_EQ(rec->m_atInfo[1].m_nCodecIndex, mt::em2nd);
  EXPECT_EQ(rec->m_atInfo[1].m_atAlias[1].m_byVideoSrcIndex, 4);
  EXPECT_STREQ(rec->m_atInfo[1].m_atAlias[1].m_achVideoSrcAlias, "VGA");
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(ViewMsgTest, OwnVideoAliasesAreCutToTheRecord) {
  mt::TRpMtVideoAlias aliases;
  // Port 300 does not fit the record's byte and arrives as 300 & 0xFF = 44, and the 200 letters of
  // the name are cut to 128.
  mt::TMtVideoAlias* first = ViewMsgAddAlias(aliases, mt::emVidMainEncoder, mt::em1st, {{300, std::string(200, 'a')}});
  // With the long name at index 0, src1 lands at index 1 and so on; one source too many is added,
  // and the last falls away.
  for (int i = 1; i <= kRtcMaxVideoSrcAliasNum; ++i) {
    mt::TVideoSourceInfo* source = first->mutable_video_source_list()->add_vid_source_info();
    source->set_vid_port(static_cast<uint32_t>(i));
    source->set_port_name("src" + std::to_string(i));
  }
  for (int i = 1; i <= kRtcMaxVideoAliasInfoNum; ++i) ViewMsgAddAlias(aliases, mt::emVidAssEncoder, mt::em2nd, {{9, "x"}});
  env_.Svc().Send(ev::Ev_Mtpa_VideoAlias_Rsp, aliases);
  env_.Run();
  const auto sent = env_.Adp().Sends(kConf, kViewMsgAliasInd);
  ASSERT_EQ(sent.size(), 1u);
  const auto rec = std::make_unique<TRtcVideoAlias>(sent[0].As<TRtcVideoAlias>());
  EXPECT_EQ(rec->m_wNum, kRtcMaxVideoAliasInfoNum);
  ASSERT_EQ(rec->m_atInfo[0].m_wNum, kRtcMaxVideoSrcAliasNum);
  EXPECT_EQ(rec->m_atInfo[0].m_atAlias[0].m_byVideoSrcIndex, 300 & 0xFF);
  EXPECT_EQ(RtcFieldText(rec->m_atInfo[0].m_atAlias[0].m_achVideoSrcAlias), std::string(128, 'a'));
  EXPECT_STREQ(rec->m_atInfo[0].m_atAlias[31].m_achVideoSrcAlias, "src31");
}

TEST_F(ViewMsgTest, OwnVideoAliasesWithoutEntriesOrOfAnotherTypeSendNothing) {
  // An empty list, a body of another type and no body at all; a single Run covers the three, since
  // none may lead to a send.
  env_.Svc().Send(ev::Ev_Mtpa_VideoAlias_Rsp, mt::TRpMtVideoAlias());
  env_.Svc().Send(ev::Ev_Mtpa_VideoAlias_Rsp, mtpbtest::U32(1));
  env_.Svc().Send(ev::Ev_Mtpa_VideoAlias_Rsp);
  env_.Run();
  EXPECT_TRUE(env_.Adp().Sends(kConf, kViewMsgAliasInd).empty());
}

TEST_F(ViewMsgTest, AnotherTerminalsVideoAliasesAreAskedFor) {
  env_.Svc().Send(ev::Ev_Mtpa_TerGetTerAlias_Req, ViewMsgId(1, 9));
  // The second request carries a number where an id is expected. One send in total, with the label
  // 1:9, shows that this one was dropped and the first was not.
  env_.Svc().Send(ev::Ev_Mtpa_TerGetTerAlias_Req, mtpbtest::U32(9));
  env_.Run();
  const auto sent = env_.Adp().Sends(kConf, kViewMsgAliasReq);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes.size(), sizeof(TRtcLabel));
  const auto label = sent[0].As<TRtcLabel>();
  EXPECT_EQ(label.m_wMcuNo, 1);
  EXPECT_EQ(label.m_wMtNo, 9);
}

TEST_F(ViewMsgTest, AnotherTerminalsVideoAliasesReachTheTerminalService) {
  rtcsvctest::FrameLogCapture log(env_.Fx().Base() + "/view.log");
  auto rec = std::make_unique<TRtcVideoAlias>();
  rec->m_tLabel = TRtcLabel{1, 9};
  rec->m_wNum = 2;
  const char* const names[2][2] = {{"Main A", "Main B"}, {"Ass A", "Ass B"}};
  for (int i = 0; i < 2; ++i) {
    rec->m_atInfo[i].m_nCodecType = i == 0 ? mt::emVidMainEncoder : mt::emVidAssEncoder;
    // The record's codec index is counted from 0, so 0 comes back as em1st and 1 as em2nd.
    rec->m_atInfo[i].m_nCodecIndex = i;
    rec->m_atInfo[i].m_wNum = 2;
    for (int j = 0; j < 2; ++j) {
      // Gives the ports 0, 1, 10 and 11, all different, so a source put under the wrong codec
      // would be seen.
      rec->m_atInfo[i].m_atAlias[j].m_byVideoSrcIndex = static_cast<uint8_t>(10 * i + j);
      SetText(rec->m_atInfo[i].m_atAlias[j].m_achVideoSrcAlias, names[i][j]);
    }
  }
  Up(ev::Ev_Rtc_TerGetTerAlias_Rsp, rec.get(), sizeof(*rec));
  mt::TRpMtVideoAlias expected;
  ViewMsgAddAlias(expected, mt::emVidMainEncoder, mt::em1st, {{0, "Main A"}, {1, "Main B"}});
  ViewMsgAddAlias(expected, mt::emVidAssEncoder, mt::em2nd, {{10, "Ass A"}, {11, "Ass B"}});
  env_.Svc().Expect(ev::Ev_Mtpa_TerGetTerAlias_Rsp).With(ViewMsgId(1, 9)).With(expected).WithBodyCount(2);
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(ViewMsgTest, AnotherTerminalsVideoAliasesAreCutToTheRecord) {
  auto rec = std::make_unique<TRtcVideoAlias>();
  rec->m_tLabel = TRtcLabel{1, 9};
  // Both counts, here and in the first entry, claim one more than their array holds; each is cut
  // to its own limit.
  rec->m_wNum = kRtcMaxVideoAliasInfoNum + 1;
  for (int i = 0; i < kRtcMaxVideoAliasInfoNum; ++i) {
    rec->m_atInfo[i].m_nCodecType = mt::emVidMainEncoder;
    rec->m_atInfo[i].m_nCodecIndex = mt::em1st;
  }
  rec->m_atInfo[0].m_wNum = kRtcMaxVideoSrcAliasNum + 1;
  std::fill(std::begin(rec->m_atInfo[0].m_atAlias[0].m_achVideoSrcAlias),
            std::end(rec->m_atInfo[0].m_atAlias[0].m_achVideoSrcAlias), 'n');  // no NUL
  rec->m_atInfo[1].m_nCodecType = 99;  // no codec of ours: skipped
  Up(ev::Ev_Rtc_TerGetTerAlias_Rsp, rec.get(), sizeof(*rec));
  auto got = env_.Svc().Expect(ev::Ev_Mtpa_TerGetTerAlias_Rsp);
  ASSERT_TRUE(got.Found());
  const auto* aliases = got.Msg().GetBody<mt::TRpMtVideoAlias>(1);
  ASSERT_NE(aliases, nullptr);
  // Of the kRtcMaxVideoAliasInfoNum entries read, the one with codec type 99 is left out and the
  // rest move up, so index 1 of the message is index 2 of the record, which has no sources.
  ASSERT_EQ(aliases->video_alias_list_size(), 2);
  const auto& sources = aliases->video_alias_list(0).video_source_list().vid_source_info();
  ASSERT_EQ(sources.size(), kRtcMaxVideoSrcAliasNum);
  EXPECT_EQ(sources[0].port_name(), std::string(128, 'n'));
  EXPECT_EQ(aliases->video_alias_list(1).video_source_list().vid_source_info_size(), 0);
}

// ---------------------------------------------------------------------------
// Short messages

TEST_F(ViewMsgTest, ShortMessageReachesTheTerminalService) {
  // type and speed are the numbers of the record, the other two what must come out. Types 2, 3 and
  // 4 have titles of their own; the other types tested give a single line. Speeds 1 to 5 map one
  // to one, and those tested outside that range give speed 1. Type 1 at speed 0 is the exception:
  // it becomes a static title.
  struct Row {
    const char* name;
    int32_t type;
    int32_t speed;
    mt::EmSMSType smsType;
    mt::EmRollMsgSpeed rollSpeed;
  };
  const Row rows[] = {
      {"type 0", 0, 2, mt::emSMSSingleLine, mt::emROLL_SPEED_2},
      {"type 1", 1, 3, mt::emSMSSingleLine, mt::emROLL_SPEED_3},
      {"type 1 at speed 0: static title", 1, 0, mt::emSMSStaticTitle, mt::emROLL_SPEED_1},
      {"type 2", 2, 5, mt::emSMSPageTitle, mt::emROLL_SPEED_5},
      {"type 3", 3, 1, mt::emSMSRollTitle, mt::emROLL_SPEED_1},
      {"type 4", 4, 4, mt::emSMSStaticTitle, mt::emROLL_SPEED_4},
      {"type 5, speed 6", 5, 6, mt::emSMSSingleLine, mt::emROLL_SPEED_1},
      {"type -1, speed -1", -1, -1, mt::emSMSSingleLine, mt::emROLL_SPEED_1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rtcsvctest::FrameLogCapture log(env_.Fx().Base() + "/view.log");
    auto rec = std::make_unique<TRtcSimpleMsg>();
    rec->m_nMsgType = row.type;
    rec->m_nMsgSpeed = row.speed;
    rec->m_wRollTimes = 3;
    rec->m_tSrcLabel = TRtcLabel{1, 4};
    rec->m_tDstLabel = TRtcLabel{1, 1};
    SetText(rec->m_achSimpleMsg, "Meeting ends in 5 minutes");
    Up(ev::Ev_Rtc_SimpleMsg_Ntf, rec.get(), sizeof(*rec));
    mt::TShortMsg expected;
    expected.set_sms_type(row.smsType);
    *expected.mutable_mt_src() = ViewMsgId(1, 4);
    *expected.add_mt_dst() = ViewMsgId(1, 1);
    expected.set_roll_speed(row.rollSpeed);
    expected.set_roll_times(3);
    expected.set_text("Meeting ends in 5 minutes");
    env_.Svc().Expect(ev::Ev_Mtpa_SMS_Ntf).With(expected).WithBodyCount(1);
    const std::string text = log.Finish();
    // The handler also logs the text under its own name, and this line fixes that format.
    EXPECT_NE(text.find("[CMtRtcConfCtrl::OnSimpleMsg_Ntf] tSMsgInd:Meeting ends in 5 minutes"), std::string::npos);
    EXPECT_EQ(log.Errors(), "");
  }
}

TEST_F(ViewMsgTest, ShortMessageTextThatFillsItsFieldIsCut) {
  auto rec = std::make_unique<TRtcSimpleMsg>();
  rec->m_nMsgType = 2;
  std::fill(std::begin(rec->m_achSimpleMsg), std::end(rec->m_achSimpleMsg), 'm');  // no NUL
  Up(ev::Ev_Rtc_SimpleMsg_Ntf, rec.get(), sizeof(*rec));
  auto got = env_.Svc().Expect(ev::Ev_Mtpa_SMS_Ntf);
  ASSERT_TRUE(got.Found());
  // The last byte of the field is given up for the terminator, so the text is one shorter than the
  // field even though the record filled it.
  EXPECT_EQ(got.Msg().GetBody<mt::TShortMsg>(0)->text(), std::string(sizeof(rec->m_achSimpleMsg) - 1, 'm'));
}

TEST_F(ViewMsgTest, ShortMessageOfAShortRecordKeepsTheDefaultSpeed) {
  // Only the message type arrives: the speed stays 1, the rest 0.
  const int32_t type = 3;
  // The message type is at the front of the record, so these four bytes reach it alone. The
  // handler has to start from a record with defaults and copy over it what came, or speed, labels
  // and text would be undefined.
  Up(ev::Ev_Rtc_SimpleMsg_Ntf, &type, sizeof(type));
  mt::TShortMsg expected;
  expected.set_sms_type(mt::emSMSRollTitle);
  *expected.mutable_mt_src() = ViewMsgId(0, 0);
  *expected.add_mt_dst() = ViewMsgId(0, 0);
  expected.set_roll_speed(mt::emROLL_SPEED_1);
  expected.set_roll_times(0);
  expected.set_text("");
  env_.Svc().Expect(ev::Ev_Mtpa_SMS_Ntf).With(expected);
}

// ---------------------------------------------------------------------------
// Bad bodies of the server's messages

TEST_F(ViewMsgTest, ServerMessagesWithoutARecordAreDropped) {
  // Without this subscription a flow control command posted by mistake would not reach env_.Mp(),
  // and its ExpectNothingElse would prove nothing.
  env_.Mp().Subscribe({ev::Ev_MT_RtcFlowCtrl_Cmd});
  env_.Run();
  const char* const names[] = {ev::Ev_Rtc_MixStreamlist_Ntf, ev::Ev_Rtc_FlowCtrl_Cmd, ev::Ev_Rtc_SeeBroadcast_Cmd,
                               ev::Ev_Rtc_FeccMsg_Ntf,       ev::Ev_Rtc_SimpleMsg_Ntf, ev::Ev_Rtc_TerGetTerAlias_Rsp};
  mt::TStackHandle handle;
  handle.set_call(env_.CallHandle());
  handle.set_app_call(env_.Call()->AppCallHandle());
  const mt::TU32 notBytes = mtpbtest::U32(1);
  // Each name is posted without a record and with a body of another type. The handles are right in
  // both, so the missing record is the one reason to drop the message.
  for (const char* name : names) {
    SCOPED_TRACE(name);
    env_.PostToService(Msg(name, {&handle}));
    env_.PostToService(Msg(name, {&handle, &notBytes}));
    env_.Svc().ExpectNothingElse();
    env_.Mp().ExpectNothingElse();
    EXPECT_TRUE(env_.Adp().Calls().empty());
    EXPECT_EQ(Conf().StreamList().at("v2").m_tLabel.m_wMtNo, 3);
  }
}

}  // namespace
