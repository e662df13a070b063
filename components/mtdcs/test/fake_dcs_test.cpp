// The fake data-conference server itself, driven by a libwebsockets client
// (the WebSocket wrapper's CWSSClient) over ws and wss: its answers, its
// scripts and commands, and the frames it reads back.

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mtdcstest/fake_dcs.h"
// The wrapper's header is not among this test program's include paths (only
// websocketapi's flat interface is); the library itself comes with websocketapi.
#include "websocketwrapper/wsswrapper.h"

namespace fake_dcs_test {

using namespace std::chrono_literals;

constexpr const char* kUser = "dcs-user";
constexpr const char* kPassword = "dcs-secret-1";

// A client connection whose texts, establishment and close are waited for.
class Client : public CWSSClient {
 public:
  ~Client() override { detach(); }

  bool Open(CWSSContext* context, const std::string& url, const std::string& protocol = "lws-mirror-protocol") {
    if (!connect(context, url, protocol, [this](bool up) {
          std::lock_guard<std::mutex> lock(mutex_);
          result_ = up;
          changed_.notify_all();
        })) {
      return false;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 10s, [this] { return result_.has_value(); }) && *result_;
  }

  void onTextData(const char* data, uint32_t length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    texts_.emplace_back(data, length);
    changed_.notify_all();
  }
  void onClose() override {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  void SendText(const std::string& text) { writeData(text.data(), text.size()); }

  // The next received text (nullopt when none came in time).
  std::optional<std::string> NextText(std::chrono::milliseconds within = 10s) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, within, [this] { return !texts_.empty(); })) return std::nullopt;
    std::string text = texts_.front();
    texts_.pop_front();
    return text;
  }
  // The next received text as JSON (null when none came in time).
  Json::Value Next(std::chrono::milliseconds within = 10s) {
    const std::optional<std::string> got = NextText(within);
    if (!got) return Json::Value();
    const std::string& text = *got;
    Json::Value value;
    std::string errors;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    EXPECT_EQ(text.back(), '\n') << "every text ends with a line feed";
    return value;
  }
  // Sends a request and returns the answer.
  Json::Value Ask(const std::string& text) {
    SendText(text);
    return Next();
  }

  bool WaitClosed() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 10s, [this] { return closed_; });
  }
  size_t Pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<bool> result_;
  std::deque<std::string> texts_;
  bool closed_ = false;
};

std::string RegistText(const std::string& password) {
  return std::string(R"({"msgtype":"MT_DCS_USER_REGIST_REQ","mttype":1,"username":")") + kUser +
         R"(","userpwd":")" + password + "\"}\n";
}

class FakeDcsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dcs_.Start(mtdcstest::FakeDcsOptions{kUser, kPassword}));
    TWSSContextInfo info;
    info.dwOptions = WSS_OPTS_IPV4_ONLY;
    std::snprintf(info.achCAPath, sizeof info.achCAPath, "%s", dcs_.CaFile().c_str());
    info.bUseTls = 1;
    context_ = holder_.createContext(&info, 4096, 4096);
    ASSERT_NE(context_, nullptr);
  }
  void TearDown() override { holder_.destroyContext(); }

  std::string Url(bool tls) const {
    return tls ? "wss://127.0.0.1:" + std::to_string(dcs_.TlsPort()) : "ws://127.0.0.1:" + std::to_string(dcs_.Port());
  }

  // Registers on a new login connection and returns the token.
  std::string Register(Client* login, bool tls = true) {
    EXPECT_TRUE(login->Open(context_, Url(tls)));
    const Json::Value answer = login->Ask(RegistText(kPassword));
    EXPECT_TRUE(answer["success"].asBool()) << answer;
    return answer["account_token"].asString();
  }

  mtdcstest::FakeDcs dcs_;
  CWSSClient holder_;
  CWSSContext* context_ = nullptr;
};

