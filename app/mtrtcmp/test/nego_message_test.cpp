// What the engine's negotiation sends back and what it takes from the
// server's media lists: the bodies of the offers, answers, fingerprints,
// candidates and ICE restart requests; the translation of a server offer's
// list; refused offers and answers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nego_support.h"

namespace {

using mtrtcmp::WebRTCHelper;
using negotest::Body;
using negotest::PostCapture;
using namespace std::chrono_literals;

// Wraps the text as an offer, as NegoAnswer does for an answer; the type chosen here decides which
// message the engine posts. The text goes out as it is, so a stub such as "sdp" will do for the
// main stream, while a second stream offer needs real m= and a=mid lines because its media list is
// read from them.
rtcf::SessionDescription NegoOffer(const std::string& sdp) {
  return {rtcf::SessionDescription::Type::kOffer, sdp};
}
rtcf::SessionDescription NegoAnswer(const std::string& sdp) {
  return {rtcf::SessionDescription::Type::kAnswer, sdp};
}

// A list of n entries "m<i>" -> "s<i>".
mt::TRtcMedialist NegoLongList(int n) {
  // Mids and stream ids count up from 0 and are distinct, so a map built from the list has n
  // entries: n = 255 ends with "m254" -> "s254", and n = 0 gives an empty list.
  mt::TRtcMedialist list;
  for (int i = 0; i < n; ++i) {
    mt::TRtcMedia* media = list.add_media();
    media->set_mid("m" + std::to_string(i));
    media->set_streamid("s" + std::to_string(i));
  }
  return list;
}

// The tests call the engine directly and look at what it posted. A wait of 0ms finds a message
// only if it was posted before the call returned, so the tests that use it also require those
// sends to be synchronous. Work that goes through the call's serial queue needs FlushSerial()
// before its results are checked.
class NegoMessageTest : public negotest::NegoEngineTest {
 protected:
  // Await takes the message it returns out of the capture: a second wait for the same event gives
  // the next message, and an empty Names() at the end of a test means that nothing else was
  // posted.
  PostCapture posts_;
};

// One expected layer. The bitrate is in bit/s while the band of the case is in kbit/s, so a band
// of 384 corresponds to 384000 here.
struct NegoLayerRow {
  const char* rid;
  mt::EmMtResolution res;
  uint32_t bitrate;
};
// The rows go from the smallest layer to the largest, and each doubles the width and height of the
// one before: 320x180, 640x360, 1280x720, or 480x270, 960x540, 1920x1080 at 4096.
struct NegoMainOfferCase {
  uint32_t band;
  NegoLayerRow layers[3];
};

TEST_F(NegoMessageTest, MainOfferListFollowsTheBand) {
  // At 2048 and 4096 the layers get 100, 250 and 600 bit/s per unit of band: 2048 gives 204800,
  // 512000 and 1228800. At 1024 the top is still 1024 * 600 = 614400, but the lower two stay at
  // 120000 and 300000, above the 102400 and 256000 of those shares. At 384 and 512 the top layer
  // equals the whole band.
  const NegoMainOfferCase cases[] = {
      // Audio only: the top layer is the band when the plan has none.
      {384, {{"0", mt::emMt320x180, 120000}, {"1", mt::emMt640x360, 300000}, {"2", mt::emMtHD720p1280x720, 384000}}},
      {512, {{"0", mt::emMt320x180, 120000}, {"1", mt::emMt640x360, 300000}, {"2", mt::emMtHD720p1280x720, 512000}}},
      {1024, {{"0", mt::emMt320x180, 120000}, {"1", mt::emMt640x360, 300000}, {"2", mt::emMtHD720p1280x720, 614400}}},
      {2048,
       {{"0", mt::emMt320x180, 204800}, {"1", mt::emMt640x360, 512000}, {"2", mt::emMtHD720p1280x720, 1228800}}},
      {4096,
       {{"0", mt::emMt480x270, 409600}, {"1", mt::emMt960x540, 1024000}, {"2", mt::emMtHD1080p1920x1080, 2457600}}},
  };
  for (const NegoMainOfferCase& c : cases) {
    SCOPED_TRACE(c.band);
    // The layers come from the plan and not from the caller, who passes no list here, so the plan
    // has to be set before the offer is sent.
    UsePlan(c.band);
    engine_->sendSessionDescription(NegoOffer("v=0\r\n"), mtrtcmp::EmPub, nullptr, false, false);
    std::shared_ptr<CMtMsg> msg = posts_.Await(ev::Ev_MT_GetOffer_Ntf, 0ms);
    ASSERT_TRUE(msg);
    // The bodies of an offer have a fixed order: connection number, SDP, media list, restart flag.
    // The checks below read them by index.
    ASSERT_EQ(msg->GetBodyCount(), 4u);
    EXPECT_EQ(Body<mt::TU32>(msg, 0)->value(), 0u);
    EXPECT_EQ(Body<mt::TString>(msg, 1)->value(), "v=0\r\n");
    EXPECT_FALSE(Body<mt::TBOOL32>(msg, 3)->value());
    const mt::TRtcMedialist* list = Body<mt::TRtcMedialist>(msg, 2);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->media_size(), 1);
    EXPECT_EQ(list->media(0).mid(), "0");
    // ASSERT leaves the test on a wrong count, which keeps the loop below from indexing past the
    // end of the layers.
    ASSERT_EQ(list->media(0).ridlist_size(), 3);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(list->media(0).ridlist(i).rid(), c.layers[i].rid);
      EXPECT_EQ(list->media(0).ridlist(i).emres(), c.layers[i].res);
      EXPECT_EQ(list->media(0).ridlist(i).bitrate(), c.layers[i].bitrate);
    }
  }
}

