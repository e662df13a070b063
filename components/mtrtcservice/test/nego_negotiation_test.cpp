// Publish and subscribe negotiation of the RTC conference on the running
// service: the fake adapter plays the RTC server, a fake peer the media
// bridge, another the terminal service.

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "frame_log.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;
using rtcsvctest::kCall;
using rtcsvctest::kConf;
using rtcsvctest::SetText;

// Drives the conference controller through whole offer and answer exchanges and checks what leaves
// it on each side: messages to the adapter, the bridge's inbox, the service inbox, and its own
// queues. The Mp helpers speak as the bridge, while TransportRsp, ServerSdp and StreamList speak
// as the server, so a test is a script of turns between the two. Order matters: Start connects and
// begins the main publish, a connection needs its transport before an offer can pass, and an
// answer counts when its transport id is known. Adapter sends are counted over the whole test,
// while the helpers empty the inboxes between phases.
constexpr char kNegoFingerPub[] = "AA:BB:CC:DD:EE:FF";
constexpr char kNegoFingerNew[] = "11:22:33:44:55:66";
constexpr char kNegoFingerSub[] = "0A:0B:0C:0D:0E:0F";
constexpr char kNegoTransPub[] = "tp-pub";
constexpr char kNegoTransSub[] = "tp-sub";
constexpr char kNegoTransAss[] = "tp-ass";
// 8 carries the first stream list in these tests and 9 the later changes; 13 is the change step,
// which gets no answer.
constexpr uint16_t kNegoStreamListRsp = 8;
constexpr uint16_t kNegoStreamListNtf = 9;
constexpr uint16_t kNegoSubscribeChange = 13;

// A message with the bodies in order.
template <class... B>
CMtMsg NegoMsg(std::string_view name, const B&... bodies) {
  // The list holds addresses of the caller's arguments. Temporaries such as U32(1) live until the
  // full call expression ends, so the pointers are valid while the message is built.
  return MtMakeMsg(name, {&bodies...});
}

// The fingerprint appears nowhere else in a bridge offer, so the hash seen later in a transport
// request must have been read out of this text.
std::string NegoSdp(std::string_view finger) {
  return "v=0\r\na=ice-pwd:secret\r\na=fingerprint:sha-256 " + std::string(finger) + "\r\nm=audio 9 RTP 111\r\n";
}

// The bridge's media of a main offer: audio, and video in two layers.
mt::TRtcMedialist NegoPubMedia() {
  // Stream ids stay unset because the server gives them in its answer. The bitrates are in bit/s,
  // and the offer to the server carries them divided by 1000: 1500000 becomes 1500.
  mt::TRtcMedialist list;
  list.add_media()->set_mid("0");
  mt::TRtcMedia* video = list.add_media();
  video->set_mid("1");
  mt::TRtcRid* high = video->add_ridlist();
  high->set_emres(mt::emMtHD720p1280x720);
  high->set_bitrate(1500000);
  mt::TRtcRid* low = video->add_ridlist();
  low->set_emres(mt::emMt640x360);
  low->set_bitrate(500000);
  return list;
}

// Mids count up from 0 in the order of the ids, so {"a-1", "v-1"} gives mid 0 to a-1 and mid 1 to
// v-1. It builds the bridge's answers and also the media expected in a SetAnswer command, so the
// ids must stand in the same order as in the server's answer.
mt::TRtcMedialist NegoAnswerMedia(std::initializer_list<std::string_view> ids) {
  mt::TRtcMedialist list;
  int mid = 0;
  for (std::string_view id : ids) {
    mt::TRtcMedia* m = list.add_media();
    m->set_mid(std::to_string(mid++));
    m->set_streamid(std::string(id));
  }
  return list;
}

// Each test gets a new fixture and with it a new environment, so send counts and queues start
// empty.
class NegoTest : public ::testing::Test {
 protected:
  CMtRtcConfCtrl& Conf() { return *env.Conf(); }
  // Counts from the start of the test; clearing the bridge's or service's inbox does not reset it.
  // A second offer is therefore checked as 2, not 1.
  size_t Sent(uint16_t type) { return env.Adp().Sends(kConf, type).size(); }
  // ASSERT cannot be used in a function that returns a value, so an absent send is a non-fatal
  // failure and an empty call comes back. Check Sent or the pointer first before reading through
  // sdp or ids.
  rtcsvctest::AdpCall LastSent(uint16_t type) {
    const auto sent = env.Adp().Sends(kConf, type);
    EXPECT_FALSE(sent.empty()) << "conference type " << type << " not sent";
    return sent.empty() ? rtcsvctest::AdpCall{} : sent.back();
  }

  // A connected call with its terminal number: the main publish asked the
  // bridge for an offer; the inboxes are emptied.
  void Start(uint32_t media = mt::emMediaAV) {
    env.Connect();
    env.Assign(1, 3);
    // Checks that connecting alone started the publish, with the expected media and no ICE
    // restart. The inboxes are emptied afterwards so that a later ExpectNone judges just what the
    // test itself caused.
    auto ask = env.Mp().Prepone(ev::Ev_MT_GetOffer_Cmd);
    ask.WithBody(0, U32(kRtcConnPub)).WithBody(1, U32(media)).WithBody(2, Bool(false));
    env.Mp().Clear();
    env.Svc().Clear();
  }

  // The media is the same for any peer, so a presentation offer also carries the audio and the
  // two-layer video entry.
  void MpOffer(uint32_t peer, std::string_view finger, bool ice = false) {
    const std::string sdp = NegoSdp(finger);
    env.Mp().Send(NegoMsg(ev::Ev_MT_GetOffer_Ntf, U32(peer), Str(sdp), NegoPubMedia(), Bool(ice)));
    env.Run();
  }
  // The receive connection gives its fingerprint this way because the server makes the offers
  // there, so no bridge offer exists from which it could be read.
  void MpFingerPrint(uint32_t peer, const std::string& finger) {
    env.Mp().Send(NegoMsg(ev::Ev_MT_FingerPrint_Ntf, U32(peer), Str(finger)));
    env.Run();
  }
  // The peer is fixed to the receive connection: on the publish connections it is the server that
  // answers.
  void MpAnswer(std::initializer_list<std::string_view> ids, bool ice = false) {
    env.Mp().Send(NegoMsg(ev::Ev_MT_GetAnswer_Ntf, U32(kRtcConnSub), Str("v=0\r\na=ice-pwd:x\r\n"),
                          NegoAnswerMedia(ids), Bool(ice)));
    env.Run();
  }
  void MpIceRestart(uint32_t peer) {
    env.Mp().Send(NegoMsg(ev::Ev_MT_IceRestart_Req, U32(peer)));
    env.Run();
  }

