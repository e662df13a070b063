// The chat road of the black box: the real orb (build/bin/orb --demo) on the
// demo platform, its IM account on a prosody of the test's own
// (xmpptest::Prosody with the demo's two accounts), and bob played by
// xmpp_peer; orb is driven only from outside (AT-SPI and XTest), what it
// did is read from its accessible texts, root-window shots and bob's side.
// At the end the keys alone: Tab from the input to 发送 and the space bar
// sends; Shift+Tab back onto the message table, whose row the menu key opens
// a menu on.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "bobpeer_fixture.h"
#include "screen_fixture.h"
#include "session_fixture.h"
#include "xmpptest/json_peer.h"
#include "xmpptest/prosody.h"
#include "zurtest/scoped_env.h"

namespace orbbb {
namespace {
namespace orbchatroad {

constexpr char kLoginTitle[] = "QuorvanOrb通用版";
constexpr double kRoadStep = 60;
constexpr int kPeerKindImage = 1;
constexpr int kManyMessages = 1000;
// The test picture: two colours no control of the window uses.
constexpr uint8_t kPictureTop[3] = {230, 20, 190};
constexpr uint8_t kPictureBottom[3] = {20, 200, 60};

// A 24-bit BMP of w x h pixels, the top half one colour, the bottom the other.
std::string TwoColourBmp(int w, int h) {
  const int row = (w * 3 + 3) & ~3;
  const uint32_t dataSize = static_cast<uint32_t>(row * h);
  std::string out(54 + dataSize, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, 54 + dataSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  out[26] = 1;
  out[28] = 24;
  put32(34, dataSize);
  for (int y = 0; y < h; ++y) {
    // Rows go bottom first.
    const uint8_t* c = y < h / 2 ? kPictureBottom : kPictureTop;
    for (int x = 0; x < w; ++x) {
      const size_t at = 54 + static_cast<size_t>(y) * row + static_cast<size_t>(x) * 3;
      out[at] = static_cast<char>(c[2]);
      out[at + 1] = static_cast<char>(c[1]);
      out[at + 2] = static_cast<char>(c[0]);
    }
  }
  return out;
}

// The share of the shot's pixels within 40 of the colour on each channel.
double ShareOf(const Shot& shot, const uint8_t rgb[3]) {
  if (shot.pixels.empty()) return 0;
  size_t near = 0;
  for (const uint32_t p : shot.pixels) {
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    if (std::abs(r - rgb[0]) < 40 && std::abs(g - rgb[1]) < 40 && std::abs(b - rgb[2]) < 40) ++near;
  }
  return static_cast<double>(near) / static_cast<double>(shot.pixels.size());
}

std::string FreshNonce() {
  std::random_device seed;
  std::mt19937_64 rng(seed());
  std::ostringstream out;
  out << "nonce" << std::hex << rng();
  return out.str();
}

using xmpptest::Cmd;

class OrbChatRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.Start());
    // The demo's IM accounts, on the test's prosody.
    const Json::Value demo = ParseJson(ReadFile(SourceDir() + "/tools/demo/demo_platform.json"));
    alicePassword_ = demo["xmpp_accounts"]["alice"].asString();
    bobPassword_ = demo["xmpp_accounts"]["bob"].asString();
    ASSERT_FALSE(alicePassword_.empty());
    ASSERT_FALSE(bobPassword_.empty());
    xmpptest::ProsodyOptions options;
    options.tls = true;
    options.users = {{"alice", alicePassword_}, {"bob", bobPassword_}};
    prosody_ = std::make_unique<xmpptest::Prosody>(options);
    ASSERT_TRUE(prosody_->Start());
    // The platform as run.sh starts it, but its IM server is the test's
    // and bob is left to the test.
    ASSERT_TRUE(StartDemoPlatform(demo_, session_,
                                  {"--no-echo-peer", "--xmpp-port", std::to_string(prosody_->Port()), "--xmpp-ca",
                                   prosody_->CaFile()},
                                  &profilePath_, &profile_));
    password_ = profile_["account"]["password"].asString();
    ASSERT_NO_FATAL_FAILURE(StartBob());
    ASSERT_TRUE(driver_.Start());
  }

  void StartBob() {
    bobDir_ = session_.Root() + "/bob";
    StartBobPeer(bob_, *prosody_, bobDir_, bobPassword_);
  }

  bool StartOrb() { return orb_.StartWhen({ORBBB_ORB_BIN, "--demo", profilePath_}, [] { return true; }); }