TEST_F(NegoMessageTest, OfferWithAudioAddedHasASecondMediaWithoutLayers) {
  UsePlan(2048);
  // The two flags are independent. The first comes back as the fourth body, as the answer test
  // shows with true, false; the second adds the audio entry. With false, false the list has one
  // media, with true, true it has two.
  engine_->sendSessionDescription(NegoOffer("sdp"), mtrtcmp::EmPub, nullptr, true, true);
  std::shared_ptr<CMtMsg> msg = posts_.Await(ev::Ev_MT_GetOffer_Ntf, 0ms);
  ASSERT_TRUE(msg);
  const mt::TRtcMedialist* list = Body<mt::TRtcMedialist>(msg, 2);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->media_size(), 2);
  EXPECT_EQ(list->media(0).mid(), "0");
  EXPECT_EQ(list->media(1).mid(), "1");
  // Simulcast layers belong to the video entry; the audio entry is listed by its mid alone.
  EXPECT_EQ(list->media(1).ridlist_size(), 0);
  EXPECT_TRUE(Body<mt::TBOOL32>(msg, 3)->value());
}

TEST_F(NegoMessageTest, SecondStreamOfferListsEveryMid) {
  UsePlan(2048);
  // The mids 0 and 4 are not consecutive, so the expected list can only come from reading the
  // a=mid lines, not from counting the sections.
  const std::string sdp = "v=0\r\nm=video 9 X 96\r\na=mid:0\r\nm=video 9 X 96\r\na=mid:4\r\n";
  engine_->sendSessionDescription(NegoOffer(sdp), mtrtcmp::EmAssPub, nullptr, false, false);
  std::shared_ptr<CMtMsg> msg = posts_.Await(ev::Ev_MT_GetOffer_Ntf, 0ms);
  ASSERT_TRUE(msg);
  EXPECT_EQ(Body<mt::TU32>(msg, 0)->value(), 2u);
  const mt::TRtcMedialist* list = Body<mt::TRtcMedialist>(msg, 2);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->media_size(), 2);
  // With a band of 2048 the second stream may use 2048 * 400 = 819200 bit/s. Together with the
  // main stream's top layer of 1228800 that makes 2048000, the whole band.
  const uint32_t secondMax = engine_->encodingParametersData()->secondStreamEncodingParametersMaxBitrate;
  EXPECT_EQ(secondMax, 819200u);
  const char* mids[] = {"0", "4"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list->media(i).mid(), mids[i]);
    // The second stream is sent without simulcast: each mid gets a single layer "0" at full
    // resolution, and each is given the full maximum rather than a share of it.
    ASSERT_EQ(list->media(i).ridlist_size(), 1);
    EXPECT_EQ(list->media(i).ridlist(0).rid(), "0");
    EXPECT_EQ(list->media(i).ridlist(0).emres(), mt::emMtHD1080p1920x1080);
    EXPECT_EQ(list->media(i).ridlist(0).bitrate(), secondMax);
  }
}

