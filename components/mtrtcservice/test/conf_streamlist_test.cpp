// The conference's stream list ("streamlist_rsp", "streamlist_notify"):
// which streams are taken, when the list and its changes are announced and
// subscribed, the questions for unknown terminals, the bounded copy of the
// record, and the debug prints of conference control.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "zurtest/telnet_capture.h"

namespace {

using rtcsvctest::kConf;
using rtcsvctest::Msg;
using rtcsvctest::RtcEnv;
using rtcsvctest::SetText;

constexpr uint16_t kConfListRsp = 8;  // streamlist_rsp
constexpr uint16_t kConfListNtf = 9;  // streamlist_notify
// This number and the next select commands among the sends to kConf, whereas the two above are
// types of incoming up-calls.
constexpr uint16_t kConfListSubscribe = 12;
constexpr uint16_t kConfListTermInfoCmd = 69;
constexpr char kConfListFinger[] = "AA:BB:CC:DD";

// The senders below cast sizeof to uint16_t. A record of 65536 bytes would be passed on with
// length 0, without a warning, so the limit is checked when compiling.
static_assert(sizeof(TRtcStreamDescList) <= 65535, "a list record travels in one up-call");

// One stream in short form. The kind takes one of the emRtcMedia values, and mcu and ter together
// become the label of the terminal that owns the stream.
struct ConfListEntry {
  const char* id;
  int32_t kind;
  uint16_t mcu;
  uint16_t ter;
};

// Builds one page of a stream list from a zeroed record, so fields not named here stay 0. The
// entries have to fit into m_atStream. An end flag of false stands for a page that more pages
// follow.
std::unique_ptr<TRtcStreamDescList> ConfListOf(int32_t status, bool end, std::initializer_list<ConfListEntry> entries) {
  auto list = std::make_unique<TRtcStreamDescList>();
  list->m_bEnd = end ? 1 : 0;
  list->m_emStatus = status;
  for (const ConfListEntry& e : entries) {
    // The count also serves as the write index: two entries go to places 0 and 1 and leave the
    // count at 2.
    TRtcStreamDesc& d = list->m_atStream[list->m_wStreamNum++];
    SetText(d.m_achStreamId, e.id);
    d.m_emMediaType = e.kind;
    d.m_tLabel = TRtcLabel{e.mcu, e.ter};
    // The number is derived from the id, "a1" giving "e164-a1", so the state print test can tell
    // whose number was printed.
    SetText(d.m_achE164, "e164-" + std::string(e.id));
  }
  return list;
}

// Keeps the order of the message, so a comparison with this result checks the order of the
// announcement as well as its content.
std::vector<std::string> ConfListIds(const mt::TRtcStreamList& list) {
  std::vector<std::string> ids;
  for (const auto& s : list.stream()) ids.push_back(s.streamid());
  return ids;
}

// Collects only the ids of the stored streams. The result is a set, so the tests compare which
// streams are held and say nothing about their order.
std::set<std::string> ConfListStored(const CMtRtcConfCtrl& conf) {
  std::set<std::string> ids;
  for (const auto& [id, entry] : conf.StreamList()) ids.insert(id);
  return ids;
}

// The bridge's fingerprint of the receive connection and the server's
// transport for it: stream changes may be announced from then on.
void ConfListOpenTransport(RtcEnv& env) {
  const mt::TU32 sub = mtpbtest::U32(kRtcConnSub);
  const mt::TString finger = mtpbtest::Str(kConfListFinger);
  env.Mp().Send(Msg(ev::Ev_MT_FingerPrint_Ntf, {&sub, &finger}));
  // The fingerprint is handled before the server's transport arrives. The same fingerprint text is
  // then used in the transport record.
  env.Run();
  TRtcTransportRsp rsp{};
  SetText(rsp.m_achTransportId, "sub-transport");
  SetText(rsp.m_tFingerprint.m_achHash, kConfListFinger);
  env.UpConf(1, rsp);
}

// A connected call in a conference with its receive transport open.
void ConfListConnectedWithTransport(RtcEnv& env) {
  // Nothing is drained here. A test that wants to see only later messages has to clear the queues
  // itself after this call.
  env.Connect();
  env.Assign(1, 1);
  ConfListOpenTransport(env);
}

// Each test starts in a connected call as terminal [1,1] with quiet queues, but without a receive
// transport. Whether and when that transport is opened is part of what the tests vary.
class ConfListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Connect();
    env_.Assign(1, 1);
    Drain();
  }

  // The receive transport, every message of its making taken.
  void OpenReceiveTransport() {
    ConfListOpenTransport(env_);
    Drain();
  }

  // The length passed is that of the whole record, however few entries are filled in. Other
  // lengths are tried separately in RecordBodiesOfOtherLengths.
  void Send(uint16_t type, const TRtcStreamDescList& list) {
    env_.UpConf(type, static_cast<const void*>(&list), static_cast<uint16_t>(sizeof(list)), -2);
  }

  void Drain() {
    env_.Drain();
  }

  // Dereferences without a check, which relies on the call made by SetUp.
  CMtRtcConfCtrl& Conf() { return *env_.Conf(); }

  RtcEnv env_;
};

