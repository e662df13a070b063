// The engine's peer connections on the real layer: selection, deletion, ICE
// failures, remote tracks offered by a second peer connection that plays the
// server, the fingerprint, and offers refused by the server.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "nego_support.h"

namespace {

using mtrtcmp::WebRTCHelper;
using negotest::Body;
using negotest::PostCapture;

// Runs the engine against a second, real peer connection that acts as the server. An offer goes
// from the server through the engine's serial queue, the answer comes back as a captured message,
// and Subscribe closes the round by giving that answer to the server. Results arrive on other
// threads, so the tests wait for a message, a delegate call or a log line, or flush the queue,
// before they read the engine's state.
class NegoPeerTest : public negotest::NegoEngineTest {
 protected:
  // The server's offer applied to receive connection `type` with the list,
  // and the engine's answer applied back; the answer's message.
  std::shared_ptr<CMtMsg> Subscribe(negotest::ServerPeer& server, const mt::TRtcMedialist& list,
                                    int32_t type = mtrtcmp::EmSub) {
    const std::string offer = server.Offer();
    // EXPECT followed by a return, because gtest's ASSERT macros work only in functions that
    // return void. Callers have to check the result for null.
    EXPECT_FALSE(offer.empty());
    if (offer.empty()) return nullptr;
    engine_->setOfferSessionDescription(offer.c_str(), type, &list, false);
    // Waits with the default time limit, since the answer is made asynchronously. The offer text
    // and the list stay alive during the wait.
    std::shared_ptr<CMtMsg> answer = posts_.Await(ev::Ev_MT_GetAnswer_Ntf);
    EXPECT_TRUE(answer);
    if (!answer || !Body<mt::TString>(answer, 1)) return nullptr;
    // Completes the exchange on the server's side too, so that the same server can make another
    // offer, as the track removal test needs.
    EXPECT_TRUE(server.SetAnswer(Body<mt::TString>(answer, 1)->value()));
    return answer;
  }

