// The meeting window's side of the data conference: the start, end and
// leave prompts and where they stand, the save prompt, one board saved
// through the save panel, the automatic save when the conference ends
// without a choice (its folder, its notice, the files' rights), and the
// data-conference window's close.
#include <sys/stat.h>
#include <unistd.h>

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "meetingpanels/meetingsharingviewcontroller.h"
#include "orb/datafolders.h"
#include "wbleave_fixture.h"
#include "whiteboard/window/boardsaves.h"

namespace meeting_datameeting_test {

// The helpers look at the real whiteboard folder on disk and at the shared notice, so the tests
// judge an automatic save by its files and not by calls into the saving code.
class MeetingDataMeetingTest : public wbleavetest::WbLeaveFixture {
 protected:
  // The files of the whiteboard folder, each as "<folder>/<file>".
  static QStringList WhiteboardFiles() {
    const QString root = QString::fromStdString(orb::DataFolders::getDataMeetingPathAndSaveWhiteboardFilePath());
    QStringList out;
    // Both listings are sorted by name, so results can be compared with a fixed list. Files lying
    // directly in the root are not reported, nor are hidden entries. A result looks like
    // "周会20240501093000/白板720240501093000.png".
    for (const QString& folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
      for (const QString& file : QDir(root + "/" + folder).entryList(QDir::Files, QDir::Name)) {
        out << folder + "/" + file;
      }
    }
    return out;
  }
  static QString NoticeDetail() {
    // The text is read whether or not the notice is on screen, so a test that cares about its
    // display asks NoticeShown() as well.
    return orbui::SaveWhiteBoardFilePathAlertViewController::shareInstance()->detailString;
  }
  static bool NoticeShown() { return orbui::SaveWhiteBoardFilePathAlertWindowController::shareInstance()->isVisible(); }
  // The conference ended (3: released by the manager), its 0.3 s wait over
  // and its automatic save, if any, ended.
  void ConferenceReleasedByOthers() {
    view->dataMeetingShowMessageWithState(3, true, 0);
    // The drain comes before the clock is moved, so that a wait started by a posted step is
    // already running when the 300 ms pass. The saves are waited for last, because the end of that
    // wait is what starts them.
    drain();
    advance(300);
    EXPECT_TRUE(SavesEnded());
  }
  // The automatic saves under way ended and their answers are in.
  bool SavesEnded() {
    // The counter is also zero before a save has begun, so this is meaningful only after the step
    // that starts one.
    return waitFor([] { return orbui::boardsaves::inProgress() == 0; });
  }
  // A line on T2 while it is shown, then one on T1, shown again.
  void DrawOnBoth() {
    // T2 is drawn first and T1 last, so T1 is the board on screen afterwards while T2 has its line
    // in the background. The two lines have different ids.
    MakeCurrent(dmtest::Board("T2", 2));
    DrawOn("T2", "L2");
    MakeCurrent(dmtest::Board("T1", 1));
    DrawOn("T1");
  }
  static bool CloseButtonOn(QWidget* window) { return (window->windowFlags() & Qt::WindowCloseButtonHint) != 0; }
};

// ---- the start prompt

TEST_F(MeetingDataMeetingTest, TheStartPromptIsCentredInTheMeetingViewAndJoinsOnConfirm) {
  Detail()->setIsDataMeetingJoined(false);
  view->createDataMeeting();
  drain();
  ASSERT_TRUE(Alert()->isShown());
  EXPECT_EQ(Alert()->parentWidget(), view);
  EXPECT_EQ(Alert()->alertTitleLabel()->text(), QStringLiteral("是否开启数据协作"));
  // Centred with whole-number division: in a view of 1000 by 700 the prompt stands at x = (1000 -
  // 328) / 2 = 336 and y = (700 - 144) / 2 = 278.
  EXPECT_EQ(Alert()->geometry(), QRect((view->width() - 328) / 2, (view->height() - 144) / 2, 328, 144));
  // The meeting window loses its close button while this prompt waits for an answer. Confirming
  // brings it back, and so does cancelling, which the next but one test checks.
  EXPECT_FALSE(CloseButtonOn(MeetingWindow()));
  ASSERT_TRUE(Press(Alert()->confirmButton()));
  EXPECT_TRUE(TakeCreate());
  EXPECT_TRUE(CloseButtonOn(MeetingWindow()));
}

// The whiteboard's page (and its model) exists before the join is sent:
// the conference's first notices come right after the join's answer.
TEST_F(MeetingDataMeetingTest, ConfirmingTheStartPromptMakesTheWhiteboardPageBeforeTheJoin) {
  // The page made by the fixture has to go first, otherwise the check after the confirmation would
  // find that one.
  ReleaseDataMeetingWindow();
  // The lookup returns null when no page is registered, so asking does not itself create the page
  // the test is waiting for.
  ASSERT_EQ(orbui::OrbViewController::registeredInstance<orbui::DataMeetingViewController>(), nullptr);
  Detail()->setIsDataMeetingJoined(false);
  view->createDataMeeting();
  drain();
  ASSERT_TRUE(Press(Alert()->confirmButton()));
  EXPECT_NE(orbui::OrbViewController::registeredInstance<orbui::DataMeetingViewController>(), nullptr);
  EXPECT_TRUE(TakeCreate());
}

TEST_F(MeetingDataMeetingTest, ACancelledStartPromptSendsNothing) {
  Detail()->setIsDataMeetingJoined(false);
  view->createDataMeeting();
  ASSERT_TRUE(Press(Alert()->cancelButton()));
  EXPECT_EQ(CreatesPosted(), 0);
  EXPECT_TRUE(CloseButtonOn(MeetingWindow()));
}

TEST_F(MeetingDataMeetingTest, WhileSharingTheStartPromptStandsInTheSharingBarAtTheScreensCentre) {
  Detail()->setIsDataMeetingJoined(false);
  // The sharing state is what moves the prompt from the meeting view to the sharing controller set
  // on the view below.
  Detail()->setIsSharing(true);
  orbui::MeetingSharingViewController* sharing = orbui::MeetingSharingViewController::shareInstance();
  view->meetingSharingViewController = sharing;
  view->createDataMeeting();
  drain();
  ASSERT_TRUE(Alert()->isShown());
  EXPECT_EQ(Alert()->parentWidget(), sharing);
  // The numbers are the centre of the 1920 by 1080 test screen, x = 796 and y = 468, not the
  // centre of the narrow sharing bar that is the prompt's parent.
  EXPECT_EQ(Alert()->geometry(), QRect((1920 - 328) / 2, (1080 - 144) / 2, 328, 144));
  // Unlike the prompt in the meeting view, this one leaves the meeting window its close button.
  EXPECT_TRUE(CloseButtonOn(MeetingWindow()));
  // The sharing controller is a shared instance, so the prompt is taken off it and the view's
  // pointer cleared before the fixture is taken down.
  Alert()->disminssNDAlertViewController();
  view->meetingSharingViewController = nullptr;
}

// ---- ending and leaving

TEST_F(MeetingDataMeetingTest, EndDataMeetingByAMemberShowsNothing) {
  // Ending the conference for everybody is the manager's right. For a member the call must end
  // without any dialog and without a message on the bus.
  Detail()->setIsManager(false);
  JoinWithBoards({dmtest::Board("T1", 1)});
  view->endDataMeeting();
  drain();
  EXPECT_FALSE(ManagerDialog()->isShown());
  EXPECT_FALSE(Alert()->isShown());
  EXPECT_FALSE(SaveDialog()->isShown());
  EXPECT_TRUE(NoLeaveNorRelease());
}

// In each row exactly one of releases and leaves is 1: the end button releases the conference for
// all, the exit button leaves it for this member alone. Whether a board is saved first must not
// change which of the two is sent.
struct MeetingDataMeetingEndCase {
  const char* name;
  bool end;        // the manager's end button, else exit
  bool drawn;      // the only board has a line
  int saveAnswer;  // with a line: 0 don't save, 1 save to a file
  int releases;
  int leaves;
};

class MeetingDataMeetingEndTest : public MeetingDataMeetingTest,
                                  public ::testing::WithParamInterface<MeetingDataMeetingEndCase> {};

TEST_P(MeetingDataMeetingEndTest, TheManagersChoice) {
  const MeetingDataMeetingEndCase& c = GetParam();
  JoinAsManager({dmtest::Board("T7", 7)});
  // An untouched board has nothing to save, so without this line the manager's choice is carried
  // out without a save prompt.
  if (c.drawn) DrawOn("T7");
  view->endDataMeeting();
  drain();
  ASSERT_TRUE(ManagerDialog()->isShown());
  EXPECT_EQ(ManagerDialog()->parentWidget(), view);
  // The same centring as the start prompt with another size. Odd differences are cut: a view 1000
  // wide gives (1000 - 395) / 2 = 302.
  EXPECT_EQ(ManagerDialog()->geometry(), QRect((view->width() - 395) / 2, (view->height() - 164) / 2, 395, 164));
  // The meeting window's buttons stay.
  EXPECT_TRUE(CloseButtonOn(MeetingWindow()));
  QTemporaryDir dir;
  // Nothing exists at this path yet, so finding a file there later proves that the save wrote it.
  const QString path = dir.filePath(QStringLiteral("b.png"));
  ASSERT_TRUE(Press(c.end ? ManagerDialog()->endDataMeetingButton : ManagerDialog()->exitDataMeetingButton));
  if (c.drawn) {
    ASSERT_TRUE(SaveDialog()->isShown());
    EXPECT_EQ(SaveDialog()->parentWidget(), view);
    // With a single board the question names it by its number, here 7. With several the prompt
    // asks about all of them.
    EXPECT_EQ(SaveDialog()->titleLabel->text(), QStringLiteral("是否保存白板7?"));
    // The panel's answer has to be in place before the button is pressed, because pressing it is
    // what opens the panel.
    if (c.saveAnswer == 1) orbui::NDFilePanel::setNextFileName(path);
    ASSERT_TRUE(Press(c.saveAnswer == 1 ? SaveDialog()->saveButton : SaveDialog()->donotSaveButton));
    drain();
    EXPECT_EQ(QFile::exists(path), c.saveAnswer == 1);
    EXPECT_EQ(IsSaved("T7"), c.saveAnswer == 1);
  }
  // Both counts are checked in every row, so a release sent together with a leave would fail as
  // well.
  EXPECT_EQ(ReleasesPosted(), c.releases);
  EXPECT_EQ(LeavesPosted(), c.leaves);
  if (c.leaves == 1) {
    EXPECT_TRUE(TakeLeave(1));
  }
  if (c.releases == 1) {
    EXPECT_TRUE(TakeRelease());
  }
  // The flag records that the user has made a choice. It keeps the automatic save from running
  // when the conference's end is reported afterwards.
  EXPECT_TRUE(view->isQuitDataMeeting);
}

// Both buttons are combined with an empty board, a drawn board that is given up and a drawn board
// that is saved, which makes six rows.
INSTANTIATE_TEST_SUITE_P(Cases, MeetingDataMeetingEndTest,
                         ::testing::Values(MeetingDataMeetingEndCase{"EndWithNothingToSave", true, false, 0, 1, 0},
                                           MeetingDataMeetingEndCase{"LeaveWithNothingToSave", false, false, 0, 0, 1},
                                           MeetingDataMeetingEndCase{"EndWithoutSaving", true, true, 0, 1, 0},
                                           MeetingDataMeetingEndCase{"LeaveWithoutSaving", false, true, 0, 0, 1},
                                           MeetingDataMeetingEndCase{"EndAfterTheFile", true, true, 1, 1, 0},
                                           MeetingDataMeetingEndCase{"LeaveAfterTheFile", false, true, 1, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeetingDataMeetingTest, AMembersLeavePromptLeavesOnConfirm) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  view->exitDataMeeting();
  drain();
  ASSERT_TRUE(Alert()->isShown());
  EXPECT_EQ(Alert()->parentWidget(), view);
  EXPECT_EQ(Alert()->alertTitleLabel()->text(), QStringLiteral("您确定退出数据协作吗？"));
  EXPECT_TRUE(CloseButtonOn(MeetingWindow()));
  // The board has no line, so the confirmation sends the leave at once, with no save prompt in
  // between.
  ASSERT_TRUE(Press(Alert()->confirmButton()));
  EXPECT_TRUE(TakeLeave(1));
  EXPECT_TRUE(view->isQuitDataMeeting);
}

TEST_F(MeetingDataMeetingTest, SeveralBoardsAskAboutAllAndGoThroughTheFolderPanel) {
  JoinWithBoards({dmtest::Board("T1", 1), dmtest::Board("T2", 2)});
  // One drawn board out of two is enough to bring up the prompt. It then asks about all boards,
  // since the wording follows the number of boards and not the number of drawn ones.
  DrawOn("T1");
  view->exitDataMeeting();
  ASSERT_TRUE(Press(Alert()->confirmButton()));
  ASSERT_TRUE(SaveDialog()->isShown());
  EXPECT_EQ(SaveDialog()->titleLabel->text(), QStringLiteral("是否保存所有白板?"));
  // An answer of nullopt stands for a cancelled panel.
  orbui::NDFilePanel::setNextFileName(std::nullopt);
  ASSERT_TRUE(Press(SaveDialog()->saveButton));
  drain();
  ASSERT_TRUE(orbui::NDFilePanel::lastRequest().has_value());
  // Several boards need several files, so a folder is asked for here, where a single board gets
  // the save panel.
  EXPECT_EQ(orbui::NDFilePanel::lastRequest()->kind, orbui::NDFilePanel::Kind::Folder);
  // Cancelled: nothing sent, nothing decided.
  EXPECT_TRUE(NoLeaveNorRelease());
  EXPECT_FALSE(view->isQuitDataMeeting);
}

// ---- one board through the save panel

TEST_F(MeetingDataMeetingTest, TheSavePanelWritesThePictureThenLeavesAndShowsTheNotice) {
  JoinWithBoards({dmtest::Board("T7", 7)});
  DrawOn("T7");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("mine.png"));
  orbui::NDFilePanel::setNextFileName(path);
  view->saveWhiteBoardImageWithName(QStringLiteral("白板720240501093000"), true, false, false);
  drain();
  ASSERT_TRUE(orbui::NDFilePanel::lastRequest().has_value());
  EXPECT_EQ(orbui::NDFilePanel::lastRequest()->kind, orbui::NDFilePanel::Kind::Save);
  // The name is suggested without an ending, and "png" is passed separately as the default suffix.
  EXPECT_EQ(orbui::NDFilePanel::lastRequest()->suggestedName, QStringLiteral("白板720240501093000"));
  EXPECT_EQ(orbui::NDFilePanel::lastRequest()->defaultSuffix, QStringLiteral("png"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  const std::vector<uint8_t> expected = page->getCurrentWhiteBoardImageData();
  // Two empty arrays would compare as equal, so the page's picture must be shown to exist before
  // the bytes in the file are compared with it.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(written,
            QByteArray(reinterpret_cast<const char*>(expected.data()), static_cast<qsizetype>(expected.size())));
  EXPECT_TRUE(IsSaved("T7"));
  // The leave is sent only once the file is written. The cases below show the other side: with no
  // file there is no leave either.
  EXPECT_TRUE(TakeLeave(1));
  EXPECT_TRUE(view->isQuitDataMeeting);
  EXPECT_EQ(NoticeDetail(), path);
  EXPECT_TRUE(NoticeShown());
}

struct MeetingDataMeetingPanelFailCase {
  const char* name;
  bool cancel;  // else a path that cannot be written
};

class MeetingDataMeetingPanelFailTest : public MeetingDataMeetingTest,
                                        public ::testing::WithParamInterface<MeetingDataMeetingPanelFailCase> {};

TEST_P(MeetingDataMeetingPanelFailTest, NothingIsLeftAndTheLaterEndSavesAutomatically) {
  const MeetingDataMeetingPanelFailCase& c = GetParam();
  JoinWithBoards({dmtest::Board("T7", 7)});
  DrawOn("T7");
  view->exitDataMeeting();
  ASSERT_TRUE(Press(Alert()->confirmButton()));
  QTemporaryDir dir;
  if (c.cancel) {
    orbui::NDFilePanel::setNextFileName(std::nullopt);
  } else {
    // The folders in this path do not exist, so the file cannot be opened for writing.
    orbui::NDFilePanel::setNextFileName(dir.filePath(QStringLiteral("missing/folder/b.png")));
  }
  ASSERT_TRUE(Press(SaveDialog()->saveButton));
  drain();
  // Leaving now would lose the drawing, so a cancelled or failed save keeps the user in the
  // conference and the board marked as unsaved. That mark is what lets the later end save it
  // automatically.
  EXPECT_TRUE(NoLeaveNorRelease());
  EXPECT_FALSE(view->isQuitDataMeeting);
  EXPECT_FALSE(IsSaved("T7"));
  EXPECT_FALSE(NoticeShown());
  // The manager ends it later: the board is saved by itself.
  ConferenceReleasedByOthers();
  const QStringList files = WhiteboardFiles();
  ASSERT_EQ(files.size(), 1) << files.join(',').toStdString();
  // The slash ties the match to the start of the file name, so a meeting whose own name contains
  // the same text could not satisfy it.
  EXPECT_TRUE(files[0].contains(QStringLiteral("/白板7"))) << files[0].toStdString();
  EXPECT_TRUE(NoticeShown());
  // Someone else ended the conference, so no choice of this user may be recorded, although a save
  // was tried before.
  EXPECT_FALSE(view->isQuitDataMeeting);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeetingDataMeetingPanelFailTest,
                         ::testing::Values(MeetingDataMeetingPanelFailCase{"Cancelled", true},
                                           MeetingDataMeetingPanelFailCase{"NotWritten", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the automatic save

TEST_F(MeetingDataMeetingTest, AReleaseWithoutAChoiceSavesEveryBoardIntoTheMeetingsFolder) {
  JoinWithBoards({dmtest::Board("T1", 1), dmtest::Board("T2", 2)});
  DrawOnBoth();
  ConferenceReleasedByOthers();
  const QStringList files = WhiteboardFiles();
  ASSERT_EQ(files.size(), 2) << files.join(',').toStdString();
  const QString folder = files[0].section('/', 0, 0);
  const std::string meetingName = model->meetingName();
  // The meeting's name is escaped because it may hold characters with a meaning in a pattern. The
  // 14 digits after it are a date and time down to the second, such as 20240501093000.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(QString::fromStdString(meetingName)) +
                                 QStringLiteral("\\d{14}$"))
                  .match(folder)
                  .hasMatch())
      << folder.toStdString();
  // One stamp serves the whole save. With 20240501093000 the files are "白板120240501093000.png" and
  // "白板220240501093000.png", both in a folder ending in the same digits.
  const QString stamp = folder.right(14);
  EXPECT_EQ(files, (QStringList{folder + "/白板1" + stamp + ".png", folder + "/白板2" + stamp + ".png"}));
  // The notice names the last board's file.
  const QString root = QString::fromStdString(orb::DataFolders::getDataMeetingPathAndSaveWhiteboardFilePath());
  EXPECT_EQ(NoticeDetail(), root + "/" + files[1]);
  EXPECT_TRUE(NoticeShown());
  // Private folder and files.
  struct stat st {};
  ASSERT_EQ(::stat((root + "/" + folder).toStdString().c_str(), &st), 0);
  // The mask drops the bits for the file type and keeps the permissions. The folder is open to its
  // owner alone, and the files, at 0600, can be read and written by the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((root + "/" + files[0]).toStdString().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The window closed and the page cleared.
  EXPECT_FALSE(window->isVisible());
}

TEST_F(MeetingDataMeetingTest, TheAutomaticSaveMarksTheBoardsItWroteAndSkipsThoseWithoutAPicture) {
  JoinWithBoards({dmtest::Board("T1", 1), dmtest::Board("T2", 2), dmtest::Board("T3", 3)});
  DrawOnBoth();
  // Called directly instead of through the end of the conference, so the page is not cleared and
  // its picture can still be compared below.
  view->saveWhiteBoardImageByCloseMeeting();
  ASSERT_TRUE(SavesEnded());
  // The empty last board has no picture: skipped, and no notice although
  // the others were written.
  const QStringList files = WhiteboardFiles();
  ASSERT_EQ(files.size(), 2) << files.join(',').toStdString();
  EXPECT_TRUE(IsSaved("T1"));
  EXPECT_TRUE(IsSaved("T2"));
  // A skipped board must stay unsaved: the mark stands for a written file, not for a save that was
  // attempted.
  EXPECT_FALSE(IsSaved("T3"));
  EXPECT_FALSE(NoticeShown());
  // The board on screen keeps its picture.
  for (const orb::BoardPtr& b : model->boardsArray()) {
    if (b->tabId == "T1") {
      // T1 is the board on screen, because DrawOnBoth() shows it last, and the page can give the
      // current picture for that one alone.
      EXPECT_EQ(b->imageData, page->getCurrentWhiteBoardImageData());
    }
  }
}

TEST_F(MeetingDataMeetingTest, AfterAChosenLeaveTheNextUnchosenEndSavesAgain) {
  JoinWithBoards({dmtest::Board("T7", 7)});
  DrawOn("T7");
  view->exitDataMeeting();
  ASSERT_TRUE(Press(Alert()->confirmButton()));
  ASSERT_TRUE(Press(SaveDialog()->donotSaveButton));
  ASSERT_TRUE(view->isQuitDataMeeting);
  // The leave confirmed: no automatic save, the flag cleared.
  view->dataMeetingShowMessageWithState(1, true, 0);
  drain();
  // The same wait as after a release, so that an automatic save would have had its chance to start
  // before the folder is checked.
  advance(300);
  EXPECT_TRUE(WhiteboardFiles().isEmpty());
  // The choice counts for one conference. If the flag stayed set, the next conference would end
  // without saving its boards.
  EXPECT_FALSE(view->isQuitDataMeeting);
  // The next conference ends without a choice: saved again.
  NewDataMeetingWindow();
  JoinWithBoards({dmtest::Board("T8", 8)});
  DrawOn("T8");
  ConferenceReleasedByOthers();
  const QStringList files = WhiteboardFiles();
  ASSERT_EQ(files.size(), 1) << files.join(',').toStdString();
  EXPECT_TRUE(files[0].contains(QStringLiteral("/白板8")));
}

TEST_F(MeetingDataMeetingTest, NothingToLoseSavesNothing) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  ConferenceReleasedByOthers();
  // The board was never drawn on, so not even an empty folder with a file in it may appear, and
  // there is nothing to give notice of.
  EXPECT_TRUE(WhiteboardFiles().isEmpty());
  EXPECT_FALSE(NoticeShown());
}

TEST_F(MeetingDataMeetingTest, AWhiteboardFolderThatIsALinkIsNotWrittenThrough) {
  JoinWithBoards({dmtest::Board("T7", 7)});
  DrawOn("T7");
  const std::string root = orb::DataFolders::getDataMeetingPathAndSaveWhiteboardFilePath();
  // The path is about to be removed with everything below it, so an empty one must stop the test
  // here.
  ASSERT_FALSE(root.empty());
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  // A link cannot be created under a name that is taken, so the real folder has to make way first.
  std::filesystem::remove_all(root);
  ASSERT_EQ(::symlink(elsewhere.path().toStdString().c_str(), root.c_str()), 0);
  view->saveWhiteBoardImageByCloseMeeting();
  ASSERT_TRUE(SavesEnded());
  // An empty target shows that nothing was written through the link. The board also stays unsaved
  // and no notice appears, so the refusal is not reported as a success.
  EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
  EXPECT_FALSE(IsSaved("T7"));
  EXPECT_FALSE(NoticeShown());
  ::unlink(root.c_str());
}

// ---- the automatic save's folder name

struct MeetingDataMeetingFolderCase {
  const char* name;
  // A std::string and not a C string, so that the row with an embedded zero byte keeps all three
  // of its bytes. Read as a C string it would end after "a" and be an acceptable name.
  std::string meetingName;
  std::string folder;  // before the stamp
};

// The function under test is static and works on its arguments alone, so no window or conference
// is set up.
class MeetingDataMeetingFolderTest : public ::testing::TestWithParam<MeetingDataMeetingFolderCase> {};

TEST_P(MeetingDataMeetingFolderTest, TheMeetingsNameIsOneSafeComponentOrWhiteboard) {
  const MeetingDataMeetingFolderCase& c = GetParam();
  // The stamp is passed in, which makes the result exact: "周会" gives "周会20240501093000" and "a/b"
  // gives "whiteboard20240501093000".
  EXPECT_EQ(orbui::MeetingViewController::whiteboardFolderName(c.meetingName, "20240501093000"),
            c.folder + "20240501093000");
}

// A name that cannot stand as a single folder is replaced as a whole, not repaired, so "../x" does
// not become "x". The length limit counts bytes and not characters: 64 are kept, 65 lead to the
// fallback and are not cut to fit.
INSTANTIATE_TEST_SUITE_P(Cases, MeetingDataMeetingFolderTest,
                         ::testing::Values(MeetingDataMeetingFolderCase{"Plain", "Board review", "Board review"},
                                           MeetingDataMeetingFolderCase{"Chinese", "周会", "周会"},
                                           MeetingDataMeetingFolderCase{"ParentPath", "../x", "whiteboard"},
                                           MeetingDataMeetingFolderCase{"Slash", "a/b", "whiteboard"},
                                           MeetingDataMeetingFolderCase{"DotDot", "..", "whiteboard"},
                                           MeetingDataMeetingFolderCase{"Dot", ".", "whiteboard"},
                                           MeetingDataMeetingFolderCase{"LeadingDot", ".hidden", "whiteboard"},
                                           MeetingDataMeetingFolderCase{"Nul", std::string("a\0b", 3), "whiteboard"},
                                           MeetingDataMeetingFolderCase{"Empty", "", "whiteboard"},
                                           MeetingDataMeetingFolderCase{"BadUtf8", "\xff\xfe", "whiteboard"},
                                           MeetingDataMeetingFolderCase{"Bytes64", std::string(64, 'm'),
                                                                        std::string(64, 'm')},
                                           MeetingDataMeetingFolderCase{"Bytes65", std::string(65, 'm'), "whiteboard"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeetingDataMeetingTest, AnUnsafeMeetingNameSavesIntoTheWhiteboardFolder) {
  for (const char* name : {"../x", "a/b"}) {
    SCOPED_TRACE(name);
    // The name is set on the ongoing meeting and on the fixture's own details before the new
    // window is made, so that the conference's model starts out with it.
    orb::OrbModel::getOngoingMeetingDetailData()->setName(name);
    Detail()->setName(name);
    NewDataMeetingWindow();
    Detail()->setIsDataMeetingJoined(true);
    JoinWithBoards({dmtest::Board("T7", 7)});
    // The model still carries the raw name. This shows that the replacement happens when the
    // folder is named, and that the test really passes the difficult name to the save.
    ASSERT_EQ(model->meetingName(), name);
    DrawOn("T7");
    view->saveWhiteBoardImageByCloseMeeting();
    ASSERT_TRUE(SavesEnded());
    const QStringList files = WhiteboardFiles();
    ASSERT_EQ(files.size(), 1) << files.join(',').toStdString();
    // Anchored at both ends, so the path must be exactly one folder and one file, such as
    // "whiteboard20240501093000/白板720240501093000.png", with no part of the meeting's name left in
    // it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^whiteboard\\d{14}/白板7\\d{14}\\.png$")).match(files[0]).hasMatch())
        << files[0].toStdString();
    // Cleared for the next name, whose check again expects exactly one file.
    std::filesystem::remove_all(orb::DataFolders::getDataMeetingPathAndSaveWhiteboardFilePath());
  }
}

// ---- the data-conference window's close

TEST_F(MeetingDataMeetingTest, DeallocClosesTheWindowAndTheColourPanel) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  ASSERT_TRUE(window->isVisible());
  view->deallocDataMeetingView();
  drain();
  EXPECT_FALSE(window->isVisible());
  // The colour panel may not have been created by this point. If there is one, it must not be left
  // open without the window it belongs to.
  if (page->colorPanel != nullptr) {
    EXPECT_FALSE(page->colorPanel->isVisible());
  }
}

}  // namespace meeting_datameeting_test
