// Conference control's frame on the running service: the small commands of
// the terminal service, the presentation command queue, the end of a call,
// bad input and the names only the adapter binding may post.

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstring>
#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtcadp.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace {

using rtcsvctest::kConf;
using rtcsvctest::Msg;
using rtcsvctest::RtcEnv;

// The stream list number is the type of an up-call fed in with UpConf, while the other three
// select commands among the sends recorded for kConf.
constexpr uint16_t kConfFrameTerminalListReq = 4;
constexpr uint16_t kConfFrameStreamListRsp = 8;
constexpr uint16_t kConfFrameConfSubscribe = 68;
constexpr uint16_t kConfFrameCustomMsg = 82;

// The two u32 of "confSubscribe_cmd".
struct ConfFrameSubRecord {
  // Two u32 leave no padding, so the record is 8 bytes long. The test compares the length of the
  // sent body with sizeof before it reads the fields, so an added field would break that
  // comparison.
  uint32_t status = 0;
  uint32_t msgType = 0;
};

// Parses the value of a custom message as JSON. The text ends at the first NUL of m_achValue. A
// parse error is a non-fatal failure that prints the text, so the caller goes on and its own field
// checks fail as well.
Json::Value ConfFrameJson(const TRtcTypeValue& rec) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  const std::string text(rec.m_achValue);
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << text;
  return root;
}

// A call connected and its first terminal number, every start message taken.
void ConfFrameInConference(RtcEnv& env) {
  env.Connect();
  env.Assign(1, 1);
  // Later checks such as Pending() == 0 or a plain Expect would otherwise meet the messages of the
  // connection itself and not those of the command under test.
  env.Drain();
}

// The length is passed explicitly because a binary record with small numbers contains zero bytes,
// and a string built from the pointer alone would stop at the first of them.
mt::TBytes ConfFrameBytes(const void* data, size_t len) {
  mt::TBytes bytes;
  bytes.set_value(std::string(static_cast<const char*>(data), len));
  return bytes;
}

// ---- main publish media type

TEST(ConfFrameTest, CloseMainVidBeforeACallMakesTheMainPublishAudioOnly) {
  struct Row {
    const char* name;
    bool closeFirst;
    uint32_t mediaType;  // of the main publish offer request
  };
  constexpr Row kRows[] = {
      {"closed before the call", true, 2},
      {"not closed", false, 3},
  };
  // Each row has its own environment, so the close command of the first row cannot influence the
  // second.
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    RtcEnv env;
    if (row.closeFirst) {
      env.Svc().Send(ev::Ev_Rtc_Close_MainVid_Cmd);
      // The close command has to be handled while there is still no call. Running the service here
      // keeps it from being processed together with the messages of the connection.
      env.Run();
    }
    // ConfFrameInConference is not used here, because its Drain would take the very offer request
    // that the test looks for.
    env.Connect();
    env.Assign(1, 1);
    env.Mp()
        .Prepone(ev::Ev_MT_GetOffer_Cmd)
        .WithBody(0, mtpbtest::U32(kRtcConnPub))
        .WithBody(1, mtpbtest::U32(row.mediaType));
  }
}

// ---- presentation commands

