// The adapter's results to the bus: every callback type with its record
// gives the messages and bodies the bridge and the service read, posted
// through the real bus (a fake bridge subscribed to every name posted);
// server state in a real data store; the saved conference result and the
// creator flag as the service shares them.

#include <gtest/gtest.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dcsadp.h"
#include "mtbustest/bus_harness.h"
#include "mtbustest/scenario.h"
#include "mtdcs/start.h"
#include "mtdcs_handler.h"
#include "mtdcs_results.h"
#include "mtdcs_shared.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"
#include "zur/timer.h"
#include "zurtest/temp_dir.h"

namespace results_callback_test {

using mtbustest::Body;
using mtbustest::BusHarness;
using mtbustest::FakePeer;

// The store key under which the server state and the conference fields live together; the state
// tests check that a write of one keeps the other.
constexpr char kSrvStateKey[] = "emMt_Rt_DCSSrvState";

// ---------------------------------------------------------------- records

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  // Clearing the field first leaves zeros after the text. At most N - 1 characters are copied, so
  // the last byte stays NUL: a field of 257 takes up to 256.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

// The number is optional because the registration answers are posted without one.
TDcsAdpResult Result(uint32_t success, uint32_t error, const std::string& e164 = "") {
  TDcsAdpResult r;
  r.m_bSuccess = success;
  r.m_dwErrorCode = error;
  Put(r.m_achConfE164, e164);
  return r;
}

TDcsAdpConfAddr Addr() {
  TDcsAdpConfAddr a;
  Put(a.m_achIp, "10.0.0.5");
  Put(a.m_achDomain, "dcs.example.com");
  a.m_dwPort = 8443;
  return a;
}

// Every member filled, each with its own value.
TDcsAdpBoardInfo Board(const std::string& tab = "tab-1") {
  // Since each member has a value, a field absent from an expected body means that the message
  // leaves it out, not that the record was empty. Mode 1 is posted as emWBModeDOC.
  TDcsAdpBoardInfo b;
  Put(b.m_achWbName, "Plan");
  b.m_dwWbMode = 1;
  b.m_dwPageNum = 3;
  b.m_dwCreateTime = 1700000000;
  Put(b.m_achTabId, tab);
  b.m_dwPageId = 2;
  Put(b.m_achCreator, "1234567");
  b.m_dwWidth = 1920;
  b.m_dwHeight = 1080;
  b.m_dwSerialNumber = 7;
  Put(b.m_achUploadUrl, "http://h/up");
  Put(b.m_achElementUrl, "http://h/el");
  Put(b.m_achDownloadUrl, "http://h/down");
  b.m_dwAnonyId = 11;
  return b;
}

// All three flags are explicit here, so a test can show which messages pass them on and which drop
// them.
TDcsAdpConfUserInfo User(const std::string& e164, const std::string& name, uint32_t type, uint32_t online,
                         uint32_t oper, uint32_t admin) {
  TDcsAdpConfUserInfo u;
  Put(u.m_achE164, e164);
  Put(u.m_achName, name);
  u.m_emMtType = type;
  u.m_bOnline = online;
  u.m_bIsOper = oper;
  u.m_bIsConfAdmin = admin;
  return u;
}

// The flags are all 1 although the notices about one user do not post them. The type is a
// parameter for the tests of unknown terminal types.
TDcsAdpUserInfo OneUser(uint32_t type = 3) {
  TDcsAdpUserInfo u;
  Put(u.m_achConfE164, "9990001");
  Put(u.m_achConfName, "Weekly");
  u.m_tUser = User("1000001", "Alice", type, 1, 1, 1);
  return u;
}

// The conference name is a marker: the posted user lists have no such field set, so its text would
// show up as a difference. Type 12 stands in for a value that is posted as emTypeButt.
TDcsAdpUserInfos TwoUsers() {
  TDcsAdpUserInfos u;
  Put(u.m_achConfE164, "9990001");
  Put(u.m_achConfName, "not read");
  u.m_dwCount = 2;
  u.m_atUser[0] = User("1000001", "Alice", 3, 1, 0, 1);
  u.m_atUser[1] = User("1000002", "Bob", 12, 0, 1, 0);
  return u;
}

TDcsAdpImageUrl Image() {
  TDcsAdpImageUrl i;
  Put(i.m_achConfE164, "9990001");
  Put(i.m_achTabId, "tab-1");
  i.m_dwPageId = 2;
  Put(i.m_achPicEntityId, "pic-1");
  Put(i.m_achPicUrl, "http://h/pic.png");
  return i;
}

// The count and the number of filled entries are separate, so a record can announce more or fewer
// boards than it holds. Tab ids count from 1: the entry at index 0 is "tab-1". The loop stops at
// the end of the array whatever is asked for.
std::unique_ptr<TDcsAdpGetAllBoard> Boards(uint32_t count, uint32_t filled) {
  auto list = std::make_unique<TDcsAdpGetAllBoard>();
  Put(list->m_achConfE164, "9990001");
  list->m_dwCount = count;
  for (uint32_t i = 0; i < filled && i < kDcsAdpMaxBoards; ++i) list->m_atBoard[i] = Board("tab-" + std::to_string(i + 1));
  return list;
}

template <class T>
void Call(uint32_t type, const T& record) {
  // The size is taken from the type of the record, so an object must be passed and not a pointer
  // to one. The extra record is null with length 0.
  OnDcsAdpCallBack(type, &record, sizeof(T), nullptr, 0);
}

template <class T, class X>
void Call(uint32_t type, const T& record, const X& extra) {
  // Both sizes come from the argument types; for a token the argument must be the struct or array
  // with its full width.
  OnDcsAdpCallBack(type, &record, sizeof(T), &extra, sizeof(X));
}

void CallText(uint32_t type, const std::string& text) {
  // The length is that of the text without its NUL, the form in which a bare conference number is
  // delivered.
  OnDcsAdpCallBack(type, text.data(), static_cast<uint32_t>(text.size()), nullptr, 0);
}

// ---------------------------------------------------------------- expected bodies

// The board's fields by set (typed from the record above).
const std::string kBoardName = R"(wbname: "Plan" wbmode: emWBModeDOC wbpagenum: 3 wbcreatetime: 1700000000 )";
// The sets are text forms of the board as the messages post it. They start with the shared name
// fields, defined before them because globals of one file are initialised in order. This one has
// the creator, size and element URL but no page id and no upload or download URL.
std::string SetA(const std::string& tab = "tab-1") {
  return kBoardName + "tabid: \"" + tab +
         R"(" wbcreator: "1234567" wbwidth: 1920 wbheight: 1080 wbanonyid: 11 elementurl: "http://h/el" wbserialnumber: 7)";
}
// The set of a new board: the previous one with the upload URL.
const std::string kSetB = SetA() + R"( uploadurl: "http://h/up")";
// The set of a switch answer: page id and download URL, but no creator, size or anonymous id.
const std::string kSetC = kBoardName +
                          R"(tabid: "tab-1" downloadurl: "http://h/down" elementurl: "http://h/el" pageid: 2 wbserialnumber: 7)";
// The set of a switch notice: page id, size and download URL, without the creator. The next one
// adds the creator for the current-board notice.
const std::string kSetD = kBoardName + R"(tabid: "tab-1" pageid: 2 wbwidth: 1920 wbheight: 1080 wbserialnumber: 7 )"
                                       R"(wbanonyid: 11 downloadurl: "http://h/down" elementurl: "http://h/el")";
const std::string kSetE = kSetD + R"( wbcreator: "1234567")";
const std::string kAddr = R"(ip: "10.0.0.5" domain: "dcs.example.com" port: 8443)";
const std::string kImage =
    R"(confe164: "9990001" tabid: "tab-1" pageid: 2 picurl: "http://h/pic.png" wbpicentityid: "pic-1")";
// The online, operator and administrator flags are left out, although the record has all three set
// to 1.
const std::string kSetU =
    R"(confe164: "9990001" confname: "Weekly" userinfo { e164: "1000001" name: "Alice" mttype: emTypeNovadeskPadIOS })";

// The helpers from here on pair a message type name with its text form; the text is parsed later,
// when the post is checked.
Body Res(const std::string& text) { return {"mt.TMTDCSResult", text}; }
Body BoardRes(const std::string& text) { return {"mt.TDCSBoardResult", text}; }
Body BoardInfo(const std::string& text) { return {"mt.TDCSBoardInfo", text}; }
Body Str(const std::string& value) { return {"mt.TString", "value: \"" + value + "\""}; }
Body U32(uint32_t value) { return {"mt.TU32", "value: " + std::to_string(value)}; }
Body Bool(bool value) { return {"mt.TBOOL32", value ? "value: true" : "value: false"}; }
Body Connect(const std::string& text) { return {"mt.TDCSConnectResult", text}; }

// One expected post. The number of bodies is checked as well, so an empty list means a message
// without a body.
struct ResPost {
  std::string name;
  std::vector<Body> bodies;
};

// One step of a table test: the call to make and the full list of posts it may cause. An empty
// list says that the call must stay silent.
struct ResCase {
  std::string what;
  std::function<void()> call;
  std::vector<ResPost> posts;  // in order; nothing else
};

// Turns a parse error in an expected text into a test failure and returns null, so callers have to
// check the pointer before they use it.
std::unique_ptr<google::protobuf::Message> ParseBody(const Body& body) {
  std::string error;
  std::unique_ptr<google::protobuf::Message> record = mtbustest::ParseBody(body, &error);
  if (record == nullptr) ADD_FAILURE() << error;
  return record;
}

// Sets all three fields, which matters when texts are compared: a field set to false is printed,
// one not set is not.
mt::TDCSSrvState SrvState(mt::EmServerState server, bool inConf, const std::string& e164) {
  mt::TDCSSrvState s;
  s.set_server_state(server);
  s.set_in_conf(inConf);
  s.set_conf_e164(e164);
  return s;
}

