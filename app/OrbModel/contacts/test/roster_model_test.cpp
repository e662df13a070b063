// The roster's groups, contacts, order, pinyin index, online counts,
// look-ups and translators.

#include <gtest/gtest.h>

#include "mtapi/apistruct_structim.h"
#include "orb/pinyin.h"
#include "roster_fixture.h"

namespace rostertest {
namespace {

using orb::ContactsModel;

class RosterModelTest : public RosterTest {};

// Roster order: telephone contacts first (by name), then by state, then by
// name; an offline contact lands after every online one and before the
// offline ones named after it.
TEST_F(RosterModelTest, RosterOrderTelephoneFirstThenStateThenName) {
  Fill({Group("g1", "Friends")}, {Contact("amy", "Amy", 2, "g1"), Contact("zed", "Zed", 6, "g1", {}, true),
                                  Contact("bob", "Bob", 6, "g1"), Contact("dan", "Dan", 6, "g1"),
                                  Contact("cat", "Cat", 5, "g1"), Contact("abe", "Abe", 6, "g1", {}, true)});
  EXPECT_EQ(Jids(roster->selectContactsByGroupSn("g1")),
            (std::vector<std::string>{"abe", "zed", "amy", "cat", "bob", "dan"}));
  roster->addNewContact(Contact("cal", "Cal", 6, "g1"));
  EXPECT_EQ(Jids(roster->selectContactsByGroupSn("g1")),
            (std::vector<std::string>{"abe", "zed", "amy", "cat", "bob", "cal", "dan"}));

  // compareContact as a table.
  struct Case {
    orb::ContactDataPtr a, b;
    int32_t expected;
  } cases[] = {
      {Contact("t", "Zz", 6, "g", {}, true), Contact("o", "Aa", 2, "g"), -1},
      {Contact("o", "Aa", 2, "g"), Contact("t", "Zz", 6, "g", {}, true), 1},
      {Contact("t1", "Bb", 2, "g", {}, true), Contact("t2", "Aa", 6, "g", {}, true), 1},
      {Contact("a", "Zz", 2, "g"), Contact("b", "Aa", 5, "g"), -1},
      {Contact("a", "Aa", 6, "g"), Contact("b", "Bb", 6, "g"), -1},
      {Contact("a", "Aa", 6, "g"), Contact("b", "Aa", 6, "g"), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ContactsModel::compareContact(*c.a, *c.b), c.expected) << *c.a->jid;

  // sortContacts is stable and drops nothing.
  std::vector<orb::ContactDataPtr> list{Contact("x", "Same", 6, "g"), Contact("y", "Same", 6, "g"),
                                        Contact("w", "Tel", 6, "g", {}, true)};
  EXPECT_EQ(Jids(ContactsModel::sortContacts(list)), (std::vector<std::string>{"w", "x", "y"}));
}

// A contact of a group that has no list yet creates the list.
TEST_F(RosterModelTest, AddingToAGroupWithoutListCreatesIt) {
  Fill({Group("g1", "Friends")}, {});
  EXPECT_FALSE(roster->selectContactsByGroupSn("g1").has_value());
  roster->addNewContact(Contact("amy", "Amy", 2, "g1"));
  EXPECT_EQ(Jids(roster->selectContactsByGroupSn("g1")), (std::vector<std::string>{"amy"}));
}

// New groups go by name but always before "未分组联系人"; a rename moves a
// group, never into the last place; sortAllContactGroup puts the ungrouped
// group last.
TEST_F(RosterModelTest, GroupsKeepTheUngroupedGroupLast) {
  Fill({Group("g1", "Beta"), Group("g9", std::string(ContactsModel::kUngroupedName))}, {});
  EXPECT_EQ(roster->addNewContactGroup(Group("g2", "Zoo")), 1u);
  EXPECT_EQ(roster->addNewContactGroup(Group("g3", "Alpha")), 0u);
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Alpha", "Beta", "Zoo", "未分组联系人"}));
  EXPECT_TRUE(roster->selectContactsByGroupSn("g2").has_value());  // an empty list filed
  EXPECT_TRUE(roster->groupNameIsExistOrNot("Zoo"));
  EXPECT_FALSE(roster->groupNameIsExistOrNot("zoo"));

  // Alpha renamed to sort last: just before the last group.
  roster->modifyContactGroupByGroupInfo(GroupInfo("g3", "Zzz"));
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Beta", "Zoo", "Zzz", "未分组联系人"}));
  // Zzz renamed to sort first: moves left.
  roster->modifyContactGroupByGroupInfo(GroupInfo("g3", "Aaa"));
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Aaa", "Beta", "Zoo", "未分组联系人"}));
  // An unknown serial changes nothing.
  roster->modifyContactGroupByGroupInfo(GroupInfo("g-none", "A"));
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Aaa", "Beta", "Zoo", "未分组联系人"}));

  roster->setContactGroupArray({Group("u", std::string(ContactsModel::kUngroupedName)), Group("b", "B"), Group("a", "A")});
  DrainAll();
  roster->sortAllContactGroup();
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"A", "B", "未分组联系人"}));
  EXPECT_EQ(roster->getDefaultGroupData()->groupSn, "u");

