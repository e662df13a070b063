// The data-conference state kept by the bridge: the create-conference
// result, the quit result and the conference-connected notification reach
// the desktop side first, then change emMt_Rt_DCSSrvState (in a conference
// or not, its number; the server state stays as read). Without a usable
// body, or when the stored record cannot be read, nothing is written.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "bridge_env.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"

namespace {

using mtbustest::FakePeer;

// The expected "read ... failed" log lines in the case table spell this key out again, so a
// changed key has to be changed there too.
constexpr char kBridgeDcsStateKey[] = "emMt_Rt_DCSSrvState";

// The default server state differs from the emIdle expected when nothing was stored, so a handler
// that rebuilt the record from scratch, instead of changing the one it read, would fail the cases
// that start from a record.
mt::TDCSSrvState BridgeDcsState(bool inConf, const std::string& e164,
                                mt::EmServerState server = mt::emLogin_Succ) {
  mt::TDCSSrvState s;
  s.set_server_state(server);
  s.set_in_conf(inConf);
  s.set_conf_e164(e164);
  return s;
}

// The number is filled in for failures too, so the refused case can show that it is not taken
// over: 7704 arrives and the expected state has an empty number.
mt::TDCSCreateConfResult BridgeDcsCreated(bool success, uint32_t errorcode, const std::string& e164) {
  mt::TDCSCreateConfResult r;
  r.set_confe164(e164);
  r.set_confname("whiteboard");
  r.set_success(success);
  r.set_errorcode(errorcode);
  return r;
}

// The number in the body must never turn up in the stored state: the quit cases expect either an
// empty number or the 5500 that was already stored.
mt::TMTDCSResult BridgeDcsQuit(bool success) {
  mt::TMTDCSResult r;
  r.set_success(success);
  r.set_confe164("ignored");
  return r;
}

// With no number set here, the 5500 expected after a successful connection can only come from the
// stored record.
mt::TDCSConnectResult BridgeDcsConnected(bool success) {
  mt::TDCSConnectResult r;
  r.set_success(success);
  return r;
}

// What is stored under the key before the result arrives.
enum class EmBridgeDcsStored { kRecord, kNothing, kUnreadable };

// Bytes that do not parse as a record (a varint field cut short).
const std::string kBridgeDcsGarbage = std::string(1, '\x08');

class BridgeDcsStateTest : public testing::Test {
 protected:
  // The environment's fakes subscribe nothing, so this peer takes the three outgoing names itself.
  // The bus runs until idle so that the subscriptions are in place before a test sends its first
  // message.
  BridgeDcsStateTest() {
    ui_ = env_.Bus().Fake("ui");
    ui_.Subscribe({ev::Ev_MT_BLL_DCS_CreateConf_Rsp, ev::Ev_MT_BLL_DCS_QuitConf_Rsp, ev::Ev_MT_BLL_DCS_ConfResult_Ntf});
    env_.Bus().RunUntilIdle();
  }

  // The record in before is used for kRecord only; for the other two kinds the cases pass idle as
  // a filler. The function returns void because the ASSERT macros need that, and a failed one ends
  // this function, not the calling test.
  static void Store(EmBridgeDcsStored stored, const mt::TDCSSrvState& before) {
    switch (stored) {
      case EmBridgeDcsStored::kRecord:
        svctest::WriteKey(kBridgeDcsStateKey, before);
        break;
      case EmBridgeDcsStored::kNothing:
        // The cases of the loop share one fixture, so the record left by the previous case has to
        // be emptied explicitly.
        ASSERT_EQ(mtDscSet(kBridgeDcsStateKey, nullptr, 0), 0);
        break;
      case EmBridgeDcsStored::kUnreadable:
        ASSERT_EQ(mtDscSet(kBridgeDcsStateKey, reinterpret_cast<const uint8_t*>(kBridgeDcsGarbage.data()),
                           static_cast<int>(kBridgeDcsGarbage.size())),
                  0);
        break;
    }
  }

