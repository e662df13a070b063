// Draw entities on a real conference session: the adapter registered,
// a conference created and joined on the fake server over wss; the request
// text as the server receives it, and the server's answer back on the bus.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dcsadp.h"
#include "dcsadp_entity.h"
#include "dcsadp_json.h"
#include "entity_records.h"
#include "readers_capture.h"
#include "mtbustest/bus_harness.h"
#include "mtdcstest/fake_dcs.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "structdcs.pb.h"
#include "zurtest/scoped_env.h"

namespace entity_fake_test {

using namespace std::chrono_literals;

constexpr char kConf[] = "0512110000001";

// The frames whose text is a draw-entity request.
std::vector<mtdcstest::DcsFrame> DrawFrames(const std::vector<mtdcstest::DcsFrame>& frames) {
  std::vector<mtdcstest::DcsFrame> out;
  for (const mtdcstest::DcsFrame& f : frames) {
    if (f.text.find("\"MT_DCS_DRAWENTITY_REQ\"") != std::string::npos) out.push_back(f);
  }
  return out;
}

class EntityFakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.emplace(::testing::TempDir() + "/entity_fake.log",
                 std::initializer_list<mtlogtest::LogModule>{{"MDL_MTDCS", "mtdcs"}}, [this] { bus_.RunUntilIdle(); });
    peer_ = bus_.Fake("mtservice");
    peer_.Subscribe({ev::Ev_MT_DCS_Oper_Ntf, ev::Ev_MT_DCS_Oper_Rsp});
    ASSERT_TRUE(bus_.RunUntilIdle());
    ASSERT_TRUE(dcs_.Start());
    env_.Unset("MTSTACK_DCS_ALLOW_WS");
    env_.Set("MTSTACK_DCS_CA_FILE", dcs_.CaFile());
    ASSERT_EQ(DcsAdp::DcsAdpInit(readerstest::ReaderCapture::Callback()), 0u);
  }

  void TearDown() override {
    DcsAdp::DcsAdpExit();
    DcsAdp::SetResultCallback(nullptr);
    log_->Stop();
    EXPECT_EQ(log_->Errors(), expectedErrors_);
  }

  // Registered, the conference created on the login session and joined on
  // the conference session.
  void JoinConference() {
    ASSERT_EQ(DcsAdp::DcsAdpConnectWebSocket("127.0.0.1", dcs_.TlsPort(), emConnectLogin), 0u);
    ASSERT_EQ(DcsAdp::DcsAdpConnectWebSocket("127.0.0.1", dcs_.TlsPort(), emConnectConf), 0u);
    ASSERT_TRUE(capture_.WaitConnected(emDcsAdpLoginConnectResult));
    ASSERT_TRUE(capture_.WaitConnected(emDcsAdpConfConnectResult));
    TDcsAdpLoginInfo login;
    DcsAdpCopyText(login.m_achUserName, "ent-user");
    DcsAdpCopyText(login.m_achPassword, "ent-secret-3");
    ASSERT_EQ(DcsAdp::OnDcsAdpLoginSrvReq(3, login), 0u);
    ASSERT_TRUE(capture_.Wait(emDcsAdpUserRegistRsp).has_value());
    TDcsAdpCreateConf conf;
    conf.m_dwConfType = 1;
    conf.m_dwConfMode = 1;
    DcsAdpCopyText(conf.m_achConfE164, kConf);
    DcsAdpCopyText(conf.m_achConfName, "Sketches");
    ASSERT_EQ(DcsAdp::OnDcsAdpCreateConfReq(conf), 0u);
    ASSERT_TRUE(capture_.Wait(emDcsAdpCreateConfRsp).has_value());
    ASSERT_EQ(DcsAdp::OnDcsAdpJoinConfReq(kConf), 0u);
    ASSERT_TRUE(capture_.Wait(emDcsAdpJoinConfRsp).has_value());
  }

  static mt::TDCSOperReq Head(uint32_t oper) {
    mt::TDCSOperReq head = entity_records::Head(oper);
    head.set_confe164(kConf);
    return head;
  }

  // The text the writer sends for this entity.
  static std::string RequestText(uint32_t oper, const Json::Value& entity) {
    Json::Value request(Json::objectValue);
    DcsAdp::SetDrawEntityHead(Head(oper), &request);
    std::string text;
    EXPECT_TRUE(DcsAdp::BuildDrawEntityRequest(entity, &request, &text));
    return text;
  }

  mtbustest::BusHarness bus_;
  mtbustest::FakePeer peer_;
  mtdcstest::FakeDcs dcs_;
  zurtest::ScopedEnv env_;
  std::optional<mtlogtest::DebugLogCapture> log_;
  std::string expectedErrors_;
  readerstest::ReaderCapture capture_;
};

