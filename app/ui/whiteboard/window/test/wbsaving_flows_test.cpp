// Saving boards: the save decision, the pictures, one board through the
// save panel (its three modes), all boards into a folder and the leave
// after it, the saved notice.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ndfilepanel.h"
#include "golden.h"
#include "meeting/meetingviewcontroller.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardsurface.h"
#include "wbwindow_fixture.h"
#include "whiteboard/window/whiteboardalerts.h"

namespace wbsaving_test {

using dmtest::Board;
using dmtest::Header;
using dmtest::Px;
using orbui::DataMeetingViewController;
using orbui::NDFilePanel;

// 2024-05-01 09:30:00 UTC (the tests run with TZ=UTC).
constexpr double kMayFirst0930 = 1714555800.0;
// The clock value above as year, month, day, hour, minute and second in UTC. Under another time
// zone the names would carry another hour and each comparison with this stamp would fail.
const QString kStamp = QStringLiteral("20240501093000");

// Freezes the clock behind the file names and empties the save panel's seam around each test, so
// names are predictable and no queued answer passes from one test to the next.
class WbSavingFlowsTest : public wbwintest::WbWindowFixture {
 protected:
  void SetUp() override {
    wbwintest::WbWindowFixture::SetUp();
    DataMeetingViewController::setTimeStampClock([] { return kMayFirst0930; });
    NDFilePanel::resetSeam();
    desktop = QDir(NDFilePanel::desktopFolder());
    // The notice is one shared window, so one left visible by an earlier test would spoil the
    // visibility checks.
    notice()->hide();
  }
  void TearDown() override {
    // Takes the frozen clock out again, so that it does not outlive the test.
    DataMeetingViewController::setTimeStampClock({});
    NDFilePanel::resetSeam();
    notice()->hide();
    wbwintest::WbWindowFixture::TearDown();
  }
  static orbui::SaveWhiteBoardFilePathAlertWindowController* notice() {
    return orbui::SaveWhiteBoardFilePathAlertWindowController::shareInstance();
  }
  static QString noticeDetail() {
    return orbui::SaveWhiteBoardFilePathAlertViewController::shareInstance()->detailString;
  }
  // A dark line from the peer on the tab's first page.
  void DrawLine(const std::string& tab, const std::string& entity, uint32_t seq = 1) {
    // A second line on the same board has to pass the next number, as DecisionWithOneBoard does
    // with 2.
    const Header h{tab, 0, seq, false};
    FeedEvent(8065, dmtest::Content(h, 0), dmtest::LineInfo(tab, entity, Px(20, 20), Px(300, 200), 4, 0xFF0000FF));
    // The line reaches the board only when the queues have run, so no test may check before this.
    drain();
  }
  // A tab that is not in the list reads as unsaved.
  bool Saved(const std::string& tab) const {
    for (const auto& b : model->boardsArray()) {
      if (b->tabId == tab) return b->isSaved;
    }
    return false;
  }
  // Empty both for an unknown tab and for a board that has no kept picture.
  std::vector<uint8_t> ImageData(const std::string& tab) const {
    for (const auto& b : model->boardsArray()) {
      if (b->tabId == tab) return b->imageData;
    }
    return {};
  }
  // The reference for the byte comparisons: the tab's view drawn at the page's board size and
  // ratio 1. A file equals it only if it was drawn with the same size and settings. The tab must
  // have a view, because the pointer is dereferenced unchecked.
  std::vector<uint8_t> Render(const std::string& tab) const {
    const QSize size = page->boardSize();
    return wb::BoardSurface::renderPng(*page->perTabView(tab), size.width(), size.height(), 1, true);
  }
  static std::vector<uint8_t> FileBytes(const QString& path) {
    QFile file(path);
    // A missing file gives no bytes, so it never equals a rendered picture.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
  }
  // The data-meeting leave requests the meeting model sent (their quit flag:
  // 1 only the data meeting, 0 the meeting too).
  std::vector<uint32_t> QuitRequests() {
    drain();
    std::vector<uint32_t> out;
    const std::vector<std::string> names = access_.PendingNames();
    // Counted from the list of names first, which bounds the loop that then takes the messages one
    // at a time.
    const auto n = std::count(names.begin(), names.end(), std::string(ev::Ev_MT_BLL_DCS_QuitConf_Req));
    for (auto i = n; i > 0; --i) {
      mtbustest::Expectation got = access_.Prepone(ev::Ev_MT_BLL_DCS_QuitConf_Req);
      if (!got.Found()) break;
      // Body 0 is a string and body 1 the flag. The messages are taken, so a second call reports
      // only requests sent since the first.
      out.push_back(got.Msg().GetBody<mt::TU32>(1)->value());
    }
    return out;
  }
  // Takes its messages too, so loops can compare exact counts in each round. It does not drain;
  // callers do that before.
  size_t ReleaseRequests() { return TakeBodies<mt::TString>(ev::Ev_MT_BLL_DCS_ReleaseConf_Req).size(); }

