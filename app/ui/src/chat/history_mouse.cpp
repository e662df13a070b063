// The conversation list's mouse: the selection it paints itself (press,
// drag, the left-mouse-up monitor on the application) and the right-click
// that opens the row menu.
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPoint>

#include "base/ndcustomtextfield.h"
#include "chat/chatui.h"
#include "chat/historytablecellview.h"
#include "chat/historyviewcontroller.h"
#include "orb/chat/historymodel.h"

namespace orbui {

void HistoryViewController::leftMouseUpMonitor(bool on) {
  chatLog(
      QStringLiteral("%1 leftMouseUpMonitor: %2").arg(className(), on ? QStringLiteral("YES") : QStringLiteral("NO")));
  if (on) {
    if (leftMouseUpMonitorInstalled_) return;
    qApp->installEventFilter(this);
    leftMouseUpMonitorInstalled_ = true;
  } else if (leftMouseUpMonitorInstalled_) {
    qApp->removeEventFilter(this);
    leftMouseUpMonitorInstalled_ = false;
  }
}

bool HistoryViewController::globalPointIsInsideList(const QPoint& globalPoint) const {
  if (historyScrollerView == nullptr || !historyScrollerView->isVisible()) return false;
  return historyScrollerView->rect().contains(historyScrollerView->mapFromGlobal(globalPoint));
}

int64_t HistoryViewController::rowAtGlobalPoint(const QPoint& globalPoint) const {
  const QModelIndex index = historyTableView->indexAt(historyTableView->viewport()->mapFromGlobal(globalPoint));
  return index.isValid() ? index.row() : -1;
}

void HistoryViewController::mouseDownInList(QMouseEvent* event) { event->accept(); }

void HistoryViewController::mouseDraggedInList(QMouseEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  if (!globalPointIsInsideList(global)) return;
  const int64_t g = rowAtGlobalPoint(global);
  if (g < 0 || g >= listModel_->count() || g == dragSelectTableRow_) return;
  if (dragSelectTableRow_ >= 0 && dragSelectTableRow_ < listModel_->count()) {
    setRowBackgroundColor(dragSelectTableRow_, chatcolors::listBackground());
  }
  setRowBackgroundColor(g, chatcolors::selectedRow());
  dragSelectTableRow_ = g;
  chatLog(QStringLiteral("%1 mouseDragged:%2").arg(className()).arg(g));
}

void HistoryViewController::chooseRow(int64_t m) {
  const int64_t count = int64_t(historyModel_->historyCount());
  if (m < 0 || m >= count || m >= listModel_->count()) return;
  if (m == leftSelectTableRow_) {
    historyModel_->readHistoryByIndex(uint64_t(m));
    return;
  }
  if (leftSelectTableRow_ >= 0 && leftSelectTableRow_ < listModel_->count()) {
    setRowBackgroundColor(leftSelectTableRow_, chatcolors::listBackground());
  }
  setRowBackgroundColor(m, chatcolors::selectedRow());
  leftSelectTableRow_ = m;
  dragSelectTableRow_ = m;
  showChatViewWithSelectRow(uint64_t(m));
}

bool HistoryViewController::leftMouseUp(QObject* receiver, QMouseEvent* event) {
  auto* widget = qobject_cast<QWidget*>(receiver);
  // A release in another window passes on untouched.
  if (widget == nullptr || widget->window() != window()) return false;
  const QPoint global = event->globalPosition().toPoint();
  // Inside: a release that reaches the table (a click that pressed there)
  // over the list; one that reaches a widget laid over the list (an alert's
  // button) is that widget's.
  const bool toTable = widget == historyScrollerView || historyScrollerView->isAncestorOf(widget);
  if (toTable && globalPointIsInsideList(global)) {
    chooseRow(rowAtGlobalPoint(global));
    return true;
  }
  if (dragSelectTableRow_ == leftSelectTableRow_) return false;
  // A drag that ended outside the list opens the row it passed over last.
  leftSelectTableRow_ = dragSelectTableRow_;
  showChatViewWithSelectRow(uint64_t(leftSelectTableRow_));
  return true;
}

bool HistoryViewController::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // A new click: its release is still to come.
  if (type == QEvent::MouseButtonPress) releaseSeen_ = false;
  if (historyTableView != nullptr && watched == historyTableView->viewport()) {
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::RightButton) {
        rightMouseDownAtViewportPoint(mouse->position().toPoint(), mouse->globalPosition().toPoint());
      } else {
        pressInList_ = mouse->button() == Qt::LeftButton;
        mouseDownInList(mouse);
      }
      return true;
    }
    if (type == QEvent::MouseMove) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->buttons() & Qt::LeftButton) mouseDraggedInList(mouse);
      return true;
    }
  }
  if (watched == searchTextField && type == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !searchTextField->text().isEmpty()) {
      searchReturnPressed();
      return true;
    }
    return false;
  }
  if (leftMouseUpMonitorInstalled_ && type == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    // The application's filter sees the release at its window and at every
    // widget it travels through: the first widget it reaches decides.
    if (releaseSeen_ || !qobject_cast<QWidget*>(watched)) return false;
    releaseSeen_ = true;
    pressInList_ = false;
    return leftMouseUp(watched, mouse);
  }
  return OrbMacViewController::eventFilter(watched, event);
}

}  // namespace orbui
