// Play requests of the terminal service on the running service: the
// planning into subscribe, change and stop steps, the request that waits
// while steps run, the questions for the terminals a request names, and the
// acknowledgement once the server's offers have been answered by the bridge.
// The fake adapter plays the RTC server, fake peers the media bridge and the
// terminal service.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame_log.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "mtrtcconvert.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace {

using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;
using rtcsvctest::kConf;
using rtcsvctest::SetText;

constexpr char kPlayFingerSub[] = "0A:0B:0C:0D:0E:0F";
constexpr char kPlayTransSub[] = "tp-sub";
constexpr uint16_t kPlayStreamListRsp = 8;
constexpr uint16_t kPlayStreamListNtf = 9;
constexpr uint16_t kPlayStreamListCmd = 11;
constexpr uint16_t kPlaySubscribe = 12;
constexpr uint16_t kPlaySubscribeChange = 13;
constexpr uint16_t kPlaySubscribeStop = 15;
constexpr uint16_t kPlayTerminalInfoCmd = 69;

constexpr uint32_t kPlayRes720 = mt::emMtHD720p1280x720;
constexpr uint32_t kPlayRes360 = mt::emMt640x360;

// A 127-character stream id: the longest a stream record holds.
const std::string kPlayLongId = "long-" + std::string(122, 'x');

template <class... B>
CMtMsg PlayMsg(std::string_view name, const B&... bodies) {
  return MtMakeMsg(name, {&bodies...});
}

struct PlayItemSpec {
  std::string id;
  uint32_t res = kPlayRes720;
  bool ass = false;
  bool big = false;
  bool local = false;
  bool staticPic = false;
  uint32_t mpi = 30;
  uint32_t format = mt::emVH264;
};

mt::TRtcPlayParam PlayParam(uint32_t index, const std::vector<PlayItemSpec>& items,
                            const std::vector<std::pair<uint16_t, uint16_t>>& ids = {}) {
  mt::TRtcPlayParam param;
  param.set_index(index);
  for (const PlayItemSpec& s : items) {
    mt::TRtcPlayItem* item = param.add_playlist();
    item->set_streamid(s.id);
    item->set_res(static_cast<mt::EmMtResolution>(s.res));
    item->set_mpi(s.mpi);
    item->set_is_ass(s.ass);
    item->set_is_sub_big_stream(s.big);
    item->set_is_local(s.local);
    item->set_is_staticpic(s.staticPic);
    item->set_vid_format(static_cast<mt::EmVidFormat>(s.format));
  }
  for (const auto& [mcu, ter] : ids) {
    mt::TRtcIdItem* id = param.add_idlist();
    id->mutable_mtid()->set_mcu_id(mcu);
    id->mutable_mtid()->set_ter_id(ter);
  }
  return param;
}

std::vector<std::string> PlayEntryIds(const TRtcSubscribe& sub) {
  std::vector<std::string> ids;
  for (int i = 0; i < sub.m_wStreamNum; ++i) ids.emplace_back(sub.m_atStream[i].m_achStreamId);
  return ids;
}

std::vector<int32_t> PlayPriorities(const TRtcSubscribe& sub) {
  std::vector<int32_t> out;
  for (int i = 0; i < sub.m_wStreamNum; ++i) out.push_back(sub.m_atStream[i].m_emPriority);
  return out;
}

std::vector<std::string> PlayStopIds(const rtcsvctest::AdpCall& call) {
  std::vector<std::string> ids;
  if (call.ids != nullptr) {
    for (const auto& id : call.ids->m_vStreamIds) ids.emplace_back(id.m_achStreamId);
  }
  return ids;
}

std::vector<uint32_t> PlayQueueTypes(const CMtRtcConfCtrl& conf) {
  std::vector<uint32_t> types;
  for (const auto& item : conf.AddStopQueue()) types.push_back(item.m_emType);
  return types;
}

// A connected call in a conference whose receive transport is open and whose
// stream list is known: video vid-0..vid-39 of terminal (1,11), presentations
// dual-1 and dual-2 of (1,12), conference video conf-v, picture composition
// vmp-1, one audio stream aud-1 (its subscription answered) and the 127-
// character kPlayLongId. Every inbox is empty afterwards.
class PlayRoom {
 public:
  PlayRoom() {
    env.Connect();
    env.Assign(1, 3);
    const mt::TU32 sub = U32(kRtcConnSub);
    const mt::TString finger = Str(kPlayFingerSub);
    env.Mp().Send(PlayMsg(ev::Ev_MT_FingerPrint_Ntf, sub, finger));
    env.Run();
    TRtcTransportRsp rsp{};
    SetText(rsp.m_achTransportId, kPlayTransSub);
    rsp.m_emReason = 1;
    SetText(rsp.m_tFingerprint.m_achHash, kPlayFingerSub);
    env.UpConf(emRtcConfTransportRsp, rsp);

    std::vector<std::pair<std::string, int32_t>> streams;
    for (int i = 0; i < 40; ++i) streams.emplace_back("vid-" + std::to_string(i), emRtcMediaVideo);
    streams.emplace_back("dual-1", emRtcMediaDualVideo);
    streams.emplace_back("dual-2", emRtcMediaDualVideo);
    streams.emplace_back("conf-v", emRtcMediaConfVideo);
    streams.emplace_back("vmp-1", emRtcMediaConfVmp);
    streams.emplace_back("aud-1", emRtcMediaAudio);
    streams.emplace_back(kPlayLongId, emRtcMediaVideo);
    StreamList(kPlayStreamListRsp, emRtcMemberConnected, streams);
    // The audio subscription of the list: answered with nothing to offer.
    if (!Conf().AddStopQueue().empty()) SubOffer({}, "");
    EXPECT_TRUE(Conf().AddStopQueue().empty());
    Drain();
  }

