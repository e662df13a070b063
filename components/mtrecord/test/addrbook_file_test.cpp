// The address book's file: init, the file as written, hand-edited files,
// texts cut at their widths, the book across a restart, the names of the
// file that are refused, and the import of another file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "addrbook_steps.h"
#include "local_roster_handler.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "record_fixture.h"

namespace {

using addrbooktest::AddContact;
using addrbooktest::AddGroup;
using addrbooktest::Ask;
using addrbooktest::Contact;
using addrbooktest::ContactsOfBook;
using addrbooktest::Err;
using addrbooktest::GroupsOfBook;
using addrbooktest::InitBook;
using addrbooktest::Names;
using addrbooktest::RootGroup;
using recordtest::RecordFixture;

TEST(AddrBookFileTest, InitWithAMissingFileCreatesItAndHoldsTheRootGroupOnly) {
  RecordFixture fx;
  ASSERT_FALSE(fx.Exists("LocalRoster.xml"));
  InitBook(fx);
  EXPECT_TRUE(fx.Exists("LocalRoster.xml"));
  EXPECT_EQ(fx.Mode("LocalRoster.xml"), 0600);
  EXPECT_EQ(fx.ReadFile("LocalRoster.xml"), "") << "empty until the first save";
  const auto& groups = RecordFixture::Roster().m_mapGroup;
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups.begin()->first, 0u);
  EXPECT_EQ(groups.begin()->second.groupsn(), 0u);
  EXPECT_EQ(groups.begin()->second.parentgroupsn(), 99999u);
  EXPECT_TRUE(RecordFixture::Roster().m_mapRoster.empty());
  EXPECT_EQ(RecordFixture::Roster().m_strPath, fx.ConfPath("LocalRoster.xml"));

  // A clear saves the root group alone: the eleven lines of the file.
  fx.Svc().Send(ev::Ev_MT_AddrBookClear_Cmd);
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(fx.ReadFile("LocalRoster.xml"), RecordFixture::Golden("LocalRoster_root_only.xml"));
  EXPECT_EQ(fx.Mode("LocalRoster.xml"), 0600);
}

TEST(AddrBookFileTest, BeforeAnyInitTheBookIsTheDefaultFileBelowTheBase) {
  RecordFixture fx;
  EXPECT_EQ(RecordFixture::Roster().m_strName, "LocalRoster.xml");
  fx.Svc().Send(ev::Ev_MT_AddrBookClear_Cmd);
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(RecordFixture::Roster().m_strPath, fx.ConfPath("LocalRoster.xml"));
  EXPECT_EQ(fx.ReadFile("LocalRoster.xml"), RecordFixture::Golden("LocalRoster_root_only.xml"));
}

TEST(AddrBookFileTest, TheBookSurvivesARestartOnTheSameBase) {
  RecordFixture fx;
  std::filesystem::create_directories(fx.ConfPath("book"));
  InitBook(fx, "book/LocalRoster.xml");
  const uint32_t sales = AddGroup(fx, "Sales", 0);
  (void)AddContact(fx, Contact("Alice", sales, "1001"));
  (void)AddContact(fx, Contact("Bob", 0, "1002"));
  const std::string written = fx.ReadFile("book/LocalRoster.xml");
  const std::vector<std::string> contacts = ContactsOfBook();  // in serial-number order
  ASSERT_EQ(contacts.size(), 2u);

  fx.Restart();
  EXPECT_TRUE(RecordFixture::Roster().m_mapRoster.empty()) << "nothing is read before an init";
  InitBook(fx, "book/LocalRoster.xml");
  EXPECT_EQ(GroupsOfBook(), (std::vector<std::string>{"@99999", "Sales@0"}));
  EXPECT_EQ(ContactsOfBook(), contacts);
  // After a load the keys are the positions in the file.
  std::vector<uint32_t> keys;
  for (const auto& [key, r] : RecordFixture::Roster().m_mapRoster) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(fx.ReadFile("book/LocalRoster.xml"), written) << "an init does not save";
  // Saved again, the loaded book writes the same text.
  const mt::TAddrBookRosterInfo same = RecordFixture::Roster().m_mapRoster.at(1);
  EXPECT_EQ(Err(Ask(fx, ev::Ev_MT_AddrBookModifyRoster_Req, {&same}).back()), 0);
  EXPECT_EQ(fx.ReadFile("book/LocalRoster.xml"), written);
}