  PostCapture posts_;
};

TEST_F(NegoPeerTest, SelectionOfTheFourConnections) {
  Connect(2048);
  // 1 << 40 has zeros in its low 32 bits: cut down to 32 bits it would become 0 and select the
  // main send connection. The values -1 and 4 are the neighbours of the valid range 0 to 3.
  for (int64_t type : {int64_t{-1}, int64_t{4}, int64_t{5}, int64_t{1} << 40}) {
    SCOPED_TRACE(type);
    EXPECT_FALSE(engine_->selectPeerConnection(type));
    EXPECT_FALSE(engine_->selectOrCreatePeerConnection(type));
  }
  // Selecting alone does not create anything; a fresh call starts without connections.
  for (int64_t type = 0; type < 4; ++type) EXPECT_FALSE(engine_->selectPeerConnection(type)) << type;

  std::vector<std::shared_ptr<rtcf::PeerConnection>> made;
  for (int64_t type = 0; type < 4; ++type) {
    SCOPED_TRACE(type);
    std::shared_ptr<rtcf::PeerConnection> pc = engine_->selectOrCreatePeerConnection(type);
    ASSERT_TRUE(pc);
    // Asking again gives the same connection, and the lookup from pointer to number has to agree
    // with it.
    EXPECT_EQ(engine_->selectOrCreatePeerConnection(type), pc);
    EXPECT_EQ(engine_->selectPeerConnection(type), pc);
    EXPECT_EQ(engine_->selectPeerConnectionType(pc.get()), static_cast<uint32_t>(type));
    for (const auto& other : made) EXPECT_NE(other, pc);
    made.push_back(pc);
  }
  EXPECT_EQ(engine_->mainStreamReceivePeerConnection, made[1]);
  // EmConnEnd is the answer for a pointer that is none of the engine's connections, null included.
  EXPECT_EQ(engine_->selectPeerConnectionType(nullptr), mtrtcmp::EmConnEnd);

  engine_->deleteAllPeerConnection();
  for (int64_t type = 0; type < 4; ++type) {
    SCOPED_TRACE(type);
    EXPECT_FALSE(engine_->selectPeerConnection(type));
    // The vector still holds the connections, so the pointers are valid; they just no longer
    // belong to the engine.
    EXPECT_EQ(engine_->selectPeerConnectionType(made[type].get()), mtrtcmp::EmConnEnd);
  }
  // The next request makes a new one.
  std::shared_ptr<rtcf::PeerConnection> again = engine_->selectOrCreatePeerConnection(mtrtcmp::EmPub);
  ASSERT_TRUE(again);
  // made[0] is still alive, so a new connection cannot happen to get the same address and the
  // comparison is meaningful.
  EXPECT_NE(again, made[0]);
}

TEST_F(NegoPeerTest, IceFailureAsksForARestartOfThatConnection) {
  Connect(2048);
  std::shared_ptr<rtcf::PeerConnection> receive = engine_->selectOrCreatePeerConnection(mtrtcmp::EmSub);
  ASSERT_TRUE(receive);
  // The states that must not lead to a restart. kDisconnected is among them because ICE can
  // recover from it by itself; kFailed is the one that asks.
  for (rtcf::IceConnectionState state :
       {rtcf::IceConnectionState::kNew, rtcf::IceConnectionState::kChecking, rtcf::IceConnectionState::kConnected,
        rtcf::IceConnectionState::kCompleted, rtcf::IceConnectionState::kDisconnected,
        rtcf::IceConnectionState::kClosed}) {
    // The callback is called by hand, which gives each state without a network.
    engine_->didChangeIceConnectionState(*receive, state);
  }
  FlushSerial();
  EXPECT_TRUE(posts_.Names().empty());

  engine_->didChangeIceConnectionState(*receive, rtcf::IceConnectionState::kFailed);
  std::shared_ptr<CMtMsg> restart = posts_.Await(ev::Ev_MT_IceRestart_Req);
  ASSERT_TRUE(restart);
  ASSERT_TRUE(Body<mt::TU32>(restart, 0));
  // The callback gets the connection itself, not its number; 1 is found by looking the connection
  // up among the engine's four.
  EXPECT_EQ(Body<mt::TU32>(restart, 0)->value(), 1u);

  // A connection that is not one of the engine's: logged, nothing asked.
  engine_->deleteAllPeerConnection();
  // The test's own shared pointer keeps the connection alive after the engine has dropped it, so
  // the reference passed here is valid.
  engine_->didChangeIceConnectionState(*receive, rtcf::IceConnectionState::kFailed);
  FlushSerial();
  EXPECT_TRUE(posts_.Names().empty());
}

TEST_F(NegoPeerTest, RemoteTracksReachTheDelegateUnderTheirStreamIds) {
  Connect(2048);
  // Set before the subscription, so that the engine can pair the id with the track when the track
  // arrives; the pair is checked below through Assistant().
  engine_->initAssistantStreamId("stream-v");
  negotest::ServerPeer server;
  ASSERT_TRUE(server.ok());
  std::shared_ptr<rtcf::RtpSender> audioSender = server.AddAudio("server-a", "server-stream");
  std::shared_ptr<rtcf::RtpSender> videoSender = server.AddVideo("server-v", "server-stream");
  ASSERT_TRUE(audioSender && videoSender);

  // The server's audio section is mid "0", its video "1".
  const mt::TRtcMedialist list = mtrtcmptest::MakeMediaList({{"0", "stream-a"}, {"1", "stream-v"}});
  // The delegate must see the stream ids of the list, which are found by mid. The names the server
  // gave its tracks and its stream play no part in that.
  std::shared_ptr<CMtMsg> answer = Subscribe(server, list);
  ASSERT_TRUE(answer);
  EXPECT_EQ(Body<mt::TU32>(answer, 0)->value(), 1u);
  ASSERT_TRUE(Body<mt::TRtcMedialist>(answer, 2));
  EXPECT_EQ(Body<mt::TRtcMedialist>(answer, 2)->media_size(), 2);
  EXPECT_FALSE(Body<mt::TBOOL32>(answer, 3)->value());

  // The tracks are reported apart from the answer message, so having the answer does not mean that
  // they are there yet.
  ASSERT_TRUE(delegate_.WaitAudioTrack("stream-a"));
  ASSERT_TRUE(delegate_.WaitVideoTrack("stream-v"));
  std::shared_ptr<rtcf::AudioTrack> audio = delegate_.AudioTrack("stream-a");
  std::shared_ptr<rtcf::VideoTrack> video = delegate_.VideoTrack("stream-v");
  ASSERT_TRUE(audio && video);
  EXPECT_EQ(audio->kind(), "audio");
  EXPECT_EQ(video->kind(), "video");

  std::map<std::string, std::string> receivers = StreamReceiverMap();
  EXPECT_EQ(receivers.size(), 2u);
  EXPECT_EQ(receivers.count("stream-a"), 1u);
  EXPECT_EQ(receivers.count("stream-v"), 1u);
  // The two streams have to be tied to different receivers; with the same one, removing the video
  // would take the audio along.
  EXPECT_NE(receivers["stream-a"], receivers["stream-v"]);
  std::map<std::string, std::string> kinds = TrackKindMap();
  EXPECT_EQ(kinds[audio->trackId()], "audio");
  EXPECT_EQ(kinds[video->trackId()], "video");
  EXPECT_EQ(Assistant(), std::make_pair(std::string("stream-v"), video->trackId()));

  // The server stops sending video: the video removal, under its stream id.
  ASSERT_TRUE(server.pc().removeTrack(videoSender));
  // The list is unchanged and still names mid "1". The removal is recognised from the new offer,
  // and the stream id for the delegate is still found.
  ASSERT_TRUE(Subscribe(server, list));
  ASSERT_TRUE(delegate_.WaitRemoved("stream-v"));
  EXPECT_EQ(delegate_.RemovedVideo(), std::vector<std::string>{"stream-v"});
  EXPECT_TRUE(delegate_.RemovedAudio().empty());
  EXPECT_EQ(StreamReceiverMap().count("stream-v"), 0u);
  EXPECT_EQ(TrackKindMap().count(video->trackId()), 0u);
  // Both halves of the pair are cleared when the assistant's track goes, the stream id as well as
  // the track id.
  EXPECT_EQ(Assistant(), std::make_pair(std::string(), std::string()));

  // Then audio: the audio removal.
  ASSERT_TRUE(server.pc().removeTrack(audioSender));
  ASSERT_TRUE(Subscribe(server, list));
  ASSERT_TRUE(delegate_.WaitRemoved("stream-a"));
  EXPECT_EQ(delegate_.RemovedAudio(), std::vector<std::string>{"stream-a"});
  // The earlier video removal is not reported a second time by this round.
  EXPECT_EQ(delegate_.RemovedVideo(), std::vector<std::string>{"stream-v"});
  EXPECT_TRUE(StreamReceiverMap().empty());
}

TEST_F(NegoPeerTest, TrackOfAnUnmappedMidIsOnlyLogged) {
  Connect(2048);
  negotest::LogWaiter log;
  negotest::ServerPeer server;
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(server.AddAudio("server-a", "server-stream"));
  ASSERT_TRUE(server.AddVideo("server-v", "server-stream"));

  // The list leaves out mid "0", the audio section, though the offer contains it. The subscription
  // as a whole still succeeds and the video is delivered.
  ASSERT_TRUE(Subscribe(server, mtrtcmptest::MakeMediaList({{"1", "stream-v"}})));
  ASSERT_TRUE(delegate_.WaitVideoTrack("stream-v"));
  // The wait is needed because the arrival of the video says nothing about whether the audio track
  // has been handled yet.
  EXPECT_TRUE(log.WaitFor("this play does not contain mid:0"));
  // The unmapped track must not be passed on under an empty id either, as it would be in remote
  // node mode.
  EXPECT_FALSE(delegate_.AudioTrack(""));
  EXPECT_EQ(StreamReceiverMap().size(), 1u);
  // The kind of every received track is kept, mapped or not.
  EXPECT_EQ(TrackKindMap().size(), 2u);
}

// Also tells when the engine asks for a new play.
class NegoPlayAgainDelegate : public mtrtcmptest::TestDelegate {
 public:
  // The base class is called first so that its own handling still happens. A promise can be set
  // once; a second request would make set_value throw.
  void needRtcPlayAgain(mtrtcmp::WebRTCHelper& helper, bool again) override {
    mtrtcmptest::TestDelegate::needRtcPlayAgain(helper, again);
    asked_.set_value(again);
  }
  // May be called once per delegate, as get_future() throws the second time. The test takes the
  // future before the engine knows the delegate.
  std::future<bool> Asked() { return asked_.get_future(); }

