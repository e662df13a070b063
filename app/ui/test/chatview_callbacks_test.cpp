// The chat view's model blocks reach the message table on the main queue:
// received messages, own messages echoed and answered, the offline limit,
// opening an empty conversation after a full one; and the key-down monitor
// hands the send key to the input from anywhere in the application.
#include <QAbstractItemModel>
#include <QImage>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <time.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/ndcontrols.h"
#include "chat_receive_fixture.h"
#include "chatview_fixture.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "mtmsg/msgnames.h"

namespace chatview_callbacks_test {

using orbchattest::ImComm;
using orbui::OrbViewController;
using orbchattest::P2pMessage;
using orbchattest::ReceiveBody;

class ChatViewCallbacksTest : public orbuitest::ChatViewTest {
 protected:
  static constexpr const char* kBob = "bob@orb.test";

  int rows() const { return page->chatTableView->model() ? page->chatTableView->model()->rowCount() : -1; }
  QString rowText(int row) const {
    const QAbstractItemModel* table = page->chatTableView->model();
    return table->data(table->index(row, 0), Qt::AccessibleTextRole).toString();
  }
  void receive(const std::string& text) {
    PostEvent(5061, ImComm(0), P2pMessage(kLoginJid, kBob, 0, ReceiveBody(text)));
  }
  void instant(uint32_t contextId, const std::string& text) {
    PostEvent(5062, ImComm(0), P2pMessage(kBob, kLoginJid, contextId, ReceiveBody(text)));
  }
  void result(uint32_t error, uint32_t contextId, const std::string& text) {
    PostEvent(5060, ImComm(error), P2pMessage(kBob, kLoginJid, contextId, ReceiveBody(text)));
  }
  int64_t sendResultOf(uint32_t contextId) const {
    for (const orb::ChatData& chat : page->chatModel()->selectedChatArray()) {
      if (chat.nContextID.value_or(-1) == contextId) return chat.nSendResult.value_or(0);
    }
    return -1;
  }
  int p2pSends() {
    const std::vector<std::string> names = PostedNames();
    return static_cast<int>(std::count(names.begin(), names.end(), std::string(ev::Ev_MT_BLL_ImSendP2PMessage_Req)));
  }
};

TEST_F(ChatViewCallbacksTest, MessagesReachTheTableOnlyThroughTheMainQueue) {
  openPeer(kBob, "Bob");
  ASSERT_EQ(rows(), 0);

  // A received message.
  receive("hi from bob");
  drain();
  ASSERT_EQ(rows(), 1);
  EXPECT_TRUE(rowText(0).contains(QStringLiteral("hi from bob"))) << rowText(0).toStdString();

  // An own message: echoed at once (on its way), then answered.
  instant(41, "mine");
  drain();
  ASSERT_EQ(rows(), 2);
  EXPECT_TRUE(rowText(1).contains(QStringLiteral("mine")));
  EXPECT_EQ(sendResultOf(41), 1);
  result(0, 41, "mine");
  drain();
  EXPECT_EQ(sendResultOf(41), 2);
  EXPECT_EQ(rows(), 2);
  // A result for a message that is not in the conversation changes nothing.
  result(0, 999, "gone");
  drain();
  EXPECT_EQ(rows(), 2);

  // A room without stored messages right after: an empty table.
  openRoom(makeRoom("room-empty@conference.orb.test", "Empty", false));
  EXPECT_EQ(rows(), 0);
  // The chat again: its stored messages, loaded as the first page.
  openPeer(kBob, "Bob");
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(page->chatModel()->selectChatPages(), 1u);
}

TEST_F(ChatViewCallbacksTest, TheFirstPageShowsTheEnd) {
  openPeer(kBob, "Bob");
  for (int i = 0; i < 40; ++i) receive("line " + std::to_string(i));
  drain();
  ASSERT_EQ(rows(), 40);
  openRoom(makeRoom("room-between@conference.orb.test", "Between", false));
  openPeer(kBob, "Bob");
  ASSERT_EQ(rows(), 40);
  QScrollBar* bar = page->chatTableView->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_TRUE(waitFor([bar] { return bar->value() == bar->maximum(); }));
}

TEST_F(ChatViewCallbacksTest, OlderPagesKeepTheRowsOnScreenStill) {
  openPeer(kBob, "Bob");
  for (int i = 0; i < 130; ++i) receive("line " + std::to_string(i));
  drain();
  openRoom(makeRoom("room-paging@conference.orb.test", "Paging", false));
  openPeer(kBob, "Bob");
  ASSERT_EQ(rows(), 100);  // the first page: the newest 100, shown at the end
  QScrollBar* bar = page->chatTableView->verticalScrollBar();
  ASSERT_TRUE(waitFor([bar] { return bar->value() == bar->maximum(); }));
  // To the top: the next page comes above, and the row that was on top
  // stays where it was on screen.
  const QString topText = rowText(0);
  bar->setValue(0);
  drain();
  ASSERT_EQ(rows(), 120);
  EXPECT_EQ(page->chatModel()->selectChatPages(), 2u);
  EXPECT_EQ(rowText(20), topText);
  const QRect topRect = page->chatTableView->visualRect(page->chatTableView->model()->index(20, 0));
  EXPECT_EQ(topRect.top(), 0) << "the old top row moved";
  EXPECT_GT(bar->value(), 0);
}

// What the table is told: a received message is one row inserted at the
// end (never a reset), a send result one row changed.
TEST_F(ChatViewCallbacksTest, AMessageInsertsOneRowAndAResultChangesOne) {
  openPeer(kBob, "Bob");
  for (int i = 0; i < 5; ++i) receive("line " + std::to_string(i));
  drain();
  ASSERT_EQ(rows(), 5);
  QAbstractItemModel* table = page->chatTableView->model();
  std::vector<std::pair<int, int>> inserted;
  std::vector<std::pair<int, int>> changed;
  int resets = 0;
  int removed = 0;
  QObject::connect(table, &QAbstractItemModel::rowsInserted, table,
                   [&inserted](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
  QObject::connect(table, &QAbstractItemModel::dataChanged, table,
                   [&changed](const QModelIndex& a, const QModelIndex& b) { changed.emplace_back(a.row(), b.row()); });
  QObject::connect(table, &QAbstractItemModel::modelReset, table, [&resets] { ++resets; });
  QObject::connect(table, &QAbstractItemModel::rowsRemoved, table, [&removed] { ++removed; });

  receive("one more");
  drain();
  ASSERT_EQ(rows(), 6);
  EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{5, 5}}));
  EXPECT_TRUE(rowText(5).contains(QStringLiteral("one more")));
  // Only the old last row is told (it loses its extra space).
  EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{4, 4}}));

  inserted.clear();
  changed.clear();
  instant(41, "mine");
  drain();
  EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{6, 6}}));
  inserted.clear();
  changed.clear();
  result(0, 41, "mine");
  drain();
  EXPECT_TRUE(inserted.empty());
  EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{6, 6}}));
  EXPECT_EQ(sendResultOf(41), 2);
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(rows(), 7);
}

