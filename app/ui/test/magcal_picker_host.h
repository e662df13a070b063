#pragma once
// The scheduling form embeds the shared date picker in its (hidden) date
// drop-down. The picker's tests show it on its own and give it back to the
// form at the end, so the order of the tests does not matter.

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace orbuitest {

class PickerOnItsOwn {
 public:
  void take(QWidget* picker) {
    picker_ = picker;
    parent_ = picker->parentWidget();
    geometry_ = picker->geometry();
    visible_ = parent_ != nullptr && picker->isVisibleTo(parent_);
    if (parent_ != nullptr) picker->setParent(nullptr);
    picker->show();
  }
  void giveBack() {
    if (!picker_ || !parent_) return;
    picker_->hide();
    picker_->setParent(parent_);
    picker_->setGeometry(geometry_);
    picker_->setVisible(visible_);
  }

 private:
  QPointer<QWidget> picker_;
  QPointer<QWidget> parent_;
  QRect geometry_;
  bool visible_ = false;
};

}  // namespace orbuitest
