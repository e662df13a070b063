// The demo platform (tools/demo/orb_demo.py) as run.sh starts it: every
// server on loopback only, a private folder and profile, the account on no
// command line, the room's peer answering; its whole process group ends on
// SIGTERM and when its parent goes.
#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "session_fixture.h"
#include "xmpptest/json_peer.h"
#include "zurtest/scoped_env.h"

namespace orbbb {
namespace {
namespace demoplatform {

struct ProcEntry {
  int pid = 0;
  int pgrp = 0;
};

std::vector<ProcEntry> Processes() {
  std::vector<ProcEntry> out;
  for (const ProcStat& p : ProcessTable()) {
    if (p.state != "Z") out.push_back(ProcEntry{p.pid, p.pgrp});
  }
  return out;
}

std::vector<int> Group(int pgid) {
  std::vector<int> pids;
  for (const ProcEntry& p : Processes()) {
    if (p.pgrp == pgid) pids.push_back(p.pid);
  }
  return pids;
}

// The listening TCP sockets of these processes that are not on 127.0.0.1.
std::vector<std::string> ListenersBeyondLoopback(const std::vector<int>& pids) {
  std::set<std::string> inodes;
  for (const int pid : pids) {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      std::error_code linkEc;
      const std::string target = std::filesystem::read_symlink(fd.path(), linkEc).string();
      if (!linkEc && target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
    }
  }
  std::vector<std::string> out;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::istringstream lines(ReadFile(table));
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
      std::istringstream f(line);
      std::string slot, local, remote, state, queues, timer, retr, uid, timeout, inode;
      f >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
      if (state != "0A" || inodes.count(inode) == 0) continue;
      const std::string address = local.substr(0, local.find(':'));
      if (address != "0100007F" && address != "0000000000000000FFFF00000100007F") out.push_back(local);
    }
  }
  return out;
}

// Waits (bounded) until the process ends: its pid file descriptor polled.
bool AwaitEnd(int pid, std::chrono::milliseconds within) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return errno == ESRCH;
  pollfd p{pidfd, POLLIN, 0};
  const bool ended = ::poll(&p, 1, static_cast<int>(within.count())) == 1;
  ::close(pidfd);
  return ended;
}

class DemoPlatform : public ::testing::Test {
 protected:
  std::vector<std::string> DemoArgs() const {
    return {zurtest::kPeerPython, SourceDir() + "/tools/demo/orb_demo.py", "--build", BuildDir(), "--dir",
            dir_.path()};
  }
  static bool Ready(const std::string& line) { return line.rfind("READY ", 0) == 0; }

  zurtest::TempDir dir_{"orbbbdemo"};
};

TEST_F(DemoPlatform, ComesUpOnLoopbackWithAPrivateProfileAndEndsItsGroupOnSigterm) {
  zurtest::PeerProcess demo;
  ASSERT_TRUE(demo.StartWhenLine(DemoArgs(), Ready, 90s));
  const std::string path = demo.ready_line().substr(6);
  const Json::Value profile = ParseJson(ReadFile(path));
  ASSERT_TRUE(profile.isObject()) << path;
  const std::string folder = profile["services"]["folder"].asString();
  EXPECT_EQ(std::filesystem::path(path).parent_path().string(), folder);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the run's folder";
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "demo.json";
  EXPECT_EQ(profile["aps"]["address"].asString(), "127.0.0.1");
  EXPECT_EQ(profile["meeting"].asString(), "1239990001");
  EXPECT_EQ(profile["account"]["user"].asString(), "alice");
  EXPECT_EQ(profile["ca_file"].asString(), folder + "/ca.pem");
  for (const char* port : {"web_port", "rtc_port", "rtc_control_port", "dcs_port", "dcs_tls_port", "xmpp_port"}) {
    EXPECT_GT(profile["services"][port].asInt(), 0) << port;
  }

  // Every process of the group (the launcher leads it): servers on loopback
  // only, and no command line holds the account's password.
  const int pgid = profile["services"]["pgid"].asInt();
  EXPECT_EQ(pgid, demo.pid()) << "the launcher leads its group";
  const std::vector<int> group = Group(pgid);
  EXPECT_GE(group.size(), 6u) << "launcher, prosody, four fakes and the room's media peer";
  EXPECT_EQ(ListenersBeyondLoopback(group), std::vector<std::string>{});
  const std::string password = profile["account"]["password"].asString();
  ASSERT_FALSE(password.empty());
  for (const int pid : group) {
    EXPECT_EQ(ReadFile("/proc/" + std::to_string(pid) + "/cmdline").find(password), std::string::npos)
        << "process " << pid << "'s command line holds the password";
  }
  EXPECT_FALSE(std::filesystem::exists(folder + "/rtc.argv")) << "the RTC server's arguments are read and gone";

  // The room's terminal sends the quadrants (the launcher set its pattern).
  EXPECT_NE(ReadFile(folder + "/rtc.log").find("media peer <- pattern"), std::string::npos);

  ::kill(pgid, SIGTERM);
  const std::optional<int> status = demo.WaitExit(15s);
  ASSERT_TRUE(status.has_value()) << "the launcher runs on after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(Group(pgid), std::vector<int>{}) << "a process of the platform is left";
  EXPECT_FALSE(std::filesystem::exists(folder)) << "the run's folder is removed";
}