// ---------------------------------------------------------------- fixture

class ResultsCallbackTest : public ::testing::Test {
 protected:
  // The log comes first so that it sees the start of the rest. The data store gives the port that
  // its client needs, and the bridge subscribes before a handler exists, so no post can be missed.
  void SetUp() override {
    log_.emplace(logDir_.path() + "/mtlog.txt", std::initializer_list<mtlogtest::LogModule>{{kMdlMtDcs, "MtDcs"}});
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, nullptr), 1);
    InitMtDsc(port);
    bridge_ = bus_.Fake("mtservice");
    // The subscription must cover each name the results can post: a post under a name not listed
    // here would not reach the bridge, and ExpectNothingElse could not report it.
    bridge_.Subscribe({
        ev::Ev_MT_ServerState_Ntf,           ev::Ev_MT_DCS_LoginSrv_Rsp,
        ev::Ev_MT_DCS_RetryLogin_Cmd,        ev::Ev_MT_DCS_Logout_Rsp,
        ev::Ev_MT_DCS_CreateConf_Result_Rsp, ev::Ev_MT_DCS_InviteUser_Cmd,
        ev::Ev_MT_DCS_CreateConf_Rsp,        ev::Ev_MT_DCS_JoinConf_Result_Rsp,
        ev::Ev_MT_DCS_QuitConf_Rsp,          ev::Ev_MT_DCS_ReleaseConf_Rsp,
        ev::Ev_MT_DCS_AddMember_Rsp,         ev::Ev_MT_DCS_DelMember_Rsp,
        ev::Ev_MT_DCS_SetConfInfo_Rsp,       ev::Ev_MT_DCS_AddOperator_Rsp,
        ev::Ev_MT_DCS_DelOperator_Rsp,       ev::Ev_MT_DCS_ApplyOper_Rsp,
        ev::Ev_MT_DCS_CancelOper_Rsp,        ev::Ev_MT_DCS_GetUserList_Rsp,
        ev::Ev_MT_DCS_NewWhiteBoard_Rsp,     ev::Ev_MT_DCS_DelWhiteBoard_Rsp,
        ev::Ev_MT_DCS_DelAllWhiteBoard_Rsp,  ev::Ev_MT_DCS_GetAllWhiteBoard_Rsp,
        ev::Ev_MT_DCS_GetWhiteBoard_Rsp,     ev::Ev_MT_DCS_GetCurWhiteBoard_Rsp,
        ev::Ev_MT_DCS_Switch_Rsp,            ev::Ev_MT_DCS_UserJoinConf_Ntf,
        ev::Ev_MT_DCS_UserQuitConf_Ntf,      ev::Ev_MT_DCS_ReleaseConf_Ntf,
        ev::Ev_MT_DCS_AddUserFail_Ntf,       ev::Ev_MT_DCS_DelUserFail_Ntf,
        ev::Ev_MT_DCS_UpdateConfInfo_Ntf,    ev::Ev_MT_DCS_AddOperator_Ntf,
        ev::Ev_MT_DCS_DelOperator_Ntf,       ev::Ev_MT_DCS_UserApplyOper_Ntf,
        ev::Ev_MT_DCS_NewWhiteBoard_Ntf,     ev::Ev_MT_DCS_DelWhiteBoard_Ntf,
        ev::Ev_MT_DCS_DelAllWhiteBoard_Ntf,  ev::Ev_MT_DCS_Switch_Ntf,
        ev::Ev_MT_DCS_GetConfAddr_Rsp,       ev::Ev_MT_DCS_RejectOper_Ntf,
        ev::Ev_MT_DCS_DropConfCall_Ntf,      ev::Ev_MT_DCS_JoinCascadeConf_Ntf,
        ev::Ev_MT_DCS_Cascade_DelAllWhiteBoard_Ntf, ev::Ev_MT_DCS_DataSync_Ntf,
        ev::Ev_MT_DCS_LoginResult_Ntf,       ev::Ev_MT_DCS_ConfResult_Ntf,
        ev::Ev_MT_DCS_CurrentWhiteBoard_Ntf, ev::Ev_MT_DCS_DownloadImage_Rsp,
        ev::Ev_MT_DCS_UploadImage_Rsp,       ev::Ev_MT_DCS_DownloadImage_Ntf,
        ev::Ev_MT_DCS_UploadImage_Ntf,       ev::Ev_MT_DCS_Oper_Ntf,
        ev::Ev_MT_DCS_Oper_Rsp,              ev::Ev_MT_DCS_GetConfInfo_Ntf,
    });
    // Lets the subscriptions take effect before the first result is posted.
    bus_.RunUntilIdle();
    // A handler left from before is dropped, and GetInstance then makes a new one. Without a live
    // handler the results post nothing.
    CMtDcsMsgHandler::ReleaseInstance();
    ASSERT_NE(CMtDcsMsgHandler::GetInstance(nullptr), nullptr);
    // The creator flag and the saved result are shared by the process and outlive the handler, so
    // each test starts by resetting them.
    MtDcsSetCreator(false);
    MtDcsClearSavedConfResult();
  }

  void TearDown() override {
    // The handler goes first, so that nothing more is posted while the bus runs empty and the
    // store closes.
    CMtDcsMsgHandler::ReleaseInstance();
    MtDcsSetCreator(false);
    MtDcsClearSavedConfResult();
    bus_.RunUntilIdle();
    if (log_) {
      log_->Stop();
      // The expected text is empty unless a test sets it, so an error logged anywhere in a test
      // fails it here.
      EXPECT_EQ(log_->Errors(), expectedErrors_);
    }
    // The reverse of the start: the client of the store ends before the store itself.
    mtDscQuit();
    QuitDSS();
  }

  // The posts of one call, in order, and nothing else.
  void ExpectPosts(const std::vector<ResPost>& posts) {
    // Awaits the posts one after another and checks sender, number of bodies and each body by its
    // index.
    for (const ResPost& post : posts) {
      SCOPED_TRACE(post.name);
      mtbustest::Expectation got = bridge_.Await(post.name);
      got.From(kMtDcsInsId).WithBodyCount(static_cast<uint32_t>(post.bodies.size()));
      for (size_t i = 0; i < post.bodies.size(); ++i) {
        auto want = ParseBody(post.bodies[i]);
        // A text that did not parse has already been reported as a failure; the check skips that
        // body instead of using a null pointer.
        if (want) got.WithBody(static_cast<uint32_t>(i), *want);
      }
    }
    // Posts still under way must arrive before the bridge is asked whether anything is left;
    // otherwise a surplus post could slip into the next check.
    bus_.RunUntilIdle();
    bridge_.ExpectNothingElse();
  }

  void RunCases(const std::vector<ResCase>& cases) {
    // The cases share one handler, store and saved result, so state left by a case is there for
    // the next. Only the bridge is cleared in between.
    for (const ResCase& c : cases) {
      SCOPED_TRACE(c.what);
      c.call();
      ExpectPosts(c.posts);
      bridge_.Clear();
    }
  }

  // Void, as an ASSERT inside a helper requires; a failure leaves the helper but not the test that
  // called it.
  static void Store(const mt::TDCSSrvState& state) { ASSERT_EQ(mtDscSetData(kSrvStateKey, &state), 0); }
  // Returns a value, so it has to use EXPECT; after a failed read the caller gets the state as it
  // was built, which then fails the comparison.
  static mt::TDCSSrvState Stored() {
    mt::TDCSSrvState state;
    EXPECT_EQ(mtDscGetData(kSrvStateKey, &state), 0);
    return state;
  }
  // Works on a copy taken through the shared accessor, so a later result cannot change what the
  // test is looking at.
  static mt::TDCSCreateConfResult Saved() {
    mt::TDCSCreateConfResult saved;
    MtDcsCopySavedConfResult(&saved);
    return saved;
  }
  // The printed form holds the fields that are set, so comparing two texts also compares presence:
  // a field set to false differs from one never set.
  static std::string Text(const google::protobuf::Message& m) {
    std::string out;
    google::protobuf::TextFormat::Printer printer;
    printer.SetSingleLineMode(true);
    printer.PrintToString(m, &out);
    return out;
  }

  // Declared before the log, so it is destroyed after it and the directory outlives the file
  // written there.
  zurtest::TempDir logDir_{"mtdcs_results_test"};
  std::optional<mtlogtest::DebugLogCapture> log_;
  // A test that provokes an error on purpose stores the log's error text here after checking it,
  // so TearDown accepts exactly that text.
  std::string expectedErrors_;
  BusHarness bus_;
  FakePeer bridge_;
};

// ---------------------------------------------------------------- one row per type