TEST_F(FakeDcsTest, RegistrationIsAnsweredWithATokenOnWsAndWss) {
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "wss" : "ws");
    Client login;
    ASSERT_TRUE(login.Open(context_, Url(tls)));
    const Json::Value answer = login.Ask(RegistText(kPassword));
    EXPECT_EQ(answer["msgtype"].asString(), "DCS_MT_USER_REGIST_RSP");
    EXPECT_EQ(answer["success"], Json::Value(true));
    EXPECT_FALSE(answer.isMember("error_code"));
    const std::string token = answer["account_token"].asString();
    EXPECT_EQ(token.size(), 32u);

    // The token opens the keep-alive; one the fake never gave does not.
    Json::Value keep = login.Ask(R"({"account_token":")" + token +
                                 R"(","msgtype":"MT_DCS_USER_UPDATEREG_REQ","username":"dcs-user"})" + "\n");
    EXPECT_EQ(keep["msgtype"].asString(), "DCS_MT_USER_UPDATEREG_RSP");
    EXPECT_TRUE(keep["success"].asBool());
    keep = login.Ask(R"({"account_token":"forged","msgtype":"MT_DCS_USER_UPDATEREG_REQ","username":"dcs-user"})"
                     "\n");
    EXPECT_FALSE(keep["success"].asBool());
    EXPECT_EQ(keep["error_code"].asInt(), 25556);

    // The log shows neither the password nor the token.
    const std::string log = dcs_.Log();
    EXPECT_NE(log.find("MT_DCS_USER_REGIST_REQ"), std::string::npos);
    EXPECT_EQ(log.find(kPassword), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos);
  }
  // The frames come back exactly as sent, named by the connection.
  const std::vector<mtdcstest::DcsFrame> frames = dcs_.WaitFrames(6, 5s);
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(frames[0].conn, "login");
  EXPECT_EQ(frames[0].text, RegistText(kPassword));
  EXPECT_EQ(frames[3].text, RegistText(kPassword));
}

TEST_F(FakeDcsTest, RefusesWrongCredentialsAndWhatAScriptSays) {
  Client login;
  ASSERT_TRUE(login.Open(context_, Url(true)));
  Json::Value answer = login.Ask(RegistText("wrong"));
  EXPECT_FALSE(answer["success"].asBool());
  EXPECT_EQ(answer["error_code"].asInt(), 25552);
  EXPECT_FALSE(answer.isMember("account_token"));

  // A refusal by script: the next answer only, with no token in it.
  ASSERT_TRUE(dcs_.Script("MT_DCS_USER_REGIST_REQ", R"({"success":false,"error_code":25553})"));
  answer = login.Ask(RegistText(kPassword));
  EXPECT_EQ(answer["msgtype"].asString(), "DCS_MT_USER_REGIST_RSP");
  EXPECT_FALSE(answer["success"].asBool());
  EXPECT_EQ(answer["error_code"].asInt(), 25553);
  EXPECT_FALSE(answer.isMember("account_token"));
  answer = login.Ask(RegistText(kPassword));
  EXPECT_TRUE(answer["success"].asBool());

  // "raw:" sends its text as it stands, "drop" leaves the request unanswered.
  ASSERT_TRUE(dcs_.Script("MT_DCS_USER_REGIST_REQ", "raw:{not json"));
  login.SendText(RegistText(kPassword));
  EXPECT_EQ(login.NextText(), "{not json");
  ASSERT_TRUE(dcs_.Script("MT_DCS_USER_REGIST_REQ", "drop"));
  login.SendText(RegistText(kPassword));
  ASSERT_EQ(dcs_.WaitFrames(5, 5s).size(), 5u);
  answer = login.Ask(RegistText(kPassword));  // answered again after the drop
  EXPECT_TRUE(answer["success"].asBool());
  EXPECT_EQ(login.Pending(), 0u);
}

