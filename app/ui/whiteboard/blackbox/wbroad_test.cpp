// The whiteboard road: alice's and bob's wbpeer on the demo platform in one
// data conference. Each draws; after every step both boards render to the
// same PNG. Bob leaves and comes back while alice draws, and his replayed
// boards equal hers. Pictures the server sends oversized, slowly or cut off
// are not shown and leave no file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "wbroad_fixture.h"

namespace wbroad {
namespace wbroad_test_local {

// "[[x, y], ...]" of a wavy stroke of `count` points from (x, y).
std::string StrokePoints(double x, double y, int count, double step = 6) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ",";
    const double dy = (i % 8 < 4 ? i % 4 : 4 - i % 4) * 5.0;
    text += "[" + std::to_string(x + i * step) + "," + std::to_string(y + dy) + "]";
  }
  return text + "]";
}

std::string Pair(double x, double y) { return "[" + std::to_string(x) + "," + std::to_string(y) + "]"; }

// Both in the data conference of the demo's meeting: alice creates it and
// its first board, bob joins as a member and gets operator rights from
// her. The board's tab id.
void JoinBoth(WbPeer& alice, WbPeer& bob, std::string* tab) {
  alice.Call("join");
  const std::optional<WbLine> created = alice.WaitEvent("dcsCreateConf");
  ASSERT_TRUE(created.has_value());
  ASSERT_TRUE(created->Bool("success")) << created->Text();
  EXPECT_TRUE(created->Bool("creator")) << created->Text();
  const std::optional<WbLine> listed = alice.WaitEvent("boardsArrayUpdate");
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->Num("count"), 0) << "a new conference has no board";
  // The model asks for the creator's first board when she holds the
  // operator right; without it the view does.
  if (!alice.Call("state").Bool("operator")) alice.Call("newBoard");
  const std::optional<WbLine> current =
      alice.WaitEvent("currentBoardInfoUpdate", [](const WbLine& l) { return !l.Str("tab").empty(); });
  ASSERT_TRUE(current.has_value());
  *tab = current->Str("tab");

  bob.Mark();
  bob.Call("join");
  const std::optional<WbLine> joined = bob.WaitEvent("dcsCreateConf");
  ASSERT_TRUE(joined.has_value());
  ASSERT_TRUE(joined->Bool("success")) << joined->Text();
  EXPECT_FALSE(joined->Bool("creator")) << "bob joins the existing conference as a member";
  ASSERT_TRUE(bob.WaitEvent("currentBoardInfoUpdate", [&](const WbLine& l) { return l.Str("tab") == *tab; }));
  ASSERT_TRUE(bob.WaitEvent("downloadElementOperFinish", [&](const WbLine& l) { return l.Str("tab") == *tab; }));

  alice.Call("grant", "\"e164\":" + JsonText(bob.E164()));
  const std::optional<WbLine> granted = bob.WaitEvent("applyOperationResult");
  ASSERT_TRUE(granted.has_value());
  EXPECT_EQ(granted->Num("code"), 0) << "bob's operator right";
}

// Waits until `peer` has drawn the report of `type` (and entity, when
// given; a stroke's finished piece).
bool Drawn(WbPeer& peer, int type, const std::string& entity = {}) {
  return peer
      .WaitEvent("dataOperate",
                 [&](const WbLine& l) {
                   if (l.Num("type") != type) return false;
                   if (!entity.empty() && l.Str("entity") != entity) return false;
                   return !l.Has("finished") || l.Bool("finished");
                 })
      .has_value();
}

}  // namespace wbroad_test_local

namespace wl = wbroad_test_local;