  // A response is matched to its request by the fingerprint, not by order or id, so finger must
  // repeat the one requested. Reason 1 with a non-empty id is success; anything else tried here
  // ends the call.
  void TransportRsp(std::string_view id, std::string_view finger, int32_t reason = 1) {
    TRtcTransportRsp rec{};
    SetText(rec.m_achTransportId, id);
    rec.m_tServerAddr.nFamily = 1;
    rec.m_tServerAddr.abyAddr[0] = 127;
    rec.m_tServerAddr.abyAddr[3] = 1;
    rec.m_tServerAddr.wPort = 3478;
    rec.m_emReason = reason;
    rec.m_tFingerprint.m_emHashAlg = 7;
    SetText(rec.m_tFingerprint.m_achHash, finger);
    env.UpConf(emRtcConfTransportRsp, rec);
  }
  // A non-zero ice marks the server's offer as an ICE restart, which must reach the bridge as true
  // and return to the server in the answer.
  void ServerSdp(uint16_t type, std::string_view id, std::initializer_list<std::string_view> ids,
                 std::string sdp = "v=0\r\na=ice-pwd:server\r\n", int32_t ice = 0) {
    env.UpServerSdp(type, id, ids, std::move(sdp), ice);
  }
  // An empty list and an empty id differ: {} is dropped and the publish goes on waiting, while
  // {"a-1", ""} means that the server refused the second stream.
  void PubAnswer(std::string_view id, std::initializer_list<std::string_view> ids) {
    ServerSdp(emRtcConfSdpPubAnswer, id, ids);
  }
  // No ids together with an empty SDP is an offer with nothing to answer; it settles one expected
  // offer without the bridge.
  void SubOffer(std::initializer_list<std::string_view> ids, std::string sdp = "v=0\r\na=ice-pwd:server\r\n") {
    ServerSdp(emRtcConfSdpSubOffer, kNegoTransSub, ids, std::move(sdp));
  }

  // The main offer through its transport: "sdp_puboffer" sent.
  void PublishOffer() {
    // The exact count of 1 means this can run once in a test, before any other publish offer. A
    // failed ASSERT leaves this helper but not the calling test.
    MpOffer(kRtcConnPub, kNegoFingerPub);
    TransportRsp(kNegoTransPub, kNegoFingerPub);
    ASSERT_EQ(Sent(emRtcConfSdpPubOffer), 1u);
    env.Mp().Clear();
  }
  // The receive connection's transport.
  void SubTransport() {
    // Run it before a stream list that should lead to a subscribe, since the subscribe carries
    // this transport's id.
    MpFingerPrint(kRtcConnSub, kNegoFingerSub);
    TransportRsp(kNegoTransSub, kNegoFingerSub);
    env.Mp().Clear();
  }
  // Streams of other terminals in a stream list (kind 1 audio, 4 dual video).
  void StreamList(uint16_t type, int32_t status, const std::vector<std::pair<std::string, int32_t>>& streams) {
    // Status 1 adds the streams and status 2 takes them away.
    auto list = std::make_unique<TRtcStreamDescList>();
    list->m_bEnd = 1;
    list->m_emStatus = status;
    for (const auto& [id, kind] : streams) {
      // The index uses the count before the increment and the label the count after it: the first
      // stream lands in slot 0 with label number 11, the second in slot 1 with 12.
      TRtcStreamDesc& d = list->m_atStream[list->m_wStreamNum++];
      d.m_tLabel = TRtcLabel{1, static_cast<uint16_t>(10 + list->m_wStreamNum)};
      SetText(d.m_achStreamId, id);
      d.m_emMediaType = kind;
    }
    env.UpConf(type, *list);
  }
  // Audio(3) gives aud-0 to aud-2; Audio(2, 5) would give aud-5 and aud-6.
  static std::vector<std::pair<std::string, int32_t>> Audio(int n, int first = 0) {
    std::vector<std::pair<std::string, int32_t>> out;
    for (int i = first; i < first + n; ++i) out.emplace_back("aud-" + std::to_string(i), 1);
    return out;
  }

  rtcsvctest::RtcEnv env;
};

// ---------------------------------------------------------------------------
// Transports and publish offers

TEST_F(NegoTest, FirstOfferWaitsForItsTransport) {
  Start();
  // The offer itself is held back; its fingerprint goes ahead in a transport request, because the
  // offer to the server must name a transport id.
  MpOffer(kRtcConnPub, kNegoFingerPub);
  ASSERT_EQ(Sent(emRtcConfTransportReq), 1u);
  const TRtcFingerprint req = LastSent(emRtcConfTransportReq).As<TRtcFingerprint>();
  EXPECT_STREQ(req.m_achHash, kNegoFingerPub);
  EXPECT_EQ(req.m_emHashAlg, 7);
  EXPECT_EQ(Sent(emRtcConfSdpPubOffer), 0u);

  // An answer to no request of ours releases nothing.
  TransportRsp(kNegoTransPub, kNegoFingerNew);
  EXPECT_EQ(Sent(emRtcConfSdpPubOffer), 0u);
  env.Mp().ExpectNone(ev::Ev_MT_SetStunAddr_Cmd);

  TransportRsp(kNegoTransPub, kNegoFingerPub);
  auto stun = env.Mp().Prepone(ev::Ev_MT_SetStunAddr_Cmd);
  stun.WithBody(0, U32(kRtcConnPub));
  // The held offer leaves as soon as the matching response arrives, without a new bridge offer and
  // without a second transport request.
  ASSERT_EQ(Sent(emRtcConfSdpPubOffer), 1u);
  EXPECT_EQ(Sent(emRtcConfTransportReq), 1u);
  const auto offer = LastSent(emRtcConfSdpPubOffer).sdp;
  ASSERT_NE(offer, nullptr);
  EXPECT_STREQ(offer->m_achTransportId, kNegoTransPub);
  EXPECT_EQ(offer->m_strSdp, NegoSdp(kNegoFingerPub));
  EXPECT_EQ(offer->m_bSlides, 0);
  EXPECT_EQ(offer->m_bRestartIce, 0);
  ASSERT_EQ(offer->m_vStreamExtras.size(), 2u);
  EXPECT_STREQ(offer->m_vStreamExtras[1].m_achMid, "1");
  // The id is still empty at this point: the server assigns it in its answer.
  EXPECT_EQ(offer->m_vStreamExtras[1].m_achStreamId[0], '\0');
  EXPECT_EQ(offer->m_vStreamExtras[1].m_byRidCount, 2);
  EXPECT_EQ(offer->m_vStreamExtras[1].m_atRid[0].m_nMaxBr, 1500);
  // The bridge's media names no frame rate, so the service fills in 30 itself.
  EXPECT_EQ(offer->m_vStreamExtras[1].m_atRid[0].m_nMaxFps, 30);
  EXPECT_EQ(Conf().Transports().at(kRtcConnPub).m_achTransportId, std::string(kNegoTransPub));
}

