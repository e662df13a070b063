/*
 * Shows a small translucent square with a drawn microphone and a caption, in a frameless window
 * that stays on top. The panel builds its picture, text and a tiny input field once and paints its
 * own backdrop; the window takes the panel as content, and each orderFront shows it, raises it at
 * its level and points focus at the field.
 */
#include "meetingpanels/temporarymicrophoneviewcontroller.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include "base/textlabel.h"
#include "meetingpanels/meetingsharingwindows.h"

namespace orbui {

namespace temporarymicrophone_local {

// The microphone of the indicator, drawn (40 x 40, white).
QPixmap drawTemporaryMicrophone() {
  QPixmap pixmap(40, 40);
  // A new pixmap has undefined content, so it must be cleared before anything is drawn on it.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The capsule is filled without an outline; afterwards pen and brush change roles so that the
  // cup and the stand are strokes only.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(14, 4, 12, 22), 6, 6);
  QPen stroke(Qt::white, 2.5);
  stroke.setCapStyle(Qt::RoundCap);
  p.setPen(stroke);
  p.setBrush(Qt::NoBrush);
  QPainterPath cup;
  cup.moveTo(9, 18);
  // The curve's lowest point is 0.25 * 18 + 0.75 * 32 = 28.5. Its 2.5 wide stroke reaches down to
  // 29.75, and the stem's round cap, starting at 30, reaches up to 28.75, so the two join without
  // a gap.
  cup.cubicTo(9, 32, 31, 32, 31, 18);
  p.drawPath(cup);
  p.drawLine(QPointF(20, 30), QPointF(20, 36));
  p.drawLine(QPointF(14, 36), QPointF(26, 36));
  return pixmap;
}

}  // namespace temporarymicrophone_local

TemporaryMicrophoneViewController::TemporaryMicrophoneViewController() : MeetingPanel() {
  setObjectName(QStringLiteral("TemporaryMicrophoneViewController"));
  resize(kIndicatorSide, kIndicatorSide);
  setAttribute(Qt::WA_TranslucentBackground, true);
  temporaryMicrophoneImageView = makeTextLabel(this);
  temporaryMicrophoneImageView->setObjectName(QStringLiteral("temporaryMicrophoneImageView"));
  temporaryMicrophoneImageView->setProperty("imageName", QStringLiteral("临时麦克风"));
  temporaryMicrophoneImageView->setAccessibleName(QStringLiteral("麦克风"));
  temporaryMicrophoneImageView->setPixmap(drawnImage(QStringLiteral("临时麦克风")));
  temporaryMicrophoneImageView->setGeometry(30, 18, 40, 40);
  temporaryMicrophoneLabel = makeTextLabel(this);
  temporaryMicrophoneLabel->setObjectName(QStringLiteral("temporaryMicrophoneLabel"));
  temporaryMicrophoneLabel->setText(QStringLiteral("正在讲话"));
  temporaryMicrophoneLabel->setAlignment(Qt::AlignCenter);
  temporaryMicrophoneLabel->setStyleSheet(QStringLiteral("color: white; font-size: 12px; background: transparent;"));
  temporaryMicrophoneLabel->setGeometry(0, 64, kIndicatorSide, 20);
  // Takes the characters of the held key; never seen.
  temporaryTextField = new QLineEdit(this);
  temporaryTextField->setObjectName(QStringLiteral("temporaryTextField"));
  // One pixel instead of hidden, since a hidden widget cannot receive key input.
  temporaryTextField->setGeometry(0, 0, 1, 1);
  temporaryTextField->setFrame(false);
  temporaryTextField->setStyleSheet(QStringLiteral("background: transparent; color: transparent; border: none;"));
}

void TemporaryMicrophoneViewController::paintEvent(QPaintEvent* /*event*/) {
  // Black at half opacity.
  QPainter p(this);
  // Source mode replaces the pixels, alpha included, instead of blending over them, so repeated
  // paints do not make the square darker.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(rect(), QColor(0, 0, 0, 128));
}

TemporaryMicrophoneWindow::TemporaryMicrophoneWindow() : MeetingPanelWindow() {
  setObjectName(QStringLiteral("TemporaryMicrophoneWindow"));
  // Above every other window of the desktop, no frame, not moved by its
  // background, never the keyboard focus.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                 Qt::X11BypassWindowManagerHint);
  // The window needs this as well as the panel, or the half-transparent backdrop would not let the
  // desktop through.
  setAttribute(Qt::WA_TranslucentBackground);
  // Showing the indicator leaves the currently active window active.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setMovableByWindowBackground(false);
  windowlevels::setWindowLevel(this, windowlevels::kMaximumWindowLevel);
  setFixedSize(TemporaryMicrophoneViewController::kIndicatorSide, TemporaryMicrophoneViewController::kIndicatorSide);
}

void TemporaryMicrophoneWindow::setContentView(OrbViewController* content) {
  // A null content is ignored and the present one stays.
  if (content != nullptr) setContentViewController(content);
}

void TemporaryMicrophoneWindow::orderFront() {
  MeetingPanelWindow::orderFront();
  windowlevels::raiseAtLevel(this);
  // With no content, or content of another class, the cast gives null and the window is still
  // shown and raised.
  if (auto* content = qobject_cast<TemporaryMicrophoneViewController*>(contentViewController())) {
    if (content->temporaryTextField != nullptr) content->temporaryTextField->setFocus(Qt::OtherFocusReason);
  }
}

int TemporaryMicrophoneWindow::windowLevel() const { return windowlevels::windowLevel(this); }

QStringList TemporaryMicrophoneViewController::drawnImageNames() { return {QStringLiteral("临时麦克风")}; }

// Draws a new pixmap on each call; a name other than the one in drawnImageNames gives a null
// pixmap, so the two functions have to be changed together.
QPixmap TemporaryMicrophoneViewController::drawnImage(const QString& name) {
  return name == QStringLiteral("临时麦克风") ? temporarymicrophone_local::drawTemporaryMicrophone() : QPixmap();
}

}  // namespace orbui
