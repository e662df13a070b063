// Capability selection: the list a call of each protocol offers, the
// numbering of the channel handles, and the desktop side's two capability
// commands (one through the bus, the rest on the object).

#include <string>

#include <gtest/gtest.h>

#include "call_core_env.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"

namespace callcapseltest {

using callcoretest::CallObject;
using callcoretest::SameRecord;
using svctest::FromText;

const char kH323Sets[] =
    "mt_cap { vendor: 2 send_cap { main_aud_send_cap { aud_list { format: emAG711a } } } } mt_cap { vendor: 4 }";
const char kMainCap[] = "send_cap { main_aud_send_cap { aud_list { format: emAOpus } } }";
const char kSubCap[] = "send_cap { main_aud_send_cap { aud_list { format: emAG722 } } }";

void FillRecords(CMtCall& call) {
  call.m_tH323CapList = FromText<mt::TRpMtCap>(kH323Sets);
  call.m_tMainCap = FromText<mt::TMtCap>(kMainCap);
  call.m_tSubCap = FromText<mt::TMtCap>(kSubCap);
}

// The first audio format of each set of a list, or the vendors: enough to
// tell the records apart.
std::string Sketch(const mt::TRpMtCap& caps) {
  std::string out;
  for (const auto& cap : caps.mt_cap()) {
    out += "[" + std::to_string(cap.vendor());
    if (cap.send_cap().main_aud_send_cap_size() > 0 && cap.send_cap().main_aud_send_cap(0).aud_list_size() > 0) {
      out += " " + mt::EmAudFormat_Name(cap.send_cap().main_aud_send_cap(0).aud_list(0).format());
    }
    out += "]";
  }
  return out;
}

TEST(CallCapSelect, ListOfEachProtocol) {
  const struct {
    const char* name;
    uint32_t protocol;
    uint32_t useMainCap;
    const char* outgoing;  // GetCallCap
    const char* incoming;  // GetIncomingCallCap
  } rows[] = {
      {"RTC goes out without capabilities", mt::emrtc, 1, "", ""},
      {"H.323 offers every vendor set", mt::em323, 1, "[2 emAG711a][4]", "[2 emAG711a][4]"},
      {"satellite takes the H.323 sets", mt::emsat, 1, "[2 emAG711a][4]", ""},
      {"SIP offers the multi-stream record", mt::emsip, 1, "[0 emAOpus]", "[0 emAOpus]"},
      {"SIP without main cap offers the single-stream record", mt::emsip, 0, "[0 emAG722]", "[0 emAG722]"},
      {"another protocol: nothing", mt::emaliyun, 1, "", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    CallObject call;
    FillRecords(*call);
    call->m_emCallProtocol = r.protocol;
    call->m_bUseMainCap = r.useMainCap;
    call->m_wUpBitrate = call->m_wDownBitrate = 8192;
    mt::TRpMtCap out;
    call->GetCallCap(out);
    EXPECT_EQ(Sketch(out), r.outgoing);
    call->GetCallCap(out);  // the per-call lists are rebuilt, not added to
    EXPECT_EQ(Sketch(out), r.outgoing);
    EXPECT_EQ(call->m_tCurSipCap.mt_cap_size(), 1);
    EXPECT_EQ(call->m_tCurH323Cap.mt_cap_size(), 2);
    mt::TRpMtCap in;
    call->GetIncomingCallCap(in);
    EXPECT_EQ(Sketch(in), r.incoming);
  }
  // The incoming H.323 list is the records themselves, not adjusted.
  CallObject call;
  FillRecords(*call);
  call->m_emCallProtocol = mt::em323;
  mt::TRpMtCap in;
  call->GetIncomingCallCap(in);
  EXPECT_TRUE(SameRecord(in, kH323Sets));
}

TEST(CallCapSelect, ChannelHandlesOfOneSet) {
  CallObject call;
  auto cap = FromText<mt::TMtCap>(
      "send_cap { main_aud_send_cap { } main_aud_send_cap { } main_vid_send_cap { } main_vid_send_cap { } "
      "main_vid_send_cap { } ass_aud_send_cap { } ass_vid_send_cap { } ass_vid_send_cap { vid_lab: "
      "emVideoStreamVidLab } ass_vid_send_cap { vid_lab: emQkStreamVidLab } ass_vid_send_cap { vid_lab: "
      "emPcStreamVidLab } } "
      "recv_cap { main_aud_recv_cap { } main_aud_recv_cap { } main_vid_recv_cap { } ass_aud_recv_cap { } "
      "ass_aud_recv_cap { } ass_vid_recv_cap { } ass_vid_recv_cap { } }");
  call->SetCapAppChan(cap);
  const auto chans = [](const auto& lists) {
    std::vector<uint32_t> out;
    for (const auto& l : lists) out.push_back(l.app_chan());
    return out;
  };
  using V = std::vector<uint32_t>;
  EXPECT_EQ(chans(cap.send_cap().main_aud_send_cap()), (V{0, 65536}));
  EXPECT_EQ(chans(cap.recv_cap().main_aud_recv_cap()), (V{1, 65537}));
  EXPECT_EQ(chans(cap.send_cap().main_vid_send_cap()), (V{2, 65538, 131074}));
  EXPECT_EQ(chans(cap.recv_cap().main_vid_recv_cap()), (V{3}));
  EXPECT_EQ(chans(cap.send_cap().ass_aud_send_cap()), (V{4}));
  EXPECT_EQ(chans(cap.recv_cap().ass_aud_recv_cap()), (V{5, 65541}));
  // Content streams (PC, video) share handle 6 whatever their place.
  EXPECT_EQ(chans(cap.send_cap().ass_vid_send_cap()), (V{6, 6, 131078, 6}));
  EXPECT_EQ(chans(cap.recv_cap().ass_vid_recv_cap()), (V{7, 65543}));

  mt::TMtCap empty;
  call->SetCapAppChan(empty);  // the two halves are created when absent
  EXPECT_TRUE(empty.has_send_cap());
  EXPECT_TRUE(empty.has_recv_cap());
}

CMtMsg SetCallCap(const google::protobuf::Message* cap, const google::protobuf::Message* type) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_Conf_SetCallCap_Cmd);
  if (cap != nullptr) msg.AddBody(*cap);
  if (type != nullptr) msg.AddBody(*type);
  return msg;
}