  QDir desktop;
};

// ---- the save decision

TEST_F(WbSavingFlowsTest, DecisionWithOneBoard) {
  // Follows one board through its states: absent, empty, drawn, saved and drawn again. Only the
  // two drawn states ask for a save.
  EXPECT_FALSE(page->isShowSaveWhiteBoardView());  // no boards yet
  JoinWithBoards({Board("T1", 1)});
  EXPECT_FALSE(page->isShowSaveWhiteBoardView());  // nothing drawn
  DrawLine("T1", "L1");
  EXPECT_TRUE(page->isShowSaveWhiteBoardView());
  // The panel's answer must be waiting before the click that opens it.
  NDFilePanel::setNextFileName(desktop.filePath(QStringLiteral("one.png")));
  ASSERT_TRUE(click("saveBoardButton"));
  drain();
  EXPECT_TRUE(Saved("T1"));
  EXPECT_FALSE(page->isShowSaveWhiteBoardView());
  DrawLine("T1", "L2", 2);
  // The new line cleared the saved mark, so the board has something to lose again.
  EXPECT_TRUE(page->isShowSaveWhiteBoardView());
}

TEST_F(WbSavingFlowsTest, DecisionWithTwoBoards) {
  JoinWithBoards({Board("T1", 1), Board("T2", 2)});
  EXPECT_TRUE(page->isShowSaveWhiteBoardView());  // two unsaved boards, even empty ones
  // With several boards the marks alone decide, so both have to be set before the question goes
  // away.
  model->setBoardSaved("T1", true);
  model->setBoardSaved("T2", true);
  EXPECT_FALSE(page->isShowSaveWhiteBoardView());
  DrawLine("T1", "L1");
  // Drawing on one board drops its mark only, and that is enough to bring the question back.
  EXPECT_FALSE(Saved("T1"));
  EXPECT_TRUE(page->isShowSaveWhiteBoardView());
}

// ---- pictures

TEST_F(WbSavingFlowsTest, PicturesOfBoards) {
  JoinWithBoards({Board("T1", 1), Board("T2", 2)});
  // Asked by tab, an empty board gives no picture, which is how the save of all boards can pass
  // over it.
  EXPECT_TRUE(page->getWhiteBoardImageDataByTabId("T1").empty());  // empty board
  EXPECT_TRUE(page->getWhiteBoardImageDataByTabId("nope").empty());
  // The current board's picture is taken also when it is empty: white.
  const std::vector<uint8_t> blank = page->getCurrentWhiteBoardImageData();
  ASSERT_FALSE(blank.empty());
  // Only the three necessary chunks, with no time or text in them. This keeps equal drawings byte
  // for byte equal, which the file comparisons in these tests rely on.
  EXPECT_EQ(wb::BoardSurface::PngChunks(blank), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  DrawLine("T1", "L1");
  const std::vector<uint8_t> drawn = page->getWhiteBoardImageDataByTabId("T1");
  EXPECT_EQ(drawn, Render("T1"));
  // Guards against a picture that ignores the line and is merely the blank board again.
  EXPECT_NE(drawn, blank);
  QImage image;
  ASSERT_TRUE(image.loadFromData(drawn.data(), int(drawn.size()), "PNG"));
  EXPECT_EQ(image.size(), page->boardSize());
  // The line starts at (20, 20), so this pixel shows the background.
  EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::white));
}

