#include "base/keyboardaccess.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <utility>
#include <vector>

namespace orbui::keyboardaccess {

namespace keyboardaccess_local {

// The ring: 2 pixels of the accent's blue, 3 pixels off the control's edge.
const QColor kRingColour(30, 148, 218);
constexpr int kRingGap = 3;
constexpr int kRingWidth = 2;

// A ring of the accent's blue, drawn inside the widget: the focus ring
// around a control, the mark of a list's row.
class RingWidget : public QWidget {
 public:
  RingWidget(QWidget* parent, const char* name, double radius) : QWidget(parent), radius_(radius) {
    setObjectName(QString::fromLatin1(name));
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
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius_, radius_);
  }

 private:
  double radius_;
};

// Runs `run` once after the events queued now, however often it is asked
// for in between (a focus change and its layout done first).
void runOnceLater(QObject* owner, bool& pending, const std::function<void()>& run) {
  if (pending) return;
  pending = true;
  QTimer::singleShot(0, owner, [&pending, run] {
    pending = false;
    run();
  });
}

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
  // Told after each change of the mark (the keyboard taken up or put away, the focus moved).
  void watch(QObject* watcher, std::function<void()> changed) {
    for (const Watcher& w : watchers_) {
      if (w.object == watcher) return;
    }
    watchers_.push_back({watcher, std::move(changed)});
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (!keyboard_ && !isModifierKey(static_cast<QKeyEvent*>(event)->key())) {
          keyboard_ = true;
          scheduleUpdate();
        }
        if (returnPressesFocusedButton(watched, static_cast<QKeyEvent*>(event))) return true;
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
  // On this desktop Return on a focused push button presses it, in every
  // window (the space bar does too, the button's own way). The press reaches
  // the button itself: a window that answers Return before its controls (a
  // prompt's default button) has had it first. A switch or check box is no
  // push button: Return there is the window's (a dialog's default action),
  // the space bar turns it.
  static bool returnPressesFocusedButton(QObject* watched, const QKeyEvent* key) {
    if (!isReturnKey(key) || key->isAutoRepeat()) return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button == nullptr || button != QApplication::focusWidget() || button->isCheckable()) return false;
    if (!button->isVisible() || !button->isEnabled()) return false;
    button->click();
    return true;
  }

  void scheduleUpdate() {
    runOnceLater(this, pending_, [this] { update(); });
  }

  void update() {
    std::erase_if(watchers_, [](const Watcher& w) { return w.object == nullptr; });
    const std::vector<Watcher> told = watchers_;
    for (const Watcher& w : told) {
      if (w.object != nullptr) w.changed();
    }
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
      ring_ = new RingWidget(top, "keyboardFocusRing", 4);
    }
    const QRect around =
        QRect(w->mapTo(top, QPoint(0, 0)), w->size()).adjusted(-kRingGap, -kRingGap, kRingGap, kRingGap);
    ring_->setGeometry(around.intersected(top->rect()));
    ring_->raise();
    ring_->show();
  }

  struct Watcher {
    QPointer<QObject> object;
    std::function<void()> changed;
  };

  bool keyboard_ = false;
  bool pending_ = false;
  QPointer<QWidget> target_;
  QPointer<RingWidget> ring_;
  std::vector<Watcher> watchers_;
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