TEST_F(NegoMessageTest, OffersThatAreNotSent) {
  negotest::LogWaiter log;
  UsePlan(2048);
  // This text has a mid but no m= line, so there is no section to list and the offer is dropped
  // with a log line. The next two are dropped because of their connection: one only receives, the
  // other is the end marker and no connection at all.
  engine_->sendSessionDescription(NegoOffer("v=0\r\na=mid:0\r\n"), mtrtcmp::EmAssPub, nullptr, false, false);
  engine_->sendSessionDescription(NegoOffer("v=0\r\n"), mtrtcmp::EmSub, nullptr, false, false);
  engine_->sendSessionDescription(NegoOffer("v=0\r\n"), mtrtcmp::EmConnEnd, nullptr, false, false);
  EXPECT_TRUE(posts_.Names().empty());
  EXPECT_TRUE(log.Has("error sdp does not contain m="));
}

TEST_F(NegoMessageTest, AnswerCarriesItsListAndRestartFlag) {
  // The list is handed over with std::move, so the engine owns it from the call on and the test
  // reads it back from the message. Unlike an offer's list, it is sent as given and not worked out
  // from the plan.
  auto list = std::make_unique<mt::TRtcMedialist>(mtrtcmptest::MakeMediaList({{"0", "a"}, {"1", "v"}}));
  engine_->sendSessionDescription(NegoAnswer("answer"), mtrtcmp::EmSub, std::move(list), true, false);
  std::shared_ptr<CMtMsg> msg = posts_.Await(ev::Ev_MT_GetAnswer_Ntf, 0ms);
  ASSERT_TRUE(msg);
  ASSERT_EQ(msg->GetBodyCount(), 4u);
  EXPECT_EQ(Body<mt::TU32>(msg, 0)->value(), 1u);
  EXPECT_EQ(Body<mt::TString>(msg, 1)->value(), "answer");
  ASSERT_TRUE(Body<mt::TRtcMedialist>(msg, 2));
  EXPECT_EQ(Body<mt::TRtcMedialist>(msg, 2)->media_size(), 2);
  EXPECT_EQ(Body<mt::TRtcMedialist>(msg, 2)->media(1).streamid(), "v");
  EXPECT_TRUE(Body<mt::TBOOL32>(msg, 3)->value());

  // Without a list the message still has its third body, an empty list, so a receiver can read it
  // by index without a special case.
  engine_->sendSessionDescription(NegoAnswer("answer"), mtrtcmp::EmAssSub, nullptr, false, false);
  msg = posts_.Await(ev::Ev_MT_GetAnswer_Ntf, 0ms);
  ASSERT_TRUE(msg);
  EXPECT_EQ(Body<mt::TU32>(msg, 0)->value(), 3u);
  ASSERT_TRUE(Body<mt::TRtcMedialist>(msg, 2));
  EXPECT_EQ(Body<mt::TRtcMedialist>(msg, 2)->media_size(), 0);
}

TEST_F(NegoMessageTest, FingerPrintCandidateAndRestartBodies) {
  negotest::LogWaiter log;
  // A null fingerprint is logged and nothing is posted; the empty Names() at the end of the test
  // covers this call too.
  engine_->sendFingerPrint(nullptr, 1);
  EXPECT_TRUE(log.Has("sendFingerPrint error:fingerPrint=nil"));
  const std::string fingerPrint = "AB:CD";
  engine_->sendFingerPrint(&fingerPrint, 3);
  std::shared_ptr<CMtMsg> msg = posts_.Await(ev::Ev_MT_FingerPrint_Ntf, 0ms);
  ASSERT_TRUE(msg);
  ASSERT_EQ(msg->GetBodyCount(), 2u);
  EXPECT_EQ(Body<mt::TU32>(msg, 0)->value(), 3u);
  EXPECT_EQ(Body<mt::TString>(msg, 1)->value(), "AB:CD");

  rtcf::IceCandidate candidate;
  candidate.sdp = "candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host";
  candidate.sdpMLineIndex = 1;
  candidate.sdpMid = "1";
  engine_->sendGenerateIceCandidate(candidate, 1);
  msg = posts_.Await(ev::Ev_MT_IceCandidate_Ntf, 0ms);
  ASSERT_TRUE(msg);
  // The order is connection number, mid, m-line index, candidate text.
  ASSERT_EQ(msg->GetBodyCount(), 4u);
  EXPECT_EQ(Body<mt::TU32>(msg, 0)->value(), 1u);
  EXPECT_EQ(Body<mt::TString>(msg, 1)->value(), "1");
  EXPECT_EQ(Body<mt::TU32>(msg, 2)->value(), 1u);
  EXPECT_EQ(Body<mt::TString>(msg, 3)->value(), candidate.sdp);
  // Both numbers lie outside the four connections, one just past the end and one below zero, and
  // neither candidate may be posted.
  engine_->sendGenerateIceCandidate(candidate, mtrtcmp::EmConnEnd);
  engine_->sendGenerateIceCandidate(candidate, -1);

  engine_->sendIceRestart(1);
  msg = posts_.Await(ev::Ev_MT_IceRestart_Req, 0ms);
  ASSERT_TRUE(msg);
  ASSERT_EQ(msg->GetBodyCount(), 1u);
  EXPECT_EQ(Body<mt::TU32>(msg, 0)->value(), 1u);
  EXPECT_TRUE(posts_.Names().empty());
}