// A message costs the table as much in a long conversation as in a short
// one: the 1,000th no more than twice the 100th (each the median of twenty,
// in this thread's processor time, where the models' queues and the table
// run).
TEST_F(ChatViewCallbacksTest, TheThousandthMessageCostsLittleMoreThanTheHundredth) {
  openPeer(kBob, "Bob");
  auto threadNs = [] {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  auto median = [](std::vector<int64_t> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::vector<int64_t> around100;
  std::vector<int64_t> around1000;
  for (int n = 1; n <= 1000; ++n) {
    const int64_t start = threadNs();
    receive("numbered " + std::to_string(n) + " hello");
    drain();
    const int64_t spent = threadNs() - start;
    if (n > 90 && n <= 110) around100.push_back(spent);
    if (n > 980) around1000.push_back(spent);
  }
  ASSERT_EQ(rows(), 1000);
  EXPECT_TRUE(rowText(999).contains(QStringLiteral("numbered 1000 hello")));
  const int64_t cost100 = median(around100);
  const int64_t cost1000 = median(around1000);
  EXPECT_LE(cost1000, 2 * cost100) << "the 100th " << cost100 / 1000 << " us, the 1,000th " << cost1000 / 1000
                                   << " us";
}

TEST_F(ChatViewCallbacksTest, TheModelAsksWhetherTheMeetingWindowIsKey) {
  const std::function<bool()> asks = page->chatModel()->meetingViewControllerIsFirstResponseBlock();
  ASSERT_TRUE(asks);
  auto* meetingWindow = orbui::MeetingWindowController::shareInstance();
  meetingWindow->setContentViewController(OrbViewController::shareInstance<orbui::MeetingViewController>());
  meetingWindow->showWindow();
  meetingWindow->activateWindow();
  EXPECT_TRUE(waitFor([&asks] { return asks(); }));
  page->activateWindow();
  EXPECT_TRUE(waitFor([&asks] { return !asks(); }));
  meetingWindow->hide();
  drain();
}

TEST_F(ChatViewCallbacksTest, OfflineLimitIsShown) {
  openPeer(kBob, "Bob");
  instant(51, "one");
  drain();
  TImComm_Api comm{};
  orbcontactstest::Put(comm.achParam, kBob);
  dismissToast();
  PostEvent(5114, comm);
  drain();
  EXPECT_EQ(toastText(), QStringLiteral("离线消息数目已达上限，消息发送失败"));
  EXPECT_EQ(sendResultOf(51), 3);
  EXPECT_EQ(rows(), 1);
}

TEST_F(ChatViewCallbacksTest, TheKeyDownMonitorSendsWithCtrlEnterFromAnywhere) {
  openPeer(kBob, "Bob");
  ASSERT_TRUE(typeInto("chatTextView", QStringLiteral("hello")));
  ASSERT_TRUE(click("sendChooseButton"));
  ASSERT_TRUE(click("cmdEnterSendButton"));
  ASSERT_TRUE(page->isCommandEnter);
  ASSERT_NE(page->cmdEventMonitor, nullptr);
  ClearPosted();
  // The key goes to another widget of the window: the monitor still hands
  // it to the chat view.
  page->chatTableView->setFocus();
  QTest::keyClick(page->chatTableView, Qt::Key_Return, Qt::ControlModifier);
  drain();
  EXPECT_EQ(p2pSends(), 1);
  EXPECT_TRUE(page->chatTextView->toPlainText().isEmpty());
  // Back to Enter: the monitor goes.
  ASSERT_TRUE(typeInto("chatTextView", QStringLiteral("x")));
  ASSERT_TRUE(click("sendChooseButton"));
  ASSERT_TRUE(click("enterSendButton"));
  EXPECT_FALSE(page->isCommandEnter);
  EXPECT_EQ(page->cmdEventMonitor, nullptr);
  EXPECT_FALSE(page->sendChooseButton->isChecked());
}

}  // namespace chatview_callbacks_test

namespace chatview_callbacks_test {

// The paint events of the chat page's views, by view.
class PagePaints : public QObject {
 public:
  explicit PagePaints(QWidget* page) {
    watched_ = page->findChildren<QWidget*>();
    watched_.push_back(page);
    for (QWidget* w : watched_) w->installEventFilter(this);
  }
  ~PagePaints() override {
    for (QWidget* w : watched_) w->removeEventFilter(this);
  }
  std::vector<QObject*> painted;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted.push_back(object);
    return false;
  }

 private:
  QList<QWidget*> watched_;
};

// A received message moves the scroll bar's knob: the bar repaints itself
// alone, not the views beneath it, and the page on screen is the page as a
// full paint shows it (the bar's background is the page's).
TEST_F(ChatViewCallbacksTest, TheScrollBarRepaintsAloneAndLooksAsThePage) {
  openPeer(kBob, "Bob");
  for (int i = 0; i < 30; ++i) receive("line " + std::to_string(i));
  drain();
  QScrollBar* bar = page->chatTableView->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  ASSERT_TRUE(bar->isVisible());
  // The bar's background is the page's, which shows beside the rows.
  EXPECT_EQ(bar->palette().color(bar->backgroundRole()),
            page->chatBackgroundView->palette().color(page->chatBackgroundView->backgroundRole()));
  EXPECT_TRUE(page->chatBackgroundView->autoFillBackground());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const int before = bar->maximum();
    PagePaints paints(page);
    receive("more " + std::to_string(i));
    drain();
    ASSERT_GT(bar->maximum(), before);
    EXPECT_NE(std::find(paints.painted.begin(), paints.painted.end(), bar), paints.painted.end());
    for (QObject* painted : paints.painted) {
      auto* widget = qobject_cast<QWidget*>(painted);
      ASSERT_NE(widget, nullptr);
      // The bar, and the rows' viewport, which the new row changes: no view
      // that holds them both.
      EXPECT_TRUE(widget == bar || widget == page->chatTableView->viewport() ||
                  page->chatTableView->viewport()->isAncestorOf(widget))
          << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
    const QImage screen = page->screen()->grabWindow(page->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), fresh.size());
    EXPECT_TRUE(screen == fresh);
  }
}