  roster->deleteContactGroupBySn("a");
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"B", "未分组联系人"}));
  EXPECT_EQ(roster->contactsOnlineNumberDictionary().count("a"), 0u);
}

// The index: letters in order, "#" last (a digit or an empty pinyin), a
// person in two groups once; deleting a letter's last contact drops it.
TEST_F(RosterModelTest, PinyinIndexLettersAndHashLast) {
  Fill({Group("g1", "A"), Group("g2", "B")},
       {Contact("zs", "张三", 2, "g1", "zhangsan"), Contact("ls", "李四", 6, "g1", "lisi"),
        Contact("n1", "1abc", 6, "g1", "1abc"), Contact("zs", "张三", 2, "g2", "zhangsan")});
  auto empty = Contact("e", "E", 6, "g2");
  empty->sortNamePinyin = "";
  roster->addNewContact(empty);
  EXPECT_EQ(roster->sectionStringArray(), (std::vector<std::string>{"L", "Z", "#"}));
  EXPECT_EQ(Jids(roster->selectContactSectionsArrayBySectionIndex(1)), (std::vector<std::string>{"zs"}));
  EXPECT_EQ(Jids(roster->selectContactSectionsArrayBySectionIndex(2)), (std::vector<std::string>{"n1", "e"}));
  EXPECT_FALSE(roster->selectContactSectionsArrayBySectionIndex(3).has_value());
  EXPECT_EQ(roster->selectContactBySectionIndex(0, 0)->jid, "ls");
  EXPECT_EQ(roster->selectContactBySectionIndex(0, 1), nullptr);
  // By state, then by name: single-byte names before Chinese ones.
  EXPECT_EQ(Jids(roster->selectContactsByGroupSn("g1")), (std::vector<std::string>{"zs", "n1", "ls"}));

  // The same person in two groups: listed twice by group, once by letter;
  // the look-up by JID answers the later group's copy.
  EXPECT_EQ(roster->selectContactByJid("zs")->groupId, "g2");
  EXPECT_EQ(roster->selectContactByJid("zs", "g1")->groupId, "g1");

  ASSERT_NE(roster->deleteContactBySn("m-ls-g1"), nullptr);
  EXPECT_EQ(roster->sectionStringArray(), (std::vector<std::string>{"Z", "#"}));
  // The indexed copy removed while another group still lists the person:
  // the other copy takes its place.
  ASSERT_NE(roster->deleteContactBySn("m-zs-g1"), nullptr);
  EXPECT_EQ(Jids(roster->selectContactSectionsArrayBySectionIndex(0)), (std::vector<std::string>{"zs"}));
  EXPECT_EQ(roster->deleteContactBySn("m-none"), nullptr);
}