// bob is in the fake organization and online as an echo: a text to him
// comes back as "echo: <text>", and the echo's account file is gone once read.
TEST_F(DemoPlatform, BobIsListedAndEchoesAText) {
  zurtest::PeerProcess demo;
  ASSERT_TRUE(demo.StartWhenLine(DemoArgs(), Ready, 90s));
  const std::string path = demo.ready_line().substr(6);
  const Json::Value profile = ParseJson(ReadFile(path));
  ASSERT_TRUE(profile.isObject()) << path;
  const std::string folder = profile["services"]["folder"].asString();
  ASSERT_EQ(profile["services"]["echo_peer"].asString(), "bob@localhost") << "no echo peer in " << path;
  EXPECT_FALSE(std::filesystem::exists(folder + "/echo/account.json")) << "the echo's account is read and gone";

  // The organization's departments list bob (the web API's answer).
  std::string departments;
  ASSERT_EQ(RunToEnd({"timeout", "20", "curl", "-s", "--cacert", profile["ca_file"].asString(),
                      "https://127.0.0.1:" + profile["services"]["web_port"].asString() +
                          "/api5/department/allDepartmentsAndUsers"},
                     &departments),
            0);
  EXPECT_NE(departments.find("\"jid\":\"bob@localhost\""), std::string::npos) << departments;

  // alice (our own XMPP client) says hello; bob's echo answers.
  zurtest::ScopedEnv env;
  env.Set("MTSTACK_IM_CA_FILE", profile["ca_file"].asString());
  xmpptest::JsonPeer alice;
  ASSERT_TRUE(alice.StartXmppPeer());
  Json::Value cmd;
  cmd["cmd"] = "init";
  alice.Call(cmd);
  const std::filesystem::path own =
      std::filesystem::path(::testing::TempDir()) / ("demo-alice-" + std::to_string(::getpid()));
  std::filesystem::create_directories(own / "temp");
  Json::Value p2p;
  p2p["cmd"] = "p2p_addresses";
  p2p["addresses"] = "127.0.0.1";
  alice.Call(p2p);
  Json::Value temp;
  temp["cmd"] = "temp_path";
  temp["path"] = (own / "temp").string();
  alice.Call(temp);
  Json::Value login;
  login["cmd"] = "login";
  login["user"] = "alice";
  login["password"] = profile["services"]["xmpp_accounts"]["alice"].asString();
  login["port"] = profile["services"]["xmpp_port"].asInt();
  login["resource"] = "demo-test";
  login["tls"] = true;
  login["file_share"] = 1;
  ASSERT_EQ(alice.Call(login)["result"].asUInt(), 0u);
  ASSERT_TRUE(alice.Wait([](const Json::Value& v) {
    return v.get("event", "").asString() == "ON_XMPP_STATE" && v["state"].asUInt() == 3;
  }, 60s)) << "alice's stream did not open";
  // The stream's event can come before the client counts itself logged in:
  // the program's own "in service" makes it so before the first send.
  Json::Value serve;
  serve["cmd"] = "set_state";
  serve["state"] = 3;
  alice.Call(serve);
  Json::Value ready;
  ready["cmd"] = "ready";
  alice.Call(ready);
  Json::Value send;
  send["cmd"] = "send";
  send["to"] = "bob@localhost";
  send["content"] = "你好 bob 42";
  ASSERT_EQ(alice.Call(send)["result"].asUInt(), 0u);
  const auto echo = alice.Wait([](const Json::Value& v) { return v.get("event", "").asString() == "ON_P2P_MESSAGE"; },
                               60s);
  ASSERT_TRUE(echo) << "no echo from bob";
  EXPECT_EQ((*echo)["content"].asString(), "echo: 你好 bob 42");
  EXPECT_EQ((*echo)["from"].asString().rfind("bob@localhost/", 0), 0u) << *echo;

  // A picture sent to bob as a desktop client sends one (the message that
  // holds its place, then its file) is taken: the sender's transfer
  // completes. Its place is never echoed as text; the picture comes back
  // as a picture of bob's, the same bytes. A document is declined.
  const std::string picture = (own / "shot.png").string();
  const std::string document = (own / "notes.txt").string();
  const std::string pictureBytes(4096, '\x5a');
  std::ofstream(picture, std::ios::binary) << pictureBytes;
  std::ofstream(document, std::ios::binary) << "some notes\n";
  Json::Value withPicture;
  withPicture["cmd"] = "send";
  withPicture["to"] = (*echo)["from"].asString();
  withPicture["content"] = "<\\501>";
  Json::Value place;
  place["index"] = 501;
  place["path"] = "shot.png";
  withPicture["pics"].append(place);
  withPicture["pic_count"] = 1;
  ASSERT_EQ(alice.Call(withPicture)["result"].asUInt(), 0u);
  auto offerTo = [&](const std::string& path, int kind) {
    Json::Value offer;
    offer["cmd"] = "send_file";
    offer["to"] = (*echo)["from"].asString();
    offer["kind"] = kind;
    offer["path"] = path;
    offer["width"] = kind == 1 ? 64 : 0;
    offer["height"] = kind == 1 ? 64 : 0;
    return alice.Call(offer)["handle"];
  };
  const Json::Value pictureHandle = offerTo(picture, 1);
  ASSERT_FALSE(pictureHandle.isNull());
  EXPECT_TRUE(alice.Wait([&](const Json::Value& v) {
    return v.get("event", "").asString() == "ON_FILE_COMPLETE" && v["handle"] == pictureHandle;
  }, 60s)) << "bob's echo did not take the picture";
  // bob's answer: the message with the picture's place (no echo of it as text)...
  const auto answer = alice.Wait([](const Json::Value& v) { return v.get("event", "").asString() == "ON_P2P_MESSAGE"; },
                                 60s);
  ASSERT_TRUE(answer) << "bob did not answer the picture";
  EXPECT_EQ((*answer)["content"].asString(), "<\\501>") << *answer;
  ASSERT_EQ((*answer)["pics"].size(), 1u) << *answer;
  EXPECT_EQ((*answer)["pics"][0]["index"].asInt(), 501) << *answer;
  // ...then its file, which alice takes: the picture she sent.
  const auto back = alice.Wait([](const Json::Value& v) {
    return v.get("event", "").asString() == "ON_FILE_OFFER" && !v["sender"].asBool();
  }, 60s);
  ASSERT_TRUE(back) << "bob's picture's file did not come";
  EXPECT_EQ((*back)["kind"].asInt(), 1) << *back;
  Json::Value take;
  take["cmd"] = "accept_file";
  take["handle"] = (*back)["handle"];
  take["path"] = (own / "back.png").string();
  alice.Call(take);
  const auto taken = alice.Wait([&](const Json::Value& v) {
    return v.get("event", "").asString() == "ON_FILE_COMPLETE" && v["handle"] == (*back)["handle"];
  }, 60s);
  ASSERT_TRUE(taken) << "bob's picture did not arrive";
  EXPECT_EQ(ReadFile((*taken)["path"].asString()), pictureBytes) << *taken;
  const Json::Value documentHandle = offerTo(document, 0);
  ASSERT_FALSE(documentHandle.isNull());
  EXPECT_TRUE(alice.Wait([&](const Json::Value& v) {
    const std::string event = v.get("event", "").asString();
    return (event == "ON_FILE_CANCEL" || event == "ON_FILE_FAILURE") && v["handle"] == documentHandle;
  }, 60s)) << "bob's echo did not decline the document";
  std::error_code ec;
  std::filesystem::remove_all(own, ec);
}

