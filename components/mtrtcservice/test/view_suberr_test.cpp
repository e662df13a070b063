// The server's "subscribe_error": which errors belong to the subscription in
// progress, what each reason does (retry list and the 3-s retry, the stream
// no longer wanted, the stream ended), and bad records.

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <set>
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
#include "structconf.pb.h"
#include "view_peer.h"

namespace {

using rtcsvctest::kConf;
using rtcsvctest::Msg;
using rtcsvctest::RtcEnv;
using rtcsvctest::SetText;

// The stream list and subscribe error numbers are passed to UpConf as the type of a message from
// the server. The subscribe number goes the other way: it filters what Sends returns of the
// service's own requests.
constexpr uint16_t kViewErrStreamListRsp = 8;    // streamlist_rsp
constexpr uint16_t kViewErrSubscribeError = 14;  // subscribe_error
constexpr uint16_t kViewErrSubscribe = 12;       // subscribe
constexpr char kViewErrTransId[] = "sub-transport";
constexpr char kViewErrFinger[] = "AA:BB:CC:DD";
// StreamIdThatFillsItsFieldIsCut relies on this value too: an id field of 's' with no NUL has to
// be read back as exactly these 127 characters and so match this stream.
const std::string kViewErrLongId(127, 's');  // the longest stream id a subscription carries

// The record starts zeroed, so whatever is not set here is 0. The transport id is the one the
// room's transport answer carried.
TRtcSubscribeError ViewErrRecord(int32_t reason, const std::string& id) {
  TRtcSubscribeError rec{};
  rec.m_emReason = reason;
  SetText(rec.m_achTransportId, kViewErrTransId);
  SetText(rec.m_achStreamId, id);
  return rec;
}

// Keeps the order and any duplicates of the list, so comparing with a vector checks the exact
// content.
std::vector<std::string> ViewErrIds(const mt::TRtcStreamList& list) {
  std::vector<std::string> ids;
  for (const auto& s : list.stream()) ids.push_back(s.streamid());
  return ids;
}

// A connected call in a conference with its receive transport and the
// complete stream list: video streams only, so nothing is subscribed yet.
class ViewErrRoom {
 public:
  // The order matters: the conference must exist before Conf() is used, and the local fingerprint
  // and the transport answer come before the stream list. A test therefore starts with three known
  // streams and no step in the queue.
  ViewErrRoom() {
    env_.Connect();
    env_.Assign(1, 1);
    const mt::TU32 sub = mtpbtest::U32(kRtcConnSub);
    const mt::TString finger = mtpbtest::Str(kViewErrFinger);
    env_.Mp().Send(Msg(ev::Ev_MT_FingerPrint_Ntf, {&sub, &finger}));
    env_.Run();
    TRtcTransportRsp rsp{};
    SetText(rsp.m_achTransportId, kViewErrTransId);
    SetText(rsp.m_tFingerprint.m_achHash, kViewErrFinger);
    env_.UpConf(1, rsp);
    // The structure is sent whole, with sizeof, whatever the number of streams filled in, and
    // make_unique zeroes the unused entries.
    auto list = std::make_unique<TRtcStreamDescList>();
    list->m_bEnd = 1;
    list->m_emStatus = emRtcMemberConnected;
    for (const std::string& id : {std::string("v1"), std::string("v2"), kViewErrLongId}) {
      // The index uses the count before the increment and the label below uses it after: v1 goes
      // to entry 0 with label value 3, v2 to entry 1 with 4, the long id to entry 2 with 5.
      TRtcStreamDesc& d = list->m_atStream[list->m_wStreamNum++];
      SetText(d.m_achStreamId, id);
      d.m_emMediaType = emRtcMediaVideo;
      d.m_tLabel = TRtcLabel{1, static_cast<uint16_t>(2 + list->m_wStreamNum)};
    }
    env_.UpConf(kViewErrStreamListRsp, list.get(), static_cast<uint16_t>(sizeof(*list)), -2);
    // The list alone must not queue a step, or the counts asserted in SubscribeVideo would be off.
    // Drain then drops the setup traffic, so later expectations see only what the test causes.
    EXPECT_TRUE(Conf().AddStopQueue().empty());
    Drain();
  }

