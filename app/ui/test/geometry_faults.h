#pragma once
// The layout faults a user sees in a window or page: a shown control that
// lies (partly) outside its parent, so that it is cut or out of reach, and
// two shown sibling controls that overlap, so that one hides the other.
// Controls are the widgets a user reads or uses: buttons, labels with text
// or a picture, text fields, lists, combo and spin boxes. Containers are
// walked into, not judged against their siblings; a picture that lets the
// pointer through (a mark drawn over a button) is not judged as overlapping.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <string>
#include <vector>

namespace geometryfaults {

inline bool IsControl(const QWidget* w) {
  if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
      qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
      qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
      qobject_cast<const QAbstractItemView*>(w)) {
    return true;
  }
  if (const auto* label = qobject_cast<const QLabel*>(w)) return !label->text().isEmpty() || !label->pixmap().isNull();
  return false;
}

inline std::string Name(const QWidget* w) {
  std::string name = w->objectName().toStdString();
  if (name.empty()) name = w->metaObject()->className();
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) name += " \"" + b->text().toStdString() + "\"";
  if (const auto* l = qobject_cast<const QLabel*>(w)) name += " \"" + l->text().left(20).toStdString() + "\"";
  return name;
}

inline std::string Rect(const QRect& r) {
  return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height()) + ")";
}

// The faults under root (each a line naming the control and the rects).
inline void Collect(const QWidget* parent, std::vector<std::string>* faults) {
  std::vector<const QWidget*> shown;
  for (const QObject* child : parent->children()) {
    const auto* w = qobject_cast<const QWidget*>(child);
    if (w == nullptr || w->isWindow() || w->isHidden() || w->width() <= 0 || w->height() <= 0) continue;
    shown.push_back(w);
  }
  const QRect inside(QPoint(0, 0), parent->size());
  for (size_t i = 0; i < shown.size(); ++i) {
    const QWidget* w = shown[i];
    if (IsControl(w) && !inside.contains(w->geometry())) {
      faults->push_back(Name(w) + " " + Rect(w->geometry()) + " outside " + Name(parent) + " " + Rect(inside));
    }
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const QWidget* v = shown[j];
      if (IsControl(w) && IsControl(v) && !w->testAttribute(Qt::WA_TransparentForMouseEvents) &&
          !v->testAttribute(Qt::WA_TransparentForMouseEvents) && w->geometry().intersects(v->geometry())) {
        faults->push_back(Name(w) + " " + Rect(w->geometry()) + " overlaps " + Name(v) + " " + Rect(v->geometry()) +
                          " in " + Name(parent));
      }
    }
    // A scroll area's content may be larger than its view: that is what it scrolls.
    if (!w->inherits("QAbstractScrollArea")) Collect(w, faults);
  }
}

inline std::vector<std::string> Faults(const QWidget* root) {
  std::vector<std::string> faults;
  Collect(root, &faults);
  return faults;
}

inline std::string Lines(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& f : faults) text += f + "\n";
  return text;
}

}  // namespace geometryfaults