// The desktop side replaces the records through the bus; a command without
// its bodies is taken and changes nothing; nothing is answered.
TEST(CallCapSelect, SetCallCapCommandThroughTheBus) {
  mtservicetest::ServiceFixture fx;
  auto ui = fx.Bus().Fake("ui");
  ui.Subscribe({ev::Ev_MT_BLL_Conf_CallLinkState_Ntf});
  auto pa = fx.Bus().Fake("mtpa");
  pa.Subscribe({ev::Ev_Mtpa_ChangeCap_Cmd, ev::Ev_Mtpa_MakeCall_Cmd});
  fx.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  CMtCall* call = CMtCall::PeekInstance();
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->m_tH323CapList.mt_cap_size(), 1);
  EXPECT_EQ(call->m_tH323CapList.mt_cap(0).vendor(), 2u);  // the orbwindows document's set
  const mt::TMtCap mainBefore = call->m_tMainCap;

  const auto cap = FromText<mt::TMtCap>(
      "vendor: 9 send_cap { main_vid_send_cap { vid_list { format: emVH264 item { res: emMtCIF mpi: 30 } } } } "
      "recv_cap { main_vid_recv_cap { vid_list { format: emVH261 } } }");
  const auto h323 = mtpbtest::U32(mt::em323);
  const auto sip = mtpbtest::U32(mt::emsip);
  const auto other = mtpbtest::U32(3);
  const auto text = mtpbtest::Str("x");

  ui.Send(SetCallCap(&cap, &h323));
  fx.Bus().RunUntilIdle();
  ASSERT_EQ(call->m_tH323CapList.mt_cap_size(), 1);
  EXPECT_TRUE(SameRecord(call->m_tH323CapList.mt_cap(0), cap));
  EXPECT_TRUE(SameRecord(call->m_tMainCap, mainBefore));

  const struct {
    const char* name;
    const google::protobuf::Message* cap;
    const google::protobuf::Message* type;
  } bad[] = {
      {"no bodies", nullptr, nullptr},
      {"no type", &cap, nullptr},
      {"type of another record", &cap, &text},
      {"capability of another record", &text, &sip},
      {"a type that is neither H.323 nor SIP", &cap, &other},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    ui.Send(SetCallCap(b.cap, b.type));
    fx.Bus().RunUntilIdle();
    EXPECT_EQ(call->m_tH323CapList.mt_cap_size(), 1);
    EXPECT_TRUE(SameRecord(call->m_tMainCap, mainBefore));
  }

  ui.Send(SetCallCap(&cap, &sip));
  fx.Bus().RunUntilIdle();
  EXPECT_TRUE(SameRecord(call->m_tMainCap, cap));
  EXPECT_TRUE(SameRecord(call->m_tSubCap, cap));

  // With the capability file in use the desktop side cannot replace them.
  call->m_bUsedTmpMtCapxml = 1;
  const auto other323 = FromText<mt::TMtCap>("vendor: 4");
  ui.Send(SetCallCap(&other323, &h323));
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(call->m_tH323CapList.mt_cap(0).vendor(), 9u);
  ui.ExpectNothingElse();
  pa.ExpectNothingElse();
}