TEST(WbRoadTwoPeers, EveryStepOfEitherPeerRendersTheSameBoardForBoth) {
  WbRoadDemo demo;
  ASSERT_TRUE(demo.Start());
  WbPeer alice("alice"), bob("bob");
  ASSERT_TRUE(alice.Start(demo));
  ASSERT_TRUE(bob.Start(demo));
  ASSERT_NE(alice.E164(), bob.E164()) << "each signs in with a number of their own";
  std::string tab;
  ASSERT_NO_FATAL_FAILURE(wl::JoinBoth(alice, bob, &tab));

  std::string before = alice.Render(tab);
  EXPECT_EQ(before, bob.Render(tab)) << "the empty board";
  auto same = [&](const std::string& step) {
    const std::string a = alice.Render(tab);
    const std::string b = bob.Render(tab);
    EXPECT_EQ(a, b) << step << ": alice's and bob's boards differ";
    EXPECT_NE(a, before) << step << ": the board did not change";
    before = a;
  };

  double y = 60;
  for (WbPeer* drawer : {&alice, &bob}) {
    const std::string who = drawer->Name();
    alice.Mark();
    bob.Mark();
    drawer->Call("lineWidth", "\"width\":4");
    drawer->Call("lineColor", "\"argb\":" + std::to_string(drawer == &alice ? 0xFFD02020u : 0xFF2040C0u));

    drawer->Call("line", "\"begin\":" + wl::Pair(40, y) + ",\"end\":" + wl::Pair(420, y + 30));
    ASSERT_TRUE(wl::Drawn(alice, 0) && wl::Drawn(bob, 0)) << who << "'s line";
    same(who + "'s line");

    const WbLine stroke = drawer->Call("pencil", "\"points\":" + wl::StrokePoints(40, y + 60, 60) + ",\"pieces\":3");
    const std::string id = stroke.Str("entity");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(wl::Drawn(alice, 3, id) && wl::Drawn(bob, 3, id)) << who << "'s three-piece stroke";
    same(who + "'s three-piece stroke");

    drawer->Call("rectangle", "\"begin\":" + wl::Pair(500, y) + ",\"end\":" + wl::Pair(700, y + 120));
    ASSERT_TRUE(wl::Drawn(alice, 2) && wl::Drawn(bob, 2)) << who << "'s rectangle";
    same(who + "'s rectangle");

    drawer->Call("rectangleErase", "\"begin\":" + wl::Pair(150, y + 40) + ",\"end\":" + wl::Pair(260, y + 110));
    ASSERT_TRUE(wl::Drawn(alice, 6) && wl::Drawn(bob, 6)) << who << "'s erase";
    same(who + "'s erase");

    const WbLine undo = drawer->Call("undo");
    EXPECT_TRUE(undo.Bool("canUndo")) << who << "'s undo";
    ASSERT_TRUE(wl::Drawn(alice, 8) && wl::Drawn(bob, 8)) << who << "'s undo";
    same(who + "'s undo");

    drawer->Call("picture", "\"x\":" + std::to_string(drawer == &alice ? 720 : 760) +
                                ",\"y\":" + std::to_string(y + 150) + ",\"width\":300,\"height\":200");
    // The drawer files its own picture; the other one files it once its file has come.
    WbPeer& other = drawer == &alice ? bob : alice;
    ASSERT_TRUE(wl::Drawn(*drawer, 12)) << who << "'s picture";
    ASSERT_TRUE(wl::Drawn(other, 18)) << who << "'s picture at " << other.Name();
    // The inserted picture is chosen (outlined) on the drawer's board only.
    EXPECT_NE(drawer->Render(tab), other.Render(tab)) << who << "'s chosen picture";
    drawer->Call("clearChoice");
    same(who + "'s picture");
    y += 260;
  }

  // What each one stored draws the same board as what each one drew.
  EXPECT_EQ(alice.Render(tab, "store"), alice.Render(tab)) << "alice: replay equals live";
  EXPECT_EQ(bob.Render(tab, "store"), bob.Render(tab)) << "bob: replay equals live";

  // The creator ends the data conference.
  alice.Call("release");
  const std::optional<WbLine> released = alice.WaitEvent("dcsReleaseConf");
  ASSERT_TRUE(released.has_value());
  EXPECT_TRUE(released->Bool("success")) << released->Text();
}

