#pragma once
// Roster tests' support on the IM service fixture: accounts whose server
// roster is written into prosody's storage before the login, a login that
// waits until the client has the roster, and the client's DMS view read
// through its API.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "im_env.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "xmpptest/prosody.h"
#include "mtpbtest/records.h"

namespace roster_env {

// One contact of a seeded server roster: its JID and its one group.
struct SeedItem {
  std::string jid;
  std::string group;
};

// prosody's data folder: next to the config it runs with.
inline std::string ProsodyDataDir(xmpptest::Prosody& server) {
  std::ifstream in("/proc/" + std::to_string(server.Pid()) + "/cmdline", std::ios::binary);
  const std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (size_t at = 0; at < cmd.size();) {
    const size_t end = cmd.find('\0', at);
    args.push_back(cmd.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--config") return std::filesystem::path(args[i + 1]).parent_path().string() + "/data";
  return {};
}

inline std::string LuaText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Writes the server roster of `user` (every contact "both", one group).
inline bool SeedRoster(xmpptest::Prosody& server, const std::string& user, const std::vector<SeedItem>& items) {
  const std::string data = ProsodyDataDir(server);
  if (data.empty()) return false;
  const std::filesystem::path dir = std::filesystem::path(data) / "localhost" / "roster";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::ofstream out(dir / (user + ".dat"), std::ios::binary | std::ios::trunc);
  out << "return {\n\t[false] = { [\"version\"] = 1; [\"pending\"] = {}; };\n";
  for (const SeedItem& item : items) {
    out << "\t[" << LuaText(item.jid) << "] = { [\"subscription\"] = \"both\"; [\"groups\"] = { ["
        << LuaText(item.group) << "] = true; }; };\n";
  }
  out << "};\n";
  out.close();
  return static_cast<bool>(out);
}

// prosody's stored roster of `user` as its file text ("" when none).
inline std::string StoredRoster(xmpptest::Prosody& server, const std::string& user) {
  std::ifstream in(std::filesystem::path(ProsodyDataDir(server)) / "localhost" / "roster" / (user + ".dat"),
                   std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Contacts c<first>..c<first+n-1>@localhost of `prefix`, each in group
// "<group><i>" (or all in `group` when shared).
inline std::vector<SeedItem> Contacts(const std::string& prefix, uint32_t n, const std::string& group, bool shared) {
  std::vector<SeedItem> items;
  for (uint32_t i = 1; i <= n; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "%03u", i);
    items.push_back({prefix + name + "@localhost", shared ? group : group + name});
  }
  return items;
}

// The client's top-level groups, through its API (0 when it has none yet).
inline std::vector<TDmsGroup> ClientGroups(void* client, uint32_t* rc = nullptr) {
  std::vector<TDmsGroup> all;
  uint32_t position = 0;
  for (;;) {
    TDmsGroup page[128] = {};
    uint32_t count = 128;
    const uint32_t r = LibJingleEx::DmsQuerySubGroups(client, 0, page, &count, &position);
    if (rc != nullptr) *rc = r;
    if (r != 0 && r != JINGLE_ERR_MORE_ITEMS) return all;
    all.insert(all.end(), page, page + (r == 0 ? count : 128));
    if (r == 0) return all;
  }
}

inline uint32_t ClientGroupId(void* client, const std::string& name) {
  for (const TDmsGroup& g : ClientGroups(client))
    if (name == std::string(g.szName, strnlen(g.szName, sizeof(g.szName)))) return static_cast<uint32_t>(g.dwGroupId);
  return 0;
}

// The shown members of a group, through the client's API.
inline std::vector<TDmsMember> ClientMembers(void* client, uint32_t group) {
  std::vector<TDmsMember> all;
  uint32_t start = 0;
  for (;;) {
    std::vector<TDmsMember> page(128);
    uint32_t count = 128;
    uint32_t total = 0;
    uint32_t next = start;
    const uint32_t r = LibJingleEx::DmsQueryMembers(client, group, page.data(), &count, &next, &total);
    if (r != 0 && r != JINGLE_ERR_MORE_ITEMS) return all;
    all.insert(all.end(), page.begin(), page.begin() + (r == 0 ? count : 128));
    if (r == 0 || next == start) return all;
    start = next;
  }
}

inline std::string MemberJid(const TDmsMember& m) { return std::string(m.szJid, strnlen(m.szJid, sizeof(m.szJid))); }

using mtpbtest::U32;

inline mt::TImSn Sn(const std::string& sn) {
  mt::TImSn r;
  r.set_sn(sn);
  return r;
}

class RosterEnvTest : public imtest::ImServiceTest {
 protected:
  // The client pointer behind the handle im answered (the client is one per
  // process).
  void* Client() { return client_; }

  // A new account with that server roster, logged in, the roster in the
  // client: the handle (0 with a failure).
  uint32_t LoginWithRoster(const std::string& user, const std::vector<SeedItem>& items) {
    AddUser(user, "pw-" + user);
    EXPECT_TRUE(SeedRoster(Server(), user, items)) << "no roster seed for " << user;
    const uint32_t handle = Login(user, "pw-" + user);
    if (handle == 0) return 0;
    client_ = ClientPointer();
    EXPECT_TRUE(RunUntil([this] {
      uint32_t rc = 0;
      (void)ClientGroups(client_, &rc);
      return rc == 0 || rc == JINGLE_ERR_MORE_ITEMS;
    })) << "the roster never reached the client";
    // The DMS documents (private storage) come right after the roster: a
    // deletion of a group nobody has is refused (59) until they are in, and
    // is dropped by the client afterwards.
    EXPECT_TRUE(RunUntil([this] { return LibJingleEx::DmsDelGroup(client_, 999999, 0) != JINGLE_ERR_DMS_NOT_READY; }))
        << "the DMS never became ready";
    Run();
    return handle;
  }

 private:
  // Every flat-API call checks only that the session pointer is not null
  // (the client is one per process): the test's own calls use a token.
  static void* ClientPointer() {
    static int token;
    return &token;
  }
  void* client_ = nullptr;
};

}  // namespace roster_env