TEST(ConfFrameTest, PresentationCommandsRunOneAtATime) {
  RtcEnv env;
  ConfFrameInConference(env);
  const mt::TU32 label = mtpbtest::U32(20);
  const mt::TBOOL32 noIce = mtpbtest::Bool(false);
  // Two opens and a close are handed over before the service runs. No offer ever comes back in
  // this test, so the first open cannot finish and the others have to stay queued.
  env.Svc().Send(Msg(ev::Ev_Mtpa_OpenAssStream_Cmd, {&label, &noIce}));
  env.Svc().Send(Msg(ev::Ev_Mtpa_OpenAssStream_Cmd, {&label, &noIce}));
  env.Svc().Send(ev::Ev_Mtpa_CloseStream_Cmd);
  env.Run();

  // Expect takes the one permitted offer request. The ExpectNone after it therefore proves that
  // the second open did not ask for another offer, and the one after that shows that the close did
  // not unpublish anything.
  env.Mp().Expect(ev::Ev_MT_GetOffer_Cmd).WithBody(0, mtpbtest::U32(kRtcConnAssPub)).WithBody(1, mtpbtest::U32(1));
  env.Mp().ExpectNone(ev::Ev_MT_GetOffer_Cmd);
  env.Mp().ExpectNone(ev::Ev_MT_UnPub_Cmd);
  ASSERT_NE(env.Conf(), nullptr);
  // The size includes the command in progress: one running open, one waiting open and one waiting
  // close make 3. An entry thus stays in the queue after its request has been sent.
  EXPECT_EQ(env.Conf()->AssPubQueue().size(), 3u) << "the second open and the close wait behind the first";
  // The flag is already set although the offer request has not been answered yet.
  EXPECT_TRUE(env.Conf()->SendDual());
}

// ---- subscriptions and requests

TEST(ConfFrameTest, ConfsubscribeSendsStatusAndMessageType) {
  struct Row {
    bool flag;
    uint32_t status;
  };
  constexpr Row kRows[] = {{true, 1}, {false, 0}};
  // Both rows share one call, so the second row also shows that switching the subscription off
  // after switching it on sends a new command.
  RtcEnv env;
  ConfFrameInConference(env);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.flag);
    // Without this the second row would still find the command of the first, and the size check
    // would see 2 entries.
    env.Adp().ClearCalls();
    env.Svc().Send(ev::Ev_Mtpa_Confsubscribe_Cmd, mtpbtest::Bool(row.flag));
    env.Run();
    const auto sent = env.Adp().Sends(kConf, kConfFrameConfSubscribe);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].bytes.size(), sizeof(ConfFrameSubRecord));
    EXPECT_EQ(sent[0].handle, env.CallHandle());
    const auto rec = sent[0].As<ConfFrameSubRecord>();
    EXPECT_EQ(rec.status, row.status);
    // The message type is 1 for both flags. Only the status tells a subscription from its
    // withdrawal.
    EXPECT_EQ(rec.msgType, 1u);
  }
}

// Modes 1 and 2 have a type text of their own. Any other mode tried here, 3 and 0, is not refused:
// the message still goes out once, with the data type and without a usable type.
TEST(ConfFrameTest, ParticipantsCountSubscriptionModes) {
  struct Row {
    uint32_t mode;
    const char* type;
  };
  constexpr Row kRows[] = {{1, "Subscribe"}, {2, "CancelSubscribe"}, {3, ""}, {0, ""}};
  RtcEnv env;
  ConfFrameInConference(env);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.mode);
    env.Adp().ClearCalls();
    const mt::TU32 mode = mtpbtest::U32(row.mode);
    const mt::TU32 dataType = mtpbtest::U32(5);
    env.Svc().Send(Msg(ev::Ev_Rtc_SetParticipantsCountSubMode_Cmd, {&mode, &dataType}));
    env.Run();
    const auto sent = env.Adp().Sends(kConf, kConfFrameCustomMsg);
    ASSERT_EQ(sent.size(), 1u);
    const auto rec = sent[0].As<TRtcTypeValue>();
    EXPECT_STREQ(rec.m_achType, "confinfo_subscribe");
    const Json::Value json = ConfFrameJson(rec);
    // JsonCpp turns a missing member into an empty string as well, so for modes 3 and 0 this
    // accepts both an empty type and no type at all.
    EXPECT_EQ(json["type"].asString(), row.type);
    EXPECT_EQ(json["datatype"].asUInt(), 5u);
  }
}