TEST(WbRoadTwoPeers, BobRejoinsWhileAliceDrawsAndHisReplayedBoardsEqualHers) {
  WbRoadDemo demo;
  ASSERT_TRUE(demo.Start());
  WbPeer alice("alice"), bob("bob");
  ASSERT_TRUE(alice.Start(demo));
  ASSERT_TRUE(bob.Start(demo));
  std::string first;
  ASSERT_NO_FATAL_FAILURE(wl::JoinBoth(alice, bob, &first));
  alice.Call("lineColor", "\"argb\":" + std::to_string(0xFF2060C0u));

  // A second board, which everyone switches to, with three strokes on it.
  alice.Mark();
  bob.Mark();
  alice.Call("newBoard");
  const std::optional<WbLine> made = alice.WaitEvent(
      "currentBoardInfoUpdate", [&](const WbLine& l) { return !l.Str("tab").empty() && l.Str("tab") != first; });
  ASSERT_TRUE(made.has_value());
  const std::string second = made->Str("tab");
  ASSERT_TRUE(bob.WaitEvent("currentBoardInfoUpdate", [&](const WbLine& l) { return l.Str("tab") == second; }));
  for (int i = 0; i < 3; ++i) {
    const std::string id = alice.Call("pencil", "\"points\":" + wl::StrokePoints(60, 100 + 80 * i, 40)).Str("entity");
    ASSERT_TRUE(wl::Drawn(alice, 3, id) && wl::Drawn(bob, 3, id));
  }
  // Back to the first board.
  alice.Mark();
  bob.Mark();
  alice.Call("switchBoard", "\"index\":0");
  ASSERT_TRUE(alice.WaitEvent("currentBoardInfoUpdate", [&](const WbLine& l) { return l.Str("tab") == first; }));
  ASSERT_TRUE(bob.WaitEvent("currentBoardInfoUpdate", [&](const WbLine& l) { return l.Str("tab") == first; }));

  // Bob leaves; alice draws 50 strokes of widths 2 to 9, half transparent
  // (a stroke drawn twice shows), and bob comes back half-way.
  alice.Call("lineColor", "\"argb\":" + std::to_string(0x80208040u));
  bob.Call("quit");
  const std::optional<WbLine> left = bob.WaitEvent("dcsQuitConf");
  ASSERT_TRUE(left.has_value());
  EXPECT_TRUE(left->Bool("success")) << left->Text();
  bob.Mark();
  std::vector<std::string> strokes;
  for (int i = 0; i < 50; ++i) {
    if (i == 25) bob.Call("join");
    alice.Call("lineWidth", "\"width\":" + std::to_string(2 + i % 8));
    strokes.push_back(
        alice
            .Call("pencil", "\"points\":" + wl::StrokePoints(20 + (i % 10) * 100, 40 + (i / 10) * 120, 40, 2) +
                                ",\"pieces\":" + std::to_string(1 + i % 3))
            .Str("entity"));
  }
  for (const std::string& id : strokes) ASSERT_TRUE(wl::Drawn(alice, 3, id)) << "alice's stroke " << id;
  const std::optional<WbLine> back = bob.WaitEvent("dcsCreateConf");
  ASSERT_TRUE(back.has_value());
  ASSERT_TRUE(back->Bool("success")) << back->Text();
  ASSERT_TRUE(bob.WaitEvent("downloadElementOperFinish", [&](const WbLine& l) { return l.Str("tab") == first; }));
  ASSERT_TRUE(bob.WaitEvent("downloadElementOperFinish", [&](const WbLine& l) { return l.Str("tab") == second; }));

  // The strokes the replay had not yet got come live.
  const long long aliceOps = alice.Call("state").Num("ops");
  ASSERT_EQ(aliceOps, 50) << "the merged strokes";
  const auto deadline = std::chrono::steady_clock::now() + kStepWithin;
  long long bobOps = bob.Call("state").Num("ops");
  while (bobOps < aliceOps && std::chrono::steady_clock::now() < deadline) {
    (void)bob.WaitEvent("dataOperate", {}, kStepWithin);
    bobOps = bob.Call("state").Num("ops");
  }
  EXPECT_EQ(bobOps, aliceOps) << "bob's first board holds what alice's holds";

  EXPECT_EQ(bob.Call("ops").Str("ops"), alice.Call("ops").Str("ops")) << "bob's stored page is alice's";
  EXPECT_EQ(alice.Render(first, "store"), alice.Render(first)) << "alice: replay equals live";
  {
    // A board drawn again from its page is the same board.
    const std::string once = alice.Render(first);
    alice.Call("redraw");
    EXPECT_EQ(alice.Render(first), once) << "alice: her board drawn again";
  }
  EXPECT_EQ(bob.Render(first), alice.Render(first)) << "the replayed first board";
  EXPECT_EQ(bob.Call("ops", "\"tab\":" + JsonText(second)).Str("ops"),
            alice.Call("ops", "\"tab\":" + JsonText(second)).Str("ops"))
      << "bob's stored second board is alice's";
  EXPECT_EQ(alice.Render(second, "store"), alice.Render(second)) << "alice: her second board from her store";
  EXPECT_EQ(bob.Render(second, "store"), alice.Render(second)) << "the second board from bob's store";
  EXPECT_EQ(bob.Render(second), alice.Render(second)) << "the second board, by its tab";
  EXPECT_EQ(bob.Render(first, "store"), bob.Render(first)) << "bob: replay equals live";
}