TEST_F(ConfListTest, CompleteListIsAnnouncedAndAudioSubscribed) {
  OpenReceiveTransport();
  // The first page carries v1 and no end flag. It is kept but not announced, and the next page
  // completes the list.
  Send(kConfListRsp, *ConfListOf(emRtcMemberConnected, false, {{"v1", emRtcMediaVideo, 1, 2}}));
  env_.Svc().ExpectNone(ev::Ev_MT_RtcStreamList_Ntf);  // a page without the end flag
  Send(kConfListRsp, *ConfListOf(emRtcMemberConnected, true, {{"a1", emRtcMediaAudio, 1, 2}}));

  auto posted = env_.Svc().Expect(ev::Ev_MT_RtcStreamList_Ntf);
  ASSERT_TRUE(posted.Found());
  const auto* list = posted.Msg().GetBody<mt::TRtcStreamList>(0);
  ASSERT_NE(list, nullptr);
  // Both pages are announced together. The order follows the ids and not the arrival: v1 came
  // first, yet a1 stands in front.
  EXPECT_EQ(ConfListIds(*list), (std::vector<std::string>{"a1", "v1"}));
  EXPECT_EQ(list->stream(0).mtid().mcu_id(), 1u);
  EXPECT_EQ(list->stream(0).mtid().ter_id(), 2u);
  EXPECT_TRUE(Conf().StreamRspEnd());

  const auto subscribed = env_.Adp().Sends(kConf, kConfListSubscribe);
  ASSERT_FALSE(subscribed.empty());
  const auto sub = subscribed[0].As<TRtcSubscribe>();
  ASSERT_GE(sub.m_wStreamNum, 1);
  EXPECT_STREQ(sub.m_atStream[0].m_achStreamId, "a1");
  // The video v1 is part of the announced list but is not subscribed by itself. Only the audio
  // stream is.
  EXPECT_EQ(Conf().SubAudio(), (std::list<std::string>{"a1"}));
}