TEST_F(FakeDcsTest, CloseCommandAndScriptCloseEndTheConnection) {
  Client login;
  Register(&login);
  ASSERT_EQ(dcs_.OpenConnections(), 1u);
  ASSERT_TRUE(dcs_.Close("login"));
  EXPECT_TRUE(login.WaitClosed());
  EXPECT_EQ(dcs_.OpenConnections(), 0u);

  Client again;
  ASSERT_TRUE(again.Open(context_, Url(false)));
  ASSERT_TRUE(dcs_.Script("MT_DCS_USER_REGIST_REQ", "close"));
  again.SendText(RegistText(kPassword));
  EXPECT_TRUE(again.WaitClosed());
}

TEST_F(FakeDcsTest, HandshakesNeedTheProtocolAndAreRefusedOnCommand) {
  Client other;
  EXPECT_FALSE(other.Open(context_, Url(true), "zrt-protocol"));
  ASSERT_TRUE(dcs_.Refuse(true));
  Client refused;
  EXPECT_FALSE(refused.Open(context_, Url(false)));
  ASSERT_TRUE(dcs_.Refuse(false));
  Client accepted;
  EXPECT_TRUE(accepted.Open(context_, Url(false)));
  EXPECT_TRUE(dcs_.Frames().empty());
}

TEST_F(FakeDcsTest, ConferenceAnswersAgreeAndOthersAreNotified) {
  Client login;
  const std::string token = Register(&login);
  const Json::Value created = login.Ask(
      R"({"account_token":")" + token +
      R"(","confE164":"5550001","confadmin":{"mttype":1,"userE164":""},"confmode":2,"confname":"Board talk",)"
      R"("conftype":1,"msgtype":"MT_DCS_CREATE_CONF_REQ","userlist":[{"mttype":2,"userE164":"5551234"}]})"
      "\n");
  EXPECT_EQ(created["msgtype"].asString(), "DCS_MT_CREATE_CONF_RSP");
  EXPECT_TRUE(created["success"].asBool());
  EXPECT_EQ(created["confE164"].asString(), "5550001");
  EXPECT_EQ(created["confname"].asString(), "Board talk");
  EXPECT_EQ(created["confmode"].asInt(), 2);
  EXPECT_EQ(created["conftype"].asInt(), 1);
  EXPECT_EQ(created["confaddr"]["ip"].asString(), "127.0.0.1");
  EXPECT_EQ(created["confaddr"]["domain"].asString(), "");
  EXPECT_EQ(created["confaddr"]["port"].asUInt(), dcs_.TlsPort());
  // A second create of the same number: it exists.
  const Json::Value again = login.Ask(R"({"account_token":")" + token +
                                      R"(","confE164":"5550001","msgtype":"MT_DCS_CREATE_CONF_REQ"})" + "\n");
  EXPECT_FALSE(again["success"].asBool());
  EXPECT_EQ(again["error_code"].asInt(), 25601);

  const std::string join =
      R"({"account_token":")" + token + R"(","confE164":"5550001","msgtype":"MT_DCS_JOIN_CONF_REQ"})" + "\n";
  Client first;
  ASSERT_TRUE(first.Open(context_, Url(true)));
  const Json::Value joined = first.Ask(join);
  EXPECT_EQ(joined["msgtype"].asString(), "DCS_MT_JOIN_CONF_RSP");
  EXPECT_TRUE(joined["success"].asBool());
  EXPECT_EQ(joined["confname"].asString(), "Board talk");
  EXPECT_TRUE(joined["isconfadmin"].asBool());
  Client second;
  ASSERT_TRUE(second.Open(context_, Url(true)));
  EXPECT_TRUE(second.Ask(join)["success"].asBool());
  const Json::Value notice = first.Next();
  EXPECT_EQ(notice["msgtype"].asString(), "DCS_MT_USERJOIN_CONF_NTF");
  EXPECT_EQ(notice["user"]["userE164"].asString(), "1000000000001");

  const Json::Value users =
      first.Ask(R"({"confE164":"5550001","msgtype":"MT_DCS_GET_USERLIST_REQ"})" "\n");
  ASSERT_EQ(users["userlist"].size(), 2u);
  EXPECT_EQ(users["userlist"][1]["userE164"].asString(), "5551234");
  EXPECT_EQ(users["userlist"][1]["mttype"].asInt(), 2);

  const std::string draw =
      R"({"confE164":"5550001","entity":{"data":"eJyrVspMUbIy1FEqSgQA"},"msgtype":"MT_DCS_DRAWENTITY_REQ",)"
      R"("whiteboard":{"wbindex":"tab-1","wbpageid":1}})"
      "\n";
  const Json::Value drawn = first.Ask(draw);
  EXPECT_EQ(drawn["msgtype"].asString(), "DCS_MT_DRAWENTITY_RSP");
  EXPECT_EQ(drawn["entity"]["data"].asString(), "eJyrVspMUbIy1FEqSgQA");
  EXPECT_EQ(drawn["entity"]["fromE164"].asString(), "1000000000001");
  EXPECT_EQ(drawn["entity"]["msgsequence"].asInt(), 1);
  EXPECT_EQ(drawn["msgid"].asInt(), 1);
  EXPECT_EQ(drawn["whiteboard"]["wbindex"].asString(), "tab-1");
  const Json::Value echoed = second.Next();
  EXPECT_EQ(echoed["msgtype"].asString(), "DCS_MT_DRAWENTITY_NTF");
  EXPECT_EQ(echoed["entity"], drawn["entity"]);

  const std::vector<mtdcstest::DcsFrame> frames = dcs_.Frames();
  ASSERT_EQ(frames.size(), 7u);
  EXPECT_EQ(frames[2].conn, "login");
  EXPECT_EQ(frames[3].conn, "conf");
  EXPECT_EQ(frames[6].text, draw);
}

