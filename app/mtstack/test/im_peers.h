#pragma once
// Test support for the IM roads: alice and bob made friends on the test's
// prosody (two slixmpp connections), bob as xmpp_peer, our XMPP client in a
// second process, in service and ready, alice's IM login request and the
// text of a chat body.

#include <gtest/gtest.h>
#include <json/json.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

#include "mtapi/apistruct_structim.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/whole_stack.h"
#include "xmpp/libjingleex.h"
#include "xmpptest/json_peer.h"
#include "xmpptest/prosody.h"
#include "xmpptest/slix_roster.h"

namespace mtstacktest {

// alice and bob in each other's roster with a subscription both ways (the
// server keeps it). Failures are fatal (call it under ASSERT_NO_FATAL_FAILURE).
inline void Befriend(xmpptest::Prosody& server, const char* alicePwd, const char* bobPwd) {
  using xmpptest::Cmd;
  xmpptest::JsonPeer pa;
  xmpptest::JsonPeer pb;
  ASSERT_TRUE(pa.StartSlixmpp());
  ASSERT_TRUE(pb.StartSlixmpp());
  for (auto [peer, jid, pwd] : {std::tuple{&pa, "alice@localhost/setup", alicePwd},
                                std::tuple{&pb, "bob@localhost/setup", bobPwd}}) {
    Json::Value login = xmpptest::SlixLogin(jid, pwd, server.Port());
    login["tls"] = true;
    login["ca_file"] = server.CaFile();
    login["presence"] = false;
    ASSERT_TRUE(peer->Call(login)["ok"].asBool()) << jid;
  }
  ASSERT_NO_FATAL_FAILURE(xmpptest::SlixBefriend(pa, "alice@localhost", pb, "bob@localhost"));
  pa.Call(Cmd("quit"));
  pb.Call(Cmd("quit"));
}

// Where bob keeps what he receives.
struct BobDirs {
  std::string tmp;
  std::string pic;
  std::string save;
};

// A road's folder, `prefix` and the pid under the temp folder, with
// `subdirs` in it; while it lives the peer-to-peer sessions gather
// candidates on loopback only. At its end the candidates are free again
// and the folder is removed.
class ImRoadDir {
 public:
  ImRoadDir(const std::string& prefix, std::initializer_list<const char*> subdirs)
      : path_(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
    for (const char* d : subdirs) std::filesystem::create_directories(path_ / d);
    LibJingleEx::SetP2PLocalAddresses("127.0.0.1");
  }
  ~ImRoadDir() {
    LibJingleEx::SetP2PLocalAddresses("");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ImRoadDir(const ImRoadDir&) = delete;
  ImRoadDir& operator=(const ImRoadDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // bob's folders in it: "bob_tmp", "bob_pic" and "bob_save".
  BobDirs Bob() const {
    return {(path_ / "bob_tmp").string(), (path_ / "bob_pic").string(), (path_ / "bob_save").string()};
  }

 private:
  const std::filesystem::path path_;
};

// The test's prosody with TLS and the users alice and bob.
inline xmpptest::ProsodyOptions FriendsServerOptions(const char* alicePwd, const char* bobPwd) {
  xmpptest::ProsodyOptions prosody;
  prosody.tls = true;
  prosody.users = {{"alice", alicePwd}, {"bob", bobPwd}};
  return prosody;
}

// That prosody started and alice and bob made friends on it. Failures are
// fatal (call it under ASSERT_NO_FATAL_FAILURE).
inline void StartFriendsServer(xmpptest::Prosody& server, const char* alicePwd, const char* bobPwd) {
  ASSERT_TRUE(server.Start());
  ASSERT_NO_FATAL_FAILURE(Befriend(server, alicePwd, bobPwd));
}

// The stack through the adapter owner, its IM client pointed at `server`.
inline WholeStackOptions OwnerOnServer(const xmpptest::Prosody& server) {
  WholeStackOptions options = WholeStackOptions::Owner(false);
  options.xmppPort = server.Port();
  options.xmppCaFile = server.CaFile();
  return options;
}

// bob as xmpp_peer: file sharing on, loopback candidates, his folders; in
// service and ready. Failures are fatal.
inline void StartBob(xmpptest::JsonPeer& bob, uint16_t port, const char* bobPwd, const BobDirs& dirs) {
  using xmpptest::Cmd;
  ASSERT_TRUE(bob.StartXmppPeer());
  ASSERT_EQ(bob.Call(Cmd("init"))["result"].asUInt(), 0u);
  Json::Value p2p = Cmd("p2p_addresses");
  p2p["addresses"] = "127.0.0.1";
  bob.Call(p2p);
  Json::Value temp = Cmd("temp_path");
  temp["path"] = dirs.tmp;
  bob.Call(temp);
  Json::Value login = Cmd("login");
  login["user"] = "bob";
  login["password"] = bobPwd;
  login["port"] = port;
  login["resource"] = "lk";
  login["tls"] = true;
  login["file_share"] = 1;
  login["pic_path"] = dirs.pic;
  ASSERT_EQ(bob.Call(login)["result"].asUInt(), 0u);
  auto open = bob.Wait([](const Json::Value& v) {
    return v.get("event", "").asString() == "ON_XMPP_STATE" && v["state"].asUInt() == STATE_SERVICE;
  });
  ASSERT_TRUE(open) << "bob's stream did not open";
  Json::Value serve = Cmd("set_state");
  serve["state"] = STATE_SERVICE;
  bob.Call(serve);
  ASSERT_EQ(bob.Call(Cmd("ready"))["result"].asUInt(), 0u);
  Json::Value save = Cmd("save_path");
  save["path"] = dirs.save;
  ASSERT_EQ(bob.Call(save)["result"].asUInt(), 0u);
}

// alice's IM login request as the desktop fills it: the test's server on
// loopback, her resource "pc", file sharing on, what she receives saved in
// `saveDir`. Filled in place: the caller clears it once it is sent.
inline void FillAliceLogin(TImUserLogin_Api& login, uint16_t port, const char* alicePwd, const std::string& saveDir) {
  login = TImUserLogin_Api{};
  login.dwIp = inet_addr("127.0.0.1");
  login.wPort = port;
  SetText(login.achNo, "alice@localhost");
  SetText(login.achUserpwd, alicePwd);
  login.byPwdlen = static_cast<decltype(login.byPwdlen)>(std::strlen(alicePwd));
  SetText(login.achResource, "pc");
  login.bFileshareenable = 1;
  SetText(login.achDefaultsavedir, saveDir);
}

// The text of the desktop's chat body starts at this byte of its buffer.
inline constexpr size_t kChatTextAt = 132;

// The text of a chat body: from kChatTextAt up to its length or its NUL.
inline std::string ChatText(const TImChatBuf_Api& buf) {
  if (buf.wMsglen <= kChatTextAt) return "";
  const size_t n = std::min<size_t>(buf.wMsglen, sizeof buf.achMgsbody) - kChatTextAt;
  const std::string rest(buf.achMgsbody + kChatTextAt, n);
  return rest.substr(0, rest.find('\0'));
}

}  // namespace mtstacktest
