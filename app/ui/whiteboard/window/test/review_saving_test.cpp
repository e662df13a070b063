// Second look at saving and PDF pages: a picked document is read once from a
// regular file of bounded size (a FIFO or a device never blocks the window),
// and every board picture the user saves is readable by the user alone.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <string>
#include <vector>

#include "base/ndfilepanel.h"
#include "gui_fixture.h"
#include "meeting/meetingviewcontroller.h"
#include "wbwindow_fixture.h"
#include "whiteboard/window/datameetingviewcontroller.h"
#include "whiteboard/window/whiteboardalerts.h"

namespace review_saving_test {

using dmtest::Board;
using dmtest::Header;
using dmtest::Px;
using orbui::DataMeetingViewController;
using orbui::NDFilePanel;

// ---- PDF documents

class ReviewSavingPdfTest : public orbuitest::PlainGuiTest {
 protected:
  QString PathOf(const QString& name) const { return QDir(QString::fromStdString(Home())).filePath(name); }
  // A two-page A4 document written by Qt.
  QString WritePdf(const QString& name) const {
    const QString path = PathOf(name);
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 50, 50), Qt::red);
    writer.newPage();
    painter.fillRect(QRect(0, 0, 50, 50), Qt::blue);
    return path;
  }
};

// What is not a regular file of a sane size gives no page, at once: a FIFO
// with no writer (opening it for reading would wait for one), a device, a
// folder, a document far too large.
TEST_F(ReviewSavingPdfTest, OnlyARegularFileOfBoundedSizeIsRead) {
  const QString fifo = PathOf(QStringLiteral("pipe.pdf"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString folder = PathOf(QStringLiteral("folder.pdf"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString huge = PathOf(QStringLiteral("huge.pdf"));
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    ASSERT_TRUE(file.resize(qint64(129) * 1024 * 1024));  // sparse: no disk used
  }
  for (const QString& path : {fifo, QStringLiteral("/dev/zero"), QStringLiteral("/dev/null"), folder, huge}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_TRUE(DataMeetingViewController::getPdfImageWithPath(path, 1).empty());
    EXPECT_FALSE(DataMeetingViewController::pdfImageWithPath(path, 1, 1).has_value());
  }
}

// The document comes from the one read: pages render, a link the user picked
// is followed like the file itself, and the file may go right after.
TEST_F(ReviewSavingPdfTest, TheDocumentIsReadOnceAndRendersFromMemory) {
  const QString path = WritePdf(QStringLiteral("two.pdf"));
  const QString link = PathOf(QStringLiteral("link.pdf"));
  ASSERT_TRUE(QFile::link(path, link));
  for (const QString& picked : {path, link}) {
    SCOPED_TRACE(picked.toStdString());
    const std::vector<QImage> pages = DataMeetingViewController::getPdfImageWithPath(picked, 1);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].deviceIndependentSize().toSize(), QSize(595, 842));
    const QImage rgb = pages[1].convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QColor(rgb.pixel(10, 10)), QColor(Qt::blue));
    const std::optional<QImage> second = DataMeetingViewController::pdfImageWithPath(picked, 2, 2);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->size(), QSize(1190, 1684));
  }
}

// ---- saved board pictures

class ReviewSavingFilesTest : public wbwintest::WbWindowFixture {
 protected:
  void SetUp() override {
    wbwintest::WbWindowFixture::SetUp();
    NDFilePanel::resetSeam();
    desktop = QDir(NDFilePanel::desktopFolder());
    oldMask = ::umask(022);  // the usual one: new files would be 0644
  }
  void TearDown() override {
    ::umask(oldMask);
    NDFilePanel::resetSeam();
    orbui::SaveWhiteBoardFilePathAlertWindowController::shareInstance()->hide();
    wbwintest::WbWindowFixture::TearDown();
  }
  void DrawLine(const std::string& tab, const std::string& entity) {
    const Header h{tab, 0, 1, false};
    FeedEvent(8065, dmtest::Content(h, 0), dmtest::LineInfo(tab, entity, Px(20, 20), Px(300, 200), 4, 0xFF0000FF));
    drain();
  }
  static mode_t ModeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }

  QDir desktop;
  mode_t oldMask = 022;
};