  CMtRtcConfCtrl& Conf() { return *env.Conf(); }

  void Drain() {
    env.Drain();
  }

  // The conference's terminal list as the server sends it (pages of the
  // record's capacity, the last one ending it); the service's notices taken.
  void Terminals(const std::vector<TRtcTermInfo>& terminals) {
    size_t at = 0;
    do {
      auto list = std::make_unique<TRtcTerminalList>();
      list->m_emStatus = emRtcMemberConnected;
      while (at < terminals.size() && list->m_wListCount < kRtcMaxTermInfoNum) {
        list->m_atTermInfo[list->m_wListCount++] = terminals[at++];
      }
      list->m_bEnd = at == terminals.size() ? 1 : 0;
      env.PostServerRecordOf(ev::Ev_MT_Terminallist_Rsp, *list);
    } while (at < terminals.size());
    Drain();
  }

  void Play(const mt::TRtcPlayParam& param) {
    env.Svc().Send(ev::Ev_MT_RtcPlay_Cmd, param);
    env.Run();
  }

  void StreamList(uint16_t type, int32_t status, const std::vector<std::pair<std::string, int32_t>>& streams) {
    auto list = std::make_unique<TRtcStreamDescList>();
    list->m_bEnd = 1;
    list->m_emStatus = status;
    for (const auto& [id, kind] : streams) {
      TRtcStreamDesc& d = list->m_atStream[list->m_wStreamNum++];
      d.m_tLabel = TRtcLabel{1, static_cast<uint16_t>(kind == emRtcMediaDualVideo ? 12 : 11)};
      SetText(d.m_achStreamId, id);
      d.m_emMediaType = kind;
    }
    env.UpConf(type, *list);
  }

  // The server's subscribe offer for the receive connection.
  void SubOffer(std::initializer_list<std::string_view> ids, std::string sdp = "v=0\r\na=ice-pwd:server\r\n") {
    env.UpServerSdp(emRtcConfSdpSubOffer, kPlayTransSub, ids, std::move(sdp));
  }

  // The bridge takes the offer it was given and answers it.
  void MpAnswer(std::string_view id) {
    auto offer = env.Mp().Prepone(ev::Ev_MT_SetOffer_Cmd);
    ASSERT_TRUE(offer.Found());
    mt::TRtcMedialist media;
    mt::TRtcMedia* m = media.add_media();
    m->set_mid("0");
    m->set_streamid(std::string(id));
    env.Mp().Send(PlayMsg(ev::Ev_MT_GetAnswer_Ntf, U32(kRtcConnSub), Str("v=0\r\na=ice-pwd:x\r\n"), media, Bool(false)));
    env.Run();
  }

  // Every stream of the front subscribe step offered and answered, one by one.
  void AnswerFront() {
    ASSERT_FALSE(Conf().AddStopQueue().empty());
    const TRtcAddStopItem& front = Conf().AddStopQueue().front();
    if (front.m_emType == kRtcStepStop || front.m_emType == kRtcStepStopDual) {
      SubOffer({"vid-0"});
      MpAnswer("vid-0");
      return;
    }
    const std::vector<std::string> ids = PlayEntryIds(front.m_tSub);
    for (const std::string& id : ids) {
      SubOffer({id});
      MpAnswer(id);
    }
  }

  // Runs the queue to its end.
  void AnswerAll() {
    for (int guard = 0; guard < 16 && !Conf().AddStopQueue().empty(); ++guard) AnswerFront();
    ASSERT_TRUE(Conf().AddStopQueue().empty());
  }

  std::vector<rtcsvctest::AdpCall> Sent(uint16_t type) { return env.Adp().Sends(kConf, type); }

  rtcsvctest::RtcEnv env;
};

class PlayTest : public ::testing::Test {
 protected:
  PlayRoom room;
  rtcsvctest::RtcEnv& env = room.env;
};

// ---------------------------------------------------------------------------
// The road of one request

