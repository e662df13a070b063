// The IM package on the whole stack, through the client API only: the
// desktop's real client API in this process (session 1, the IM package
// started after the observer), the real terminal service and the real "im"
// component (started with the service control's entry function) with the
// real XMPP client behind it, against a prosody of the test with TLS. The
// other party is xmpp_peer, our XMPP client in a second process; chat and
// file transfer run on 127.0.0.1. The road logs in, chats both ways, reads
// its groups page by page, sends a 64 KB file that arrives byte-identical,
// logs out and stops; the IM password is in no log and no line is an
// ERROR line.

#include <gtest/gtest.h>
#include <json/json.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_features.h"
#include "mtapi/mtapi_im.h"
#include "im_peers.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/whole_stack.h"
#include "xmpp/libjingleex.h"
#include "xmpptest/json_peer.h"
#include "xmpptest/prosody.h"

namespace im_road {

using namespace mtstacktest::road;
using mtstacktest::ChatText;
using mtstacktest::kChatTextAt;
using xmpptest::Cmd;
namespace fs = std::filesystem;

// Observer events of the road.
constexpr uint32_t kEvLogin = 5029;            // TImComm_Api: error, handle
constexpr uint32_t kEvGroupPage = 5035;        // the handle, then TImGroupList_Api
constexpr uint32_t kEvGroupsEnd = 5036;        // 280 zero bytes
constexpr uint32_t kEvP2PSent = 5060;          // TImComm_Api, TImP2PChatMessage_Api
constexpr uint32_t kEvP2PIncoming = 5061;      // TImComm_Api, TImP2PChatMessage_Api
constexpr uint32_t kEvP2PInstant = 5062;       // the handle, TImP2PChatMessage_Api
constexpr uint32_t kEvSendFile = 5078;         // TImComm_Api (the session id), TImFileShareReq_Api
constexpr uint32_t kEvFileStart = 5082;        // TImComm_Api
constexpr uint32_t kEvFileComplete = 5083;     // TImComm_Api, the path (char[1025])
constexpr uint32_t kEvFileProgress = 5086;     // TImComm_Api, TImFileShareProgress_Api
constexpr uint32_t kEvSavePath = 5087;         // TImComm_Api, the path (char[513])
constexpr uint32_t kEvDisconnected = 5097;     // the handle
constexpr uint32_t kEvReady = 5132;            // TImComm_Api

constexpr char kAlicePwd[] = "Alice-im-road-7171";
constexpr char kBobPwd[] = "Bob-im-road-8282";
constexpr uint16_t kChatBodyLen = 2520;
constexpr size_t kFileBytes = 64 * 1024;
// The transfer is paced (the rate's unit is 1024 bytes a second) so that it
// lasts beyond the one-second step of its progress: about two seconds.
constexpr uint32_t kFileKbps = 32;
// The IM service's file types: a folder 0, a file 1, a picture 2.
constexpr uint32_t kFileTypeFile = 1;

std::string Pattern(size_t n) {
  std::string out(n, '\0');
  uint32_t x = 0x9E3779B9u;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    out[i] = static_cast<char>(x >> 24);
  }
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The first datum of an IM event.
TImComm_Api Comm(const ApiEvent& e) {
  TImComm_Api c{};
  EXPECT_TRUE(e.First(&c)) << "event " << e.id << ": " << e.len1 << " bytes";
  return c;
}

class ImRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("im_road_" + std::to_string(::getpid()));
    fs::create_directories(base_);
    for (const char* d : {"alice_save", "bob_save", "bob_tmp", "bob_pic", "src"}) fs::create_directories(base_ / d);
    // The client's peer-to-peer sessions gather candidates on loopback only.
    LibJingleEx::SetP2PLocalAddresses("127.0.0.1");
  }
  void TearDown() override {
    LibJingleEx::SetP2PLocalAddresses("");
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  std::string Dir(const std::string& name) const { return (base_ / name).string(); }

  // alice and bob in each other's roster with a subscription both ways.
  void Befriend(xmpptest::Prosody& server) { mtstacktest::Befriend(server, kAlicePwd, kBobPwd); }

  // bob as xmpp_peer: file sharing on, loopback candidates, his folders; in
  // service and ready.
  void StartBob(xmpptest::JsonPeer& bob, uint16_t port) {
    mtstacktest::StartBob(bob, port, kBobPwd, {Dir("bob_tmp"), Dir("bob_pic"), Dir("bob_save")});
  }

  fs::path base_;
};