// A transport is bound to the fingerprint it was requested with. When the bridge offers with
// another one, the old transport is given up, a new one is requested and the offer waits again, so
// the count of publish offers stays at 1 until the second response.
TEST_F(NegoTest, ChangedFingerprintReplacesTheTransport) {
  Start();
  PublishOffer();
  PubAnswer(kNegoTransPub, {"a-1", "v-1"});  // first exchange; the bridge offers again

  MpOffer(kRtcConnPub, kNegoFingerNew);
  ASSERT_EQ(Sent(emRtcConfTransportDestroy), 1u);
  EXPECT_STREQ(LastSent(emRtcConfTransportDestroy).As<TRtcTransportId>().m_achTransportId, kNegoTransPub);
  ASSERT_EQ(Sent(emRtcConfTransportReq), 2u);
  EXPECT_STREQ(LastSent(emRtcConfTransportReq).As<TRtcFingerprint>().m_achHash, kNegoFingerNew);
  EXPECT_EQ(Sent(emRtcConfSdpPubOffer), 1u);
  // The destroy goes before the new request.
  const auto calls = env.Adp().Sends(kConf);
  // Guards the index below: with fewer than two sends, size() - 2 would point outside the list.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2].type, emRtcConfTransportDestroy);
  EXPECT_EQ(calls.back().type, emRtcConfTransportReq);

  TransportRsp("tp-pub-2", kNegoFingerNew);
  ASSERT_EQ(Sent(emRtcConfSdpPubOffer), 2u);
  EXPECT_STREQ(LastSent(emRtcConfSdpPubOffer).sdp->m_achTransportId, "tp-pub-2");
}

// Written without the fixture because the call is hung up in each case, so the next one needs an
// environment of its own.
TEST(NegoTransportTest, FailedTransportHangsUp) {
  struct Case {
    const char* what;
    const char* id;
    int32_t reason;
  };
  // The two cases show that either sign is enough on its own: a good reason with no id, and a good
  // id with a bad reason.
  for (const Case& c : {Case{"empty trans id", "", 1}, Case{"reason not 1", kNegoTransPub, 2}}) {
    SCOPED_TRACE(c.what);
    rtcsvctest::RtcEnv local;
    local.Connect();
    local.Assign(1, 3);
    local.Mp().Send(NegoMsg(ev::Ev_MT_GetOffer_Ntf, U32(kRtcConnPub), Str(NegoSdp(kNegoFingerPub)), NegoPubMedia()));
    local.Run();
    TRtcTransportRsp rec{};
    SetText(rec.m_achTransportId, c.id);
    rec.m_emReason = c.reason;
    SetText(rec.m_tFingerprint.m_achHash, kNegoFingerPub);
    local.UpConf(emRtcConfTransportRsp, rec);
    EXPECT_EQ(local.Adp().Sends(kConf, emRtcConfSdpPubOffer).size(), 0u);
    // The hang-up the service gave itself sends bye.
    EXPECT_EQ(local.Adp().Sends(kCall, emRtcCallBye).size(), 1u);
  }
}

// 255 characters are accepted and 256 refused, rather than cut to fit: a shortened fingerprint
// would no longer match the certificate.
TEST_F(NegoTest, LongFingerprintIsRefused) {
  const std::string fits(255, 'A');
  const std::string tooLong(256, 'A');
  Start();
  MpFingerPrint(kRtcConnSub, tooLong);
  EXPECT_EQ(Sent(emRtcConfTransportReq), 0u);
  EXPECT_EQ(Conf().Transports().count(kRtcConnSub), 0u);

  MpOffer(kRtcConnPub, tooLong);
  EXPECT_EQ(Sent(emRtcConfTransportReq), 0u);
  EXPECT_EQ(Conf().Transports().count(kRtcConnPub), 0u);

  // The refusal left no transport entry behind, so the same connection can still make a valid
  // request.
  MpFingerPrint(kRtcConnSub, fits);
  ASSERT_EQ(Sent(emRtcConfTransportReq), 1u);
  EXPECT_EQ(std::string(LastSent(emRtcConfTransportReq).As<TRtcFingerprint>().m_achHash), fits);
}

TEST_F(NegoTest, WronglyTypedBodiesAreDropped) {
  Start();
  // Leaves exactly one transport entry, so the size check at the end would show an entry added or
  // lost by a bad message.
  SubTransport();
  const size_t sendsBefore = env.Adp().Sends(kConf).size();
  // The handle is a valid one for the running call, so a message is dropped for its second body
  // and not because its call is unknown.
  const mt::TStackHandle handle = [&] {
    mt::TStackHandle h;
    h.set_call(env.CallHandle());
    h.set_app_call(env.Call()->AppCallHandle());
    return h;
  }();
  // From the bridge.
  env.Mp().Send(NegoMsg(ev::Ev_MT_GetOffer_Ntf, Str("0"), Str(NegoSdp(kNegoFingerPub)), NegoPubMedia()));
  // Here the media body is absent; the other bridge messages have all they need up to one body of
  // the wrong type.
  env.Mp().Send(NegoMsg(ev::Ev_MT_GetOffer_Ntf, U32(kRtcConnPub), Str(NegoSdp(kNegoFingerPub))));
  env.Mp().Send(NegoMsg(ev::Ev_MT_FingerPrint_Ntf, U32(kRtcConnAssPub), U32(7)));
  env.Mp().Send(NegoMsg(ev::Ev_MT_IceRestart_Req, Str("1")));
  env.Mp().Send(NegoMsg(ev::Ev_MT_GetAnswer_Ntf, U32(kRtcConnSub), U32(1), NegoAnswerMedia({"a"})));
  env.Run();
  // As the adapter binding posts them: a record that is no record, a key
  // the binding never gave.
  env.PostToService(NegoMsg(ev::Ev_MT_Transport_Rsp, handle, U32(1)));
  env.PostToService(NegoMsg(ev::Ev_MT_Pubanswer_Ntf, handle, Str("key")));
  // Server SDP notifications carry a 64-bit key to the payload rather than a record, so a number
  // of the right type can still lead to nothing and has to be checked by lookup.
  mt::TU64 unknown;
  unknown.set_value(0xFFFF0000u);
  env.PostToService(NegoMsg(ev::Ev_MT_Pubanswer_Ntf, handle, unknown));
  env.PostToService(NegoMsg(ev::Ev_MT_Suboffer_Ntf, handle, unknown));

  EXPECT_EQ(env.Adp().Sends(kConf).size(), sendsBefore);
  env.Mp().ExpectNothingElse();
  EXPECT_EQ(Conf().Transports().size(), 1u);
  EXPECT_TRUE(Conf().AddStopQueue().empty());
  EXPECT_TRUE(Conf().SubOfferQueue().empty());
  // Still the two entries that Start left, so no bad message advanced the publish.
  EXPECT_EQ(Conf().PubQueue(), (std::list<uint32_t>{kRtcPubAudVid, kRtcPubSecond}));
}

// ---------------------------------------------------------------------------
// The main publish queue