TEST_F(NegoMessageTest, RemoteNodeMirrorsTheConnection) {
  // In this mode the engine posts the commands a server would send, so that another node can apply
  // them directly. The connection number is mirrored within its pair, 0 with 1 and 2 with 3,
  // because what one side sends the other receives.
  MtRtcMpConfig(1, 0, 0);  // the fixture sets it back
  engine_->sendSessionDescription(NegoOffer("offer"), mtrtcmp::EmPub, nullptr, false, false);
  std::shared_ptr<CMtMsg> msg = posts_.Await(ev::Ev_MT_SetOffer_Cmd, 0ms);
  ASSERT_TRUE(msg);
  // The commands have three bodies: there is no restart flag, and the list is present but empty.
  ASSERT_EQ(msg->GetBodyCount(), 3u);
  EXPECT_EQ(Body<mt::TU32>(msg, 0)->value(), 1u);
  EXPECT_EQ(Body<mt::TString>(msg, 1)->value(), "offer");
  ASSERT_TRUE(Body<mt::TRtcMedialist>(msg, 2));
  EXPECT_EQ(Body<mt::TRtcMedialist>(msg, 2)->media_size(), 0);

  // Connection 3 becomes 2. The entry and the restart flag given here do not reach the command:
  // its list is empty and there is no fourth body.
  engine_->sendSessionDescription(NegoAnswer("answer"), mtrtcmp::EmAssSub,
                                  std::make_unique<mt::TRtcMedialist>(mtrtcmptest::MakeMediaList({{"0", "s"}})),
                                  true, false);
  msg = posts_.Await(ev::Ev_MT_SetAnswer_Cmd, 0ms);
  ASSERT_TRUE(msg);
  ASSERT_EQ(msg->GetBodyCount(), 3u);
  EXPECT_EQ(Body<mt::TU32>(msg, 0)->value(), 2u);
  EXPECT_EQ(Body<mt::TRtcMedialist>(msg, 2)->media_size(), 0);

  // An offer of a receive connection and an answer of a send connection go nowhere.
  engine_->sendSessionDescription(NegoOffer("offer"), mtrtcmp::EmSub, nullptr, false, false);
  engine_->sendSessionDescription(NegoAnswer("answer"), mtrtcmp::EmPub, nullptr, false, false);

  rtcf::IceCandidate candidate;
  candidate.sdp = "candidate:x";
  candidate.sdpMid = "0";
  // Connection 2 becomes 3 for candidates as well, while 4 below has no mirror and posts nothing.
  engine_->sendGenerateIceCandidate(candidate, 2);
  msg = posts_.Await(ev::Ev_MT_SetIceCandidate_Cmd, 0ms);
  ASSERT_TRUE(msg);
  EXPECT_EQ(Body<mt::TU32>(msg, 0)->value(), 3u);
  engine_->sendGenerateIceCandidate(candidate, 4);
  EXPECT_TRUE(posts_.Names().empty());
}

