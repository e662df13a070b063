// The chat's picture names, the moves inside the picture folders, the search
// for a sent file and the announced pictures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "../src/chatpictures.h"
#include "zurtest/temp_dir.h"

namespace cp = orb::chatpictures;
namespace fs = std::filesystem;

namespace {

// Creates missing parent folders, so tests can name nested paths directly. The temporary stream
// closes at the end of the statement, so the content is written before the function returns.
void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so comparing with a nonempty text also
// proves that the file exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Accepts an upper-case version 4 UUID followed by ".png": the third group starts with 4 and the
// fourth with 8, 9, A or B. The whole name has to match, not just a part of it.
bool IsUuidPngName(const std::string& name) {
  static const std::regex kForm("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\.png");
  return std::regex_match(name, kForm);
}

struct NameCase {
  const char* label;
  std::string name;
  bool kept;
};

class PictureNameTest : public ::testing::TestWithParam<NameCase> {};

// A refused name is replaced by a fresh UUID name instead of being repaired, so no part of the
// received name survives.
TEST_P(PictureNameTest, KeptOnlyWhenSafe) {
  const NameCase& c = GetParam();
  const std::string local = cp::LocalPictureName(c.name);
  if (c.kept) {
    EXPECT_EQ(local, c.name);
  } else {
    EXPECT_TRUE(IsUuidPngName(local)) << local;
  }
}

// The limit counts the extension: 124 letters plus ".png" make 128 bytes and are kept, 125 make
// 129 and are replaced. The "nul" row passes its length of 7 because the string would otherwise
// end after "a". The last four rows are malformed UTF-8: an impossible byte, an overlong form, an
// encoded surrogate and a sequence cut short.
INSTANTIATE_TEST_SUITE_P(
    Names, PictureNameTest,
    ::testing::Values(NameCase{"plain", "8C1F-22.png", true}, NameCase{"chinese", "图片一.png", true},
                      NameCase{"max128", std::string(124, 'a') + ".png", true},
                      NameCase{"over128", std::string(125, 'a') + ".png", false}, NameCase{"empty", "", false},
                      NameCase{"dotdot", "..", false}, NameCase{"updir", "../../.bashrc", false},
                      NameCase{"slash", "a/b.png", false}, NameCase{"leadingdot", ".png", false},
                      NameCase{"nul", std::string("a\0b.png", 7), false},
                      NameCase{"badutf8", "a\xff.png", false}, NameCase{"overlong", "\xc0\xaf.png", false},
                      NameCase{"surrogate", "\xed\xa0\x80.png", false}, NameCase{"cut", "a\xe5\x9b.png", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ChatPicturesTest, UuidNamesDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string name = cp::NewUuidText() + ".png";
    EXPECT_TRUE(IsUuidPngName(name)) << name;
    seen.insert(name);
  }
  // The set drops duplicates, so a size of 100 means that no two names were equal.
  EXPECT_EQ(seen.size(), 100u);
}

TEST(ChatPicturesTest, PathPartsAndBareJids) {
  EXPECT_EQ(cp::LastPathComponent("/home/u/Pictures/a.png"), "a.png");
  EXPECT_EQ(cp::LastPathComponent("a.png"), "a.png");
  // A path ending in a slash has an empty last component; the folder name before it is not
  // returned.
  EXPECT_EQ(cp::LastPathComponent("/home/u/"), "");
  // The resource after the slash is dropped and the rest is lower-cased, so jids that differ in
  // these ways compare equal.
  EXPECT_EQ(cp::BareJid("Alice@Example.COM/desk"), "alice@example.com");
  EXPECT_EQ(cp::BareJid("bob@example.com"), "bob@example.com");
}

// The folders are built from dir_, which therefore has to be declared before them. As outside_ is
// a sibling of folder_, a name starting with "../outside/" really would reach it.
class PictureFolderTest : public ::testing::Test {
 protected:
  zurtest::TempDir dir_{"orbchat_pics"};
  std::string folder_ = dir_.path() + "/P2pChatPictures";
  std::string outside_ = dir_.path() + "/outside";
  void SetUp() override {
    fs::create_directories(folder_);
    fs::create_directories(outside_);
  }
};

TEST_F(PictureFolderTest, MoveFilesIntoANewMonthFolder) {
  WriteFile(folder_ + "/p.png", "jpeg");
  std::string error;
  ASSERT_TRUE(cp::MovePictureIntoMonth(folder_, "p.png", "2026-12", "p.png", &error)) << error;
  EXPECT_EQ(ReadFile(folder_ + "/2026-12/p.png"), "jpeg");
  EXPECT_FALSE(fs::exists(folder_ + "/p.png"));
  struct stat st {};
  ASSERT_EQ(::stat((folder_ + "/2026-12").c_str(), &st), 0);
  // The mask strips the file type bits. A new month folder must be open to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Into the existing month folder, under another local name.
  WriteFile(folder_ + "/q.png", "two");
  // The month folder now exists, which must not count as a failure. The target name may differ
  // from the source name.
  ASSERT_TRUE(cp::MovePictureIntoMonth(folder_, "q.png", "2026-12", "local.png", &error)) << error;
  EXPECT_EQ(ReadFile(folder_ + "/2026-12/local.png"), "two");
}

// The refused moves run in sequence on the same p.png, which must still hold "newer" at the end. A
// move that replaced, followed a link or left the folder would change one of the files read back.
TEST_F(PictureFolderTest, MoveNeverReplacesNorFollowsLinks) {
  WriteFile(folder_ + "/2026-12/p.png", "older");
  WriteFile(folder_ + "/p.png", "newer");
  std::string error;
  EXPECT_FALSE(cp::MovePictureIntoMonth(folder_, "p.png", "2026-12", "p.png", &error));
  EXPECT_EQ(ReadFile(folder_ + "/2026-12/p.png"), "older");
  EXPECT_EQ(ReadFile(folder_ + "/p.png"), "newer");

  // A link as the source stays where it is, and so does its target.
  WriteFile(outside_ + "/secret", "secret");
  fs::create_symlink(outside_ + "/secret", folder_ + "/link.png");
  EXPECT_FALSE(cp::MovePictureIntoMonth(folder_, "link.png", "2026-12", "link.png", &error));
  EXPECT_TRUE(fs::is_symlink(folder_ + "/link.png"));
  EXPECT_FALSE(fs::exists(folder_ + "/2026-12/link.png"));

  // A month folder that is a link to elsewhere is not entered.
  fs::create_directory_symlink(outside_, folder_ + "/2027-01");
  // Source and names are valid here, so the linked month folder is the one reason left for
  // refusal.
  EXPECT_FALSE(cp::MovePictureIntoMonth(folder_, "p.png", "2027-01", "p.png", &error));
  EXPECT_FALSE(fs::exists(outside_ + "/p.png"));

  // Names that are not one safe component are refused before anything is touched.
  EXPECT_FALSE(cp::MovePictureIntoMonth(folder_, "../outside/secret", "2026-12", "x.png", &error));
  EXPECT_FALSE(cp::MovePictureIntoMonth(folder_, "p.png", "..", "p.png", &error));
  EXPECT_FALSE(cp::MovePictureIntoMonth(folder_, "p.png", "2026-12", "../p.png", &error));
  EXPECT_EQ(ReadFile(outside_ + "/secret"), "secret");
  EXPECT_EQ(ReadFile(folder_ + "/p.png"), "newer");
}

TEST_F(PictureFolderTest, RemoveTakesTheLinkNotItsTarget) {
  WriteFile(folder_ + "/up.png", "x");
  std::string error;
  EXPECT_TRUE(cp::RemovePictureInFolder(folder_, "up.png", &error)) << error;
  EXPECT_FALSE(fs::exists(folder_ + "/up.png"));
  // Removing a file that is already gone is reported as a failure with a message, not passed over
  // as done.
  EXPECT_FALSE(cp::RemovePictureInFolder(folder_, "up.png", &error));
  EXPECT_FALSE(error.empty());

  WriteFile(outside_ + "/keep", "keep");
  fs::create_symlink(outside_ + "/keep", folder_ + "/l.png");
  // Unlike a move, removal accepts a link: the link itself goes and the file behind it stays.
  EXPECT_TRUE(cp::RemovePictureInFolder(folder_, "l.png", &error));
  EXPECT_EQ(ReadFile(outside_ + "/keep"), "keep");
  EXPECT_FALSE(cp::RemovePictureInFolder(folder_, "../outside/keep", &error));
  EXPECT_EQ(ReadFile(outside_ + "/keep"), "keep");
}

class FileSearchTest : public ::testing::Test {
 protected:
  zurtest::TempDir dir_{"orbchat_docs"};
  const std::string& root() const { return dir_.path(); }
};

TEST_F(FileSearchTest, FindsTheFirstInNameOrder) {
  WriteFile(root() + "/b/report.pdf", "1");
  WriteFile(root() + "/a/x/report.pdf", "2");
  WriteFile(root() + "/c.txt", "3");
  std::string error;
  // Folders are searched in depth as their turn in name order comes. "a" precedes "b", so
  // a/x/report.pdf wins although b/report.pdf lies higher. The result is relative to the root.
  EXPECT_EQ(cp::FindFileByName(root(), "report.pdf", &error).value_or("-"), "a/x/report.pdf");
  EXPECT_EQ(cp::FindFileByName(root(), "c.txt", &error).value_or("-"), "c.txt");
  EXPECT_FALSE(cp::FindFileByName(root(), "missing.pdf", &error));
  EXPECT_FALSE(cp::FindFileByName(root(), "..", &error));
  // A missing file or a refused name is a plain "not found" and leaves the error empty, unlike a
  // root that cannot be listed.
  EXPECT_TRUE(error.empty()) << error;
}

TEST_F(FileSearchTest, DepthEightAtMost) {
  std::string eight = root(), nine;
  // Seven folders d1 to d7 put deep8.txt on level eight, the last one searched. One more folder,
  // d8, puts deep9.txt on level nine.
  for (int i = 1; i <= 7; ++i) eight += "/d" + std::to_string(i);
  WriteFile(eight + "/deep8.txt", "8");  // 7 folders down: the eighth level
  WriteFile(eight + "/d8/deep9.txt", "9");
  std::string error;
  EXPECT_TRUE(cp::FindFileByName(root(), "deep8.txt", &error));
  EXPECT_FALSE(cp::FindFileByName(root(), "deep9.txt", &error));
}

// The file can be reached through a linked folder and through a direct link, and neither may count
// as a find.
TEST_F(FileSearchTest, FollowsNoLinks) {
  zurtest::TempDir elsewhere("orbchat_else");
  WriteFile(elsewhere.path() + "/hidden.txt", "h");
  fs::create_directory_symlink(elsewhere.path(), root() + "/linked");
  fs::create_symlink(elsewhere.path() + "/hidden.txt", root() + "/hidden.txt");
  std::string error;
  EXPECT_FALSE(cp::FindFileByName(root(), "hidden.txt", &error));
}

TEST_F(FileSearchTest, StopsAtTheEntryBudget) {
  // The names f100 to f129 have equal width and sort before "zz", so 30 entries come ahead of the
  // folder with the wanted file. A budget of 20 runs out among them, while 10,000 finds it in the
  // same tree.
  for (int i = 0; i < 30; ++i) WriteFile(root() + "/f" + std::to_string(100 + i), "");
  WriteFile(root() + "/zz/last.txt", "");
  std::string error;
  EXPECT_FALSE(cp::FindFileByName(root(), "last.txt", &error, cp::SearchLimits{8, 20}));
  EXPECT_TRUE(cp::FindFileByName(root(), "last.txt", &error, cp::SearchLimits{8, 10'000}));
}

TEST_F(FileSearchTest, AnUnlistableRootSaysWhy) {
  std::string error;
  EXPECT_FALSE(cp::FindFileByName(root() + "/none", "a.txt", &error));
  EXPECT_NE(error.find("none"), std::string::npos) << error;
}

orb::ChatPictureAnnouncement Announced(std::string sender, std::string member, std::string name, uint32_t id) {
  orb::ChatPictureAnnouncement a;
  a.sender = std::move(sender);
  a.member = std::move(member);
  a.name = std::move(name);
  a.contextId = id;
  return a;
}

// Sender, member and name must all match. For a room, the sender is the room and the member is the
// one who announced, so bob's picture in room1 cannot be claimed by bob directly, from room2 or by
// carol.
TEST(PictureAnnouncementsTest, OnlyTheAnnouncingSenderGetsItsPicture) {
  std::vector<orb::ChatPictureAnnouncement> list;
  cp::AddAnnouncement(list, Announced("alice@x", "", "p.png", 7), nullptr);
  cp::AddAnnouncement(list, Announced("room1", "bob@x", "r.png", 9), nullptr);
  EXPECT_FALSE(cp::TakeAnnouncement(list, "mallory@x", "", "p.png"));
  EXPECT_FALSE(cp::TakeAnnouncement(list, "bob@x", "", "r.png"));
  EXPECT_FALSE(cp::TakeAnnouncement(list, "room2", "bob@x", "r.png"));
  EXPECT_FALSE(cp::TakeAnnouncement(list, "room1", "carol@x", "r.png"));
  auto got = cp::TakeAnnouncement(list, "alice@x", "", "p.png");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->contextId, 7u);
  // Taking an announcement removes it, so a second transfer of the same name finds nothing.
  EXPECT_FALSE(cp::TakeAnnouncement(list, "alice@x", "", "p.png"));  // it left with its transfer
  ASSERT_TRUE(cp::TakeAnnouncement(list, "room1", "bob@x", "r.png"));
  EXPECT_TRUE(list.empty());
}

TEST(PictureAnnouncementsTest, BoundedOldestDroppedRepeatReplaced) {
  std::vector<orb::ChatPictureAnnouncement> list;
  std::vector<uint32_t> left;
  // Each id equals the number in its name. Ten entries beyond the limit push out the ten oldest,
  // so ids 0 to 9 are reported in that order and n10 is the oldest left.
  for (uint32_t i = 0; i < cp::kMaxAnnouncements + 10; ++i) {
    cp::AddAnnouncement(list, Announced("a@x", "", "n" + std::to_string(i), i), &left);
  }
  EXPECT_EQ(list.size(), cp::kMaxAnnouncements);
  ASSERT_EQ(left.size(), 10u);
  EXPECT_EQ(left.front(), 0u);
  EXPECT_EQ(left.back(), 9u);
  EXPECT_FALSE(cp::TakeAnnouncement(list, "a@x", "", "n9"));
  EXPECT_TRUE(cp::TakeAnnouncement(list, "a@x", "", "n10"));
  left.clear();
  // Taking n10 left the list one below its limit. The repeat of n11 replaces the old entry and
  // reports its id 11 as dropped, so the size does not change and a later take yields id 500.
  cp::AddAnnouncement(list, Announced("a@x", "", "n11", 500), &left);  // the same picture again: the newer wins
  EXPECT_EQ(left, std::vector<uint32_t>{11});
  EXPECT_EQ(list.size(), cp::kMaxAnnouncements - 1);
  EXPECT_EQ(cp::TakeAnnouncement(list, "a@x", "", "n11")->contextId, 500u);
}

}  // namespace
