// The contacts road of the black box: the real orb (build/bin/orb --demo) on
// the demo platform and its organization (tools/demo/demo_platform.json: the
// demo company, its head office and two departments, bob among the users),
// its IM account on a prosody of the test's own with bob played by
// xmpp_peer. orb is driven only from outside (AT-SPI and XTest); what it did
// is read from its accessible texts and from bob's side.
//
// The contacts tab loads the directory (the loading percentage, then the
// rows); a department opens to its users; choosing bob fills the details; a
// double click opens his chat in the messages tab; "创建群组" of my groups
// opens the picker; bob found there, chosen and confirmed by the keys (Tab,
// the space bar, Tab to 确定, Return): bob is invited to the new
// room and my groups lists it.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bobpeer_fixture.h"
#include "screen_fixture.h"
#include "session_fixture.h"
#include "xmpptest/json_peer.h"
#include "xmpptest/prosody.h"
#include "zurtest/scoped_env.h"

namespace orbbb {
namespace {
namespace orbcontactsroad {

constexpr char kContactsLoginTitle[] = "QuorvanOrb通用版";
constexpr double kContactsStep = 60;
// The platform answers the directory's user domains this much later, so the
// contacts tab, opened right after the login, shows its loading.
constexpr int kDirectoryDelayMs = 6000;
// The demo organization (tools/demo/demo_platform.json).
constexpr char kCompany[] = "演示公司";
constexpr char kHeadOffice[] = "演示总部";
constexpr char kDepartment[] = "演示部";
constexpr char kBobName[] = "bob";
constexpr char kBobMail[] = "bob@demo.example";

// A match of rows (the tables' and lists' items).
Json::Value RowMatch(const std::string& key, const std::string& text) {
  Json::Value match;
  match[key] = text;
  for (const char* role : {"list item", "table cell", "table row", "tree item"}) match["role"].append(role);
  return match;
}

class OrbContactsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.Start());
    const Json::Value demo = ParseJson(ReadFile(SourceDir() + "/tools/demo/demo_platform.json"));
    const std::string alicePassword = demo["xmpp_accounts"]["alice"].asString();
    bobPassword_ = demo["xmpp_accounts"]["bob"].asString();
    ASSERT_FALSE(alicePassword.empty());
    ASSERT_FALSE(bobPassword_.empty());
    xmpptest::ProsodyOptions options;
    options.tls = true;
    options.users = {{"alice", alicePassword}, {"bob", bobPassword_}};
    prosody_ = std::make_unique<xmpptest::Prosody>(options);
    ASSERT_TRUE(prosody_->Start());
    // The platform as run.sh starts it, its IM server the test's, bob left
    // to the test, the directory a moment late.
    ASSERT_TRUE(StartDemoPlatform(demo_, session_,
                                  {"--no-echo-peer", "--xmpp-port", std::to_string(prosody_->Port()), "--xmpp-ca",
                                   prosody_->CaFile(), "--directory-delay-ms", std::to_string(kDirectoryDelayMs)},
                                  &profilePath_, &profile_));
    ASSERT_NO_FATAL_FAILURE(StartBob());
    ASSERT_TRUE(driver_.Start());
  }

  void StartBob() { StartBobPeer(bob_, *prosody_, session_.Root() + "/bob", bobPassword_); }

  bool StartOrb() {
    return orb_.StartWhen({ORBBB_ORB_BIN, "--demo", profilePath_}, [] { return true; });
  }

  void LogIn() {
    ASSERT_FALSE(driver_.Wait({{"name", kContactsLoginTitle}, {"window", "true"}}, kContactsStep).isNull());
    ASSERT_FALSE(driver_.Wait({{"name", profile_["account"]["user"].asString()}, {"role", "text"}}).isNull());
    ASSERT_TRUE(driver_.Click({{"name", "登录"}, {"role", "push button"}}));
    ASSERT_FALSE(driver_.Wait({{"name", "加入会议"}, {"role", "push button"}}, kContactsStep).isNull())
        << "the main window after the login";
  }

