#pragma once
// A top-level window's geometry as it shows and every move or resize it
// takes after that: a window placed or sized once it is shown is moved
// while the window manager maps it, and the window system may then leave
// it where it last reported it.

#include <QEvent>
#include <QObject>
#include <QRect>
#include <QWidget>

#include <optional>
#include <ostream>
#include <vector>

// A rectangle in a test's failure: x,y wxh.
inline void PrintTo(const QRect& r, std::ostream* out) {
  *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace orbuitest {

class ShownGeometry : public QObject {
 public:
  explicit ShownGeometry(QWidget* window) : window_(window) { window_->installEventFilter(this); }
  ~ShownGeometry() override { window_->removeEventFilter(this); }

  // The geometry at the window's first show since the recording began.
  std::optional<QRect> atShow;
  // Its geometry after each move or resize since that show.
  std::vector<QRect> afterShow;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_) {
      if (event->type() == QEvent::Show && !atShow) {
        atShow = window_->geometry();
      } else if (atShow && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        afterShow.push_back(window_->geometry());
      }
    }
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace orbuitest
