#include "base/keyboardaccess.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

namespace orbui::keyboardaccess {

namespace keyboardaccess_local {

// The ring: 2 pixels of the accent's blue, 3 pixels off the control's edge.
const QColor kRingColour(30, 148, 218);
constexpr int kRingGap = 3;
constexpr int kRingWidth = 2;

class RingWidget : public QWidget {
 public:
  explicit RingWidget(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("keyboardFocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::NoFocus);
    // Not a control: screen readers pass it by.
    setProperty("orbAccessibleHidden", true);
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kRingColour, kRingWidth));
    p.setBrush(Qt::NoBrush);
    const double half = kRingWidth / 2.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 4, 4);
  }
};

bool isModifierKey(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

class FocusRingController : public QObject {
 public:
  FocusRingController() : QObject(qApp) {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this] { scheduleUpdate(); });
  }

  QWidget* ring() const { return ring_ != nullptr && ring_->isVisible() ? ring_.data() : nullptr; }
  bool keyboard() const { return keyboard_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (!keyboard_ && !isModifierKey(static_cast<QKeyEvent*>(event)->key())) {
          keyboard_ = true;
          scheduleUpdate();
        }
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::TouchBegin:
        if (keyboard_) {
          keyboard_ = false;
          scheduleUpdate();
        }
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ParentChange:
        // The control, or a view that holds it, moved or changed.
        if (target_ != nullptr && watched != ring_.data() && watched->isWidgetType() &&
            (watched == target_.data() || static_cast<QWidget*>(watched)->isAncestorOf(target_))) {
          scheduleUpdate();
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void scheduleUpdate() {
    if (pending_) return;
    pending_ = true;
    // Once the focus change and its layout are done.
    QTimer::singleShot(0, this, [this] {
      pending_ = false;
      update();
    });
  }

  void update() {
    QWidget* w = QApplication::focusWidget();
    target_ = w;
    const bool shows = keyboard_ && w != nullptr && !w->isWindow() && w->isVisible() && !typesText(w);
    if (!shows) {
      if (ring_ != nullptr) ring_->hide();
      return;
    }
    QWidget* top = w->window();
    if (ring_ == nullptr || ring_->parentWidget() != top) {
      delete ring_.data();
      ring_ = new RingWidget(top);
    }
    const QRect around =
        QRect(w->mapTo(top, QPoint(0, 0)), w->size()).adjusted(-kRingGap, -kRingGap, kRingGap, kRingGap);
    ring_->setGeometry(around.intersected(top->rect()));
    ring_->raise();
    ring_->show();
  }

  bool keyboard_ = false;
  bool pending_ = false;
  QPointer<QWidget> target_;
  QPointer<RingWidget> ring_;
};

FocusRingController*& controller() {
  static FocusRingController* made = nullptr;
  return made;
}

// Takes the focus onto `first` while `view` shows; gives it back after.
class FocusWhileShown : public QObject {
 public:
  FocusWhileShown(QWidget* view, QWidget* first) : QObject(view), view_(view), first_(first) {
    view->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != view_.data()) return false;
    if (event->type() == QEvent::Show && first_ != nullptr) {
      QWidget* focused = QApplication::focusWidget();
      if (focused != nullptr && !view_->isAncestorOf(focused) && focused->window() == view_->window()) {
        before_ = focused;
      }
      first_->setFocus(Qt::OtherFocusReason);
    } else if (event->type() == QEvent::Hide) {
      QWidget* focused = QApplication::focusWidget();
      const bool ours = focused == nullptr || view_->isAncestorOf(focused);
      if (ours && before_ != nullptr && before_->isVisible() && before_->isEnabled()) {
        before_->setFocus(Qt::OtherFocusReason);
      }
      before_ = nullptr;
    }
    return false;
  }

 private:
  QPointer<QWidget> view_;
  QPointer<QWidget> first_;
  QPointer<QWidget> before_;
};

// Gives `control` the keyboard's Tab only while none of the covers shows.
class UncoveredReach : public QObject {
 public:
  UncoveredReach(QWidget* control, std::initializer_list<QWidget*> covers) : QObject(control), control_(control) {
    for (QWidget* cover : covers) {
      if (cover == nullptr) continue;
      covers_.emplace_back(cover);
      cover->installEventFilter(this);
    }
    policy_ = control->focusPolicy();
    apply();
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) apply();
    return false;
  }

 private:
  void apply() {
    if (control_ == nullptr) return;
    bool covered = false;
    for (const QPointer<QWidget>& cover : covers_) covered = covered || (cover != nullptr && !cover->isHidden());
    control_->setFocusPolicy(covered ? Qt::NoFocus : policy_);
  }

  QPointer<QWidget> control_;
  std::vector<QPointer<QWidget>> covers_;
  Qt::FocusPolicy policy_ = Qt::TabFocus;
};