TEST_F(NegoTest, AudioVideoPublishTakesTwoExchanges) {
  Start();
  // One audio and video publish is queued as two entries, one for each exchange. An entry leaves
  // when its answer arrives, so the queue shows which exchange is open.
  EXPECT_EQ(Conf().PubQueue(), (std::list<uint32_t>{kRtcPubAudVid, kRtcPubSecond}));
  // Already true before any answer: it tells that the main streams are being sent or about to be,
  // not that the server has accepted them.
  EXPECT_TRUE(Conf().SendMain());
  PublishOffer();

  PubAnswer(kNegoTransPub, {"a-1", "v-1"});
  auto set = env.Mp().Prepone(ev::Ev_MT_SetAnswer_Cmd);
  set.WithBody(0, U32(kRtcConnPub)).WithBody(2, NegoAnswerMedia({"a-1", "v-1"}));
  EXPECT_EQ(Conf().PubQueue(), (std::list<uint32_t>{kRtcPubSecond}));

  // With an unchanged fingerprint the transport is reused, so this offer goes straight to the
  // server and no TransportRsp is needed.
  MpOffer(kRtcConnPub, kNegoFingerPub);  // the second offer, same certificate
  EXPECT_EQ(Sent(emRtcConfSdpPubOffer), 2u);
  PubAnswer(kNegoTransPub, {"a-1", "v-2"});
  EXPECT_TRUE(Conf().PubQueue().empty());
  EXPECT_TRUE(Conf().SendMain());

  // An unpublish stops both answered streams on the next offer.
  Conf().UnPubMainCmd();
  env.Run();
  auto unpub = env.Mp().Prepone(ev::Ev_MT_UnPub_Cmd);
  unpub.WithBody(0, U32(kRtcConnPub)).WithBody(1, U32(mt::emMediaAV));
  // The flag falls when the unpublish starts, before the server has been told.
  EXPECT_FALSE(Conf().SendMain());
  MpOffer(kRtcConnPub, kNegoFingerPub);
  // While an unpublish is at the front, the bridge's next offer is the signal to send the stop and
  // is not passed on, which is why the count of publish offers stays at 2.
  ASSERT_EQ(Sent(emRtcConfPublishStop), 1u);
  const auto stop = LastSent(emRtcConfPublishStop).ids;
  ASSERT_NE(stop, nullptr);
  EXPECT_STREQ(stop->m_achTransportId, kNegoTransPub);
  ASSERT_EQ(stop->m_vStreamIds.size(), 2u);
  // The video entry was answered twice with different ids, v-1 and then v-2. Both are remembered
  // and stopped, so the first does not get lost when the second replaces it.
  EXPECT_STREQ(stop->m_vStreamIds[0].m_achStreamId, "v-1");
  EXPECT_STREQ(stop->m_vStreamIds[1].m_achStreamId, "v-2");
  EXPECT_EQ(Sent(emRtcConfSdpPubOffer), 2u);
  // Its answer ends the unpublish.
  PubAnswer(kNegoTransPub, {"a-1"});
  EXPECT_TRUE(Conf().PubQueue().empty());
}

// An empty id for the video refuses the publish. The entry for the second exchange goes too, since
// no further offer would be answered for it.
TEST_F(NegoTest, RefusedPublishEmptiesTheQueueAtOnce) {
  Start();
  PublishOffer();
  PubAnswer(kNegoTransPub, {"a-1", ""});
  EXPECT_TRUE(Conf().PubQueue().empty());
  EXPECT_FALSE(Conf().SendMain());
  // The bridge still gets the answer of a refused publish, which closes the exchange on its side.
  env.Mp().Prepone(ev::Ev_MT_SetAnswer_Cmd);

  // An ICE restart of nothing published asks for no offer and stays idle.
  MpIceRestart(kRtcConnPub);
  env.Mp().ExpectNone(ev::Ev_MT_GetOffer_Cmd);
  EXPECT_TRUE(Conf().PubQueue().empty());
  EXPECT_FALSE(Conf().SendMain());
}

// Two different drops: an id that belongs to no transport, and a known transport with no streams
// at all. Both leave the queue as it was, so a proper answer can still complete the publish.
TEST_F(NegoTest, PublishAnswerOfUnknownTransportIsDropped) {
  Start();
  PublishOffer();
  PubAnswer("tp-other", {"a-1", "v-1"});
  PubAnswer(kNegoTransPub, {});
  env.Mp().ExpectNone(ev::Ev_MT_SetAnswer_Cmd);
  EXPECT_EQ(Conf().PubQueue(), (std::list<uint32_t>{kRtcPubAudVid, kRtcPubSecond}));
}

TEST_F(NegoTest, IceRestartQueuedInAudioOnlyCallPasses) {
  // Must come before Start, because connecting begins the publish at once with the media chosen by
  // then. Without main video the queue has a single entry and no second exchange.
  env.Svc().Send(ev::Ev_Rtc_Close_MainVid_Cmd);
  env.Run();
  Start(mt::emMediaAudio);
  EXPECT_EQ(Conf().PubQueue(), (std::list<uint32_t>{kRtcPubAudio}));
  MpIceRestart(kRtcConnPub);  // behind the running publish: a plain publish
  Conf().UnPubMainCmd();
  EXPECT_EQ(Conf().PubQueue(), (std::list<uint32_t>{kRtcPubAudio, kRtcPubAudio, kRtcPubStop}));

  PublishOffer();
  // One answer moves the queue by two: the first publish is done, the second finds its stream
  // published and passes, and {audio, audio, stop} becomes {stop}.
  PubAnswer(kNegoTransPub, {"a-1"});
  // The queued publish finds the stream published and passes; the unpublish runs.
  env.Mp().ExpectNone(ev::Ev_MT_GetOffer_Cmd);
  auto unpub = env.Mp().Prepone(ev::Ev_MT_UnPub_Cmd);
  unpub.WithBody(1, U32(mt::emMediaAudio));
  EXPECT_EQ(Conf().PubQueue(), (std::list<uint32_t>{kRtcPubStop}));
}

// A queued publish that has become needless must take its second entry along. If that entry
// stayed, the queue would wait for an answer that nobody will send, and the unpublish behind it
// would not run.
TEST_F(NegoTest, QueuedAudioVideoPublishOfPublishedStreamSkipsItsSecondExchange) {
  Start();
  PublishOffer();
  MpIceRestart(kRtcConnPub);  // queued as 3, 5 behind the running 3, 5
  Conf().UnPubMainCmd();
  EXPECT_EQ(Conf().PubQueue(),
            (std::list<uint32_t>{kRtcPubAudVid, kRtcPubSecond, kRtcPubAudVid, kRtcPubSecond, kRtcPubStop}));
  PubAnswer(kNegoTransPub, {"a-1", "v-1"});
  // The bridge makes the second offer unasked, so the check below that no offer was requested
  // holds for both exchanges.
  MpOffer(kRtcConnPub, kNegoFingerPub);
  // Five entries become four with the first answer. This one removes the running second entry and
  // then the queued pair, so one remains.
  PubAnswer(kNegoTransPub, {"a-1", "v-2"});
  // No offer for the queued publish, no waiting for its second answer.
  env.Mp().ExpectNone(ev::Ev_MT_GetOffer_Cmd);
  env.Mp().Prepone(ev::Ev_MT_UnPub_Cmd);
  EXPECT_EQ(Conf().PubQueue(), (std::list<uint32_t>{kRtcPubStop}));
}