TEST_F(NegoMessageTest, TranslateLaterMidWinsAndBothAreKept) {
  negotest::LogWaiter log;
  // Mid "0" comes twice on purpose, to tell the map, which holds one stream per mid, from the
  // output list, which holds every accepted entry.
  mt::TRtcMedialist from = mtrtcmptest::MakeMediaList({{"0", "first"}, {"1", "video"}, {"0", "second"}});
  from.add_media()->set_streamid("no-mid");   // skipped
  from.add_media()->set_mid("no-stream-id");  // skipped
  from.add_media()->set_mid("\xff\xfe");      // not UTF-8: skipped
  // Index 5 is the entry with the invalid mid: three come from MakeMediaList, then one without mid
  // and one without stream id. Giving it a stream id leaves its mid as the sole reason to skip it.
  from.mutable_media(5)->set_streamid("s");
  mt::TRtcMedia* withLayers = from.add_media();
  withLayers->set_mid("2");
  withLayers->set_streamid("layered");
  withLayers->add_ridlist()->set_rid("0");
  mt::TRtcMedia* accented = from.add_media();  // UTF-8 beyond ASCII is text
  accented->set_mid("\xc3\xa9");
  accented->set_streamid("accent");

  mt::TRtcMedialist to;
  {
    // translateRtcMedialist is called with midCondition held, the mutex that guards the mid maps.
    // The braces release it before MidMap() is called.
    std::lock_guard<std::mutex> lock(engine_->midCondition);
    engine_->translateRtcMedialist(from, &to);
  }
  EXPECT_EQ(MidMap(), (std::map<std::string, std::string>{
                          {"0", "second"}, {"1", "video"}, {"2", "layered"}, {"\xc3\xa9", "accent"}}));
  // Eight entries went in and three were skipped. The five left have four distinct mids, hence the
  // map of four above.
  ASSERT_EQ(to.media_size(), 5);
  const std::pair<const char*, const char*> kept[] = {
      {"0", "first"}, {"1", "video"}, {"0", "second"}, {"2", "layered"}, {"\xc3\xa9", "accent"}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(to.media(i).mid(), kept[i].first);
    EXPECT_EQ(to.media(i).streamid(), kept[i].second);
    // The layers are not carried over, not even for the entry "layered" that came with one.
    EXPECT_EQ(to.media(i).ridlist_size(), 0);
  }
  EXPECT_TRUE(log.Has("error TRtcMedia mid==nil"));
  EXPECT_TRUE(log.Has("error TRtcMedia streamid==nil"));
  EXPECT_TRUE(log.Has("translateRtcMedialist rtcMedialist mid:0,streamid:second"));
}

TEST_F(NegoMessageTest, TranslateTakesEveryEntryUpTo255AndRefusesLongerLists) {
  mt::TRtcMedialist to;
  {
    // The refused list goes first, while the output and the map are still empty, so that the
    // checks show it left no partial result. 255 is the last accepted length.
    std::lock_guard<std::mutex> lock(engine_->midCondition);
    engine_->translateRtcMedialist(NegoLongList(256), &to);
  }
  EXPECT_EQ(to.media_size(), 0);
  EXPECT_TRUE(MidMap().empty());
  {
    std::lock_guard<std::mutex> lock(engine_->midCondition);
    engine_->translateRtcMedialist(NegoLongList(255), &to);
  }
  EXPECT_EQ(to.media_size(), 255);
  EXPECT_EQ(MidMap().size(), 255u);
  EXPECT_EQ(MidMap().at("m254"), "s254");
}

// A row holds the arguments of one call and the log line it must cause. When withList is false a
// null pointer is passed and listLength has no effect on the call.
struct NegoRefusedOfferCase {
  const char* name;
  const char* sdp;
  bool withList;
  int listLength;
  int32_t type;
  const char* log;
};

