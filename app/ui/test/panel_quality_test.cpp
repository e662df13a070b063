// The quality monitor in the meeting window on the real meeting model: the
// statistics passes given to the model as the bridge gives them (and the
// receive rows as the model's block hands them on), the rows, heights and
// totals on the widgets, the window it sizes, the machine's figures from
// the /proc texts (a fixed set, and the kernel's own), the close button and
// the wheel. Golden: the panel with 5 send and 5 receive rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "golden.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/statistablecell.h"
#include "mtrtcmphost/rtchelper_api.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orbuitest {
namespace panelqualitytest {

using orbui::QualityMonitorViewController;
using orbui::StatisTableCell;

// The kernel's files as a fixed text: two processors, 15 % busy over the
// second between two reads; the process's own line; the memory.
class FixedProcFiles : public orbui::qualityproc::Source {
 public:
  std::string read(orbui::qualityproc::File file) override {
    switch (file) {
      case orbui::qualityproc::File::kStat:
        return (statReads++ % 2 == 0) ? "cpu  100 0 50 800 50 0 0 0 0 0\ncpu0 1 2 3 4\ncpu1 1 2 3 4\n"
                                      : "cpu  200 0 100 1550 150 0 0 0 0 0\ncpu0 1 2 3 4\ncpu1 1 2 3 4\n";
      case orbui::qualityproc::File::kSelfStat:
        return "4242 (orb) S 1 2 3 0 -1 0 0 0 0 0 30 20 0 0 20 0 8 0 100 123456 2560 0\n";
      case orbui::qualityproc::File::kMeminfo:
        return "MemTotal:       16318480 kB\nMemFree:  1000 kB\nMemAvailable:    8159240 kB\n";
    }
    return {};
  }
  uint64_t pageSize() override { return 4096; }
  int statReads = 0;
};

mtrtcmphost::RtcStatsData Video(int64_t bitrate, uint32_t width = 1280, uint32_t height = 720) {
  mtrtcmphost::RtcStatsData s;
  s.trackId = "v" + std::to_string(bitrate);
  s.mediaType = 1;
  s.protocol = "H264";
  s.bitrate = bitrate;
  s.frameWidth = width;
  s.frameHeigth = height;
  s.frameRate = 30;
  s.frameCount = 900;
  s.realTimePackageLostPercent = 0.0537L;
  s.roundTripTime = 0.0456;
  s.jitter = 0.012;
  s.packageLost = 7;
  return s;
}

mtrtcmphost::RtcStatsData Audio(int64_t bitrate) {
  mtrtcmphost::RtcStatsData s;
  s.trackId = "a" + std::to_string(bitrate);
  s.mediaType = 0;
  s.protocol = "opus";
  s.bitrate = bitrate;
  s.realTimePackageLostPercent = -1;
  s.roundTripTime = -1;
  s.jitter = -1;
  s.packageLost = -1;
  return s;
}

class PanelQualityTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    orbui::qualityproc::setSourceForTesting(&proc);
    SetUpMeetingPage();
    if (HasFatalFailure()) return;
    OpenMeeting();
    if (HasFatalFailure()) return;
    quality = view->qualityMonitorViewController;
    ASSERT_NE(quality, nullptr);
  }
  void TearDown() override {
    if (view != nullptr && view->isQualityMonitorViewShow) view->closeQualityMonitorView();
    drain();
    TearDownMeetingPage();
    orbui::qualityproc::setSourceForTesting(nullptr);
  }
  // The statistics button of the meeting view.
  void OpenPanel() {
    ASSERT_TRUE(click(QStringLiteral("qualityMonitorButton")));
    ASSERT_TRUE(view->isQualityMonitorViewShow);
    ASSERT_EQ(quality->window(), Extend());
  }
  orbui::MeetingExtendWindowController* Extend() { return view->meetingExtendNsPanel; }
  // A statistics pass of the type, as the bridge reports it to the model.
  void Pass(const std::vector<mtrtcmphost::RtcStatsData>& rows, int32_t type) {
    ASSERT_TRUE(rtc->Bridge()->statisticWithDataArray(*rtc, &rows, type));
    drain();
  }
  // The receive rows as the model's block hands them on (named after the
  // tiles).
  void Received(const std::vector<std::pair<std::string, mtrtcmphost::RtcStatsData>>& rows) {
    std::vector<orb::RtcStatsDetailDataPtr> list;
    for (const auto& [name, data] : rows) {
      auto entry = std::make_shared<orb::RtcStatsDetailData>();
      entry->setName(name);
      entry->setRtcStatsData(std::make_shared<const mtrtcmphost::RtcStatsData>(data));
      list.push_back(entry);
    }
    const auto block = model->statsDataUpdateBlock();
    ASSERT_TRUE(static_cast<bool>(block));
    block(list, 1);
    drain();
  }
  StatisTableCell* Row(QWidget* table, int row) {
    return table->findChild<StatisTableCell*>(QStringLiteral("StatisTableCell%1").arg(row), Qt::FindDirectChildrenOnly);
  }
  std::vector<QString> Texts(QWidget* table, int row) {
    StatisTableCell* cell = Row(table, row);
    std::vector<QString> texts;
    if (cell == nullptr) return texts;
    const bool send = table == quality->sendStatsTableView;
    for (QLabel* label : send ? cell->sendLabels() : cell->recvLabels()) texts.push_back(label->text());
    return texts;
  }
  int ShownRows(QWidget* table) {
    int n = 0;
    for (StatisTableCell* cell : table->findChildren<StatisTableCell*>(QString(), Qt::FindDirectChildrenOnly)) {
      n += cell->isVisibleTo(table) ? 1 : 0;
    }
    return n;
  }
  // Three encodings of the main stream, one sharing row, four received
  // streams (two of them audio).
  void FiveAndFive() {
    Pass({Audio(48), Video(1500)}, 0);
    Pass({Video(900)}, 2);
    Pass({Video(1200), Video(600, 640, 360), Video(300, 320, 180)}, 3);
    Pass({Video(900, 1920, 1080)}, 4);
    Received({{"terminal 2", Video(1100)},
              {"terminal 2", Audio(40)},
              {"terminal 3", Video(700, 640, 360)},
              {"混音", Audio(32)}});
  }

  FixedProcFiles proc;
  QualityMonitorViewController* quality = nullptr;
};

