// Work the window never waits for: a large document's pages inserted and a
// board of 10,000 strokes pictured (switch, save-all) on the worker queues,
// with the real main-queue executor and the pool's threads, while a zero
// timer measures the event loop's longest stall. The document's pages come
// one at a time (a bounded number of bytes between the worker and the
// board); a cancel stops the work and keeps the pages already inserted; a
// broken document says so. The saved board is the same bytes the direct
// render gives.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "base/mainqueueexecutor.h"
#include "base/ndfilepanel.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtc/platform/dispatch.h"
#include "orb/datafolders.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "pdfpages_fixture.h"
#include "wb/whiteboardview.h"
#include "stall_probe.h"
#include "wbactions_fixture.h"
#include "wbqt/boardsurface.h"
#include "whiteboard/window/boardsaves.h"
#include "whiteboard/window/drawingview.h"
#include "whiteboard/window/whiteboardalerts.h"

namespace wbworker_pictures_test {

using orbui::DataMeetingViewController;
using orbui::NDFilePanel;

constexpr int64_t kMiB = 1024 * 1024;
// The event loop's longest stall allowed while the work runs.
constexpr qint64 kStallBoundMs = 50;

int64_t StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size())) * 1024;
  }
  return -1;
}

// The peak resident size starts again from the current one (VmHWM).
bool ResetPeakResident() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (f == nullptr) return false;
  const bool ok = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

// Starts the work at the first turn of a zero timer and turns the event loop
// until done() holds (bounded by `bound` of real time); the longest time
// between two of the timer's turns, in ms (-1 when done() never held).
qint64 LongestStallUntil(const std::function<void()>& start, const std::function<bool()>& done,
                         std::chrono::milliseconds bound) {
  bool started = false;
  const orbuitest::StallRun run = orbuitest::MeasureStalls(
      [&] {
        if (!started) {
          started = true;
          start();
        }
      },
      [&] { return started && done(); }, bound);
  return run.finished ? run.longestMs : -1;
}