TEST_F(ResultsCallbackTest, EveryTypeGivesItsMessage) {
  // Gives the token its full record size of 257 bytes, which the call helper takes from the type.
  struct TToken {
    char text[257];
  };
  TToken token{};
  Put(token.text, "tok-abc");
  auto twoBoards = Boards(2, 2);

  // No error code is set, and the expected body has 0. Mode 1 is posted as emConfModeAuto and type
  // 1 as emConfTypeMCC.
  TDcsAdpCreateConfResult created;
  Put(created.m_achConfE164, "9990001");
  Put(created.m_achConfName, "Weekly");
  created.m_bSuccess = 1;
  created.m_dwConfMode = 1;
  created.m_dwConfType = 1;
  created.m_tConfAddr = Addr();

  TDcsAdpInviteUsr invite;
  Put(invite.m_achConfE164, "9990002");
  invite.m_tConfAddr = Addr();

  // Mode and type are not set; they read as 0 and are posted as emConfModeManage and
  // emConfTypeP2P. The operator and administrator flags are set but do not appear in the posted
  // bodies.
  TDcsAdpJoinConfResult joined;
  Put(joined.m_achConfE164, "9990001");
  Put(joined.m_achConfName, "Weekly");
  joined.m_bSuccess = 1;
  joined.m_bIsOper = 1;
  joined.m_bIsConfAdmin = 1;

  TDcsAdpSetConfInfoResult setInfo;
  setInfo.m_bSuccess = 1;
  Put(setInfo.m_achConfE164, "9990001");
  Put(setInfo.m_achConfName, "Renamed");
  setInfo.m_dwConfMode = 1;
  setInfo.m_dwConfType = 1;

  // The user list is the case where the flags are posted; the two users have opposite values so
  // that a swap is noticed. Type 8 is posted as emTypeThirdPartyTer.
  TDcsAdpGetUserList users;
  users.m_dwCount = 2;
  users.m_atUser[0] = User("1000001", "Alice", 3, 1, 0, 1);
  users.m_atUser[1] = User("1000002", "Bob", 8, 0, 1, 0);

  TDcsAdpBoardResult boardOk;
  boardOk.m_bSuccess = 1;
  boardOk.m_dwErrorCode = 5;  // not read on success where the result says so
  Put(boardOk.m_achConfE164, "9990001");
  Put(boardOk.m_achTabId, "tab-1");
  // Differs from the page id 2 of the board record, so the switch answer shows which of the two
  // ends up in its result body.
  boardOk.m_dwPageId = 4;

  // The mode is not set and is expected as emConfModeManage, in contrast to the type, which is 1.
  TDcsAdpConfInfo confInfo;
  Put(confInfo.m_achConfE164, "9990001");
  Put(confInfo.m_achConfName, "Daily");
  confInfo.m_dwConfType = 1;

  // The three texts become three separate string bodies in the order conference, tab, user; the
  // notice for all boards omits the tab although it is filled here.
  TDcsAdpDelWhiteBoardInfo del;
  Put(del.m_achConfE164, "9990001");
  Put(del.m_achTabId, "tab-1");
  Put(del.m_achFromE164, "1000002");

  // Used for the two failure notices: number, name and type of each user, without flags and
  // without the conference name.
  const std::string kUsersL1 =
      R"(confe164: "9990001" userinfo { e164: "1000001" name: "Alice" mttype: emTypeNovadeskPadIOS } )"
      R"(userinfo { e164: "1000002" name: "Bob" mttype: emTypeButt })";

  // State changes are posted before the answer, as in cases 0, 2 and 44. Board results differ in
  // their error code: 16 posts none, 17 and 18 pass on the 5 beside the success, and 20 to 22 post
  // 0. Types 42 and 43 are accepted silently, like the unknown 51 and 1000. Case 5 gives two
  // messages, the conference result and then a plain success flag. The invitation and the notices
  // post their record as the first body, with no result before it.
  const std::vector<ResCase> cases = {
      {"0 registration", [&] { Call(0, Result(1, 0), token); },
       {{ev::Ev_MT_ServerState_Ntf, {U32(13), U32(3)}},
        {ev::Ev_MT_DCS_LoginSrv_Rsp, {Res("success: true errorcode: 0"), Str("tok-abc")}}}},
      {"1 keep-alive failed", [&] { Call(1, Result(0, 25501)); }, {{ev::Ev_MT_DCS_RetryLogin_Cmd, {}}}},
      {"2 unregistration", [&] { Call(2, Result(1, 0, "not posted")); },
       {{ev::Ev_MT_ServerState_Ntf, {U32(13), U32(4)}},
        {ev::Ev_MT_DCS_Logout_Rsp, {Res("success: true errorcode: 0")}}}},
      {"3 create", [&] { Call(3, created); },
       {{ev::Ev_MT_DCS_CreateConf_Result_Rsp,
         {{"mt.TDCSCreateConfResult", R"(confe164: "9990001" confname: "Weekly" success: true errorcode: 0 )"
                                      R"(confmode: emConfModeAuto conftype: emConfTypeMCC confaddr { )" +
                                          kAddr + " }"}}}}},
      {"4 invitation", [&] { Call(4, invite); },
       {{ev::Ev_MT_DCS_InviteUser_Cmd, {{"mt.TDCSInviteUsr", R"(confe164: "9990002" confaddr { )" + kAddr + " }"}}}}},
      {"5 join", [&] { Call(5, joined); },
       {{ev::Ev_MT_DCS_CreateConf_Rsp,
         {{"mt.TDCSCreateConfResult", R"(confe164: "9990001" confname: "Weekly" success: true errorcode: 0 )"
                                      R"(confmode: emConfModeManage conftype: emConfTypeP2P bcreator: false)"}}},
        {ev::Ev_MT_DCS_JoinConf_Result_Rsp, {Bool(true)}}}},
      {"6 quit", [&] { Call(6, Result(1, 0, "9990001")); },
       {{ev::Ev_MT_DCS_QuitConf_Rsp, {Res(R"(success: true errorcode: 0 confe164: "9990001")")}}}},
      {"7 release", [&] { Call(7, Result(0, 25801, "9990001")); },
       {{ev::Ev_MT_DCS_ReleaseConf_Rsp, {Res(R"(success: false errorcode: 25801 confe164: "9990001")")}}}},
      {"8 add member", [&] { Call(8, Result(1, 0, "9990001")); },
       {{ev::Ev_MT_DCS_AddMember_Rsp, {Res(R"(success: true errorcode: 0 confe164: "9990001")")}}}},
      {"9 delete member", [&] { Call(9, Result(0, 25802, "9990001")); },
       {{ev::Ev_MT_DCS_DelMember_Rsp, {Res(R"(success: false errorcode: 25802 confe164: "9990001")")}}}},
      {"10 set conference info", [&] { Call(10, setInfo); },
       {{ev::Ev_MT_DCS_SetConfInfo_Rsp,
         {{"mt.TDCSSetConfInfoResult", R"(success: true errorcode: 0 confe164: "9990001" confname: "Renamed" )"
                                       R"(confmode: emConfModeAuto conftype: emConfTypeMCC)"}}}}},
      {"11 add operator", [&] { Call(11, Result(1, 0, "9990001")); },
       {{ev::Ev_MT_DCS_AddOperator_Rsp, {Res(R"(success: true errorcode: 0 confe164: "9990001")")}}}},
      {"12 delete operator", [&] { Call(12, Result(0, 25803, "9990001")); },
       {{ev::Ev_MT_DCS_DelOperator_Rsp, {Res(R"(success: false errorcode: 25803 confe164: "9990001")")}}}},
      {"13 apply for operator", [&] { Call(13, Result(1, 0, "9990001")); },
       {{ev::Ev_MT_DCS_ApplyOper_Rsp, {Res(R"(success: true errorcode: 0 confe164: "9990001")")}}}},
      {"14 cancel operator", [&] { Call(14, Result(0, 25804, "9990001")); },
       {{ev::Ev_MT_DCS_CancelOper_Rsp, {Res(R"(success: false errorcode: 25804 confe164: "9990001")")}}}},
      {"15 user list", [&] { Call(15, Result(1, 77, "9990001"), users); },
       {{ev::Ev_MT_DCS_GetUserList_Rsp,
         {Res(R"(success: true confe164: "9990001" errorcode: 0)"),
          {"mt.TDCSGetUserList",
           R"(userlist { e164: "1000001" name: "Alice" mttype: emTypeNovadeskPadIOS online: true isoper: false )"
           R"(isconfadmin: true } userlist { e164: "1000002" name: "Bob" mttype: emTypeThirdPartyTer online: false )"
           R"(isoper: true isconfadmin: false })"}}}}},
      {"16 new board", [&] { Call(16, boardOk, Board()); },
       {{ev::Ev_MT_DCS_NewWhiteBoard_Rsp,
         {BoardRes(R"(success: true confe164: "9990001" tabid: "tab-1")"), BoardInfo(kSetB)}}}},
      {"17 delete board", [&] { Call(17, boardOk); },
       {{ev::Ev_MT_DCS_DelWhiteBoard_Rsp,
         {BoardRes(R"(success: true errorcode: 5 confe164: "9990001" tabid: "tab-1")")}}}},
      {"18 delete all boards", [&] { Call(18, boardOk); },
       {{ev::Ev_MT_DCS_DelAllWhiteBoard_Rsp,
         {BoardRes(R"(success: true errorcode: 5 confe164: "9990001" tabid: "tab-1")")}}}},
      {"19 all boards",
       [&] {
         // The error code 9 goes in beside a success and the posted result has 0, as with the 77
         // of the user list.
         const TDcsAdpResult r = Result(1, 9, "9990001");
         // The list is held by a pointer, so its size is named here; the size of the pointer would
         // cover just a few bytes of it.
         OnDcsAdpCallBack(19, &r, sizeof r, twoBoards.get(), sizeof(TDcsAdpGetAllBoard));
       },
       {{ev::Ev_MT_DCS_GetAllWhiteBoard_Rsp,
         {Res(R"(success: true confe164: "9990001" errorcode: 0)"),
          {"mt.TDCSGetAllBoard",
           R"(confe164: "9990001" boardinfo { )" + SetA("tab-1") + " } boardinfo { " + SetA("tab-2") + " }"}}}}},
      {"20 board", [&] { Call(20, boardOk, Board()); },
       {{ev::Ev_MT_DCS_GetWhiteBoard_Rsp,
         {BoardRes(R"(success: true confe164: "9990001" tabid: "tab-1" errorcode: 0)"), BoardInfo(SetA())}}}},
      {"21 current board", [&] { Call(21, boardOk, Board()); },
       {{ev::Ev_MT_DCS_GetCurWhiteBoard_Rsp,
         {BoardRes(R"(success: true confe164: "9990001" tabid: "tab-1" errorcode: 0)"), BoardInfo(SetA())}}}},
      {"22 switch", [&] { Call(22, boardOk, Board()); },
       {{ev::Ev_MT_DCS_Switch_Rsp,
         {BoardRes(R"(success: true confe164: "9990001" tabid: "tab-1" pageid: 4 errorcode: 0)"),
          BoardInfo(kSetC)}}}},
      {"23 user joined", [&] { Call(23, OneUser()); },
       {{ev::Ev_MT_DCS_UserJoinConf_Ntf, {{"mt.TDCSUserInfo", kSetU}}}}},
      {"24 user quit", [&] { Call(24, OneUser()); }, {{ev::Ev_MT_DCS_UserQuitConf_Ntf, {{"mt.TDCSUserInfo", kSetU}}}}},
      {"25 released", [&] { CallText(25, "9990001"); }, {{ev::Ev_MT_DCS_ReleaseConf_Ntf, {Str("9990001")}}}},
      {"26 add user failed", [&] { Call(26, TwoUsers()); },
       {{ev::Ev_MT_DCS_AddUserFail_Ntf, {{"mt.TDCSUserInfos", kUsersL1}}}}},
      {"27 delete user failed", [&] { Call(27, TwoUsers()); },
       {{ev::Ev_MT_DCS_DelUserFail_Ntf, {{"mt.TDCSUserInfos", kUsersL1}}}}},
      {"28 conference info", [&] { Call(28, confInfo); },
       {{ev::Ev_MT_DCS_UpdateConfInfo_Ntf,
         {{"mt.TDCSConfInfo",
           R"(confe164: "9990001" confname: "Daily" confmode: emConfModeManage conftype: emConfTypeMCC)"}}}}},
      {"29 operators added", [&] { Call(29, TwoUsers()); },
       {{ev::Ev_MT_DCS_AddOperator_Ntf,
         {{"mt.TDCSUserInfos",
           R"(confe164: "9990001" userinfo { e164: "1000001" mttype: emTypeNovadeskPadIOS online: true isoper: true } )"
           R"(userinfo { e164: "1000002" mttype: emTypeButt online: false isoper: true })"}}}}},
      {"30 operators removed", [&] { Call(30, TwoUsers()); },
       {{ev::Ev_MT_DCS_DelOperator_Ntf,
         {{"mt.TDCSUserInfos", R"(confe164: "9990001" userinfo { e164: "1000001" mttype: emTypeNovadeskPadIOS )"
                               R"(online: true } userinfo { e164: "1000002" mttype: emTypeButt online: false })"}}}}},
      {"31 applies for operator", [&] { Call(31, OneUser()); },
       {{ev::Ev_MT_DCS_UserApplyOper_Ntf, {{"mt.TDCSUserInfo", kSetU}}}}},
      {"32 new board notice", [&] { Call(32, Board()); }, {{ev::Ev_MT_DCS_NewWhiteBoard_Ntf, {BoardInfo(kSetB)}}}},
      {"33 board deleted", [&] { Call(33, del); },
       {{ev::Ev_MT_DCS_DelWhiteBoard_Ntf, {Str("9990001"), Str("tab-1"), Str("1000002")}}}},
      {"34 all boards deleted", [&] { Call(34, del); },
       {{ev::Ev_MT_DCS_DelAllWhiteBoard_Ntf, {Str("9990001"), Str("1000002")}}}},
      {"35 switched", [&] { Call(35, Board()); }, {{ev::Ev_MT_DCS_Switch_Ntf, {BoardInfo(kSetD)}}}},
      {"36 address", [&] { Call(36, Result(1, 0, "9990001"), Addr()); },
       {{ev::Ev_MT_DCS_GetConfAddr_Rsp,
         {Res(R"(success: true errorcode: 0 confe164: "9990001")"), {"mt.TDCSConfAddr", kAddr}}}}},
      {"37 operator refused", [&] { Call(37, OneUser()); },
       {{ev::Ev_MT_DCS_RejectOper_Ntf,
         {{"mt.TDCSUserInfo", R"(confe164: "9990001" userinfo { e164: "1000001" mttype: emTypeNovadeskPadIOS })"}}}}},
      {"38 call dropped", [&] { CallText(38, "9990001"); }, {{ev::Ev_MT_DCS_DropConfCall_Ntf, {Str("9990001")}}}},
      {"39 cascade joined", [&] { CallText(39, "9990003"); },
       {{ev::Ev_MT_DCS_JoinCascadeConf_Ntf, {Str("9990003")}}}},
      {"40 cascade boards deleted", [&] { CallText(40, "9990004"); },
       {{ev::Ev_MT_DCS_Cascade_DelAllWhiteBoard_Ntf, {Str("9990004")}}}},
      {"41 data sync", [&] { OnDcsAdpCallBack(41, twoBoards.get(), sizeof(TDcsAdpGetAllBoard), nullptr, 0); },
       {{ev::Ev_MT_DCS_DataSync_Ntf,
         {{"mt.TDCSGetAllBoard",
           R"(confe164: "9990001" boardinfo { )" + SetA("tab-1") + " } boardinfo { " + SetA("tab-2") + " }"}}}}},
      {"42 drawn entity answer", [&] { Call(42, Result(1, 0, "9990001")); }, {}},
      {"43 drawn entity notice", [&] { Call(43, Result(1, 0, "9990001")); }, {}},
      {"44 login connection up", [&] { Call(44, TDcsAdpConnectResult{1, 4}); },
       {{ev::Ev_MT_ServerState_Ntf, {U32(13), U32(2)}},
        {ev::Ev_MT_DCS_LoginResult_Ntf, {Connect("success: true errorcode: emLoginSuccess")}}}},
      {"45 conference connection up", [&] { Call(45, TDcsAdpConnectResult{1, 1}); },
       {{ev::Ev_MT_DCS_ConfResult_Ntf, {Connect("success: true errorcode: emConfSuccess")}}}},
      {"46 current board notice", [&] { Call(46, Board()); },
       {{ev::Ev_MT_DCS_CurrentWhiteBoard_Ntf, {BoardInfo(kSetE)}}}},
      {"47 download image", [&] { Call(47, Result(1, 0, "9990001"), Image()); },
       {{ev::Ev_MT_DCS_DownloadImage_Rsp,
         {Res(R"(success: true errorcode: 0 confe164: "9990001")"), {"mt.TDCSImageUrl", kImage}}}}},
      {"48 upload image", [&] { Call(48, Result(1, 0, "9990001"), Image()); },
       {{ev::Ev_MT_DCS_UploadImage_Rsp,
         {Res(R"(success: true errorcode: 0 confe164: "9990001")"), {"mt.TDCSImageUrl", kImage}}}}},
      {"49 image downloaded", [&] { Call(49, Image()); },
       {{ev::Ev_MT_DCS_DownloadImage_Ntf, {{"mt.TDCSImageUrl", kImage}}}}},
      {"50 image uploaded", [&] { Call(50, Image()); },
       {{ev::Ev_MT_DCS_UploadImage_Ntf,
         {{"mt.TDCSImageUrl", R"(confe164: "9990001" tabid: "tab-1" pageid: 2 wbpicentityid: "pic-1")"}}}}},
      {"51 unknown", [&] { Call(51, Result(1, 0, "9990001")); }, {}},
      {"1000 unknown", [&] { Call(1000, Result(1, 0, "9990001")); }, {}},
  };
  RunCases(cases);
}