  // The video streams subscribed as one step and wanted by the play request;
  // the step waits for one answer per stream.
  void SubscribeVideo() {
    // Needs an empty queue, since exactly one step and three open answers are asserted below. A
    // failed ASSERT leaves only this method, not the calling test, and then Drain is skipped.
    Conf().SetSubVid();
    env_.Run();
    for (const std::string& id : {std::string("v1"), std::string("v2"), kViewErrLongId}) {
      ViewConfPeer::Want(Conf(), id, mt::emMtHD720p1280x720);
    }
    ASSERT_EQ(Conf().AddStopQueue().size(), 1u);
    ASSERT_EQ(Conf().AddStopNum(), 3);
    Drain();
  }

  void Error(int32_t reason, const std::string& id) { env_.UpConf(kViewErrSubscribeError, ViewErrRecord(reason, id)); }

  void Drain() {
    env_.Svc().Clear();
    env_.Mp().Clear();
    env_.Adp().ClearCalls();
  }

  std::set<std::string> Wanted() {
    std::set<std::string> ids;
    for (const auto& [id, res] : Conf().SubVideo()) ids.insert(id);
    return ids;
  }

  // Looked up on each call and dereferenced unchecked, so it is valid only once the constructor
  // has assigned the conference.
  CMtRtcConfCtrl& Conf() { return *env_.Conf(); }