TEST_F(DemoPlatform, EndsWithItsParent) {
  // A shell as the parent (not replaced by the launcher: the ":" after it).
  zurtest::PeerProcess parent;
  std::vector<std::string> argv = {"/bin/sh", "-c", "\"$@\"; :", "sh"};
  const std::vector<std::string> demoArgs = DemoArgs();
  argv.insert(argv.end(), demoArgs.begin(), demoArgs.end());
  ASSERT_TRUE(parent.StartWhenLine(argv, Ready, 90s));
  const Json::Value profile = ParseJson(ReadFile(parent.ready_line().substr(6)));
  const int pgid = profile["services"]["pgid"].asInt();
  ASSERT_GT(pgid, 0);
  ASSERT_NE(pgid, parent.pid()) << "the launcher leads a group of its own";
  ASSERT_FALSE(Group(pgid).empty());
  ::kill(parent.pid(), SIGKILL);
  EXPECT_TRUE(AwaitEnd(pgid, 15s)) << "the launcher outlives its parent";
  // Its servers go with it (each ended and reaped before the launcher ends).
  EXPECT_EQ(Group(pgid), std::vector<int>{});
  EXPECT_FALSE(std::filesystem::exists(profile["services"]["folder"].asString()));
}

TEST(RunSh, WithoutADisplaySaysHowToGetOneAndExits2) {
  std::string output;
  EXPECT_EQ(RunToEnd({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", SourceDir() + "/run.sh"}, &output), 2);
  EXPECT_EQ(output, "orb needs an X display: run `xvfb-run -a ./run.sh`, or `./run.sh --headless`\n");
}

}  // namespace demoplatform
}  // namespace
}  // namespace orbbb