  // Declared before ui_ because the peer comes from this environment's bus: members are built in
  // this order and destroyed in reverse, so the peer goes first.
  bridgetest::BridgeEnv env_;
  FakePeer ui_;
};

// One message sent in from the component's side, with the state before it and what must be seen
// afterwards on the bus, in the store and in the log.
struct BridgeDcsResultCase {
  const char* name;
  const char* in;
  const char* out;
  int body;  // index into the bodies of the test; -1: none
  EmBridgeDcsStored stored;
  mt::TDCSSrvState before;
  std::optional<mt::TDCSSrvState> after;  // nullopt: the stored bytes stay as they were
  std::string line;                       // a line the result logs ("" none)
};

TEST_F(BridgeDcsStateTest, ResultsChangeTheStoredStateAfterTheirPost) {
  using enum EmBridgeDcsStored;
  // The bodies the cases send.
  const mt::TDCSCreateConfResult created = BridgeDcsCreated(true, 0, "7701");
  // Success is false here and for 25601, yet both cases expect to be in the conference under the
  // number of the body: these two codes count as joining.
  const mt::TDCSCreateConfResult exists24001 = BridgeDcsCreated(false, 24001, "7702");
  const mt::TDCSCreateConfResult exists25601 = BridgeDcsCreated(false, 25601, "7703");
  const mt::TDCSCreateConfResult refused = BridgeDcsCreated(false, 1, "7704");
  const mt::TMTDCSResult left = BridgeDcsQuit(true);
  const mt::TMTDCSResult notLeft = BridgeDcsQuit(false);
  const mt::TDCSConnectResult connected = BridgeDcsConnected(true);
  const mt::TDCSConnectResult notConnected = BridgeDcsConnected(false);
  // A well-formed message of a type that none of the handlers takes; it must still be posted on,
  // but must leave the state alone.
  const mt::TString wrong = mtpbtest::Str("not a result");
  // Indexed by the enum below, so both lists must keep the same order: kCreated is 0 and picks
  // created, kWrong is 8 and picks wrong.
  const google::protobuf::Message* const bodies[] = {&created, &exists24001, &exists25601, &refused, &left,
                                                    &notLeft, &connected,   &notConnected, &wrong};
  enum { kCreated, kExists24001, kExists25601, kRefused, kLeft, kNotLeft, kConnected, kNotConnected, kWrong };

  const auto create = ev::Ev_MT_DCS_CreateConf_Rsp;
  const auto quit = ev::Ev_MT_DCS_QuitConf_Rsp;
  const auto conn = ev::Ev_MT_DCS_ConfResult_Ntf;
  const mt::TDCSSrvState idle = BridgeDcsState(false, "");
  const mt::TDCSSrvState inOld = BridgeDcsState(true, "5500");
  // Out of a conference but with a number still stored, a mix that lets a case see the flag turn
  // true while 5500 is kept.
  const mt::TDCSSrvState outOld = BridgeDcsState(false, "5500");
  // Ends at the bracket, before any code, so it matches the line for every error code but not the
  // handler's other lines, such as the one about a missing body.
  const char* const createLine = "[CMtServiceDcsHandler::OnDcsCreateConfRsp] errorcode[";
  // Each case stores its own starting state, so their order does not matter. Where an expected
  // line ends in a newline, nothing may follow the closing bracket.
  const BridgeDcsResultCase cases[] = {
      {"create: success", create, ev::Ev_MT_BLL_DCS_CreateConf_Rsp, kCreated, kRecord, idle,
       BridgeDcsState(true, "7701"), ""},
      {"create: 24001 joins the existing one", create, ev::Ev_MT_BLL_DCS_CreateConf_Rsp, kExists24001, kRecord, idle,
       BridgeDcsState(true, "7702"), "[CMtServiceDcsHandler::OnDcsCreateConfRsp] errorcode[24001]\n"},
      {"create: 25601 joins the existing one", create, ev::Ev_MT_BLL_DCS_CreateConf_Rsp, kExists25601, kRecord,
       inOld, BridgeDcsState(true, "7703"), "[CMtServiceDcsHandler::OnDcsCreateConfRsp] errorcode[25601]\n"},
      {"create: another error leaves no conference", create, ev::Ev_MT_BLL_DCS_CreateConf_Rsp, kRefused, kRecord,
       inOld, BridgeDcsState(false, ""), ""},
      {"create: nothing stored yet", create, ev::Ev_MT_BLL_DCS_CreateConf_Rsp, kCreated, kNothing, idle,
       BridgeDcsState(true, "7701", mt::emIdle), ""},
      {"create: no body", create, ev::Ev_MT_BLL_DCS_CreateConf_Rsp, -1, kRecord, inOld, std::nullopt,
       std::string("[CMtServiceDcsHandler::OnDcsCreateConfRsp] ") + ev::Ev_MT_DCS_CreateConf_Rsp + " without a body"},
      {"create: wrongly typed body", create, ev::Ev_MT_BLL_DCS_CreateConf_Rsp, kWrong, kRecord, inOld, std::nullopt,
       std::string("[CMtServiceDcsHandler::OnDcsCreateConfRsp] ") + ev::Ev_MT_DCS_CreateConf_Rsp + " carries mt.TString"},
      {"create: unreadable record", create, ev::Ev_MT_BLL_DCS_CreateConf_Rsp, kCreated, kUnreadable, idle,
       std::nullopt, "[CMtServiceDcsHandler::OnDcsCreateConfRsp] read emMt_Rt_DCSSrvState failed: state not written"},
      {"quit: left", quit, ev::Ev_MT_BLL_DCS_QuitConf_Rsp, kLeft, kRecord, inOld, BridgeDcsState(false, ""),
       "[CMtServiceDcsHandler::OnDcsQuitConfRsp] success[1]\n"},
      {"quit: not left, still in it", quit, ev::Ev_MT_BLL_DCS_QuitConf_Rsp, kNotLeft, kRecord, outOld,
       BridgeDcsState(true, "5500"), "[CMtServiceDcsHandler::OnDcsQuitConfRsp] success[0]\n"},
      {"quit: no body", quit, ev::Ev_MT_BLL_DCS_QuitConf_Rsp, -1, kRecord, inOld, std::nullopt,
       std::string("[CMtServiceDcsHandler::OnDcsQuitConfRsp] ") + ev::Ev_MT_DCS_QuitConf_Rsp + " without a body"},
      {"quit: wrongly typed body", quit, ev::Ev_MT_BLL_DCS_QuitConf_Rsp, kCreated, kRecord, inOld, std::nullopt,
       std::string("[CMtServiceDcsHandler::OnDcsQuitConfRsp] ") + ev::Ev_MT_DCS_QuitConf_Rsp + " carries mt.TDCSCreateConfResult"},
      {"quit: unreadable record", quit, ev::Ev_MT_BLL_DCS_QuitConf_Rsp, kLeft, kUnreadable, idle, std::nullopt,
       "[CMtServiceDcsHandler::OnDcsQuitConfRsp] read emMt_Rt_DCSSrvState failed: state not written"},
      {"connected: keeps the number", conn, ev::Ev_MT_BLL_DCS_ConfResult_Ntf, kConnected, kRecord, outOld,
       BridgeDcsState(true, "5500"), "[CMtServiceDcsHandler::OnDcsConfConnectedNtf] success[1]\n"},
      {"connected: failed", conn, ev::Ev_MT_BLL_DCS_ConfResult_Ntf, kNotConnected, kRecord, inOld,
       BridgeDcsState(false, ""), "[CMtServiceDcsHandler::OnDcsConfConnectedNtf] success[0]\n"},
      {"connected: no body", conn, ev::Ev_MT_BLL_DCS_ConfResult_Ntf, -1, kRecord, inOld, std::nullopt,
       std::string("[CMtServiceDcsHandler::OnDcsConfConnectedNtf] ") + ev::Ev_MT_DCS_ConfResult_Ntf + " without a body"},
      {"connected: wrongly typed body", conn, ev::Ev_MT_BLL_DCS_ConfResult_Ntf, kWrong, kRecord, inOld, std::nullopt,
       std::string("[CMtServiceDcsHandler::OnDcsConfConnectedNtf] ") + ev::Ev_MT_DCS_ConfResult_Ntf + " carries mt.TString"},
      {"connected: unreadable record", conn, ev::Ev_MT_BLL_DCS_ConfResult_Ntf, kConnected, kUnreadable, idle,
       std::nullopt, "[CMtServiceDcsHandler::OnDcsConfConnectedNtf] read emMt_Rt_DCSSrvState failed: state not written"},
  };

  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/bridge_dcs_state.log");
  for (const BridgeDcsResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    Store(c.stored, c.before);
    // Taken after Store and before the send, as raw bytes, because the unreadable record could not
    // be compared as a parsed message.
    std::string bytesBefore;
    (void)mtservicetest::ServiceFixture::DsBytes(kBridgeDcsStateKey, &bytesBefore);
    // The capture grows over the whole loop, so each case looks only at text from this offset on.
    // Otherwise the errorcode[24001] line of the second case would still be found in the refused
    // case, which expects no such line.
    const size_t logFrom = log.Text().size();

    CMtMsg msg;
    msg.SetMsgId(c.in);
    if (c.body >= 0) msg.AddBody(*bodies[c.body]);
    env_.dcs.Send(msg);
    // Handling runs on the bus, so the post, the write and the log line can be checked only once
    // it is idle.
    env_.Bus().RunUntilIdle();

    // Posted on in any case, bodies as they came, to the subscribers (no path).
    auto got = ui_.Expect(c.out).WithPath({}).WithBodyCount(c.body >= 0 ? 1 : 0);
    if (c.body >= 0) got.With(*bodies[c.body]);
    // Exactly one post per message: a second copy, or one under either of the other two subscribed
    // names, fails here.
    ui_.ExpectNothingElse();

    if (c.after) {
      mt::TDCSSrvState now;
      ASSERT_TRUE(svctest::ReadKey(kBridgeDcsStateKey, &now));
      // Usually emLogin_Succ, as stored before; emIdle in the case that began with nothing stored.
      EXPECT_EQ(now.server_state(), c.after->server_state());
      EXPECT_EQ(now.in_conf(), c.after->in_conf());
      EXPECT_EQ(now.conf_e164(), c.after->conf_e164());
    } else {
      std::string bytesAfter;
      (void)mtservicetest::ServiceFixture::DsBytes(kBridgeDcsStateKey, &bytesAfter);
      EXPECT_EQ(mtservicetest::Hex(bytesAfter), mtservicetest::Hex(bytesBefore));
    }
    const std::string text = log.Text().substr(logFrom);
    // An empty text means no line is checked; searching for it would succeed in any log.
    if (!c.line.empty()) {
      EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
    // Compares pointers, not text, which works because the table's create cases were filled from
    // this same variable. The errorcode line belongs to 24001 and 25601 alone: a refusal with code
    // 1, a success, and a missing or wrongly typed body must all leave it out.
    if (c.in == create && (c.body != kExists24001 && c.body != kExists25601)) {
      EXPECT_EQ(text.find(createLine), std::string::npos) << text;
    }
  }
}

}  // namespace