TEST_F(PlayTest, RequestSubscribesAndIsAcknowledgedAfterTheBridgeAnswers) {
  const mt::TRtcPlayParam param = PlayParam(
      7, {{.id = "vid-1", .big = true}, {.id = "vid-2", .res = kPlayRes360, .mpi = 15, .format = mt::emVH265},
          {.id = "dual-1", .ass = true}});
  room.Play(param);

  env.Svc().Prepone(ev::Ev_MT_PlayStream_Cmd).WithBody(0, param);
  auto subs = room.Sent(kPlaySubscribe);
  ASSERT_EQ(subs.size(), 1u);
  const TRtcSubscribe main = subs[0].As<TRtcSubscribe>();
  EXPECT_STREQ(main.m_achTransportId, kPlayTransSub);
  EXPECT_EQ(main.m_emSubType, 0);
  EXPECT_EQ(main.m_bSupportAudioRtx, 0);
  ASSERT_EQ(PlayEntryIds(main), (std::vector<std::string>{"vid-1", "vid-2"}));
  EXPECT_EQ(main.m_atStream[0].m_byLayerNum, 1);
  EXPECT_EQ(static_cast<uint32_t>(main.m_atStream[0].m_atLayer[0].m_emResolution), RtcResToCode(kPlayRes720));
  EXPECT_EQ(main.m_atStream[0].m_atLayer[0].m_byMaxFps, 30);
  EXPECT_EQ(main.m_atStream[0].m_atLayer[0].m_dwMaxBitrate, 0u);
  EXPECT_EQ(main.m_atStream[0].m_emPayloadType, 51);
  EXPECT_EQ(static_cast<uint32_t>(main.m_atStream[1].m_atLayer[0].m_emResolution), RtcResToCode(kPlayRes360));
  EXPECT_EQ(main.m_atStream[1].m_atLayer[0].m_byMaxFps, 15);
  EXPECT_EQ(main.m_atStream[1].m_emPayloadType, 52);
  EXPECT_EQ(PlayPriorities(main), (std::vector<int32_t>{emRtcPriorityMiddle, emRtcPriorityLow}));
  EXPECT_EQ(room.Conf().AddStopNum(), 2);
  EXPECT_EQ(PlayQueueTypes(room.Conf()), (std::vector<uint32_t>{kRtcStepSub, kRtcStepSubDual}));

  // Each stream's offer goes to the bridge and its answer back to the server.
  room.AnswerFront();
  EXPECT_EQ(room.Sent(emRtcConfSdpSubAnswer).size(), 2u);
  env.Svc().ExpectNone(ev::Ev_MT_RtcPlay_Ntf);

  // The presentation is asked for on its own, with the receive transport.
  subs = room.Sent(kPlaySubscribe);
  ASSERT_EQ(subs.size(), 2u);
  const TRtcSubscribe dual = subs[1].As<TRtcSubscribe>();
  EXPECT_STREQ(dual.m_achTransportId, kPlayTransSub);
  EXPECT_EQ(PlayEntryIds(dual), (std::vector<std::string>{"dual-1"}));
  EXPECT_EQ(PlayPriorities(dual), (std::vector<int32_t>{emRtcPriorityHigh}));
  room.SubOffer({"dual-1"});
  env.Svc().Prepone(ev::Ev_Rtc_RecvAssState_Ntf).WithBody(0, U32(kRtcPcStreamVidLab)).WithBody(1, U32(1));
  env.Svc().ExpectNone(ev::Ev_MT_RtcPlay_Ntf);
  room.MpAnswer("dual-1");

  env.Svc().Prepone(ev::Ev_MT_RtcPlay_Ntf).WithBody(0, U32(7)).WithBody(1, Bool(true));
  EXPECT_TRUE(room.Conf().AddStopQueue().empty());
  EXPECT_EQ(room.Conf().CurPlayParam().playlist_size(), 0) << "the request carried out is cleared";
  const std::map<std::string, uint32_t> wanted = {
      {"dual-1", kPlayRes720}, {"vid-1", kPlayRes720}, {"vid-2", kPlayRes360}};
  EXPECT_EQ(room.Conf().SubVideo(), wanted);
}

