/*
 * Builds and drives one row of the booking list, a widget that carries both a day-header part and
 * a meeting part and shows one of them at a time. The owner fills the labels, picks the part, sets
 * the constraint fields and then calls layoutParts, since nothing watches those fields. Clicks on
 * the two buttons leave the row through stored callbacks that receive the current tag, so the row
 * holds no booking itself. Pointer crossings over the buttons arrive in eventFilter and swap the
 * icons through setButtonImage.
 */
#include "meetinglist/meetingagendacell.h"

#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

#include "base/hoverbutton.h"
#include "base/textlabel.h"
#include "meetinglist/meetingpalette.h"

namespace orbui {

namespace meetingagendacell_local {

constexpr int kButtonSize = 24;
constexpr int kLeftMargin = 15;
// The status text lies in a 56-wide slot that starts 6 past the time label, so it ends 62 past it.
// The subject's leading constraint must be at least 62 while the status is visible, or the two
// labels overlap.
constexpr int kStatusGap = 6;
constexpr int kStatusWidth = 56;
constexpr const char* kJoinNormal = "会议日程-电话-normal";
constexpr const char* kJoinHover = "会议日程-电话-hover";
constexpr const char* kMoreNormal = "会议日程-更多-normal";
constexpr const char* kMoreHover = "会议日程-更多-hover";

// A plain child QWidget paints no background of its own, so the Window colour would have no effect
// without autoFillBackground. setHoverBackground relies on this too, as it changes just the
// palette.
void fillWhite(QWidget* w) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, Qt::white);
  w->setPalette(p);
}

// The buttons' images, drawn in code: a handset (join) or three dots (more),
// grey when normal, accent under the pointer.
QPixmap agendaButtonPicture(const QString& imageName) {
  // Names outside drawnImageNames give a null pixmap, so the two text tests below see known names
  // alone: the ending picks the colour, and 电话 picks the handset over the dots.
  if (!MeetingAgendaTableCellView::drawnImageNames().contains(imageName)) return QPixmap();
  const bool hover = imageName.endsWith(QLatin1String("hover"));
  const bool join = imageName.contains(QStringLiteral("电话"));
  const QColor color = hover ? QColor(30, 148, 218) : QColor(153, 153, 153);
  // The pixmap is 48 × 48 device pixels with a ratio of 2, so the painter works in 24 × 24 logical
  // units. The ratio has to be set before the painter is opened for the coordinates below to hold.
  QPixmap pm(kButtonSize * 2, kButtonSize * 2);
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (join) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(1, 1, kButtonSize - 2, kButtonSize - 2));
    QPen pen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath handset;
    handset.moveTo(8, 7);
    handset.cubicTo(7, 12, 11, 17, 17, 17);
    p.drawPath(handset);
    p.drawLine(QPointF(8, 7), QPointF(10, 9.5));
    p.drawLine(QPointF(17, 17), QPointF(14.5, 15));
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The centres lie at x = 6, 12 and 18 with y = 12, which keeps the dots centred in the 24-unit
    // square.
    for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(6 + i * 6, kButtonSize / 2.0), 2, 2);
  }
  p.end();
  return pm;
}

}  // namespace meetingagendacell_local