TEST(WbRoadPictures, OversizedSlowAndTruncatedPicturesAreNotShownAndLeaveNoFile) {
  WbRoadDemo demo;
  ASSERT_TRUE(demo.Start());
  WbPeer alice("alice"), bob("bob");
  ASSERT_TRUE(alice.Start(demo));
  // Bob's transfers end after 4 s (the slow picture would take a minute).
  ASSERT_TRUE(bob.Start(demo, {"--transfer-limit-ms", "4000"}));
  std::string tab;
  ASSERT_NO_FATAL_FAILURE(wl::JoinBoth(alice, bob, &tab));
  const std::string folder = bob.Call("state").Str("downloadPath");
  ASSERT_FALSE(folder.empty());
  auto pictures = [&] {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      // Everything but the element file the board's replay uses.
      if (entry.path().filename() != "element.json") found.push_back(entry.path().filename().string());
    }
    return found;
  };

  const std::string empty = bob.Render(tab);
  double x = 40;
  for (const char* fault : {"oversized", "slow", "truncated"}) {
    SCOPED_TRACE(fault);
    alice.Mark();
    bob.Mark();
    ASSERT_TRUE(demo.Control(std::string("picturefault ") + fault));
    alice.Call("picture", "\"x\":" + std::to_string(x) + ",\"y\":60,\"width\":300,\"height\":200");
    ASSERT_TRUE(wl::Drawn(alice, 12));
    ASSERT_TRUE(bob.WaitEvent("downloadFileFailed")) << "bob is told the picture did not come";
    EXPECT_EQ(pictures(), std::vector<std::string>{}) << "no file is left";
    EXPECT_EQ(bob.Render(tab), empty) << "nothing is shown";
    x += 320;
  }

  // A sound picture after them comes, is shown, and is kept under its id.
  ASSERT_TRUE(demo.Control("picturefault clear"));
  alice.Mark();
  bob.Mark();
  alice.Call("picture", "\"x\":40,\"y\":320,\"width\":300,\"height\":200");
  std::optional<WbLine> sent = alice.WaitEvent("dataOperate", [](const WbLine& l) { return l.Num("type") == 12; });
  ASSERT_TRUE(sent.has_value());
  const std::string entity = sent->Str("entity");
  ASSERT_TRUE(wl::Drawn(bob, 18));
  EXPECT_EQ(pictures(), std::vector<std::string>{entity + ".png"});
  EXPECT_NE(bob.Render(tab), empty);
}

}  // namespace wbroad

namespace wbroad {
namespace wbroad_test_local {

// Runs wbpeer with `args` to its end (it ends at once on a usage or
// profile error) and gives its exit status (-1 when it did not exit).
int RunPeerToItsEnd(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {WBPEER_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execv(raw[0], raw.data());
    ::_exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteProfile(const std::string& path, const std::string& text, std::filesystem::perms mode) {
  std::ofstream(path) << text;
  std::filesystem::permissions(path, mode);
}

}  // namespace wbroad_test_local

TEST(WbRoadPeer, RefusesProfilesOthersCanReadUnknownAccountsAndBadArguments) {
  zurtest::TempDir dir("wbpeerargs");
  const std::string profile = dir.path() + "/demo.json";
  const std::string good =
      R"({"aps": {"address": "127.0.0.1", "http_port": 1, "https_port": 2}, "ca_file": "/nonexistent/ca.pem",)"
      R"( "client": {"name": "n", "secret": "s"}, "account": {"user": "u", "password": "p"}, "meeting": "1"})";
  const std::string home = dir.path() + "/home";
  using std::filesystem::perms;
  struct Case {
    const char* what;
    std::string text;
    perms mode;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"a profile others can read",
       good,
       perms::owner_read | perms::owner_write | perms::group_read,
       {"--demo", profile, "--home", home}},
      {"an account the demo has not",
       good,
       perms::owner_read | perms::owner_write,
       {"--demo", profile, "--account", "mallory", "--home", home}},
      {"an address server off loopback",
       R"({"aps": {"address": "10.1.2.3", "http_port": 1, "https_port": 2},)"
       R"( "ca_file": "/ca.pem", "client": {"name": "n", "secret": "s"},)"
       R"( "account": {"user": "u", "password": "p"}, "meeting": "1"})",
       perms::owner_read | perms::owner_write,
       {"--demo", profile, "--home", home}},
      {"no home", good, perms::owner_read | perms::owner_write, {"--demo", profile}},
      {"a relative home", good, perms::owner_read | perms::owner_write, {"--demo", profile, "--home", "rel"}},
      {"an unknown option", good, perms::owner_read | perms::owner_write, {"--demo", profile, "--fast"}},
      {"a transfer limit of 0",
       good,
       perms::owner_read | perms::owner_write,
       {"--demo", profile, "--home", home, "--transfer-limit-ms", "0"}},
  };
  for (const Case& c : cases) {
    wl::WriteProfile(profile, c.text, c.mode);
    EXPECT_EQ(wl::RunPeerToItsEnd(c.args), 2) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(home + "/.local/share/orb")) << "nothing was started";
}

}  // namespace wbroad
