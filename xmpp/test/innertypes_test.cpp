// The inner types: finders, the custom configuration list and the
// room-record functions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fileshare/innerTypes.h"
#include "talk/libjingle/jingleData.h"

namespace {

TEST(InnerTypes, JidFinders) {
  TJidRecord held{"bob", "localhost", "phone"};
  TJidRecord same_bare{"bob", "localhost", "desk"};
  TJidRecord other{"carol", "localhost", "phone"};
  EXPECT_TRUE(CJidFinder(held)(same_bare));
  EXPECT_FALSE(CJidFinder(held)(other));
  EXPECT_TRUE(CRoomJidFinder(held)(&same_bare));
  EXPECT_TRUE(CRosterJidFinder(held)(same_bare));
  EXPECT_FALSE(CFullJidFinder(held)(same_bare));
  EXPECT_TRUE(CFullJidFinder(held)(held));

  std::vector<TMemberGroup*> groups;
  for (const char* node : {"a", "bob", "c"}) {
    auto* g = new TMemberGroup();
    std::strcpy(g->jid.node, node);
    std::strcpy(g->jid.domain, "localhost");
    groups.push_back(g);
  }
  auto it = std::find_if(groups.begin(), groups.end(), CJidFinder(held));
  ASSERT_NE(it, groups.end());
  EXPECT_STREQ((*it)->jid.node, "bob");
  for (auto* g : groups) delete g;
}

TEST(InnerTypes, TextAndRoomFinders) {
  EXPECT_FALSE(CStrFinder(nullptr)("anything"));
  EXPECT_FALSE(CStrFinder(nullptr)(std::string("")));
  EXPECT_TRUE(CStrFinder("x")(std::string("x")));
  EXPECT_FALSE(CStrFinder("x")(nullptr));

  TRoomRecord room;
  std::strcpy(room.roomJid.node, "r1");
  std::strcpy(room.roomJid.domain, "conf");
  EXPECT_TRUE(CRoomIdFinder("r1", "conf")(&room));
  EXPECT_FALSE(CRoomIdFinder("r1", "other")(&room));
  TRoomPair pair{"r1", "conf"};
  EXPECT_TRUE(CRoomIdFinder("r1", "conf")(pair));

  TRoomParticipant occupant;
  std::strcpy(occupant.szNick, "bobby");
  EXPECT_TRUE(CNickFinder("bobby")(&occupant));
  EXPECT_FALSE(CNickFinder("bob")(occupant));

  struct Request {
    char first[132];
    char id[32];
  } request{};
  std::strcpy(request.id, "green1234");
  EXPECT_TRUE(CRequestIdFinder("green1234")(&request));
  EXPECT_FALSE(CRequestIdFinder("green9")(&request));

  struct Pair {
    char a[64];
    char b[32];
  } entry{};
  std::strcpy(entry.a, std::string(63, 'a').c_str());
  std::strcpy(entry.b, std::string(31, 'b').c_str());
  // The held texts are cut to 63 and 31 characters.
  CTextPairFinder finder(std::string(80, 'a').c_str(), std::string(40, 'b').c_str());
  EXPECT_TRUE(finder(&entry));

  TRoomMemberRef ref{};
  std::strcpy(ref.szRoomId, "r");
  std::strcpy(ref.szService, "s");
  ref.jid = TJidRecord{"bob", "localhost", "a"};
  TRoomMemberRef probe = ref;
  std::strcpy(probe.jid.resource, "b");
  EXPECT_TRUE(CRoomMemberFinder(ref)(probe));
  std::strcpy(probe.szService, "t");
  EXPECT_FALSE(CRoomMemberFinder(ref)(&probe));
}

TEST(InnerTypes, CustomConfigList) {
  CCustomCfgList list;
  list.Set("  Theme \t", "dark");
  EXPECT_STREQ(list.Get("THEME"), "dark");
  const TCustomCfgItem* first = list.First();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->szName, "theme");
  list.Set("theme", "light");  // replaces
  list.Set("Other", nullptr);
  EXPECT_EQ(list.Size(), 2u);
  EXPECT_STREQ(list.Get("Theme"), "light");
  EXPECT_STREQ(list.Get("missing"), "");
  EXPECT_STREQ(list.Get(nullptr), "");
  std::string long_name(50, 'N'), long_value(5000, 'v');
  list.Set(long_name.c_str(), long_value.c_str());
  std::vector<std::string> names;
  for (const TCustomCfgItem* item = list.First(); item != nullptr; item = list.Next()) names.push_back(item->szName);
  EXPECT_EQ(names, (std::vector<std::string>{"theme", "other", std::string(31, 'n')}));
  EXPECT_EQ(std::strlen(list.Get(long_name.c_str())), 0u);  // the name is stored cut
  EXPECT_EQ(std::strlen(list.Get(std::string(31, 'n').c_str())), 4095u);
  EXPECT_EQ(list.Next(), nullptr);
  list.Clear();
  EXPECT_EQ(list.First(), nullptr);
}