TEST_F(FakeDcsTest, FramesOfAMsgtypeAreWaitedForByTheFake) {
  Client login;
  const std::string token = Register(&login);
  const std::string keep = R"({"account_token":")" + token +
                           R"(","msgtype":"MT_DCS_USER_UPDATEREG_REQ","username":"dcs-user"})" + "\n";
  // Sent without waiting for the answers: the fake's own wait sees them.
  login.SendText("{not json\n");
  login.SendText(keep);
  login.SendText(RegistText(kPassword));
  login.SendText(keep);
  const std::vector<mtdcstest::DcsFrame> keeps = dcs_.WaitFramesOf("MT_DCS_USER_UPDATEREG_REQ", 2, 5s);
  ASSERT_EQ(keeps.size(), 2u);
  EXPECT_EQ(keeps[0].conn, "login");
  EXPECT_EQ(keeps[0].text, keep);
  EXPECT_EQ(keeps[1].text, keep);
  EXPECT_EQ(dcs_.FramesOf("MT_DCS_USER_REGIST_REQ").size(), 2u);
  EXPECT_TRUE(dcs_.FramesOf("MT_DCS_USER_UNREG_REQ").empty());
  // A frame without a msgtype is counted by Frames only.
  EXPECT_EQ(dcs_.WaitFrames(5, 5s).size(), 5u);
  // A wait that runs out gives what came.
  EXPECT_TRUE(dcs_.WaitFramesOf("MT_DCS_USER_UNREG_REQ", 1, 100ms).empty());
}

// ---------------------------------------------------------------- what the fake sends by itself and on command

