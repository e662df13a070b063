#pragma once
// Whether a control paints the named picture it keeps in its "imageName"
// property: a button's icon or a label's picture is that picture, and the
// control drawn on screen holds its ink; a frame (an input field's, a
// drop-down button's) draws the picture's edge line along its own edge.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>

#include "chat/chatimages.h"

namespace orbuitest {
namespace named_picture_checks {

inline QImage Argb(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32); }

inline bool Near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The picture's ink: its most opaque pixel's colour.
inline QRgb InkOf(const QImage& picture) {
  QRgb ink = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (qAlpha(picture.pixel(x, y)) > qAlpha(ink)) ink = picture.pixel(x, y);
    }
  }
  return ink;
}

// Whether a drawing of the control holds some pixel of that colour.
inline bool GrabHolds(QWidget* control, QRgb colour) {
  const QImage shot = Argb(control->grab());
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      if (Near(shot.pixel(x, y), colour, 24)) return true;
    }
  }
  return false;
}

inline ::testing::AssertionResult ShowsItsNamedPicture(QWidget* control) {
  if (control == nullptr) return ::testing::AssertionFailure() << "no control";
  const QString name = control->property("imageName").toString();
  const QPixmap picture = orbui::namedPicture(name);
  if (picture.isNull()) return ::testing::AssertionFailure() << "no picture named \"" << name.toStdString() << "\"";
  QImage shown;
  QImage wanted = Argb(picture);
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    if (button->icon().isNull()) return ::testing::AssertionFailure() << "the button shows no picture";
    shown = Argb(button->icon().pixmap(button->iconSize()));
    if (shown.size() != wanted.size()) wanted = Argb(QIcon(picture).pixmap(button->iconSize()));
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    shown = Argb(label->pixmap());
    if (!shown.isNull() && shown.size() != wanted.size()) {
      wanted = Argb(picture.scaled(shown.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
  }
  if (shown.isNull()) return ::testing::AssertionFailure() << "\"" << name.toStdString() << "\" is not shown";
  if (shown != wanted) {
    return ::testing::AssertionFailure() << "the control shows another picture than \"" << name.toStdString() << "\"";
  }
  if (control->isVisible() && !control->size().isEmpty() && !GrabHolds(control, InkOf(wanted))) {
    return ::testing::AssertionFailure() << "\"" << name.toStdString() << "\" is not drawn on screen";
  }
  return ::testing::AssertionSuccess();
}

// A frame: the middle of the control's left edge is the picture's line,
// just inside it the picture's field.
inline ::testing::AssertionResult DrawsItsNamedFrame(QWidget* control) {
  if (control == nullptr) return ::testing::AssertionFailure() << "no control";
  const QString name = control->property("imageName").toString();
  const QImage frame = Argb(orbui::namedPicture(name));
  if (frame.isNull()) return ::testing::AssertionFailure() << "no picture named \"" << name.toStdString() << "\"";
  const QImage shot = Argb(control->grab());
  if (shot.width() < 8 || shot.height() < 8) return ::testing::AssertionFailure() << "the frame has no room";
  const QRgb line = frame.pixel(0, frame.height() / 2);
  const QRgb field = frame.pixel(frame.width() / 2, frame.height() / 2);
  const QRgb edge = shot.pixel(0, shot.height() / 2);
  const QRgb inside = shot.pixel(2, shot.height() / 2);
  if (!Near(edge, line, 8) || !Near(inside, field, 8)) {
    return ::testing::AssertionFailure() << "\"" << name.toStdString() << "\" is not what the control draws (edge #"
                                         << std::hex << edge << " for #" << line << ", inside #" << inside
                                         << " for #" << field << ")";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace named_picture_checks
}  // namespace orbuitest