// The rebuild from allContactsArray files the same way.
TEST_F(RosterModelTest, PinyinIndexRebuild) {
  std::vector<orb::ContactDataPtr> all{Contact("w", "Wu", 6, "g1", "wu"), Contact("a", "An", 6, "g1", "an"),
                                       Contact("d", "9", 6, "g1", "9"), Contact("a", "An", 6, "g2", "an"),
                                       Contact("b", "Bo", 6, "g1", "bo")};
  all.push_back(Contact("x", "X", 6, "g1"));
  all.back()->sortNamePinyin.reset();
  roster->setAllContactsArray(all);
  DrainAll();
  roster->sortAllContactsByPinyinHead();
  EXPECT_EQ(roster->sectionStringArray(), (std::vector<std::string>{"A", "B", "W", "#"}));
  EXPECT_EQ(Jids(roster->selectContactSectionsArrayBySectionIndex(0)), (std::vector<std::string>{"a"}));
  EXPECT_EQ(Jids(roster->selectContactSectionsArrayBySectionIndex(3)), (std::vector<std::string>{"x", "d"}));
  EXPECT_EQ(ContactsModel::sectionKeyOf(*Contact("q", "Q", 6, "g", "Qian")), "Q");
}

// "2/3": one online, one telephone, one offline, once recounted; counts
// never go below 0.
TEST_F(RosterModelTest, OnlineCountsCountTelephoneContacts) {
  Fill({Group("g1", "A")}, {Contact("on", "On", 2, "g1"), Contact("tel", "Tel", 6, "g1", {}, true),
                            Contact("off", "Off", 6, "g1")});
  roster->sortContactsByGroupIndex(0);
  EXPECT_EQ(roster->selectOnlineNumberByGroupIndex(0), "2/3");
  EXPECT_EQ(roster->selectOnlineNumberByGroupIndex(1), "");
  roster->calculateOnlineNumber(-5, "g1");
  EXPECT_EQ(roster->selectOnlineNumberByGroupIndex(0), "0/3");
  roster->calculateOnlineNumber(3, "g1");
  roster->calculateOnlineNumber(1, "");  // no serial: nothing
  EXPECT_EQ(roster->contactsOnlineNumberDictionary().at("g1"), 3);
  EXPECT_EQ(roster->contactsOnlineNumberDictionary().count(""), 0u);

  // Out of range: logged, nothing changes.
  roster->sortContactsByGroupIndex(7);

  roster->setAllContactsStateOffline();
  EXPECT_EQ(roster->selectOnlineNumberByGroupIndex(0), "0/3");
  const auto offline = roster->selectContactsByGroupSn("g1");
  ASSERT_TRUE(offline.has_value());
  for (const auto& c : *offline) EXPECT_EQ(c->state, 6) << *c->jid;
}

// A presence change: every roster copy moves to its new place, the count
// follows the crossing, the answer is the crossing copy's hasHistory.
TEST_F(RosterModelTest, PresenceChangeMovesAndCounts) {
  Fill({Group("g1", "A"), Group("g2", "B")},
       {Contact("amy", "Amy", 2, "g1"), Contact("bob", "Bob", 6, "g1"), Contact("cal", "Cal", 6, "g1"),
        Contact("cal", "Cal", 6, "g2")});
  roster->setContactHasHistory("cal", true);
  DrainAll();
  bool isFriend = false;
  // online (3 -> 2): Cal moves to the front of both lists.
  EXPECT_TRUE(roster->updateContactState(Device("cal", 3, 3), &isFriend));
  EXPECT_TRUE(isFriend);
  EXPECT_EQ(Jids(roster->selectContactsByGroupSn("g1")), (std::vector<std::string>{"amy", "cal", "bob"}));
  EXPECT_EQ(roster->contactsOnlineNumberDictionary().at("g1"), 2);
  EXPECT_EQ(roster->contactsOnlineNumberDictionary().at("g2"), 1);
  auto cal = roster->selectContactByJid("cal", "g1");
  EXPECT_EQ(cal->state, 2);
  EXPECT_EQ(cal->bMaxAudio, 1);
  EXPECT_EQ(cal->bMaxVideo, 0);

  // away (2 -> 5) does not cross: false.
  EXPECT_FALSE(roster->updateContactState(Device("cal", 2, 2), &isFriend));
  // offline again: back behind Bob, counts down, never below 0.
  EXPECT_TRUE(roster->updateContactState(Device("cal", 1, 1), &isFriend));
  EXPECT_EQ(Jids(roster->selectContactsByGroupSn("g1")), (std::vector<std::string>{"amy", "bob", "cal"}));
  roster->calculateOnlineNumber(-1, "g2");
  EXPECT_FALSE(roster->updateContactState(Device("cal", 1, 1), &isFriend));
  EXPECT_EQ(roster->contactsOnlineNumberDictionary().at("g2"), 0);

  // A crossing without a conversation answers false; a stranger is no friend.
  EXPECT_FALSE(roster->updateContactState(Device("bob", 3, 3), &isFriend));
  EXPECT_FALSE(roster->updateContactState(Device("nobody", 3, 3), &isFriend));
  EXPECT_FALSE(isFriend);
}