// ---- heights

TEST_F(PanelQualityTest, RightAfterOpeningOneHeaderRowEach) {
  EXPECT_EQ(orbui::QualityMonitorWindowController::shareInstance()->objectName(),
            QStringLiteral("QualityMonitorWindowController"));
  OpenPanel();
  EXPECT_EQ(quality->sendStatsNumber(), 1u);
  EXPECT_EQ(quality->recvStatsNumber(), 1u);
  EXPECT_EQ(quality->scrollViewHeightConstraint, 366);
  EXPECT_EQ(quality->documentView()->size(), QSize(952, 366));
  EXPECT_EQ(ShownRows(quality->sendStatsTableView), 1);
  EXPECT_EQ(ShownRows(quality->recvStatsTableView), 1);
  EXPECT_EQ(Row(quality->sendStatsTableView, 0)->height(), 32);
  // The meeting view frames its panel at 544; the first pass with no stream
  // brings it to 430.
  EXPECT_EQ(Extend()->height(), 544);
  Pass({}, 1);
  EXPECT_EQ(quality->windowHeight(), 430);
  EXPECT_EQ(Extend()->size(), QSize(984, 430));
  EXPECT_EQ(quality->scrollView->height(), 366);
}

TEST_F(PanelQualityTest, TheHeightsOfThePanelFollowTheRows) {
  struct Row {
    const char* what;
    int mainRtp;
    int received;
    int panel;
    int scroll;
    int content;
  };
  const Row rows[] = {
      {"one encoding, nothing received", 1, 0, 463, 399, 399},
      {"nothing at all", 0, 0, 430, 366, 366},
      {"three encodings, three received", 3, 3, 544, 478, 564},
  };
  OpenPanel();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    quality->clearQualityMonitorData();
    std::vector<mtrtcmphost::RtcStatsData> main;
    for (int i = 0; i < row.mainRtp; ++i) main.push_back(Video(100 + i));
    std::vector<std::pair<std::string, mtrtcmphost::RtcStatsData>> received;
    for (int i = 0; i < row.received; ++i) received.push_back({"t" + std::to_string(i), Video(50 + i)});
    if (!main.empty()) Pass(main, 3);
    Received(received);
    EXPECT_EQ(quality->windowHeight(), row.panel);
    EXPECT_EQ(Extend()->size(), QSize(984, row.panel));
    EXPECT_EQ(quality->scrollView->height(), row.scroll);
    EXPECT_EQ(quality->documentView()->size(), QSize(952, row.content));
    EXPECT_EQ(quality->sendStatisScrollView->height(), (row.mainRtp + 1) * 33);
    EXPECT_EQ(quality->recvStatisScrollView->height(), (row.received + 1) * 33);
  }
}