  void LogIn() {
    ASSERT_FALSE(driver_.Wait({{"name", kLoginTitle}, {"window", "true"}}, kRoadStep).isNull());
    ASSERT_FALSE(driver_.Wait({{"name", profile_["account"]["user"].asString()}, {"role", "text"}}).isNull());
    ASSERT_TRUE(driver_.Click({{"name", "登录"}, {"role", "push button"}}));
    ASSERT_FALSE(driver_.Wait({{"name", "加入会议"}, {"role", "push button"}}, kRoadStep).isNull())
        << "the main window after the login";
  }

  // A match of the driver's with a list of roles.
  static Json::Value Rows(const std::string& key, const std::string& text) {
    Json::Value match;
    match[key] = text;
    for (const char* role : {"list item", "table cell", "table row", "tree item"}) match["role"].append(role);
    return match;
  }
  Json::Value WaitRow(const std::string& key, const std::string& text, double timeout = 30) {
    Json::Value cmd = Cmd("wait");
    cmd["match"] = Rows(key, text);
    cmd["timeout"] = timeout;
    const Json::Value answer = driver_.Call(cmd, std::chrono::milliseconds(static_cast<int>(timeout * 1000) + 20000));
    return answer["ok"].asBool() ? answer : Json::Value();
  }

  // The next of bob's events of that name that matches.
  std::optional<Json::Value> BobEvent(const std::string& name, const std::function<bool(const Json::Value&)>& more,
                                      std::chrono::milliseconds within = 60s) {
    return bob_.Wait([&](const Json::Value& v) { return v.get("event", "").asString() == name && more(v); }, within);
  }

  std::string DemoHome() const { return session_.Home() + "/.local/state/orb-demo"; }