class FakeDcsPushTest : public FakeDcsTest {
 protected:
  // Registers, creates kConf and joins it on `first` and `second` (the join
  // notice on `first` taken).
  void TwoMembers(Client* login, Client* first, Client* second) {
    token_ = Register(login);
    const Json::Value created = login->Ask(R"({"account_token":")" + token_ + R"(","confE164":")" + kConf +
                                           R"(","confname":"Board talk","msgtype":"MT_DCS_CREATE_CONF_REQ"})" "\n");
    ASSERT_TRUE(created["success"].asBool()) << created;
    const std::string join = R"({"account_token":")" + token_ + R"(","confE164":")" + kConf +
                             R"(","msgtype":"MT_DCS_JOIN_CONF_REQ"})" "\n";
    ASSERT_TRUE(first->Open(context_, Url(true)));
    ASSERT_TRUE(first->Ask(join)["success"].asBool());
    ASSERT_TRUE(second->Open(context_, Url(true)));
    ASSERT_TRUE(second->Ask(join)["success"].asBool());
    ASSERT_EQ(first->Next()["msgtype"].asString(), "DCS_MT_USERJOIN_CONF_NTF");
  }
  std::string InConf(const std::string& members) const {
    return R"({"confE164":")" + std::string(kConf) + "\"," + members + "}\n";
  }

  static constexpr const char* kConf = "5550001";
  std::string token_;
};

TEST_F(FakeDcsPushTest, TheOthersCopyOfADrawIsTheServersOwnNotTheScriptedAnswer) {
  Client login, first, second;
  ASSERT_NO_FATAL_FAILURE(TwoMembers(&login, &first, &second));
  ASSERT_TRUE(dcs_.Script("MT_DCS_DRAWENTITY_REQ", R"({"msgid":99,"entity":{"data":"scripted"}})"));
  const Json::Value drawn = first.Ask(InConf(
      R"("entity":{"data":"eJyrVspMUbIy1FEqSgQA"},"msgtype":"MT_DCS_DRAWENTITY_REQ","whiteboard":{"wbindex":"tab-1","wbpageid":1})"));
  EXPECT_EQ(drawn["msgid"].asInt(), 99);
  EXPECT_EQ(drawn["entity"]["data"].asString(), "scripted");
  const Json::Value echoed = second.Next();
  EXPECT_EQ(echoed["msgtype"].asString(), "DCS_MT_DRAWENTITY_NTF");
  EXPECT_EQ(echoed["msgid"].asInt(), 1);
  EXPECT_EQ(echoed["entity"]["data"].asString(), "eJyrVspMUbIy1FEqSgQA");
  EXPECT_EQ(echoed["entity"]["msgsequence"].asInt(), 1);
  EXPECT_EQ(echoed["entity"]["fromE164"].asString(), "1000000000001");
  EXPECT_EQ(echoed["confE164"].asString(), kConf);
  EXPECT_FALSE(echoed.isMember("success"));
}