// Hand-edited files: what an init reads from them.
TEST(AddrBookFileTest, HandEditedFilesReadAsFarAsTheyAreWhole) {
  const auto contact = [](unsigned index, const std::string& fields) {
    const std::string e = "ArrayElement" + std::to_string(index);
    return "<" + e + ">" + fields + "</" + e + ">";
  };
  const std::string root =
      "<ArrayElement0><groupsn value=\"0\"/><parentgroupsn value=\"99999\"/></ArrayElement0>";
  const auto doc = [&](const std::string& contacts) {
    return "<Root><GroupInfo Version=\"1.0\">" + root + "</GroupInfo><RosterInfo Version=\"1.0\">" + contacts +
           "</RosterInfo></Root>";
  };
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> contacts;  // name/sn/rate
  } const cases[] = {
      {"a missing index ends the contacts",
       doc(contact(0, "<name value=\"a\"/>") + contact(2, "<name value=\"c\"/>")), {"a/0/0"}},
      {"-1 reads as the largest number", doc(contact(0, "<name value=\"a\"/><sn value=\"-1\"/>")),
       {"a/4294967295/0"}},
      {"letters in a number read as 0", doc(contact(0, "<name value=\"a\"/><rate value=\"fast\"/>")), {"a/0/0"}},
      {"a declaration before the root",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n" + doc(contact(0, "<name value=\"a\"/><sn value=\"7\"/>")),
       {"a/7/0"}},
      {"a file that does not parse loads nothing", "<Root><GroupInfo>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordFixture fx;
    fx.WriteFile("LocalRoster.xml", c.text);
    InitBook(fx);
    std::vector<std::string> got;
    for (const auto& [key, r] : RecordFixture::Roster().m_mapRoster) {
      got.push_back(r.name() + "/" + std::to_string(r.sn()) + "/" + std::to_string(r.rate()));
    }
    EXPECT_EQ(got, c.contacts);
    ASSERT_FALSE(RecordFixture::Roster().m_mapGroup.empty()) << "the root group is always there";
    EXPECT_EQ(RecordFixture::Roster().m_mapGroup.begin()->second.parentgroupsn(), 99999u);
  }
}

TEST(AddrBookFileTest, LongTextsAreSavedCutAtACharacterBoundary) {
  RecordFixture fx;
  InitBook(fx);
  // 200 bytes of three-byte characters: 42 of them (126 bytes) fit in 128.
  std::string name;
  for (int i = 0; i < 66; ++i) name += "\xe5\xbc\xa0";  // 张
  name += "xy";
  ASSERT_EQ(name.size(), 200u);
  mt::TAddrBookRosterInfo c = Contact(name, 0, std::string(20, '5'));
  (void)AddContact(fx, c);

  fx.Restart();
  InitBook(fx);
  ASSERT_EQ(RecordFixture::Roster().m_mapRoster.size(), 1u);
  const mt::TAddrBookRosterInfo& read = RecordFixture::Roster().m_mapRoster.begin()->second;
  EXPECT_EQ(read.name(), name.substr(0, 126));
  EXPECT_EQ(read.e164(), std::string(16, '5'));
  // Whole characters: the pinyin of the name is still there.
  std::string initials, syllables;
  CMtLocalRosterHandler::GetPyStr(read.name(), initials, syllables);
  EXPECT_EQ(initials, std::string(42, 'z'));
}