  // Public because the table tests build a room of their own and reach the environment through it.
  RtcEnv env_;
};

// Googletest builds a new fixture for each test, so every TEST_F starts with a fresh room and its
// constructor checks count towards that test.
class ViewSubErrTest : public ::testing::Test, protected ViewErrRoom {};

TEST(ViewSubErrTable, ReasonsOfAStreamInProgress) {
  struct Row {
    const char* name;
    int32_t reason;
    bool retried;  // in the retry list
    bool wanted;   // still in the wanted video streams
    bool ended;    // handled as a stream that left
  };
  const Row rows[] = {
      {"0: not retried, no longer wanted", 0, false, false, false},
      {"1 timeout: retried", 1, true, true, false},
      {"2 no worker resource: retried", 2, true, true, false},
      {"3 resource exception: stream ended", 3, false, false, true},
      {"13 invalid parameter: not retried, no longer wanted", 13, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ViewErrRoom room;  // a fresh service and conference per row
    room.SubscribeVideo();
    // Opened after SubscribeVideo, so the captured log covers the error alone.
    rtcsvctest::FrameLogCapture log(room.env_.Fx().Base() + "/view.log");
    room.Error(row.reason, "v2");
    // Each reason uses up one of the three answers. Two are still open, so the step stays in the
    // queue.
    EXPECT_EQ(room.Conf().AddStopNum(), 2);
    EXPECT_EQ(room.Conf().AddStopQueue().size(), 1u);
    EXPECT_EQ(ViewConfPeer::SubErr(room.Conf()), row.retried ? std::list<std::string>{"v2"} : std::list<std::string>{});
    EXPECT_EQ(room.Wanted().count("v2"), row.wanted ? 1u : 0u);
    EXPECT_EQ(room.Wanted().count("v1"), 1u);
    EXPECT_EQ(room.Conf().StreamList().count("v2"), row.ended ? 0u : 1u);
    if (row.ended) {
      auto left = room.env_.Svc().Expect(ev::Ev_MT_RtcStreamLeft_Ntf);
      ASSERT_TRUE(left.Found());
      EXPECT_EQ(ViewErrIds(*left.Msg().GetBody<mt::TRtcStreamList>(0)), (std::vector<std::string>{"v2"}));
    }
    // Runs for the ended row as well, where it rules out a second notification after the one taken
    // above.
    room.env_.Svc().ExpectNone(ev::Ev_MT_RtcStreamLeft_Ntf);
    const std::string text = log.Finish();
    // The log line shows 3 while AddStopNum() is already 2 here: the service logs before it counts
    // the answer.
    EXPECT_NE(text.find("[CMtRtcConfCtrl::OnSubscribeError_Ntf] emConnectType:1, streamid:v2, reason: " +
                        std::to_string(row.reason) + ", transport_id: sub-transport, m_lstAddStop.size=1, "
                        "m_wAddStopNum=3,bFind=1"),
              std::string::npos)
        << text;
    EXPECT_EQ(log.Errors(), "");
  }
}

TEST_F(ViewSubErrTest, TimeoutOfTheLastAnswerEndsTheStepAndTheRetrySubscribesAgain) {
  SubscribeVideo();
  Error(1, "v1");
  Error(1, "v2");
  // Two of three answers are in, so one is still open and no new subscribe may have gone out.
  EXPECT_TRUE(env_.Adp().Sends(kConf, kViewErrSubscribe).empty());
  Error(1, kViewErrLongId);
  // The step is finished: the queue is idle and the play request acknowledged.
  EXPECT_EQ(Conf().AddStopNum(), 0);
  EXPECT_TRUE(Conf().AddStopQueue().empty());
  EXPECT_TRUE(env_.Svc().Expect(ev::Ev_MT_RtcPlay_Ntf).Found());
  // Ids are listed in the order in which they failed.
  EXPECT_EQ(ViewConfPeer::SubErr(Conf()), (std::list<std::string>{"v1", "v2", kViewErrLongId}));

  // The same streams fail again in a new step before the retry: listed once.
  SubscribeVideo();
  // v1 is already listed, so the list keeps its length and order.
  Error(2, "v1");
  EXPECT_EQ(ViewConfPeer::SubErr(Conf()), (std::list<std::string>{"v1", "v2", kViewErrLongId}));
  Error(2, "v2");
  Error(2, kViewErrLongId);
  ASSERT_TRUE(Conf().AddStopQueue().empty());
  Drain();

  // The 3-s retry subscribes each failed stream once, at the resolution wanted.
  // (The platform's timers round up to their tick: the 3-s mark plus a little.)
  env_.Advance(3100);
  const auto sent = env_.Adp().Sends(kConf, kViewErrSubscribe);
  // Two rounds of failures lead to one request holding all three streams, not one request per
  // failure or per round.
  ASSERT_EQ(sent.size(), 1u);
  const auto sub = sent[0].As<TRtcSubscribe>();
  EXPECT_STREQ(sub.m_achTransportId, kViewErrTransId);
  ASSERT_EQ(sub.m_wStreamNum, 3);
  EXPECT_STREQ(sub.m_atStream[0].m_achStreamId, "v1");
  EXPECT_STREQ(sub.m_atStream[1].m_achStreamId, "v2");
  EXPECT_EQ(RtcFieldText(sub.m_atStream[2].m_achStreamId), kViewErrLongId);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sub.m_atStream[i].m_byLayerNum, 1);
    EXPECT_EQ(static_cast<uint32_t>(sub.m_atStream[i].m_atLayer[0].m_emResolution),
              RtcResToCode(mt::emMtHD720p1280x720));
  }
  // Sending the retry empties the list.
  EXPECT_TRUE(ViewConfPeer::SubErr(Conf()).empty());
}

// Reason 0 takes each stream out of the wanted set, 3 down to 0, and lists none, so passing the
// 3-s mark sends nothing.
TEST_F(ViewSubErrTest, ReasonZeroForTheLastAnswerEndsTheStepWithoutRetry) {
  SubscribeVideo();
  for (const std::string& id : {std::string("v1"), std::string("v2"), kViewErrLongId}) Error(0, id);
  EXPECT_TRUE(Conf().AddStopQueue().empty());
  EXPECT_TRUE(Wanted().empty());
  EXPECT_TRUE(ViewConfPeer::SubErr(Conf()).empty());
  Drain();
  env_.Advance(3100);
  EXPECT_TRUE(env_.Adp().Sends(kConf, kViewErrSubscribe).empty());
}

