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
#include "meetingpanels/meetingmemberviewcontroller.h"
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

void MeetingViewController::addSystemMessageWithString(const QString& text) {
  const bool first = systemMessageTicker_.add(text.toStdString());
  systemMessageArray.push_back(text);
  systemMessageView->show();
  systemMessageView->raise();
  // With more, a cycle runs and reaches this one in turn.
  if (first) showScrollLabelString();
}

void MeetingViewController::showScrollLabelString() {
  using meetingpresenters::TickerPresenter;
  const QString text = QString::fromStdString(systemMessageTicker_.current());
  systemMessageLabel->setText(text);
  const int width = messagesTextWidth(text, systemMessageLabel->font(), 14);
  const TickerPresenter::Cycle cycle = systemMessageTicker_.startCycle(width);
  systemMessageLabelWidth_ = cycle.labelWidth;
  systemMessageDurationMs_ = cycle.durationMs;
  systemMessageElapsedMs_ = 0;
  layoutSystemMessageLabel();
  // The label moves linearly from its rest to one label's width left of the
  // strip, on the models' clock.
  std::weak_ptr<int> alive = alive_;
  QPointer<MeetingViewController> self(this);
  const uint64_t number = cycle.number;
  systemMessageMove_ = orb::MainTimer::repeating(
      std::chrono::milliseconds(meetingview_messages_local::kTickerFrameMs), [alive, self, number] {
        if (alive.expired() || self == nullptr || self->systemMessageTicker_.runningCycle() != number) return;
        self->systemMessageElapsedMs_ =
            qMin(self->systemMessageDurationMs_, self->systemMessageElapsedMs_ + meetingview_messages_local::kTickerFrameMs);
        self->layoutSystemMessageLabel();
      });
  afterDelay(cycle.durationMs, [this, number] { endScrollLabelCycle(number); });
}

void MeetingViewController::endScrollLabelCycle(uint64_t number) {
  using meetingpresenters::TickerPresenter;
  // A cycle that is no longer the running one (the ticker was cleared, or a
  // later cycle took the label) ends nothing.
  if (number != systemMessageTicker_.runningCycle()) return;
  if (systemMessageMove_) {
    systemMessageMove_->cancel();
    systemMessageMove_.reset();
  }
  systemMessageElapsedMs_ = 0;
  const TickerPresenter::CycleEnd end = systemMessageTicker_.endCycle(number);
  if (!systemMessageArray.empty()) systemMessageArray.erase(systemMessageArray.begin());
  layoutSystemMessageLabel();
  if (end == TickerPresenter::CycleEnd::kNext) {
    afterDelay(TickerPresenter::kPauseMs, [this] {
      // Cleared during the pause: nothing is left to show.
      if (systemMessageTicker_.runningCycle() == 0 && !systemMessageTicker_.empty()) showScrollLabelString();
    });
  } else {
    systemMessageView->hide();
  }
}

void MeetingViewController::clearSystemMessages() {
  systemMessageTicker_.clear();
  systemMessageArray.clear();
  if (systemMessageMove_) {
    systemMessageMove_->cancel();
    systemMessageMove_.reset();
  }
  systemMessageElapsedMs_ = 0;
  systemMessageDurationMs_ = 0;
}

void MeetingViewController::layoutSystemMessageLabel() {
  using meetingpresenters::TickerPresenter;
  if (systemMessageLabel == nullptr) return;
  const int w = systemMessageLabelWidth_;
  int x = TickerPresenter::kRestX;
  if (systemMessageTicker_.runningCycle() != 0 && systemMessageDurationMs_ > 0) {
    // From the rest (794) to -w, linearly in the cycle's time.
    const double done = static_cast<double>(systemMessageElapsedMs_) / static_cast<double>(systemMessageDurationMs_);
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
  if (!show) {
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