TEST(PlayPriorityTest, PositionAndFlagsGiveThePriority) {
  struct Row {
    const char* name;
    std::vector<PlayItemSpec> items;
    std::vector<int32_t> main;  // priorities of the main subscribe's entries
  };
  const std::vector<Row> rows = {
      {"first main item is middle even when flagged high",
       {{.id = "vid-1", .ass = true}, {.id = "vid-2", .ass = true}, {.id = "vid-3", .big = true}, {.id = "vid-4"}},
       {emRtcPriorityMiddle, emRtcPriorityHigh, emRtcPriorityMiddle, emRtcPriorityLow}},
      {"local first item", {{.id = "vid-1", .local = true}, {.id = "vid-2"}}, {emRtcPriorityLow}},
      {"unknown first item", {{.id = "nobody"}, {.id = "vid-2"}}, {emRtcPriorityLow}},
      {"presentation first item", {{.id = "dual-1"}, {.id = "vid-2"}}, {emRtcPriorityLow}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PlayRoom room;
    room.Play(PlayParam(1, row.items));
    const auto subs = room.Sent(kPlaySubscribe);
    ASSERT_FALSE(subs.empty());
    EXPECT_EQ(PlayPriorities(subs[0].As<TRtcSubscribe>()), row.main);
  }
}

TEST_F(PlayTest, ItemsOfUnknownLocalOrStaticPictureStreamsAreSkipped) {
  const mt::TRtcPlayParam param =
      PlayParam(4, {{.id = "vid-1", .local = true},
                    {.id = ""},
                    {.id = "nobody"},
                    {.id = "vid-2", .staticPic = true},
                    {.id = kPlayLongId + "x"}});  // longer than any stream id
  room.Play(param);
  env.Svc().Prepone(ev::Ev_MT_PlayStream_Cmd).WithBody(0, param);
  EXPECT_TRUE(env.Adp().Sends(kConf).empty());
  EXPECT_TRUE(room.Conf().AddStopQueue().empty());
  EXPECT_TRUE(room.Conf().SubVideo().empty());
  env.Svc().ExpectNone(ev::Ev_MT_RtcPlay_Ntf);  // nothing queued, nothing acknowledged

  // The longest id a stream can have is played whole.
  room.Play(PlayParam(5, {{.id = kPlayLongId}}));
  const auto subs = room.Sent(kPlaySubscribe);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(PlayEntryIds(subs[0].As<TRtcSubscribe>()), (std::vector<std::string>{kPlayLongId}));
}

// ---------------------------------------------------------------------------
// Later requests

TEST_F(PlayTest, RepeatedRequestPostsPlayStreamAndQueuesNothing) {
  const mt::TRtcPlayParam param = PlayParam(2, {{.id = "vid-1"}, {.id = "dual-1"}});
  room.Play(param);
  room.AnswerAll();
  env.Svc().Prepone(ev::Ev_MT_RtcPlay_Ntf).WithBody(0, U32(2));
  room.Drain();

  room.Play(param);
  env.Svc().Prepone(ev::Ev_MT_PlayStream_Cmd).WithBody(0, param);
  EXPECT_TRUE(env.Adp().Sends(kConf).empty());
  EXPECT_TRUE(room.Conf().AddStopQueue().empty());
  env.Svc().ExpectNone(ev::Ev_MT_RtcPlay_Ntf);
  EXPECT_EQ(room.Conf().SubVideo().size(), 2u);
}

TEST_F(PlayTest, NewResolutionSendsSubscribeChangeAndMovesOn) {
  room.Play(PlayParam(1, {{.id = "vid-1"}, {.id = "dual-1"}}));
  room.AnswerAll();
  room.Drain();

  // Only a new resolution: changed at once, the request is done.
  room.Play(PlayParam(2, {{.id = "vid-1", .res = kPlayRes360}, {.id = "dual-1", .res = kPlayRes360, .ass = true}}));
  const auto changes = room.Sent(kPlaySubscribeChange);
  ASSERT_EQ(changes.size(), 2u);
  const TRtcSubscribe main = changes[0].As<TRtcSubscribe>();
  EXPECT_EQ(main.m_emSubType, 1);
  EXPECT_STREQ(main.m_achTransportId, kPlayTransSub);
  EXPECT_EQ(PlayEntryIds(main), (std::vector<std::string>{"vid-1"}));
  EXPECT_EQ(static_cast<uint32_t>(main.m_atStream[0].m_atLayer[0].m_emResolution), RtcResToCode(kPlayRes360));
  EXPECT_EQ(PlayPriorities(main), (std::vector<int32_t>{emRtcPriorityMiddle}));
  EXPECT_EQ(PlayEntryIds(changes[1].As<TRtcSubscribe>()), (std::vector<std::string>{"dual-1"}));
  EXPECT_TRUE(room.Conf().AddStopQueue().empty());
  env.Svc().Prepone(ev::Ev_MT_RtcPlay_Ntf).WithBody(0, U32(2)).WithBody(1, Bool(true));
  EXPECT_EQ(room.Conf().SubVideo().at("vid-1"), kPlayRes360);
  room.Drain();

  // A new resolution and a new stream: the change does not wait for an
  // answer, and the request is acknowledged once, when its subscribe is.
  room.Play(PlayParam(3, {{.id = "vid-1"}, {.id = "dual-1", .res = kPlayRes360}, {.id = "vid-5"}}));
  EXPECT_EQ(room.Sent(kPlaySubscribeChange).size(), 1u);
  ASSERT_EQ(room.Sent(kPlaySubscribe).size(), 1u);
  EXPECT_EQ(PlayEntryIds(room.Sent(kPlaySubscribe)[0].As<TRtcSubscribe>()), (std::vector<std::string>{"vid-5"}));
  EXPECT_EQ(room.Conf().AddStopNum(), 1);
  env.Svc().ExpectNone(ev::Ev_MT_RtcPlay_Ntf);
  room.AnswerAll();
  env.Svc().Prepone(ev::Ev_MT_RtcPlay_Ntf).WithBody(0, U32(3));
  env.Svc().ExpectNone(ev::Ev_MT_RtcPlay_Ntf);
}

TEST_F(PlayTest, DroppedStreamsAreStoppedByKindAfterTheChangesAndBeforeTheSubscribes) {
  room.Play(PlayParam(1, {{.id = "vid-1"}, {.id = "vid-2"}, {.id = "conf-v"}, {.id = "vmp-1"}, {.id = "aud-1"},
                          {.id = "dual-1"}}));
  room.AnswerAll();
  room.Drain();

  // vid-1 changes, vid-2, conf-v, vmp-1 and dual-1 go, the audio stream is
  // not stopped, vid-3 and dual-2 come.
  room.Play(PlayParam(2, {{.id = "vid-1", .res = kPlayRes360}, {.id = "vid-3"}, {.id = "dual-2"}}));
  EXPECT_EQ(room.Sent(kPlaySubscribeChange).size(), 1u);
  const auto stops = room.Sent(kPlaySubscribeStop);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(PlayStopIds(stops[0]), (std::vector<std::string>{"conf-v", "vid-2", "vmp-1"}));
  EXPECT_STREQ(stops[0].ids->m_achTransportId, kPlayTransSub);
  EXPECT_EQ(PlayQueueTypes(room.Conf()), (std::vector<uint32_t>{kRtcStepStop, kRtcStepStopDual, kRtcStepSub,
                                                                kRtcStepSubDual}));
  room.AnswerFront();
  const auto dualStops = room.Sent(kPlaySubscribeStop);
  ASSERT_EQ(dualStops.size(), 2u);
  EXPECT_EQ(PlayStopIds(dualStops[1]), (std::vector<std::string>{"dual-1"}));
  room.AnswerAll();
  const std::map<std::string, uint32_t> wanted = {
      {"dual-2", kPlayRes720}, {"vid-1", kPlayRes360}, {"vid-3", kPlayRes720}};
  EXPECT_EQ(room.Conf().SubVideo(), wanted);
}

TEST_F(PlayTest, RequestsWhileBusyLeaveOnlyTheLastWaiting) {
  room.Play(PlayParam(1, {{.id = "vid-1"}}));
  ASSERT_EQ(room.Conf().AddStopNum(), 1);
  env.Svc().Prepone(ev::Ev_MT_PlayStream_Cmd);
  room.Drain();

  for (uint32_t index : {2u, 3u, 4u}) {
    room.Play(PlayParam(index, {{.id = "vid-1"}, {.id = "vid-" + std::to_string(index)}}, {{1, 11}}));
  }
  EXPECT_TRUE(room.Conf().HasNextPlay());
  EXPECT_EQ(room.Conf().NextPlayParam().index(), 4u);
  EXPECT_EQ(room.Conf().NextPlayParam().playlist(1).streamid(), "vid-4");
  EXPECT_EQ(room.Conf().CurPlayParam().index(), 1u);
  EXPECT_EQ(room.Conf().AddStopQueue().size(), 1u);
  EXPECT_TRUE(env.Adp().Sends(kConf).empty()) << "nothing is planned while steps run";
  env.Svc().ExpectNone(ev::Ev_MT_PlayStream_Cmd);

  // The steps end: the request carried out is acknowledged, the last one
  // planned.
  room.AnswerFront();
  env.Svc().Prepone(ev::Ev_MT_RtcPlay_Ntf).WithBody(0, U32(1));
  auto planned = env.Svc().Prepone(ev::Ev_MT_PlayStream_Cmd);
  ASSERT_TRUE(planned.Found());
  EXPECT_EQ(planned.Msg().GetBody<mt::TRtcPlayParam>(0)->index(), 4u);
  env.Svc().ExpectNone(ev::Ev_MT_PlayStream_Cmd);
  EXPECT_FALSE(room.Conf().HasNextPlay());
  EXPECT_EQ(room.Conf().NextPlayParam().playlist_size(), 0);
  EXPECT_EQ(room.Conf().CurPlayParam().index(), 4u);
  ASSERT_EQ(room.Sent(kPlaySubscribeStop).size(), 0u);
  const auto subs = room.Sent(kPlaySubscribe);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(PlayEntryIds(subs[0].As<TRtcSubscribe>()), (std::vector<std::string>{"vid-4"}));
  room.AnswerAll();
  env.Svc().Prepone(ev::Ev_MT_RtcPlay_Ntf).WithBody(0, U32(4));
  env.Svc().ExpectNone(ev::Ev_MT_RtcPlay_Ntf);
}

TEST_F(PlayTest, StreamNamedTwiceIsAskedForOnce) {
  room.Play(PlayParam(1, {{.id = "vid-1", .big = true}, {.id = "vid-2"}, {.id = "vid-1", .res = kPlayRes360}}));
  const auto subs = room.Sent(kPlaySubscribe);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(PlayEntryIds(subs[0].As<TRtcSubscribe>()), (std::vector<std::string>{"vid-1", "vid-2"}));
  EXPECT_EQ(room.Conf().AddStopNum(), 2);
  EXPECT_EQ(room.Conf().SubVideo().at("vid-1"), kPlayRes720);
  room.AnswerAll();
  env.Svc().Prepone(ev::Ev_MT_RtcPlay_Ntf).WithBody(0, U32(1));
}

TEST_F(PlayTest, RequestBeyondTheRecordKeepsTheFirstStreams) {
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/play.log");
  std::vector<PlayItemSpec> items;
  for (int i = 0; i < 40; ++i) items.push_back({.id = "vid-" + std::to_string(i)});
  room.Play(PlayParam(1, items));
  const auto subs = room.Sent(kPlaySubscribe);
  ASSERT_EQ(subs.size(), 1u);
  const TRtcSubscribe sub = subs[0].As<TRtcSubscribe>();
  ASSERT_EQ(sub.m_wStreamNum, kRtcMaxSubStreamNum);
  EXPECT_STREQ(sub.m_atStream[0].m_achStreamId, "vid-0");
  EXPECT_STREQ(sub.m_atStream[31].m_achStreamId, "vid-31");
  EXPECT_EQ(room.Conf().SubVideo().size(), 32u);
  EXPECT_EQ(room.Conf().SubVideo().count("vid-32"), 0u) << "a stream left out is not counted as asked for";
  const std::string text = log.Finish();
  EXPECT_EQ(rtcsvctest::FrameCount(text, "subscribe record full (32 streams)"), 8u) << text;
}

TEST_F(PlayTest, RequestIsTakenWithAtMost255ItemsAndIds) {
  std::vector<PlayItemSpec> items(300, PlayItemSpec{.id = "nobody"});
  std::vector<std::pair<uint16_t, uint16_t>> ids(300, {2, 1});
  room.Play(PlayParam(1, items, ids));
  auto planned = env.Svc().Prepone(ev::Ev_MT_PlayStream_Cmd);
  ASSERT_TRUE(planned.Found());
  EXPECT_EQ(planned.Msg().GetBody<mt::TRtcPlayParam>(0)->playlist_size(), 255);
  EXPECT_EQ(planned.Msg().GetBody<mt::TRtcPlayParam>(0)->idlist_size(), 255);
}

// ---------------------------------------------------------------------------
// The terminals of a request

TEST_F(PlayTest, TerminalsOfTheRequestAreAskedForStreamsOrInformation) {
  TRtcTermInfo video{};
  video.m_tLabel = TRtcLabel{1, 20};
  TRtcTermInfo audioOnly{};
  audioOnly.m_tLabel = TRtcLabel{1, 21};
  audioOnly.m_bAudioJoinConf = 1;
  room.Terminals({video, audioOnly});

  room.Play(PlayParam(1, {}, {{1, 20}, {1, 21}, {1, 22}, {3, 0x10005}}));
  const auto required = room.Sent(kPlayStreamListCmd);
  ASSERT_EQ(required.size(), 1u);
  const auto req = required[0].As<TRtcStreamRequiredList>();
  ASSERT_EQ(req.m_wNum, 1);
  EXPECT_EQ(req.m_atRequired[0].m_tLabel.m_wMcuNo, 1);
  EXPECT_EQ(req.m_atRequired[0].m_tLabel.m_wMtNo, 20);
  EXPECT_EQ(req.m_atRequired[0].m_emMediaType, emRtcMediaVideo);
  EXPECT_EQ(req.m_atRequired[0].m_emPriority, 0);
  EXPECT_STREQ(req.m_atRequired[0].m_achStreamId, "");

  const auto info = room.Sent(kPlayTerminalInfoCmd);
  ASSERT_EQ(info.size(), 1u);
  const auto cmd = info[0].As<TRtcTermInfoCmdList>();
  ASSERT_EQ(cmd.m_wNum, 2);
  EXPECT_EQ(cmd.m_atCmd[0].m_bUseLabel, 1);
  EXPECT_EQ(cmd.m_atCmd[0].m_tLabel.m_wMcuNo, 1);
  EXPECT_EQ(cmd.m_atCmd[0].m_tLabel.m_wMtNo, 22);
  EXPECT_STREQ(cmd.m_atCmd[0].m_achStreamId, "");
  EXPECT_EQ(cmd.m_atCmd[1].m_tLabel.m_wMtNo, 5) << "a label keeps its low 16 bits";

  EXPECT_EQ(room.Conf().ReqTerInfo().count(RtcKeyOf(1, 20)), 1u);
  EXPECT_EQ(room.Conf().ReqTerInfo().count(RtcKeyOf(1, 21)), 0u);
  EXPECT_EQ(room.Conf().ReqTerInfo().count(RtcKeyOf(1, 22)), 1u);
  EXPECT_TRUE(room.Conf().AddStopQueue().empty());
  env.Svc().ExpectNone(ev::Ev_MT_RtcPlay_Ntf);
}

// A play request that comes after the call ended (the closing window's
// last one) has no call to go out on: nothing is sent on the released
// handle and nothing is logged as an error; the next call asks again.
TEST_F(PlayTest, RequestAfterTheCallEndedSendsNothingOnTheReleasedHandle) {
  TRtcDisconnect bye{};
  bye.m_emReason = 2;
  env.UpCall(emRtcCallDisconnect, bye, env.CallHandle());
  room.Drain();
  ASSERT_EQ(env.Call()->CallState(), emRtcCallIdle);
  const size_t infoBefore = room.Sent(kPlayTerminalInfoCmd).size();
  const size_t requiredBefore = room.Sent(kPlayStreamListCmd).size();

  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/play_after_end.log");
  room.Play(PlayParam(1, {}, {{1, 30}}));
  room.Drain();
  const std::string text = log.Finish();
  EXPECT_EQ(room.Sent(kPlayTerminalInfoCmd).size(), infoBefore);
  EXPECT_EQ(room.Sent(kPlayStreamListCmd).size(), requiredBefore);
  EXPECT_EQ(rtcsvctest::FrameCount(text, "ERROR"), 0u) << text;
  EXPECT_EQ(rtcsvctest::FrameCount(text, "send msg failed"), 0u) << text;
  EXPECT_EQ(rtcsvctest::FrameCount(text, "no call, terminalInfo_cmd(69) not sent"), 1u) << text;

  // The next call: the same request goes out.
  env.Connect();
  env.Assign(1, 3);
  room.Play(PlayParam(2, {}, {{1, 30}}));
  EXPECT_EQ(room.Sent(kPlayTerminalInfoCmd).size(), infoBefore + 1);
}

TEST_F(PlayTest, TerminalRequestsKeepTheFirstEntriesTheirRecordsHold) {
  std::vector<TRtcTermInfo> known(40);
  for (uint16_t t = 100; t < 140; ++t) known[t - 100].m_tLabel = TRtcLabel{1, t};
  room.Terminals(known);
  std::vector<std::pair<uint16_t, uint16_t>> ids;
  for (uint16_t t = 100; t < 140; ++t) ids.emplace_back(1, t);  // 40 known
  for (uint16_t t = 200; t < 270; ++t) ids.emplace_back(1, t);  // 70 unknown
  room.Play(PlayParam(1, {}, ids));

  const auto req = room.Sent(kPlayStreamListCmd).at(0).As<TRtcStreamRequiredList>();
  ASSERT_EQ(req.m_wNum, kRtcMaxRequiredNum);
  EXPECT_EQ(req.m_atRequired[31].m_tLabel.m_wMtNo, 131);
  const auto cmd = room.Sent(kPlayTerminalInfoCmd).at(0).As<TRtcTermInfoCmdList>();
  ASSERT_EQ(cmd.m_wNum, kRtcMaxTermInfoNum);
  EXPECT_EQ(cmd.m_atCmd[63].m_tLabel.m_wMtNo, 263);
  EXPECT_EQ(room.Conf().ReqTerInfo().count(RtcKeyOf(1, 132)), 0u) << "a terminal left out is not asked for";
  EXPECT_EQ(room.Conf().ReqTerInfo().count(RtcKeyOf(1, 264)), 0u);
  EXPECT_EQ(room.Conf().ReqTerInfo().size(), 96u);
}

// ---------------------------------------------------------------------------
// Bad input and audio

TEST_F(PlayTest, RequestWithoutItsRecordChangesNothing) {
  room.Play(PlayParam(1, {{.id = "vid-1"}}));
  room.Drain();
  const std::string next = room.Conf().NextPlayParam().SerializeAsString();
  // Without a body, and with a body of another type.
  const auto sendBad = [&](int which) {
    env.Svc().Send(which == 0 ? PlayMsg(ev::Ev_MT_RtcPlay_Cmd) : PlayMsg(ev::Ev_MT_RtcPlay_Cmd, U32(3)));
    env.Run();
  };
  for (int which : {0, 1}) {
    SCOPED_TRACE(which);
    sendBad(which);
    EXPECT_FALSE(room.Conf().HasNextPlay());
    EXPECT_EQ(room.Conf().NextPlayParam().SerializeAsString(), next);
    EXPECT_EQ(room.Conf().CurPlayParam().index(), 1u);
    EXPECT_EQ(room.Conf().AddStopQueue().size(), 1u);
  }
  // And with the queue idle.
  room.AnswerAll();
  room.Drain();
  for (int which : {0, 1}) sendBad(which);
  EXPECT_TRUE(env.Adp().Sends(kConf).empty());
  env.Svc().ExpectNone(ev::Ev_MT_PlayStream_Cmd);
  EXPECT_EQ(room.Conf().SubVideo().size(), 1u);
}

TEST_F(PlayTest, NinthAudioStreamOfTheConferenceIsNotSubscribed) {
  std::vector<std::pair<std::string, int32_t>> added;
  for (int i = 2; i <= 8; ++i) added.emplace_back("aud-" + std::to_string(i), emRtcMediaAudio);
  room.StreamList(kPlayStreamListNtf, emRtcMemberConnected, added);
  ASSERT_EQ(room.Sent(kPlaySubscribe).size(), 1u);
  EXPECT_EQ(room.Sent(kPlaySubscribe)[0].As<TRtcSubscribe>().m_wStreamNum, 7);
  room.AnswerAll();
  ASSERT_EQ(room.Conf().SubAudio().size(), 8u);
  room.Drain();

  room.StreamList(kPlayStreamListNtf, emRtcMemberConnected, {{"aud-9", emRtcMediaAudio}});
  EXPECT_TRUE(room.Sent(kPlaySubscribe).empty());
  EXPECT_EQ(room.Conf().SubAudio().size(), 8u);
}

// ---------------------------------------------------------------------------
// A step whose answer is lost

// Timers fire up to this late on the platform clock.
constexpr uint32_t kPlayTimerLate = 300;

// The front step waits kSubStepAnswerMs for its answers, whichever of them
// is lost (the server's offer, or the bridge's answer to it): then it ends
// as failed with a line naming it, the next step goes, and the failed one
// is tried once more at the end of the queue.
TEST(PlayLostAnswerTest, StepWhoseAnswerIsLostEndsInTimeIsRetriedOnceAndTheQueueMovesOn) {
  enum class Lost { kServerOffer, kBridgeAnswer };
  for (const Lost lost : {Lost::kServerOffer, Lost::kBridgeAnswer}) {
    SCOPED_TRACE(lost == Lost::kServerOffer ? "server offer lost" : "bridge answer lost");
    PlayRoom room;
    rtcsvctest::RtcEnv& env = room.env;
    rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/lost.log");
    room.Play(PlayParam(5, {{.id = "vid-1"}, {.id = "dual-1", .ass = true}}));
    ASSERT_EQ(PlayQueueTypes(room.Conf()), (std::vector<uint32_t>{kRtcStepSub, kRtcStepSubDual}));
    if (lost == Lost::kBridgeAnswer) {
      room.SubOffer({"vid-1"});
      ASSERT_TRUE(env.Mp().Prepone(ev::Ev_MT_SetOffer_Cmd).Found());  // and never answered
      EXPECT_EQ(room.Conf().SubOfferQueue().size(), 1u);
    }
    // Somebody joins meanwhile: the audio waits behind the stuck step.
    room.StreamList(kPlayStreamListNtf, emRtcMemberConnected, {{"aud-2", emRtcMediaAudio}});
    ASSERT_EQ(room.Sent(kPlaySubscribe).size(), 1u);

    env.Advance(CMtRtcConfCtrl::kSubStepAnswerMs - kPlayTimerLate);
    EXPECT_EQ(room.Sent(kPlaySubscribe).size(), 1u) << "still waiting";
    env.Advance(2 * kPlayTimerLate);
    auto subs = room.Sent(kPlaySubscribe);
    ASSERT_EQ(subs.size(), 2u) << "the queue moved on";
    EXPECT_EQ(PlayEntryIds(subs[1].As<TRtcSubscribe>()), (std::vector<std::string>{"dual-1"}));
    EXPECT_EQ(PlayQueueTypes(room.Conf()), (std::vector<uint32_t>{kRtcStepSubDual, kRtcStepSub, kRtcStepSub}));
    EXPECT_TRUE(room.Conf().AddStopQueue().back().m_bRetry);
    EXPECT_TRUE(room.Conf().SubOfferQueue().empty());
    env.Svc().ExpectNone(ev::Ev_MT_RtcPlay_Ntf);

    // The rest of the queue is answered: the audio of who joined, then the
    // failed step once more, then the acknowledgement.
    room.AnswerFront();
    subs = room.Sent(kPlaySubscribe);
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(PlayEntryIds(subs[2].As<TRtcSubscribe>()), (std::vector<std::string>{"aud-2"}));
    room.AnswerFront();
    subs = room.Sent(kPlaySubscribe);
    ASSERT_EQ(subs.size(), 4u);
    EXPECT_EQ(PlayEntryIds(subs[3].As<TRtcSubscribe>()), (std::vector<std::string>{"vid-1"}));
    env.Svc().ExpectNone(ev::Ev_MT_RtcPlay_Ntf);
    room.AnswerFront();
    env.Svc().Prepone(ev::Ev_MT_RtcPlay_Ntf).WithBody(0, U32(5)).WithBody(1, Bool(true));
    EXPECT_TRUE(room.Conf().AddStopQueue().empty());

    const std::string text = log.Finish();
    EXPECT_EQ(rtcsvctest::FrameCount(text, "[CMtRtcConfCtrl::OnSubStepAnswerTimer] step subscribe failed"), 1u)
        << text;
    EXPECT_NE(text.find("streams: vid-1, transport: tp-sub, retried once"), std::string::npos) << text;
    EXPECT_EQ(rtcsvctest::FrameCount(text, "ERROR"), 0u) << text;
  }
}

// The retry's answers do not come either: it is given up, and the request
// is acknowledged all the same; a stop of a stream that left goes out.
TEST_F(PlayTest, RetryWithoutAnswerIsGivenUpAndTheRequestAcknowledged) {
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/lost.log");
  room.Play(PlayParam(9, {{.id = "vid-1"}}));
  env.Advance(CMtRtcConfCtrl::kSubStepAnswerMs + kPlayTimerLate);
  ASSERT_EQ(room.Sent(kPlaySubscribe).size(), 2u) << "tried once more";
  env.Svc().ExpectNone(ev::Ev_MT_RtcPlay_Ntf);
  env.Advance(CMtRtcConfCtrl::kSubStepAnswerMs + kPlayTimerLate);
  EXPECT_EQ(room.Sent(kPlaySubscribe).size(), 2u) << "not a third time";
  env.Svc().Prepone(ev::Ev_MT_RtcPlay_Ntf).WithBody(0, U32(9)).WithBody(1, Bool(true));
  EXPECT_TRUE(room.Conf().AddStopQueue().empty());
  EXPECT_EQ(room.Conf().AddStopNum(), 0);

  // The queue works on: the audio that leaves is stopped.
  room.StreamList(kPlayStreamListNtf, emRtcMemberDisconnected, {{"aud-1", emRtcMediaAudio}});
  const auto stops = room.Sent(kPlaySubscribeStop);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(PlayStopIds(stops[0]), (std::vector<std::string>{"aud-1"}));
  const std::string text = log.Finish();
  EXPECT_EQ(rtcsvctest::FrameCount(text, "streams: vid-1, transport: tp-sub, given up"), 1u) << text;
  EXPECT_EQ(rtcsvctest::FrameCount(text, "ERROR"), 0u) << text;
}

}  // namespace

// A play request passes without a bound call; the terminals it names are not
// asked for on a call that does not exist (the adapter would refuse the
// handle and log an error).
TEST(PlayNoCallTest, RequestBeforeACallAsksNobody) {
  rtcsvctest::RtcEnv env;
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/rtc.log");
  env.Svc().Send(ev::Ev_MT_RtcPlay_Cmd, PlayParam(1, {{"vid-0"}}, {{1, 20}, {1, 22}}));
  env.Run();
  EXPECT_TRUE(env.Adp().Sends(kConf, kPlayTerminalInfoCmd).empty());
  EXPECT_TRUE(env.Adp().Sends(kConf, kPlayStreamListCmd).empty());
  env.Svc().Expect(ev::Ev_MT_PlayStream_Cmd);
  const std::string text = log.Finish();
  EXPECT_EQ(rtcsvctest::FrameCount(text, "ERROR"), 0u) << text;
}