// Shows its widgets when Tab or Shift+Tab brings the focus onto one of the controls.
class RevealOnFocus : public QObject {
 public:
  RevealOnFocus(std::initializer_list<QWidget*> revealed, std::initializer_list<QWidget*> controls) {
    for (QWidget* w : revealed) {
      if (w != nullptr) revealed_.emplace_back(w);
    }
    for (QWidget* control : controls) {
      if (control == nullptr) continue;
      if (parent() == nullptr) setParent(control);
      control->installEventFilter(this);
    }
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::FocusIn) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
      for (const QPointer<QWidget>& w : revealed_) {
        if (w != nullptr) w->show();
      }
    }
    return false;
  }

 private:
  std::vector<QPointer<QWidget>> revealed_;
};

// Runs its action when Tab or Shift+Tab brings the focus onto the control.
class TabReach : public QObject {
 public:
  TabReach(QWidget* control, QObject* owner, std::function<void()> reached)
      : QObject(owner), control_(control), reached_(std::move(reached)) {
    control->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != control_.data() || event->type() != QEvent::FocusIn) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && reached_) reached_();
    return false;
  }

 private:
  QPointer<QWidget> control_;
  std::function<void()> reached_;
};

}  // namespace keyboardaccess_local

namespace kal = keyboardaccess_local;

void installFocusRing() {
  if (qApp == nullptr || kal::controller() != nullptr) return;
  kal::controller() = new kal::FocusRingController();
}

QWidget* focusRing() { return kal::controller() != nullptr ? kal::controller()->ring() : nullptr; }

bool keyboardInUse() { return kal::controller() != nullptr && kal::controller()->keyboard(); }

bool typesText(const QWidget* widget) {
  if (widget == nullptr) return false;
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
  if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
  return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

bool isReturnKey(const QKeyEvent* event) {
  if (event == nullptr) return false;
  const bool key = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  return key && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool pressFocusedButton(QWindow* window) {
  auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  if (button == nullptr || window == nullptr || !button->isVisible() || !button->isEnabled()) return false;
  if (button->window()->windowHandle() != window) return false;
  button->click();
  return true;
}

bool pressFocusedButtonWithin(const QWidget* view) {
  auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  if (button == nullptr || view == nullptr || !view->isAncestorOf(button)) return false;
  if (!button->isVisible() || !button->isEnabled()) return false;
  button->click();
  return true;
}

void chainTabOrder(std::initializer_list<QWidget*> order) {
  QWidget* before = nullptr;
  for (QWidget* w : order) {
    if (w == nullptr) continue;
    if (before != nullptr) QWidget::setTabOrder(before, w);
    before = w;
  }
}

bool tabWithin(std::initializer_list<QWidget*> order, bool next) {
  const std::vector<QWidget*> ring(order);
  const int count = static_cast<int>(ring.size());
  QWidget* focused = QApplication::focusWidget();
  int at = -1;
  for (int i = 0; i < count; ++i) {
    if (ring[static_cast<size_t>(i)] != nullptr && ring[static_cast<size_t>(i)] == focused) at = i;
  }
  if (at < 0) return false;
  for (int step = 1; step < count; ++step) {
    QWidget* w = ring[static_cast<size_t>((at + (next ? step : count - step)) % count)];
    if (w == nullptr || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
    w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  return true;
}

void reachableWhileUncovered(QWidget* control, std::initializer_list<QWidget*> covers) {
  if (control != nullptr) new kal::UncoveredReach(control, covers);
}

void showWhenFocused(std::initializer_list<QWidget*> revealed, std::initializer_list<QWidget*> controls) {
  if (revealed.size() > 0 && controls.size() > 0) new kal::RevealOnFocus(revealed, controls);
}

void whenTabReaches(QWidget* control, QObject* owner, std::function<void()> reached) {
  if (control != nullptr && owner != nullptr) new kal::TabReach(control, owner, std::move(reached));
}

void focusWhileShown(QWidget* view, QWidget* first) {
  if (view != nullptr && first != nullptr) new kal::FocusWhileShown(view, first);
}

}  // namespace orbui::keyboardaccess