TEST(CallCapSelect, AdjustH264ResolutionsOfTheH323Sets) {
  CallObject call;
  call->m_tH323CapList = FromText<mt::TRpMtCap>(
      "mt_cap { send_cap { main_vid_send_cap { vid_list { format: emVH264 item { res: emMtCIF mpi: 15 } } "
      "vid_list { format: emVH263 item { res: emMtQCIF } } } main_vid_send_cap { vid_list { format: emVH264 } } } "
      "recv_cap { main_vid_recv_cap { vid_list { format: emVH264 } vid_list { format: emVH261 item { res: emMtCIF } } "
      "vid_list { format: emVH264 item { res: emMtCIF } } } "
      "h323_dec_cap { dec_simu_cap { main_vid_list: [2, 3, 1] } } } } "
      "mt_cap { vendor: 4 }");
  call->m_tMainCap = FromText<mt::TMtCap>("send_cap { main_vid_send_cap { vid_list { format: emVH264 } } }");
  const mt::TMtCap mainBefore = call->m_tMainCap;

  CMtMsg msg = svctest::Msg(ev::Ev_MT_BLL_Conf_AdjustH264CapRes_Cmd,
                            FromText<mt::TMtRpRes>("res: [emMtHD1080p1920x1080, emMtHD720p1280x720]"));
  EXPECT_EQ(call->OnAdjustH264CapRes_Cmd(&msg, 0, 0), 1u);

  const std::string two =
      "item { res: emMtHD1080p1920x1080 mpi: 30 max_bitrate: 8192 } item { res: emMtHD720p1280x720 mpi: 30 "
      "max_bitrate: 8192 }";
  EXPECT_TRUE(SameRecord(
      call->m_tH323CapList,
      "mt_cap { send_cap { main_vid_send_cap { vid_list { format: emVH264 " + two +
          " } vid_list { format: emVH263 item { res: emMtQCIF } } } main_vid_send_cap { vid_list { format: emVH264 } } } "
          "recv_cap { main_vid_recv_cap { vid_list { format: emVH264 } vid_list { format: emVH261 item { res: emMtCIF } } "
          "vid_list { format: emVH264 " + two + " } } "
          "h323_dec_cap { dec_simu_cap { main_vid_list: [2, 3, 1] } } } } "
          "mt_cap { vendor: 4 send_cap { } recv_cap { } }"));
  EXPECT_TRUE(SameRecord(call->m_tMainCap, mainBefore)) << "SIP records stay";

  CMtMsg noBody = svctest::Msg(ev::Ev_MT_BLL_Conf_AdjustH264CapRes_Cmd, mtpbtest::U32(1));
  const mt::TRpMtCap before = call->m_tH323CapList;
  EXPECT_EQ(call->OnAdjustH264CapRes_Cmd(&noBody, 0, 0), 1u) << "taken";
  EXPECT_TRUE(SameRecord(call->m_tH323CapList, before));
}

}  // namespace callcapseltest
