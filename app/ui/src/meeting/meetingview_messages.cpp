// System messages and button tips: the ticker over the video, the hover tip
// under the title bar's buttons, the meeting view's images, the end of the
// meeting-password step.
#include <QFont>
#include <QFontMetrics>
#include <QLabel>

#include "base/ndshowmessagewindowcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpresenters/tickerpresenter.h"
#include "orb/modelqueue.h"

namespace orbui {

namespace meetingview_messages_local {

// The width of the text's bounding box in the system font of that size,
// within a box 9999 wide and `boxHeight` high.
int messagesTextWidth(const QString& text, const QFont& font, int boxHeight) {
  const QFontMetrics metrics(font);
  return metrics.boundingRect(QRect(0, 0, 9999, boxHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text)
      .width();
}

// The tip's font.
constexpr int kTipFontPixelSize = 13;
// How often the moving label is placed again while a cycle runs.
constexpr int64_t kTickerFrameMs = 40;

}  // namespace meetingview_messages_local

using meetingview_messages_local::messagesTextWidth;

// ---- the ticker

struct MeetingViewController::NoticesTicker {
  meetingpresenters::TickerPresenter presenter;
  // The running cycle's move: its timer, its length, the time gone, the
  // label's width.
  std::shared_ptr<orb::MainTimer> move;
  int64_t durationMs = 0;
  int64_t elapsedMs = 0;
  int labelWidth = meetingpresenters::TickerPresenter::kWidthPadding;