// A changed member: its new name moves it within its rank only.
TEST_F(RosterModelTest, MemberChangeMovesWithinItsRank) {
  Fill({Group("g1", "A")}, {Contact("a", "Aa", 6, "g1", "aa"), Contact("b", "Bb", 6, "g1", "bb"),
                            Contact("c", "Cc", 6, "g1", "cc"), Contact("o", "Ab", 2, "g1", "ab")});
  EXPECT_EQ(Jids(roster->selectContactsByGroupSn("g1")), (std::vector<std::string>{"o", "a", "b", "c"}));
  TImMemberInfo_Api m;
  Member(m, "m-a-g1", "g1", "a", "Ca");
  roster->updateContactInfo(m);
  EXPECT_EQ(Jids(roster->selectContactsByGroupSn("g1")), (std::vector<std::string>{"o", "b", "a", "c"}));
  auto a = roster->selectContactByJid("a", "g1");
  EXPECT_EQ(a->markName, "Ca");
  EXPECT_EQ(a->sort, "Ca");
  Member(m, "m-a-g1", "g1", "a", "A0");
  roster->updateContactInfo(m);
  EXPECT_EQ(Jids(roster->selectContactsByGroupSn("g1")), (std::vector<std::string>{"o", "a", "b", "c"}));
  // Unknown member or group: nothing.
  Member(m, "m-x", "g1", "x", "Zz");
  roster->updateContactInfo(m);
  Member(m, "m-a-g1", "g-none", "a", "Zz");
  roster->updateContactInfo(m);
  EXPECT_EQ(roster->selectContactByJid("a", "g1")->markName, "A0");
}

// The by-key look-ups and the list getters hand out copies; an empty key
// finds nothing; by account id is a JID prefix.
TEST_F(RosterModelTest, LookupsAnswerCopies) {
  auto amy = Contact("amy@orb.test", "Amy", 2, "g1");
  amy->e164 = "0512111";
  auto bob = Contact("bob@orb.test", "Bob", 6, "g1");
  bob->e164 = "";
  Fill({Group("g1", "A")}, {amy, bob});
  auto found = roster->selectContactByJid("amy@orb.test");
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found.get(), amy.get());
  found->name = "changed";
  EXPECT_EQ(roster->selectContactByJid("amy@orb.test")->name, "Amy");
  EXPECT_EQ(roster->selectContactByE164("0512111")->jid, "amy@orb.test");
  EXPECT_EQ(roster->selectContactByE164(""), nullptr);
  EXPECT_EQ(roster->selectContactByNiid("bob")->jid, "bob@orb.test");
  EXPECT_EQ(roster->selectContactByNiid(""), nullptr);
  EXPECT_EQ(roster->selectContactByJid("carol@orb.test"), nullptr);
  EXPECT_EQ(roster->selectContactByGroupIndex(0, 1)->jid, "bob@orb.test");
  EXPECT_EQ(roster->selectContactByGroupIndex(0, 2), nullptr);
  EXPECT_EQ(roster->selectContactByGroupIndex(1, 0), nullptr);
  EXPECT_EQ(Jids(roster->selectContactsByGroupIndex(0)), (std::vector<std::string>{"amy@orb.test", "bob@orb.test"}));
  EXPECT_FALSE(roster->selectContactsByGroupIndex(1).has_value());
  // The groups are shared; a rename puts a changed copy in the group's place.
  auto groups = roster->contactGroupArray();
  EXPECT_EQ(groups[0], roster->getDefaultGroupData());
  roster->modifyContactGroupByGroupInfo(GroupInfo("g1", "Renamed"));
  EXPECT_EQ(groups[0]->groupName, "A");
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Renamed"}));

  // hasHistory set through the look-up interface reaches every copy.
  orb::ContactsLookup& lookup = *roster;
  lookup.setContactHasHistory("bob@orb.test", true);
  DrainAll();
  EXPECT_TRUE(roster->selectContactByJid("bob@orb.test")->hasHistory);

  roster->contactGroupArray()[0]->open = true;  // the roster view expands it
  roster->clearContactGroupOpenState();
  EXPECT_FALSE(roster->contactGroupArray()[0]->open);
  EXPECT_EQ(roster->contactGroupArray()[0]->groupSn, "g1");
}

