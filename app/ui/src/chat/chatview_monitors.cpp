// The chat view's application-wide event monitors and its model's blocks.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>
#include <atomic>

#include "base/ndcontrols.h"
#include "base/ndcustomtextfield.h"
#include "chat/chathistoryviewcontroller.h"
#include "chat/chatsmallwindows.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/chatmodel.h"

namespace orbui {

namespace chatviewmonitors_local {

// An event filter on the application that hands the presses and key-downs
// it is interested in to a handler, each press once: Qt offers a press that
// a widget leaves to every parent in turn (the same event, each parent an
// ancestor of the one before), and to the window before them.
class ChatEventMonitor : public QObject {
 public:
  using Handler = std::function<void(QObject* receiver, QEvent* event)>;
  ChatEventMonitor(bool mouse, bool keys, Handler handler)
      : QObject(qApp), mouse_(mouse), keys_(keys), handler_(std::move(handler)) {
    qApp->installEventFilter(this);
  }
  ~ChatEventMonitor() override {
    if (qApp != nullptr) qApp->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease) {
      // A press has run its course once its release comes.
      seen_ = nullptr;
      return false;
    }
    const bool press = mouse_ && type == QEvent::MouseButtonPress;
    const bool key = keys_ && type == QEvent::KeyPress;
    if ((!press && !key) || !receiver->isWidgetType()) return false;
    if (press) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) return false;
    }
    auto* widget = static_cast<QWidget*>(receiver);
    const bool propagated =
        seen_ == event && seenType_ == type && seenReceiver_ != nullptr && widget->isAncestorOf(seenReceiver_);
    seen_ = event;
    seenType_ = type;
    seenReceiver_ = widget;
    if (!propagated) handler_(receiver, event);
    return false;
  }

 private:
  bool mouse_;
  bool keys_;
  Handler handler_;
  const QEvent* seen_ = nullptr;
  QEvent::Type seenType_ = QEvent::None;
  QPointer<QWidget> seenReceiver_;
};

// The widget's frame on the screen.
QRect globalFrame(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

bool visibleAndContains(const QWidget* widget, const QPoint& globalPos) {
  return widget != nullptr && widget->isVisible() && globalFrame(widget).contains(globalPos);
}

// Whether the meeting window is the key window, kept on the main thread for
// the model's question from its own queue.
std::atomic<bool>& meetingWindowIsKey() {
  static std::atomic<bool> key{false};
  return key;
}

void updateMeetingWindowIsKey() {
  auto* meeting = OrbViewController::registeredInstance<MeetingViewController>();
  const QWidget* active = QApplication::activeWindow();
  meetingWindowIsKey().store(meeting != nullptr && active != nullptr && meeting->window() == active);
}

}  // namespace chatviewmonitors_local

// ---- the event monitors

void ChatViewController::commandKeyDownEventMonitor(bool install) {
  if (install == (cmdEventMonitor != nullptr)) return;
  if (!install) {
    delete cmdEventMonitor.data();
    cmdEventMonitor = nullptr;
    return;
  }
  // Installed while the page is shown; the page removes it on leaving, and
  // at its end.
  QPointer<ChatViewController> page(this);
  cmdEventMonitor = new chatviewmonitors_local::ChatEventMonitor(false, true, [page](QObject*, QEvent* event) {
    if (page) page->keyDown(static_cast<QKeyEvent*>(event));
  });
}

void ChatViewController::modifyChatroomNameMonitor(bool install) {
  if (install == (modifyChatroomNameMonitorToken != nullptr)) return;
  if (!install) {
    delete modifyChatroomNameMonitorToken.data();
    modifyChatroomNameMonitorToken = nullptr;
    return;
  }
  QPointer<ChatViewController> self(this);
  modifyChatroomNameMonitorToken =
      new chatviewmonitors_local::ChatEventMonitor(true, true, [self](QObject*, QEvent* event) {
        if (self) self->handleModifyChatroomNameMonitorEvent(event);
      });
}