TEST_F(NegoTest, IceRestartOfPublishedMainAsksForAnIceOffer) {
  Start();
  // Both exchanges are finished first. While a publish is still running, the same request would be
  // queued as a plain publish instead of an ICE restart.
  PublishOffer();
  PubAnswer(kNegoTransPub, {"a-1", "v-1"});
  MpOffer(kRtcConnPub, kNegoFingerPub);
  PubAnswer(kNegoTransPub, {"a-1", "v-2"});
  env.Mp().Clear();

  MpIceRestart(kRtcConnPub);
  EXPECT_EQ(Conf().PubQueue(), (std::list<uint32_t>{kRtcPubIceRestart}));
  auto ask = env.Mp().Prepone(ev::Ev_MT_GetOffer_Cmd);
  ask.WithBody(0, U32(kRtcConnPub)).WithBody(2, Bool(true));
  MpOffer(kRtcConnPub, kNegoFingerPub, true);
  // Two offers came from the publish and this is the third. The fingerprint is unchanged, so the
  // restart keeps its transport, and a single exchange completes it.
  ASSERT_EQ(Sent(emRtcConfSdpPubOffer), 3u);
  EXPECT_EQ(LastSent(emRtcConfSdpPubOffer).sdp->m_bRestartIce, 1);
  PubAnswer(kNegoTransPub, {"a-1", "v-2"});
  EXPECT_TRUE(Conf().PubQueue().empty());
}

// Covers the receiving presentation connection, the end marker and a number beyond it, so the peer
// must be checked before it is used to pick a connection or a queue.
TEST_F(NegoTest, IceRestartOfOtherConnectionsDoesNothing) {
  Start();
  SubTransport();
  for (uint32_t peer : {kRtcConnAssSub, kRtcConnEnd, 99u}) {
    SCOPED_TRACE(peer);
    const size_t sends = env.Adp().Sends(kConf).size();
    MpIceRestart(peer);
    EXPECT_EQ(env.Adp().Sends(kConf).size(), sends);
    env.Mp().ExpectNothingElse();
    EXPECT_TRUE(Conf().AddStopQueue().empty());
    EXPECT_TRUE(Conf().AssPubQueue().empty());
    EXPECT_EQ(Conf().PubQueue(), (std::list<uint32_t>{kRtcPubAudVid, kRtcPubSecond}));
  }
}

// ---------------------------------------------------------------------------
// Subscribe offers and answers

TEST_F(NegoTest, SubscribeOffersReachTheBridgeOneByOne) {
  Start();
  SubTransport();
  StreamList(kNegoStreamListRsp, 1, Audio(3));
  ASSERT_EQ(Sent(emRtcConfSubscribe), 1u);
  EXPECT_EQ(LastSent(emRtcConfSubscribe).As<TRtcSubscribe>().m_wStreamNum, 3);
  // The counter holds how many server offers the running step still waits for: one for each
  // subscribed stream, here 3.
  EXPECT_EQ(Conf().AddStopNum(), 3);

  // All three arrive before the bridge has answered one, so they have to be kept in order. They
  // grow by one stream each, which lets the loop tell them apart by media count.
  SubOffer({"aud-0"});
  SubOffer({"aud-0", "aud-1"});
  SubOffer({"aud-0", "aud-1", "aud-2"});
  EXPECT_EQ(Conf().SubOfferQueue().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto offer = env.Mp().Prepone(ev::Ev_MT_SetOffer_Cmd);
    offer.WithBody(0, U32(kRtcConnSub)).WithBody(3, Bool(false));
    // Stops here if the offer is absent, because the next line reads its body.
    ASSERT_TRUE(offer.Found());
    EXPECT_EQ(offer.Msg().GetBody<mt::TRtcMedialist>(2)->media_size(), i + 1);
    env.Mp().ExpectNone(ev::Ev_MT_SetOffer_Cmd);  // the next waits for this answer
    // The step is not reported as done until the last expected answer: the message is absent on
    // each of the three passes and found after the loop.
    env.Svc().ExpectNone(ev::Ev_MT_RtcPlay_Ntf);
    MpAnswer({"aud-0"});
    EXPECT_EQ(Sent(emRtcConfSdpSubAnswer), static_cast<size_t>(i + 1));
  }
  const auto answer = LastSent(emRtcConfSdpSubAnswer).sdp;
  ASSERT_NE(answer, nullptr);
  EXPECT_STREQ(answer->m_achTransportId, kNegoTransSub);
  ASSERT_EQ(answer->m_vStreamExtras.size(), 1u);
  EXPECT_STREQ(answer->m_vStreamExtras[0].m_achStreamId, "aud-0");
  // The bridge's answer named no layers, and an unused layer slot is filled with 0xFF rather than
  // 0, since 0 is a real RTP payload type.
  EXPECT_EQ(answer->m_vStreamExtras[0].m_atRid[2].m_byPayloadType, 0xFF);
  EXPECT_EQ(Conf().AddStopNum(), 0);
  EXPECT_TRUE(Conf().SubOfferQueue().empty());
  EXPECT_TRUE(Conf().AddStopQueue().empty());
  auto done = env.Svc().Prepone(ev::Ev_MT_RtcPlay_Ntf);
  done.WithBody(1, Bool(true));
}

// The adapter releases the call with the bye: a stream list still on its
// way while the call hangs up asks the server for nothing, and is no fault.
TEST_F(NegoTest, StreamListWhileHangingUpSubscribesNothing) {
  Start();
  SubTransport();
  // The capture starts before the hang-up so that the line logged for the late stream list falls
  // inside it.
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/hangup.log");
  env.Svc().Send(ev::Ev_Mtpa_Hangup_Cmd, U32(1));
  env.Run();
  ASSERT_EQ(env.Adp().Sends(rtcsvctest::kCall, emRtcCallBye).size(), 1u);
  StreamList(kNegoStreamListRsp, 1, Audio(1));
  EXPECT_EQ(Sent(emRtcConfSubscribe), 0u);
  const std::string text = log.Finish();
  EXPECT_EQ(rtcsvctest::FrameCount(text, "[CMtRtcConfCtrl::SendConfMsg] the call is hanging up, subscribe(12) not sent"),
            1u)
      << text;
  // The unsent subscribe is logged, but not as an error.
  EXPECT_EQ(log.Errors(), "");
}

// The server's bye releases the call in the adapter before its disconnect
// reaches the service: the bridge's subscription answer that comes
// meanwhile cannot go out, and that is no fault. A failed send on a call the
// adapter still holds is one.
struct NegoSendFailCase {
  const char* what;
  int held;  // the adapter's answer whether it holds the call
  // Text that must be logged exactly once.
  const char* logged;
  // Whether the log must also hold error lines.
  bool error;
};

// NegoTest is already a gtest fixture, so just the parameter interface is added; it supplies
// GetParam.
class NegoSendFailTest : public NegoTest, public ::testing::WithParamInterface<NegoSendFailCase> {};

TEST_P(NegoSendFailTest, TheBridgesAnswerThatCannotGoOut) {
  const NegoSendFailCase& c = GetParam();
  Start();
  SubTransport();
  StreamList(kNegoStreamListRsp, 1, Audio(1));
  SubOffer({"aud-0"});
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/answer_fails.log");
  // Set after the stream list and the offer, so the subscribe has gone out normally and the next
  // send, the one made to fail, is the bridge's answer.
  env.Adp().FailNext("zrtSendConfCtrlMsg");
  // After a failed send the service asks the adapter whether it still holds the call: -1 means no
  // and 0 yes. That reply decides between a plain log line and an error, so it must be in place
  // before the answer is sent.
  env.Adp().FailNext("zrtCallGetAppHandle", c.held);
  MpAnswer({"aud-0"});
  const std::string text = log.Finish();
  EXPECT_EQ(rtcsvctest::FrameCount(text, c.logged), 1u) << text;
  EXPECT_EQ(log.Errors().empty(), !c.error) << log.Errors();
}