TEST(InnerTypes, RoomRecordFunctions) {
  TRoomRecord room;
  AddJidsToList(&room.noReinvite, "  bob@localhost  carol@localhost/desk bad/x@y ");
  ASSERT_EQ(room.noReinvite.size(), 2u);
  EXPECT_STREQ(room.noReinvite[1]->resource, "desk");

  const std::pair<const char*, uint32_t> occupants[] = {{"a", 5}, {"b", 4}, {"c", 3}};
  for (auto [resource, presence] : occupants) {
    auto* p = new TRoomParticipant();
    p->jid = TJidRecord{"bob", "localhost", ""};
    std::strcpy(p->jid.resource, resource);
    p->dwPresence = presence;
    room.participants.push_back(p);
  }
  TJidRecord bob{"bob", "localhost", "zzz"};
  EXPECT_EQ(GetRoomMemberBestPresence(&room, bob), 4);  // dnd above available
  TJidRecord bob_b{"bob", "localhost", "b"};
  SetRoomMemberPresence(&room, bob_b, 2);
  EXPECT_EQ(room.participants[1]->dwPresence, 2u);
  EXPECT_EQ(room.participants[0]->dwPresence, 5u);
  EXPECT_EQ(GetRoomMemberBestPresence(&room, bob), 5);
  TJidRecord nobody{"x", "y", ""};
  EXPECT_EQ(GetRoomMemberBestPresence(&room, nobody), 0);

  std::string long_id(40, 'i');
  EXPECT_TRUE(AddRoomPendingMsg(&room, long_id.c_str(), 7));
  EXPECT_FALSE(AddRoomPendingMsg(&room, long_id.c_str(), 8));  // the same id (cut to 31)
  EXPECT_TRUE(AddRoomPendingMsg(&room, "m2", 9));
  EXPECT_EQ(std::strlen(room.pendingMsgs[0]->szId), 31u);
  TPendingRoomMsg out{};
  EXPECT_TRUE(TakeRoomPendingMsg(&room, long_id.c_str(), &out));
  EXPECT_EQ(out.dwSerial, 7u);
  EXPECT_FALSE(TakeRoomPendingMsg(&room, long_id.c_str(), nullptr));
  EXPECT_TRUE(TakeRoomPendingMsg(&room, "m2", nullptr));
  EXPECT_TRUE(room.pendingMsgs.empty());
}

TEST(InnerTypes, ScopeGuardOfTheDataLock) {
  {
    JAutoLock lock;
    JAutoLock again;  // recursive
    std::thread other([] {
      std::unique_lock<std::recursive_mutex> l(g_cJingleData.DataLock(), std::try_to_lock);
      EXPECT_FALSE(l.owns_lock());
    });
    other.join();
  }
  std::thread other([] {
    std::unique_lock<std::recursive_mutex> l(g_cJingleData.DataLock(), std::try_to_lock);
    EXPECT_TRUE(l.owns_lock());
  });
  other.join();
}

}  // namespace