  // The first showing object of the match (null when none within timeout).
  Json::Value WaitFor(const Json::Value& match, double timeout = 30) {
    Json::Value cmd = xmpptest::Cmd("wait");
    cmd["match"] = match;
    cmd["timeout"] = timeout;
    const Json::Value answer = driver_.Call(cmd, std::chrono::milliseconds(static_cast<int>(timeout * 1000) + 20000));
    return answer["ok"].asBool() ? answer : Json::Value();
  }
  bool GoneFor(const Json::Value& match, double timeout = 30) {
    Json::Value cmd = xmpptest::Cmd("gone");
    cmd["match"] = match;
    cmd["timeout"] = timeout;
    return driver_.Call(cmd, std::chrono::milliseconds(static_cast<int>(timeout * 1000) + 20000))["ok"].asBool();
  }
  // A click of the user's: XTest in the middle of the object (`clicks`
  // times: 2 a double click).
  bool ClickAt(const Json::Value& match, int clicks = 1) {
    Json::Value cmd = xmpptest::Cmd("click");
    cmd["match"] = match;
    cmd["via"] = "xtest";
    cmd["clicks"] = clicks;
    return driver_.Call(cmd)["ok"].asBool();
  }
  // Inside the picker's window (the one that shows its counter).
  static Json::Value InPicker(Json::Value match) {
    match["in_window_of"]["contains"] = "已选择";
    return match;
  }
  // Outside of it: the main window (the one with its tab buttons).
  static Json::Value InMain(Json::Value match) {
    match["in_window_of"]["name"] = "通讯录";
    match["in_window_of"]["role"] = "push button";
    return match;
  }
  // A row of the tree opened by a click; the child row below waited for.
  void Open(const std::string& row, const std::string& child, const std::function<Json::Value(Json::Value)>& in) {
    const Json::Value shown = WaitFor(in(RowMatch("name", row)));
    ASSERT_FALSE(shown.isNull()) << row << " is not shown\n" << driver_.Texts();
    ASSERT_TRUE(ClickAt(in(RowMatch("name", row)))) << row;
    const Json::Value opened = WaitFor(in(RowMatch("name", child)));
    ASSERT_FALSE(opened.isNull()) << child << " is not shown below " << row << "\n" << driver_.Texts();
    EXPECT_GT(opened["extents"][1].asInt(), shown["extents"][1].asInt()) << child << " below " << row;
  }

  std::optional<Json::Value> BobEvent(const std::string& name, std::chrono::milliseconds within = 60s) {
    return bob_.Wait([&](const Json::Value& v) { return v.get("event", "").asString() == name; }, within);
  }

  Session session_;
  std::unique_ptr<xmpptest::Prosody> prosody_;
  zurtest::PeerProcess demo_;
  xmpptest::JsonPeer bob_;
  Driver driver_;
  zurtest::PeerProcess orb_;
  std::string profilePath_;
  Json::Value profile_;
  std::string bobPassword_;
};