TEST_F(NegoMessageTest, IncompleteOrBadServerOffersApplyNothing) {
  // Without a call the engine stops at its missing queue and would not get as far as the argument
  // checks tested here.
  Connect(2048);
  // Each row spoils one argument and keeps the others valid, so the log line shows which check
  // refused the offer.
  const NegoRefusedOfferCase cases[] = {
      {"no sdp", nullptr, true, 1, 1, "setOfferSessionDescription:sdp==null"},
      {"empty sdp", "", true, 1, 1, "setOfferSessionDescription:sdp.length==0"},
      {"no list", "v=0\r\n", false, 0, 1, "setOfferSessionDescription:rtcMedialist==null"},
      {"send connection", "v=0\r\n", true, 1, 0, "setOfferSessionDescription:0 is not a receive connection"},
      {"no connection", "v=0\r\n", true, 1, 4, "setOfferSessionDescription:4 is not a receive connection"},
      {"list of 256", "v=0\r\n", true, 256, 1,
       "setOfferSessionDescription rtcMedialist->media_size():256 more than 255, refused"},
  };
  for (const NegoRefusedOfferCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row, so that a row is judged by the lines of its own call.
    negotest::LogWaiter log;
    const mt::TRtcMedialist list = NegoLongList(c.listLength);
    engine_->setOfferSessionDescription(c.sdp, c.type, c.withList ? &list : nullptr, false);
    // Checks that something did not happen mean little while work is still queued, so the queue is
    // drained first.
    FlushSerial();
    EXPECT_TRUE(log.Has(c.log));
    EXPECT_TRUE(MidMap().empty());
    EXPECT_FALSE(engine_->selectPeerConnection(mtrtcmp::EmSub));
    EXPECT_FALSE(engine_->selectPeerConnection(mtrtcmp::EmPub));
  }
  EXPECT_TRUE(posts_.Names().empty());
}

TEST_F(NegoMessageTest, LongAnswerListIsRefused) {
  Connect(2048);
  negotest::LogWaiter log;
  const mt::TRtcMedialist list = NegoLongList(256);
  engine_->setAnswerSessionDescription("v=0\r\n", mtrtcmp::EmPub, &list);
  FlushSerial();
  EXPECT_TRUE(log.Has("setAnswerSessionDescription rtcMedialist->media_size():256 more than 255, refused"));
  {
    std::lock_guard<std::mutex> lock(engine_->midCondition);
    // The send map is created when an answer's list is accepted; after a refusal it does not exist
    // at all, rather than being empty.
    EXPECT_FALSE(engine_->mainStreamSendMidToStreamIdDictionary);
  }
  EXPECT_FALSE(engine_->selectPeerConnection(mtrtcmp::EmPub));
}

TEST_F(NegoMessageTest, MainAnswerListFillsTheSendMap) {
  Connect(2048);
  mt::TRtcMedialist list = mtrtcmptest::MakeMediaList({{"0", "pub-0"}, {"1", "pub-1"}});
  engine_->setAnswerSessionDescription("v=0\r\n", mtrtcmp::EmPub, &list);
  FlushSerial();
  // The lock is taken after the flush. Taken before it, queued work that needs this mutex could
  // not finish and the flush would wait for it.
  std::lock_guard<std::mutex> lock(engine_->midCondition);
  ASSERT_TRUE(engine_->mainStreamSendMidToStreamIdDictionary);
  EXPECT_EQ(*engine_->mainStreamSendMidToStreamIdDictionary,
            (std::map<std::string, std::string>{{"0", "pub-0"}, {"1", "pub-1"}}));
}

// There is no Connect() here, so the engine has no serial queue. The arguments are otherwise
// usable, and each operation has to notice the missing queue itself, log it and return.
TEST_F(NegoMessageTest, OperationsWithoutACallOnlyLog) {
  negotest::LogWaiter log;
  const mt::TRtcMedialist list = NegoLongList(1);
  engine_->createOffer(mtrtcmp::EmPub, 1, false);
  engine_->setOfferSessionDescription("v=0\r\n", mtrtcmp::EmSub, &list, false);
  engine_->setAnswerSessionDescription("v=0\r\n", mtrtcmp::EmPub, &list);
  engine_->getFingerPrint(mtrtcmp::EmSub);
  engine_->clearSenders(mtrtcmp::EmPub);
  engine_->addIceCandidate("0", 0, "candidate:x", mtrtcmp::EmSub);
  for (const char* line : {"createOffer Queue==nil", "setOfferSessionDescription Queue==nil",
                           "setAnswerSessionDescription Queue==nil", "getFingerPrint Queue==nil",
                           "clearSenders Queue==nil", "addIceCandidate Queue==nil"}) {
    // No flush is needed: with no queue to run on, the line has to be written before the operation
    // returns.
    EXPECT_TRUE(log.Has(line)) << line;
  }
  EXPECT_TRUE(MidMap().empty());
  EXPECT_TRUE(posts_.Names().empty());
}

}  // namespace