TEST_F(PanelQualityTest, FiveAndFiveRows) {
  OpenPanel();
  FiveAndFive();
  EXPECT_EQ(quality->sendStatsNumber(), 5u);
  EXPECT_EQ(quality->recvStatsNumber(), 5u);
  EXPECT_EQ(Extend()->size(), QSize(984, 544));
  EXPECT_EQ(quality->scrollView->height(), 478);
  EXPECT_EQ(quality->documentView()->size(), QSize(952, 630));
  EXPECT_EQ(ShownRows(quality->sendStatsTableView), 5);
  EXPECT_EQ(ShownRows(quality->recvStatsTableView), 5);
  // The send rows: the encodings, then the sharing row.
  EXPECT_EQ(Texts(quality->sendStatsTableView, 0),
            (std::vector<QString>{"本地", "音频协议", "视频协议", "分辨率", "帧率(fps)", "码率(kbps)", "丢包(%)",
                                  "延时(ms)", "抖动(ms)"}));
  EXPECT_EQ(Texts(quality->sendStatsTableView, 1),
            (std::vector<QString>{"第一路", "opus", "H264", "1280*720", "30 fps", "1200 kbps", "5", "45ms", "12ms"}));
  EXPECT_EQ(Texts(quality->sendStatsTableView, 2)[0], QStringLiteral("第二路"));
  EXPECT_EQ(Texts(quality->sendStatsTableView, 3)[0], QStringLiteral("第三路"));
  EXPECT_EQ(Texts(quality->sendStatsTableView, 4),
            (std::vector<QString>{"共享", "--", "H264", "1920*1080", "30 fps", "900 kbps", "5", "45ms", "12ms"}));
  // The receive rows: video and audio.
  EXPECT_EQ(Texts(quality->recvStatsTableView, 1),
            (std::vector<QString>{"terminal 2", "视频", "H264", "1280*720", "30", "1100", "900", "5", "7"}));
  EXPECT_EQ(Texts(quality->recvStatsTableView, 2),
            (std::vector<QString>{"terminal 2", "音频", "opus", "--", "--", "40", "--", "--", "--"}));
  // The send total takes the sharing send stream (type 2) too.
  EXPECT_EQ(quality->sendTotalBitrateLabel->text(), QStringLiteral("发送统计    总码率2448kbps"));
  EXPECT_EQ(quality->recvTotalBitrateLabel->text(), QStringLiteral("接收统计    总码率1872kbps"));
  // The header and data backgrounds.
  EXPECT_TRUE(Row(quality->sendStatsTableView, 0)->titleBackground->isVisibleTo(quality));
  EXPECT_FALSE(Row(quality->sendStatsTableView, 1)->titleBackground->isVisibleTo(quality));
  EXPECT_TRUE(Row(quality->recvStatsTableView, 1)->dataBackground->isVisibleTo(quality));
  EXPECT_FALSE(Row(quality->recvStatsTableView, 1)->sendTableCellView->isVisibleTo(quality));
  advance(1000);
  expectMatchesGolden(quality, "panel_quality_5x5");
}

TEST_F(PanelQualityTest, AFourthEncodingIsTheThirdChannelToo) {
  OpenPanel();
  Pass({Video(1), Video(2), Video(3), Video(4)}, 3);
  const char* channels[] = {"第一路", "第二路", "第三路", "第三路"};
  for (int row = 1; row <= 4; ++row) {
    EXPECT_EQ(Texts(quality->sendStatsTableView, row)[0], QString::fromUtf8(channels[row - 1])) << row;
  }
}

