// The bridge's handlers: the call-state gate, the call notices, the bodies
// they read and the peer types they accept.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmp_fixture.h"
#include "mtrtcmpmsghandler.h"
#include "structagent.pb.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "webrtchelper.h"

namespace mtrtcmptest {
namespace {

// Sends bus messages to the bridge's handlers and judges the outcome by the lines logged, the
// engine's state, the statuses the delegate got and the messages the fake service received. Table
// rows pair an event with a function that makes its message and with the text it must log; a test
// sends a row, lets the bus run idle and only then reads the log. Gate tests send well-formed
// bodies outside a call, so only the call state can stop them. Body tests connect a call first, so
// only the bodies or the peer type can. Since a handler may log its line and still drop the
// message, the tables are followed by checks that no connection was made and no flag was set.
mt::TMTMediaCollectConfig BhCollect(bool start, uint32_t interval, const std::string& codec) {
  mt::TMTMediaCollectConfig cfg;
  cfg.set_start(start);
  cfg.set_interval(interval);
  cfg.set_codec(codec);
  return cfg;
}

// A message of the given name and bodies.
template <class... Bodies>
CMtMsg BhMsg(const std::string& name, const Bodies&... bodies) {
  // The fold adds the bodies from left to right, so argument order is body position: U32(3),
  // U32(2) in an offer request is read as type 3, media type 2. Without bodies the fold is empty
  // and the message carries only its name.
  CMtMsg msg;
  msg.SetMsgId(name);
  (msg.AddBody(bodies), ...);
  return msg;
}

// Whether every line holding `text` is exactly `text` + `ending`.
bool BhOnlyLinesOf(const BridgeLog& log, const std::string& text, const std::string& ending) {
  // A log without the text gives true, so a caller that needs the line to be there has to count it
  // as well.
  std::istringstream in(log.Text());
  std::string record;
  while (std::getline(in, record)) {
    const size_t at = record.find(text);
    if (at == std::string::npos) continue;
    // Compares from the match to the end of the line, so whatever the logger puts in front is
    // ignored. With the ending " isWebRTCCallDisconnected", a line that goes on with " type:0"
    // after the text makes the result false.
    if (record.compare(at, std::string::npos, text + ending) != 0) return false;
  }
  return true;
}

// Reads the four connection pointers under the engine's lock. The caller must not hold pcMutex
// already, because a std::mutex cannot be locked twice by one thread.
bool BhEngineUntouched(const mtrtcmp::WebRTCHelper& engine) {
  std::lock_guard<std::mutex> lock(engine.pcMutex);
  return !engine.isCallConnected() && !engine.mainStreamSendPeerConnection && !engine.mainStreamReceivePeerConnection &&
         !engine.secondStreamSendPeerConnection && !engine.secondStreamReceivePeerConnection;
}

// The gated events, each with bodies that would be taken after the call.
struct BhGatedRow {
  const char* name;
  const char* text;  // the handler's text
  // Called when the row is sent, so building the table creates no messages.
  std::function<CMtMsg()> make;
};

// The lambdas that need the media list capture it by value: they are called after this function
// has returned, when a reference to the local list would dangle.
std::vector<BhGatedRow> BhGatedRows() {
  const mt::TRtcMedialist list = MakeMediaList({{"0", "s1"}});
  return {
      {ev::Ev_MT_UnPub_Cmd, "mtrtcmp OnUnPub_Cmd",
       [] { return BhMsg(ev::Ev_MT_UnPub_Cmd, mtpbtest::U32(0), mtpbtest::U32(1)); }},
      {ev::Ev_MT_GetFingerPrint_Cmd, "mtrtcmp OnGetFingerPrint_Cmd",
       [] { return BhMsg(ev::Ev_MT_GetFingerPrint_Cmd, mtpbtest::U32(1)); }},
      {ev::Ev_MT_GetOffer_Cmd, "mtrtcmp OnGetOffer_Cmd",
       [] { return BhMsg(ev::Ev_MT_GetOffer_Cmd, mtpbtest::U32(0), mtpbtest::U32(1), mtpbtest::Bool(false)); }},
      {ev::Ev_MT_SetOffer_Cmd, "mtrtcmp OnSetOffer_Cmd",
       [list] { return BhMsg(ev::Ev_MT_SetOffer_Cmd, mtpbtest::U32(1), mtpbtest::Str("v=0\r\n"), list, mtpbtest::Bool(false)); }},
      {ev::Ev_MT_SetAnswer_Cmd, "mtrtcmp OnSetAnswer_Cmd",
       [list] { return BhMsg(ev::Ev_MT_SetAnswer_Cmd, mtpbtest::U32(0), mtpbtest::Str("v=0\r\n"), list); }},
      {ev::Ev_MT_SetIceCandidate_Cmd, "mtrtcmp OnSetIceCandidate_Cmd",
       [] {
         // Body order is peer type, mid, line index, candidate text; the handler's checks for
         // missing bodies follow the same order.
         return BhMsg(ev::Ev_MT_SetIceCandidate_Cmd,
                      mtpbtest::U32(0), mtpbtest::Str("0"), mtpbtest::U32(0), mtpbtest::Str("candidate:1 1 udp 1 127.0.0.1 9 typ host"));
       }},
      {ev::Ev_MT_CodecQuiet_Cmd, "mtrtcmp OnCodecQuiet_Cmd",
       [] { return BhMsg(ev::Ev_MT_CodecQuiet_Cmd, mtpbtest::Bool(true)); }},
      {ev::Ev_MT_CodecMute_Cmd, "mtrtcmp OnCodecMute_Cmd",
       [] { return BhMsg(ev::Ev_MT_CodecMute_Cmd, mtpbtest::Bool(true)); }},
      {ev::Ev_MT_Agent_RtcCodecStatistic_Req, "mtrtcmp OnCodecStatistic_Req",
       [] { return BhMsg(ev::Ev_MT_Agent_RtcCodecStatistic_Req); }},
      {ev::Ev_MT_RtcFlowCtrl_Cmd, "mtrtcmp OnRtcFlowCtrl_Cmd",
       [] { return BhMsg(ev::Ev_MT_RtcFlowCtrl_Cmd, mtpbtest::Str("s1"), mtpbtest::Bool(true)); }},
      {ev::Ev_MT_SetMediaCollectConfig_Cmd, "mtrtcmp OnSetMediaCollectConfig_Cmd",
       [] { return BhMsg(ev::Ev_MT_SetMediaCollectConfig_Cmd, BhCollect(true, 5, "enc")); }},
  };
}

class BridgeGateTest : public BridgeTest {};

// One log serves all rows. That works because the handler texts differ, so the gate line of an
// earlier row does not count towards a later one.
TEST_F(BridgeGateTest, GatedEventsBeforeTheCallOnlyLog) {
  BridgeLog log;
  for (const BhGatedRow& row : BhGatedRows()) {
    SCOPED_TRACE(row.name);
    bridge_.Send(row.make());
    bridge_.Bus().RunUntilIdle();
    // One gate line, under the bridge's module, and nothing else.
    EXPECT_EQ(log.CountLines(std::string(row.text) + " isWebRTCCallDisconnected"), 1u) << log.Text();
    // The count alone would also pass if a handler logged the gate line and then carried on; this
    // rejects any further line with the handler's text.
    EXPECT_TRUE(BhOnlyLinesOf(log, row.text, " isWebRTCCallDisconnected")) << log.Text();
  }
  auto engine = bridge_.Engine();
  ASSERT_TRUE(engine);
  EXPECT_TRUE(BhEngineUntouched(*engine));
  // The quiet and mute rows both send true, so a flag still false shows that the command stopped
  // at the gate.
  EXPECT_FALSE(engine->isMute);
  EXPECT_FALSE(engine->isQuiet);
  EXPECT_TRUE(bridge_.Delegate().Statuses().empty());
  // Offer and fingerprint requests are answered during a call, so silence at the service shows
  // that neither request got through.
  bridge_.Service().ExpectNothingElse();
}

// Follows the status through one call: 0 on connecting, 2 on a disconnect with reason 63, which
// leaves the call up, and 1 on a disconnect with reason 1, which ends it.
TEST_F(BridgeGateTest, GatedAgainAfterTheCallEndsButNotAfterARoleChange) {
  BridgeLog log;
  bridge_.SendCallConnected(1024);
  ASSERT_TRUE(bridge_.WaitCallConnected());
  EXPECT_TRUE(bridge_.Delegate().WaitStatus(0));

  // A role change keeps the call: the commands still reach the engine.
  bridge_.SendCallDisconnected(63);
  bridge_.Bus().RunUntilIdle();
  EXPECT_TRUE(log.HasLine("mtrtcmp OnCallDisconnected_Ntf reason type:63")) << log.Text();
  EXPECT_TRUE(bridge_.Delegate().WaitStatus(2));
  // After reason 63 both hold at once: the call still counts as connected and the role-change flag
  // is set. Code that looks only at the disconnect notice would get this wrong.
  EXPECT_TRUE(bridge_.Engine()->isCallConnected());
  EXPECT_TRUE(bridge_.Engine()->isCallDisconnectRoleChanged.load());
  bridge_.Send(BhMsg(ev::Ev_MT_CodecMute_Cmd, mtpbtest::Bool(true)));
  bridge_.Bus().RunUntilIdle();
  EXPECT_TRUE(log.HasLine("mtrtcmp OnCodecMute_Cmd")) << log.Text();
  // Has to come before the offer request below, which writes a gate line into this same log.
  EXPECT_FALSE(log.Has("isWebRTCCallDisconnected"));

  // Any other reason ends it.
  bridge_.SendCallDisconnected(1);
  // The request must not be sent before the engine has left the call, or it could still find the
  // gate open.
  ASSERT_TRUE(bridge_.WaitCallDisconnected());
  EXPECT_TRUE(bridge_.Delegate().WaitStatus(1));
  bridge_.SendGetOffer(0, 1);
  bridge_.Bus().RunUntilIdle();
  EXPECT_TRUE(log.HasLine("mtrtcmp OnGetOffer_Cmd isWebRTCCallDisconnected")) << log.Text();
  // A handler that passes the gate logs the values it read, such as type:0 mediaType:1; their
  // absence shows it returned before that.
  EXPECT_FALSE(log.Has("mtrtcmp OnGetOffer_Cmd type:"));
}

class BridgeCallTest : public BridgeTest {};

// Three notices that must not start a call: another protocol, no body, and a number where the call
// record belongs. The handler logs its line for all three, hence the count of 3, but takes none of
// them.
TEST_F(BridgeCallTest, CallOfAnotherProtocolLeavesTheEngineUntouched) {
  BridgeLog log;
  bridge_.SendCallConnected(1024, 1 /* not emrtc */);
  bridge_.Send(BhMsg(ev::Ev_Mtpa_CallConnected_Ntf));  // no body
  bridge_.Send(BhMsg(ev::Ev_Mtpa_CallConnected_Ntf, mtpbtest::U32(5)));  // a body of another type
  bridge_.Bus().RunUntilIdle();
  EXPECT_EQ(log.CountLines("mtrtcmp OnCallConnected_Ntf"), 3u) << log.Text();
  EXPECT_TRUE(BhEngineUntouched(*bridge_.Engine()));
  // The first notice carried a band of 1024; 0 shows that the band is not stored when the protocol
  // is refused.
  EXPECT_EQ(bridge_.Engine()->meetingBand(), 0u);
  EXPECT_TRUE(bridge_.Delegate().Statuses().empty());
}

// The band is read only after the wait for the connected state, since the notice is handled by the
// bridge and not inside the send.
TEST_F(BridgeCallTest, RtcCallConnectsAtItsBand) {
  bridge_.SendCallConnected(2048);
  ASSERT_TRUE(bridge_.WaitCallConnected());
  EXPECT_EQ(bridge_.Engine()->meetingBand(), 2048u);
  EXPECT_TRUE(bridge_.Delegate().WaitStatus(0));
}

TEST_F(BridgeCallTest, DisconnectOfAnotherProtocolIsLoggedAndIgnored) {
  BridgeLog log;
  bridge_.SendCallConnected(1024);
  ASSERT_TRUE(bridge_.WaitCallConnected());
  // The reason is 1 here and in the notice further down; only the protocol differs, 2 against 5,
  // so the protocol alone decides whether the call ends.
  bridge_.SendCallDisconnected(1, 2 /* not emrtc */);
  bridge_.Bus().RunUntilIdle();
  EXPECT_TRUE(log.HasLine("mtrtcmp OnCallDisconnected_Ntf")) << log.Text();
  EXPECT_TRUE(log.HasLine("mtrtcmp OnCallDisconnected_Ntf ptProtocol!=emrtc")) << log.Text();
  EXPECT_TRUE(bridge_.Engine()->isCallConnected());

  // The RTC protocol, or none at all, disconnects.
  bridge_.SendCallDisconnected(1, 5);
  ASSERT_TRUE(bridge_.WaitCallDisconnected());
  EXPECT_TRUE(bridge_.Delegate().WaitStatus(1));
}

// An empty notice counts as an ordinary end of the call: status 1 and no role-change flag, unlike
// reason 63, which gives status 2 and keeps the call.
TEST_F(BridgeCallTest, DisconnectWithoutProtocolOrReasonEndsTheCall) {
  bridge_.SendCallConnected(1024);
  ASSERT_TRUE(bridge_.WaitCallConnected());
  bridge_.Send(BhMsg(ev::Ev_Mtpa_CallDisconnected_Ntf));
  ASSERT_TRUE(bridge_.WaitCallDisconnected());
  EXPECT_TRUE(bridge_.Delegate().WaitStatus(1));
  EXPECT_FALSE(bridge_.Engine()->isCallDisconnectRoleChanged.load());
}

// ---- bodies and peer types, within a call

struct BhBodyRow {
  // Names the row in a failure message; the event name would not do, since several rows send the
  // same event.
  const char* what;
  std::function<CMtMsg()> make;
  const char* line;  // the line it logs before it stops
};

// Connects a call before each test, so the gate is open and a message that gets dropped was
// dropped for its bodies or its peer type.
class BridgeBodyTest : public BridgeTest {
 protected:
  void SetUp() override {
    bridge_.SendCallConnected(1024);
    // A fatal failure in SetUp makes gtest skip the test body, so no row is judged against a
    // closed gate.
    ASSERT_TRUE(bridge_.WaitCallConnected());
  }

