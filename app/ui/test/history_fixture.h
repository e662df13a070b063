#pragma once
// The fixture of the conversation list's and the popup's tests: a fresh
// list (with a fresh history model over the test's store), shown on its own;
// rows saved through the model as received messages save them; the mouse
// as the window system delivers it.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <string>

#include "chat/chatviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "chatui_fixture.h"
#include "master/masterviewcontroller.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/historymodel.h"

namespace historytest {

using orbui::HistoryViewController;
using orbui::OrbViewController;

// A release somewhere else: the list's monitor must leave it alone.
class HistoryOtherWindow : public QWidget {
 public:
  int releases = 0;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    ++releases;
    event->accept();
  }
};

class HistoryGuiTest : public orbuitest::ChatGuiTest {
 protected:
  void SetUp() override {
    orbuitest::ChatGuiTest::SetUp();
    if (HasFatalFailure()) return;
    // The main window places the list it finds when it is made: made first,
    // it keeps the run's earlier one and this list stays a window of its own.
    OrbViewController::shareInstance<orbui::MasterViewController>();
    master = OrbViewController::shareInstance<orbui::MasterViewController>();
    // The list it replaces belongs to the main window's column: it goes.
    QPointer<HistoryViewController> old = OrbViewController::registeredInstance<HistoryViewController>();
    list = OrbViewController::newInstance<HistoryViewController>();
    if (old && old != list && old->parentWidget() != nullptr) old->deleteLater();
    // The main window's badge follows this list from now on.
    list->addObserverForUnreadHistoryNumber(master);
    list->resize(300, 560);
    list->show();
    drain();
  }
  void TearDown() override {
    if (list) {
      list->clearSearchView();
      list->hide();
    }
    // The list stays the run's shared one: it goes where the main window
    // keeps its list.
    if (list && master) {
      list->historyMenu()->clear();
      list->setParent(master->middleView);
      list->hide();
    }
    CloseChat();
    if (QMenu* menu = list ? list->historyMenu() : nullptr) menu->hide();
    drain();
    orbuitest::ChatGuiTest::TearDown();
  }

  // A conversation saved by the model as a received message saves it.
  void Save(const std::string& peer, const char* type, int64_t unread, const std::string& msg = "hi") {
    orb::HistoryData d;
    d.strPeerString = peer;
    d.strType = type;
    d.strName = peer;
    d.strMsg = msg;
    d.strTime = "2020-03-04 10:11:12";
    d.nUnread = unread;
    list->historyModel()->saveHistory(d);
    drain();
  }
  std::string PeerAt(size_t row) const {
    const auto& rows = list->rows();
    return row < rows.size() && rows[row].historyData ? rows[row].historyData->strPeerString.value_or("") : "";
  }
  int64_t UnreadOf(const std::string& peer) const {
    for (const orb::HistoryDetailData& row : list->historyModel()->selectedHistoryArray()) {
      if (row.historyData && row.historyData->strPeerString == peer) return row.historyData->nUnread.value_or(0);
    }
    return -1;
  }
  // The chat view shows this one-to-one conversation (what initP2pChat
  // leaves behind).
  void ShowChatWith(const std::string& peer) {
    auto* chat = OrbViewController::shareInstance<orbui::ChatViewController>();
    auto contact = std::make_shared<orb::ContactData>();
    contact->jid = peer;
    chat->chatModel()->setChatType(1);
    chat->chatModel()->setP2pContactData(contact);
    chat->chatBackgroundView->show();
    drain();
  }
  void CloseChat() {
    auto* chat = OrbViewController::shareInstance<orbui::ChatViewController>();
    if (chat->chatBackgroundView) chat->chatBackgroundView->hide();
  }
  bool ChatShown() const {
    auto* chat = OrbViewController::shareInstance<orbui::ChatViewController>();
    return !chat->chatBackgroundView->isHidden();
  }

  // ---- the mouse
  QPoint RowCentre(int row) const {
    QListView* table = list->historyTableView;
    const QRect rect = table->visualRect(table->model()->index(row, 0));
    return table->viewport()->mapToGlobal(rect.center());
  }
  void Mouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
             Qt::MouseButtons buttons) {
    const QPointF local = target->mapFromGlobal(global);
    QMouseEvent event(type, local, QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
  void Press(int row, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(list->historyTableView->viewport(), QEvent::MouseButtonPress, RowCentre(row), button, button);
  }
  void DragTo(int row) {
    Mouse(list->historyTableView->viewport(), QEvent::MouseMove, RowCentre(row), Qt::NoButton, Qt::LeftButton);
  }
  void ReleaseAt(QWidget* target, const QPoint& global) {
    Mouse(target, QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton);
    drain();
  }
  void Click(int row) {
    Press(row);
    ReleaseAt(list->historyTableView->viewport(), RowCentre(row));
  }
  void RightClick(int row) {
    Press(row, Qt::RightButton);
    drain();
  }
  QStringList MenuTexts() const {
    QStringList texts;
    for (QAction* action : list->historyMenu()->actions()) texts << action->text();
    return texts;
  }

  orbui::MasterViewController* master = nullptr;
  HistoryViewController* list = nullptr;
};

}  // namespace historytest