 private:
  std::promise<bool> asked_;
};

TEST_F(NegoPeerTest, FingerPrintOfTheReceiveConnection) {
  Connect(2048);
  NegoPlayAgainDelegate playAgain;
  std::future<bool> asked = playAgain.Asked();
  engine_->setDelegate(&playAgain);
  // Set by hand to stand for a new play left pending by a role change. The fingerprint request is
  // what must release it.
  engine_->isCallDisconnectRoleChangedNeedRtcPlayAgain = true;
  engine_->getFingerPrint(mtrtcmp::EmSub);
  std::shared_ptr<CMtMsg> msg = posts_.Await(ev::Ev_MT_FingerPrint_Ntf);
  ASSERT_TRUE(msg);
  EXPECT_EQ(Body<mt::TU32>(msg, 0)->value(), 1u);
  const std::string fingerPrint = Body<mt::TString>(msg, 1)->value();
  // Colon-separated hex pairs of a SHA-256 digest, without the "sha-256 " mark.
  EXPECT_EQ(fingerPrint.size(), 32u * 3 - 1) << fingerPrint;
  EXPECT_EQ(fingerPrint.find("sha-256"), std::string::npos);
  EXPECT_EQ(fingerPrint[2], ':');
  // No connection existed before; asking for the fingerprint created the receive connection.
  ASSERT_TRUE(engine_->selectPeerConnection(mtrtcmp::EmSub));
  // The pending new play is asked for once.
  ASSERT_EQ(asked.wait_for(negotest::kNegoWait), std::future_status::ready);
  EXPECT_TRUE(asked.get());
  EXPECT_FALSE(engine_->isCallDisconnectRoleChangedNeedRtcPlayAgain);
  // playAgain is local to this test, so the fixture's delegate is put back before it is destroyed.
  engine_->setDelegate(&delegate_);
}

TEST_F(NegoPeerTest, AudioOnlyBandOffersAudio) {
  Connect(384);
  negotest::LogWaiter log;
  engine_->createOffer(mtrtcmp::EmPub, 1, false);
  std::shared_ptr<CMtMsg> msg = posts_.Await(ev::Ev_MT_GetOffer_Ntf);
  ASSERT_TRUE(msg);
  const std::string sdp = Body<mt::TString>(msg, 1)->value();
  // The offer reaches the log without its ICE password.
  const size_t pwd = sdp.find("a=ice-pwd:");
  ASSERT_NE(pwd, std::string::npos);
  // The mark "a=ice-pwd:" is 10 characters long. With the mark at 100 and the line end at 134, the
  // password is the 24 characters from 110 on.
  const std::string password = sdp.substr(pwd + 10, sdp.find("\r\n", pwd) - pwd - 10);
  // ICE asks for at least 22 characters. The check also rules out an empty password, which the
  // search further down would find in any text.
  ASSERT_GE(password.size(), 22u);
  const std::string text = log.Text();
  const size_t logged = text.find("createoffer sdp:");
  ASSERT_NE(logged, std::string::npos);
  // The logged SDP spans several lines, so the entry is cut at the next line that starts with
  // "MDL_" and not at the first line break. If none follows, substr stops at the end of the text.
  const std::string line = text.substr(logged, text.find("\nMDL_", logged) - logged);
  // The attribute stays in the log with its value taken out, so the line must still contain the
  // mark but not the password.
  EXPECT_NE(line.find("a=ice-pwd:"), std::string::npos);
  EXPECT_EQ(line.find(password), std::string::npos) << line;
  EXPECT_NE(sdp.find("m=audio"), std::string::npos);
  EXPECT_EQ(sdp.find("m=video"), std::string::npos);
  const mt::TRtcMedialist* list = Body<mt::TRtcMedialist>(msg, 2);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->media_size(), 1);
  // The list has its three layers even though the SDP has no video section. Their top is the band:
  // 384 * 1000 = 384000.
  ASSERT_EQ(list->media(0).ridlist_size(), 3);
  EXPECT_EQ(list->media(0).ridlist(2).bitrate(), 384000u);
  EXPECT_TRUE(engine_->mainSendAudioTrack);
  EXPECT_FALSE(engine_->mainSendVideoTrack);
}