TEST(ConfListTableTest, StreamKindsTakenWithAndWithoutMixedAudio) {
  struct Row {
    const char* name;
    bool existMix;
    std::set<std::string> stored;
  };
  // Mixed audio and the single audio streams exclude each other: without a mix "audio" is kept and
  // "mix" dropped, with a mix it is the other way round. "confaudio" is stored in neither case,
  // and the other four kinds do not depend on the setting.
  const std::vector<Row> rows = {
      {"no mixed audio", false, {"audio", "video", "dual", "confvideo", "vmp"}},
      {"mixed audio", true, {"mix", "video", "dual", "confvideo", "vmp"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RtcEnv env;
    env.Connect();
    env.Conf()->SetExistMix(row.existMix);  // the service task is idle
    // The list is a temporary whose pointer is passed on. It lives until the end of this full
    // expression, so it is valid for the whole UpConf call but must not be used after it.
    env.UpConf(kConfListRsp,
               ConfListOf(emRtcMemberConnected, true,
                          {{"audio", emRtcMediaAudio, 1, 2},
                           {"video", emRtcMediaVideo, 1, 2},
                           {"mix", emRtcMediaMixAudio, 1, 2},
                           {"dual", emRtcMediaDualVideo, 1, 2},
                           {"confaudio", emRtcMediaConfAudio, 1, 2},
                           {"confvideo", emRtcMediaConfVideo, 1, 2},
                           {"vmp", emRtcMediaConfVmp, 1, 2}})
                   .get(),
               static_cast<uint16_t>(sizeof(TRtcStreamDescList)), -2);
    EXPECT_EQ(ConfListStored(*env.Conf()), row.stored);
  }
}

TEST_F(ConfListTest, ListBeforeTheReceiveTransportUpdatesTablesOnly) {
  // No receive transport has been opened. The complete list and the later notice therefore fill
  // the tables and set the end mark, while announcement and subscription have to wait.
  Send(kConfListRsp, *ConfListOf(emRtcMemberConnected, true, {{"a1", emRtcMediaAudio, 1, 2}}));
  Send(kConfListNtf, *ConfListOf(emRtcMemberConnected, true, {{"v1", emRtcMediaVideo, 1, 3}}));
  env_.Svc().ExpectNone(ev::Ev_MT_RtcStreamList_Ntf);
  env_.Svc().ExpectNone(ev::Ev_MT_RtcStreamAdded_Ntf);
  EXPECT_TRUE(env_.Adp().Sends(kConf, kConfListSubscribe).empty());
  EXPECT_EQ(ConfListStored(Conf()), (std::set<std::string>{"a1", "v1"}));
  EXPECT_TRUE(Conf().StreamRspEnd());
  EXPECT_EQ(Conf().Transports().count(kRtcConnSub), 0u) << "no empty transport is made up";

  // The transport's answer announces the complete list and subscribes.
  ConfListOpenTransport(env_);
  // The transport was opened without a drain after it, since the drain would take the announcement
  // expected here.
  auto posted = env_.Svc().Prepone(ev::Ev_MT_RtcStreamList_Ntf);
  ASSERT_TRUE(posted.Found());
  // The late announcement holds the present state of the table: a1 from the list and v1 from the
  // notice that followed it.
  EXPECT_EQ(ConfListIds(*posted.Msg().GetBody<mt::TRtcStreamList>(0)), (std::vector<std::string>{"a1", "v1"}));
  EXPECT_FALSE(env_.Adp().Sends(kConf, kConfListSubscribe).empty());
}

TEST_F(ConfListTest, NoticesBeforeTheCompleteListAreHeldBack) {
  OpenReceiveTransport();
  // The transport is open this time, so the missing complete list is the only thing holding the
  // notice back.
  Send(kConfListNtf, *ConfListOf(emRtcMemberConnected, false, {{"v2", emRtcMediaVideo, 1, 3}}));
  env_.Svc().ExpectNone(ev::Ev_MT_RtcStreamAdded_Ntf);
  Send(kConfListRsp, *ConfListOf(emRtcMemberConnected, true, {{"v1", emRtcMediaVideo, 1, 2}}));
  auto posted = env_.Svc().Expect(ev::Ev_MT_RtcStreamList_Ntf);
  ASSERT_TRUE(posted.Found());
  // The early notice was not lost. Its stream v2 is announced as part of the complete list and not
  // as a separate addition.
  EXPECT_EQ(ConfListIds(*posted.Msg().GetBody<mt::TRtcStreamList>(0)), (std::vector<std::string>{"v1", "v2"}));
}

TEST(ConfListTableTest, ChangesAfterTheCompleteList) {
  struct Row {
    const char* name;
    int32_t status;
    ConfListEntry entry;
    const char* posted;  // null: nothing
    std::set<std::string> stored;
  };
  // Every row starts with v1 of terminal [1,2] as the only stream. A stream that left and one that
  // was deleted both vanish from the table, but only the first is announced. A change for an id
  // that is not held posts nothing and leaves v1 in place.
  const std::vector<Row> rows = {
      {"new stream added",
       emRtcMemberConnected,
       {"v2", emRtcMediaVideo, 1, 3},
       ev::Ev_MT_RtcStreamAdded_Ntf,
       {"v1", "v2"}},
      {"known stream unchanged", emRtcMemberConnected, {"v1", emRtcMediaDualVideo, 7, 7}, nullptr, {"v1"}},
      {"empty id of a terminal nobody asked for", emRtcMemberConnected, {"", emRtcMediaVideo, 1, 5}, nullptr, {"v1"}},
      {"stream left", emRtcMemberDisconnected, {"v1", emRtcMediaVideo, 1, 2}, ev::Ev_MT_RtcStreamLeft_Ntf, {}},
      {"stream deleted: removed quietly", emRtcMemberDeleted, {"v1", emRtcMediaVideo, 1, 2}, nullptr, {}},
      {"unknown stream left", emRtcMemberDisconnected, {"zz", emRtcMediaVideo, 1, 2}, nullptr, {"v1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RtcEnv env;
    ConfListConnectedWithTransport(env);
    env.UpConf(kConfListRsp, ConfListOf(emRtcMemberConnected, true, {{"v1", emRtcMediaVideo, 1, 2}}).get(),
               static_cast<uint16_t>(sizeof(TRtcStreamDescList)), -2);
    // The announcement of the first list must not be mistaken for an answer to the change sent
    // next.
    env.Svc().Clear();

    env.UpConf(kConfListNtf, ConfListOf(row.status, true, {row.entry}).get(),
               static_cast<uint16_t>(sizeof(TRtcStreamDescList)), -2);
    if (row.posted != nullptr) {
      auto posted = env.Svc().Prepone(row.posted);
      ASSERT_TRUE(posted.Found());
      EXPECT_EQ(ConfListIds(*posted.Msg().GetBody<mt::TRtcStreamList>(0)), (std::vector<std::string>{row.entry.id}));
    }
    // The expected message, if there is one, has been taken above. These two checks therefore rule
    // out a second one, as well as the wrong one of the pair.
    env.Svc().ExpectNone(ev::Ev_MT_RtcStreamAdded_Ntf);
    env.Svc().ExpectNone(ev::Ev_MT_RtcStreamLeft_Ntf);
    EXPECT_EQ(ConfListStored(*env.Conf()), row.stored);
    // at() throws for a missing id, so only rows that keep v1 come here. In the "known stream
    // unchanged" row the notice claimed another kind and terminal [7,7]. The stored entry must
    // still be video of terminal 2.
    if (row.stored.count("v1") != 0) {
      const TRtcStreamDesc& kept = env.Conf()->StreamList().at("v1");
      EXPECT_EQ(kept.m_emMediaType, emRtcMediaVideo);
      EXPECT_EQ(kept.m_tLabel.m_wMtNo, 2);
    }
  }
}

TEST_F(ConfListTest, UnknownTerminalsOfTheCompleteListAreAskedFor) {
  OpenReceiveTransport();
  Send(kConfListRsp, *ConfListOf(emRtcMemberConnected, true,
                                 {{"a1", emRtcMediaAudio, 1, 11},
                                  {"c1", emRtcMediaConfVideo, 1, 7},
                                  {"d1", emRtcMediaDualVideo, 1, 8},
                                  {"m1", emRtcMediaConfVmp, 1, 10},
                                  {"v0", emRtcMediaVideo, 0, 9},
                                  {"v1", emRtcMediaVideo, 1, 0}}));
  const auto asked = env_.Adp().Sends(kConf, kConfListTermInfoCmd);
  // Six streams lead to two questions, for c1 of [1,7] and d1 of [1,8]. The plain audio a1 and the
  // composition m1 are not asked about, nor are v0 and v1, whose labels contain a 0.
  ASSERT_EQ(asked.size(), 2u);
  const std::pair<int, int> expected[] = {{1, 7}, {1, 8}};
  for (size_t i = 0; i < asked.size(); ++i) {
    SCOPED_TRACE(i);
    auto req = std::make_unique<TRtcTermInfoCmdList>(asked[i].As<TRtcTermInfoCmdList>());
    // Each terminal gets a command of its own with a single entry, and the two are not collected
    // into one list.
    EXPECT_EQ(req->m_wNum, 1);
    EXPECT_EQ(req->m_atCmd[0].m_bUseLabel, 1);
    EXPECT_EQ(req->m_atCmd[0].m_tLabel.m_wMcuNo, expected[i].first);
    EXPECT_EQ(req->m_atCmd[0].m_tLabel.m_wMtNo, expected[i].second);
    // The question is put by label, as m_bUseLabel says, so the stream id stays empty.
    EXPECT_STREQ(req->m_atCmd[0].m_achStreamId, "");
  }
}

TEST(ConfListTableTest, RecordBodiesOfOtherLengths) {
  auto list = ConfListOf(emRtcMemberConnected, true, {{"a1", emRtcMediaAudio, 1, 2}, {"v1", emRtcMediaVideo, 1, 2}});
  // The record and 200 bytes more, as a longer server record would come.
  std::string longer(reinterpret_cast<const char*>(list.get()), sizeof(*list));
  longer.append(200, '\x55');
  // The offset just behind the first entry. Cutting there keeps a1 whole and removes v1, although
  // the count in front of the entries still says 2.
  const size_t secondEntry = offsetof(TRtcStreamDescList, m_atStream) + sizeof(TRtcStreamDesc);

  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> announced;  // empty: nothing posted
    bool boundedCopyLine;
  };
  // In the second row the place of v1 stays zeroed and is not announced as a stream, so only a1
  // appears. The third row has no bytes at all, and that is the only length for which the bounded
  // copy prints its complaint.
  const std::vector<Row> rows = {
      {"longer: cut to the record", longer, {"a1", "v1"}, false},
      {"cut inside the entries: the rest stays fresh", longer.substr(0, secondEntry), {"a1"}, false},
      {"empty: nothing", std::string(), {}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RtcEnv env;
    ConfListConnectedWithTransport(env);
    env.Svc().Clear();

    // Only the up-call is captured, so the searched text contains nothing from the making of the
    // call. The capture has to be ended in every row before the next one begins.
    testing::internal::CaptureStdout();
    env.UpConf(kConfListRsp, static_cast<const void*>(row.bytes.data()), static_cast<uint16_t>(row.bytes.size()), -2);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("SAFE_MEMCPY Invalid Param(") != std::string::npos, row.boundedCopyLine) << printed;
    if (row.announced.empty()) {
      env.Svc().ExpectNone(ev::Ev_MT_RtcStreamList_Ntf);
      EXPECT_TRUE(env.Conf()->StreamList().empty());
      // The empty body must not count as a complete list, or later notices would no longer be held
      // back.
      EXPECT_FALSE(env.Conf()->StreamRspEnd());
    } else {
      auto posted = env.Svc().Prepone(ev::Ev_MT_RtcStreamList_Ntf);
      ASSERT_TRUE(posted.Found());
      EXPECT_EQ(ConfListIds(*posted.Msg().GetBody<mt::TRtcStreamList>(0)), row.announced);
    }
  }
}

// ---- debug prints (dumps on the service's task)

std::string ConfListDump(RtcEnv& env, uint32_t dumpId) {
  // The log system is started only once and then left running for later dumps in the same process.
  if (!ZurLogIsRunning()) {
    EXPECT_TRUE(LogSysInit());
  }
  // The sink has to be in place before the dump is requested, and text left from earlier is thrown
  // away. The dump itself is printed during Run, so the output can be collected only after it.
  zurlog::SetTelnetSink(&zurtest::Sink);
  (void)zurtest::TakeTelnet();
  (void)MtShellDump("conftest", kMtRtcServiceInsId, dumpId);
  env.Run();
  std::string out = zurtest::TakeTelnet();
  // Removes the sink again, so output of later tests does not end up in this buffer.
  zurlog::SetTelnetSink(nullptr);
  return out;
}

TEST_F(ConfListTest, StatePrintShowsLabelTransportsAndStreams) {
  OpenReceiveTransport();
  Send(kConfListRsp,
       *ConfListOf(emRtcMemberConnected, true, {{"a1", emRtcMediaAudio, 1, 2}, {"v1", emRtcMediaVideo, 1, 2}}));
  const std::string out = ConfListDump(env_, kRtcDumpCall);
  // Each part is searched for on its own, so the test fixes the wording, including blanks and line
  // ends, but not the order of the sections. The values come from the set-up: label [1,1], the
  // transport id, the fingerprint and the derived number "e164-a1".
  for (const char* part :
       {"LocalLabel:[1,1]", "emCon=1, transId=sub-transport, finger=AA:BB:CC:DD", "current subscribe list: \n",
        "sub audio_stremId: a1 \n", "current stream_list: \n", "terE164:e164-a1, terId:[1,2], audio streamId:a1 \n",
        "video streamId:v1,", "m_mapLabelToStreamList:\n", "mcu:1, terid:2,streamid:a1,streamid:v1,"}) {
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  }
}

TEST_F(ConfListTest, SdpPrintMasksTheIcePassword) {
  const std::string sdp = "v=0\r\na=ice-ufrag:uf\r\na=ice-pwd:TopSecretPwd\r\na=fingerprint:sha-256 " +
                          std::string(kConfListFinger) + "\r\n";
  const mt::TU32 pub = mtpbtest::U32(kRtcConnPub);
  const mt::TString text = mtpbtest::Str(sdp);
  const mt::TRtcMedialist media;
  // An offer for the main publish connection is fed in as the bridge would report it, so the
  // service has a text to print for that connection only.
  env_.Mp().Send(Msg(ev::Ev_MT_GetOffer_Ntf, {&pub, &text, &media}));
  env_.Run();
  const std::string out = ConfListDump(env_, kRtcDumpSdp);
  // The printed length is that of the stored text, not of the masked one. The password has 12
  // characters and its mask 6, so the text shown is shorter than the length says.
  EXPECT_NE(out.find("PubOfferSdp:sdpLen=" + std::to_string(sdp.size()) + "="), std::string::npos) << out;
  // A connection without an offer is still listed, with length 0.
  EXPECT_NE(out.find("SubOfferSdp:sdpLen=0="), std::string::npos) << out;
  EXPECT_NE(out.find("a=ice-pwd:******"), std::string::npos) << out;
  EXPECT_EQ(out.find("TopSecretPwd"), std::string::npos) << out;
}

TEST_F(ConfListTest, SubscribeEveryVideoDebugCommand) {
  OpenReceiveTransport();
  auto list =
      ConfListOf(emRtcMemberConnected, true,
                 {{"own", emRtcMediaVideo, 1, 1}, {"v1", emRtcMediaVideo, 1, 2}, {"d1", emRtcMediaDualVideo, 1, 2}});
  // Index 1 is v1. It is the only entry with a capability, and its values must reappear in the
  // subscription's layer.
  list->m_atStream[1].m_tMediaCap.m_byVideoNum = 1;
  list->m_atStream[1].m_tMediaCap.m_atVideo[0].m_tCap.m_emResolution = 17;
  list->m_atStream[1].m_tMediaCap.m_atVideo[0].m_tCap.m_byMaxFps = 30;
  Send(kConfListRsp, *list);
  // Drops what was sent because of the list, so the single command expected below can only come
  // from the debug command.
  env_.Adp().ClearCalls();

  (void)MtShellDump("conftest", kMtRtcServiceInsId, kRtcDumpSubVid);
  env_.Run();
  const auto sent = env_.Adp().Sends(kConf, kConfListSubscribe);
  ASSERT_EQ(sent.size(), 1u);
  const auto sub = std::make_unique<TRtcSubscribe>(sent[0].As<TRtcSubscribe>());
  EXPECT_STREQ(sub->m_achTransportId, "sub-transport");
  EXPECT_EQ(sub->m_emSubType, 0);
  // Of the three streams "own" belongs to the local terminal [1,1] and d1 is a presentation, which
  // leaves v1.
  ASSERT_EQ(sub->m_wStreamNum, 1) << "only other terminals' video";
  EXPECT_STREQ(sub->m_atStream[0].m_achStreamId, "v1");
  // One video capability gives one layer, with the resolution 17 and the frame rate 30 copied from
  // the list entry.
  EXPECT_EQ(sub->m_atStream[0].m_byLayerNum, 1);
  EXPECT_EQ(sub->m_atStream[0].m_atLayer[0].m_emResolution, 17);
  EXPECT_EQ(sub->m_atStream[0].m_atLayer[0].m_byMaxFps, 30);
}

}  // namespace