TEST_F(ImRoadTest, LogsInChatsReadsGroupsSendsAFileAndLogsOutThroughTheClientApi) {
  xmpptest::ProsodyOptions options;
  options.tls = true;
  options.users = {{"alice", kAlicePwd}, {"bob", kBobPwd}};
  xmpptest::Prosody server(options);
  ASSERT_TRUE(server.Start());
  ASSERT_NO_FATAL_FAILURE(Befriend(server));

  mtstacktest::WholeStackOptions stackOptions;
  stackOptions.clientApi = true;
  stackOptions.mediaPeer = false;
  stackOptions.bridge = false;
  stackOptions.xmppPort = server.Port();
  stackOptions.xmppCaFile = server.CaFile();
  WholeStack stack(stackOptions);
  ASSERT_TRUE(stack.Up());
  // The stack's client API starts the IM package after the observer, as
  // the desktop does.
  ASSERT_EQ(ZrtMt_IMIsInited(), 1u);
  ASSERT_TRUE(StartComponent(stack, "im"));
  // bob's process trusts the test CA through the stack's environment.
  xmpptest::JsonPeer bob;
  ASSERT_NO_FATAL_FAILURE(StartBob(bob, server.Port()));

  // ---- login
  TImUserLogin_Api login{};
  mtstacktest::FillAliceLogin(login, server.Port(), kAlicePwd, Dir("alice_save"));
  ASSERT_EQ(ZrtMt_ImUserLoginReq(&login, kApiSession), 0u);
  std::memset(&login, 0, sizeof login);
  const std::optional<ApiEvent> logged = stack.AwaitEvent(kEvLogin);
  ASSERT_TRUE(logged) << "no 5029";
  const TImComm_Api loginComm = Comm(*logged);
  EXPECT_EQ(logged->len1, sizeof(TImComm_Api));
  EXPECT_EQ(loginComm.dwErrID, 0u);
  const uint32_t handle = loginComm.dwHandle;
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(logged->session, kApiSession);

  ASSERT_EQ(ZrtMt_ImSetReadyReq(handle, kApiSession), 0u);
  const std::optional<ApiEvent> ready = stack.AwaitEvent(kEvReady);
  ASSERT_TRUE(ready) << "no 5132";
  EXPECT_EQ(Comm(*ready).dwErrID, 0u);
  ASSERT_EQ(ZrtMt_ImSetFileSavePathReq(handle, Dir("alice_save").c_str(), kApiSession), 0u);
  const std::optional<ApiEvent> saved = stack.AwaitEvent(kEvSavePath);
  ASSERT_TRUE(saved) << "no 5087";
  EXPECT_EQ(Comm(*saved).dwErrID, 0u);

  // ---- alice to bob: the instant answer, then the final one on bob's receipt
  auto chat = std::make_unique<TImP2PChatMessage_Api>();
  std::memset(chat.get(), 0, sizeof *chat);
  SetText(chat->achDstno, "bob@localhost");
  chat->dwContextid = 41;
  chat->tMessagebuf.wMsglen = kChatBodyLen;
  const std::string hello = "hello bob, " + std::string(300, 'x') + " end";
  std::memcpy(chat->tMessagebuf.achMgsbody + kChatTextAt, hello.data(), hello.size());
  ASSERT_EQ(ZrtMt_ImSendP2PMessageReq(handle, chat.get(), kApiSession), 0u);
  const std::optional<ApiEvent> instant = stack.AwaitEvent(kEvP2PInstant);
  ASSERT_TRUE(instant) << "no 5062";
  uint32_t instantHandle = 0;
  ASSERT_GE(instant->data1.size(), sizeof instantHandle);
  std::memcpy(&instantHandle, instant->data1.data(), sizeof instantHandle);
  EXPECT_EQ(instant->len1, 4u);
  EXPECT_EQ(instantHandle, handle);
  EXPECT_EQ(instant->len2, sizeof(TImP2PChatMessage_Api));
  auto atBob = bob.WaitEvent("ON_P2P_MESSAGE");
  ASSERT_TRUE(atBob.has_value()) << "bob got no message";
  EXPECT_EQ((*atBob)["content"].asString(), hello);
  EXPECT_EQ((*atBob)["from"].asString().rfind("alice@localhost", 0), 0u) << (*atBob)["from"];
  const std::optional<ApiEvent> sent = stack.AwaitEvent(kEvP2PSent);
  ASSERT_TRUE(sent) << "no 5060";
  EXPECT_EQ(Comm(*sent).dwErrID, 0u);
  EXPECT_EQ(Comm(*sent).dwHandle, handle);

  // ---- bob's answer
  Json::Value reply = Cmd("send");
  reply["to"] = "alice@localhost/pc";
  reply["content"] = "hello alice";
  reply["serial"] = 7;
  ASSERT_EQ(bob.Call(reply)["result"].asUInt(), 0u);
  const std::optional<ApiEvent> incoming = stack.AwaitEvent(kEvP2PIncoming);
  ASSERT_TRUE(incoming) << "no 5061";
  auto got = std::make_unique<TImP2PChatMessage_Api>();
  ASSERT_TRUE(incoming->Second(got.get())) << incoming->len2;
  EXPECT_EQ(Text(got->achSrcno).rfind("bob@localhost", 0), 0u) << Text(got->achSrcno);
  EXPECT_EQ(ChatText(got->tMessagebuf), "hello alice");

  // ---- the groups, page by page, then the end
  ASSERT_EQ(ZrtMt_ImQueryGroupInfoReq(handle, kApiSession), 0u);
  const std::optional<ApiEvent> end = stack.AwaitEvent(kEvGroupsEnd);
  ASSERT_TRUE(end) << "no 5036";
  EXPECT_EQ(end->len1, sizeof(TImComm_Api));
  EXPECT_EQ(end->data1, std::vector<uint8_t>(sizeof(TImComm_Api), 0));
  const std::vector<ApiEvent> pages = stack.PendingEvents(kEvGroupPage);
  ASSERT_GE(pages.size(), 1u) << "no page of groups before the end";
  uint32_t groups = 0;
  for (const ApiEvent& page : pages) {
    EXPECT_EQ(page.len1, 4u);
    auto list = std::make_unique<TImGroupList_Api>();
    ASSERT_TRUE(page.Second(list.get())) << page.len2;
    groups += list->dwArrayNum;
  }
  EXPECT_GE(groups, 1u) << "the default group at least";

  // ---- a 64 KB file to bob, paced, byte-identical at his side
  ASSERT_EQ(ZrtMt_ImSetFileTransferBitRateReq(kFileKbps, kApiSession), 0u);
  const std::string bytes = Pattern(kFileBytes);
  const std::string src = Dir("src") + "/road.bin";
  ASSERT_TRUE(WriteAll(src, bytes));
  TImFileShareReq_Api file{};
  SetText(file.achDestno, "bob@localhost");
  SetText(file.achFilepath, src);
  file.dwFiletype = kFileTypeFile;
  file.dwFilesize = kFileBytes;
  file.dwContextid = 1;
  ASSERT_EQ(ZrtMt_ImSendFileReq(handle, &file, kApiSession), 0u);
  const std::optional<ApiEvent> accepted = stack.AwaitEvent(kEvSendFile);
  ASSERT_TRUE(accepted) << "no 5078";
  const TImComm_Api sendComm = Comm(*accepted);
  ASSERT_EQ(sendComm.dwErrID, 0u);
  const uint64_t session = sendComm.qwParam;
  ASSERT_NE(session, 0u);
  EXPECT_EQ(sendComm.dwParam, static_cast<uint32_t>(session));
  auto offered = bob.WaitEvent("ON_FILE_OFFER");
  ASSERT_TRUE(offered.has_value()) << "bob got no offer";
  EXPECT_EQ((*offered)["name"].asString(), "road.bin");
  Json::Value take = Cmd("accept_file");
  take["handle"] = (*offered)["handle"];
  ASSERT_EQ(bob.Call(take)["result"].asUInt(), 0u);
  const auto ofSession = [&](const ApiEvent& e) {
    TImComm_Api c{};
    return e.First(&c) && c.qwParam == session;
  };
  EXPECT_TRUE(stack.AwaitEvent(kEvFileStart, ofSession)) << "no 5082";
  const std::optional<ApiEvent> complete = stack.AwaitEvent(kEvFileComplete, ofSession, std::chrono::seconds(60));
  ASSERT_TRUE(complete) << "no 5083";
  EXPECT_EQ(complete->len2, 1025u);
  EXPECT_EQ(stack.PendingEvents(kEvFileProgress).empty(), false) << "no 5086";
  for (const ApiEvent& p : stack.PendingEvents(kEvFileProgress)) {
    TImFileShareProgress_Api progress{};
    EXPECT_TRUE(p.Second(&progress));
    EXPECT_EQ(Comm(p).qwParam, session);
    EXPECT_LE(progress.dwPercent, 100u);
  }
  auto done = bob.Wait([&](const Json::Value& v) {
    return v.get("event", "").asString() == "ON_FILE_COMPLETE" && v["handle"] == (*offered)["handle"];
  });
  ASSERT_TRUE(done.has_value()) << "bob's side did not complete";
  const std::string target = (*done)["path"].asString();
  EXPECT_EQ(target, Dir("bob_save") + "/road.bin");
  EXPECT_TRUE(ReadAll(target) == bytes) << "the file differs at bob's side";

  // ---- logout
  ASSERT_EQ(ZrtMt_ImLogOutCmd(handle, kApiSession), 0u);
  const std::optional<ApiEvent> gone = stack.AwaitEvent(kEvDisconnected);
  ASSERT_TRUE(gone) << "no 5097";
  EXPECT_EQ(gone->len1, 4u);
  EXPECT_EQ(gone->len2, 0u);

  bob.Call(Cmd("quit"));
  EXPECT_EQ(stack.StopAll(), 0);
  EXPECT_EQ(ZrtMt_IMIsInited(), 0u) << "the stop ends the IM package";
  EXPECT_TRUE(stack.StopFakes());
  // No IM password in what the stack left (configuration, logs).
  for (const auto& [path, text] : stack.BaseFiles()) {
    EXPECT_EQ(text.find(kAlicePwd), std::string::npos) << path;
  }
  EXPECT_EQ(stack.ComponentLog().find(kAlicePwd), std::string::npos);
  stack.ExpectNoErrorLines();
}

}  // namespace im_road