TEST_F(NegoPeerTest, InRemoteNodeModeEveryTrackIsReported) {
  // The mode is switched on before the call is set up and the offer is applied.
  MtRtcMpConfig(1, 0, 0);  // the fixture sets it back
  Connect(2048);
  negotest::ServerPeer server;
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(server.AddAudio("server-a", "server-stream"));
  ASSERT_TRUE(server.AddVideo("server-v", "server-stream"));
  const std::string offer = server.Offer();
  ASSERT_FALSE(offer.empty());
  // An empty list maps no mid at all. In the normal mode the tracks would then be logged and
  // dropped; here both are delivered, under the empty id.
  const mt::TRtcMedialist none;
  engine_->setOfferSessionDescription(offer.c_str(), mtrtcmp::EmSub, &none, false);
  // The answer goes to the peer bridge as its server answer of connection 0.
  std::shared_ptr<CMtMsg> answer = posts_.Await(ev::Ev_MT_SetAnswer_Cmd);
  ASSERT_TRUE(answer);
  // The offer was applied to receive connection 1; mirrored, its answer belongs to send connection
  // 0 of the other node.
  EXPECT_EQ(Body<mt::TU32>(answer, 0)->value(), 0u);
  EXPECT_TRUE(delegate_.WaitAudioTrack(""));
  EXPECT_TRUE(delegate_.WaitVideoTrack(""));
}