bool isMenuKey(const QKeyEvent* key) {
  return (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier) ||
         (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
}

class RowKeysFilter : public QObject {
 public:
  RowKeysFilter(QAbstractItemView* list, RowKeys keys) : QObject(list), list_(list), keys_(std::move(keys)) {
    list->setFocusPolicy(Qt::TabFocus);
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    mark_ = new RingWidget(list->viewport(), "keyboardRowMark", 3);
    mark_->hide();
    watchModel();
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scheduleMark(); });
    connect(list->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { scheduleMark(); });
  }

  QWidget* mark() const { return mark_ != nullptr && mark_->isVisible() ? mark_.data() : nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (list_ == nullptr) return false;
    if (watched == list_->viewport()) {
      // Cells shown as widgets of their own come over the mark: it goes back on top.
      if (event->type() == QEvent::ChildAdded || event->type() == QEvent::Resize ||
          event->type() == QEvent::LayoutRequest) {
        scheduleMark();
      }
      return false;
    }
    if (watched != list_.data()) return false;
    switch (event->type()) {
      case QEvent::FocusIn:
        follow();
        watchModel();
        if (!current().isValid()) moveTo(keys_.fromLast ? firstRow(rows() - 1, -1) : firstRow(0, +1));
        scheduleMark();
        return false;
      case QEvent::FocusOut:
      case QEvent::Hide:
        scheduleMark();
        return false;
      case QEvent::ShortcutOverride: {
        // The list's own keys go to it before any shortcut of the window.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((isReturnKey(key) && keys_.act) || (isMenuKey(key) && keys_.menu)) event->accept();
        return false;
      }
      case QEvent::KeyPress:
        return key(static_cast<QKeyEvent*>(event));
      default:
        return false;
    }
  }

 private:
  QAbstractItemModel* model() const { return list_ != nullptr ? list_->model() : nullptr; }
  // A reload of the rows keeps the keyboard's row where it was (the same
  // place, or the last row when the list got shorter).
  void watchModel() {
    if (model() == watched_.data()) return;
    if (watched_ != nullptr) disconnect(watched_, nullptr, this, nullptr);
    watched_ = model();
    if (watched_ == nullptr) return;
    connect(watched_, &QAbstractItemModel::modelReset, this, [this] { keepRow(); });
    connect(watched_, &QAbstractItemModel::layoutChanged, this, [this] { keepRow(); });
    connect(watched_, &QAbstractItemModel::rowsRemoved, this, [this] { keepRow(); });
    connect(watched_, &QAbstractItemModel::rowsInserted, this, [this] { keepRow(); });
  }
  void keepRow() {
    if (list_ == nullptr || list_->selectionModel() == nullptr) return;
    // Rows that come while the list has the focus: the keyboard's row is the first (or the last).
    const int from = lastRow_ >= 0 ? std::min(lastRow_, rows() - 1) : (keys_.fromLast ? rows() - 1 : -1);
    if (!current().isValid() && (lastRow_ >= 0 || list_->hasFocus()) && rows() > 0) {
      const int row = from >= 0 ? orStay(firstRow(from, -1), firstRow(0, +1)) : firstRow(0, +1);
      if (row >= 0) {
        list_->selectionModel()->setCurrentIndex(model()->index(row, 0, list_->rootIndex()),
                                                 QItemSelectionModel::NoUpdate);
      }
    }
    scheduleMark();
  }
  int rows() const { return model() != nullptr ? model()->rowCount(list_->rootIndex()) : 0; }
  QModelIndex current() const {
    const QModelIndex at = list_->currentIndex();
    return at.isValid() && at.row() < rows() && !hidden(at.row()) ? at : QModelIndex();
  }
  bool hidden(int row) const {
    if (auto* listView = qobject_cast<QListView*>(list_)) return listView->isRowHidden(row);
    if (auto* table = qobject_cast<QTableView*>(list_)) return table->isRowHidden(row);
    return false;
  }
  // The first shown row from `from` on in the direction of `step` (-1: none).
  int firstRow(int from, int step) const {
    for (int row = from; row >= 0 && row < rows(); row += step) {
      if (!hidden(row)) return row;
    }
    return -1;
  }
  void moveTo(int row) {
    if (row < 0 || model() == nullptr || list_->selectionModel() == nullptr) return;
    const QModelIndex index = model()->index(row, 0, list_->rootIndex());
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    list_->scrollTo(index);
    lastRow_ = row;
    scheduleMark();
  }
  int pageRows(int row) const {
    const int height = list_->visualRect(model()->index(row, 0, list_->rootIndex())).height();
    return height > 0 ? std::max(1, list_->viewport()->height() / height) : 1;
  }

  bool key(QKeyEvent* event) {
    follow();
    watchModel();
    const QModelIndex at = current();
    const int row = at.isValid() ? at.row() : -1;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain) {
      switch (event->key()) {
        case Qt::Key_Up:
          moveTo(row < 0 ? firstRow(rows() - 1, -1) : orStay(firstRow(row - 1, -1), row));
          return true;
        case Qt::Key_Down:
          moveTo(row < 0 ? firstRow(0, +1) : orStay(firstRow(row + 1, +1), row));
          return true;
        case Qt::Key_Home:
          moveTo(firstRow(0, +1));
          return true;
        case Qt::Key_End:
          moveTo(firstRow(rows() - 1, -1));
          return true;
        case Qt::Key_PageUp:
          if (row >= 0) {
            const int to = firstRow(std::max(0, row - pageRows(row)), +1);
            moveTo(to >= 0 && to <= row ? to : row);
          }
          return true;
        case Qt::Key_PageDown:
          if (row >= 0) {
            const int to = firstRow(std::min(rows() - 1, row + pageRows(row)), -1);
            moveTo(to >= row ? to : row);
          }
          return true;
        default:
          break;
      }
    }
    if (isReturnKey(event)) {
      // A list without an act on Return leaves it to its window (a default button).
      if (!keys_.act) return false;
      if (row >= 0) keys_.act(row);
      return true;
    }
    if (isMenuKey(event)) {
      if (row >= 0 && keys_.menu) keys_.menu(row);
      return true;
    }
    if (row >= 0 && keys_.other && keys_.other(row, event)) return true;
    // Keys with Ctrl, Alt or Meta are the window's commands (Ctrl+Return sends a chat).
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
      scheduleMark();  // the view's own moves of its current row (Ctrl+End) show too
      return false;
    }
    // Tab moves on, Escape and the function keys are the window's; typed
    // text is no search among the rows, nor do the view's other keys move them.
    const int k = event->key();
    const bool window = k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Escape ||
                        (k >= Qt::Key_F1 && k <= Qt::Key_F35);
    return !window;
  }
  static int orStay(int to, int row) { return to >= 0 ? to : row; }

  // The mark follows the ring's state (the keyboard in use or put away).
  void follow() {
    if (controller() != nullptr) {
      QPointer<RowKeysFilter> self(this);
      // The ring's own update runs once the focus and the layout are done: the mark follows at once.
      controller()->watch(this, [self] {
        if (self != nullptr) self->placeMark();
      });
    }
  }

  void scheduleMark() {
    runOnceLater(this, pending_, [this] { placeMark(); });
  }

  void placeMark() {
    if (list_ == nullptr || mark_ == nullptr) return;
    const QModelIndex at = current();
    QRect rect;
    if (at.isValid()) {
      rect = list_->visualRect(at);
      const int columns = model()->columnCount(list_->rootIndex());
      if (columns > 1) rect = rect.united(list_->visualRect(model()->index(at.row(), columns - 1, list_->rootIndex())));
      rect = rect.intersected(list_->viewport()->rect());
    }
    const bool shows = list_->hasFocus() && list_->isVisible() && keyboardInUse() && rect.isValid() && !rect.isEmpty();
    if (!shows) {
      mark_->hide();
      return;
    }
    lastRow_ = at.row();
    mark_->setGeometry(rect.adjusted(1, 1, -1, -1));
    mark_->raise();
    mark_->show();
  }

  QPointer<QAbstractItemView> list_;
  QPointer<QAbstractItemModel> watched_;
  int lastRow_ = -1;
  RowKeys keys_;
  QPointer<RingWidget> mark_;
  bool pending_ = false;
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