  Session session_;
  std::unique_ptr<xmpptest::Prosody> prosody_;
  zurtest::PeerProcess demo_;
  xmpptest::JsonPeer bob_;
  Driver driver_;
  zurtest::PeerProcess orb_;
  std::string profilePath_;
  Json::Value profile_;
  std::string password_;
  std::string alicePassword_;
  std::string bobPassword_;
  std::string bobDir_;
};

TEST_F(OrbChatRoad, FindBobChatBothWaysWithAPictureSearchAThousandMessagesAndQuit) {
  ASSERT_TRUE(StartOrb());
  ASSERT_NO_FATAL_FAILURE(LogIn());

  // ---- the messages tab; bob by name in the conversation search, Return, the contact
  ASSERT_TRUE(driver_.Click({{"name", "消息"}, {"role", "push button"}}));
  ASSERT_TRUE(driver_.Type({{"role", "text"}, {"in_window_of_name", "消息"}, {"in_window_of_role", "push button"},
                            {"index", "0"}},
                           "bob"));
  // The first login of a fresh profile is quick: the organization's
  // directory may still be on its way, and a search finds only what is in.
  // As a user would, the search runs again until bob is found (bounded).
  Json::Value found;
  const auto searchUntil = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kRoadStep));
  while (found.isNull() && std::chrono::steady_clock::now() < searchUntil) {
    ASSERT_TRUE(driver_.Key("Return"));
    found = WaitRow("name", "bob", 3);
  }
  ASSERT_FALSE(found.isNull()) << "bob among the search's contacts\n" << driver_.Texts();
  {
    Json::Value click = Cmd("click");
    click["match"] = Rows("name", "bob");
    click["via"] = "xtest";
    ASSERT_TRUE(driver_.Call(click)["ok"].asBool()) << driver_.Texts();
  }
  // bob's client is online: his chat says so from its opening, before he writes.
  EXPECT_FALSE(driver_.Wait({{"name", "在线"}, {"role", "label"}}, 20).isNull())
      << "bob's chat does not show him online:\n" << driver_.Texts();

  // ---- our text with a fresh nonce reaches bob
  const std::string nonce = FreshNonce();
  const std::string ours = "hello bob " + nonce;
  ASSERT_TRUE(driver_.Type({{"role", "text"}, {"in_window_of_name", "消息"}, {"in_window_of_role", "push button"},
                            {"index", "-1"}},
                           ours));
  ASSERT_TRUE(driver_.Key("Return"));
  const auto got = BobEvent("ON_P2P_MESSAGE", [&](const Json::Value& v) {
    return v["content"].asString().find(nonce) != std::string::npos;
  });
  ASSERT_TRUE(got) << "bob got no message with the nonce\n" << driver_.Texts();
  const std::string alice = (*got)["from"].asString();
  ASSERT_EQ(alice.rfind("alice@localhost/", 0), 0u) << alice;

  // ---- bob answers a text, then a picture (the message with picture 501, then the file)
  const std::string token = FreshNonce();
  const std::string answer = "hi alice " + token;
  Json::Value text = Cmd("send");
  text["to"] = alice;
  text["content"] = answer;
  text["header"] = "bob";
  text["serial"] = 1;
  ASSERT_EQ(bob_.Call(text)["result"].asUInt(), 0u);
  const std::string pictureName = "colours.png";
  const std::string picturePath = bobDir_ + "/" + pictureName;
  {
    std::ofstream out(picturePath, std::ios::binary);
    out << TwoColourBmp(240, 160);
  }
  Json::Value pic = Cmd("send");
  pic["to"] = alice;
  pic["content"] = "<\\501>";
  pic["header"] = "bob";
  pic["serial"] = 2;
  Json::Value entry;
  entry["index"] = 501;
  entry["path"] = pictureName;
  pic["pics"].append(entry);
  pic["pic_count"] = 1;
  ASSERT_EQ(bob_.Call(pic)["result"].asUInt(), 0u);
  Json::Value offer = Cmd("send_file");
  offer["to"] = alice;
  offer["kind"] = kPeerKindImage;
  offer["width"] = 240;
  offer["height"] = 160;
  offer["path"] = picturePath;
  const Json::Value handle = bob_.Call(offer)["handle"];
  ASSERT_TRUE(BobEvent("ON_FILE_COMPLETE", [&](const Json::Value& v) { return v["handle"] == handle; }))
      << "orb did not take bob's picture; orb's log of it:\n"
      << LogLinesHolding(session_.Home(), {"MDL_IM ", "MDL_JINGLE", "(OrbModel:", "ImP2P", "ImFile"}, 400);

  // The chat table: ours, the answer, then the picture row (its texts in
  // that order), and the picture's colours in the picture row.
  const Json::Value oursRow = WaitRow("contains", ours);
  const Json::Value answerRow = WaitRow("contains", answer);
  const Json::Value pictureRow = WaitRow("name", "[图片]");
  ASSERT_FALSE(oursRow.isNull()) << driver_.Texts();
  ASSERT_FALSE(answerRow.isNull()) << driver_.Texts();
  ASSERT_FALSE(pictureRow.isNull()) << driver_.Texts();
  EXPECT_LT(oursRow["extents"][1].asInt(), answerRow["extents"][1].asInt()) << "ours above the answer";
  EXPECT_LT(answerRow["extents"][1].asInt(), pictureRow["extents"][1].asInt()) << "the answer above the picture";
  const Json::Value& e = pictureRow["extents"];
  const Shot shot = GrabUntil(
      session_.DisplayName(), e[0].asInt(), e[1].asInt(), std::max(1, e[2].asInt()), std::max(1, e[3].asInt()),
      [](const Shot& s) { return ShareOf(s, kPictureTop) > 0.02 && ShareOf(s, kPictureBottom) > 0.02; }, 30s);
  EXPECT_GT(ShareOf(shot, kPictureTop), 0.02) << "the picture's top colour in its row " << pictureRow;
  EXPECT_GT(ShareOf(shot, kPictureBottom), 0.02) << "the picture's bottom colour in its row " << pictureRow;

  // ---- the conversation row: bob, no unread count (the chat is open)
  // (its text: the name, the last message, the time, then the unread count when there is one).
  // The conversation list lies left of the chat table.
  Json::Value conversation;
  for (int i = 0; i < 6 && conversation.isNull(); ++i) {
    Json::Value cmd = Cmd("wait");
    cmd["match"] = Rows("contains", "bob");
    cmd["match"]["index"] = i;
    cmd["timeout"] = i == 0 ? 20 : 2;
    const Json::Value found = driver_.Call(cmd);
    if (!found["ok"].asBool()) break;
    if (found["extents"][0].asInt() + found["extents"][2].asInt() <= oursRow["extents"][0].asInt()) conversation = found;
  }
  EXPECT_FALSE(conversation.isNull()) << "no conversation row names bob\n" << driver_.Texts();
  if (!conversation.isNull()) {
    const std::string row = conversation["name"].asString();
    EXPECT_EQ(row.rfind("bob ", 0), 0u) << row;
    const std::string lastWord = row.substr(row.rfind(' ') + 1);
    EXPECT_NE(lastWord.find(':'), std::string::npos) << "the row ends with a count, not its time: " << row;
  }

  // ---- the history panel's search for the nonce: one result; choosing it scrolls the chat
  // The text fields before: the conversation search and the chat input.
  const auto textFields = [&] {
    std::vector<Json::Value> fields;
    for (int i = 0; i < 8; ++i) {
      Json::Value cmd = Cmd("wait");
      cmd["match"]["role"] = "text";
      cmd["match"]["index"] = i;
      cmd["timeout"] = 1;
      const Json::Value found = driver_.Call(cmd);
      if (!found["ok"].asBool()) break;
      fields.push_back(found);
    }
    return fields;
  };
  const size_t fieldsBefore = textFields().size();
  ASSERT_TRUE(driver_.Click({{"name", "历史记录"}, {"role", "check box"}}, "xtest"));
  // The record browser beside the chat, with its search field: one text field more.
  Json::Value more = Cmd("wait");
  more["match"]["role"] = "text";
  more["match"]["index"] = static_cast<int>(fieldsBefore);
  more["timeout"] = 20;
  ASSERT_TRUE(driver_.Call(more)["ok"].asBool()) << "the record browser shows no search field\n" << driver_.Texts();
  // Its search field: the rightmost text field of the window.
  int field = -1;
  int fieldX = -1;
  const std::vector<Json::Value> fields = textFields();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i]["extents"][0].asInt() > fieldX) {
      fieldX = fields[i]["extents"][0].asInt();
      field = static_cast<int>(i);
    }
  }
  ASSERT_GE(field, 0) << driver_.Texts();
  // A click gives it the keyboard (else the keys would go to the chat input
  // and Return would send them).
  ASSERT_TRUE(driver_.Click({{"role", "text"}, {"index", std::to_string(field)}}, "xtest"));
  bool focused = false;
  {
    Json::Value cmd = Cmd("wait");
    cmd["match"]["role"] = "text";
    cmd["match"]["index"] = field;
    cmd["timeout"] = 5;
    for (int tries = 0; tries < 20 && !focused; ++tries) {
      const Json::Value got = driver_.Call(cmd);
      for (const Json::Value& state : got["states"]) focused = focused || state.asString() == "focused";
    }
  }
  EXPECT_TRUE(focused) << "a click on the record browser's search field gives it no keyboard";
  if (focused) {
    ASSERT_TRUE(driver_.Type({{"role", "text"}, {"index", std::to_string(field)}}, nonce));
    ASSERT_TRUE(driver_.Key("Return"));
  }
  // The results: the showing rows that hold the nonce in the chat view (the
  // conversation list left of it shows the last message too), our message's
  // own row in the chat table aside.
  const int chatLeft = oursRow["extents"][0].asInt();
  std::vector<Json::Value> results;
  for (int i = 0; i < 4; ++i) {
    Json::Value cmd = Cmd("wait");
    cmd["match"] = Rows("contains", nonce);
    cmd["match"]["index"] = i;
    cmd["timeout"] = i == 0 ? 20 : 3;
    const Json::Value found = driver_.Call(cmd);
    if (!found["ok"].asBool()) break;
    if (found["extents"][0].asInt() < chatLeft) continue;
    if (found["name"] == oursRow["name"] && found["extents"][0] == oursRow["extents"][0]) continue;
    results.push_back(found);
  }
  std::string listed;
  for (const Json::Value& r : results) listed += r.toStyledString();
  if (focused) {
    EXPECT_EQ(results.size(), 1u) << "the search's results: " << listed << "\n" << driver_.Texts();
  }
  if (focused && results.size() == 1) {
    Json::Value click = Cmd("click");
    click["match"] = Rows("name", results.front()["name"].asString());
    click["match"]["index"] = -1;
    click["via"] = "xtest";
    EXPECT_TRUE(driver_.Call(click)["ok"].asBool());
    // The chat shows our message (scrolled to it).
    Json::Value cmd = Cmd("wait");
    cmd["match"] = Rows("contains", ours);
    cmd["timeout"] = 20;
    const Json::Value shown = driver_.Call(cmd);
    EXPECT_TRUE(shown["ok"].asBool()) << "our message is not scrolled into the chat\n" << driver_.Texts();
  }
  // The record browser closes again (the chat takes the whole width).
  EXPECT_TRUE(driver_.Click({{"name", "历史记录"}, {"role", "check box"}}, "xtest"));

  // ---- 1,000 numbered messages: 1,000 rows in order
  const std::string run = FreshNonce();
  for (int n = 1; n <= kManyMessages; ++n) {
    Json::Value m = Cmd("send");
    m["to"] = alice;
    m["content"] = "numbered " + std::to_string(n) + " " + run;
    m["header"] = "bob";
    m["serial"] = 100 + n;
    ASSERT_EQ(bob_.Call(m)["result"].asUInt(), 0u) << n;
  }
  const Json::Value last = WaitRow("name", "numbered 1000 " + run, 180);
  ASSERT_FALSE(last.isNull()) << "the 1,000th message is not shown";
  int previousY = std::numeric_limits<int>::min();
  for (const int n : {1, 2, 250, 500, 999, 1000}) {
    Json::Value cmd = Cmd("wait");
    cmd["match"] = Rows("name", "numbered " + std::to_string(n) + " " + run);
    cmd["match"]["showing"] = false;
    cmd["timeout"] = 20;
    const Json::Value row = driver_.Call(cmd);
    EXPECT_TRUE(row["ok"].asBool()) << "message " << n;
    // In order: each sample below the one before (rows off the screen too).
    const int y = row["extents"][1].asInt();
    EXPECT_GT(y, previousY) << "message " << n << " " << row;
    previousY = y;
  }

  // ---- by the keys alone: Tab from the input reaches 发送, the space bar on it sends
  const std::string keyed = FreshNonce();
  ASSERT_TRUE(driver_.Type({{"role", "text"}, {"in_window_of_name", "消息"}, {"in_window_of_role", "push button"},
                            {"index", "-1"}},
                           "by the keys " + keyed));
  ASSERT_TRUE(driver_.Key("Tab"));
  ASSERT_FALSE(driver_.Wait({{"name", "发送"}, {"role", "push button"}, {"state", "focused"}}).isNull())
      << "Tab from the chat input does not reach 发送\n"
      << driver_.Texts();
  ASSERT_TRUE(driver_.Key("space"));
  EXPECT_TRUE(BobEvent("ON_P2P_MESSAGE", [&](const Json::Value& v) {
    return v["content"].asString().find(keyed) != std::string::npos;
  })) << "the space bar on 发送 sent bob nothing\n"
      << driver_.Texts();

  // ---- by the keys: Shift+Tab back from 发送 onto the message table, the
  // arrows move its row, the menu key opens the row's menu, Escape closes it
  Json::Value table;
  for (int i = 0; i < 12 && table.isNull(); ++i) {
    ASSERT_TRUE(driver_.Key("shift+Tab"));
    Json::Value cmd = Cmd("wait");
    cmd["match"]["role"] = "list";
    cmd["match"]["state"] = "focused";
    cmd["timeout"] = 3;
    const Json::Value got = driver_.Call(cmd);
    if (got["ok"].asBool() && got["extents"][0].asInt() + got["extents"][2].asInt() > chatLeft) table = got;
  }
  ASSERT_FALSE(table.isNull()) << "Shift+Tab from 发送 never reaches the message table\n" << driver_.Texts();
  ASSERT_TRUE(driver_.Key("Up"));
  ASSERT_TRUE(driver_.Key("Menu"));
  ASSERT_FALSE(driver_.Wait({{"name", "复制"}, {"role", "menu item"}}).isNull())
      << "the menu key on the table's row opens no menu\n"
      << driver_.Texts();
  ASSERT_TRUE(driver_.Key("Escape"));
  EXPECT_TRUE(driver_.Gone({{"name", "复制"}, {"role", "menu item"}})) << "Escape left the row's menu up";

  // ---- quit: exit 0, no secret in any file
  const int pid = orb_.pid();
  (void)pid;
  ASSERT_TRUE(driver_.Click({{"name", "退出"}, {"role", "menu item"}, {"showing", "false"}}));
  const std::optional<int> status = orb_.WaitExit(10s);
  ASSERT_TRUE(status.has_value()) << "orb still runs 10 s after 退出";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
  // The models' workers measured the messages' text: their font caches end
  // with them, before Qt's statics (no "QThreadStorage ... destroyed").
  EXPECT_EQ(orb_.Log().find("QThreadStorage"), std::string::npos) << orb_.Log();
  EXPECT_EQ(FilesHolding(DemoHome(), password_), std::vector<std::string>{});
  EXPECT_EQ(FilesHolding(DemoHome(), alicePassword_), std::vector<std::string>{}) << "alice's IM password";
}

}  // namespace orbchatroad
}  // namespace
}  // namespace orbbb