TEST(ViewSubErrTable, ErrorsOutsideTheSubscriptionInProgressChangeNothing) {
  struct Row {
    const char* name;
    bool subscribing;  // a step waits for answers
    int32_t reason;
    std::string id;
  };
  const Row rows[] = {
      {"stream of no step", true, 1, "v9"},
      {"empty stream id", true, 1, ""},
      {"no step in progress", false, 1, "v1"},
      {"no step in progress, reason 0", false, 0, "v1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ViewErrRoom room;
    if (row.subscribing) room.SubscribeVideo();
    // Gives the rows without a step a wanted stream, so that an error wrongly removing it would
    // show in the comparison of the wanted sets.
    if (!row.subscribing) ViewConfPeer::Want(room.Conf(), "v1", mt::emMtHD720p1280x720);
    // 3 with a step in progress, otherwise 0.
    const uint16_t num = room.Conf().AddStopNum();
    const std::set<std::string> wanted = room.Wanted();
    room.Error(row.reason, row.id);
    EXPECT_EQ(room.Conf().AddStopNum(), num);
    EXPECT_EQ(room.Conf().AddStopQueue().size(), row.subscribing ? 1u : 0u);
    EXPECT_TRUE(ViewConfPeer::SubErr(room.Conf()).empty());
    EXPECT_EQ(room.Wanted(), wanted);
    EXPECT_EQ(room.Conf().StreamList().size(), 3u);
    room.env_.Svc().ExpectNothingElse();
  }
}

// Unlike the other reasons, 3 acts without a step in progress: the stream leaves the list and is
// reported, while the count of open answers stays at 0.
TEST_F(ViewSubErrTest, ResourceExceptionEndsAStreamOfNoSubscription) {
  Error(3, "v1");
  EXPECT_EQ(Conf().StreamList().count("v1"), 0u);
  auto left = env_.Svc().Expect(ev::Ev_MT_RtcStreamLeft_Ntf);
  ASSERT_TRUE(left.Found());
  EXPECT_EQ(ViewErrIds(*left.Msg().GetBody<mt::TRtcStreamList>(0)), (std::vector<std::string>{"v1"}));
  EXPECT_EQ(Conf().AddStopNum(), 0);
  // Reported again: the stream is gone, nothing more to say.
  Error(3, "v1");
  env_.Svc().ExpectNone(ev::Ev_MT_RtcStreamLeft_Ntf);
}

TEST_F(ViewSubErrTest, StreamIdThatFillsItsFieldIsCut) {
  SubscribeVideo();
  TRtcSubscribeError rec = ViewErrRecord(1, "");
  std::fill(std::begin(rec.m_achStreamId), std::end(rec.m_achStreamId), 's');  // no NUL
  // The transport id no longer matches the room's, yet the error is counted, so the stream id
  // alone ties it to the step.
  std::fill(std::begin(rec.m_achTransportId), std::end(rec.m_achTransportId), 't');
  env_.UpConf(kViewErrSubscribeError, rec);
  EXPECT_EQ(Conf().AddStopNum(), 2);
  EXPECT_EQ(ViewConfPeer::SubErr(Conf()), (std::list<std::string>{kViewErrLongId}));
}

TEST_F(ViewSubErrTest, BadBodiesAreDropped) {
  SubscribeVideo();
  const mt::TStackHandle handle = [this] {
    mt::TStackHandle h;
    h.set_call(env_.CallHandle());
    h.set_app_call(env_.Call()->AppCallHandle());
    return h;
  }();
  const mt::TU32 notBytes = mtpbtest::U32(3);
  mt::TBytes empty;
  empty.set_value("");
  struct Row {
    const char* name;
    // The pointers do not own the bodies; handle, notBytes and empty have to outlive the table.
    std::vector<const google::protobuf::Message*> bodies;
  };
  const Row rows[] = {
      {"no record", {&handle}},
      {"record of another type", {&handle, &notBytes}},
      {"empty record: the defaults", {&handle, &empty}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Built by hand because UpConf takes a record, while these rows need a missing or unsuitable
    // body.
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_SubscribeError_Ntf);
    for (const auto* body : row.bodies) msg.AddBody(*body);
    env_.PostToService(msg);
    // All rows share one room and one step, so an answer wrongly counted in one row would also
    // fail the rows after it.
    EXPECT_EQ(Conf().AddStopNum(), 3);
    EXPECT_TRUE(ViewConfPeer::SubErr(Conf()).empty());
    EXPECT_EQ(Wanted().size(), 3u);
    EXPECT_EQ(Conf().StreamList().size(), 3u);
    env_.Svc().ExpectNothingElse();
  }
}

}  // namespace