// In a long conversation the knob of the scroll bar moves by less than a
// pixel with most messages: the bar repaints for a message only when its
// knob is not where it was painted (the range that grows and the value set
// to its new end count as one change), and the page on screen is the page
// as a full paint shows it.
TEST_F(ChatViewCallbacksTest, TheScrollBarRepaintsOnlyWhenItsKnobMoves) {
  openPeer(kBob, "Bob");
  for (int i = 0; i < 40; ++i) receive("line " + std::to_string(i));
  drain();
  auto* bar = qobject_cast<orbui::CustomScroller*>(page->chatTableView->verticalScrollBar());
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->isVisible());
  int still = 0;
  int moved = 0;
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    const QRect before = bar->knobOverlayRect();
    const int maximum = bar->maximum();
    PagePaints paints(page);
    receive("more " + std::to_string(i));
    drain();
    ASSERT_GT(bar->maximum(), maximum);
    EXPECT_EQ(bar->value(), bar->maximum());
    const bool knobMoved = bar->knobOverlayRect() != before;
    const bool painted = std::find(paints.painted.begin(), paints.painted.end(), bar) != paints.painted.end();
    EXPECT_EQ(painted, knobMoved);
    (knobMoved ? moved : still) += 1;
    if (i % 10 == 9 || knobMoved) {
      const QImage screen = page->screen()->grabWindow(page->winId()).toImage().convertToFormat(QImage::Format_RGB32);
      const QImage fresh = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(screen.size(), fresh.size());
      EXPECT_TRUE(screen == fresh);
    }
  }
  EXPECT_GT(still, 0);
  EXPECT_GT(moved, 0);
}

}  // namespace chatview_callbacks_test
