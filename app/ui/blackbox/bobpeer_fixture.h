// Bob of the black-box roads: xmpp_peer logged in to the test's prosody as
// "bob", serving (state 3) and ready, its folders under a directory of the
// session.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "xmpptest/json_peer.h"
#include "xmpptest/prosody.h"
#include "zurtest/scoped_env.h"

namespace orbbb {

// Starts bob in `dir` (its pictures, temp and save folders made) against
// `prosody` with `password`; fails the test when his stream does not open.
inline void StartBobPeer(xmpptest::JsonPeer& bob, xmpptest::Prosody& prosody, const std::string& dir,
                         const std::string& password) {
  using namespace std::chrono_literals;
  for (const char* sub : {"", "/pictures", "/temp", "/save"}) std::filesystem::create_directories(dir + sub);
  zurtest::ScopedEnv env;
  env.Set("MTSTACK_IM_CA_FILE", prosody.CaFile());
  ASSERT_TRUE(bob.StartXmppPeer());
  ASSERT_EQ(bob.Call(xmpptest::Cmd("init"))["result"].asUInt(), 0u);
  Json::Value p2p = xmpptest::Cmd("p2p_addresses");
  p2p["addresses"] = "127.0.0.1";
  bob.Call(p2p);
  Json::Value temp = xmpptest::Cmd("temp_path");
  temp["path"] = dir + "/temp";
  bob.Call(temp);
  Json::Value login = xmpptest::Cmd("login");
  login["user"] = "bob";
  login["password"] = password;
  login["port"] = prosody.Port();
  login["resource"] = "peer";
  login["tls"] = true;
  login["file_share"] = 1;
  login["pic_path"] = dir + "/pictures";
  ASSERT_EQ(bob.Call(login)["result"].asUInt(), 0u);
  ASSERT_TRUE(bob.Wait(
      [](const Json::Value& v) { return v.get("event", "").asString() == "ON_XMPP_STATE" && v["state"].asUInt() == 3; },
      60s))
      << "bob's stream did not open";
  Json::Value serve = xmpptest::Cmd("set_state");
  serve["state"] = 3;
  bob.Call(serve);
  ASSERT_EQ(bob.Call(xmpptest::Cmd("ready"))["result"].asUInt(), 0u);
  Json::Value save = xmpptest::Cmd("save_path");
  save["path"] = dir + "/save";
  bob.Call(save);
}

}  // namespace orbbb