// Test names may not contain spaces, so they are made from the held value and not from the
// descriptive text.
INSTANTIATE_TEST_SUITE_P(
    Calls, NegoSendFailTest,
    ::testing::Values(NegoSendFailCase{"released by the server", -1,
                                       "[CMtRtcAdp::RtcSendConfCtrlMsg] the adapter holds no call", false},
                      NegoSendFailCase{"still held", 0, "[CMtRtcAdp::RtcSendConfCtrlMsg] send msg failed, msgid: 20",
                                       true}),
    [](const ::testing::TestParamInfo<NegoSendFailCase>& info) { return info.param.held == 0 ? "Held" : "Released"; });

TEST_F(NegoTest, EmptySubscribeOfferCountsAsAnswered) {
  Start();
  SubTransport();
  StreamList(kNegoStreamListRsp, 1, Audio(1));
  ASSERT_EQ(Conf().AddStopNum(), 1);
  // Takes the count from 1 to 0. The step then ends as after a real answer, with the same
  // notification, but the bridge is not troubled.
  SubOffer({}, "");
  EXPECT_EQ(Conf().AddStopNum(), 0);
  EXPECT_TRUE(Conf().AddStopQueue().empty());
  env.Mp().ExpectNone(ev::Ev_MT_SetOffer_Cmd);
  env.Svc().Prepone(ev::Ev_MT_RtcPlay_Ntf);

  // Another one while nothing is expected: the counter stays at 0.
  SubOffer({}, "");
  EXPECT_EQ(Conf().AddStopNum(), 0);
  env.Svc().ExpectNone(ev::Ev_MT_RtcPlay_Ntf);
  // And the next step still runs as it should.
  StreamList(kNegoStreamListNtf, 1, {{"aud-9", 1}});
  // Had the surplus offer pushed the count below 0, this step would not start from its own single
  // stream.
  EXPECT_EQ(Conf().AddStopNum(), 1);
  EXPECT_EQ(Sent(emRtcConfSubscribe), 2u);
}

TEST_F(NegoTest, BridgeWithoutAnswerAdvancesTheQueue) {
  Start();
  SubTransport();
  StreamList(kNegoStreamListRsp, 1, Audio(2));
  SubOffer({"aud-0"});
  SubOffer({"aud-1"});
  env.Mp().Prepone(ev::Ev_MT_SetOffer_Cmd);
  // A message with the peer alone means that the bridge has no answer. Nothing goes to the server,
  // but the offer counts as settled, 2 to 1, and the next one is handed over; otherwise one
  // failure would block the rest.
  env.Mp().Send(NegoMsg(ev::Ev_MT_GetAnswer_Ntf, U32(kRtcConnSub)));
  env.Run();
  EXPECT_EQ(Sent(emRtcConfSdpSubAnswer), 0u);
  EXPECT_EQ(Conf().AddStopNum(), 1);
  env.Mp().Prepone(ev::Ev_MT_SetOffer_Cmd);  // the second offer, as it was kept
  MpAnswer({"aud-1"});
  EXPECT_EQ(Conf().AddStopNum(), 0);
  EXPECT_TRUE(Conf().AddStopQueue().empty());

  // An answer nobody waits for is not sent.
  MpAnswer({"aud-1"});
  // Still the one answer sent before: with no offer open at the bridge there is nothing it could
  // belong to.
  EXPECT_EQ(Sent(emRtcConfSdpSubAnswer), 1u);
}

TEST_F(NegoTest, SubscribeOfferOfUnknownTransportIsDropped) {
  Start();
  SubTransport();
  StreamList(kNegoStreamListRsp, 1, Audio(1));
  ServerSdp(emRtcConfSdpSubOffer, "tp-other", {"aud-0"});
  env.Mp().ExpectNone(ev::Ev_MT_SetOffer_Cmd);
  EXPECT_TRUE(Conf().SubOfferQueue().empty());
  // The dropped offer does not count as the expected one, so the step goes on waiting.
  EXPECT_EQ(Conf().AddStopNum(), 1);
}

TEST_F(NegoTest, IceRestartOfReceiveConnection) {
  Start();
  SubTransport();
  // On this connection the server makes the offers, so the restart is requested from the server by
  // transport id, not from the bridge. It takes a place in the step queue and waits for one offer.
  MpIceRestart(kRtcConnSub);
  ASSERT_EQ(Sent(emRtcConfRestartIceReq), 1u);
  EXPECT_STREQ(LastSent(emRtcConfRestartIceReq).As<TRtcTransportId>().m_achTransportId, kNegoTransSub);
  EXPECT_EQ(Conf().AddStopNum(), 1);
  // The restart mark travels the whole way: 1 from the server, true to the bridge, true in its
  // answer, and 1 back to the server.
  ServerSdp(emRtcConfSdpSubOffer, kNegoTransSub, {"aud-0"}, "v=0\r\n", 1);
  auto offer = env.Mp().Prepone(ev::Ev_MT_SetOffer_Cmd);
  offer.WithBody(3, Bool(true));
  MpAnswer({"aud-0"}, true);
  EXPECT_EQ(LastSent(emRtcConfSdpSubAnswer).sdp->m_bRestartIce, 1);
  EXPECT_TRUE(Conf().AddStopQueue().empty());
}

// ---------------------------------------------------------------------------
// Subscription steps