namespace {

// The focused widget when it is a shown, enabled button (null otherwise).
QAbstractButton* focusedPressableButton() {
  auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  return button != nullptr && button->isVisible() && button->isEnabled() ? button : nullptr;
}

}  // namespace

bool pressFocusedButton(QWindow* window) {
  QAbstractButton* button = focusedPressableButton();
  if (button == nullptr || window == nullptr || button->window()->windowHandle() != window) return false;
  button->click();
  return true;
}

bool pressFocusedButtonWithin(const QWidget* view) {
  QAbstractButton* button = focusedPressableButton();
  if (button == nullptr || view == nullptr || !view->isAncestorOf(button)) return false;
  button->click();
  return true;
}

bool returnPressesButtonIn(QWidget* view, const QKeyEvent* event) {
  return isReturnKey(event) && pressFocusedButtonWithin(view);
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

void rowsByKeys(QAbstractItemView* list, RowKeys keys) {
  if (list != nullptr) new kal::RowKeysFilter(list, std::move(keys));
}

QWidget* rowMark(QAbstractItemView* list) {
  if (list == nullptr) return nullptr;
  for (QObject* child : list->children()) {
    if (auto* filter = dynamic_cast<kal::RowKeysFilter*>(child)) return filter->mark();
  }
  return nullptr;
}

void whenTabReaches(QWidget* control, QObject* owner, std::function<void()> reached) {
  if (control != nullptr && owner != nullptr) new kal::TabReach(control, owner, std::move(reached));
}

void focusWhileShown(QWidget* view, QWidget* first) {
  if (view != nullptr && first != nullptr) new kal::FocusWhileShown(view, first);
}

}  // namespace orbui::keyboardaccess
