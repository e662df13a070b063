#pragma once
// Two slixmpp connections, both logged in, made friends: each puts the
// other in its roster and both subscriptions are asked and granted; done
// once each roster shows the other with subscription "both" (the server
// keeps it for later logins). Failures are fatal (call it under
// ASSERT_NO_FATAL_FAILURE).
//
//   ASSERT_NO_FATAL_FAILURE(xmpptest::SlixBefriend(pa, "alice@localhost", pb, "bob@localhost"));

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <utility>

#include "xmpptest/json_peer.h"

namespace xmpptest {

// `aJid`, `bJid`: the bare JIDs of the accounts `pa` and `pb` are logged in as.
inline void SlixBefriend(JsonPeer& pa, const std::string& aJid, JsonPeer& pb, const std::string& bJid) {
  auto raw = [](JsonPeer& p, const std::string& xml) {
    Json::Value cmd = Cmd("raw");
    cmd["xml"] = xml;
    (void)p.Call(cmd);
  };
  raw(pa, "<iq type='set' id='r1'><query xmlns='jabber:iq:roster'><item jid='" + bJid + "'/></query></iq>");
  raw(pb, "<iq type='set' id='r2'><query xmlns='jabber:iq:roster'><item jid='" + aJid + "'/></query></iq>");
  raw(pa, "<presence to='" + bJid + "' type='subscribe'/>");
  raw(pb, "<presence to='" + aJid + "' type='subscribe'/>");
  raw(pa, "<presence to='" + bJid + "' type='subscribed'/>");
  raw(pb, "<presence to='" + aJid + "' type='subscribed'/>");
  for (auto [peer, other] : {std::pair{&pa, &bJid}, std::pair{&pb, &aJid}}) {
    bool both = false;
    for (int i = 0; i < 50 && !both; ++i) {
      Json::Value iq = Cmd("iq");
      iq["type"] = "get";
      iq["payload"] = "<query xmlns='jabber:iq:roster'/>";
      const std::string xml = peer->Call(iq)["xml"].asString();
      both = xml.find("subscription=\"both\"") != std::string::npos && xml.find(*other) != std::string::npos;
    }
    ASSERT_TRUE(both) << "no subscription both ways with " << *other;
  }
}

}  // namespace xmpptest
