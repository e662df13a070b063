// The data folders under temporary XDG folders and HOME.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files_fixture.h"
#include "orb/configfile.h"

namespace orbfiles_test {

using orb::ConfigFileController;
using orb::ImageBytes;

// Each test starts from this fixture. The expected paths are spelled out from C(), data_ and
// home_, so a changed folder name in the controller shows up here as a plain string mismatch.
class DataFoldersTest : public FilesTest {
 protected:
  // Seven bytes that include a value above 0x7F and a zero, so code that treats a picture as a C
  // string would lose everything after "PNG" and fail the comparisons.
  const ImageBytes png_{0x89, 'P', 'N', 'G', 0, 1, 2};
};

// The getters do more than compute text: the loop at the end expects the returned folders to
// exist, though the test itself makes none of them.
TEST_F(DataFoldersTest, FolderPaths) {
  EXPECT_EQ(ConfigFileController::getImConfigPathWithAccount("A"), C() + "/Personal/A/ImConfig");
  // The std::string and the C string spellings of a getter must give the same path for the same
  // account.
  EXPECT_EQ(ConfigFileController::getImConfigPathWithAccountChar("A"), C() + "/Personal/A/ImConfig");
  EXPECT_EQ(ConfigFileController::getP2pChatPicturesPathByAccountChar("A"), C() + "/Personal/A/P2pChatPictures");
  EXPECT_EQ(ConfigFileController::getChatroomPicturesPathByAccount("A"), C() + "/Personal/A/ChatroomPictures");
  EXPECT_EQ(ConfigFileController::getMacScreenCaptureFilePath(), data_ + "/orb/OrbMac/Temp/ScreenCapture");
  EXPECT_EQ(ConfigFileController::getDataMeetingPath(), C() + "/DataMettingFiles");
  // Account and meeting id become two nested levels, so "A" and "1234567" end in A/1234567.
  EXPECT_EQ(ConfigFileController::getDataMeetingPathByAccount("A", "1234567"), C() + "/DataMettingFiles/A/1234567");
  EXPECT_EQ(ConfigFileController::getDataMeetingPathAndSaveWhiteboardFilePath(), C() + "/DataMettingFiles/Whiteboard");
  // Only the deepest folders are listed; that their parents exist follows from them.
  for (const std::string& dir :
       {C() + "/Personal/A/ImConfig", C() + "/Personal/A/P2pChatPictures", C() + "/Personal/A/ChatroomPictures",
        data_ + "/orb/OrbMac/Temp/ScreenCapture", C() + "/DataMettingFiles/A/1234567",
        C() + "/DataMettingFiles/Whiteboard"}) {
    EXPECT_TRUE(IsDir(dir)) << dir;
    // 0700 leaves the folder to its owner. The path is printed on failure because the loop shares
    // one line for six folders.
    EXPECT_EQ(Mode(dir), 0700u) << dir;
  }
}

// The umask is cleared first so that the modes seen are those the controller asks for. Under a
// umask of 077, a file requested with 0666 would also show 0600 and the check would prove nothing.
TEST_F(DataFoldersTest, PictureBytesByAccountAndMonth) {
  ::umask(0);
  // The arguments are bytes, name, account and month, while the path runs account, month, name.
  const std::string path = ConfigFileController::saveP2pChatPictureData(png_, "x.png", "A", "2021-03");
  EXPECT_EQ(path, C() + "/Personal/A/P2pChatPictures/2021-03/x.png");
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(Mode(C() + "/Personal/A/P2pChatPictures/2021-03"), 0700u);
  EXPECT_EQ(ConfigFileController::readP2pChatPictureByName("x.png", "A", "2021-03"), png_);
  // A later write replaces the file.
  const ImageBytes other{1, 2, 3};
  // The second save returns the same path, not a renamed one. Three bytes replace seven, so the
  // read after it also shows that no tail of the longer picture stays behind.
  EXPECT_EQ(ConfigFileController::saveP2pChatPictureData(other, "x.png", "A", "2021-03"), path);
  EXPECT_EQ(ConfigFileController::readP2pChatPictureByName("x.png", "A", "2021-03"), other);
  // The chat-room twin has its own folder.
  EXPECT_EQ(ConfigFileController::saveChatroomPictureData(png_, "x.png", "A", "2021-03"),
            C() + "/Personal/A/ChatroomPictures/2021-03/x.png");
  // The other folder's x.png holds the three replacement bytes by now, so getting png_ back proves
  // that the two kinds of picture do not share a file.
  EXPECT_EQ(ConfigFileController::readChatroomPictureByName("x.png", "A", "2021-03"), png_);
  // An empty picture is still a picture.
  EXPECT_NE(ConfigFileController::saveChatroomPictureData({}, "empty.png", "A", "2021-03"), "");
  // The result is an optional: one that holds zero bytes means an empty picture, one without a
  // value means no picture. Callers need both answers kept apart.
  EXPECT_EQ(ConfigFileController::readChatroomPictureByName("empty.png", "A", "2021-03"), ImageBytes{});
}

// A read may prepare the account's picture folder but must stop there; otherwise browsing old
// months would fill the disk with empty folders.
TEST_F(DataFoldersTest, ReadingAMissingMonthMakesNoMonthFolder) {
  EXPECT_FALSE(ConfigFileController::readP2pChatPictureByName("x.png", "A", "2021-04").has_value());
  EXPECT_TRUE(IsDir(C() + "/Personal/A/P2pChatPictures"));
  EXPECT_FALSE(Exists(C() + "/Personal/A/P2pChatPictures/2021-04"));
  // A null account is an ordinary "no picture" answer for the C string parameter.
  EXPECT_FALSE(ConfigFileController::readP2pChatPictureByName("x.png", nullptr, "2021-04").has_value());
}

TEST_F(DataFoldersTest, CopyingAPictureFile) {
  const std::string source = home_ + "/source image.png";
  Write(source, "bytes");
  // Created ahead of the first copy, so the success and error lines of all the copies below fall
  // within its lifetime.
  LogWatch log;
  const std::string dest = ConfigFileController::saveP2pChatPictureFilePath("file://" + source, "a.png", "A", "2021-03");
  EXPECT_EQ(dest, C() + "/Personal/A/P2pChatPictures/2021-03/a.png");
  EXPECT_EQ(Read(dest), "bytes");
  // The copy gets the same owner-only mode as a picture saved from bytes.
  EXPECT_EQ(Mode(dest), 0600u);
  EXPECT_TRUE(log.Has("saveP2pChatPictureFilePath:success"));
  EXPECT_EQ(ConfigFileController::saveChatroomPictureFilePath(source, "a.png", "A", "2021-03"),
            C() + "/Personal/A/ChatroomPictures/2021-03/a.png");
  EXPECT_TRUE(log.Has("saveChatroomPictureFilePath:success"));
  // Onto an existing name: fails, logs, leaves the file.
  Write(home_ + "/second.png", "second");
  // Copying differs here from saving bytes: saveP2pChatPictureData replaces an existing picture, a
  // copy onto a taken name returns an empty path.
  EXPECT_EQ(ConfigFileController::saveP2pChatPictureFilePath(home_ + "/second.png", "a.png", "A", "2021-03"), "");
  EXPECT_TRUE(log.Has("saveP2pChatPictureFilePath:error: "));
  EXPECT_EQ(Read(dest), "bytes");
  // A missing source.
  EXPECT_EQ(ConfigFileController::saveChatroomPictureFilePath(home_ + "/none.png", "b.png", "A", "2021-03"), "");
  EXPECT_TRUE(log.Has("saveChatroomPictureFilePath:error: "));
  // A failed copy must not leave an empty or partial b.png that a later read would take for a
  // picture.
  EXPECT_FALSE(Exists(C() + "/Personal/A/ChatroomPictures/2021-03/b.png"));
  // Searching for the beginning "/.a.png" instead of a whole name also catches a temporary with a
  // random ending, such as "/.a.png.x1".
  for (const auto& p : Tree()) EXPECT_EQ(p.find("/.a.png"), std::string::npos) << p;  // no temporary left
}

TEST_F(DataFoldersTest, ScreenCaptures) {
  // Captures take no account and no month. They lie under data_ and not under C(), so they belong
  // to no account's folder.
  const std::string path = ConfigFileController::saveMacScreenCaptureImageData(png_, "shot.png");
  EXPECT_EQ(path, data_ + "/orb/OrbMac/Temp/ScreenCapture/shot.png");
  EXPECT_EQ(ConfigFileController::getMacScreenCaptureImageWithName("shot.png"), png_);
  EXPECT_FALSE(ConfigFileController::getMacScreenCaptureImageWithName("none.png").has_value());
}

// The flag picks the folder: false means MeetingPictures, true means OrbMeetingPictures. The order
// of the steps matters, since each relies on the files left by the one before.
TEST_F(DataFoldersTest, MeetingLogos) {
  // The look-up returns a path only for a logo that exists; an empty string stands for "none".
  EXPECT_EQ(ConfigFileController::getMeetingLogoPath("logo.png", false), "");
  EXPECT_FALSE(Exists(C() + "/MeetingPictures"));  // the look-up makes no folder
  const std::string path = ConfigFileController::createMeetingLogoFileByName("logo.png", false);
  EXPECT_EQ(path, C() + "/MeetingPictures/logo.png");
  // Given some content so that the second creation has something to empty; with a file still blank
  // the check below could not fail.
  Write(path, "filled");
  EXPECT_EQ(ConfigFileController::createMeetingLogoFileByName("logo.png", false), path);
  EXPECT_EQ(Read(path), "");  // emptied, one file
  EXPECT_EQ(ConfigFileController::getMeetingLogoPath("logo.png", false), path);
  // The logo exists for the other flag only, so the look-up must not fall back from one folder to
  // the other.
  EXPECT_EQ(ConfigFileController::getMeetingLogoPath("logo.png", true), "");
  EXPECT_EQ(ConfigFileController::createMeetingLogoFileByName("logo.png", true), C() + "/OrbMeetingPictures/logo.png");
  // No logo is called "ignored", yet the whole folder goes: the flag alone decides what is
  // deleted.
  EXPECT_TRUE(ConfigFileController::clearMeetingLogos("ignored", false));
  EXPECT_FALSE(Exists(C() + "/MeetingPictures"));
  EXPECT_TRUE(Exists(C() + "/OrbMeetingPictures/logo.png"));
  // With the folder already gone the answer is false, so true means that something was really
  // removed.
  EXPECT_FALSE(ConfigFileController::clearMeetingLogos("", false));  // nothing left to delete
}

TEST_F(DataFoldersTest, DataMeetingFiles) {
  // Snapshot of the tree, compared after the refused calls to show that they fail before making
  // any folder.
  const auto before = Tree();
  EXPECT_EQ(ConfigFileController::getDataMeetingPathByAccountChar(nullptr, "1234567"), "");
  EXPECT_EQ(ConfigFileController::getDataMeetingPathByAccount("", "1234567"), "");
  EXPECT_EQ(Tree(), before);  // nothing under DataMettingFiles
  EXPECT_EQ(ConfigFileController::saveDataMeetingPictureData(png_, "p1.png", "A", "1234567"),
            C() + "/DataMettingFiles/A/1234567/p1.png");
  // The expected string is built from the byte range, because building it from a pointer would
  // stop at the zero byte in png_.
  EXPECT_EQ(Read(C() + "/DataMettingFiles/A/1234567/p1.png"), std::string(png_.begin(), png_.end()));
  // The last argument names a folder below Whiteboard; no account takes part in this path.
  EXPECT_EQ(ConfigFileController::saveWhiteboardData(png_, "board.png", "meeting-1"),
            C() + "/DataMettingFiles/Whiteboard/meeting-1/board.png");
}

// Names from the platform or a peer that are not one safe component make
// nothing at all.
TEST_F(DataFoldersTest, RefusedNamesMakeNothing) {
  // One entry for each way to be refused: empty, the two dot names, climbing out, a separator, an
  // absolute path, a leading dot and excessive length. 129 characters are shown to be too many;
  // the list does not show where the limit lies.
  const std::vector<std::string> refused = {"", ".", "..", "../../../escape", "a/b", "/abs", ".hidden",
                                            std::string(129, 'x')};
  // The source really exists, so a refused copy can be put down to the bad name and not to a
  // missing file.
  const std::string source = home_ + "/src.png";
  Write(source, "bytes");
  // Taken after the source is written; earlier, the source itself would make the final comparison
  // fail.
  const auto before = Tree();
  for (const std::string& bad : refused) {
    const char* c = bad.c_str();
    // Each call has the bad value in one position and good values elsewhere, so no refusal can be
    // caused by another argument.
    EXPECT_EQ(ConfigFileController::getImConfigPathWithAccount(bad), "") << bad;
    EXPECT_EQ(ConfigFileController::getP2pChatPicturesPathByAccountChar(c), "") << bad;
    EXPECT_EQ(ConfigFileController::getChatroomPicturesPathByAccount(bad), "") << bad;
    EXPECT_EQ(ConfigFileController::getDataMeetingPathByAccount(bad, "1234567"), "") << bad;
    EXPECT_EQ(ConfigFileController::getDataMeetingPathByAccount("A", bad), "") << bad;
    // account, name and month in turn
    EXPECT_EQ(ConfigFileController::saveP2pChatPictureData(png_, "x.png", c, "2021-03"), "") << bad;
    EXPECT_EQ(ConfigFileController::saveP2pChatPictureData(png_, bad, "A", "2021-03"), "") << bad;
    EXPECT_EQ(ConfigFileController::saveP2pChatPictureData(png_, "x.png", "A", bad), "") << bad;
    EXPECT_EQ(ConfigFileController::saveChatroomPictureData(png_, bad, "A", "2021-03"), "") << bad;
    EXPECT_EQ(ConfigFileController::saveChatroomPictureFilePath(source, bad, "A", "2021-03"), "") << bad;
    EXPECT_EQ(ConfigFileController::saveP2pChatPictureFilePath(source, "x.png", "A", bad), "") << bad;
    EXPECT_FALSE(ConfigFileController::readP2pChatPictureByName(bad, "A", "2021-03").has_value()) << bad;
    EXPECT_FALSE(ConfigFileController::readChatroomPictureByName("x.png", "A", bad).has_value()) << bad;
    EXPECT_EQ(ConfigFileController::saveMacScreenCaptureImageData(png_, bad), "") << bad;
    EXPECT_FALSE(ConfigFileController::getMacScreenCaptureImageWithName(bad).has_value()) << bad;
    EXPECT_EQ(ConfigFileController::createMeetingLogoFileByName(bad, false), "") << bad;
    EXPECT_EQ(ConfigFileController::getMeetingLogoPath(bad, true), "") << bad;
    EXPECT_EQ(ConfigFileController::saveDataMeetingPictureData(png_, bad, "A", "1234567"), "") << bad;
    EXPECT_EQ(ConfigFileController::saveDataMeetingPictureData(png_, "p.png", "A", bad), "") << bad;
    EXPECT_EQ(ConfigFileController::saveWhiteboardData(png_, bad, "folder"), "") << bad;
    EXPECT_EQ(ConfigFileController::saveWhiteboardData(png_, "board.png", bad), "") << bad;
  }
  // A NUL inside a name given as text.
  const std::string nul("x\0.png", 6);
  // The length 6 keeps the NUL inside the string. Cut at the NUL, the name would become "x", which
  // is a valid component, so the check must look at the full length.
  EXPECT_EQ(ConfigFileController::saveP2pChatPictureData(png_, nul, "A", "2021-03"), "");
  // The same for an account: shortened to "A" it would be accepted and a folder returned.
  EXPECT_EQ(ConfigFileController::getImConfigPathWithAccount(std::string("A\0B", 3)), "");
  EXPECT_EQ(ConfigFileController::getImConfigPathWithAccountChar(nullptr), "");
  EXPECT_EQ(ConfigFileController::saveP2pChatPictureData(png_, "x.png", nullptr, "2021-03"), "");
  // One comparison covers all the calls above: neither a folder nor a file may have appeared.
  EXPECT_EQ(Tree(), before);
}

TEST_F(DataFoldersTest, LinksAreNotFollowed) {
  // Lies outside the data folders but inside the test's own root, so a link that was followed
  // would leave traces that can be checked.
  const std::string elsewhere = root_->path() + "/elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  // The getter also makes the folder, which has to exist before a link can be placed in it.
  const std::string pictures = ConfigFileController::getP2pChatPicturesPathByAccount("A");
  ASSERT_FALSE(pictures.empty());
  // A month folder that is a link: nothing is written through it.
  ASSERT_EQ(::symlink(elsewhere.c_str(), (pictures + "/2021-03").c_str()), 0);
  EXPECT_EQ(ConfigFileController::saveP2pChatPictureData(png_, "x.png", "A", "2021-03"), "");
  EXPECT_EQ(ConfigFileController::saveP2pChatPictureFilePath(home_, "x.png", "A", "2021-03"), "");
  // Has to come before the next step, which puts a file into this folder.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  // A picture that is a link is not read.
  Write(elsewhere + "/secret", "secret");
  // This month is a real folder, so the refused read can only be due to the link at the end of the
  // path.
  std::filesystem::create_directories(pictures + "/2021-04");
  ASSERT_EQ(::symlink((elsewhere + "/secret").c_str(), (pictures + "/2021-04/y.png").c_str()), 0);
  EXPECT_FALSE(ConfigFileController::readP2pChatPictureByName("y.png", "A", "2021-04").has_value());
  // A logo that is a link is no logo, and creating it replaces the link.
  const std::string logos = ConfigFileController::createMeetingLogoFileByName("l.png", false);
  ASSERT_FALSE(logos.empty());
  // Creating the logo first yields its exact path; the file is then removed and a link put in its
  // place.
  ASSERT_EQ(::unlink(logos.c_str()), 0);
  ASSERT_EQ(::symlink((elsewhere + "/secret").c_str(), logos.c_str()), 0);
  EXPECT_EQ(ConfigFileController::getMeetingLogoPath("l.png", false), "");
  EXPECT_EQ(ConfigFileController::createMeetingLogoFileByName("l.png", false), logos);
  // The target keeps its text. Had the creation opened the link and emptied what it found, this
  // would read "".
  EXPECT_EQ(Read(elsewhere + "/secret"), "secret");
}

}  // namespace orbfiles_test