TEST_F(NegoTest, AtMostEightAudioStreamsAreSubscribed) {
  Start();
  SubTransport();
  StreamList(kNegoStreamListRsp, 1, Audio(10));
  ASSERT_EQ(Sent(emRtcConfSubscribe), 1u);
  const TRtcSubscribe sub = LastSent(emRtcConfSubscribe).As<TRtcSubscribe>();
  // Ten streams were announced and the first eight taken, in list order.
  EXPECT_EQ(sub.m_wStreamNum, 8);
  EXPECT_EQ(sub.m_bSupportAudioRtx, 1);
  EXPECT_STREQ(sub.m_achTransportId, kNegoTransSub);
  EXPECT_STREQ(sub.m_atStream[0].m_achStreamId, "aud-0");
  EXPECT_EQ(sub.m_atStream[0].m_emPriority, 2);
  EXPECT_EQ(sub.m_atStream[0].m_byLayerNum, 0);
  EXPECT_EQ(Conf().SubAudio().size(), 8u);
  // One offer for each of the eight subscribed streams brings the count to 0 and ends the step, so
  // the stop that follows can run at once.
  for (int i = 0; i < 8; ++i) SubOffer({}, "");
  ASSERT_TRUE(Conf().AddStopQueue().empty());

  // One leaves: its stop goes out as a main stop; the next added audio
  // stream takes the free place.
  StreamList(kNegoStreamListNtf, 2, {{"aud-3", 1}});
  ASSERT_EQ(Sent(emRtcConfSubscribeStop), 1u);
  const auto stop = LastSent(emRtcConfSubscribeStop).ids;
  ASSERT_NE(stop, nullptr);
  ASSERT_EQ(stop->m_vStreamIds.size(), 1u);
  EXPECT_STREQ(stop->m_vStreamIds[0].m_achStreamId, "aud-3");
  EXPECT_EQ(Conf().AddStopQueue().front().m_emType, kRtcStepStop);
  EXPECT_EQ(Conf().AddStopNum(), 1);
  // A stop also waits for one server offer and the bridge's answer before it leaves the queue.
  SubOffer({"aud-0"});
  MpAnswer({"aud-0"});
  EXPECT_TRUE(Conf().AddStopQueue().empty());
  StreamList(kNegoStreamListNtf, 1, {{"aud-10", 1}, {"aud-11", 1}});
  ASSERT_EQ(Sent(emRtcConfSubscribe), 2u);
  const TRtcSubscribe more = LastSent(emRtcConfSubscribe).As<TRtcSubscribe>();
  // Seven streams remained after the stop, so of the two new ones just one fits: aud-10 comes
  // first in the list and aud-11 is left out.
  EXPECT_EQ(more.m_wStreamNum, 1);
  EXPECT_STREQ(more.m_atStream[0].m_achStreamId, "aud-10");
}

TEST_F(NegoTest, FailedSendKeepsTheStepAtTheFront) {
  Start();
  SubTransport();
  // Applies to the next send, so it has to be set right before the stream list that causes the
  // subscribe.
  env.Adp().FailNext("zrtSendConfCtrlMsg");
  StreamList(kNegoStreamListRsp, 1, Audio(2));
  EXPECT_EQ(Conf().AddStopQueue().size(), 1u);
  // Nothing reached the server, so no offer is expected; the step is kept all the same, so that it
  // is not lost.
  EXPECT_EQ(Conf().AddStopNum(), 0);
  // What comes next waits behind it.
  StreamList(kNegoStreamListNtf, 1, {{"aud-5", 1}});
  EXPECT_EQ(Conf().AddStopQueue().size(), 2u);
  // This one belongs to the first step; nothing has been sent for aud-5.
  EXPECT_EQ(Sent(emRtcConfSubscribe), 1u);
}

TEST_F(NegoTest, StepsOfPresentationReceiveReportTheState) {
  Start();
  SubTransport();
  struct Case {
    uint32_t type;
    bool recvDual;
  };
  for (const Case& c : {Case{kRtcStepSubDual, true}, Case{kRtcStepStopDual, false}}) {
    SCOPED_TRACE(c.type);
    // Both the subscribe and the stop part are filled, so the same item serves either type and the
    // type alone decides which message goes out. The counts at the end show one of each.
    TRtcAddStopItem item;
    item.m_emType = c.type;
    SetText(item.m_tSub.m_achTransportId, kNegoTransSub);
    item.m_tSub.m_wStreamNum = 1;
    SetText(item.m_tSub.m_atStream[0].m_achStreamId, "dual-1");
    SetText(item.m_tStop.m_achTransportId, kNegoTransSub);
    item.m_tStop.m_vStreamIds.push_back(TRtcStreamId{});
    SetText(item.m_tStop.m_vStreamIds[0].m_achStreamId, "dual-1");
    Conf().PushCheckAddStop(item);
    env.Run();
    EXPECT_EQ(Conf().AddStopNum(), 1);
    SubOffer({"dual-1"});
    // The state is reported when the server's offer arrives, before the bridge has answered it.
    auto state = env.Svc().Prepone(ev::Ev_Rtc_RecvAssState_Ntf);
    state.WithBody(0, U32(20)).WithBody(1, U32(c.recvDual ? 1 : 0));
    EXPECT_EQ(Conf().RecvDual(), c.recvDual);
    MpAnswer({"dual-1"});
    EXPECT_TRUE(Conf().AddStopQueue().empty());
  }
  EXPECT_EQ(Sent(emRtcConfSubscribe), 1u);
  EXPECT_EQ(Sent(emRtcConfSubscribeStop), 1u);
}

TEST_F(NegoTest, ChangeStepMovesOnWithoutAnswer) {
  Start();
  SubTransport();
  TRtcAddStopItem change;
  change.m_emType = kRtcStepChange;
  change.m_tSub.m_wStreamNum = 1;
  change.m_tSub.m_emSubType = 1;
  TRtcAddStopItem stop;
  stop.m_emType = kRtcStepStop;
  stop.m_tStop.m_vStreamIds.push_back(TRtcStreamId{});
  TRtcAddStopItem bad;
  bad.m_emType = 6;
  Conf().PushCheckAddStop(bad);  // an unknown step stays at the front
  Conf().PushCheckAddStop(change);
  // Neither step was sent: the queue is worked strictly from the front, so an entry that cannot
  // run holds back those behind it.
  EXPECT_EQ(Conf().AddStopQueue().size(), 2u);
  EXPECT_EQ(Sent(kNegoSubscribeChange), 0u);
  Conf().PopAddStoplist();  // connected: the unknown step leaves, the change runs
  // The change had left the queue once it was sent, so this stop finds the front free and runs. It
  // stays there because, unlike a change, it waits for an answer.
  Conf().PushCheckAddStop(stop);
  env.Run();
  EXPECT_EQ(Sent(kNegoSubscribeChange), 1u);
  EXPECT_EQ(Sent(emRtcConfSubscribeStop), 1u);
  EXPECT_EQ(Conf().AddStopQueue().size(), 1u);
  EXPECT_EQ(Conf().AddStopQueue().front().m_emType, kRtcStepStop);
}

// Uses an environment that is not connected. Popping there must leave both steps, the count and
// the notification alone, so steps queued early are still there when the call connects.
TEST(NegoStepsTest, PopWhileNotConnectedChangesNothing) {
  rtcsvctest::RtcEnv env;
  CMtRtcConfCtrl& conf = *env.Conf();
  TRtcAddStopItem item;
  item.m_emType = kRtcStepStop;
  item.m_tStop.m_vStreamIds.push_back(TRtcStreamId{});
  conf.PushCheckAddStop(item);
  conf.PushCheckAddStop(item);
  env.Run();
  // Compared with its own earlier value, so the test does not depend on what pushing before the
  // connection does to the count.
  const uint16_t num = conf.AddStopNum();
  conf.PopAddStoplist();
  env.Run();
  EXPECT_EQ(conf.AddStopQueue().size(), 2u);
  EXPECT_EQ(conf.AddStopNum(), num);
  env.Svc().ExpectNone(ev::Ev_MT_RtcPlay_Ntf);
}

TEST_F(NegoTest, RetryTimerRunsEveryThreeSecondsAndSendsNothingWhileIdle) {
  Start();
  SubTransport();
  const size_t sends = env.Adp().Sends(kConf).size();
  // Three periods, 9000 ms in all, pass with an empty step queue, so any send would come from the
  // timer itself.
  for (int i = 0; i < 3; ++i) env.Advance(3000);
  EXPECT_EQ(env.Adp().Sends(kConf).size(), sends);
  EXPECT_TRUE(Conf().AddStopQueue().empty());
}