void ChatViewController::mouseDownEventMonitor(bool install) {
  if (install == (mouseEventMonitor != nullptr)) return;
  if (!install) {
    delete mouseEventMonitor.data();
    mouseEventMonitor = nullptr;
    return;
  }
  // The clicks in other applications: the application loses the focus (the
  // window system tells no more; a key typed elsewhere follows such a loss,
  // so it closes the send-key window through the same path).
  auto* monitor = new QObject(qApp);
  QPointer<ChatViewController> self(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, monitor, [self](Qt::ApplicationState state) {
    if (self && state != Qt::ApplicationActive) self->otherApplicationEvent(QEvent::MouseButtonPress);
  });
  mouseEventMonitor = monitor;
}

void ChatViewController::handleModifyChatroomNameMonitorEvent(QEvent* event) {
  const bool isMouse = event->type() == QEvent::MouseButtonPress;
  const auto* mouse = isMouse ? static_cast<QMouseEvent*>(event) : nullptr;
  const bool leftDown = mouse != nullptr && mouse->button() == Qt::LeftButton;
  const QPoint globalPos = mouse != nullptr ? mouse->globalPosition().toPoint() : QPoint();
  const std::string roomId =
      openChatType_ == 2 && openChatroom() ? openChatroom()->roomId.value_or(std::string()) : std::string();
  const bool renamable = openChatType_ == 2 && openChatroom() && openChatroom()->isCreator &&
                         roomId != orb::OrbModel::getMeetingChatroomId();
  if (renamable) {
    if (isModifyChatroomName) {
      if (leftDown && !chatviewmonitors_local::globalFrame(modifyChatroomNameTextField).contains(globalPos)) {
        modifyChatroomName();
      } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) modifyChatroomName();
      }
    } else if (leftDown && chatviewmonitors_local::visibleAndContains(chatTitleLabel, globalPos)) {
      modifyChatroomNameButtonClicked();
    }
  } else if (openChatType_ == 1 && leftDown && chatviewmonitors_local::visibleAndContains(chatTitleLabel, globalPos)) {
    showContactInfoView();
  }
  if (mouse != nullptr) closeSmallWindowsForClickAt(globalPos, false);
}

void ChatViewController::closeSmallWindowsForClickAt(const QPoint& globalPos, bool sendKeyTestWhenVisible) {
  using chatviewmonitors_local::visibleAndContains;
  const bool sendKeyOpen = sendKeyTestWhenVisible
                               ? chatEnterSendWindowController != nullptr && chatEnterSendWindowController->isVisible()
                               : sendChooseButton->isChecked();
  if (sendKeyOpen && !visibleAndContains(sendChooseView, globalPos) &&
      !visibleAndContains(sendChooseButton, globalPos)) {
    sendChooseButton->setChecked(false);
    if (chatEnterSendWindowController != nullptr) chatEnterSendWindowController->hide();
  }
  if (setShotExcludeWindowView->isVisible() && !visibleAndContains(setShotExcludeWindowView, globalPos) &&
      !visibleAndContains(screenCaptureDropdownButton, globalPos)) {
    screenCaptureDropdownButton->setChecked(false);
    setShotExcludeWindowView->hide();
    if (chatSetShotExcludeWindowController != nullptr) chatSetShotExcludeWindowController->hide();
  }
}

void ChatViewController::otherApplicationEvent(int eventType) {
  if (eventType == QEvent::MouseButtonPress) {
    // Nothing of this application lies under a click elsewhere.
    closeSmallWindowsForClickAt(QPoint(-100000, -100000), true);
  } else if (eventType == QEvent::KeyPress) {
    if (chatEnterSendWindowController != nullptr && chatEnterSendWindowController->isVisible()) {
      chatEnterSendWindowController->hide();
    }
    sendChooseButton->setChecked(false);
  }
}

void ChatViewController::sendChooseWindowClosed() { sendChooseButton->setChecked(false); }

void ChatViewController::setShotExcludeWindowClosed() {
  screenCaptureDropdownButton->setChecked(false);
  setShotExcludeWindowView->hide();
}

// ---- the model's blocks