TEST_F(WbSavingFlowsTest, LeavingABoardKeepsItsPictureOnlyWhenTheVisibleBoardHasSomething) {
  JoinWithBoards({Board("T1", 1), Board("T2", 2)});
  // The picture is made on the pictures' queue: drained before it is read.
  page->updatefullScreenImageByTabId("T1");
  drain();
  // Nothing is drawn yet, so no picture is kept.
  EXPECT_TRUE(ImageData("T1").empty());
  DrawLine("T1", "L1");
  page->updatefullScreenImageByTabId("T1");
  drain();
  // The same call after a line stores the picture in the model, from where a later save can use
  // it.
  EXPECT_EQ(ImageData("T1"), Render("T1"));
  page->updatefullScreenImageByTabId("unknown");  // no such board: nothing
  drain();
  EXPECT_TRUE(ImageData("T2").empty());
}

// ---- one board through the save panel

TEST_F(WbSavingFlowsTest, SaveButtonProposesTheNameWritesTheRenderAndMarksSaved) {
  JoinWithBoards({Board("T7", 7)});
  DrawLine("T7", "L1");
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "wbsaving_one.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { drain(); });
  const QString chosen = desktop.filePath(QStringLiteral("mine"));  // no extension: png added
  NDFilePanel::setNextFileName(chosen);
  // The toolbar's button is the first of the three modes: it writes and marks the board, but
  // neither leaves the data meeting nor shows the notice.
  ASSERT_TRUE(click("saveBoardButton"));
  drain();
  const auto request = NDFilePanel::lastRequest();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->kind, NDFilePanel::Kind::Save);
  EXPECT_EQ(request->objectName, QStringLiteral("whiteBoardSavePanel"));
  // The suggestion has no extension; the suffix travels in a field of its own.
  EXPECT_EQ(request->suggestedName, QStringLiteral("白板7") + kStamp);
  EXPECT_EQ(request->defaultSuffix, QStringLiteral("png"));
  // The chosen name "mine" had no extension, so the picture is looked for under "mine.png".
  EXPECT_EQ(FileBytes(chosen + ".png"), Render("T7"));
  EXPECT_TRUE(Saved("T7"));
  EXPECT_TRUE(QuitRequests().empty());
  EXPECT_FALSE(notice()->isVisible());
  log.Stop();
  for (const std::string& line : {std::string("saveWhiteBoardImage"),
                                 "saveWhiteBoardImage:Click OK Choose files : " + (chosen + ".png").toStdString(),
                                 std::string("saveWhiteBoardImage:success")}) {
    EXPECT_NE(log.Text().find(line), std::string::npos) << line;
  }
  EXPECT_EQ(log.Errors(), "");
}

