#pragma once
// The soft shadow around a card laid over a page (a panel that is a child
// widget, not a window of its own): a sibling just beneath the card, grown
// by the blur on every side, that follows the card's geometry, visibility
// and stacking. It is painted in the parent's backing store like any child,
// so it shows on an X server with no compositor as well as offscreen, and
// it lets the pointer through to what lies under it.
//
//   new CardShadow(panel, 10, 2);   // blur 10, the card's corner radius 2

#include <QPointer>
#include <QWidget>

namespace orbui {

class CardShadow : public QWidget {
 public:
  CardShadow(QWidget* card, int blur, int cornerRadius);

  int blur() const { return blur_; }
  QWidget* card() const { return card_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Takes the card's place (its parent, its rect grown by the blur, just
  // under it) and its visibility.
  void follow();

  QPointer<QWidget> card_;
  int blur_;
  int cornerRadius_;
};

}  // namespace orbui