TEST_F(OrbContactsRoad, TheTreeLoadsBobsDetailsAndChatAndARoomMadeInThePickerInvitesBob) {
  ASSERT_TRUE(StartOrb());
  ASSERT_NO_FATAL_FAILURE(LogIn());

  // ---- the contacts tab: the loading percentage, then the rows
  Json::Value percentage;
  percentage["contains"] = "%";
  percentage["role"] = "label";
  ASSERT_TRUE(driver_
                  .Call([&] {
                    Json::Value watch = xmpptest::Cmd("watch");
                    watch["id"] = "loading";
                    watch["match"] = percentage;
                    return watch;
                  }())["ok"]
                  .asBool());
  ASSERT_TRUE(driver_.Click({{"name", "通讯录"}, {"role", "push button"}}));
  const Json::Value loading = driver_.Seen("loading", 30);
  EXPECT_FALSE(loading.isNull()) << "no loading percentage\n" << driver_.Texts();
  const Json::Value company = WaitFor(InMain(RowMatch("name", kCompany)), kContactsStep);
  ASSERT_FALSE(company.isNull()) << "the tree's rows after the load\n" << driver_.Texts();
  EXPECT_TRUE(GoneFor(percentage, 20)) << "the loading overlay stays";

  // ---- a department opens to its users
  ASSERT_NO_FATAL_FAILURE(Open(kCompany, kHeadOffice, InMain));
  ASSERT_NO_FATAL_FAILURE(Open(kHeadOffice, kDepartment, InMain));
  ASSERT_NO_FATAL_FAILURE(Open(kDepartment, kBobName, InMain));

  // ---- choosing bob fills the details
  ASSERT_TRUE(ClickAt(InMain(RowMatch("name", kBobName))));
  Json::Value mail;
  mail["name"] = kBobMail;
  mail["role"] = "label";
  EXPECT_FALSE(WaitFor(mail, 20).isNull()) << "the details show no e-mail of bob\n" << driver_.Texts();

  // ---- a double click opens his chat in the messages tab
  ASSERT_TRUE(ClickAt(InMain(RowMatch("name", kBobName)), 2));
  EXPECT_TRUE(GoneFor(RowMatch("name", kDepartment), 20)) << "the contacts tab is still shown";
  Json::Value title;
  title["name"] = kBobName;
  title["role"] = "label";
  EXPECT_FALSE(WaitFor(title, 20).isNull()) << "no chat with bob\n" << driver_.Texts();

  // ---- "创建群组" of my groups opens the picker
  ASSERT_TRUE(driver_.Click({{"name", "通讯录"}, {"role", "push button"}}));
  Json::Value create = InMain(RowMatch("name", "创建群组"));
  if (WaitFor(create, 10).isNull()) {
    // My groups folded: its button opens it.
    Json::Value groups;
    groups["contains"] = "我的群组";
    ASSERT_TRUE(ClickAt(groups)) << "no my-groups section\n" << driver_.Texts();
  }
  ASSERT_FALSE(WaitFor(create, 20).isNull()) << "no 创建群组 row\n" << driver_.Texts();
  ASSERT_TRUE(ClickAt(create));
  Json::Value counter;
  counter["contains"] = "已选择";
  counter["role"] = "label";
  const Json::Value opened = WaitFor(counter, 30);
  ASSERT_FALSE(opened.isNull()) << "the picker did not open\n" << driver_.Texts();

  // ---- bob found in the picker, chosen, confirmed
  Json::Value field;
  field["role"] = "text";
  field["index"] = 0;
  Json::Value type = xmpptest::Cmd("type");
  type["match"] = InPicker(field);
  type["text"] = kBobName;
  ASSERT_TRUE(driver_.Call(type)["ok"].asBool()) << "no search field in the picker\n" << driver_.Texts();
  ASSERT_TRUE(driver_.Key("Return"));
  const Json::Value found = WaitFor(InPicker(RowMatch("contains", kBobName)), 30);
  ASSERT_FALSE(found.isNull()) << "the picker's search found no bob\n" << driver_.Texts();
  // By the keys from the search field: Tab past its clear button onto the
  // results, the space bar chooses bob's row.
  Json::Value clear = InPicker(Json::Value());
  clear["name"] = "清除搜索";
  clear["role"] = "push button";
  clear["state"] = "focused";
  ASSERT_TRUE(driver_.Key("Tab"));
  ASSERT_FALSE(WaitFor(clear, 20).isNull()) << "Tab from the picker's search misses its clear button\n"
                                            << driver_.Texts();
  Json::Value results = InPicker(Json::Value());
  results["role"] = "list";
  results["state"] = "focused";
  ASSERT_TRUE(driver_.Key("Tab"));
  ASSERT_FALSE(WaitFor(results, 20).isNull()) << "Tab never reaches the picker's results\n" << driver_.Texts();
  ASSERT_TRUE(driver_.Key("space"));
  Json::Value two;
  two["contains"] = "已选择（2/";
  two["role"] = "label";
  ASSERT_FALSE(WaitFor(two, 20).isNull()) << "the space bar on bob's row does not choose him\n" << driver_.Texts();
  // Tab on through the chosen list to 确定 (its mark on); Return confirms.
  Json::Value confirm = InPicker(Json::Value());
  confirm["name"] = "确定";
  confirm["role"] = "push button";
  confirm["state"] = "focused";
  bool onConfirm = false;
  for (int i = 0; i < 6 && !onConfirm; ++i) {
    ASSERT_TRUE(driver_.Key("Tab"));
    onConfirm = !WaitFor(confirm, 3).isNull();
  }
  ASSERT_TRUE(onConfirm) << "Tab never reaches the picker's 确定\n" << driver_.Texts();
  ASSERT_TRUE(driver_.Key("Return"));
  EXPECT_TRUE(GoneFor(counter, 20)) << "Return on 确定 leaves the picker open";

  // ---- bob is invited; my groups lists the room
  const auto invited = BobEvent("ON_ROOM_INVITED");
  ASSERT_TRUE(invited) << "bob was not invited\n" << driver_.Texts();
  EXPECT_EQ((*invited)["inviter"].asString().rfind("alice@localhost", 0), 0u) << *invited;
  const std::string roomName = (*invited)["name"].asString();
  ASSERT_FALSE(roomName.empty()) << *invited;
  EXPECT_FALSE(WaitFor(InMain(RowMatch("contains", roomName)), 30).isNull())
      << "my groups do not list " << roomName << "\n"
      << driver_.Texts();

  // ---- quit: exit 0
  ASSERT_TRUE(driver_.Click({{"name", "退出"}, {"role", "menu item"}, {"showing", "false"}}));
  const std::optional<int> status = orb_.WaitExit(10s);
  ASSERT_TRUE(status.has_value()) << "orb still runs 10 s after 退出";
}

}  // namespace orbcontactsroad
}  // namespace
}  // namespace orbbb