// The translators of the IM service's roster records.
TEST_F(RosterModelTest, TranslatorsOfRosterRecords) {
  TImMemberInfo_Api m;
  struct Case {
    int32_t type;
    const char* deviceType;
  } types[] = {{1, ""}, {2, "TEL"}, {3, "TEL"}, {4, ""}};
  for (const Case& c : types) {
    Member(m, "m-1", "g1", "bob@orb.test", "", c.type);
    orb::ContactData contact;
    contact.sort = "Kept";
    ContactsModel::translateMemberInfo(m, &contact);
    EXPECT_EQ(contact.deviceType, c.deviceType);
    EXPECT_EQ(contact.jid, "bob@orb.test");
    EXPECT_EQ(contact.memId, "m-1");
    EXPECT_EQ(contact.groupId, "g1");
    EXPECT_EQ(contact.sort, "Kept");  // no mark name: the keys stay
  }
  Member(m, "m-1", "g1", "bob@orb.test", "Bobby");
  orb::ContactData marked;
  ContactsModel::translateMemberInfo(m, &marked);
  EXPECT_EQ(marked.sort, "Bobby");
  EXPECT_EQ(marked.sortNamePinyin, orb::PinyinMatchUtil::chineseNameToPinYin("Bobby"));
  EXPECT_EQ(marked.sortMarkNamePinyin, orb::PinyinMatchUtil::wordChineseUTF8ToPinYin("Bobby"));
  ContactsModel::translateMemberInfo(m, nullptr);

  auto full = std::make_unique<TImMemberFullInfo_Api>();
  std::memset(static_cast<void*>(full.get()), 0, sizeof *full);
  Member(full->tMemberinfo, "m-2", "g1", "tel@orb.test", "", 2);
  full->emMemberstate = 3;
  full->bMaxaudio = 1;
  Put(full->tMemberinfo.tWeiboinfo.achJid, "other@orb.test");
  Put(full->tMemberinfo.tWeiboinfo.achEntname, "Telly");
  Put(full->tMemberinfo.tWeiboinfo.achDevicetype, "PC");
  orb::ContactData fc;
  ContactsModel::translateMemberFullInfo(*full, &fc);
  EXPECT_EQ(fc.state, 2);
  EXPECT_EQ(fc.bMaxAudio, 1);
  EXPECT_EQ(fc.bMaxVideo, 0);
  EXPECT_EQ(fc.name, "Telly");
  EXPECT_EQ(fc.sort, "Telly");
  EXPECT_EQ(fc.jid, "tel@orb.test");   // the roster's JID stays
  EXPECT_EQ(fc.deviceType, "TEL");     // and its telephone mark
  EXPECT_EQ(fc.bWeiboInfo, 1);

  auto info = GroupInfo("g7", "Team");
  orb::ContactGroupData g;
  g.open = true;
  ContactsModel::translateGroupInfo(info, &g);
  EXPECT_EQ(g.groupSn, "g7");
  EXPECT_EQ(g.groupName, "Team");
  EXPECT_EQ(g.parentSn, "0");
  EXPECT_FALSE(g.open);
}

// create() makes an empty model that searches inside the company and
// observes nothing.
TEST_F(RosterModelTest, CreateStartsEmptyAndDormant) {
  EXPECT_TRUE(roster->isQueryInCompany());
  EXPECT_FALSE(roster->queryContactStateFinish());
  EXPECT_TRUE(roster->contactGroupArray().empty());
  EXPECT_EQ(roster->getDefaultGroupData(), nullptr);
  PostEvent(5104, Comm());
  DrainAll();
  ExpectNothingPosted();
}

}  // namespace
}  // namespace rostertest