namespace chatviewmonitors_local {

// Runs the step on the main queue while the page lives.
void onChatViewMain(QPointer<ChatViewController> page, std::function<void(ChatViewController*)> step) {
  mtc::platform::MainQueue::async([page, step = std::move(step)] {
    if (page) step(page.data());
  });
}

void scrollChatToEnd(ChatViewController* page) {
  if (page->numberOfRowsInTableView() > 0) page->tableViewScrollToBottom();
}

// The table brought to the model's rows and shown at its end: the range and
// the value of the scroll bar change at once, which repaints the bar once if
// its knob moved.
void reloadChatAtEnd(ChatViewController* page) {
  ScrollerRepaintHold hold(page->chatTableView != nullptr ? page->chatTableView->verticalScrollBar() : nullptr);
  page->chatTableReloadData();
  scrollChatToEnd(page);
}

}  // namespace chatviewmonitors_local

void ChatViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  using chatviewmonitors_local::onChatViewMain;
  using chatviewmonitors_local::reloadChatAtEnd;
  using chatviewmonitors_local::scrollChatToEnd;
  QPointer<ChatViewController> self(this);
  const std::shared_ptr<orb::ChatModel>& model = chatModel_;

  // The model has given the shown records the state already; the table is
  // refreshed when the message is still in the conversation.
  model->setMessageSendStateBlock([self](uint32_t contextId, int32_t sendState) {
    onChatViewMain(self, [contextId, sendState](ChatViewController* page) {
      if (!page->chatModel()->selectedChatHasContextId(contextId)) return;
      (void)sendState;
      reloadChatAtEnd(page);
    });
  });
  model->setSelectChatResultBlock([self] {
    onChatViewMain(self, [](ChatViewController* page) {
      page->chatTableReloadData();
      if (page->chatModel()->selectChatPages() == 1) scrollChatToEnd(page);
    });
  });
  model->setNewMessageBlock([self](uint64_t, orb::ChatData chat) {
    auto shown = std::make_shared<const orb::ChatData>(std::move(chat));
    onChatViewMain(self, [shown](ChatViewController* page) {
      reloadChatAtEnd(page);
      if (shown->strType.value_or(std::string()) == "MultiDestory") {
        page->modifyChatroomNameButton->hide();
        page->modifyChatroomNameMonitor(false);
      }
      auto* browser = registeredInstance<ChatHistoryViewController>();
      if (browser != nullptr && browser->parentWidget() != nullptr) {
        browser->updateChatHistoryTableViewWithNewMessage(shown);
      }
    });
  });
  model->setUpdateChatBlock([self] {
    onChatViewMain(self, [](ChatViewController* page) {
      reloadChatAtEnd(page);
    });
  });
  model->setOfflineMessageOverflowBlock([self] {
    onChatViewMain(self, [](ChatViewController* page) {
      page->showChatMessage(QStringLiteral("离线消息数目已达上限，消息发送失败"));
      if (page->chatModel()->selectedChatCount() > 0) page->chatTableReloadLastRow();
    });
  });
  model->setUpdatePictureProgressBlock([self](int64_t index, orb::ChatData chat) {
    onChatViewMain(self, [index, chat = std::move(chat)](ChatViewController* page) {
      const size_t count = page->chatModel()->selectedChatCount();
      if (count == 0 || index < 0 || static_cast<size_t>(index) >= count) return;
      if (chat.strType.value_or(std::string()) != "Picture") return;
      page->setPhotoProgressTextAtRow(
          index, QString::fromStdString(chat.strRemoteTime.value_or(std::string())) + QStringLiteral("%"));
    });
  });
  // Answered on the asking thread from the flag the main thread keeps.
  static bool watchingFocus = false;
  if (!watchingFocus) {
    watchingFocus = true;
    connect(qApp, &QGuiApplication::focusWindowChanged, qApp,
            [] { chatviewmonitors_local::updateMeetingWindowIsKey(); });
    chatviewmonitors_local::updateMeetingWindowIsKey();
  }
  model->setMeetingViewControllerIsFirstResponseBlock(
      [] { return chatviewmonitors_local::meetingWindowIsKey().load(); });
  model->setUpdateP2pChatStateBlock(
      [self] { onChatViewMain(self, [](ChatViewController* page) { page->updateP2pChatViewState(); }); });
  // The peer's presence asked or reported one by one (an answer to the
  // presence asked at the opening, a stranger's change) redraws it too.
  model->setUpdateP2pChatPortraitBlock(
      [self] { onChatViewMain(self, [](ChatViewController* page) { page->updateP2pChatViewState(); }); });
}

}  // namespace orbui