TEST(ConfFrameTest, RangeOfMainConferenceTerminals) {
  RtcEnv env;
  ConfFrameInConference(env);
  const mt::TU32 status = mtpbtest::U32(1);
  const mt::TU32 start = mtpbtest::U32(10);
  const mt::TU32 end = mtpbtest::U32(40);
  env.Svc().Send(Msg(ev::Ev_Mtpa_TerGetRangeTer_Cmd, {&status, &start, &end}));
  env.Run();

  const auto sent = env.Adp().Sends(kConf, kConfFrameCustomMsg);
  ASSERT_EQ(sent.size(), 1u);
  const auto rec = sent[0].As<TRtcTypeValue>();
  // The record's type only names the channel. The request itself is identified by the "type"
  // member inside the JSON text, and its three arguments travel under "body".
  EXPECT_STREQ(rec.m_achType, "Transparent_channel_msg");
  const Json::Value json = ConfFrameJson(rec);
  EXPECT_EQ(json["type"].asString(), "GetRangeTerlistReq");
  // The expected number comes from the call object, not from a literal. Two empty strings would be
  // equal too, which is why the next line demands that the number is not empty.
  EXPECT_EQ(json["conf_164"].asString(), env.Call()->GetConfE164(1));
  EXPECT_FALSE(json["conf_164"].asString().empty());
  EXPECT_EQ(json["body"]["status"].asUInt(), 1u);
  EXPECT_EQ(json["body"]["start"].asUInt(), 10u);
  EXPECT_EQ(json["body"]["end"].asUInt(), 40u);
}

TEST(ConfFrameTest, TerminalListRequestCarriesThePageSize) {
  RtcEnv env;
  ConfFrameInConference(env);
  env.Svc().Send(ev::Ev_Mtpa_TerGetAllTerName_Req);
  env.Run();
  const auto sent = env.Adp().Sends(kConf, kConfFrameTerminalListReq);
  ASSERT_EQ(sent.size(), 1u);
  // The request was sent without a body, so the page size of 16 is chosen by the service and not
  // by the sender.
  EXPECT_EQ(sent[0].As<TRtcListReq>().m_wListNum, 16);
}

// ---- bad input

TEST(ConfFrameTest, CommandsWithoutTheirBodiesChangeNothing) {
  const mt::TU32 u32 = mtpbtest::U32(1);
  const mt::TBOOL32 flag = mtpbtest::Bool(true);
  struct Row {
    const char* name;
    const char* msg;
    std::vector<const google::protobuf::Message*> bodies;
  };
  // The rows hold pointers to the two messages above, which must outlive them. Some rows lack
  // bodies, others have the right count with a wrong type: {u32, u32, flag} has the three bodies a
  // range needs, but its end is a flag, so counting bodies alone would let it through.
  const std::vector<Row> rows = {
      {"open with a flag as label", ev::Ev_Mtpa_OpenAssStream_Cmd, {&flag}},
      {"open without bodies", ev::Ev_Mtpa_OpenAssStream_Cmd, {}},
      {"conference subscription with a number", ev::Ev_Mtpa_Confsubscribe_Cmd, {&u32}},
      {"participants count with one body", ev::Ev_Rtc_SetParticipantsCountSubMode_Cmd, {&u32}},
      {"range with two bodies", ev::Ev_Mtpa_TerGetRangeTer_Cmd, {&u32, &u32}},
      {"range with a flag as end", ev::Ev_Mtpa_TerGetRangeTer_Cmd, {&u32, &u32, &flag}},
  };
  // The rows run one after another on the same call, so a command that left something in the
  // presentation queue would also show in the rows after it.
  RtcEnv env;
  ConfFrameInConference(env);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CMtMsg msg;
    msg.SetMsgId(row.msg);
    for (const auto* body : row.bodies) msg.AddBody(*body);
    env.Svc().Send(msg);
    env.Run();
    // No command number is given, so a send of another kind than the row's own command would be
    // noticed too.
    EXPECT_TRUE(env.Adp().Sends(kConf).empty());
    EXPECT_EQ(env.Mp().Pending(), 0u);
    EXPECT_TRUE(env.Conf()->AssPubQueue().empty());
  }
}