TEST_F(FakeDcsPushTest, SwitchAndImageRequestsTellTheOtherMembers) {
  Client login, first, second;
  ASSERT_NO_FATAL_FAILURE(TwoMembers(&login, &first, &second));
  ASSERT_TRUE(first.Ask(InConf(R"("msgtype":"MT_DCS_NEW_WHITEBOARD_REQ","whiteboard":{"wbindex":"tab-1","wbname":"One"})"))["success"].asBool());
  EXPECT_EQ(second.Next()["msgtype"].asString(), "DCS_MT_NEW_WHITEBOARD_NTF");

  ASSERT_TRUE(first.Ask(InConf(R"("msgtype":"MT_DCS_SWITCH_REQ","whiteboard":{"wbindex":"tab-1","wbpageid":3})"))["success"].asBool());
  const Json::Value switched = second.Next();
  EXPECT_EQ(switched["msgtype"].asString(), "DCS_MT_SWITCH_NTF");
  const Json::Value current = second.Next();
  EXPECT_EQ(current["msgtype"].asString(), "DCS_MT_CURRENT_WHITEBOARD_NTF");
  EXPECT_EQ(current["confE164"].asString(), kConf);
  EXPECT_EQ(current["whiteboard"]["wbindex"].asString(), "tab-1");
  EXPECT_EQ(current["whiteboard"]["wbpageid"].asInt(), 3);
  EXPECT_EQ(current["whiteboard"]["wbname"].asString(), "One");
  for (const char* member : {"wbmode", "wbpagenum", "wbcreatetime", "wbcreator", "wbwidth", "wbheight",
                             "wbanonyid", "wbserialnumber", "elementurl", "downloadurl", "uploadurl"}) {
    EXPECT_TRUE(current["whiteboard"].isMember(member)) << member;
  }

  struct ImageRow {
    const char* request;
    const char* notice;
  };
  for (const ImageRow& row : {ImageRow{"MT_DCS_DOWNLOAD_IMAGE_REQ", "DCS_MT_DOWNLOADIMAGE_NTF"},
                              ImageRow{"MT_DCS_UPLOAD_IMAGE_REQ", "DCS_MT_UPLOADIMAGE_NTF"}}) {
    SCOPED_TRACE(row.request);
    const Json::Value answer = first.Ask(InConf(std::string(R"("msgtype":")") + row.request +
                                                R"(","whiteboard":{"wbindex":"tab-1","wbpageid":3,"wbpicentityid":"pic-7"})"));
    ASSERT_TRUE(answer["success"].asBool()) << answer;
    const Json::Value notice = second.Next();
    EXPECT_EQ(notice["msgtype"].asString(), row.notice);
    EXPECT_EQ(notice["confE164"].asString(), kConf);
    EXPECT_EQ(notice["whiteboard"], answer["whiteboard"]);
    EXPECT_EQ(notice["whiteboard"]["wbpicentityid"].asString(), "pic-7");
    EXPECT_FALSE(notice["whiteboard"]["downloadurl"].asString().empty());
    // The boards' files are on the fake's own web server.
    EXPECT_EQ(notice["whiteboard"]["downloadurl"].asString(),
              dcs_.WebBaseUrl() + "/dcs/" + kConf + "/tab-1/3/pic-7/download");
  }
  EXPECT_EQ(current["whiteboard"]["elementurl"].asString(), dcs_.WebBaseUrl() + "/dcs/" + kConf + "/tab-1/element");
  EXPECT_EQ(first.Pending(), 0u) << "the asker gets no notice of its own request";
}

TEST_F(FakeDcsPushTest, UnknownUsersOfAnAddOrDeleteComeBackAsFailureNotices) {
  Client login, first, second;
  ASSERT_NO_FATAL_FAILURE(TwoMembers(&login, &first, &second));
  struct FailRow {
    const char* request;
    const char* notice;
  };
  for (const FailRow& row : {FailRow{"MT_DCS_ADD_USER_REQ", "DCS_MT_ADDUSER_FAIL_NTF"},
                             FailRow{"MT_DCS_DEL_USER_REQ", "DCS_MT_DELUSER_FAIL_NTF"}}) {
    SCOPED_TRACE(row.request);
    // 1000000000001 is the registered user (a member); 5559999 is nobody.
    const Json::Value answer = first.Ask(InConf(std::string(R"("msgtype":")") + row.request +
                                                R"(","userlist":[{"mttype":1,"userE164":"1000000000001"},{"mttype":2,"userE164":"5559999"}])"));
    EXPECT_TRUE(answer["success"].asBool()) << answer;
    const Json::Value notice = first.Next();
    EXPECT_EQ(notice["msgtype"].asString(), row.notice);
    EXPECT_EQ(notice["confE164"].asString(), kConf);
    EXPECT_EQ(notice["confname"].asString(), "Board talk");
    for (const char* list : {"userlist", "operlist"}) {
      ASSERT_EQ(notice[list].size(), 1u) << list;
      EXPECT_EQ(notice[list][0]["userE164"].asString(), "5559999");
      EXPECT_EQ(notice[list][0]["mttype"].asInt(), 2);
      EXPECT_EQ(notice[list][0]["online"], Json::Value(false));
      EXPECT_TRUE(notice[list][0].isMember("username"));
    }
  }
  const Json::Value users = first.Ask(InConf(R"("msgtype":"MT_DCS_GET_USERLIST_REQ")"));
  for (const Json::Value& user : users["userlist"]) EXPECT_NE(user["userE164"].asString(), "5559999");
  EXPECT_EQ(second.Pending(), 0u);
}

TEST_F(FakeDcsPushTest, ARejectedApplicantIsToldAndADroppedMemberQuits) {
  Client login, first, second;
  ASSERT_NO_FATAL_FAILURE(TwoMembers(&login, &first, &second));
  first.SendText(InConf(R"("msgtype":"MT_DCS_REJECT_OPERATOR_CMD","operlist":[{"mttype":1,"userE164":"1000000000001"}])"));
  const Json::Value rejected = second.Next();
  EXPECT_EQ(rejected["msgtype"].asString(), "DCS_MT_REJECT_OPER_NTF");
  EXPECT_EQ(rejected["confE164"].asString(), kConf);
  EXPECT_EQ(rejected["user"]["userE164"].asString(), "1000000000001");
  EXPECT_EQ(rejected["user"]["mttype"].asInt(), 1);
  EXPECT_EQ(first.Pending(), 0u) << "the command has no answer";

  // The second member's connection drops (no quit request): the first is told.
  ASSERT_EQ(dcs_.OpenConnections(), 3u);
  second.detach();
  const Json::Value quit = first.Next();
  EXPECT_EQ(quit["msgtype"].asString(), "DCS_MT_USERQUIT_CONF_NTF");
  EXPECT_EQ(quit["confE164"].asString(), kConf);
  EXPECT_EQ(quit["confname"].asString(), "Board talk");
  EXPECT_EQ(quit["user"]["userE164"].asString(), "1000000000001");
  EXPECT_EQ(quit["user"]["online"], Json::Value(false));
}

// Each notice on command, with what a reader of it takes.
TEST_F(FakeDcsPushTest, NoticesOnCommandCarryEveryMember) {
  Client login, first, second;
  ASSERT_NO_FATAL_FAILURE(TwoMembers(&login, &first, &second));
  ASSERT_TRUE(first.Ask(InConf(R"("msgtype":"MT_DCS_NEW_WHITEBOARD_REQ","whiteboard":{"wbindex":"tab-1","wbname":"One"})"))["success"].asBool());
  ASSERT_EQ(second.Next()["msgtype"].asString(), "DCS_MT_NEW_WHITEBOARD_NTF");
  struct NoticeRow {
    const char* msgtype;
    std::vector<std::string> members;  // a/b: member b of object a; a[]: first entry of list a
  };
  const std::vector<NoticeRow> rows = {
      {"DCS_MT_USERJOIN_CONF_NTF", {"confname", "user/username", "user/userE164", "user/mttype"}},
      {"DCS_MT_USERQUIT_CONF_NTF", {"confname", "user/username", "user/userE164", "user/mttype"}},
      {"DCS_MT_USER_APPLYOPER_NTF", {"confname", "user/userE164", "user/mttype"}},
      {"DCS_MT_REJECT_OPER_NTF", {"user/userE164", "user/mttype"}},
      {"DCS_MT_RELEASE_CONF_NTF", {}},
      {"DCS_MT_DROP_CONFCALL_NTF", {}},
      {"DCS_MT_JOIN_CASCADE_CONF_NTF", {}},
      {"DCS_MT_CASCADE_DEL_ALLWHITEBOARD_NTF", {}},
      {"DCS_MT_UPDATE_CONFINFO_NTF", {"confname", "confmode", "conftype"}},
      {"DCS_MT_ADD_OPERATOR_NTF", {"operlist[]/userE164", "operlist[]/mttype", "operlist[]/online"}},
      {"DCS_MT_DEL_OPERATOR_NTF", {"operlist[]/userE164", "operlist[]/mttype", "operlist[]/online"}},
      {"DCS_MT_ADDUSER_FAIL_NTF", {"userlist[]/username", "operlist[]/userE164", "operlist[]/online"}},
      {"DCS_MT_DELUSER_FAIL_NTF", {"userlist[]/username", "operlist[]/userE164", "operlist[]/online"}},
      {"DCS_MT_NEW_WHITEBOARD_NTF", {"whiteboard/wbindex", "whiteboard/uploadurl", "whiteboard/elementurl"}},
      {"DCS_MT_SWITCH_NTF", {"whiteboard/wbindex", "whiteboard/wbpageid", "whiteboard/elementurl"}},
      {"DCS_MT_CURRENT_WHITEBOARD_NTF", {"whiteboard/wbindex", "whiteboard/wbpageid", "whiteboard/downloadurl"}},
      {"DCS_MT_DEL_WHITEBOARD_NTF", {"whiteboard/wbindex", "fromE164"}},
      {"DCS_MT_DEL_ALLWHITEBOARD_NTF", {"fromE164"}},
      {"DCS_MT_DATA_SYNC_NTF", {"whiteboardlist[]/wbindex", "whiteboardlist[]/wbname", "whiteboardlist[]/wbmode"}},
      {"DCS_MT_DOWNLOADIMAGE_NTF", {"whiteboard/wbindex", "whiteboard/wbpageid", "whiteboard/wbpicentityid",
                                    "whiteboard/downloadurl"}},
      {"DCS_MT_UPLOADIMAGE_NTF", {"whiteboard/wbindex", "whiteboard/wbpageid", "whiteboard/wbpicentityid"}},
      {"DCS_MT_DRAWENTITY_NTF", {"msgid", "whiteboard/wbindex", "entity/data", "entity/msgsequence", "entity/fromE164"}},
  };
  for (const NoticeRow& row : rows) {
    SCOPED_TRACE(row.msgtype);
    ASSERT_TRUE(dcs_.Notify("conf", row.msgtype));
    for (Client* member : {&first, &second}) {
      const Json::Value got = member->Next();
      EXPECT_EQ(got["msgtype"].asString(), row.msgtype);
      EXPECT_EQ(got["confE164"].asString(), kConf);
      for (const std::string& path : row.members) {
        const size_t slash = path.find('/');
        std::string top = path.substr(0, slash);
        Json::Value value;
        if (top.size() > 2 && top.compare(top.size() - 2, 2, "[]") == 0) {
          top.resize(top.size() - 2);
          ASSERT_TRUE(got[top].isArray() && !got[top].empty()) << top;
          value = got[top][0];
        } else {
          value = got[top];
        }
        if (slash != std::string::npos) value = value[path.substr(slash + 1)];
        EXPECT_FALSE(value.isNull()) << path << " in " << got;
      }
    }
  }
  // The guest is the member a notice tells of; the overlay goes over it.
  ASSERT_TRUE(dcs_.Notify("conf", "DCS_MT_DRAWENTITY_NTF", R"({"entity":{"data":"eJzLSM3JyQcABiwCFQ=="}})"));
  const Json::Value drawn = first.Next();
  EXPECT_EQ(drawn["entity"]["data"].asString(), "eJzLSM3JyQcABiwCFQ==");
  EXPECT_EQ(drawn["entity"]["fromE164"].asString(), mtdcstest::kFakeDcsGuestE164);
  EXPECT_EQ(drawn["entity"]["msgsequence"].asInt(), 2) << "the conference's next sequence";
  EXPECT_EQ(drawn["msgid"].asInt(), 2);
  (void)second.Next();

  // An invitation on the login connection points at the fake itself.
  ASSERT_TRUE(dcs_.Notify("login", "DCS_MT_INVITE_CONF_CMD", R"({"confE164":"5550002"})"));
  const Json::Value invite = login.Next();
  EXPECT_EQ(invite["msgtype"].asString(), "DCS_MT_INVITE_CONF_CMD");
  EXPECT_EQ(invite["confE164"].asString(), "5550002");
  EXPECT_EQ(invite["confaddr"]["ip"].asString(), "127.0.0.1");
  EXPECT_EQ(invite["confaddr"]["domain"].asString(), "");
  EXPECT_EQ(invite["confaddr"]["port"].asUInt(), dcs_.TlsPort());
  EXPECT_EQ(first.Pending() + second.Pending(), 0u);
}

}  // namespace fake_dcs_test
