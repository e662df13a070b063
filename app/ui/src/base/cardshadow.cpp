/*
 * Keeps a shadow widget in step with its card and paints it as overlapping rounded rings. The
 * constructor filters the card's events, and eventFilter answers changes of place, parent,
 * stacking or visibility by calling follow(), which recomputes everything from the card's present
 * state. paintEvent relies on the margin follow() adds: it insets its own rect by the blur to find
 * the card again.
 */
#include "base/cardshadow.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace orbui {

namespace cardshadow_local {

// The darkest the shadow gets, at the card's edge (of 255).
constexpr int kEdgeAlpha = 70;

}  // namespace cardshadow_local

CardShadow::CardShadow(QWidget* card, int blur, int cornerRadius)
    : QWidget(card != nullptr ? card->parentWidget() : nullptr), card_(card), blur_(blur), cornerRadius_(cornerRadius) {
  setObjectName(card != nullptr ? card->objectName() + QStringLiteral("Shadow") : QStringLiteral("cardShadow"));
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setAttribute(Qt::WA_NoSystemBackground, true);
  setFocusPolicy(Qt::NoFocus);
  if (card != nullptr) card->installEventFilter(this);
  follow();
}

bool CardShadow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == card_) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::ParentChange:
      case QEvent::ZOrderChange:
        follow();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CardShadow::follow() {
  if (card_ == nullptr) {
    hide();
    return;
  }
  // setParent hides the widget, so visibility is set last; stackUnder works only between siblings.
  if (parentWidget() != card_->parentWidget()) setParent(card_->parentWidget());
  if (parentWidget() == nullptr) return;
  setGeometry(card_->geometry().adjusted(-blur_, -blur_, blur_, blur_));
  stackUnder(card_);
  setVisible(!card_->isHidden());
}

void CardShadow::paintEvent(QPaintEvent* /*event*/) {
  // Layers of the card's outline, each a step wider and fainter: the
  // shadow fades from the card's edge to nothing at the blur's end.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  const QRectF cardRect = QRectF(rect()).adjusted(blur_, blur_, -blur_, -blur_);
  QPainterPath card;
  card.addRoundedRect(cardRect, cornerRadius_, cornerRadius_);
  for (int step = blur_; step >= 1; --step) {
    const double fade = 1.0 - double(step - 1) / blur_;
    // Rings overlap, so alphas add up towards the card. With blur 10, step 1 gives 70 * 1 / 10 * 3
    // = 21, step 5 gives 7 and step 10 truncates to 0. Blur 0 skips the loop and its division.
    const int alpha = int(cardshadow_local::kEdgeAlpha * fade * fade / blur_ * 3);
    QPainterPath ring;
    ring.addRoundedRect(cardRect.adjusted(-step, -step, step, step), cornerRadius_ + step, cornerRadius_ + step);
    p.fillPath(ring.subtracted(card), QColor(0, 0, 0, alpha));
  }
}

}  // namespace orbui