TEST(ConfFrameTest, ServerMessagesWithoutARecordBodyAreDropped) {
  RtcEnv env;
  ConfFrameInConference(env);
  mt::TStackHandle handle;
  handle.set_call(env.CallHandle());
  const mt::TU32 notRecord = mtpbtest::U32(7);
  for (const char* name : {ev::Ev_MT_TerminalAssign_Ntf, ev::Ev_MT_Streamlist_Rsp, ev::Ev_MT_Streamlist_Ntf}) {
    SCOPED_TRACE(name);
    // The message is posted as the service's own and carries the handle of the running call. What
    // remains to refuse it for is the second body, a number where record bytes are expected.
    env.PostToService(Msg(name, {&handle, &notRecord}));
    env.Svc().ExpectNone(ev::Ev_Mtpa_AssignTerId_Ntf);
    env.Svc().ExpectNone(ev::Ev_MT_RtcStreamList_Ntf);
    EXPECT_TRUE(env.Adp().Sends(kConf).empty());
    // The label still has the terminal number 1 from the start of the test. A number taken from
    // the wrong body would have replaced it.
    EXPECT_EQ(env.Conf()->LocalLabel().m_wMt, 1);
  }
}

// ---- names only the adapter binding posts

TEST(ConfFrameTest, BindingNamesFromOtherSendersAreNotTaken) {
  RtcEnv env;
  // The call is connected but gets no terminal number, so the label is still 0 and a message
  // wrongly taken would show up as terminal 9.
  env.Connect();
  env.Svc().Clear();
  env.Mp().Clear();
  TRtcTermNumber number{};
  number.m_wMcu = 1;
  number.m_wMt = 9;
  mt::TStackHandle handle;
  handle.set_call(env.CallHandle());
  const mt::TBytes bytes = ConfFrameBytes(&number, sizeof(number));
  const CMtMsg assign = Msg(ev::Ev_MT_TerminalAssign_Ntf, {&handle, &bytes});

  // Through the bus: conference control does not subscribe the name.
  env.Svc().Send(assign);
  env.Run();
  // Straight to the service's instance from another application.
  std::string encoded;
  // PostRaw takes plain bytes, so the message is encoded by hand. This way it reaches the
  // service's instance directly, without the bus subscription that stopped the first attempt.
  ASSERT_TRUE(assign.Encode(encoded));
  (void)env.Svc().PostRaw(kMtRtcServiceInsId, EV_MTMSG, encoded.data(), static_cast<uint16_t>(encoded.size()));
  env.Run();

  env.Svc().ExpectNone(ev::Ev_Mtpa_AssignTerId_Ntf);
  env.Mp().ExpectNone(ev::Ev_MT_GetFingerPrint_Cmd);
  EXPECT_EQ(env.Conf()->LocalLabel().m_wMt, 0);
  // The name does have a handler. The silence above therefore comes from who sent the message, not
  // from a name that nobody knows.
  EXPECT_TRUE(env.Conf()->IsMsgRegistered(ev::Ev_MT_TerminalAssign_Ntf)) << "bound for the binding's own posts";

  // The same message from the service's own instance is taken.
  env.PostToService(assign);
  // The counter-check: the identical message is accepted here, so neither its handle nor its bytes
  // were the reason why it was ignored before.
  env.Svc().Expect(ev::Ev_Mtpa_AssignTerId_Ntf);
  EXPECT_EQ(env.Conf()->LocalLabel().m_wMt, 9);
}

// ---- end of a call

