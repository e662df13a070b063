/*
 * Builds one row of detail widgets and places them by arithmetic, without a Qt layout. The
 * constructor creates all parts once and hides all but the title and the detail; the page then
 * shows what its row needs, fills in texts and constraint values, and calls layoutCell(). A
 * changed text or constraint moves nothing by itself: positions are worked out again only on that
 * call or on a resize. The detail, the folded names and the password parts share one column, so a
 * row is meant to show one of these groups at a time.
 */
#include "meetinglist/agendadetailcell.h"

#include "base/ndaccessibleclick.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "meetinglist/meetingpalette.h"

namespace orbui {

namespace agendadetailcell_local {

constexpr int kTitleLeft = 20;
constexpr int kTitleWidth = 70;
constexpr int kDetailLeft = 100;
constexpr int kDetailWidth = 251;
constexpr int kTop = 12;
constexpr int kRevealSize = 16;

QPushButton* flatButton(QWidget* parent, const char* name) {
  auto* button = new NDAccessibleClickButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  // Tab reaches it (a click leaves the keyboard where it is); the page's
  // Return presses it.
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

// Rounds up so that a fractional text size is not cut: 16.2 becomes 17.
int px(double v) { return static_cast<int>(std::ceil(v)); }

}  // namespace agendadetailcell_local

AgendaDetailTableCellView::AgendaDetailTableCellView(QWidget* parent) : QWidget(parent) {
  namespace l = agendadetailcell_local;
  setObjectName(QString::fromLatin1(kIdentifier));
  titleLabel = meetingPlainLabel(this, "titleLabel", 14, QColor(153, 153, 153));
  detailLabel = meetingPlainLabel(this, "detailLabel", 14, QColor(51, 51, 51));
  detailLabel->setWordWrap(true);
  detailLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  memberNameLabel = meetingPlainLabel(this, "memberNameLabel", 14, QColor(51, 51, 51));
  memberCountLabel = meetingPlainLabel(this, "memberCountLabel", 14, QColor(51, 51, 51));
  passwordLabel = meetingPlainLabel(this, "passwordLabel", 14, QColor(51, 51, 51));
  passwordSecureLabel = new QLineEdit(this);
  passwordSecureLabel->setObjectName(QStringLiteral("passwordSecureLabel"));
  passwordSecureLabel->setEchoMode(QLineEdit::Password);
  // From here on the field is made display-only: no editing, keyboard focus, context menu or mouse
  // input.
  passwordSecureLabel->setReadOnly(true);
  passwordSecureLabel->setFrame(false);
  passwordSecureLabel->setFocusPolicy(Qt::NoFocus);
  passwordSecureLabel->setContextMenuPolicy(Qt::NoContextMenu);
  passwordSecureLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  passwordSecureLabel->setTextMargins(0, 0, 0, 0);
  passwordSecureLabel->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
  QFont secureFont = passwordSecureLabel->font();
  secureFont.setPixelSize(14);
  passwordSecureLabel->setFont(secureFont);
  passwordSecureButton = l::flatButton(this, "passwordSecureButton");
  passwordSecureButton->setCheckable(true);
  NDAccessibleClick::attach(passwordSecureButton);  // the toggle action clicks
  passwordSecureButton->setAccessibleName(QStringLiteral("显示密码"));
  passwordSecureButton->setText(QStringLiteral("◉"));
  numberCopyButton = l::flatButton(this, "numberCopyButton");
  numberCopyButton->setAccessibleName(QStringLiteral("复制"));
  numberCopyButton->setText(QStringLiteral("复制"));
  numberCopyButton->setStyleSheet(
      QStringLiteral("QPushButton { color: rgb(30, 148, 218); border: none; font-size: 12px; text-align: left; }"));
  displayStringButton = l::flatButton(this, "displayStringButton");
  shareLinkButton = l::flatButton(this, "shareLinkButton");
  for (QWidget* w :
       std::initializer_list<QWidget*>{shareLinkButton, displayStringButton, memberNameLabel, memberCountLabel,
                                       numberCopyButton, passwordLabel, passwordSecureLabel, passwordSecureButton}) {
    w->hide();
  }
}

// Call layoutCell() afterwards for displayStringButton, whose width is measured from its title and
// font.
void AgendaDetailTableCellView::setLinkTitle(QPushButton* button, const QString& title) {
  button->setText(title);
  QFont font = button->font();
  font.setPixelSize(14);
  font.setUnderline(true);
  button->setFont(font);
  button->setStyleSheet(QStringLiteral("QPushButton { color: rgb(30, 148, 218); border: none; text-align: left; }"));
}

void AgendaDetailTableCellView::layoutCell() {
  namespace l = agendadetailcell_local;
  titleLabel->setGeometry(l::kTitleLeft, l::kTop, l::kTitleWidth, 17);
  // A copy button beside the detail (the meeting number) stands after the
  // detail's text, never over it; the detail ends before the button.
  int copyLeading = l::px(numberCopyButtonLeadingConstraint);
  int detailWidth = l::kDetailWidth;
  // isHidden() reads the explicit hide or show, so this also works before the page itself is on
  // screen, when isVisible() would still be false.
  if (!numberCopyButton->isHidden() && !detailLabel->isHidden()) {
    // A text 90 wide gives max(60, 98) = 98: the detail is 94 wide and the button starts at 100 +
    // 98 = 198. A text 40 wide leaves the constraint's 60 in force.
    copyLeading = std::max(copyLeading, detailLabel->fontMetrics().horizontalAdvance(detailLabel->text()) + 8);
    detailWidth = copyLeading - 4;
  }
  detailLabel->setGeometry(l::kDetailLeft, l::kTop, detailWidth, l::px(detailLabelHeightConstraint));
  // The folded participant line: the names clipped to fit, the count after them.
  const int countWidth = memberCountLabel->fontMetrics().horizontalAdvance(memberCountLabel->text()) + 2;
  // The count is set against the column's right edge at 351. At 40 wide it starts at 311, and the
  // names get 251 - 40 - 4 = 207, ending at 307.
  memberCountLabel->setGeometry(l::kDetailLeft + l::kDetailWidth - countWidth, l::kTop, countWidth, 17);
  const int nameWidth = l::kDetailWidth - countWidth - 4;
  memberNameLabel->setGeometry(l::kDetailLeft, l::kTop, nameWidth, 17);
  const int buttonWidth = displayStringButton->fontMetrics().horizontalAdvance(displayStringButton->text()) + 8;
  // Placed from the bottom edge, which is why a height change needs a new layout: in a cell 60
  // high with constraint 0 the top is 60 - 17 - 11 = 32.
  displayStringButton->setGeometry(l::kDetailLeft + l::kDetailWidth + 6,
                                   height() - 17 - l::px(displayStringButtonBottomConstraint) - 11, buttonWidth, 17);
  const int secureWidth = l::px(passwordSecureLabelWidthConstraint);
  passwordSecureLabel->setGeometry(l::kDetailLeft, l::kTop - 2, secureWidth + 9, 21);
  // A line edit scrolls to keep its cursor in view; at 0 the dots show from the start.
  passwordSecureLabel->setCursorPosition(0);
  passwordLabel->setGeometry(l::kDetailLeft, l::kTop, l::px(passwordLabelWidthConstraint) + 2, 17);
  // For a width of 60 the field covers 100 to 169 and the button starts at 170, so they do not
  // overlap.
  passwordSecureButton->setGeometry(l::kDetailLeft + secureWidth + 10, l::kTop, l::kRevealSize, 17);
  // The copy button's leading edge counts from the detail's left.
  numberCopyButton->setGeometry(l::kDetailLeft + copyLeading, l::kTop, 28, 17);
  // Follows the detail's height: 17 puts the link at 12 + 17 + 4 = 33, and a taller wrapped text
  // pushes it down.
  const int linkTop = l::kTop + l::px(detailLabelHeightConstraint) + 4;
  shareLinkButton->setGeometry(l::kDetailLeft, linkTop, 80, 17);
}

void AgendaDetailTableCellView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutCell();
}

void AgendaDetailTableCellView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
}

}  // namespace orbui