// Each way a board is written gives a file of mode 0600: the save button,
// the leave dialog's single save, the save-all folder and the meeting
// window's single save.
TEST_F(ReviewSavingFilesTest, EverySavedBoardIsReadableByTheUserAlone) {
  JoinWithBoards({Board("T1", 1), Board("T2", 2)});
  DrawLine("T1", "L1");

  const QString button = desktop.filePath(QStringLiteral("button.png"));
  NDFilePanel::setNextFileName(button);
  ASSERT_TRUE(click("saveBoardButton"));
  drain();
  EXPECT_EQ(ModeOf(button), mode_t(0600));

  const QString leave = desktop.filePath(QStringLiteral("leave.png"));
  NDFilePanel::setNextFileName(leave);
  page->saveWhiteBoardImageWithName(QStringLiteral("leave"), false, true);
  drain();
  EXPECT_EQ(ModeOf(leave), mode_t(0600));

  const QString folder = desktop.filePath(QStringLiteral("all"));
  ASSERT_TRUE(QDir().mkpath(folder));
  NDFilePanel::setNextFileName(folder);
  page->saveAllWhiteBoardImageWithIsInMeetingView(false, false, false, false);
  drain();
  const QStringList files = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(ModeOf(QDir(folder).filePath(files.front())), mode_t(0600));

  const QString meeting = desktop.filePath(QStringLiteral("meeting.png"));
  NDFilePanel::setNextFileName(meeting);
  orbui::MeetingViewController::shareInstance()->saveWhiteBoardImageWithName(QStringLiteral("meeting"), true, false,
                                                                             false);
  drain();
  EXPECT_EQ(ModeOf(meeting), mode_t(0600));
}

// A board whose file could not be written is not given up: the leave still
// goes out, but the choice is not kept, so the data conference's end saves
// the unsaved board by itself. A save-all that wrote everything keeps it.
TEST_F(ReviewSavingFilesTest, AFailedSaveAllLeavesTheUnsavedBoardsToTheAutomaticSave) {
  JoinWithBoards({Board("T1", 1), Board("T2", 2)});
  DrawLine("T1", "L1");
  orbui::MeetingViewController* meeting = orbui::MeetingViewController::shareInstance();
  struct Case {
    const char* name;
    bool fileInTheWay;
    bool choiceKept;
  };
  const Case cases[] = {{"written", false, true}, {"failed", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    meeting->isQuitDataMeeting = false;
    model->setBoardSaved("T1", false);
    DataMeetingViewController::setTimeStampClock([] { return 1714555800.0; });
    const QString folder = desktop.filePath(QString::fromUtf8(c.name));
    ASSERT_TRUE(QDir().mkpath(folder));
    if (c.fileInTheWay) {
      // A folder where the board's file would go.
      const QString name =
          DataMeetingViewController::whiteboardFileName(1, DataMeetingViewController::currentTimeStamp());
      ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }
    NDFilePanel::setNextFileName(folder);
    page->saveAllWhiteBoardImageWithIsInMeetingView(false, false, false, false);
    drain();
    DataMeetingViewController::setTimeStampClock({});
    EXPECT_EQ(meeting->isQuitDataMeeting, c.choiceKept);
    bool saved = false;
    for (const auto& b : model->boardsArray()) {
      if (b->tabId == "T1") saved = b->isSaved;
    }
    EXPECT_EQ(saved, c.choiceKept);
    orbui::SaveWhiteBoardFilePathAlertWindowController::shareInstance()->hide();
  }
  meeting->isQuitDataMeeting = false;
}

}  // namespace review_saving_test