TEST(ConfFrameTest, ANewCallStartsWithoutTheLastCallsState) {
  RtcEnv env;
  env.Connect();
  env.Assign(1, 1);
  // Receive transport, a complete stream list, a presentation in progress.
  const mt::TU32 sub = mtpbtest::U32(kRtcConnSub);
  const mt::TString finger = mtpbtest::Str("AA:BB:CC");
  env.Mp().Send(Msg(ev::Ev_MT_FingerPrint_Ntf, {&sub, &finger}));
  env.Run();
  TRtcTransportRsp transport{};
  rtcsvctest::SetText(transport.m_achTransportId, "sub-1");
  rtcsvctest::SetText(transport.m_tFingerprint.m_achHash, "AA:BB:CC");
  env.UpConf(1, transport);
  // The list is marked as complete and holds one audio stream of another terminal. With the
  // receive transport open, that is what fills the stream list and the audio subscriptions checked
  // below.
  auto list = std::make_unique<TRtcStreamDescList>();
  list->m_bEnd = 1;
  list->m_emStatus = emRtcMemberConnected;
  list->m_wStreamNum = 1;
  list->m_atStream[0].m_tLabel = TRtcLabel{1, 2};
  rtcsvctest::SetText(list->m_atStream[0].m_achStreamId, "a1");
  list->m_atStream[0].m_emMediaType = emRtcMediaAudio;
  env.UpConf(kConfFrameStreamListRsp, static_cast<const void*>(list.get()), static_cast<uint16_t>(sizeof(*list)), -2);
  const mt::TU32 label = mtpbtest::U32(20);
  // Only the label is given. The queue checked below is not empty, so the second body of this
  // command may be left out, unlike the label.
  env.Svc().Send(Msg(ev::Ev_Mtpa_OpenAssStream_Cmd, {&label}));
  env.Run();

  CMtRtcConfCtrl* conf = env.Conf();
  ASSERT_NE(conf, nullptr);
  // These checks make the later ones meaningful: a table that was never filled would also be empty
  // in the new call.
  EXPECT_FALSE(conf->Transports().empty());
  EXPECT_FALSE(conf->PubQueue().empty());
  EXPECT_FALSE(conf->StreamList().empty());
  EXPECT_FALSE(conf->SubAudio().empty());
  EXPECT_FALSE(conf->AssPubQueue().empty());

  TRtcDisconnect bye{};
  bye.m_emReason = 1;
  env.UpCall(4, bye);
  env.Svc().Prepone(ev::Ev_Mtpa_CallDisconnected_Ntf);
  // The presentation being sent is reported off.
  env.Svc().Prepone(ev::Ev_Rtc_SendAssState_Ntf).With(mtpbtest::U32(20)).With(mtpbtest::U32(0));

  env.Svc().Clear();
  env.Mp().Clear();
  env.Connect();
  // The object is fetched again after the new connection, and the pointer from before the
  // disconnect is not relied on.
  conf = env.Conf();
  // No terminal number has been assigned in the new call yet, so nothing may have been queued,
  // subscribed or announced at this point.
  EXPECT_TRUE(conf->Transports().empty());
  EXPECT_TRUE(conf->PubQueue().empty());
  EXPECT_TRUE(conf->AssPubQueue().empty());
  EXPECT_TRUE(conf->AddStopQueue().empty());
  EXPECT_TRUE(conf->SubOfferQueue().empty());
  EXPECT_TRUE(conf->StreamList().empty());
  EXPECT_TRUE(conf->SubAudio().empty());
  EXPECT_TRUE(conf->SubVideo().empty());
  EXPECT_FALSE(conf->StreamRspEnd());
  EXPECT_FALSE(conf->SendMain());
  EXPECT_FALSE(conf->SendDual());
  // The first call had terminal number 1. If it survived, the new call would look as if it were in
  // a conference already.
  EXPECT_EQ(conf->LocalLabel().m_wMt, 0);
  EXPECT_EQ(CMtRtcAdp::GetInstance()->SdpCount(), 0u);

  // The new call's first number starts the conference again.
  env.Assign(1, 4);
  // The request for the receive connection's fingerprint goes out once more, so the number 4 is
  // treated as a first assignment and not as a change of the old one.
  env.Mp().Prepone(ev::Ev_MT_GetFingerPrint_Cmd).With(mtpbtest::U32(kRtcConnSub));
}

}  // namespace