// ---------------------------------------------------------------------------
// The presentation

class NegoAssTest : public NegoTest {
 protected:
  // With ice true the command asks to restart a presentation that is already running, not to begin
  // one.
  void OpenCmd(bool ice) {
    env.Svc().Send(NegoMsg(ev::Ev_Mtpa_OpenAssStream_Cmd, U32(mt::emPcStreamVidLab), Bool(ice)));
    env.Run();
  }
  void CloseCmd() {
    env.Svc().Send(ev::Ev_Mtpa_CloseStream_Cmd);
    env.Run();
  }
  // A presentation open through its transport: the offer sent, the command
  // waits for the answer.
  void OpenUntilAnswer() {
    OpenCmd(false);
    auto ask = env.Mp().Prepone(ev::Ev_MT_GetOffer_Cmd);
    // The presentation has its own connection, asks for video alone, and passes the stream label
    // on to the bridge.
    ask.WithBody(0, U32(kRtcConnAssPub)).WithBody(1, U32(mt::emMediaVideo)).WithBody(3, U32(mt::emPcStreamVidLab));
    MpOffer(kRtcConnAssPub, kNegoFingerPub);
    TransportRsp(kNegoTransAss, kNegoFingerPub);
    // The main publish has been asked for but not offered in these tests, so this is the first
    // publish offer. It also shows that the presentation does not wait for the main queue.
    ASSERT_EQ(Sent(emRtcConfSdpPubOffer), 1u);
    // Slides is what sets this offer apart from a main one, where it is 0.
    EXPECT_EQ(LastSent(emRtcConfSdpPubOffer).sdp->m_bSlides, 1);
    env.Mp().Clear();
  }
};

TEST_F(NegoAssTest, ForeignPresentationStopsOursUnlessACommandRuns) {
  Start();
  SubTransport();
  StreamList(kNegoStreamListRsp, 1, {});
  OpenUntilAnswer();
  // While the open is in progress a foreign presentation changes nothing.
  StreamList(kNegoStreamListNtf, 1, {{"dual-a", 4}});
  env.Mp().ExpectNone(ev::Ev_MT_UnPub_Cmd);
  EXPECT_TRUE(Conf().SendDual());

  // The answer with a stream id ends the open command. With the queue empty, the next foreign
  // presentation is free to act.
  PubAnswer(kNegoTransAss, {"ass-1"});
  auto on = env.Svc().Prepone(ev::Ev_Rtc_SendAssState_Ntf);
  on.WithBody(0, U32(20)).WithBody(1, U32(1));
  EXPECT_TRUE(Conf().AssPubQueue().empty());

  StreamList(kNegoStreamListNtf, 1, {{"dual-b", 4}});
  auto unpub = env.Mp().Prepone(ev::Ev_MT_UnPub_Cmd);
  unpub.WithBody(0, U32(kRtcConnAssPub)).WithBody(1, U32(mt::emMediaVideo));
  // Sending is over for the controller at once, but the command stays queued until the server has
  // answered the stop.
  EXPECT_FALSE(Conf().SendDual());
  EXPECT_EQ(Conf().AssPubQueue().size(), 1u);
  // The bridge's offer without the sender stops our stream.
  MpOffer(kRtcConnAssPub, kNegoFingerPub);
  ASSERT_EQ(Sent(emRtcConfPublishStop), 1u);
  const auto stop = LastSent(emRtcConfPublishStop).ids;
  EXPECT_STREQ(stop->m_achTransportId, kNegoTransAss);
  ASSERT_EQ(stop->m_vStreamIds.size(), 1u);
  EXPECT_STREQ(stop->m_vStreamIds[0].m_achStreamId, "ass-1");
  // This second answer ends the close: the notification now says 0 and the queue is empty.
  PubAnswer(kNegoTransAss, {"ass-1"});
  auto off = env.Svc().Prepone(ev::Ev_Rtc_SendAssState_Ntf);
  off.WithBody(1, U32(0));
  EXPECT_TRUE(Conf().AssPubQueue().empty());
}

TEST_F(NegoAssTest, OpenWithNothingToDoMovesToTheNextCommand) {
  Start();
  OpenUntilAnswer();
  OpenCmd(false);  // presenting already when its turn comes
  CloseCmd();
  // The running open, the second open and the close.
  EXPECT_EQ(Conf().AssPubQueue().size(), 3u);
  // The answer finishes the first open, the second finds the presentation running and passes, and
  // the close starts: 3 entries become 1.
  PubAnswer(kNegoTransAss, {"ass-1"});
  env.Mp().ExpectNone(ev::Ev_MT_GetOffer_Cmd);
  env.Mp().Prepone(ev::Ev_MT_UnPub_Cmd);
  EXPECT_EQ(Conf().AssPubQueue().size(), 1u);
  MpOffer(kRtcConnAssPub, kNegoFingerPub);
  PubAnswer(kNegoTransAss, {"ass-1"});
  EXPECT_TRUE(Conf().AssPubQueue().empty());

  // An ICE restart while not presenting only moves on.
  OpenCmd(true);
  env.Mp().ExpectNone(ev::Ev_MT_GetOffer_Cmd);
  EXPECT_TRUE(Conf().AssPubQueue().empty());
  EXPECT_FALSE(Conf().SendDual());
}

TEST_F(NegoAssTest, RefusedPresentationGivesTheHint) {
  Start();
  OpenUntilAnswer();
  // An empty stream id is a refusal, as on the main connection. Here the user gets a hint as well,
  // and the state is reported as off so that the terminal service does not go on showing a
  // presentation.
  PubAnswer(kNegoTransAss, {""});
  EXPECT_FALSE(Conf().SendDual());
  auto hint = env.Svc().Prepone(ev::Ev_Mtpa_Hint_Ntf);
  ASSERT_TRUE(hint.Found());
  EXPECT_EQ(hint.Msg().GetBody<mt::TSysHint>(0)->hint_code(), mt::emFailtoSendDual);
  auto off = env.Svc().Prepone(ev::Ev_Rtc_SendAssState_Ntf);
  off.WithBody(1, U32(0));
  EXPECT_TRUE(Conf().AssPubQueue().empty());
}

TEST_F(NegoAssTest, IceRestartOfPresentationOffersAgain) {
  Start();
  OpenUntilAnswer();
  PubAnswer(kNegoTransAss, {"ass-1"});
  // The bridge's request turns into a presentation command with the ICE mark. The label comes from
  // the earlier open, since the request names just the connection.
  MpIceRestart(kRtcConnAssPub);
  auto ask = env.Mp().Prepone(ev::Ev_MT_GetOffer_Cmd);
  ask.WithBody(0, U32(kRtcConnAssPub)).WithBody(2, Bool(true)).WithBody(3, U32(mt::emPcStreamVidLab));
  // The command stays queued until the bridge has offered and the server has answered.
  EXPECT_EQ(Conf().AssPubQueue().size(), 1u);
}

}  // namespace