// A stream's first report has no rate yet: a table shows its streams once
// they have figures, never rows of 0 kbps under a total that has one; a
// stream at 0 later (its figures seen) stays listed.
TEST_F(PanelQualityTest, TheRowsShowOnceTheirStreamsHaveFigures) {
  OpenPanel();
  Pass({Audio(48), Video(6128)}, 0);
  Pass({Video(0), Video(0, 640, 360)}, 3);
  Received({{"terminal 2", Video(0)}, {"混音", Audio(0)}});
  EXPECT_EQ(quality->sendTotalBitrateLabel->text(), QStringLiteral("发送统计    总码率6176kbps"));
  EXPECT_EQ(ShownRows(quality->sendStatsTableView), 1) << "rows of 0 kbps under a total of 6176";
  EXPECT_EQ(ShownRows(quality->recvStatsTableView), 1);

  Pass({Video(1200), Video(0, 640, 360)}, 3);
  ASSERT_EQ(ShownRows(quality->sendStatsTableView), 3);
  EXPECT_EQ(Texts(quality->sendStatsTableView, 1)[5], QStringLiteral("1200 kbps"));
  EXPECT_EQ(Texts(quality->sendStatsTableView, 2)[0], QStringLiteral("第二路"));
  Received({{"terminal 2", Video(1100)}, {"混音", Audio(0)}});
  ASSERT_EQ(ShownRows(quality->recvStatsTableView), 3);
  EXPECT_EQ(Texts(quality->recvStatsTableView, 1)[5], QStringLiteral("1100"));

  Pass({Video(0), Video(0, 640, 360)}, 3);
  EXPECT_EQ(ShownRows(quality->sendStatsTableView), 3);
  EXPECT_EQ(Texts(quality->sendStatsTableView, 1)[5], QStringLiteral("0 kbps"));
}

// ---- which passes refresh

TEST_F(PanelQualityTest, AnEmptyRtpPassLeavesTheRowsAndAMainSendPassWaitsForTheNextRefresh) {
  OpenPanel();
  Pass({Video(1200), Video(600)}, 3);
  ASSERT_EQ(ShownRows(quality->sendStatsTableView), 3);
  Pass({}, 3);
  Pass({}, 4);
  EXPECT_EQ(quality->sendStatsNumber(), 3u);
  EXPECT_EQ(ShownRows(quality->sendStatsTableView), 3);
  EXPECT_EQ(quality->mainSendRtpStatsDataArray().size(), 2u);
  // The main stream's codecs come with type 0; neither table changes then.
  mtrtcmphost::RtcStatsData vp8 = Video(1500);
  vp8.protocol = "VP8";
  Pass({Audio(48), vp8}, 0);
  EXPECT_EQ(quality->mainSendVideoProtocal(), "VP8");
  EXPECT_EQ(Texts(quality->sendStatsTableView, 1)[2], QString());
  EXPECT_EQ(quality->sendTotalBitrateLabel->text(), QStringLiteral("发送统计    总码率0kbps"));
  Pass({Video(1200), Video(600)}, 3);
  EXPECT_EQ(Texts(quality->sendStatsTableView, 1)[1], QStringLiteral("opus"));
  EXPECT_EQ(Texts(quality->sendStatsTableView, 1)[2], QStringLiteral("VP8"));
  EXPECT_EQ(quality->sendTotalBitrateLabel->text(), QStringLiteral("发送统计    总码率1548kbps"));
}

TEST_F(PanelQualityTest, StableRowCountsLeaveTheWindowAndTheScrollPositionAlone) {
  OpenPanel();
  FiveAndFive();
  quality->scrollView->verticalScrollBar()->setValue(100);
  Extend()->resize(984, 520);
  Received({{"a", Video(1)}, {"b", Video(2)}, {"c", Video(3)}, {"d", Video(4)}});
  EXPECT_EQ(Extend()->height(), 520);
  EXPECT_EQ(quality->scrollView->verticalScrollBar()->value(), 100);
  // Another count at the same panel height: the document goes back to its
  // top, the window stays.
  Received({{"a", Video(1)}});
  EXPECT_EQ(quality->documentView()->height(), 33 * 7 + 300);
  EXPECT_EQ(quality->scrollView->verticalScrollBar()->value(), 0);
  EXPECT_EQ(Extend()->height(), 520);
  // Another panel height: the window follows.
  quality->clearQualityMonitorData();
  Pass({}, 1);
  EXPECT_EQ(Extend()->height(), 430);
}

// ---- the meeting and the machine

