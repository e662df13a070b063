// The quality monitor under the pointer as the window system delivers it
// (to the widget under the pointer): the close button's hover image through
// the extension panel, and a wheel over a received row's text scrolls the
// whole panel once.
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/QTest>
#include <string>
#include <vector>

#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/statistablecell.h"
#include "orb/meeting/meetingmodel.h"

namespace orbuitest {
namespace reviewqualitytest {

using orbui::QualityMonitorViewController;

class ReviewQualityTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpMeetingPage();
    if (HasFatalFailure()) return;
    OpenMeeting();
    if (HasFatalFailure()) return;
    quality = view->qualityMonitorViewController;
    ASSERT_NE(quality, nullptr);
    ASSERT_TRUE(click(QStringLiteral("qualityMonitorButton")));
    ASSERT_TRUE(view->isQualityMonitorViewShow);
    top = quality->window();
    ASSERT_NE(top, quality);
    ASSERT_NE(top->windowHandle(), nullptr);
  }
  void TearDown() override {
    if (view != nullptr && view->isQualityMonitorViewShow) view->closeQualityMonitorView();
    drain();
    TearDownMeetingPage();
  }
  // Received streams as the model's block hands them on.
  void Received(int streams) {
    std::vector<orb::RtcStatsDetailDataPtr> list;
    for (int i = 0; i < streams; ++i) {
      auto data = std::make_shared<mtrtcmphost::RtcStatsData>();
      data->mediaType = 1;
      data->protocol = "H264";
      data->bitrate = 100 + i;
      auto entry = std::make_shared<orb::RtcStatsDetailData>();
      entry->setName("terminal " + std::to_string(i + 2));
      entry->setRtcStatsData(data);
      list.push_back(entry);
    }
    const auto block = model->statsDataUpdateBlock();
    ASSERT_TRUE(static_cast<bool>(block));
    block(list, 1);
    drain();
  }

  QualityMonitorViewController* quality = nullptr;
  QWidget* top = nullptr;
};

TEST_F(ReviewQualityTest, TheCloseButtonsHoverImageThroughTheWindow) {
  QPushButton* close = quality->closeViewButton;
  QTest::mouseMove(top->windowHandle(), close->mapTo(top, close->rect().center()));
  drain();
  EXPECT_EQ(close->property("imageName").toString(), QStringLiteral("弹框面板-关闭-hover"));
  QTest::mouseMove(top->windowHandle(), quality->titleView->mapTo(top, QPoint(400, 10)));
  drain();
  EXPECT_EQ(close->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
}

TEST_F(ReviewQualityTest, AWheelOverARowsTextScrollsThePanelOnce) {
  Received(8);
  QScrollBar* outer = quality->scrollView->verticalScrollBar();
  ASSERT_GT(outer->maximum(), 0);
  ASSERT_EQ(outer->value(), 0);
  // One notch, as the window system hands it to the widget under the
  // pointer (spontaneous, so an ignored wheel goes on to the parents; as
  // the test library delivers its own events). First the step it gives
  // the outer view itself.
  auto notch = [](QWidget* target) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QCoreApplication::instance()->notify(target, &wheel);
  };
  notch(quality->scrollView->viewport());
  drain();
  const int step = outer->value();
  ASSERT_GT(step, 0);
  outer->setValue(0);
  // Over the name of a received row: the label takes no wheel, the row's
  // table hands it to the panel.
  auto* row = quality->recvStatsTableView->findChild<orbui::StatisTableCell*>(QStringLiteral("StatisTableCell1"));
  ASSERT_NE(row, nullptr);
  notch(row->meetingMemberLabel);
  drain();
  EXPECT_EQ(outer->value(), step);
  EXPECT_EQ(quality->recvStatisScrollView->verticalScrollBar()->value(), 0);
}

}  // namespace reviewqualitytest
}  // namespace orbuitest