  void stopMove() {
    if (move) {
      move->cancel();
      move.reset();
    }
    elapsedMs = 0;
  }
};

MeetingViewController::NoticesTicker& MeetingViewController::systemMessageTicker() {
  if (!systemMessageTicker_) systemMessageTicker_ = std::make_shared<NoticesTicker>();
  return *systemMessageTicker_;
}

uint64_t MeetingViewController::systemMessageCycle() const {
  return systemMessageTicker_ ? systemMessageTicker_->presenter.runningCycle() : 0;
}

void MeetingViewController::addSystemMessageWithString(const QString& text) {
  const meetingpresenters::TickerPresenter& presenter = systemMessageTicker().presenter;
  const bool first = systemMessageTicker().presenter.add(text.toStdString());
  // The list follows the presenter's queue: what it dropped goes here too.
  if (systemMessageArray.size() >= presenter.size()) systemMessageArray.erase(systemMessageArray.begin() + 1);
  systemMessageArray.push_back(text);
  systemMessageView->show();
  systemMessageView->raise();
  // With more, a cycle runs and reaches this one in turn.
  if (first) showScrollLabelString();
}

void MeetingViewController::showScrollLabelString() {
  using meetingpresenters::TickerPresenter;
  NoticesTicker& ticker = systemMessageTicker();
  const QString text = QString::fromStdString(ticker.presenter.current());
  systemMessageLabel->setText(text);
  const int width = messagesTextWidth(text, systemMessageLabel->font(), 14);
  const TickerPresenter::Cycle cycle = ticker.presenter.startCycle(width);
  ticker.stopMove();
  ticker.labelWidth = cycle.labelWidth;
  ticker.durationMs = cycle.durationMs;
  layoutSystemMessageLabel();
  // The label moves linearly from its rest to one label's width left of the
  // strip, on the models' clock.
  std::weak_ptr<int> alive = alive_;
  std::weak_ptr<NoticesTicker> weakTicker = systemMessageTicker_;
  QPointer<MeetingViewController> self(this);
  const uint64_t number = cycle.number;
  ticker.move = orb::MainTimer::repeating(
      std::chrono::milliseconds(meetingview_messages_local::kTickerFrameMs), [alive, weakTicker, self, number] {
        const std::shared_ptr<NoticesTicker> running = weakTicker.lock();
        if (alive.expired() || self == nullptr || running == nullptr) return;
        if (running->presenter.runningCycle() != number) return;
        running->elapsedMs = qMin(running->durationMs, running->elapsedMs + meetingview_messages_local::kTickerFrameMs);
        self->layoutSystemMessageLabel();
      });
  afterDelay(cycle.durationMs, [this, number] { endScrollLabelCycle(number); });
}

void MeetingViewController::endScrollLabelCycle(uint64_t number) {
  using meetingpresenters::TickerPresenter;
  NoticesTicker& ticker = systemMessageTicker();
  // A cycle that is no longer the running one (the ticker was cleared, or a
  // later cycle took the label) ends nothing.
  if (number != ticker.presenter.runningCycle()) return;
  ticker.stopMove();
  const TickerPresenter::CycleEnd end = ticker.presenter.endCycle(number);
  if (!systemMessageArray.empty()) systemMessageArray.erase(systemMessageArray.begin());
  layoutSystemMessageLabel();
  if (end == TickerPresenter::CycleEnd::kNext) {
    afterDelay(TickerPresenter::kPauseMs, [this] {
      // Cleared during the pause, or a new cycle already runs: nothing here.
      const TickerPresenter& presenter = systemMessageTicker().presenter;
      if (presenter.runningCycle() == 0 && !presenter.empty()) showScrollLabelString();
    });
  } else {
    systemMessageView->hide();
  }
}

void MeetingViewController::clearSystemMessages() {
  NoticesTicker& ticker = systemMessageTicker();
  ticker.presenter.clear();
  ticker.stopMove();
  ticker.durationMs = 0;
  systemMessageArray.clear();
}

void MeetingViewController::layoutSystemMessageLabel() {
  using meetingpresenters::TickerPresenter;
  if (systemMessageLabel == nullptr) return;
  const NoticesTicker& ticker = systemMessageTicker();
  const int w = ticker.labelWidth;
  int x = TickerPresenter::kRestX;
  if (ticker.presenter.runningCycle() != 0 && ticker.durationMs > 0) {
    // From the rest (794) to -w, linearly in the cycle's time.
    const double done = static_cast<double>(ticker.elapsedMs) / static_cast<double>(ticker.durationMs);
    x = TickerPresenter::kRestX - static_cast<int>((TickerPresenter::kRestX + w) * done);
  }
  systemMessageLabel->setGeometry(x, TickerPresenter::kLabelY, w, TickerPresenter::kLabelHeight);
}

// ---- the hover tip

void MeetingViewController::hoverButton(QWidget* button, bool show, const QString& tip) {
  if (hoverButtonTipWindowController == nullptr) {
    hoverButtonTipWindowController = new NDShowButtonTipWindowController();
    // A window of its own, gone with the view.
    connect(this, &QObject::destroyed, hoverButtonTipWindowController.data(), &QObject::deleteLater);
  }
  NDShowButtonTipWindowController* tipWindow = hoverButtonTipWindowController;
  tipWindow->loadWindowIfNeeded();
  // The layout button's tip would stand over its open chooser's first item.
  const bool chooserOpen = button != nullptr && button == viewStyleChangeButton && selectViewStyleView != nullptr &&
                           !selectViewStyleView->isHidden();
  if (!show || chooserOpen) {
    tipWindow->hide();
    return;
  }
  // The button's frame on the screen (none without a superview).
  QRect r;
  if (button != nullptr && button->parentWidget() != nullptr) {
    r = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
  }
  // Measured in the tip's own font (the system font of size 13).
  QFont font = tipWindow->showButtonTipLabel()->font();
  font.setPixelSize(meetingview_messages_local::kTipFontPixelSize);
  const int w = messagesTextWidth(tip, font, 20);
  // 10 left of the button; the tip's bottom 30 below the button's bottom
  // edge (its top 10 below it, the tip 20 high).
  const int tipHeight = NDShowButtonTipWindowController::kHeight;
  tipWindow->setGeometry(r.x() - 10, r.y() + r.height() + 30 - tipHeight, w + 10, tipHeight);
  tipWindow->showButtonTipWithString(tip);
  tipWindow->show();
  tipWindow->raise();
}

// ---- images

QString MeetingViewController::getImageByImageNamed(const QString& name) const { return name; }

// ---- the meeting password

void MeetingViewController::joinConfSuccessWithPassword() {
  // Nothing of the prompt's field goes into the log.
  meetingLog(QStringLiteral("joinConfSuccessWithPassword"));
  if (QWidget* win = meetingWindow()) OrbMacWindowController::setZoomButtonHidden(win, false);
  if (meetingPasswordViewController != nullptr) meetingPasswordViewController->removeFromSuperview();
}

}  // namespace orbui
