#pragma once
// Counts the times a widget became visible and hidden (its Show and Hide
// events): a panel's or a window's opening and closing as the user sees
// them. Events come only to a widget that really changes visibility (its
// window shown).

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace orbuitest {

class ShownCounter : public QObject {
 public:
  explicit ShownCounter(QWidget* widget) : widget_(widget) {
    if (widget != nullptr) widget->installEventFilter(this);
  }
  ~ShownCounter() override {
    if (widget_ != nullptr) widget_->removeEventFilter(this);
  }
  ShownCounter(const ShownCounter&) = delete;
  ShownCounter& operator=(const ShownCounter&) = delete;

  int shows() const { return shows_; }
  int hides() const { return hides_; }
  void reset() {
    shows_ = 0;
    hides_ = 0;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_) {
      if (event->type() == QEvent::Show) ++shows_;
      if (event->type() == QEvent::Hide) ++hides_;
    }
    return false;
  }

 private:
  QPointer<QWidget> widget_;
  int shows_ = 0;
  int hides_ = 0;
};

}  // namespace orbuitest