TEST_F(EntityFakeTest, ALineReachesTheServerAsWrittenAndItsAnswerComesBackOnTheBus) {
  JoinConference();
  const auto line = entity_records::Sample(0);
  const auto& record = static_cast<const mt::TDCSWbLineOperInfo&>(*line);
  const size_t before = dcs_.Frames().size();
  ASSERT_EQ(DcsAdp::OnWbOper(Head(0), record), 0u);
  const std::vector<mtdcstest::DcsFrame> frames = DrawFrames(dcs_.WaitFrames(before + 1));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].conn, "conf");
  EXPECT_EQ(frames[0].text, RequestText(0, DcsAdp::MakeWbEntity(record)));

  // The server's answer: the same entity, read back into the same record.
  auto rsp = peer_.Await(ev::Ev_MT_DCS_Oper_Rsp, 10s);
  ASSERT_TRUE(rsp.Found());
  rsp.WithBodyCount(2).WithBody(1, record);
  const auto* content = rsp.Msg().GetBody<mt::TDCSOperContent>(0);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->oper(), mt::emWbLineOperInfo);
  EXPECT_EQ(content->confe164(), kConf);
  EXPECT_EQ(content->tabid(), "tb");
  EXPECT_EQ(content->wbpageid(), 4u);
  EXPECT_EQ(content->frome164(), "1000000000001");  // the fake's number of the first user
  EXPECT_GT(content->msgid(), 0u);
  EXPECT_GT(content->msgsequence(), 0u);
  peer_.ExpectNothingElse();
  log_->Stop();
  EXPECT_NE(log_->Text().find("[DcsAdp::OnWbOper]: Send WebSocketMsg Error = 0 emWbLineOperInfo"), std::string::npos);
}

TEST_F(EntityFakeTest, AnOversizeEntityIsNotSentTheNextOneIs) {
  JoinConference();
  mt::TDCSWbAddSubPageInfo huge;
  std::string noise(40000, ' ');
  uint32_t state = 7;
  for (char& c : noise) {  // incompressible text: a linear congruential walk over letters
    state = state * 1103515245u + 12345u;
    c = static_cast<char>('A' + (state >> 16) % 26);
  }
  huge.set_tabid(noise);
  const size_t before = dcs_.Frames().size();
  EXPECT_EQ(DcsAdp::OnWbOper(Head(6), huge), kDcsEntityNotEncoded);
  expectedErrors_ += "MDL_MTDCS [DcsAdp::OnWbOper]: compressed entity of ";
  mt::TDCSWbZoomInfo zoom;
  zoom.set_tabid("tb");
  zoom.set_zoom(200);
  ASSERT_EQ(DcsAdp::OnWbOper(Head(8), zoom), 0u);
  const std::vector<mtdcstest::DcsFrame> frames = DrawFrames(dcs_.WaitFrames(before + 1));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].text, RequestText(8, DcsAdp::MakeWbEntity(zoom)));
  ASSERT_TRUE(peer_.Await(ev::Ev_MT_DCS_Oper_Rsp, 10s).Found());
  log_->Stop();
  // The exact size depends on zlib; the line says it and refuses.
  const std::string errors = log_->Errors();
  EXPECT_EQ(errors.rfind(expectedErrors_, 0), 0u) << errors;
  EXPECT_NE(errors.find(" bytes is over 18432 bytes, oper = 6: not sent\n"), std::string::npos) << errors;
  expectedErrors_ = errors;
}

TEST_F(EntityFakeTest, BeforeTheConferenceSessionTheSendFailsWithTheClientsCode) {
  // The client runs but holds no conference session: an unknown session id.
  EXPECT_EQ(DcsAdp::OnWbOper(13, Head(13)), 7u);
  log_->Stop();
  // The client's own line for it is information: the code tells the caller.
  EXPECT_NE(log_->Text().find("[Send] Invalid SessionID!!!"), std::string::npos);
  EXPECT_NE(log_->Text().find("[DcsAdp::OnWbOper]: Send WebSocketMsg Error = 7, emOper=13"), std::string::npos);
  EXPECT_TRUE(DrawFrames(dcs_.Frames()).empty());
}

}  // namespace entity_fake_test