TEST(AddrBookFileTest, ANameOutsideTheBaseIsRefusedAndTheOldOneKept) {
  struct Case {
    const char* name;
    std::string_view request;
    std::string path;
  } const cases[] = {
      {"up and out", ev::Ev_MT_AddrBookInit_Cmd, "../x.xml"},
      {"an absolute path", ev::Ev_MT_AddrBookInit_Cmd, "/etc/passwd"},
      {"up and out, set", ev::Ev_MT_AddrBookSetLocalRosterPath_Cmd, "a/../../x.xml"},
      {"longer than 256 bytes", ev::Ev_MT_AddrBookSetLocalRosterPath_Cmd, std::string(257, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordFixture fx;
    InitBook(fx, "mine.xml");
    (void)AddContact(fx, Contact("Alice", 0));
    const size_t warns = fx.LogCount("refused");
    fx.Svc().Send(c.request, mtpbtest::Str(c.path));
    fx.Bus().RunUntilIdle();
    EXPECT_EQ(fx.LogCount("refused"), warns + 1);
    EXPECT_EQ(RecordFixture::Roster().m_strName, "mine.xml");
    EXPECT_EQ(RecordFixture::Roster().m_strPath, fx.ConfPath("mine.xml"));
    // The book goes on with its own file: an init reloads it.
    EXPECT_EQ(ContactsOfBook(), std::vector<std::string>{"Alice@0"});
  }
}

TEST(AddrBookFileTest, AFileThatCannotBeMadeLeavesTheBookInMemory) {
  RecordFixture fx;
  // Its directory does not exist: the file can neither be read nor made,
  // nor can the two call-record files beside it (those report at ERROR).
  fx.ExpectError("[CMtCallRecordHandler::Load()]  ERROR!");
  InitBook(fx, "missing/LocalRoster.xml");
  EXPECT_EQ(fx.LogCount("[CMtCallRecordHandler::Load()]  ERROR!"), 3u);
  EXPECT_EQ(GroupsOfBook(), std::vector<std::string>{"@99999"});
  // An edit still succeeds in memory; the failed save is logged.
  (void)AddContact(fx, Contact("Alice", 0));
  EXPECT_EQ(ContactsOfBook(), std::vector<std::string>{"Alice@0"});
  EXPECT_EQ(fx.LogCount("could not be written"), 1u);
  EXPECT_FALSE(fx.Exists("missing"));
}

TEST(AddrBookFileTest, SetPathMovesTheNextSaveAndInitTellsTheCallRecordsTheDirectory) {
  RecordFixture fx;
  auto recordInit = fx.Bus().Fake("recordinit");
  recordInit.Subscribe({ev::Ev_MT_RecordInit_Cmd});
  fx.Bus().RunUntilIdle();
  std::filesystem::create_directories(fx.ConfPath("users/a"));
  InitBook(fx, "users/a/LocalRoster.xml");
  recordInit.Prepone(ev::Ev_MT_RecordInit_Cmd).With(mtpbtest::Str("users/a/"));
  InitBook(fx, "Top.xml");
  recordInit.Prepone(ev::Ev_MT_RecordInit_Cmd).With(mtpbtest::Str(""));

  fx.Svc().Send(ev::Ev_MT_AddrBookSetLocalRosterPath_Cmd, mtpbtest::Str("users/b.xml"));
  fx.Bus().RunUntilIdle();
  EXPECT_FALSE(fx.Exists("users/b.xml")) << "nothing is saved by the set";
  (void)AddContact(fx, Contact("Alice", 0));
  EXPECT_NE(fx.ReadFile("users/b.xml").find("Alice"), std::string::npos);
  EXPECT_EQ(fx.Mode("users/b.xml"), 0600);
  EXPECT_EQ(fx.ReadFile("Top.xml"), "");
}

TEST(AddrBookFileTest, ImportReplacesTheBookFromAUtf8PathAndSavesItUnderItsOwnName) {
  RecordFixture fx;
  InitBook(fx);
  (void)AddContact(fx, Contact("Old", 0));
  const std::string dir = fx.Base() + "/导入";
  std::filesystem::create_directories(dir);
  const std::string imported = dir + "/通讯录.xml";
  {
    std::ofstream out(imported, std::ios::binary);
    out << addrbooktest::BookFile({RootGroup(), addrbooktest::Group("同事", 0, 5)},
                                  {Contact("张三", 5, "1001", 9), Contact("李四", 0, "1002", 10)});
  }
  const mt::TString path = mtpbtest::Str(imported);
  auto got = Ask(fx, ev::Ev_MT_AddrBookLoadLocalRosterInfo_Req, {&path});
  ASSERT_EQ(Names(got), (std::vector<std::string>{ev::Ev_MT_AddrBookLoadLocalRosterInfo_Rsp,
                                                  ev::Ev_MT_AddrBookLoadLocalRosterInfo_Ntf}));
  EXPECT_EQ(Err(got[0]), 0);
  EXPECT_EQ(Err(got[1]), 0);
  EXPECT_EQ(GroupsOfBook(), (std::vector<std::string>{"@99999", "同事@0"}));
  EXPECT_EQ(ContactsOfBook(), (std::vector<std::string>{"张三@5", "李四@0"}));
  EXPECT_EQ(RecordFixture::Roster().m_strPath, fx.ConfPath("LocalRoster.xml")) << "the book keeps its name";

  // The own file holds the imported book; the imported file is untouched.
  fx.Restart();
  InitBook(fx);
  EXPECT_EQ(ContactsOfBook(), (std::vector<std::string>{"张三@5", "李四@0"}));

  // A relative name is one below the base; a document without groups gets
  // the root group.
  fx.WriteFile("other.xml",
               "<Root><RosterInfo><ArrayElement0><name value=\"Solo\"/></ArrayElement0></RosterInfo></Root>");
  const mt::TString relative = mtpbtest::Str("other.xml");
  EXPECT_EQ(Err(Ask(fx, ev::Ev_MT_AddrBookLoadLocalRosterInfo_Req, {&relative}).at(0)), 0);
  EXPECT_EQ(GroupsOfBook(), std::vector<std::string>{"@99999"});
  EXPECT_EQ(ContactsOfBook(), std::vector<std::string>{"Solo@0"});
}

TEST(AddrBookFileTest, AnImportThatCannotBeReadLeavesTheBookAndItsFileAsTheyWere) {
  struct Case {
    const char* name;
    std::string path;  // "~/" stands for the base
    std::string text;  // written there first unless empty
  } const cases[] = {
      {"a missing file", "~/absent.xml", ""},
      {"a file that does not parse", "~/broken.xml", "<Root><GroupInfo>"},
      {"a directory", "~/conf", ""},
      {"a name outside the base", "../x.xml", ""},
      {"an empty name", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordFixture fx;
    InitBook(fx);
    (void)AddContact(fx, Contact("Alice", 0));
    const std::string before = fx.ReadFile("LocalRoster.xml");
    std::string path = c.path;
    if (path.starts_with("~/")) path = fx.Base() + path.substr(1);
    if (!c.text.empty()) std::ofstream(path, std::ios::binary) << c.text;
    const mt::TString body = mtpbtest::Str(path);
    auto got = Ask(fx, ev::Ev_MT_AddrBookLoadLocalRosterInfo_Req, {&body});
    ASSERT_EQ(Names(got), (std::vector<std::string>{ev::Ev_MT_AddrBookLoadLocalRosterInfo_Rsp,
                                                    ev::Ev_MT_AddrBookLoadLocalRosterInfo_Ntf}));
    EXPECT_EQ(Err(got[0]), 2);
    EXPECT_EQ(Err(got[1]), 2);
    EXPECT_EQ(fx.LogCount("could not be imported"), 1u);
    EXPECT_EQ(ContactsOfBook(), std::vector<std::string>{"Alice@0"});
    EXPECT_EQ(fx.ReadFile("LocalRoster.xml"), before);
    EXPECT_FALSE(c.path == "~/absent.xml" && fx.Exists("../absent.xml")) << "an import creates nothing";
  }
}

// The limit of 1,000 contacts is for adds: a file with more, loaded at init
// or imported, is read whole, and the book saved from it keeps every one.
TEST(AddrBookFileTest, LoadAndImportKeepEveryContactTheLimitIsForAdds) {
  const auto book = [](size_t count) {
    std::vector<mt::TAddrBookRosterInfo> contacts;
    for (size_t i = 0; i < count; ++i) contacts.push_back(Contact("c" + std::to_string(i), 0, "", 1 + i));
    return addrbooktest::BookFile({RootGroup()}, contacts);
  };
  const auto names = [] {
    std::vector<std::string> got;
    for (const auto& [key, r] : RecordFixture::Roster().m_mapRoster) got.push_back(r.name());
    return got;
  };
  RecordFixture fx;
  fx.WriteFile("LocalRoster.xml", book(1005));
  InitBook(fx);
  std::vector<std::string> got = names();
  ASSERT_EQ(got.size(), 1005u);
  EXPECT_EQ(got.front(), "c0");
  EXPECT_EQ(got.back(), "c1004");
  // Full: an add is refused with 11.
  const mt::TAddrBookRosterInfo more = Contact("more", 0);
  EXPECT_EQ(Err(Ask(fx, ev::Ev_MT_AddrBookAddRoster_Req, {&more}).back()), 11);
  EXPECT_EQ(names().size(), 1005u);

  fx.WriteFile("big.xml", book(1001));
  const mt::TString path = mtpbtest::Str("big.xml");
  EXPECT_EQ(Err(Ask(fx, ev::Ev_MT_AddrBookLoadLocalRosterInfo_Req, {&path}).at(0)), 0);
  got = names();
  ASSERT_EQ(got.size(), 1001u);
  EXPECT_EQ(got.back(), "c1000");
  // What was saved is the whole book.
  fx.Restart();
  InitBook(fx);
  EXPECT_EQ(names().size(), 1001u);
  EXPECT_EQ(fx.LogCount("are kept"), 0u);
}

// The book's own file is not read through a symbolic link, and a save
// replaces the link, never the file it points at.
TEST(AddrBookFileTest, ABookFileThatIsASymbolicLinkIsNotFollowed) {
  RecordFixture fx;
  const std::string elsewhere = addrbooktest::BookFile({RootGroup()}, {Contact("Mallory", 0, "666")});
  fx.WriteFile("elsewhere.xml", elsewhere);
  std::filesystem::create_symlink(fx.ConfPath("elsewhere.xml"), fx.ConfPath("LocalRoster.xml"));
  InitBook(fx);
  EXPECT_TRUE(RecordFixture::Roster().m_mapRoster.empty()) << "read through the link";
  (void)AddContact(fx, Contact("Alice", 0));
  EXPECT_FALSE(std::filesystem::is_symlink(fx.ConfPath("LocalRoster.xml")));
  EXPECT_EQ(fx.ReadFile("elsewhere.xml"), elsewhere);
  fx.Restart();
  InitBook(fx);
  EXPECT_EQ(ContactsOfBook(), std::vector<std::string>{"Alice@0"});
}

}  // namespace