  // Sends each row's message and expects its line once.
  void SendEachAndExpectItsLine(const std::vector<BhBodyRow>& rows) {
    for (const BhBodyRow& row : rows) {
      SCOPED_TRACE(row.what);
      // A log per row, made before the send, keeps lines of earlier rows out of the count.
      BridgeLog log;
      bridge_.Send(row.make());
      bridge_.Bus().RunUntilIdle();
      EXPECT_EQ(log.CountLines(row.line), 1u) << log.Text();
    }
  }
};


// Handlers read their bodies in order and stop at the first one they cannot use, and a body of the
// wrong type counts as missing: a fingerprint type sent as the text 1 logs ptPeerType==null. The
// candidate rows add one body at a time, which moves the stop from ptSdpmid to ptSdpLine to ptSdp.
TEST_F(BridgeBodyTest, MissingOrMistypedBodiesAreLoggedAndDropped) {
  const mt::TRtcMedialist list = MakeMediaList({{"0", "s1"}});
  const std::vector<BhBodyRow> rows = {
      {"unpub without type", [] { return BhMsg(ev::Ev_MT_UnPub_Cmd); }, "mtrtcmp OnUnPub_Cmd ptPeerType==null"},
      {"fingerprint type as text", [] { return BhMsg(ev::Ev_MT_GetFingerPrint_Cmd, mtpbtest::Str("1")); },
       "mtrtcmp OnGetFingerPrint_Cmd ptPeerType==null"},
      {"offer request type as text", [] { return BhMsg(ev::Ev_MT_GetOffer_Cmd, mtpbtest::Str("0"), mtpbtest::U32(1)); },
       "mtrtcmp OnGetOffer_Cmd ptPeerType==null"},
      {"offer request without media type", [] { return BhMsg(ev::Ev_MT_GetOffer_Cmd, mtpbtest::U32(0)); },
       "mtrtcmp OnGetOffer_Cmd ptMediaType==null"},
      {"server offer without sdp", [] { return BhMsg(ev::Ev_MT_SetOffer_Cmd, mtpbtest::U32(1)); },
       "mtrtcmp OnSetOffer_Cmd ptStr==null"},
      {"server offer without list", [] { return BhMsg(ev::Ev_MT_SetOffer_Cmd, mtpbtest::U32(1), mtpbtest::Str("v=0\r\n")); },
       "mtrtcmp OnSetOffer_Cmd ptRtcMedialist==null"},
      {"answer with sdp as number", [] { return BhMsg(ev::Ev_MT_SetAnswer_Cmd, mtpbtest::U32(0), mtpbtest::U32(7)); },
       "mtrtcmp OnSetAnswer_Cmd ptStr==null"},
      {"candidate without mid", [] { return BhMsg(ev::Ev_MT_SetIceCandidate_Cmd, mtpbtest::U32(0)); },
       "mtrtcmp OnSetIceCandidate_Cmd ptSdpmid==null"},
      {"candidate without index",
       [] { return BhMsg(ev::Ev_MT_SetIceCandidate_Cmd, mtpbtest::U32(0), mtpbtest::Str("0")); },
       "mtrtcmp OnSetIceCandidate_Cmd ptSdpLine==null"},
      {"candidate without text",
       [] { return BhMsg(ev::Ev_MT_SetIceCandidate_Cmd, mtpbtest::U32(0), mtpbtest::Str("0"), mtpbtest::U32(0)); },
       "mtrtcmp OnSetIceCandidate_Cmd ptSdp==null"},
      {"quiet without flag", [] { return BhMsg(ev::Ev_MT_CodecQuiet_Cmd); }, "mtrtcmp OnCodecQuiet_Cmd ptOn==null"},
      {"mute flag as number", [] { return BhMsg(ev::Ev_MT_CodecMute_Cmd, mtpbtest::U32(1)); },
       "mtrtcmp OnCodecMute_Cmd ptOn==null"},
      {"media collect without config", [] { return BhMsg(ev::Ev_MT_SetMediaCollectConfig_Cmd); },
       "mtrtcmp OnSetMediaCollectConfig_Cmd ptMediaCollectCfg==null"},
      {"flow control without stream", [] { return BhMsg(ev::Ev_MT_RtcFlowCtrl_Cmd); },
       "mtrtcmp OnRtcFlowCtrl_Cmd ptStreamid==null"},
      {"flow control without flag", [] { return BhMsg(ev::Ev_MT_RtcFlowCtrl_Cmd, mtpbtest::Str("s1")); },
       "mtrtcmp OnRtcFlowCtrl_Cmd ptSend==null"},
  };
  SendEachAndExpectItsLine(rows);
  auto engine = bridge_.Engine();
  std::lock_guard<std::mutex> lock(engine->pcMutex);
  EXPECT_FALSE(engine->mainStreamSendPeerConnection);
  EXPECT_FALSE(engine->mainStreamReceivePeerConnection);
  // The mute row sent the number 1 and not a boolean; a flag still false shows that the number was
  // not taken as true.
  EXPECT_FALSE(engine->isMute);
  EXPECT_FALSE(engine->isQuiet);
}

// Types 0 and 2 are the sending connections, 1 and 3 the receiving ones. Offer requests, answers
// and unpublishing belong to the sending side, server offers and fingerprints to the receiving
// side, and 4 is no connection at all. The expected lines are the ordinary ones with the values
// read, so the drop itself is proved by the checks after the table.
TEST_F(BridgeBodyTest, PeerTypesOutsideTheAcceptedSetAreLoggedAndDropped) {
  const mt::TRtcMedialist list = MakeMediaList({{"0", "s1"}});
  const std::vector<BhBodyRow> rows = {
      {"offer request for receive 1", [] { return BhMsg(ev::Ev_MT_GetOffer_Cmd, mtpbtest::U32(1), mtpbtest::U32(1)); },
       "mtrtcmp OnGetOffer_Cmd type:1 mediaType:1 iceRestart:0"},
      {"offer request for receive 3", [] { return BhMsg(ev::Ev_MT_GetOffer_Cmd, mtpbtest::U32(3), mtpbtest::U32(2), mtpbtest::Bool(true)); },
       "mtrtcmp OnGetOffer_Cmd type:3 mediaType:2 iceRestart:1"},
      {"server offer for send 0",
       [list] { return BhMsg(ev::Ev_MT_SetOffer_Cmd, mtpbtest::U32(0), mtpbtest::Str("v=0\r\n"), list); },
       "mtrtcmp OnSetOffer_Cmd type:0"},
      {"server offer for send 2",
       [list] { return BhMsg(ev::Ev_MT_SetOffer_Cmd, mtpbtest::U32(2), mtpbtest::Str("v=0\r\n"), list); },
       "mtrtcmp OnSetOffer_Cmd type:2"},
      {"fingerprint of send 0", [] { return BhMsg(ev::Ev_MT_GetFingerPrint_Cmd, mtpbtest::U32(0)); },
       "mtrtcmp OnGetFingerPrint_Cmd type:0"},
      {"fingerprint of send 2", [] { return BhMsg(ev::Ev_MT_GetFingerPrint_Cmd, mtpbtest::U32(2)); },
       "mtrtcmp OnGetFingerPrint_Cmd type:2"},
      {"unpublish receive 1", [] { return BhMsg(ev::Ev_MT_UnPub_Cmd, mtpbtest::U32(1), mtpbtest::U32(1)); },
       "mtrtcmp OnUnPub_Cmd type:1"},
      {"answer for receive 3",
       [list] { return BhMsg(ev::Ev_MT_SetAnswer_Cmd, mtpbtest::U32(3), mtpbtest::Str("v=0\r\n"), list); },
       "mtrtcmp OnSetAnswer_Cmd type:3"},
      {"candidate of connection 4",
       [] { return BhMsg(ev::Ev_MT_SetIceCandidate_Cmd, mtpbtest::U32(4), mtpbtest::Str("0"), mtpbtest::U32(0), mtpbtest::Str("c")); },
       "mtrtcmp OnSetIceCandidate_Cmd type:4"},
  };
  SendEachAndExpectItsLine(rows);
  auto engine = bridge_.Engine();
  {
    // The lock is confined to this block, so the test does not hold it while it waits for the
    // fingerprint below; engine work that needs the lock would otherwise be stuck.
    std::lock_guard<std::mutex> lock(engine->pcMutex);
    EXPECT_FALSE(engine->mainStreamSendPeerConnection);
    EXPECT_FALSE(engine->mainStreamReceivePeerConnection);
    EXPECT_FALSE(engine->secondStreamSendPeerConnection);
    EXPECT_FALSE(engine->secondStreamReceivePeerConnection);
  }
  // Whatever the engine would have sent for them would come before the
  // answer to an accepted request.
  bridge_.SendGetFingerPrint(1);
  auto fingerPrint = bridge_.AwaitFingerPrint();
  ASSERT_TRUE(fingerPrint);
  EXPECT_EQ(fingerPrint->type, 1u);
  // The one expected answer has been taken by now, so anything left over would be a reply to a row
  // that should have been dropped.
  bridge_.Service().ExpectNothingElse();
}

TEST_F(BridgeBodyTest, OfferRequestWithoutRestartFlagIsNoRestart) {
  BridgeLog log;
  // The nullopt leaves the restart body out of the message. Unlike the type and media type bodies,
  // this one is optional: its absence is logged and read as 0, and the offer is still made.
  bridge_.SendGetOffer(0, 2 /* emMediaAudio */, std::nullopt);
  auto offer = bridge_.AwaitGetOffer();
  ASSERT_TRUE(offer);
  EXPECT_TRUE(log.HasLine("mtrtcmp OnGetOffer_Cmd iceRestart==null")) << log.Text();
  EXPECT_TRUE(log.HasLine("mtrtcmp OnGetOffer_Cmd type:0 mediaType:2 iceRestart:0")) << log.Text();
  EXPECT_EQ(offer->type, 0u);
  EXPECT_FALSE(offer->iceRestart);
  // Audio only: no video section.
  EXPECT_NE(offer->sdp.find("m=audio"), std::string::npos) << offer->sdp;
  // Media type 2 must give an offer with an audio section alone, so the test looks for the section
  // that should be missing as well as for the one that should be there.
  EXPECT_EQ(offer->sdp.find("m=video"), std::string::npos) << offer->sdp;
}

TEST_F(BridgeBodyTest, MediaTypeZeroAsksForVideo) {
  BridgeLog log;
  bridge_.SendGetOffer(0, 0);
  auto offer = bridge_.AwaitGetOffer();
  ASSERT_TRUE(offer);
  EXPECT_TRUE(log.HasLine("mtrtcmp OnGetOffer_Cmd type:0 mediaType:0 iceRestart:0")) << log.Text();
  // Only the video section is checked: 0 is logged as it came, yet the offer is built with video.
  EXPECT_NE(offer->sdp.find("m=video"), std::string::npos) << offer->sdp;
}

TEST_F(BridgeBodyTest, ServerOfferWithoutRestartFlagAndAnswerWithoutListAreApplied) {
  // The engine's own send connection plays the server's counterpart: its
  // offer goes to the receive connection, whose answer comes back.
  bridge_.SendGetOffer(0, 2);
  auto offer = bridge_.AwaitGetOffer();
  ASSERT_TRUE(offer);
  // An empty list would leave the loop below with nothing to copy, and the server offer would go
  // out without any stream ids.
  ASSERT_GT(offer->list.media_size(), 0) << offer->sdp;

  BridgeLog log;
  mt::TRtcMedialist list;
  // Plays the server's list: the mids stay those of the offer, so that entries match its sections,
  // and stream ids are made from them, mid 0 giving s-0.
  for (const mt::TRtcMedia& media : offer->list.media()) {
    mt::TRtcMedia* entry = list.add_media();
    entry->set_mid(media.mid());
    entry->set_streamid("s-" + media.mid());
  }
  // Goes to receiving connection 1 with the SDP that sending connection 0 produced; the restart
  // flag is left out and must count as false.
  bridge_.SendSetOffer(1, offer->sdp, &list, std::nullopt);
  auto answer = bridge_.AwaitGetAnswer();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(log.HasLine("mtrtcmp OnSetOffer_Cmd type:1")) << log.Text();
  EXPECT_TRUE(log.HasLine("mtrtcmp OnSetOffer_Cmd ptIceRestart==null")) << log.Text();
  EXPECT_EQ(answer->type, 1u);
  EXPECT_FALSE(answer->iceRestart);

  // Closes the loop: the answer of connection 1 becomes the remote description of connection 0. It
  // can only follow the offer and answer above, and the nullptr leaves the media list out.
  bridge_.SendSetAnswer(0, answer->sdp, nullptr);
  auto engine = bridge_.Engine();
  // The answer is applied some time after the handler has logged its line, so the bus is kept
  // running and the state polled until it holds or kBridgeWait is over.
  const bool applied = bridge_.Bus().RunUntil(
      [&] {
        // The connection is taken under the engine's lock and asked without
        // it: the question is a blocking call to the signalling thread, whose
        // callbacks take that lock.
        std::shared_ptr<rtcf::PeerConnection> pc;
        {
          std::lock_guard<std::mutex> lock(engine->pcMutex);
          pc = engine->mainStreamSendPeerConnection;
        }
        // A connection that is not there yet counts as not applied, and the polling goes on. The
        // shared pointer copied above keeps the connection alive although the lock has been
        // released.
        return pc && pc->remoteDescription().has_value();
      },
      kBridgeWait);
  EXPECT_TRUE(applied) << "the answer without a list was not applied";
  EXPECT_TRUE(log.HasLine("mtrtcmp OnSetAnswer_Cmd type:0")) << log.Text();
  EXPECT_TRUE(log.HasLine("mtrtcmp OnSetAnswer_Cmd ptMedialist==null")) << log.Text();
}

TEST_F(BridgeBodyTest, MediaCollectLogsItsValues) {
  BridgeLog log;
  bridge_.Send(BhMsg(ev::Ev_MT_SetMediaCollectConfig_Cmd, BhCollect(true, 5, "dec")));
  bridge_.Bus().RunUntilIdle();
  EXPECT_EQ(log.CountLines("mtrtcmp OnSetMediaCollectConfig_Cmd"), 1u) << log.Text();
  // Together with the count before it, this says that the handler's single line is the one with
  // the values; true is written as 1.
  EXPECT_EQ(log.CountLines("mtrtcmp OnSetMediaCollectConfig_Cmd isStartCollect:1 interval:5"), 1u) << log.Text();
}

TEST_F(BridgeBodyTest, FlowControlAndMuteReachTheEngine) {
  BridgeLog log;
  bridge_.SendFlowCtrl("s1", true);
  bridge_.Send(BhMsg(ev::Ev_MT_CodecMute_Cmd, mtpbtest::Bool(true)));
  bridge_.Bus().RunUntilIdle();
  EXPECT_TRUE(log.HasLine("mtrtcmp OnRtcFlowCtrl_Cmd isSend:1")) << log.Text();
  EXPECT_TRUE(log.HasLine("mtrtcmp OnCodecMute_Cmd")) << log.Text();
  // The log line only shows that the handler was reached, so the engine's flag is polled for a
  // while rather than read once.
  EXPECT_TRUE(bridge_.Bus().RunUntil([&] { return bridge_.Engine()->isMute; }, kBridgeWait));
}

TEST(BridgeCodecKindTest, CodecTextsMapToKinds) {
  // The match is exact and case matters: only enc gives 0 and only dec gives 1. Everything else
  // falls to 2, including ENC, the empty text and encdec, which merely begins with enc.
  const struct {
    const char* codec;
    int32_t kind;
  } rows[] = {{"enc", 0}, {"dec", 1}, {"both", 2}, {"", 2}, {"ENC", 2}, {"encdec", 2}};
  for (const auto& row : rows) EXPECT_EQ(mtrtcmp::MtRtcMpCodecKind(row.codec), row.kind) << '"' << row.codec << '"';
}

// ---- the events the call state does not gate

TEST_F(BridgeCallTest, UngatedEventsLogTheirLineBeforeAnyCall) {
  // These events are sent without bodies and before any call, and still have to log their line.
  // The trailing blanks are part of the expected texts.
  const struct {
    const char* name;
    const char* line;
  } rows[] = {
      {ev::Ev_MT_SetStunAddr_Cmd, "mtrtcmp OnSetStunAddr_Cmd"},
      {ev::Ev_MT_Agent_GetCameraList_Cmd, "mtrtcmp OnGetCameraList_Cmd "},
      {ev::Ev_MT_Agent_UpgradeVidCapDevList_Cmd, "mtrtcmp OnUpdateCameraList_Cmd "},
      {ev::Ev_MT_Agent_GetMicphoneList_Cmd, "mtrtcmp OnGetMicphoneList_Cmd "},
      {ev::Ev_MT_Agent_UpgradeAudCapDevList_Cmd, "mtrtcmp OnUpgradeAudCapDevList_Cmd "},
      {ev::Ev_MT_Agent_ReportDevicePerformance_Req, "mtrtcmp OnReportDevicePerformance_Req "},
      {ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req, "mtrtcmp OnDiagnoseGetMTRunTime_Req "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    BridgeLog log;
    bridge_.Send(BhMsg(row.name));
    bridge_.Bus().RunUntilIdle();
    EXPECT_EQ(log.CountLines(row.line), 1u) << log.Text();
    // The log is new for this row, so the missing gate text shows that this event did not pass
    // through the call-state check.
    EXPECT_FALSE(log.Has("isWebRTCCallDisconnected"));
  }
  EXPECT_TRUE(BhEngineUntouched(*bridge_.Engine()));
}

}  // namespace
}  // namespace mtrtcmptest