class WbWorkerFixture : public wbactionstest::WbActionsFixture {
 protected:
  void TearDown() override {
    EndRealThreads();
    NDFilePanel::resetSeam();
    wbactionstest::WbActionsFixture::TearDown();
  }
  // The queues on the pool's threads and the main queue on Qt's loop, as
  // the program runs them.
  void UseRealThreads() {
    drain();
    mtc::platform::DispatchQueue::setManual(false);
    orbui::installMainQueueExecutor();
    real_ = true;
  }
  void EndRealThreads() {
    if (!real_) return;
    // Nothing of the work may be left on a queue when the mode changes back.
    EXPECT_TRUE(waitFor([] { return DataMeetingViewController::pdfInsertionsAlive() == 0; }, 60'000));
    orbui::removeMainQueueExecutor();
    mtc::platform::DispatchQueue::setManual(true);
    real_ = false;
    drain();
  }
  void StartInsertion(const std::string& path) {
    page->insertImageButton->setChecked(true);
    NDFilePanel::setNextFileName(QString::fromStdString(path));
    page->startInsertImagePanel();
  }
  struct InsertedAt {
    int32_t x, y;
    uint32_t w, h;
  };
  std::vector<InsertedAt> Inserted() const {
    std::vector<InsertedAt> out;
    for (const auto& r : forwarders->RequestsOf("DCSOperInsertPicCmd")) {
      const auto info = r.as<TDCSWbInsertPicOperInfo_Api>(1);
      if (info) out.push_back({info->tPoint.iPosx, info->tPoint.iPosy, info->dwImgwidth, info->dwImgheight});
    }
    return out;
  }
  // A document of `pages` pages of w x h points, each with its number and a
  // few shapes on it.
  std::string WriteLargePdf(const std::string& name, int pages, double w, double h) {
    return WritePdf(name, pages, w, h, [w, h](QPainter& painter, int i) {
      painter.fillRect(QRectF(20, 20, w - 40, 60), QColor(30 + i % 200, 90, 160));
      painter.setPen(QPen(QColor(200, 40, 40), 3));
      for (int k = 0; k < 12; ++k) painter.drawEllipse(QRectF(30 + 25 * k, 120 + (i * 7 + k * 13) % 200, 60, 40));
      painter.drawText(QPointF(40, h - 40), QStringLiteral("page %1").arg(i + 1));
    });
  }

  bool real_ = false;
};

// ---- a large document

class WbWorkerPdfTest : public WbWorkerFixture {
 protected:
  // The document was refused as one that cannot be opened: the message
  // shown, nothing inserted, the last tool back, no work left running.
  void ExpectRefused(orbui::NDShowMessageWindowController* toast) {
    EXPECT_FALSE(page->isInsertingPdf());
    EXPECT_TRUE(Inserted().empty());
    EXPECT_TRUE(toast->isShowMessage());
    EXPECT_EQ(toast->messageText(), QStringLiteral("文档无法打开"));
    EXPECT_FALSE(page->insertImageButton->isChecked());
    EXPECT_TRUE(DataMeetingViewController::lastPdfInsertionStats().failed);
    EXPECT_EQ(DataMeetingViewController::pdfInsertionsAlive(), 0);
  }
};

// 200 pages: the window keeps answering, every page is on the board one
// below the other, the progress and its cancel are shown meanwhile, and no
// more than a few pages' bytes are ever between the worker and the board.
TEST_F(WbWorkerPdfTest, TwoHundredPagesGoInWhileTheWindowAnswersAndLittleIsHeldAtOnce) {
  constexpr int kPages = 200;
  constexpr double kW = 420, kH = 595;  // A5 at 72 dpi
  JoinT1();
  const std::string path = WriteLargePdf("large.pdf", kPages, kW, kH);
  UseRealThreads();
  // The floor: the loop's longest stall with nothing but the probe, for a second.
  QElapsedTimer floorClock;
  floorClock.start();
  const qint64 floor = LongestStallUntil([] {}, [&] { return floorClock.elapsed() >= 1000; }, std::chrono::seconds(5));
  const int64_t residentBefore = StatusBytes("VmRSS");
  const bool peakKnown = ResetPeakResident();
  bool progressSeen = false;
  bool begun = false;  // the panel's answer comes through the event loop
  QElapsedTimer took;
  took.start();
  const qint64 stall = LongestStallUntil(
      [&] { StartInsertion(path); },
      [&] {
        if (auto* view = find<QWidget>(QStringLiteral("pdfProgressView")); view != nullptr && view->isVisible()) {
          auto* cancel = find<QPushButton>(QStringLiteral("pdfCancelButton"));
          progressSeen = progressSeen || (cancel != nullptr && cancel->isVisible());
        }
        begun = begun || page->isInsertingPdf();
        return begun && !page->isInsertingPdf();
      },
      std::chrono::minutes(4));
  const qint64 elapsed = took.elapsed();
  const int64_t peak = StatusBytes("VmHWM");
  const int64_t residentAfter = StatusBytes("VmRSS");
  ASSERT_GE(stall, 0) << "the insertion did not end";
  EXPECT_LT(stall, kStallBoundMs);
  EXPECT_TRUE(progressSeen);

  const std::vector<InsertedAt> inserted = Inserted();
  ASSERT_EQ(inserted.size(), size_t(kPages));
  for (int i = 0; i < kPages; ++i) {
    EXPECT_EQ(inserted[size_t(i)].x, 100) << i;
    EXPECT_EQ(inserted[size_t(i)].y, int32_t((kH + 10) * i + 100)) << i;
    EXPECT_EQ(inserted[size_t(i)].w, uint32_t(kW)) << i;
    EXPECT_EQ(inserted[size_t(i)].h, uint32_t(kH)) << i;
  }
  EXPECT_FALSE(page->insertImageButton->isChecked());
  EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingDragImage);
  EXPECT_FALSE(find<QWidget>(QStringLiteral("pdfProgressView"))->isVisible());

  const DataMeetingViewController::PdfInsertionStats stats = DataMeetingViewController::lastPdfInsertionStats();
  EXPECT_EQ(stats.pages, kPages);
  EXPECT_EQ(stats.rendered, kPages);
  EXPECT_EQ(stats.inserted, kPages);
  // One page being made and two on their way at most.
  ASSERT_GT(stats.peakPageBytes, 0);
  EXPECT_LE(stats.peakBytesInFlight, 3 * stats.peakPageBytes);
  std::printf("[ figures ] the loop alone: longest stall %lld ms\n", static_cast<long long>(floor));
  std::printf("[ figures ] %d pages of %.0f x %.0f: %lld ms, longest stall %lld ms, at most %.2f MiB between the "
              "worker and the board (one page %.2f MiB); resident +%.1f MiB at the peak, +%.1f MiB after "
              "(the board's own pictures)%s\n",
              kPages, kW, kH, static_cast<long long>(elapsed), static_cast<long long>(stall),
              double(stats.peakBytesInFlight) / kMiB, double(stats.peakPageBytes) / kMiB,
              double(peak - residentBefore) / kMiB, double(residentAfter - residentBefore) / kMiB,
              peakKnown ? "" : " (peak unknown)");
  EndRealThreads();
}

// A cancel midway: no page after the one being made, the pages already on
// the board stay (they went to the others too), nothing of the work is left.
TEST_F(WbWorkerPdfTest, ACancelMidwayStopsTheWorkAndKeepsThePagesInserted) {
  constexpr int kPages = 200;
  JoinT1();
  const std::string path = WriteLargePdf("cancel.pdf", kPages, 420, 595);
  UseRealThreads();
  StartInsertion(path);
  ASSERT_TRUE(waitFor([&] { return Inserted().size() >= 3; }, 60'000));
  ASSERT_TRUE(page->isInsertingPdf());
  auto* cancel = find<QPushButton>(QStringLiteral("pdfCancelButton"));
  ASSERT_NE(cancel, nullptr);
  ASSERT_TRUE(cancel->isVisible());
  cancel->click();
  const size_t atCancel = Inserted().size();
  EXPECT_FALSE(page->isInsertingPdf());
  EXPECT_FALSE(find<QWidget>(QStringLiteral("pdfProgressView"))->isVisible());
  // The worker stops and lets go of the document.
  ASSERT_TRUE(waitFor([] { return DataMeetingViewController::pdfInsertionsAlive() == 0; }, 60'000));
  drain();
  EXPECT_EQ(Inserted().size(), atCancel);
  EXPECT_LT(atCancel, size_t(kPages));
  // A file for every page on the board, none for a page dropped.
  EXPECT_EQ(size_t(QDir(QString::fromStdString(model->downloadPath())).entryList(QDir::Files).size()), atCancel);
  const DataMeetingViewController::PdfInsertionStats stats = DataMeetingViewController::lastPdfInsertionStats();
  EXPECT_TRUE(stats.cancelled);
  EXPECT_EQ(size_t(stats.inserted), atCancel);
  EXPECT_LE(stats.rendered, int(atCancel) + 3);
  // Some pages are on the board: the tool is as after an insertion.
  EXPECT_FALSE(page->insertImageButton->isChecked());
  EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingDragImage);
  EndRealThreads();

  // A new document goes in afterwards as usual.
  forwarders->Clear();
  StartInsertion(WriteLargePdf("after.pdf", 2, 200, 100));
  drain();
  EXPECT_EQ(Inserted().size(), 2u);
}

// A document that cannot be opened says so; nothing is inserted and the
// last tool is back.
TEST_F(WbWorkerPdfTest, ABrokenDocumentSaysSoAndInsertsNothing) {
  JoinT1();
  QFile whole(QString::fromStdString(WriteLargePdf("whole.pdf", 3, 200, 100)));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  struct Case {
    const char* what;
    std::string content;
  };
  const Case cases[] = {
      {"a header and nothing else", "%PDF-1.7\n"},
      {"a header and noise", "%PDF-1.4\n" + std::string(4096, 'x')},
      {"the first part of a document", bytes.left(bytes.size() / 3).toStdString()},
  };
  auto* toast = orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    toast->dismissNow();
    forwarders->Clear();
    StartInsertion(WriteBytes("broken" + std::to_string(n++) + ".pdf", c.content));
    drain();
    ExpectRefused(toast);
  }
  toast->dismissNow();
}

// Without the PDF pages module beside the program a document says what an
// unreadable one says; nothing is inserted, nothing is left of the work,
// and the next document (the module there again) goes in.
TEST_F(WbWorkerPdfTest, WithoutTheModuleADocumentSaysItCannotBeOpened) {
  JoinT1();
  const std::string path = WriteLargePdf("nomodule.pdf", 3, 200, 100);
  const QString empty = QDir(QString::fromStdString(Home())).filePath(QStringLiteral("nomodule"));
  ASSERT_TRUE(QDir().mkpath(empty));
  auto* toast = orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
  toast->dismissNow();
  {
    orbuitest::ScopedPdfPagesFolder scoped(empty);
    StartInsertion(path);
    drain();
  }
  ExpectRefused(toast);
  toast->dismissNow();

  StartInsertion(path);
  drain();
  EXPECT_EQ(Inserted().size(), 3u);
  EXPECT_FALSE(DataMeetingViewController::lastPdfInsertionStats().failed);
}

// ---- a board of 10,000 strokes

class WbWorkerBoardTest : public WbWorkerFixture {
 protected:
  // Pencil strokes of 40 points (every 50th a rectangle erase) and a
  // picture under them, on the visible board and on the tab's hidden one.
  void FillBoard(const std::string& tab, int strokes) {
    const QString picturePath = QString::fromStdString(WritePng("under.png", 300, 200, QColor(0xE0, 0xF0, 0xFF)));
    std::mt19937 rng(20270102);
    std::uniform_real_distribution<double> step(-6, 6), x(0, 1000), y(0, 600);
    std::uniform_int_distribution<int> width(1, 6);
    std::vector<orb::OperationPtr> ops;
    auto picture = std::make_shared<orb::ImageOperateData>();
    picture->tabId = tab;
    picture->operateType = orb::kWbPicture;
    picture->beginPoint = {100, 60};
    picture->width = 800;
    picture->height = 500;
    picture->imageName = picturePath.toStdString();
    picture->entityId = "picture";
    ops.push_back(picture);
    for (int i = 0; i < strokes; ++i) {
      if (i % 50 == 49) {
        auto erase = std::make_shared<orb::LineOperateData>();
        erase->tabId = tab;
        erase->operateType = orb::kWbRectangleErase;
        erase->beginPoint = {x(rng), y(rng)};
        erase->endPoint = {erase->beginPoint.x + 40, erase->beginPoint.y + 30};
        ops.push_back(erase);
        continue;
      }
      auto stroke = std::make_shared<orb::CurveOperateData>();
      stroke->tabId = tab;
      stroke->operateType = orb::kWbPencil;
      std::vector<orb::BoardPoint> points;
      double px = x(rng), py = y(rng);
      for (int k = 0; k < 40; ++k) {
        points.push_back({px, py});
        px = std::clamp(px + step(rng), 0.0, 1000.0);
        py = std::clamp(py + step(rng), 0.0, 600.0);
      }
      stroke->pointsArray = orb::PointList(points);
      stroke->lineWidth = uint32_t(width(rng));
      stroke->color = 0xFF000000u | (uint32_t(rng()) & 0xFFFFFFu);
      stroke->entityId = "s" + std::to_string(i);
      stroke->isFinished = true;
      ops.push_back(stroke);
    }
    for (const orb::OperationPtr& op : ops) {
      page->whiteBoardView()->drawOperation(op);
      page->perTabView(tab)->drawOperation(op);
    }
    ASSERT_EQ(page->perTabView(tab)->getPictureViewArrayCount(), 1);
    ASSERT_GE(page->perTabView(tab)->getBoardOperationCount(), strokes * 9 / 10);
  }
  // The board rendered directly, as the pictures were made before.
  std::vector<uint8_t> DirectRender(const std::string& tab) const {
    const QSize size = page->boardSize();
    return wb::BoardSurface::renderPng(*page->perTabView(tab), size.width(), size.height(), 1, true);
  }
  std::vector<uint8_t> ImageData(const std::string& tab) const {
    for (const auto& b : model->boardsArray()) {
      if (b->tabId == tab) return b->imageData;
    }
    return {};
  }
  // The files of the automatic saves, each as "<folder>/<file>".
  static QStringList WhiteboardFiles() {
    const QDir root(QString::fromStdString(orb::DataFolders::getDataMeetingPathAndSaveWhiteboardFilePath()));
    QStringList out;
    for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
      for (const QString& file : QDir(root.filePath(folder)).entryList(QDir::Files, QDir::Name)) {
        out << folder + "/" + file;
      }
    }
    return out;
  }
  static std::vector<uint8_t> WhiteboardFileBytes(const QString& name) {
    QFile file(QDir(QString::fromStdString(orb::DataFolders::getDataMeetingPathAndSaveWhiteboardFilePath()))
                   .filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  // The saved notice's path, relative to the whiteboard folder (empty: another one).
  static QString SavedNoticeFile() {
    const QString root = QString::fromStdString(orb::DataFolders::getDataMeetingPathAndSaveWhiteboardFilePath()) + "/";
    const QString detail = orbui::SaveWhiteBoardFilePathAlertViewController::shareInstance()->detailString;
    return detail.startsWith(root) ? detail.mid(root.size()) : QString();
  }
  // T1 current with 10,000 strokes on it, T2 with a peer's line (not yet on its hidden board).
  void ALargeBoardAndASmallOne() {
    JoinWithBoards({dmtest::Board("T1", 1), dmtest::Board("T2", 2)});
    GrantRights();
    FeedLine(dmtest::Header{"T2"}, "L2", dmtest::Px(10, 10), dmtest::Px(200, 120));
    drain();
    ASSERT_NO_FATAL_FAILURE(FillBoard("T1", 10'000));
  }
  // The files the boards' pictures go to, by the board's number, in the list's order.
  std::vector<uint32_t> BoardNumbers() const {
    std::vector<uint32_t> out;
    for (const auto& b : model->boardsArray()) out.push_back(b->anonyId);
    return out;
  }
};

TEST_F(WbWorkerBoardTest, TenThousandStrokesAreSwitchedFromAndSavedWhileTheWindowAnswers) {
  JoinWithBoards({dmtest::Board("T1", 1), dmtest::Board("T2", 2)});
  GrantRights();
  ASSERT_NO_FATAL_FAILURE(FillBoard("T1", 10'000));
  QElapsedTimer direct;
  direct.start();
  const std::vector<uint8_t> expected = DirectRender("T1");
  const qint64 directMs = direct.elapsed();
  ASSERT_FALSE(expected.empty());
  // What the main thread now pays: the board's paint recorded.
  QElapsedTimer recordClock;
  recordClock.start();
  const size_t calls = wb::BoardSurface::record(*page->perTabView("T1"))->calls();
  const double recordMs = double(recordClock.nsecsElapsed()) / 1e6;
  EXPECT_GT(calls, 10'000u);
  UseRealThreads();

  // Leaving the board: its picture is made off the main thread.
  QElapsedTimer took;
  took.start();
  const qint64 switchStall = LongestStallUntil([&] { page->updatefullScreenImageByTabId("T1"); },
                                               [&] { return !ImageData("T1").empty(); }, std::chrono::minutes(2));
  const qint64 switchMs = took.elapsed();
  ASSERT_GE(switchStall, 0) << "no picture came";
  EXPECT_LT(switchStall, kStallBoundMs);
  EXPECT_EQ(ImageData("T1"), expected);

  // The meeting window's save of the current board through its panel.
  const QString single = QDir(NDFilePanel::desktopFolder()).filePath(QStringLiteral("single.png"));
  NDFilePanel::setNextFileName(single);
  took.restart();
  const qint64 singleStall = LongestStallUntil(
      [&] {
        orbui::MeetingViewController::shareInstance()->saveWhiteBoardImageWithName(QStringLiteral("single"), true,
                                                                                    false, false);
      },
      [&] { return QFile::exists(single); }, std::chrono::minutes(2));
  const qint64 singleMs = took.elapsed();
  ASSERT_GE(singleStall, 0) << "nothing was saved";
  EXPECT_LT(singleStall, kStallBoundMs);
  {
    QFile file(single);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
  }

  // Save-all: the files are written once the pictures are there.
  const QString folder = QDir(NDFilePanel::desktopFolder()).filePath(QStringLiteral("boards"));
  ASSERT_TRUE(QDir().mkpath(folder));
  NDFilePanel::setNextFileName(folder);
  took.restart();
  const qint64 saveStall = LongestStallUntil(
      [&] { page->saveAllWhiteBoardImageWithIsInMeetingView(false, false, false, false); },
      [&] { return !QDir(folder).entryList(QDir::Files).isEmpty(); }, std::chrono::minutes(2));
  const qint64 saveMs = took.elapsed();
  ASSERT_GE(saveStall, 0) << "nothing was saved";
  EXPECT_LT(saveStall, kStallBoundMs);
  const QStringList files = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);  // the empty board T2 has no file
  QFile saved(QDir(folder).filePath(files.front()));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
  EXPECT_TRUE(model->boardsArray().front()->isSaved);
  std::printf("[ figures ] 10,000 strokes: the direct render %lld ms on the main thread, a whole recording %.1f ms (taken in slices of 4 ms); "
              "switch %lld ms with the longest stall %lld ms; the meeting window's save %lld ms with the longest stall "
              "%lld ms; save-all %lld ms with the longest stall %lld ms\n",
              static_cast<long long>(directMs), recordMs, static_cast<long long>(switchMs),
              static_cast<long long>(switchStall), static_cast<long long>(singleMs),
              static_cast<long long>(singleStall), static_cast<long long>(saveMs),
              static_cast<long long>(saveStall));
  EndRealThreads();
}

// The meeting's end saves the boards by itself, then the data conference's
// window closes and its page is cleared: the board's paint is recorded a
// slice a turn, its picture made and its file written on the pictures'
// queue; the file is the picture the board renders, with the name and the
// notice of before.
TEST_F(WbWorkerBoardTest, TenThousandStrokesAreSavedAtTheMeetingsEndWhileTheWindowAnswers) {
  ASSERT_NO_FATAL_FAILURE(ALargeBoardAndASmallOne());
  // The large board's picture as it was saved before.
  const std::vector<uint8_t> large = DirectRender("T1");
  ASSERT_FALSE(large.empty());
  const std::vector<uint32_t> numbers = BoardNumbers();
  ASSERT_EQ(numbers.size(), 2u);
  ASSERT_TRUE(WhiteboardFiles().isEmpty());
  const std::string meetingName = model->meetingName();
  orbui::MeetingViewController* meeting = orbui::MeetingViewController::shareInstance();
  UseRealThreads();
  QElapsedTimer took;
  took.start();
  const qint64 stall = LongestStallUntil(
      [&] {
        // As the meeting view's close runs them: the page is cleared once
        // the boards are recorded.
        meeting->saveWhiteBoardImageByCloseMeeting([meeting] { meeting->deallocDataMeetingView(); });
      },
      [&] {
        const QStringList files = WhiteboardFiles();
        return files.size() == 2 && !SavedNoticeFile().isEmpty();
      },
      std::chrono::minutes(2));
  const qint64 saveMs = took.elapsed();
  ASSERT_GE(stall, 0) << "nothing was saved";
  EXPECT_LT(stall, kStallBoundMs);
  const QStringList files = WhiteboardFiles();
  ASSERT_EQ(files.size(), 2);
  const QString folder = files[0].section('/', 0, 0);
  const QString stamp = folder.right(14);
  EXPECT_EQ(folder.toStdString(), orbui::MeetingViewController::whiteboardFolderName(meetingName, stamp.toStdString()));
  auto fileOf = [&](uint32_t number) {
    return folder + QStringLiteral("/白板") + QString::number(number) + stamp + QStringLiteral(".png");
  };
  EXPECT_EQ(files, (QStringList{fileOf(1), fileOf(2)}));
  // The notice names the list's last board's file.
  EXPECT_EQ(SavedNoticeFile(), fileOf(numbers.back()));
  EXPECT_FALSE(window->isVisible());
  std::printf("[ figures ] 10,000 strokes saved at the meeting's end: %lld ms, the longest stall %lld ms\n",
              static_cast<long long>(saveMs), static_cast<long long>(stall));
  EndRealThreads();
  // The pictures as they were saved before: the large board as it was, the
  // small one brought up to its page (made again in a new window).
  EXPECT_EQ(WhiteboardFileBytes(fileOf(1)), large);
  NewDataMeetingWindow();
  JoinWithBoards({dmtest::Board("T1", 1), dmtest::Board("T2", 2)});
  FeedLine(dmtest::Header{"T2"}, "L2", dmtest::Px(10, 10), dmtest::Px(200, 120));
  drain();
  const std::vector<uint8_t> small = page->getWhiteBoardImageDataByTabId("T2");
  ASSERT_FALSE(small.empty());
  EXPECT_EQ(WhiteboardFileBytes(fileOf(2)), small);
}

// The page cleared right after the save began (its recording ends at once)
// and then gone: the application's end waits for the save under way, and
// the files are there once the wait returns, without another turn of the
// event loop; the notice follows on the main queue.
TEST_F(WbWorkerBoardTest, TheApplicationsEndWaitsForTheMeetingsEndSaveWithThePageGone) {
  ASSERT_NO_FATAL_FAILURE(ALargeBoardAndASmallOne());
  const std::vector<uint8_t> large = DirectRender("T1");
  orbui::MeetingViewController* meeting = orbui::MeetingViewController::shareInstance();
  UseRealThreads();
  EXPECT_TRUE(orbui::boardsaves::waitUntilDone(std::chrono::milliseconds(0)));
  meeting->saveWhiteBoardImageByCloseMeeting();
  meeting->deallocDataMeetingView();
  // The page and its window go, as at the application's end.
  window->hide();
  orbui::OrbMacWindowController::releaseInstance<orbui::DataMeeingWindowController>();
  orbui::OrbViewController::releaseInstance<orbui::DataMeetingViewController>();
  window = nullptr;
  page = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(orbui::OrbViewController::registeredInstance<DataMeetingViewController>(), nullptr);
  QElapsedTimer took;
  took.start();
  const bool ended = orbui::boardsaves::waitUntilDone(std::chrono::minutes(1));
  const qint64 waitedMs = took.elapsed();
  ASSERT_TRUE(ended);
  EXPECT_EQ(orbui::boardsaves::inProgress(), 0);
  const QStringList files = WhiteboardFiles();
  ASSERT_EQ(files.size(), 2) << files.join(',').toStdString();
  EXPECT_EQ(WhiteboardFileBytes(files[0]), large);
  EXPECT_TRUE(waitFor([] { return !SavedNoticeFile().isEmpty(); }, 30'000));
  std::printf("[ figures ] the end's wait for the save under way: %lld ms\n", static_cast<long long>(waitedMs));
  EndRealThreads();
}

// The wait is bounded: a save that does not end holds the end for the bound
// only, and counts as under way until it ends.
TEST_F(WbWorkerBoardTest, TheWaitForASaveUnderWayIsBounded) {
  UseRealThreads();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  orbui::boardsaves::run([released] { released.wait(); });
  EXPECT_EQ(orbui::boardsaves::inProgress(), 1);
  QElapsedTimer took;
  took.start();
  EXPECT_FALSE(orbui::boardsaves::waitUntilDone(std::chrono::milliseconds(100)));
  EXPECT_GE(took.elapsed(), 100);
  EXPECT_EQ(orbui::boardsaves::inProgress(), 1);
  release.set_value();
  EXPECT_TRUE(orbui::boardsaves::waitUntilDone(std::chrono::seconds(30)));
  EXPECT_EQ(orbui::boardsaves::inProgress(), 0);
  EndRealThreads();
}

// The recording replayed elsewhere paints exactly what the board paints:
// strokes, erases, a picture, a transformed board, an empty one.
TEST_F(WbWorkerBoardTest, ARecordedBoardRendersTheSameBytesAsTheBoard) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  const QSize size = page->boardSize();
  wb::WhiteBoardView* view = page->perTabView("T1");
  ASSERT_NE(view, nullptr);
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    const auto recording = wb::BoardSurface::record(*view);
    EXPECT_EQ(wb::BoardSurface::renderPng(*recording, size.width(), size.height(), 1, true),
              wb::BoardSurface::renderPng(*view, size.width(), size.height(), 1, true));
    EXPECT_EQ(wb::BoardSurface::renderPng(*recording, size.width(), size.height(), 2, false),
              wb::BoardSurface::renderPng(*view, size.width(), size.height(), 2, false));
  };
  check("an empty board");
  ASSERT_NO_FATAL_FAILURE(FillBoard("T1", 600));
  check("strokes, erases and a picture");
  view->zoomAllContents(1.5, true);
  check("zoomed");
  // Recorded, then the board changes: the recording keeps what it saw.
  const auto before = wb::BoardSurface::record(*view);
  const std::vector<uint8_t> beforeBytes = wb::BoardSurface::renderPng(*view, size.width(), size.height(), 1, true);
  view->clearBoardView();
  EXPECT_EQ(wb::BoardSurface::renderPng(*before, size.width(), size.height(), 1, true), beforeBytes);
}

// The board recorded a slice of paths at a time, with strokes added between
// the slices, paints what the whole board paints at the end.
TEST_F(WbWorkerBoardTest, ABoardRecordedInSlicesPaintsTheWholeBoard) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  const QSize size = page->boardSize();
  ASSERT_NO_FATAL_FAILURE(FillBoard("T1", 300));
  wb::WhiteBoardView* view = page->perTabView("T1");
  auto recording = std::make_shared<wb::BoardRecording>();
  view->paintHead(*recording);
  size_t next = 0;
  for (int slice = 0; slice < 5; ++slice) {
    const size_t end = std::min(view->pathCount(), next + 97);
    view->paintPathRange(*recording, next, end);
    next = end;
    // A peer's stroke meanwhile: appended at the end.
    auto stroke = std::make_shared<orb::CurveOperateData>();
    stroke->tabId = "T1";
    stroke->operateType = orb::kWbPencil;
    stroke->pointsArray = orb::PointList(std::vector<orb::BoardPoint>{{10.0 + slice, 10}, {400, 300.0 + slice}});
    stroke->lineWidth = 5;
    stroke->color = 0xFF00AA00u;
    stroke->entityId = "late" + std::to_string(slice);
    stroke->isFinished = true;
    view->drawOperation(stroke);
  }
  view->paintPathRange(*recording, next, view->pathCount());
  view->paintTail(*recording);
  EXPECT_EQ(wb::BoardSurface::renderPng(*recording, size.width(), size.height(), 1, true),
            wb::BoardSurface::renderPng(*view, size.width(), size.height(), 1, true));
}

// A board reshaped while its picture is being recorded (a zoom between the
// slices) is recorded afresh: the picture is the board as it ends up.
TEST_F(WbWorkerBoardTest, ABoardZoomedWhileItIsRecordedIsPicturedAsItEndsUp) {
  JoinWithBoards({dmtest::Board("T1", 1), dmtest::Board("T2", 2)});
  // Large enough that the first slice (a few milliseconds) cannot take it all.
  ASSERT_NO_FATAL_FAILURE(FillBoard("T1", 20'000));
  page->updatefullScreenImageByTabId("T1");
  // Before the next turn of the main queue: the board changes under the recording.
  page->perTabView("T1")->zoomAllContents(0.5, true);
  drain();
  EXPECT_EQ(ImageData("T1"), DirectRender("T1"));
}

}  // namespace wbworker_pictures_test