MeetingAgendaTableCellView::MeetingAgendaTableCellView(QWidget* parent) : QWidget(parent) {
  using namespace meetingagendacell_local;
  setObjectName(QString::fromLatin1(kIdentifier));
  setMouseTracking(true);

  agendaHeaderView = new QWidget(this);
  agendaHeaderView->setObjectName(QStringLiteral("agendaHeaderView"));
  fillWhite(agendaHeaderView);
  agendaHeaderLabel = makeTextLabel(agendaHeaderView);
  agendaHeaderLabel->setObjectName(QStringLiteral("agendaHeaderLabel"));
  QFont headerFont = agendaHeaderLabel->font();
  headerFont.setPixelSize(14);
  headerFont.setBold(true);
  agendaHeaderLabel->setFont(headerFont);
  setMeetingTextColour(agendaHeaderLabel, QColor(51, 51, 51));

  agendaBackgroundView = new QWidget(this);
  agendaBackgroundView->setObjectName(QStringLiteral("agendaBackgroundView"));
  fillWhite(agendaBackgroundView);
  meetingAgendaTimeLabel = makeTextLabel(agendaBackgroundView);
  meetingAgendaTimeLabel->setObjectName(QStringLiteral("meetingAgendaTimeLabel"));
  meetingAgendaStatusLabel = makeTextLabel(QStringLiteral("[进行中]"), agendaBackgroundView);
  meetingAgendaStatusLabel->setObjectName(QStringLiteral("meetingAgendaStatusLabel"));
  setMeetingTextColour(meetingAgendaStatusLabel, QColor(30, 148, 218));
  meetingAgendaStatusLabel->hide();
  meetingAgendaNameLabel = makeTextLabel(agendaBackgroundView);
  meetingAgendaNameLabel->setObjectName(QStringLiteral("meetingAgendaNameLabel"));
  setMeetingTextColour(meetingAgendaNameLabel, QColor(51, 51, 51));
  for (QLabel* l : {meetingAgendaTimeLabel, meetingAgendaStatusLabel, meetingAgendaNameLabel}) {
    QFont f = l->font();
    f.setPixelSize(13);
    l->setFont(f);
  }
  setMeetingTextColour(meetingAgendaTimeLabel, QColor(102, 102, 102));

  joinMeetingButton = new QPushButton(agendaBackgroundView);
  joinMeetingButton->setObjectName(QStringLiteral("joinMeetingButton"));
  joinMeetingButton->setAccessibleName(QStringLiteral("加入会议"));
  moreButton = new QPushButton(agendaBackgroundView);
  moreButton->setObjectName(QStringLiteral("moreButton"));
  moreButton->setAccessibleName(QStringLiteral("更多"));
  markHoverButton(joinMeetingButton, kJoinButtonKey, this);
  markHoverButton(moreButton, kMoreButtonKey, this);
  for (QPushButton* b : {joinMeetingButton, moreButton}) {
    b->setFlat(true);
    // Tab reaches them on the keyboard's row (a click leaves the keyboard
    // where it is).
    b->setFocusPolicy(Qt::TabFocus);
    b->setIconSize(QSize(kButtonSize, kButtonSize));
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    b->hide();  // they show under the pointer, or on the keyboard's row
  }
  setButtonImage(joinMeetingButton, kJoinNormal);
  setButtonImage(moreButton, kMoreNormal);
  // The tag is read when the click happens, not when the connection is made, so setButtonTag may
  // be called before or after the action is set. Without an action the click does nothing.
  connect(joinMeetingButton, &QPushButton::clicked, this, [this] {
    if (joinAction_) joinAction_(tag_);
  });
  connect(moreButton, &QPushButton::clicked, this, [this] {
    if (moreAction_) moreAction_(tag_);
  });
  // A new row starts as a meeting row, with just the header part hidden. This first layout uses
  // the widget's initial size; resizeEvent repeats it at the real one.
  agendaHeaderView->hide();
  layoutParts();
}

MeetingAgendaTableCellView::~MeetingAgendaTableCellView() = default;

// The target argument is ignored and does not limit the action's life, so the action itself must
// cope with an owner that has gone; the list page captures a QPointer for that. A later call
// replaces the earlier action.
void MeetingAgendaTableCellView::setMoreButtonWithTarget(QObject*, std::function<void(int)> action) {
  moreAction_ = std::move(action);
}

void MeetingAgendaTableCellView::setJoinMeetingButtonWithTarget(QObject*, std::function<void(int)> action) {
  joinAction_ = std::move(action);
}

void MeetingAgendaTableCellView::setButtonTag(int tag) {
  tag_ = tag;
  joinMeetingButton->setProperty("tag", tag);
  moreButton->setProperty("tag", tag);
}

void MeetingAgendaTableCellView::showHeaderPart(bool header) {
  agendaHeaderView->setVisible(header);
  agendaBackgroundView->setVisible(!header);
}

// isHidden reports the state set by setVisible even while the row or a parent is not on screen.
// isVisible would answer false for a header row that has been built but not yet shown.
bool MeetingAgendaTableCellView::isHeaderPartShown() const { return !agendaHeaderView->isHidden(); }

void MeetingAgendaTableCellView::setHoverBackground(bool hovered) {
  QPalette p = agendaBackgroundView->palette();
  // The hover colour has an alpha of 0.1, so what lies beneath shows through. backgroundColor
  // returns this translucent colour, not the blended result.
  p.setColor(QPalette::Window,
             hovered ? QColor::fromRgbF(41 / 255.0, 160 / 255.0, 229 / 255.0, 0.1) : QColor(Qt::white));
  agendaBackgroundView->setPalette(p);
}