// The main stream published at an audio-only band, then withdrawn: the
// answer to the withdrawing offer closes the connection left without track.
TEST_F(NegoPeerTest, UnpublishClosesTheSendConnection) {
  // At this band the connection carries an audio track alone, so that withdrawing it leaves
  // nothing to send.
  Connect(384);
  negotest::ServerPeer server;
  ASSERT_TRUE(server.ok());
  const mt::TRtcMedialist published = mtrtcmptest::MakeMediaList({{"0", "pub-a"}});

  engine_->createOffer(mtrtcmp::EmPub, 1, false);
  std::shared_ptr<CMtMsg> offer = posts_.Await(ev::Ev_MT_GetOffer_Ntf);
  ASSERT_TRUE(offer);
  std::string answer = server.Answer(Body<mt::TString>(offer, 1)->value());
  ASSERT_FALSE(answer.empty());
  negotest::LogWaiter log;
  engine_->setAnswerSessionDescription(answer.c_str(), mtrtcmp::EmPub, &published);
  // Applying an answer posts no message to wait for, so the log line marks its end. The count
  // matters: the same watcher later waits for the second such line, which the first cannot
  // satisfy.
  ASSERT_TRUE(log.WaitFor("setAnswerSessionDescription:0 done", 1));
  EXPECT_TRUE(engine_->isMainSendStreamVideoAudioSdpFinished);
  EXPECT_TRUE(engine_->selectPeerConnection(mtrtcmp::EmPub));

  // Takes the track off the connection and makes a new offer. The connection itself has to stay
  // until the answer to that offer has been applied, as the check below shows.
  engine_->clearSenders(mtrtcmp::EmPub);
  std::shared_ptr<CMtMsg> withdrawing = posts_.Await(ev::Ev_MT_GetOffer_Ntf);
  ASSERT_TRUE(withdrawing);
  EXPECT_EQ(Body<mt::TU32>(withdrawing, 0)->value(), 0u);
  EXPECT_FALSE(engine_->mainSendAudioTrack);
  ASSERT_TRUE(engine_->selectPeerConnection(mtrtcmp::EmPub));
  answer = server.Answer(Body<mt::TString>(withdrawing, 1)->value());
  ASSERT_FALSE(answer.empty());
  engine_->setAnswerSessionDescription(answer.c_str(), mtrtcmp::EmPub, &published);
  ASSERT_TRUE(log.WaitFor("setAnswerSessionDescription:0 done", 2));
  // The server's answer closed the connection. It is read after the second "done" line, since
  // closing is part of applying the answer.
  EXPECT_FALSE(engine_->selectPeerConnection(mtrtcmp::EmPub));
}