TEST_F(PanelQualityTest, TheMeetingsFigures) {
  struct Row {
    int32_t memberNumberType;
    const char* encryption;
    const char* kind;
  };
  const Row rows[] = {{1, "AES", "点对点会议"}, {2, nullptr, "多点会议"}};
  for (const Row& row : rows) {
    const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
    detail->setMemberNumberType(row.memberNumberType);
    detail->setMeetingBitRate(2048);
    detail->setTerminalRate(1024);
    if (row.encryption != nullptr) {
      detail->setMeetingEncryptString(std::string(row.encryption));
    } else {
      detail->setMeetingEncryptString(std::nullopt);
    }
    OpenPanel();
    EXPECT_EQ(quality->meetingTypeLabel->text(), QString::fromUtf8(row.kind));
    EXPECT_EQ(quality->meetingBitrateLabel->text(), QStringLiteral("2048"));
    EXPECT_EQ(quality->ternimalBitrateLabel->text(), QStringLiteral("1024"));
    EXPECT_EQ(quality->encrtyptionModeLabel->text(), QString::fromUtf8(row.encryption ? row.encryption : ""));
    EXPECT_EQ(quality->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
    view->closeQualityMonitorView();
    drain();
  }
}

TEST_F(PanelQualityTest, TheMachinesFiguresFromTheProcTexts) {
  OpenPanel();
  // Memory and the application's own figures at once; the machine's load a
  // second later.
  EXPECT_EQ(quality->totalMemoryLabel->text(), QStringLiteral("15936"));
  EXPECT_EQ(quality->remainMemoryLabel->text(), QStringLiteral("7968"));
  EXPECT_EQ(quality->orbConsumeMemoryLabel->text(), QStringLiteral("10"));
  // 50 ticks over the process's life: 1000 / 2 - 100.
  EXPECT_EQ(quality->orbCpuConsumptionLabel->text(), QStringLiteral("12.50%"));
  EXPECT_EQ(quality->totalCpuConsumptionLabel->text(), QString());
  advance(999);
  EXPECT_EQ(quality->totalCpuConsumptionLabel->text(), QString());
  advance(1);
  EXPECT_EQ(quality->totalCpuConsumptionLabel->text(), QStringLiteral("15.00%"));
}

TEST_F(PanelQualityTest, TheKernelsOwnFigures) {
  orbui::qualityproc::setSourceForTesting(nullptr);
  OpenPanel();
  Pass({}, 1);
  advance(1000);
  const QRegularExpression percent(QStringLiteral("^\\d+\\.\\d\\d%$"));
  const QRegularExpression mebibytes(QStringLiteral("^\\d+$"));
  EXPECT_TRUE(percent.match(quality->totalCpuConsumptionLabel->text()).hasMatch())
      << quality->totalCpuConsumptionLabel->text().toStdString();
  EXPECT_TRUE(percent.match(quality->orbCpuConsumptionLabel->text()).hasMatch());
  EXPECT_TRUE(mebibytes.match(quality->totalMemoryLabel->text()).hasMatch());
  EXPECT_TRUE(mebibytes.match(quality->remainMemoryLabel->text()).hasMatch());
  EXPECT_GT(quality->orbConsumeMemoryLabel->text().toLongLong(), 0);
  EXPECT_GT(quality->totalMemoryLabel->text().toLongLong(), 0);
}

// The application is this process and the media bridge it started: its
// load is theirs, measured over the same second as the machine's, also when
// refreshes follow one another at once (each measures its own second).
TEST_F(PanelQualityTest, TheApplicationsLoadIsItsProcessesOverTheSecond) {
  class TwoProcesses : public orbui::qualityproc::Source {
   public:
    std::string read(orbui::qualityproc::File file) override {
      switch (file) {
        case orbui::qualityproc::File::kStat:
          // two processors, 1000 ticks (500 a processor) from one to the other
          return later ? "cpu  200 0 100 1550 150 0 0 0 0 0\ncpu0 1 2 3 4\ncpu1 1 2 3 4\n"
                       : "cpu  100 0 50 800 50 0 0 0 0 0\ncpu0 1 2 3 4\ncpu1 1 2 3 4\n";
        case orbui::qualityproc::File::kSelfStat:
          // 20 ticks: 4 % of a processor
          return later ? "4242 (orb) S 1 2 3 0 -1 0 0 0 0 0 40 30 0 0 20 0 8 0 100 123456 2560 0\n"
                       : "4242 (orb) S 1 2 3 0 -1 0 0 0 0 0 30 20 0 0 20 0 8 0 100 123456 2560 0\n";
        case orbui::qualityproc::File::kMeminfo:
          return "MemTotal:       16318480 kB\nMemAvailable:    8159240 kB\n";
      }
      return {};
    }
    uint64_t pageSize() override { return 4096; }
    std::vector<std::string> childStats() override {
      // the bridge: 200 ticks, 40 % of a processor
      return {later ? "4250 (mtrtcmp) S 4242 2 3 0 -1 0 0 0 0 0 250 50 0 0 20 0 30 0 150 523456 8000 0\n"
                    : "4250 (mtrtcmp) S 4242 2 3 0 -1 0 0 0 0 0 100 0 0 0 20 0 30 0 150 523456 8000 0\n"};
    }
    bool later = false;
  } processes;
  orbui::qualityproc::setSourceForTesting(&processes);
  OpenPanel();
  Pass({}, 1);
  Pass({}, 1);
  processes.later = true;
  advance(1000);
  EXPECT_EQ(quality->orbCpuConsumptionLabel->text(), QStringLiteral("44.00%"));
  EXPECT_EQ(quality->totalCpuConsumptionLabel->text(), QStringLiteral("15.00%"));
  orbui::qualityproc::setSourceForTesting(&proc);
}

// The kernel's list of this process's children names a process it started.
TEST_F(PanelQualityTest, TheKernelListsTheProcessesThisOneStarted) {
  orbui::qualityproc::setSourceForTesting(nullptr);
  QProcess child;
  child.start(QStringLiteral("cat"), {});
  ASSERT_TRUE(child.waitForStarted(20000));
  const std::string pid = std::to_string(child.processId()) + " (";
  bool listed = false;
  for (const std::string& stat : orbui::qualityproc::childStats()) listed = listed || stat.rfind(pid, 0) == 0;
  EXPECT_TRUE(listed);
  child.closeWriteChannel();
  EXPECT_TRUE(child.waitForFinished(20000));
  orbui::qualityproc::setSourceForTesting(&proc);
}

TEST_F(PanelQualityTest, UnreadableProcTextsLeaveTheFiguresEmpty) {
  class Broken : public orbui::qualityproc::Source {
   public:
    std::string read(orbui::qualityproc::File) override { return "garbage"; }
    uint64_t pageSize() override { return 4096; }
  } broken;
  orbui::qualityproc::setSourceForTesting(&broken);
  OpenPanel();
  advance(1000);
  for (QLabel* label : {quality->totalCpuConsumptionLabel, quality->orbCpuConsumptionLabel, quality->totalMemoryLabel,
                        quality->remainMemoryLabel, quality->orbConsumeMemoryLabel}) {
    EXPECT_EQ(label->text(), QString()) << label->objectName().toStdString();
  }
  orbui::qualityproc::setSourceForTesting(&proc);
}

// ---- the close button and the wheel

TEST_F(PanelQualityTest, TheCloseButtonsHoverImageAndClick) {
  OpenPanel();
  QPushButton* close = quality->closeViewButton;
  EXPECT_EQ(close->accessibleName(), QStringLiteral("关闭"));
  quality->mouseMoved(close->geometry().center());
  EXPECT_EQ(close->property("imageName").toString(), QStringLiteral("弹框面板-关闭-hover"));
  quality->mouseMoved(QPoint(10, 10));
  EXPECT_EQ(close->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
  // By the title bar's pointer events too.
  const QPoint at = close->geometry().center();
  QMouseEvent move(QEvent::MouseMove, QPointF(at), quality->titleView->mapToGlobal(QPointF(at)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(quality->titleView, &move);
  EXPECT_EQ(close->property("imageName").toString(), QStringLiteral("弹框面板-关闭-hover"));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(close, &leave);
  EXPECT_EQ(close->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));

  FiveAndFive();
  ClearPosted();
  ASSERT_TRUE(click(QStringLiteral("closeViewButton")));
  EXPECT_FALSE(view->isQualityMonitorViewShow);
  EXPECT_EQ(rtc->CountOf("statisticRepeat:0"), 1u);
  EXPECT_TRUE(quality->receiveStatsDataArray().empty());
  EXPECT_EQ(quality->sendStatsNumber(), 0u);
  EXPECT_FALSE(Extend()->isVisible());
  // The tables keep their last rows until the next refresh.
  EXPECT_EQ(ShownRows(quality->recvStatsTableView), 5);
  quality->updateStatsTableView();
  EXPECT_EQ(ShownRows(quality->recvStatsTableView), 1);
}

TEST_F(PanelQualityTest, AWheelOverATableScrollsTheWholePanel) {
  OpenPanel();
  FiveAndFive();
  QScrollBar* outer = quality->scrollView->verticalScrollBar();
  ASSERT_GT(outer->maximum(), 0);
  ASSERT_EQ(outer->value(), 0);
  // Under the pointer: the receive table's viewport (the rows take no wheel).
  QWidget* target = quality->recvStatisScrollView->viewport();
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &wheel);
  drain();
  EXPECT_GT(outer->value(), 0);
  EXPECT_EQ(quality->recvStatisScrollView->verticalScrollBar()->value(), 0);
}

}  // namespace panelqualitytest
}  // namespace orbuitest