// ---------------------------------------------------------------- edge cases

TEST_F(ResultsCallbackTest, FailuresAndConversions) {
  // The tab id and page id are filled so that the cases can show which failed answers still post
  // them: all have the tab id, the switch answer also the page id 4.
  TDcsAdpBoardResult boardFail;
  boardFail.m_bSuccess = 0;
  boardFail.m_dwErrorCode = 25910;
  Put(boardFail.m_achConfE164, "9990001");
  Put(boardFail.m_achTabId, "tab-1");
  boardFail.m_dwPageId = 4;

  // Values outside the pairs used above: mode 5 is posted as emConfModeAuto, and type 2 as
  // emConfTypeP2P.
  TDcsAdpJoinConfResult odd;
  Put(odd.m_achConfE164, "9990001");
  odd.m_bSuccess = 1;
  odd.m_dwConfMode = 5;
  odd.m_dwConfType = 2;

  // Board mode 2 is posted as emWbModeWB, where the 1 of the standard record gives emWBModeDOC.
  TDcsAdpBoardInfo wb = Board();
  wb.m_dwWbMode = 2;

  // Neither 12 nor 255 has a name of its own in the posted type; both come out as emTypeButt and
  // the user is still reported.
  TDcsAdpUserInfo butt = OneUser(12);
  TDcsAdpUserInfo unknown = OneUser(255);

  // Login codes 0, 5 and 7 are posted as emLoginFailed and 6 as emLoginDisconnect, all with server
  // state 5. For the conference, 2 gives emConfFailed, while 0 and 7 give emConfDisconnect. A
  // failed list or board answer has one body, where a failed image answer keeps its second one. A
  // null record for the user list still gives an answer, with success false and an empty number,
  // but null deletion notices give none. A successful keep-alive is silent too.
  const std::vector<ResCase> cases = {
      {"keep-alive success: nothing", [&] { Call(1, Result(1, 0)); }, {}},
      {"registration refused: the token the adapter holds",
       [&] {
         // The token is posted with a refused registration as well, and no server state goes with
         // it.
         struct {
           char text[257];
         } token{};
         Put(token.text, "old-token");
         Call(0, Result(0, 25552), token);
       },
       {{ev::Ev_MT_DCS_LoginSrv_Rsp, {Res("success: false errorcode: 25552"), Str("old-token")}}}},
      {"registration refused without a token",
       [&] {
         // With a null extra record the answer still has two bodies; the second is an empty
         // string.
         const TDcsAdpResult r = Result(0, 25553);
         OnDcsAdpCallBack(0, &r, sizeof r, nullptr, 0);
       },
       {{ev::Ev_MT_DCS_LoginSrv_Rsp, {Res("success: false errorcode: 25553"), Str("")}}}},
      {"unregistration failed", [&] { Call(2, Result(0, 25701)); },
       {{ev::Ev_MT_DCS_Logout_Rsp, {Res("success: false errorcode: 25701")}}}},
      {"login connection code 5", [&] { Call(44, TDcsAdpConnectResult{0, 5}); },
       {{ev::Ev_MT_ServerState_Ntf, {U32(13), U32(5)}},
        {ev::Ev_MT_DCS_LoginResult_Ntf, {Connect("success: false errorcode: emLoginFailed")}}}},
      {"login connection code 0", [&] { Call(44, TDcsAdpConnectResult{0, 0}); },
       {{ev::Ev_MT_ServerState_Ntf, {U32(13), U32(5)}},
        {ev::Ev_MT_DCS_LoginResult_Ntf, {Connect("success: false errorcode: emLoginFailed")}}}},
      {"login connection code 7", [&] { Call(44, TDcsAdpConnectResult{0, 7}); },
       {{ev::Ev_MT_ServerState_Ntf, {U32(13), U32(5)}},
        {ev::Ev_MT_DCS_LoginResult_Ntf, {Connect("success: false errorcode: emLoginFailed")}}}},
      {"login connection lost", [&] { Call(44, TDcsAdpConnectResult{0, 6}); },
       {{ev::Ev_MT_ServerState_Ntf, {U32(13), U32(5)}},
        {ev::Ev_MT_DCS_LoginResult_Ntf, {Connect("success: false errorcode: emLoginDisconnect")}}}},
      {"conference connection failed", [&] { Call(45, TDcsAdpConnectResult{0, 2}); },
       {{ev::Ev_MT_DCS_ConfResult_Ntf, {Connect("success: false errorcode: emConfFailed")}}}},
      {"conference connection code 0", [&] { Call(45, TDcsAdpConnectResult{0, 0}); },
       {{ev::Ev_MT_DCS_ConfResult_Ntf, {Connect("success: false errorcode: emConfDisconnect")}}}},
      {"conference connection code 7", [&] { Call(45, TDcsAdpConnectResult{0, 7}); },
       {{ev::Ev_MT_DCS_ConfResult_Ntf, {Connect("success: false errorcode: emConfDisconnect")}}}},
      {"terminal type 12 and 255", [&] { Call(23, butt); Call(24, unknown); },
       {{ev::Ev_MT_DCS_UserJoinConf_Ntf,
         {{"mt.TDCSUserInfo",
           R"(confe164: "9990001" confname: "Weekly" userinfo { e164: "1000001" name: "Alice" mttype: emTypeButt })"}}},
        {ev::Ev_MT_DCS_UserQuitConf_Ntf,
         {{"mt.TDCSUserInfo",
           R"(confe164: "9990001" confname: "Weekly" userinfo { e164: "1000001" name: "Alice" mttype: emTypeButt })"}}}}},
      {"mode 5, type 2", [&] { Call(5, odd); },
       {{ev::Ev_MT_DCS_CreateConf_Rsp,
         {{"mt.TDCSCreateConfResult", R"(confe164: "9990001" confname: "" success: true errorcode: 0 )"
                                      R"(confmode: emConfModeAuto conftype: emConfTypeP2P bcreator: false)"}}},
        {ev::Ev_MT_DCS_JoinConf_Result_Rsp, {Bool(true)}}}},
      {"board mode 2", [&] { Call(32, wb); },
       {{ev::Ev_MT_DCS_NewWhiteBoard_Ntf,
         {BoardInfo(R"(wbname: "Plan" wbmode: emWbModeWB wbpagenum: 3 wbcreatetime: 1700000000 tabid: "tab-1" )"
                    R"(wbcreator: "1234567" wbwidth: 1920 wbheight: 1080 wbanonyid: 11 elementurl: "http://h/el" )"
                    R"(wbserialnumber: 7 uploadurl: "http://h/up")")}}}},
      {"user list failed: one body", [&] { OnDcsAdpCallBack(15, nullptr, 0, nullptr, 0); Call(15, Result(0, 25900, "9990001")); },
       {{ev::Ev_MT_DCS_GetUserList_Rsp, {Res(R"(success: false confe164: "" errorcode: 0)")}},
        {ev::Ev_MT_DCS_GetUserList_Rsp, {Res(R"(success: false confe164: "9990001" errorcode: 25900)")}}}},
      {"new board failed: one body", [&] { Call(16, boardFail); },
       {{ev::Ev_MT_DCS_NewWhiteBoard_Rsp,
         {BoardRes(R"(success: false confe164: "9990001" tabid: "tab-1" errorcode: 25910)")}}}},
      {"all boards failed: one body", [&] { Call(19, Result(0, 25911, "9990001")); },
       {{ev::Ev_MT_DCS_GetAllWhiteBoard_Rsp, {Res(R"(success: false confe164: "9990001" errorcode: 25911)")}}}},
      {"board failed: one body", [&] { Call(20, boardFail); Call(21, boardFail); },
       {{ev::Ev_MT_DCS_GetWhiteBoard_Rsp,
         {BoardRes(R"(success: false confe164: "9990001" tabid: "tab-1" errorcode: 25910)")}},
        {ev::Ev_MT_DCS_GetCurWhiteBoard_Rsp,
         {BoardRes(R"(success: false confe164: "9990001" tabid: "tab-1" errorcode: 25910)")}}}},
      {"switch failed: one body", [&] { Call(22, boardFail); },
       {{ev::Ev_MT_DCS_Switch_Rsp,
         {BoardRes(R"(success: false confe164: "9990001" tabid: "tab-1" pageid: 4 errorcode: 25910)")}}}},
      {"address failed: one body", [&] { Call(36, Result(0, 25502, "9990001")); },
       {{ev::Ev_MT_DCS_GetConfAddr_Rsp, {Res(R"(success: false errorcode: 25502 confe164: "9990001")")}}}},
      {"download failed: the image all the same", [&] { Call(47, Result(0, 26001, "9990001"), Image()); },
       {{ev::Ev_MT_DCS_DownloadImage_Rsp,
         {Res(R"(success: false errorcode: 26001 confe164: "9990001")"), {"mt.TDCSImageUrl", kImage}}}}},
      {"upload failed: the image all the same", [&] { Call(48, Result(0, 26002, "9990001"), Image()); },
       {{ev::Ev_MT_DCS_UploadImage_Rsp,
         {Res(R"(success: false errorcode: 26002 confe164: "9990001")"), {"mt.TDCSImageUrl", kImage}}}}},
      {"null deletion notices: nothing",
       [&] {
         // Null with length 0, called directly because the helper needs a record to point to.
         OnDcsAdpCallBack(33, nullptr, 0, nullptr, 0);
         OnDcsAdpCallBack(34, nullptr, 0, nullptr, 0);
       },
       {}},
      {"release notice of 70 characters: its first 64", [&] { CallText(25, std::string(70, '7')); },
       {{ev::Ev_MT_DCS_ReleaseConf_Ntf, {Str(std::string(64, '7'))}}}},
      {"cascade texts of 70 characters: their first 64",
       [&] {
         // Two calls in one case, so the expected list also fixes their order. Of the 70
         // characters 64 are posted.
         CallText(38, std::string(70, '8'));
         CallText(39, std::string(70, '9'));
       },
       {{ev::Ev_MT_DCS_DropConfCall_Ntf, {Str(std::string(64, '8'))}},
        {ev::Ev_MT_DCS_JoinCascadeConf_Ntf, {Str(std::string(64, '9'))}}}},
  };
  RunCases(cases);
}

// A count from a record may exceed its array. The posts must follow the array's size: 40 users are
// cut to 33 and 70 boards to 65.
TEST_F(ResultsCallbackTest, ListsAreClipped) {
  TDcsAdpGetUserList forty;
  forty.m_dwCount = 40;
  // Fills the array to its end, with numbers that tell the index: entry 32 is "2000032".
  for (uint32_t i = 0; i < kDcsAdpMaxUsers; ++i) forty.m_atUser[i] = User(std::to_string(2000000 + i), "u", 1, 1, 0, 0);
  Call(15, Result(1, 0, "9990001"), forty);
  auto got = bridge_.Await(ev::Ev_MT_DCS_GetUserList_Rsp);
  // Stops the test if the post never came, since the message is read right after this.
  ASSERT_TRUE(got.Found());
  // Body 0 is the result, so the list is body 1; in the notices below the list is body 0.
  const auto* list = got.Msg().GetBody<mt::TDCSGetUserList>(1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->userlist_size(), 33);
  // The last entry of the array must be there with its own number, which rules out a clip one
  // short.
  EXPECT_EQ(list->userlist(32).e164(), "2000032");

  // The same clip on the notice path, which uses another record type and builds another body.
  TDcsAdpUserInfos notice;
  Put(notice.m_achConfE164, "9990001");
  notice.m_dwCount = 40;
  for (uint32_t i = 0; i < kDcsAdpMaxUsers; ++i) notice.m_atUser[i] = User(std::to_string(2000000 + i), "u", 1, 1, 0, 0);
  Call(29, notice);
  auto ops = bridge_.Await(ev::Ev_MT_DCS_AddOperator_Ntf);
  ASSERT_TRUE(ops.Found());
  ASSERT_NE(ops.Msg().GetBody<mt::TDCSUserInfos>(0), nullptr);
  EXPECT_EQ(ops.Msg().GetBody<mt::TDCSUserInfos>(0)->userinfo_size(), 33);

  // Seventy boards said, sixty-five there (small ones: the post fits).
  auto seventy = std::make_unique<TDcsAdpGetAllBoard>();
  Put(seventy->m_achConfE164, "9990001");
  seventy->m_dwCount = 70;
  for (uint32_t i = 0; i < kDcsAdpMaxBoards; ++i) Put(seventy->m_atBoard[i].m_achTabId, "t" + std::to_string(i));
  // Passed as the main record of type 41; the count inside says 70, the size given is that of the
  // real struct.
  OnDcsAdpCallBack(41, seventy.get(), sizeof(TDcsAdpGetAllBoard), nullptr, 0);
  auto sync = bridge_.Await(ev::Ev_MT_DCS_DataSync_Ntf);
  ASSERT_TRUE(sync.Found());
  ASSERT_NE(sync.Msg().GetBody<mt::TDCSGetAllBoard>(0), nullptr);
  EXPECT_EQ(sync.Msg().GetBody<mt::TDCSGetAllBoard>(0)->boardinfo_size(), 65);
  // Index 64 is the last of 65 entries, and its tab id "t64" shows that it was read from its own
  // place.
  EXPECT_EQ(sync.Msg().GetBody<mt::TDCSGetAllBoard>(0)->boardinfo(64).tabid(), "t64");

  // No boards: the conference number alone.
  auto none = Boards(0, 0);
  const TDcsAdpResult ok = Result(1, 0, "9990001");
  OnDcsAdpCallBack(19, &ok, sizeof ok, none.get(), sizeof(TDcsAdpGetAllBoard));
  // Second of two calls without a wait between them; the check below expects both posts in this
  // order.
  OnDcsAdpCallBack(41, none.get(), sizeof(TDcsAdpGetAllBoard), nullptr, 0);
  ExpectPosts({{ev::Ev_MT_DCS_GetAllWhiteBoard_Rsp,
                {Res(R"(success: true confe164: "9990001" errorcode: 0)"),
                 {"mt.TDCSGetAllBoard", R"(confe164: "9990001")"}}},
               {ev::Ev_MT_DCS_DataSync_Ntf, {{"mt.TDCSGetAllBoard", R"(confe164: "9990001")"}}}});
}

// A record shorter than its type reads as zero-filled; a longer one is cut
// to the type, and no text is read past its array.
TEST_F(ResultsCallbackTest, ShortAndLongRecords) {
  TDcsAdpResult whole = Result(1, 0, "9990001");
  // The filler after the record makes an overrun visible: a read past the given length would bring
  // an 'x' into the posted number.
  std::vector<char> shortBytes(sizeof(TDcsAdpResult) + 32, 'x');
  std::memcpy(shortBytes.data(), &whole, sizeof whole);
  // success, error code and the first three characters of the number.
  OnDcsAdpCallBack(6, shortBytes.data(), 8 + 3, nullptr, 0);
  ExpectPosts({{ev::Ev_MT_DCS_QuitConf_Rsp, {Res(R"(success: true errorcode: 0 confe164: "999")")}}});

  std::vector<char> longBytes(sizeof(TDcsAdpResult) + 32, 'x');
  // Copies just the success flag and the error code; the number array is filled separately below.
  std::memcpy(longBytes.data(), &whole, 8);
  // With no NUL in the array and filler right behind it, a reader that looks for the end of the
  // text would run on into the 'x' bytes. The expected text is 64 times 'A'.
  std::memset(longBytes.data() + 8, 'A', sizeof(whole.m_achConfE164));  // no NUL in the array
  OnDcsAdpCallBack(7, longBytes.data(), static_cast<uint32_t>(longBytes.size()), nullptr, 0);
  ExpectPosts({{ev::Ev_MT_DCS_ReleaseConf_Rsp,
                {Res("success: true errorcode: 0 confe164: \"" + std::string(64, 'A') + "\"")}}});

  // The board list of a shorter record: its number and its one board, the
  // rest zero.
  auto list = Boards(1, 1);
  // The offset of the board array plus one board: the shortest length that still holds the first
  // entry in full.
  const uint32_t upToFirst =
      static_cast<uint32_t>(offsetof(TDcsAdpGetAllBoard, m_atBoard) + sizeof(TDcsAdpBoardInfo));
  OnDcsAdpCallBack(41, list.get(), upToFirst, nullptr, 0);
  ExpectPosts({{ev::Ev_MT_DCS_DataSync_Ntf,
                {{"mt.TDCSGetAllBoard", R"(confe164: "9990001" boardinfo { )" + SetA("tab-1") + " }"}}}});
  // Cut inside the count: no boards.
  OnDcsAdpCallBack(41, list.get(), static_cast<uint32_t>(offsetof(TDcsAdpGetAllBoard, m_dwCount)), nullptr, 0);
  ExpectPosts({{ev::Ev_MT_DCS_DataSync_Ntf, {{"mt.TDCSGetAllBoard", R"(confe164: "9990001")"}}}});

  // The extra record too: a short token.
  const char token[4] = {'t', 'o', 'k', 'e'};
  const TDcsAdpResult refused = Result(0, 25555);
  OnDcsAdpCallBack(0, &refused, sizeof refused, token, sizeof token);
  ExpectPosts({{ev::Ev_MT_DCS_LoginSrv_Rsp, {Res("success: false errorcode: 25555"), Str("toke")}}});
  // A bare text without NUL is read up to its length.
  const char e164[7] = {'9', '9', '9', '0', '0', '0', '5'};
  // The array holds seven digits but the length says 4, so "9990" is posted and the other digits
  // stay unread.
  OnDcsAdpCallBack(25, e164, 4, nullptr, 0);
  ExpectPosts({{ev::Ev_MT_DCS_ReleaseConf_Ntf, {Str("9990")}}});
}

// ---------------------------------------------------------------- server state

TEST_F(ResultsCallbackTest, RegistrationWritesOnlyTheServerState) {
  // The conference fields are given values other than their defaults, so a write that replaces the
  // whole record would be seen.
  Store(SrvState(mt::emLogging_In, true, "9990001"));
  struct {
    char text[257];
  } token{};
  Put(token.text, "tok-abc");
  Call(0, Result(1, 0), token);
  ExpectPosts({{ev::Ev_MT_ServerState_Ntf, {U32(13), U32(3)}},
               {ev::Ev_MT_DCS_LoginSrv_Rsp, {Res("success: true errorcode: 0"), Str("tok-abc")}}});
  // The same conference fields as stored above, with just the server state moved to emLogin_Succ.
  EXPECT_EQ(Text(Stored()), Text(SrvState(mt::emLogin_Succ, true, "9990001")));

  // A failed unregistration changes nothing; a successful one: logging out.
  Call(2, Result(0, 25701));
  ExpectPosts({{ev::Ev_MT_DCS_Logout_Rsp, {Res("success: false errorcode: 25701")}}});
  // The failed answer was posted, but the stored state is still the one from the registration.
  EXPECT_EQ(Text(Stored()), Text(SrvState(mt::emLogin_Succ, true, "9990001")));
  Call(2, Result(1, 0));
  ExpectPosts({{ev::Ev_MT_ServerState_Ntf, {U32(13), U32(4)}},
               {ev::Ev_MT_DCS_Logout_Rsp, {Res("success: true errorcode: 0")}}});
  EXPECT_EQ(Text(Stored()), Text(SrvState(mt::emLogging_Out, true, "9990001")));

  // Connection results: up, then lost; the conference fields stay.
  Call(44, TDcsAdpConnectResult{1, 4});
  ExpectPosts({{ev::Ev_MT_ServerState_Ntf, {U32(13), U32(2)}},
               {ev::Ev_MT_DCS_LoginResult_Ntf, {Connect("success: true errorcode: emLoginSuccess")}}});
  EXPECT_EQ(Text(Stored()), Text(SrvState(mt::emLogging_In, true, "9990001")));
  // Code 6 after a connection that was up: the state goes to emDisconnected while the conference
  // number stays in the store.
  Call(44, TDcsAdpConnectResult{0, 6});
  ExpectPosts({{ev::Ev_MT_ServerState_Ntf, {U32(13), U32(5)}},
               {ev::Ev_MT_DCS_LoginResult_Ntf, {Connect("success: false errorcode: emLoginDisconnect")}}});
  EXPECT_EQ(Text(Stored()), Text(SrvState(mt::emDisconnected, true, "9990001")));

  // The conference connection reports no server state.
  Call(45, TDcsAdpConnectResult{0, 3});
  // One post and no server state message; the stored record is compared again to show that it was
  // not written either.
  ExpectPosts({{ev::Ev_MT_DCS_ConfResult_Ntf, {Connect("success: false errorcode: emConfDisconnect")}}});
  EXPECT_EQ(Text(Stored()), Text(SrvState(mt::emDisconnected, true, "9990001")));
}

// With no stored record the update starts from an empty one. It must not invent values for the
// conference fields.
TEST_F(ResultsCallbackTest, NothingStoredGivesTheStateAlone) {
  Call(44, TDcsAdpConnectResult{1, 4});
  ExpectPosts({{ev::Ev_MT_ServerState_Ntf, {U32(13), U32(2)}},
               {ev::Ev_MT_DCS_LoginResult_Ntf, {Connect("success: true errorcode: emLoginSuccess")}}});
  mt::TDCSSrvState want;
  // The other two fields are left unset on purpose: had they been written as false or as an empty
  // text, the printed forms would differ.
  want.set_server_state(mt::emLogging_In);
  EXPECT_EQ(Text(Stored()), Text(want));
}

// While the store re-initialises the state cannot be read: nothing is
// written (a write would lose in_conf and conf_e164), the failure is
// logged, and the results are posted all the same.
TEST_F(ResultsCallbackTest, UnreadableStoreIsLoggedAndTheResultPosted) {
  Store(SrvState(mt::emLogging_In, true, "9990001"));
  // From here until it is reset below, reads of the store fail; the result has to arrive in
  // between.
  mtDscSetReInit(1);
  Call(2, Result(1, 0));
  // Reset before the stored state is read back, because that helper expects the read to succeed.
  mtDscSetReInit(0);
  ExpectPosts({{ev::Ev_MT_ServerState_Ntf, {U32(13), U32(4)}},
               {ev::Ev_MT_DCS_Logout_Rsp, {Res("success: true errorcode: 0")}}});
  // Still emLogging_In, although the bridge was told state 4: the notice is posted even when the
  // store could not be updated.
  EXPECT_EQ(Text(Stored()), Text(SrvState(mt::emLogging_In, true, "9990001")));
  log_->Stop();
  EXPECT_NE(log_->Errors().find("[NotifySvrState] read emMt_Rt_DCSSrvState failed: state not written"),
            std::string::npos)
      << log_->Errors();
  // Hands the error text to TearDown, which would otherwise fail the test. The line above has
  // already checked that the expected entry is in it.
  expectedErrors_ = log_->Errors();
}

// Another task keeps the conference fields of the same key while the
// server state changes: no update of either is lost (each side finds what
// it wrote last).
TEST_F(ResultsCallbackTest, ServerStateAndConferenceFieldsNeverLoseAnUpdate) {
  constexpr int kRounds = 150;
  // The number "0" is what round 1 of the other thread expects to find, so the check holds from
  // the first round on.
  Store(SrvState(mt::emIdle, false, "0"));
  std::atomic<int> lost{0};
  std::atomic<int> finished{0};
  std::thread bridge([&] {
    for (int i = 1; i <= kRounds; ++i) {
      mt::TDCSSrvState state;
      // Reads, changes and writes the record in one step of the store. The callback sees the
      // current record and returns true to have its changes written.
      const int res = mtDscUpdate(kSrvStateKey, &state, [&](mt::TDCSSrvState& r) {
        // This thread is the sole writer of the number, so in round i it must find i - 1. A state
        // write built on an older copy would put back an earlier number and be counted here.
        if (r.conf_e164() != std::to_string(i - 1)) ++lost;
        r.set_in_conf(i % 2 == 0);
        r.set_conf_e164(std::to_string(i));
        return true;
      });
      EXPECT_EQ(res, 0);
    }
    ++finished;
  });
  std::thread socket([&] {
    // Even rounds use code 4 and odd rounds code 6, so the state changes with each call. Success
    // is 1 in both, which shows that the stored state follows the code.
    for (int i = 0; i < kRounds; ++i) Call(44, TDcsAdpConnectResult{1, i % 2 == 0 ? 4u : 6u});
    ++finished;
  });
  // The main thread keeps the bus running while both threads work and throws away what the bridge
  // collects; the posts themselves are not under test. The wait ends after a minute at most.
  EXPECT_TRUE(bus_.RunUntil([&] {
    bridge_.Clear();
    return finished.load() == 2;
  }, std::chrono::milliseconds(60000)));
  // Joined after the wait and before the results are read, so no thread still uses the locals or
  // the store.
  bridge.join();
  socket.join();
  bus_.RunUntilIdle();
  bridge_.Clear();
  EXPECT_EQ(lost.load(), 0);
  const mt::TDCSSrvState last = Stored();
  EXPECT_EQ(last.conf_e164(), std::to_string(kRounds));
  // The last round has index 149, which is odd and used code 6, so emDisconnected is expected. The
  // formula keeps this right if the number of rounds changes.
  EXPECT_EQ(last.server_state(), (kRounds - 1) % 2 == 0 ? mt::emLogging_In : mt::emDisconnected);
}

// The unregistration answer stops the service's logout timer, whatever its
// outcome.
TEST_F(ResultsCallbackTest, UnregistrationStopsTheLogoutTimer) {
  // The fixture's own handler has to go, so that the service started next makes and owns the one
  // under test.
  CMtDcsMsgHandler::ReleaseInstance();
  bus_.Start("dcs", &StartMtDcs, &StopMtDcs);
  ASSERT_TRUE(CMtDcsMsgHandler::Alive());
  bridge_.Clear();
  // A refused and a successful answer, each with a new timer, since both must stop it.
  for (const uint32_t success : {0u, 1u}) {
    SCOPED_TRACE(success);
    // The count before the timer is set serves as the base, so other timers that are running do
    // not disturb the check.
    const uint32_t before = ZurTimerGetStats().active;
    CMtDcsMsgHandler::GetInstance(nullptr)->SetTimer(kDcsTimerLogout, kDcsLogoutMs);
    ASSERT_EQ(ZurTimerGetStats().active, before + 1);
    Call(2, Result(success, success != 0 ? 0 : 25701));
    // Checked right after the call with no run of the bus in between: the timer is stopped by the
    // callback itself.
    EXPECT_EQ(ZurTimerGetStats().active, before);
    bridge_.Await(ev::Ev_MT_DCS_Logout_Rsp);
    // Twice the timeout, so a timer that was still running would have expired and posted a second
    // logout answer. The first one was awaited above.
    bus_.AdvanceBy(std::chrono::milliseconds(2 * kDcsLogoutMs));
    bridge_.ExpectNone(ev::Ev_MT_DCS_Logout_Rsp);
    bridge_.Clear();
  }
  // Not stopped, it expires: the service answers the logout itself.
  CMtDcsMsgHandler::GetInstance(nullptr)->SetTimer(kDcsTimerLogout, kDcsLogoutMs);
  bus_.AdvanceBy(std::chrono::milliseconds(2 * kDcsLogoutMs));
  bridge_.Expect(ev::Ev_MT_DCS_Logout_Rsp).With(*ParseBody(Res("success: true errorcode: 0")));
  bridge_.Clear();
  // The service is stopped before the log is read, so what it writes while ending is covered too.
  EXPECT_EQ(bus_.Stop("dcs"), 1);
  // The expiry closes a login session that never opened: the client's
  // refusal is information, no error.
  log_->Stop();
  EXPECT_EQ(log_->Errors(), "");
  EXPECT_NE(log_->Text().find("[Close] Invalid SessionID!!! u64SessionID[0] g_mapSessionID size[0]"), std::string::npos);
}

// ---------------------------------------------------------------- saved conference result

TEST_F(ResultsCallbackTest, JoinReplacesTheSavedResult) {
  // The old result has an address, which the join result has no field for; it serves to tell a
  // replaced record from a merged one.
  mt::TDCSCreateConfResult before;
  before.set_confe164("9990009");
  before.set_confname("Old");
  before.set_success(true);
  before.mutable_confaddr()->set_ip("10.0.0.9");
  MtDcsSaveConfResult(before);

  // A failed join is used on purpose: it replaces the saved result just as a successful one does.
  TDcsAdpJoinConfResult failed;
  Put(failed.m_achConfE164, "9990001");
  failed.m_bSuccess = 0;
  failed.m_dwErrorCode = 25;
  Call(5, failed);
  const std::string want = R"(confe164: "9990001" confname: "" success: false errorcode: 25 )"
                           R"(confmode: emConfModeManage conftype: emConfTypeP2P bcreator: false)";
  ExpectPosts({{ev::Ev_MT_DCS_CreateConf_Rsp, {{"mt.TDCSCreateConfResult", want}}},
               {ev::Ev_MT_DCS_JoinConf_Result_Rsp, {Bool(false)}}});
  // Built from the same text as the posted body, so the saved result is required to equal the
  // message.
  auto saved = ParseBody({"mt.TDCSCreateConfResult", want});
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(Text(Saved()), Text(*saved));
  // The old address is gone, so the record was replaced and not filled in over the old one.
  EXPECT_FALSE(Saved().has_confaddr());

  // bcreator only while the flag is set.
  MtDcsSetCreator(true);
  TDcsAdpJoinConfResult ok;
  Put(ok.m_achConfE164, "9990001");
  Put(ok.m_achConfName, "Weekly");
  ok.m_bSuccess = 1;
  ok.m_dwConfType = 1;
  Call(5, ok);
  const std::string mine = R"(confe164: "9990001" confname: "Weekly" success: true errorcode: 0 )"
                           R"(confmode: emConfModeManage conftype: emConfTypeMCC bcreator: true)";
  ExpectPosts({{ev::Ev_MT_DCS_CreateConf_Rsp, {{"mt.TDCSCreateConfResult", mine}}},
               {ev::Ev_MT_DCS_JoinConf_Result_Rsp, {Bool(true)}}});
  // The saved copy has the flag as well as the posted body, so whoever reads it later sees the
  // same creator.
  EXPECT_TRUE(Saved().bcreator());
}

TEST_F(ResultsCallbackTest, ConferenceInfoUpdatesTheSavedResult) {
  // All fields are set, so the test can tell the three that an information update changes from
  // those it must leave alone.
  mt::TDCSCreateConfResult before;
  before.set_confe164("9990001");
  before.set_confname("Old");
  before.set_success(true);
  before.set_errorcode(0);
  before.set_confmode(mt::emConfModeAuto);
  before.set_conftype(mt::emConfTypeP2P);
  before.mutable_confaddr()->set_ip("10.0.0.5");
  before.set_bcreator(true);
  MtDcsSaveConfResult(before);

  // A failed set-info result writes its name, mode and type all the same.
  TDcsAdpSetConfInfoResult failed;
  failed.m_bSuccess = 0;
  failed.m_dwErrorCode = 25850;
  Put(failed.m_achConfE164, "9990001");
  Put(failed.m_achConfName, "New");
  // Mode 0 is emConfModeManage and type 1 emConfTypeMCC, both the opposite of what was saved, so a
  // skipped update shows.
  failed.m_dwConfMode = 0;
  failed.m_dwConfType = 1;
  Call(10, failed);
  ExpectPosts({{ev::Ev_MT_DCS_SetConfInfo_Rsp,
                {{"mt.TDCSSetConfInfoResult", R"(success: false errorcode: 25850 confe164: "9990001" confname: "New" )"
                                              R"(confmode: emConfModeManage conftype: emConfTypeMCC)"}}}});
  mt::TDCSCreateConfResult want;
  // Starts from the earlier result and changes name, mode and type. Success stays true and the
  // error code 0, although the answer itself reported a failure with 25850.
  want.CopyFrom(before);
  want.set_confname("New");
  want.set_confmode(mt::emConfModeManage);
  want.set_conftype(mt::emConfTypeMCC);
  EXPECT_EQ(Text(Saved()), Text(want));

  // The update notice too.
  TDcsAdpConfInfo info;
  Put(info.m_achConfE164, "9990002");  // the number is not taken
  Put(info.m_achConfName, "Daily");
  // Mode 3 is posted and saved as emConfModeAuto; the type is not set and becomes emConfTypeP2P.
  info.m_dwConfMode = 3;
  Call(28, info);
  ExpectPosts({{ev::Ev_MT_DCS_UpdateConfInfo_Ntf,
                {{"mt.TDCSConfInfo",
                  R"(confe164: "9990002" confname: "Daily" confmode: emConfModeAuto conftype: emConfTypeP2P)"}}}});
  // Changed on top of the first update, with the number still "9990001": the notice posts its own
  // number but does not save it.
  want.set_confname("Daily");
  want.set_confmode(mt::emConfModeAuto);
  want.set_conftype(mt::emConfTypeP2P);
  EXPECT_EQ(Text(Saved()), Text(want));
}

// ---------------------------------------------------------------- handler gone, logs

TEST_F(ResultsCallbackTest, AfterTheHandlerIsReleasedNothingHappens) {
  // Both kinds of shared state get known values first, so the end of the test can prove that
  // neither was touched.
  Store(SrvState(mt::emLogging_In, true, "9990001"));
  mt::TDCSCreateConfResult before;
  before.set_confe164("9990009");
  MtDcsSaveConfResult(before);
  // Late results can arrive after the service has let go of its handler; from here on they must be
  // dropped.
  CMtDcsMsgHandler::ReleaseInstance();

  struct {
    char text[257];
  } token{};
  // The results chosen are those that do more than post: they write the server state, stop a timer
  // or change the saved result.
  Call(0, Result(1, 0), token);
  Call(1, Result(0, 1));
  Call(2, Result(1, 0));
  TDcsAdpJoinConfResult joined;
  Put(joined.m_achConfE164, "9990001");
  joined.m_bSuccess = 1;
  Call(5, joined);
  TDcsAdpSetConfInfoResult info;
  Put(info.m_achConfName, "New");
  Call(10, info);
  Call(44, TDcsAdpConnectResult{1, 4});
  Call(45, TDcsAdpConnectResult{1, 1});
  bus_.RunUntilIdle();
  bridge_.ExpectNothingElse();
  // Asked through Alive, since GetInstance would make a handler itself.
  EXPECT_FALSE(CMtDcsMsgHandler::Alive());  // none was made
  EXPECT_EQ(Text(Saved()), Text(before));
  EXPECT_EQ(Text(Stored()), Text(SrvState(mt::emLogging_In, true, "9990001")));
}

// Makes one call after another and then reads the log: the lines must come in the order of the
// calls, and the token must not be in them.
TEST_F(ResultsCallbackTest, LogLinesAndNoToken) {
  struct {
    char text[257];
  } token{};
  // A text that occurs nowhere else, so finding it in the log can only mean that the token was
  // written out.
  Put(token.text, "secret-token-8f3a");
  Call(0, Result(1, 0), token);
  Call(2, Result(0, 25701));
  Call(44, TDcsAdpConnectResult{0, 7});
  TDcsAdpJoinConfResult joined;
  joined.m_dwErrorCode = 25;
  Call(5, joined);
  Call(47, Result(0, 26001, "9990001"), Image());
  TDcsAdpCreateConfResult created;
  Call(3, created);
  bus_.RunUntilIdle();
  // The posts are not checked here and are thrown away; this test looks at the log alone.
  bridge_.Clear();
  log_->Stop();
  const std::string text = log_->Text();
  EXPECT_EQ(text.find("secret-token-8f3a"), std::string::npos);
  // The entries are parts of lines, so prefixes and text after them do not matter. The server
  // state lines show both its name and its number.
  const char* const lines[] = {
      "[OnDCSMtUserRegistRsp] m_bSucces[1] m_dwErrorCode[0]",
      "[NotifySvrState]emDCS[emLogin_Succ][3] ",
      "[OnDCSMtUserRegistRsp] tResult.m_bSuccess = 1, tResult.m_dwErrorCode = 0.",
      "[OnDCSMtUserUnRegRsp]",
      "[OnDCSMtUserUnRegRsp]tResult.m_dwErrorCode[25701]",
      "[OnDCSMtLoginResultNtf] tResult.m_emErrorCode[7]",
      "[NotifySvrState]emDCS[emDisconnected][5] ",
      "[OnDCSMtJoinConfRsp] m_bSuccess = 0, m_dwErrorCode = 25",
      "[OnDCSMtDownloadImageRsp] tResult.m_achConfE164 = 9990001",
      "[OnDCSMtDownloadImageRsp] tResult.m_dwErrorCode = 26001",
      "[OnDCSMtDownloadImageRsp] tImageUrl.m_achConfE164 = 9990001",
      "[OnDCSMtDownloadImageRsp] tImageUrl.m_achPicUrl = http://h/pic.png",
      "[OnDCSMtCreateConfRsp]",
  };
  size_t pos = 0;
  for (const char* line : lines) {
    // Searches on from the end of the previous match, so each entry has to come after the one
    // before it and an earlier similar line cannot satisfy it.
    const size_t at = text.find(line, pos);
    EXPECT_NE(at, std::string::npos) << "missing or out of order: " << line;
    // After a miss the position stays where it was, so the remaining lines are still checked and
    // one gap does not report them all.
    if (at != std::string::npos) pos = at + std::strlen(line);
  }
}

// The largest board list, every text at its full width, arrives whole.
TEST_F(ResultsCallbackTest, FullBoardListArrivesWhole) {
  // All 65 entries are filled and announced. The aim is the size of the post: a list this large
  // must still fit in one message.
  auto full = Boards(65, 65);
  for (auto& b : full->m_atBoard) {
    std::memset(b.m_achUploadUrl, 'u', sizeof b.m_achUploadUrl);  // no NUL: cut at 512
    std::memset(b.m_achElementUrl, 'e', sizeof b.m_achElementUrl);
    std::memset(b.m_achDownloadUrl, 'd', sizeof b.m_achDownloadUrl);
  }
  OnDcsAdpCallBack(41, full.get(), sizeof(TDcsAdpGetAllBoard), nullptr, 0);
  auto sync = bridge_.Await(ev::Ev_MT_DCS_DataSync_Ntf);
  // A post too large for the bus would end here, as no message would be found.
  ASSERT_TRUE(sync.Found());
  const auto* boards = sync.Msg().GetBody<mt::TDCSGetAllBoard>(0);
  ASSERT_NE(boards, nullptr);
  ASSERT_EQ(boards->boardinfo_size(), 65);
  EXPECT_EQ(boards->boardinfo(64).tabid(), "tab-65");
  // The text has no NUL in its array, so its length of 512 comes from the cut. The last entry is
  // checked because a short post would lose it first.
  EXPECT_EQ(boards->boardinfo(64).elementurl(), std::string(512, 'e'));
  // Upload and download URLs are filled in the record but are not part of the list's board set;
  // they must be absent, not empty.
  EXPECT_FALSE(boards->boardinfo(64).has_uploadurl());
  EXPECT_FALSE(boards->boardinfo(64).has_downloadurl());
  bus_.RunUntilIdle();
  bridge_.ExpectNothingElse();
}

// ---------------------------------------------------------------- threads

// The socket thread's results and the service's reads of the saved result
// at the same time (checked under ThreadSanitizer).
TEST_F(ResultsCallbackTest, ResultsFromAnotherThread) {
  // Each round makes one join and one information update, so 50 rounds give 50 posts of each of
  // the three message names.
  constexpr int kRounds = 50;
  std::thread socket([&] {
    for (int i = 0; i < kRounds; ++i) {
      TDcsAdpJoinConfResult joined;
      Put(joined.m_achConfE164, "9990001");
      Put(joined.m_achConfName, "Weekly");
      joined.m_bSuccess = 1;
      Call(5, joined);
      TDcsAdpConfInfo info;
      Put(info.m_achConfE164, "9990001");
      // The round number in the name makes the last write recognisable at the end.
      Put(info.m_achConfName, "Round " + std::to_string(i));
      Call(28, info);
    }
  });
  int creates = 0;
  int joins = 0;
  int updates = 0;
  bool flag = false;
  // The condition is called again and again while the bus runs, so the shared state is read and
  // written here as the other thread delivers its results.
  const bool all = bus_.RunUntil([&] {
    flag = !flag;
    // The creator flag is switched on each pass while joins read it on the other thread. Its value
    // in the posts is left unchecked, as it depends on timing.
    MtDcsSetCreator(flag);
    const std::string name = Saved().confname();
    // The name may be empty before the first join. After that it must be one of the two whole
    // names; anything else would be a copy taken in the middle of a write.
    EXPECT_TRUE(name.empty() || name == "Weekly" || name.rfind("Round ", 0) == 0) << name;
    // Takes all posts that have arrived, in whatever order the names come up, and leaves the loop
    // once none of the three is waiting.
    for (;;) {
      if (bridge_.Allow(ev::Ev_MT_DCS_CreateConf_Rsp)) {
        ++creates;
      } else if (bridge_.Allow(ev::Ev_MT_DCS_JoinConf_Result_Rsp)) {
        ++joins;
      } else if (bridge_.Allow(ev::Ev_MT_DCS_UpdateConfInfo_Ntf)) {
        ++updates;
      } else {
        break;
      }
    }
    return creates == kRounds && joins == kRounds && updates == kRounds;
  });
  // Joined before the test can end, whatever the wait returned; destroying a thread that is still
  // joinable would end the whole program.
  socket.join();
  EXPECT_TRUE(all) << creates << " " << joins << " " << updates;
  bus_.RunUntilIdle();
  bridge_.ExpectNothingElse();
  // The last call of the other thread was the update of round 49, so its name must be the one
  // saved.
  EXPECT_EQ(Saved().confname(), "Round " + std::to_string(kRounds - 1));
}

}  // namespace results_callback_test