QColor MeetingAgendaTableCellView::backgroundColor() const {
  return agendaBackgroundView->palette().color(QPalette::Window);
}

void MeetingAgendaTableCellView::layoutParts() {
  using namespace meetingagendacell_local;
  const int w = width();
  const int h = height();
  agendaHeaderView->setGeometry(0, 0, w, h);
  agendaHeaderLabel->setGeometry(kLeftMargin, agendaHeaderLabelTopConstraint, std::max(0, w - 2 * kLeftMargin), 24);
  agendaBackgroundView->setGeometry(0, 0, w, h);
  meetingAgendaTimeLabel->setGeometry(kLeftMargin, 0, meetingAgendaTimeLabelWidthConstraint, h);
  const int afterTime = kLeftMargin + meetingAgendaTimeLabelWidthConstraint;
  meetingAgendaStatusLabel->setGeometry(afterTime + kStatusGap, 0, kStatusWidth, h);
  // Worked for a width of 400: the buttons start at 400 - 64 - 4 = 332, so join covers 332 to 356
  // and more covers 364 to 388. With the default constraints the time ends at 99, and the subject
  // starts at 114 and is 332 - 114 - 4 = 214 wide. In a row too narrow for that, the subject gets
  // width 0 instead of a negative one.
  const int buttonsLeft = w - 2 * (kButtonSize + 8) - 4;
  const int nameLeft = afterTime + meetingAgendaNameLabelLeadingConstraint;
  meetingAgendaNameLabel->setGeometry(nameLeft, 0, std::max(0, buttonsLeft - nameLeft - 4), h);
  const int by = (h - kButtonSize) / 2;
  joinMeetingButton->setGeometry(buttonsLeft, by, kButtonSize, kButtonSize);
  moreButton->setGeometry(buttonsLeft + kButtonSize + 8, by, kButtonSize, kButtonSize);
}

void MeetingAgendaTableCellView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

// ---- hover images

void MeetingAgendaTableCellView::setButtonImage(QPushButton* button, const char* imageName) {
  const QString name = QString::fromUtf8(imageName);
  // The name is kept as a property because the icon alone cannot tell which picture it was made
  // from.
  button->setProperty("imageName", name);
  button->setIcon(QIcon(meetingagendacell_local::agendaButtonPicture(name)));
}

QStringList MeetingAgendaTableCellView::drawnImageNames() {
  using namespace meetingagendacell_local;
  return {QString::fromUtf8(kJoinNormal), QString::fromUtf8(kJoinHover), QString::fromUtf8(kMoreNormal),
          QString::fromUtf8(kMoreHover)};
}

QPixmap MeetingAgendaTableCellView::drawnImage(const QString& name) {
  return meetingagendacell_local::agendaButtonPicture(name);
}

// Entering a disabled join button leaves its picture as it is; the more button has no such
// condition. An unknown key changes nothing.
void MeetingAgendaTableCellView::mouseEntered(const QString& hoverButtonKey) {
  using namespace meetingagendacell_local;
  if (hoverButtonKey == QLatin1String(kJoinButtonKey)) {
    if (joinMeetingButton->isEnabled()) setButtonImage(joinMeetingButton, kJoinHover);
  } else if (hoverButtonKey == QLatin1String(kMoreButtonKey)) {
    setButtonImage(moreButton, kMoreHover);
  }
}

void MeetingAgendaTableCellView::mouseExited(const QString& hoverButtonKey) {
  using namespace meetingagendacell_local;
  if (hoverButtonKey == QLatin1String(kJoinButtonKey)) {
    if (joinMeetingButton->isEnabled()) setButtonImage(joinMeetingButton, kJoinNormal);
  } else if (hoverButtonKey == QLatin1String(kMoreButtonKey)) {
    setButtonImage(moreButton, kMoreNormal);
  }
}

bool MeetingAgendaTableCellView::eventFilter(QObject* watched, QEvent* event) {
  // Crossings are just observed here: the event still goes to the base filter, so the button
  // receives it as usual.
  if (const auto crossing = hoverCrossingOf(watched, event)) {
    if (crossing->entered) {
      mouseEntered(crossing->key);
    } else {
      mouseExited(crossing->key);
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace orbui