// A cancelled panel and a failed write change nothing.
TEST_F(WbSavingFlowsTest, CancelledOrFailedSingleSaveChangesNothing) {
  JoinWithBoards({Board("T1", 1)});
  DrawLine("T1", "L1");
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "wbsaving_fail.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { drain(); });
  // The two flags give the modes: saveButton for the toolbar, quit for the leave, and neither for
  // saving before a deletion. An answer without a value is a cancelled panel.
  struct Case {
    bool saveButton;
    bool quit;
    std::optional<QString> answer;
    const char* logLine;
  };
  // The parent folder does not exist, so the write fails whatever rights the user running the
  // tests has.
  const QString unwritable = desktop.filePath(QStringLiteral("no such folder/白板1.png"));
  // The deletion mode looks for this tab and opens no panel without it, so the last two cases need
  // it.
  page->deleteTabId = "T1";
  // Each of the three modes meets both a cancelled panel and a failed write.
  const Case cases[] = {
      {true, false, std::nullopt, "saveWhiteBoardImage :Click cancle"},
      {true, false, unwritable, "saveWhiteBoardImage:fail"},
      {false, true, std::nullopt, "saveWhiteBoardImage :Click cancle"},
      {false, true, unwritable, "saveWhiteBoardImage:fail"},
      {false, false, std::nullopt, "saveWhiteBoardImage :Click cancle"},
      {false, false, unwritable, "saveWhiteBoardImage:fail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.saveButton) + std::to_string(c.quit) + (c.answer ? "write" : "cancel"));
    NDFilePanel::setNextFileName(c.answer);
    page->saveWhiteBoardImageWithName(QStringLiteral("白板1") + kStamp, c.saveButton, c.quit);
    drain();
    // Six rounds share one board, so any of them that marked it would show here at once.
    EXPECT_FALSE(Saved("T1"));
    EXPECT_EQ(model->boardsArray().size(), 1u);
    EXPECT_TRUE(QuitRequests().empty());
    EXPECT_FALSE(notice()->isVisible());
  }
  // Checked once for all rounds: a board whose picture was not written must not be deleted.
  EXPECT_EQ(forwarders->Count("DCSDelWhiteBoardReq"), 0u);
  // The failed write must not have created the missing folder either.
  EXPECT_FALSE(QFileInfo::exists(unwritable));
  log.Stop();
  EXPECT_NE(log.Text().find("saveWhiteBoardImage :Click cancle"), std::string::npos);
  EXPECT_NE(log.Text().find("saveWhiteBoardImage:fail"), std::string::npos);
  EXPECT_EQ(log.Text().find("saveWhiteBoardImage:success"), std::string::npos);
}

// The leave mode: written, then the data meeting left, then the notice with
// the file's path over the meeting window.
TEST_F(WbSavingFlowsTest, LeaveModeWritesThenLeavesAndShowsTheNotice) {
  JoinWithBoards({Board("T3", 3)});
  DrawLine("T3", "L1");
  const QString chosen = desktop.filePath(QStringLiteral("白板3") + kStamp + ".png");
  NDFilePanel::setNextFileName(chosen);
  // The flags false and true select the leave mode.
  page->saveWhiteBoardImageWithName(QStringLiteral("白板3") + kStamp, false, true);
  drain();
  EXPECT_EQ(FileBytes(chosen), Render("T3"));
  EXPECT_TRUE(Saved("T3"));
  // One request with flag 1: the data meeting is left and the meeting goes on.
  EXPECT_EQ(QuitRequests(), (std::vector<uint32_t>{1}));
  EXPECT_TRUE(notice()->isVisible());
  EXPECT_EQ(noticeDetail(), chosen);
  EXPECT_EQ(orbui::SaveWhiteBoardFilePathAlertViewController::shareInstance()->titleString,
            QStringLiteral("电子白板已保存"));
  // The notice is 395 x 164 and centred over the meeting window: with a window 1000 wide at x =
  // 100 it would stand at 100 + 302 = 402.
  const QRect meeting = orbui::MeetingViewController::shareInstance()->window()->frameGeometry();
  EXPECT_EQ(notice()->pos(),
            QPoint(meeting.x() + (meeting.width() - 395) / 2, meeting.y() + (meeting.height() - 164) / 2));
}

// The delete mode pictures the board waiting for deletion, deletes it after
// the write, and does nothing when the board is gone.
TEST_F(WbSavingFlowsTest, DeleteModeSavesThatBoardThenDeletesIt) {
  JoinWithBoards({Board("T1", 1), Board("T2", 2)});
  DrawLine("T1", "L1");
  // T1 has the line but T2 is waiting for deletion, so the file shows which of the two the mode
  // pictures.
  page->deleteTabId = "T2";
  const QString chosen = desktop.filePath(QStringLiteral("second.png"));
  NDFilePanel::setNextFileName(chosen);
  page->saveWhiteBoardImageWithName(QStringLiteral("白板2") + kStamp, false, false);
  drain();
  // T2 is empty and is written all the same, unlike in the save of all boards.
  EXPECT_EQ(FileBytes(chosen), Render("T2"));
  const auto del = forwarders->Last("DCSDelWhiteBoardReq");
  ASSERT_TRUE(del.has_value());
  // The deletion request names the board that was saved.
  EXPECT_EQ(del->text(1), "T2");
  EXPECT_TRUE(QuitRequests().empty());

  // Gone before: no panel at all.
  forwarders->Clear();
  page->deleteTabId = "T9";
  // Compared as a difference, because the first half of the test has already opened one panel.
  const int shown = NDFilePanel::shownCount();
  page->saveWhiteBoardImageWithName(QStringLiteral("白板9"), false, false);
  drain();
  EXPECT_EQ(NDFilePanel::shownCount(), shown);
  EXPECT_EQ(NDFilePanel::pendingAnswers(), 0);
  EXPECT_EQ(forwarders->Count("DCSDelWhiteBoardReq"), 0u);
}

// ---- all boards into a folder

TEST_F(WbSavingFlowsTest, SaveAllWritesBoardsWithPicturesSkipsEmptyOnesThenLeaves) {
  JoinWithBoards({Board("T7", 7), Board("T2", 2), Board("T5", 5)}, 2);
  DrawLine("T5", "L5");
  // T5 was drawn before T7 became current, so the save has to cover a board that is not the
  // current one as well as the current one, while T2 stays empty.
  MakeCurrent(Board("T7", 7));
  DrawLine("T7", "L1");
  ASSERT_EQ(model->currentBoardData()->tabId, "T7");
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "wbsaving_all.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { drain(); });
  const QString folder = desktop.filePath(QStringLiteral("boards"));
  ASSERT_TRUE(QDir().mkpath(folder));
  NDFilePanel::setNextFileName(folder);
  // With all four flags false the call comes from the data-meeting window and leaves only the data
  // meeting afterwards.
  page->saveAllWhiteBoardImageWithIsInMeetingView(false, false, false, false);
  drain();
  const auto request = NDFilePanel::lastRequest();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->kind, NDFilePanel::Kind::Folder);
  EXPECT_EQ(request->objectName, QStringLiteral("whiteBoardFolderPanel"));
  EXPECT_EQ(request->acceptLabel, QStringLiteral("确定"));
  // The list is sorted by name and compared as a whole, so an extra file for the empty T2 would
  // fail the test.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("白板5") + kStamp + ".png", QStringLiteral("白板7") + kStamp + ".png"}));
  EXPECT_EQ(FileBytes(QDir(folder).filePath(QStringLiteral("白板720240501093000.png"))), Render("T7"));
  EXPECT_EQ(FileBytes(QDir(folder).filePath(QStringLiteral("白板5") + kStamp + ".png")), Render("T5"));
  EXPECT_TRUE(Saved("T7"));
  EXPECT_TRUE(Saved("T5"));
  EXPECT_FALSE(Saved("T2"));  // empty: no file, not saved
  EXPECT_TRUE(ImageData("T2").empty());
  EXPECT_EQ(QuitRequests(), (std::vector<uint32_t>{1}));
  EXPECT_TRUE(notice()->isVisible());
  // The notice names the folder, where the save of one board names the file.
  EXPECT_EQ(noticeDetail(), folder);
  log.Stop();
  EXPECT_NE(log.Text().find("saveAllWhiteBoardImage:Click OK Choose files : " + folder.toStdString()),
            std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

// A file that cannot be written: logged, its board stays unsaved, the others
// are saved, the leave still goes out. The notice says that files failed,
// some or all of them.
TEST_F(WbSavingFlowsTest, SaveAllWithFilesThatCannotBeWritten) {
  // Two rounds: first one of two files fails, then both do. The title tells the two apart, and the
  // leave goes out in each.
  JoinWithBoards({Board("T1", 1), Board("T2", 2)});
  DrawLine("T1", "L1");
  model->setBoardImageData("T2", Render("T1"));  // a picture kept from an earlier visit
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "wbsaving_bad.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { drain(); });
  const QString folder = desktop.filePath(QStringLiteral("some"));
  // A folder where board 2's file would go: that file cannot be written.
  ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath(QStringLiteral("白板2") + kStamp + ".png")));
  NDFilePanel::setNextFileName(folder);
  page->saveAllWhiteBoardImageWithIsInMeetingView(false, false, false, false);
  drain();
  EXPECT_TRUE(Saved("T1"));
  EXPECT_FALSE(Saved("T2"));
  // This takes the request, so the same check in the second round sees that round's leave alone.
  EXPECT_EQ(QuitRequests(), (std::vector<uint32_t>{1}));
  EXPECT_TRUE(notice()->isVisible());
  EXPECT_EQ(orbui::SaveWhiteBoardFilePathAlertViewController::shareInstance()->titleString,
            QStringLiteral("部分电子白板保存失败"));
  EXPECT_EQ(noticeDetail(), folder);
  notice()->hide();

  // The chosen "folder" is a file: nothing can be written.
  model->setBoardSaved("T1", false);
  const QString file = desktop.filePath(QStringLiteral("plain.txt"));
  {
    QFile f(file);
    // Opening it for writing creates the file, and the scope closes it before its path is offered
    // as a folder.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  NDFilePanel::setNextFileName(file);
  page->saveAllWhiteBoardImageWithIsInMeetingView(false, false, false, false);
  drain();
  EXPECT_FALSE(Saved("T1"));
  EXPECT_FALSE(Saved("T2"));
  // The leave does not depend on the writes: it goes out even with no file on disk.
  EXPECT_EQ(QuitRequests(), (std::vector<uint32_t>{1}));
  EXPECT_TRUE(notice()->isVisible());
  EXPECT_EQ(orbui::SaveWhiteBoardFilePathAlertViewController::shareInstance()->titleString,
            QStringLiteral("电子白板保存失败"));
  log.Stop();
  // The log names the full path of the file that failed.
  EXPECT_NE(log.Text().find("saveAllWhiteBoardImage:fail " +
                            QDir(folder).filePath(QStringLiteral("白板2") + kStamp + ".png").toStdString()),
            std::string::npos);
}

TEST_F(WbSavingFlowsTest, SaveAllCancelledWritesNothingAndStaysJoined) {
  JoinWithBoards({Board("T1", 1), Board("T2", 2)});
  DrawLine("T1", "L1");
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "wbsaving_cancel.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { drain(); });
  // Folders are listed too, so a folder made before the cancel was noticed would also show.
  const QStringList before = desktop.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  NDFilePanel::setNextFileName(std::nullopt);
  page->saveAllWhiteBoardImageWithIsInMeetingView(false, false, false, false);
  drain();
  EXPECT_EQ(desktop.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
  // Here a cancel differs from a failed write: it stops the leave as well.
  EXPECT_TRUE(QuitRequests().empty());
  EXPECT_EQ(ReleaseRequests(), 0u);
  EXPECT_FALSE(Saved("T1"));
  EXPECT_FALSE(notice()->isVisible());
  log.Stop();
  EXPECT_NE(log.Text().find("saveAllWhiteBoardImage:Click cancle"), std::string::npos);
}

// Through the leave dialog: "保存" with the folder panel cancelled leaves
// nothing and writes nothing; "不保存" leaves at once and writes nothing.
TEST_F(WbSavingFlowsTest, LeaveDialogCancelledSaveAndDoNotSave) {
  JoinWithBoards({Board("T1", 1), Board("T2", 2), Board("T3", 3)});
  // T2 alone lacks its mark and has nothing drawn on it, yet the dialog asks about all boards, and
  // its save goes to the folder panel.
  model->setBoardSaved("T1", true);
  model->setBoardSaved("T3", true);
  const QStringList before = desktop.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  auto* prompt = orbui::SaveDataMeetingAlertViewController::shareInstance();

  NDFilePanel::setNextFileName(std::nullopt);
  page->showExitDataMeetingAlertView();
  drain();
  ASSERT_TRUE(prompt->isShown());
  EXPECT_EQ(prompt->titleLabel->text(), QStringLiteral("是否保存所有白板?"));
  ASSERT_TRUE(click("saveButton"));
  drain();
  EXPECT_EQ(NDFilePanel::lastRequest()->objectName, QStringLiteral("whiteBoardFolderPanel"));
  EXPECT_TRUE(QuitRequests().empty());
  EXPECT_EQ(desktop.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

  // After the cancel nothing is decided, so the dialog can be brought up a second time.
  page->showExitDataMeetingAlertView();
  drain();
  ASSERT_TRUE(prompt->isShown());
  // Taken after the cancelled panel, so that the refusal to save can be shown to open no other.
  const int panels = NDFilePanel::shownCount();
  ASSERT_TRUE(click("donotSaveButton"));
  drain();
  EXPECT_EQ(NDFilePanel::shownCount(), panels);
  EXPECT_EQ(QuitRequests(), (std::vector<uint32_t>{1}));
  EXPECT_EQ(desktop.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
  // Leaving without saving keeps the board unsaved.
  EXPECT_FALSE(Saved("T2"));
}

// From the meeting window's data-conference button: ended for everybody or
// only left; the notice over the data-meeting window.
TEST_F(WbSavingFlowsTest, SaveAllFromTheMeetingWindowEndsOrLeaves) {
  JoinWithBoards({Board("T1", 1), Board("T2", 2)});
  DrawLine("T1", "L1");
  struct Case {
    bool close;
    size_t releases;
    std::vector<uint32_t> quits;
  };
  // With close set, one release ends the data meeting for everybody and no leave is sent; without
  // it, one leave with flag 1 is sent and no release.
  for (const Case& c : {Case{true, 1, {}}, Case{false, 0, {1}}}) {
    SCOPED_TRACE(c.close);
    const QString folder = desktop.filePath(QStringLiteral("meeting%1").arg(c.close));
    ASSERT_TRUE(QDir().mkpath(folder));
    NDFilePanel::setNextFileName(folder);
    // The first flag says that the call comes from the meeting window, the third chooses between
    // ending and leaving, and the fourth would end the meeting itself.
    page->saveAllWhiteBoardImageWithIsInMeetingView(true, true, c.close, false);
    drain();
    EXPECT_EQ(ReleaseRequests(), c.releases);
    EXPECT_EQ(QuitRequests(), c.quits);
    // The first round already marked T1 saved, and the second writes it into its own folder again:
    // saving all boards does not skip saved ones.
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("白板1") + kStamp + ".png")));
    EXPECT_TRUE(notice()->isVisible());
    // Centred over the data-meeting window here, not over the meeting window as in the leave mode
    // of a single board.
    const QRect dm = page->window()->frameGeometry();
    EXPECT_EQ(notice()->pos(), QPoint(dm.x() + (dm.width() - 395) / 2, dm.y() + (dm.height() - 164) / 2));
    // Hidden so that the next round's check sees a notice of its own.
    notice()->hide();
  }
}

// With the meeting itself ending: the meeting ended (and the data meeting
// released) or left (and the data meeting left with it); the meeting view
// closed either way. The files are written first.
TEST_F(WbSavingFlowsTest, SaveAllThatEndsOrLeavesTheMeeting) {
  struct Case {
    bool end;
    int endCommands;
    int hangups;
    size_t releases;
    std::vector<uint32_t> quits;
  };
  // Ending sends the end command and a release. Leaving hangs up and sends a leave with flag 0,
  // the value that takes the meeting along.
  for (const Case& c : {Case{true, 1, 0, 1, {}}, Case{false, 0, 1, 0, {0}}}) {
    SCOPED_TRACE(c.end);
    JoinWithBoards({Board("T4", 4)});
    DrawLine("T4", "L1");
    // These two counts are not reset between rounds, so each round compares with its own starting
    // values.
    const int endsBefore = PostedCount(ev::Ev_MT_BLL_Conf_EndConf_Cmd);
    const int hangupsBefore = PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd);
    const QString folder = desktop.filePath(QStringLiteral("end%1").arg(c.end));
    ASSERT_TRUE(QDir().mkpath(folder));
    NDFilePanel::setNextFileName(folder);
    page->saveAllWhiteBoardImageWithIsInMeetingView(true, false, false, c.end);
    drain();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("白板4") + kStamp + ".png")));
    // The mark is set even though the meeting closes right after the save.
    EXPECT_TRUE(Saved("T4"));
    EXPECT_EQ(ReleaseRequests(), c.releases);
    EXPECT_EQ(QuitRequests(), c.quits);
    EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_EndConf_Cmd) - endsBefore, c.endCommands);
    EXPECT_EQ(PostedCount(ev::Ev_MT_BLL_Conf_HangupCall_Cmd) - hangupsBefore, c.hangups);
    EXPECT_TRUE(notice()->isVisible());
    notice()->hide();
    // The round closed the meeting view, so the next one joins with a new window.
    NewDataMeetingWindow();
  }
}

// ---- the prompt over the page

TEST_F(WbSavingFlowsTest, SavePromptOverThePage) {
  JoinWithBoards({Board("T1", 1)});
  auto* prompt = orbui::SaveDataMeetingAlertViewController::shareInstance();
  // Placed directly over the page, without the leave decision, so the picture depends on the
  // prompt alone.
  prompt->showInView(page);
  // The texts are set after the prompt is shown and before the drain, so the grabbed picture has
  // them.
  prompt->titleLabel->setText(QStringLiteral("是否保存白板%1?").arg(1));
  prompt->initSaveButtonTitle(QStringLiteral("保存"), {});
  prompt->initDonotSaveButtonTitle(QStringLiteral("不保存"), {});
  drain();
  // The prompt's geometry is in the page's coordinates, so it can cut the grabbed page directly.
  // The 20 pixels on each side take in its border and some of the page behind.
  const QRect area = prompt->geometry().adjusted(-20, -20, 20, 20);
  const QImage shot = orbuitest::grabWidget(page).copy(area);
  orbuitest::expectMatchesGolden(shot, "wb_save_prompt");
  // The prompt is a shared instance and must not stay in this page after the test.
  prompt->clearView();
}

}  // namespace wbsaving_test