// The second stream withdrawn while the server's answer to its publish is
// still being applied (the desktop stops sharing as the answer comes): the
// applied answer finds the sender without its track, yet the withdrawing
// offer still goes out, so that the service can stop the publish.
TEST_F(NegoPeerTest, UnpublishDuringThePublishAnswerIsStillOffered) {
  Connect(2048);
  negotest::ServerPeer server;
  ASSERT_TRUE(server.ok());
  engine_->createOffer(mtrtcmp::EmAssPub, 1, false);
  std::shared_ptr<CMtMsg> offer = posts_.Await(ev::Ev_MT_GetOffer_Ntf);
  ASSERT_TRUE(offer);
  const std::string answer = server.Answer(Body<mt::TString>(offer, 1)->value());
  ASSERT_FALSE(answer.empty());
  const mt::TRtcMedialist published = mtrtcmptest::MakeMediaList({{"0", "slides-a"}});

  negotest::LogWaiter log;
  engine_->setAnswerSessionDescription(answer.c_str(), mtrtcmp::EmAssPub, &published);
  // Called straight after the answer, with no wait between them: the overlap is the point of the
  // test, and a wait here would turn it into the ordinary order.
  engine_->clearSenders(mtrtcmp::EmAssPub);
  // The answer still has to be processed to its end although its track is being withdrawn.
  ASSERT_TRUE(log.WaitFor("setAnswerSessionDescription:2 done", 1));
  std::shared_ptr<CMtMsg> withdrawing = posts_.Await(ev::Ev_MT_GetOffer_Ntf);
  ASSERT_TRUE(withdrawing) << "the withdrawing offer was lost";
  EXPECT_EQ(Body<mt::TU32>(withdrawing, 0)->value(), 2u);
  // Read after the withdrawing offer has arrived, when the track must already be gone.
  EXPECT_FALSE(engine_->secondSendVideoTrack);
}

TEST_F(NegoPeerTest, RefusedMainStreamClosesItsConnection) {
  Connect(2048);
  engine_->createOffer(mtrtcmp::EmPub, 1, false);
  std::shared_ptr<CMtMsg> offer = posts_.Await(ev::Ev_MT_GetOffer_Ntf);
  ASSERT_TRUE(offer);
  ASSERT_TRUE(engine_->selectPeerConnection(mtrtcmp::EmPub));
  // The offer message can arrive before the queued work has ended, so the queue is drained before
  // the engine's members are read.
  FlushSerial();
  EXPECT_TRUE(engine_->mainSendVideoTrack);

  // An entry with an empty stream id for the offered mid is how the refusal is expressed. The list
  // decides, so the SDP of the answer can be a bare stub.
  const mt::TRtcMedialist refused = mtrtcmptest::MakeMediaList({{"0", ""}});
  engine_->setAnswerSessionDescription("v=0\r\n", mtrtcmp::EmPub, &refused);
  FlushSerial();
  EXPECT_FALSE(engine_->selectPeerConnection(mtrtcmp::EmPub));
  EXPECT_FALSE(engine_->mainSendVideoTrack);
  // The transceiver is released along with the connection and the track, so a later publish does
  // not pick up one from a closed connection.
  EXPECT_FALSE(engine_->mainSendRtpTransceiver);
}

TEST_F(NegoPeerTest, SecondStreamOfferAndItsRefusal) {
  Connect(2048);
  engine_->createOffer(mtrtcmp::EmAssPub, 1, false);
  std::shared_ptr<CMtMsg> offer = posts_.Await(ev::Ev_MT_GetOffer_Ntf);
  ASSERT_TRUE(offer);
  EXPECT_EQ(Body<mt::TU32>(offer, 0)->value(), 2u);
  const mt::TRtcMedialist* list = Body<mt::TRtcMedialist>(offer, 2);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->media_size(), 1);
  EXPECT_EQ(list->media(0).mid(), "0");
  ASSERT_EQ(list->media(0).ridlist_size(), 1);
  EXPECT_EQ(list->media(0).ridlist(0).emres(), mt::emMtHD1080p1920x1080);
  // The same 819200 for a band of 2048 as in the message tests, here reached through a real offer
  // whose mid comes from the created SDP.
  EXPECT_EQ(list->media(0).ridlist(0).bitrate(), 819200u);
  FlushSerial();
  EXPECT_TRUE(engine_->secondSendVideoTrack);

  // The second stream is refused in the same way as the main stream, and the refusal must clear
  // its own connection and track.
  const mt::TRtcMedialist refused = mtrtcmptest::MakeMediaList({{"0", ""}});
  engine_->setAnswerSessionDescription("v=0\r\n", mtrtcmp::EmAssPub, &refused);
  FlushSerial();
  EXPECT_FALSE(engine_->selectPeerConnection(mtrtcmp::EmAssPub));
  EXPECT_FALSE(engine_->secondSendVideoTrack);
}

}  // namespace
