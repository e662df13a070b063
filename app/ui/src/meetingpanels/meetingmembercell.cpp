/*
 * Draws the rows of the participant list and keeps cells only for the rows in sight. A reload asks
 * the source for the row count and heights and turns them into running tops; scrolling and
 * resizing then place cells from those tops without asking again. A cell that comes into use is
 * reset and then filled by the source's viewForRow, so whatever the reset clears, the delegate
 * included, has to be set on each fill. Button pictures go by name and are cached after their
 * first use. Clicks on the microphone and menu buttons go to the cell's delegate, while a click on
 * a row leaves the list as a signal.
 */
#include "meetingpanels/meetingmembercell.h"

#include "chat/chatimages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "base/ndaccessibleclick.h"
#include "base/textlabel.h"

namespace orbui {

namespace meetingmembercell_local {

constexpr int kNameLeft = 20;
constexpr int kNameWidth = 170;
constexpr int kNameHeight = 20;
constexpr int kStatusTop = 26;
constexpr int kStatusHeight = 14;
constexpr int kButtonSide = 24;
constexpr int kMarkSide = 20;

// kNone means that the name is not one drawn here, which sends getImageByName to the chat images.
enum class MemberGlyph { kNone, kMicrophone, kMore, kClose, kMenu };

// The parts of a picture name, taken apart for drawing. Not every flag matters to every glyph:
// dark and crossed count only for the microphone, reversed only for the menu box.
struct MemberPicture {
  MemberGlyph glyph = MemberGlyph::kNone;
  bool crossed = false;
  bool hover = false;
  bool pressed = false;
  bool reversed = false;
  bool dark = false;
};

// The look is read from the end of the name and the glyph from its start, independently.
// "取消静音-与会方列表-hover" becomes a crossed microphone with hover set. The dark and menu names must
// match exactly, so a suffix on them gives kNone.
MemberPicture pictureOf(const QString& name) {
  MemberPicture p;
  p.hover = name.endsWith(QStringLiteral("-hover"));
  p.pressed = name.endsWith(QStringLiteral("-down"));
  if (name.startsWith(QStringLiteral("取消静音-与会方列表"))) {
    p.glyph = MemberGlyph::kMicrophone;
    p.crossed = true;
  } else if (name.startsWith(QStringLiteral("静音-与会方列表"))) {
    p.glyph = MemberGlyph::kMicrophone;
  } else if (name == QStringLiteral("深色-麦克风关闭-与会方列表")) {
    p.glyph = MemberGlyph::kMicrophone;
    p.crossed = true;
    p.dark = true;
  } else if (name == QStringLiteral("深色-麦克风开启-与会方列表")) {
    p.glyph = MemberGlyph::kMicrophone;
    p.dark = true;
  } else if (name.startsWith(QStringLiteral("更多-与会方列表"))) {
    p.glyph = MemberGlyph::kMore;
  } else if (name.startsWith(QStringLiteral("弹框面板-关闭"))) {
    p.glyph = MemberGlyph::kClose;
  } else if (name == QStringLiteral("下拉框-更多-与会方列表")) {
    p.glyph = MemberGlyph::kMenu;
  } else if (name == QStringLiteral("下拉框反方向-更多-与会方列表")) {
    p.glyph = MemberGlyph::kMenu;
    p.reversed = true;
  }
  return p;
}

QPixmap drawPicture(const MemberPicture& pic) {
  if (pic.glyph == MemberGlyph::kNone) return {};
  // The small glyphs are drawn with fixed coordinates for a square of 24, the same side as the
  // row's buttons. A new size means new coordinates below.
  const QSize size = pic.glyph == MemberGlyph::kMenu ? QSize(120, 168) : QSize(24, 24);
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Pressed wins over hover if both are set.
  const QColor ink = pic.pressed ? QColor(30, 148, 218) : pic.hover ? QColor(255, 255, 255) : QColor(190, 190, 190);
  switch (pic.glyph) {
    case MemberGlyph::kMicrophone: {
      // The dark microphone is a state mark and not a button, so it ignores the ink for hover and
      // press: red when crossed, grey otherwise.
      const QColor body = pic.dark ? (pic.crossed ? QColor(207, 10, 10) : QColor(150, 150, 150)) : ink;
      p.setPen(QPen(body, 1.6));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
      // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
      // Starting at 180 degrees and sweeping 180 more draws the lower half, a cup whose lowest
      // point at y 17 meets the stem.
      p.drawArc(QRectF(6, 7, 12, 10), 180 * 16, 180 * 16);
      p.drawLine(QPointF(12, 17), QPointF(12, 20));
      p.drawLine(QPointF(9, 20.5), QPointF(15, 20.5));
      if (pic.crossed) {
        p.setPen(QPen(QColor(207, 10, 10), 1.8));
        p.drawLine(QPointF(5, 4), QPointF(19, 20));
      }
      break;
    }
    case MemberGlyph::kMore:
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(6 + 6 * i, 12), 1.8, 1.8);
      break;
    case MemberGlyph::kClose:
      // The cross has its own greys and no pressed look, so a "-down" name draws it as at rest.
      p.setPen(QPen(pic.hover ? QColor(255, 255, 255) : QColor(160, 160, 160), 1.8));
      p.drawLine(QPointF(7, 7), QPointF(17, 17));
      p.drawLine(QPointF(17, 7), QPointF(7, 17));
      break;
    case MemberGlyph::kMenu: {
      // A rounded box with its notch towards the row it belongs to.
      QPainterPath path;
      // The box leaves 8 pixels free above and below, and the notch takes 7 of them on one side.
      // With a height of 168 the box runs from 8 to 160 and the notch's tip lies at 1, or at 167
      // when reversed.
      const QRectF box(0, 8, size.width(), size.height() - 16);
      path.addRoundedRect(box, 4, 4);
      QPainterPath notch;
      const double x = size.width() - 22;
      if (pic.reversed) {
        notch.moveTo(x - 6, box.bottom());
        notch.lineTo(x, box.bottom() + 7);
        notch.lineTo(x + 6, box.bottom());
      } else {
        notch.moveTo(x - 6, box.top());
        notch.lineTo(x, box.top() - 7);
        notch.lineTo(x + 6, box.top());
      }
      notch.closeSubpath();
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(66, 66, 66));
      // Box and notch are joined into one outline before filling, so no edge shows where they
      // meet.
      p.drawPath(path.united(notch));
      break;
    }
    case MemberGlyph::kNone:
      break;
  }
  p.end();
  return pixmap;
}

}  // namespace meetingmembercell_local

namespace mmcl = meetingmembercell_local;

// ---- the row

MeetingMemberCell::MeetingMemberCell(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MeetingMemberCell"));
  setMouseTracking(true);
  resize(300, kRowHeight);

  // Created first, so it lies beneath its later siblings. When shown it covers the whole cell and
  // hides the background that paintEvent fills.
  interactBackgroundView = new QWidget(this);
  interactBackgroundView->setObjectName(QStringLiteral("interactBackgroundView"));
  interactBackgroundView->setAutoFillBackground(true);
  QPalette headerPalette = interactBackgroundView->palette();
  headerPalette.setColor(QPalette::Window, QColor(46, 46, 46));
  interactBackgroundView->setPalette(headerPalette);
  interactLabel = makeTextLabel(interactBackgroundView);
  interactLabel->setObjectName(QStringLiteral("interactLabel"));
  interactLabel->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153); font-size: 12px;"));

  meetingMemberNameLabel = makeTextLabel(this);
  meetingMemberNameLabel->setObjectName(QStringLiteral("meetingMemberNameLabel"));
  meetingMemberNameLabel->setStyleSheet(QStringLiteral("color: rgb(230, 230, 230); font-size: 14px;"));
  meetingMemberStatusLabel = makeTextLabel(this);
  meetingMemberStatusLabel->setObjectName(QStringLiteral("meetingMemberStatusLabel"));
  meetingMemberStatusLabel->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128); font-size: 11px;"));

  microphoneImageView = makeTextLabel(this);
  microphoneImageView->setObjectName(QStringLiteral("microphoneImageView"));
  microphoneImageView->setAccessibleName(QStringLiteral("麦克风状态"));

  microphoneButton = new NDAccessibleClickButton(this);
  microphoneButton->setObjectName(QStringLiteral("microphoneButton"));
  // Checked means the microphone is on, unchecked means muted. The rest of the cell relies on this
  // sense.
  microphoneButton->setCheckable(true);
  NDAccessibleClick::attach(microphoneButton);
  microphoneButton->setChecked(true);
  microphoneButton->setFlat(true);
  // The row's controls are the keyboard's once its row is (Tab, not a click).
  microphoneButton->setFocusPolicy(Qt::TabFocus);
  microphoneButton->setAccessibleName(QStringLiteral("静音"));
  microphoneButton->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
  connect(microphoneButton, &QPushButton::clicked, this, [this] { microphoneButtonClicked(); });

  moreButton = new QPushButton(this);
  moreButton->setObjectName(QStringLiteral("moreButton"));
  moreButton->setFlat(true);
  moreButton->setFocusPolicy(Qt::TabFocus);
  moreButton->setAccessibleName(QStringLiteral("更多"));
  moreButton->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
  setImageOf(moreButton, QStringLiteral("更多-与会方列表-normal"));
  connect(moreButton, &QPushButton::clicked, this, [this] { moreButtonClicked(); });

  callMemberButton = new QPushButton(QStringLiteral("呼叫"), this);
  callMemberButton->setObjectName(QStringLiteral("callMemberButton"));
  callMemberButton->setFocusPolicy(Qt::TabFocus);
  callMemberButton->setStyleSheet(
      QStringLiteral("QPushButton { color: rgb(30, 148, 218); border: 1px solid rgb(30, 148, 218); border-radius: 2px;"
                     " background: transparent; font-size: 12px; }"));
  callMemberStatusLabel = makeTextLabel(this);
  callMemberStatusLabel->setObjectName(QStringLiteral("callMemberStatusLabel"));
  callMemberStatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  callMemberStatusLabel->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153); font-size: 12px;"));

  // This has to come after the last child is made, since tracking is set widget by widget. Without
  // it, hover would stop updating over the labels and buttons.
  for (QWidget* child : findChildren<QWidget*>()) child->setMouseTracking(true);
  // A new cell thus starts in the same state as one taken from the pool.
  resetForReuse();
}

void MeetingMemberCell::resetForReuse() {
  interactBackgroundView->hide();
  interactLabel->clear();
  callMemberButton->hide();
  callMemberButton->setProperty("tag", QVariant());
  callMemberButton->disconnect(this);
  // The call button has no connection from the constructor, so all of its connections can go;
  // otherwise one left from an earlier row would still fire. The microphone and menu buttons are
  // connected once in the constructor and must not be disconnected here.
  callMemberButton->disconnect();
  callMemberStatusLabel->hide();
  callMemberStatusLabel->clear();
  microphoneButton->hide();
  microphoneButton->setProperty("tag", QVariant());
  moreButton->hide();
  setImageOf(moreButton, QStringLiteral("更多-与会方列表-normal"));
  microphoneImageView->hide();
  meetingMemberNameLabel->clear();
  meetingMemberStatusLabel->clear();
  meetingMemberStatusLabel->hide();
  isMicrophoneButtonHover = false;
  nameLabelTopConstraint_ = kNameTopWithoutStatus;
  // Until the next fill sets a delegate, clicks on the cell's buttons report to nobody.
  delegate_ = nullptr;
  setBackgroundColor(QColor(46, 46, 46));
  layoutCell();
}

void MeetingMemberCell::setMembersName(const std::optional<QString>& name, const std::optional<QString>& status) {
  // This also takes away a highlight, so a row renamed under the pointer looks plain until it is
  // lit again.
  setBackgroundColor(QColor(46, 46, 46));
  meetingMemberNameLabel->setText(name.value_or(QString()));
  // No status and an empty status differ: an empty string still shows the status label and moves
  // the name to its place for two lines.
  if (status.has_value()) {
    nameLabelTopConstraint_ = kNameTopWithStatus;
    meetingMemberStatusLabel->setText(*status);
    meetingMemberStatusLabel->show();
  } else {
    nameLabelTopConstraint_ = kNameTopWithoutStatus;
    meetingMemberStatusLabel->hide();
  }
  layoutCell();
}

void MeetingMemberCell::showMemberStateIsMute(bool muted) {
  // The button's picture names what a click would do, so a muted member gets the unmute name,
  // drawn as a crossed microphone.
  const QString base = muted ? QStringLiteral("取消静音-与会方列表") : QStringLiteral("静音-与会方列表");
  setImageOf(microphoneButton, base + (isMicrophoneButtonHover ? QStringLiteral("-hover") : QStringLiteral("-normal")));
  setImageOf(microphoneImageView,
             muted ? QStringLiteral("深色-麦克风关闭-与会方列表") : QStringLiteral("深色-麦克风开启-与会方列表"));
  // Setting the state from code does not emit clicked, so the delegate is not told of a change it
  // did not ask for.
  microphoneButton->setChecked(!muted);
}

void MeetingMemberCell::microphoneButtonClicked() {
  // Off (unchecked) is the only state that means muted.
  const bool isMute = !microphoneButton->isChecked();
  if (delegate_ == nullptr) return;
  const int64_t tag = microphoneButton->property("tag").toLongLong();
  // The button's tag holds the row number plus 100, so tag 103 reports row 3. Whoever fills the
  // cell has to set the tag with the same offset.
  delegate_->tableViewMicrophoneButtonClick(tag - 100, isMute);
}

void MeetingMemberCell::moreButtonClicked() {
  // The pressed look stays until another picture is set, by a pointer move over the lit row or by
  // a reset.
  setImageOf(moreButton, QStringLiteral("更多-与会方列表-down"));
  if (delegate_ != nullptr) delegate_->tableViewMoreButtonClicked();
}

QStringList MeetingMemberCell::drawnImageNames() {
  QStringList names;
  // Three bases with three looks each give 9 names, and the four fixed ones below make 13. A new
  // glyph in pictureOf is not added here by itself.
  for (const char* base : {"静音-与会方列表", "取消静音-与会方列表", "更多-与会方列表"}) {
    for (const char* look : {"-normal", "-hover", "-down"}) names << QString::fromUtf8(base) + QString::fromUtf8(look);
  }
  names << QStringLiteral("深色-麦克风开启-与会方列表") << QStringLiteral("深色-麦克风关闭-与会方列表")
        << QStringLiteral("下拉框-更多-与会方列表") << QStringLiteral("下拉框反方向-更多-与会方列表");
  return names;
}

QPixmap MeetingMemberCell::getImageByName(const QString& name) {
  // The cache is shared by all cells and never emptied. It has no lock, and like any use of
  // QPixmap it belongs to the GUI thread.
  static QHash<QString, QPixmap> cache;
  const auto it = cache.constFind(name);
  if (it != cache.constEnd()) return *it;
  // The close button is the dialogs' "弹框面板-关闭" drawn light for the
  // panel's dark grey (the table's picture is dark ink for light dialogs).
  const mmcl::MemberPicture picture = mmcl::pictureOf(name);
  // The chat images are asked only when pictureOf knows no glyph. If they lack the name too, the
  // result is a null pixmap, which is cached like the others.
  QPixmap pixmap = picture.glyph == mmcl::MemberGlyph::kNone && hasChatImage(name) ? chatImage(name)
                                                                                   : mmcl::drawPicture(picture);
  cache.insert(name, pixmap);
  return pixmap;
}

void MeetingMemberCell::setImageOf(QWidget* control, const QString& name) {
  if (control == nullptr) return;
  // This makes it cheap to call on each pointer move. An empty name is never skipped, so it can be
  // used to set the picture afresh.
  if (control->property("imageName").toString() == name && !name.isEmpty()) return;
  control->setProperty("imageName", name);
  const QPixmap pixmap = getImageByName(name);
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setIcon(QIcon(pixmap));
    // The icon size follows the pixmap, so the picture is shown at its drawn size and not scaled
    // to the style's default.
    button->setIconSize(pixmap.size());
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setPixmap(pixmap);
  }
}

void MeetingMemberCell::setBackgroundColor(const QColor& colour) {
  if (background_ == colour) return;
  background_ = colour;
  update();
}

void MeetingMemberCell::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  p.fillRect(rect(), background_);
}

void MeetingMemberCell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutCell();
}

void MeetingMemberCell::layoutCell() {
  const int w = width();
  const int h = height();
  interactBackgroundView->setGeometry(0, 0, w, h);
  interactLabel->setGeometry(mmcl::kNameLeft, 0, std::max(0, w - 2 * mmcl::kNameLeft), h);
  // The 130 keeps the name clear of the controls on the right. In a row 250 wide the name gets 120
  // and ends at 140, while the microphone mark starts at 146. The cap of 170 takes over from a
  // width of 300.
  const int nameWidth = std::min(mmcl::kNameWidth, std::max(0, w - 130));
  meetingMemberNameLabel->setGeometry(mmcl::kNameLeft, nameLabelTopConstraint_, nameWidth, mmcl::kNameHeight);
  meetingMemberStatusLabel->setGeometry(mmcl::kNameLeft, mmcl::kStatusTop, nameWidth, mmcl::kStatusHeight);
  const int buttonTop = (h - mmcl::kButtonSide) / 2;
  // Controls are placed from the right edge. In a row 300 wide the menu button covers 260 to 284,
  // the microphone button 226 to 250 and the mark 196 to 216.
  moreButton->setGeometry(w - 16 - mmcl::kButtonSide, buttonTop, mmcl::kButtonSide, mmcl::kButtonSide);
  microphoneButton->setGeometry(w - 50 - mmcl::kButtonSide, buttonTop, mmcl::kButtonSide, mmcl::kButtonSide);
  microphoneImageView->setGeometry(w - 84 - mmcl::kMarkSide, (h - mmcl::kMarkSide) / 2, mmcl::kMarkSide,
                                   mmcl::kMarkSide);
  // The call button and its status share the right edge with the buttons above. In a row 300 wide
  // the call button covers 232 to 284, so showing both sets at once would overlap them.
  callMemberButton->setGeometry(w - 16 - 52, (h - 24) / 2, 52, 24);
  callMemberStatusLabel->setGeometry(w - 16 - 80, 0, 80, h);
}

// ---- the list

MeetingMemberTableView::MeetingMemberTableView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("meetingMemberTableview"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setMouseTracking(true);
  setMouseTracking(true);
  viewport()->setAutoFillBackground(true);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Window, QColor(46, 46, 46));
  pal.setColor(QPalette::Base, QColor(46, 46, 46));
  viewport()->setPalette(pal);
  setPalette(pal);
  verticalScrollBar()->setSingleStep(MeetingMemberCell::kRowHeight);
}

void MeetingMemberTableView::reloadData() {
  ++reloadCount_;
  // A source without a count, or with a negative one, gives an empty list.
  const int n = source_.numberOfRows ? std::max(0, source_.numberOfRows()) : 0;
  rowTops_.assign(static_cast<size_t>(n), 0);
  rowHeights_.assign(static_cast<size_t>(n), 0);
  int top = 0;
  for (int row = 0; row < n; ++row) {
    const double h = source_.heightOfRow ? source_.heightOfRow(row) : MeetingMemberCell::kRowHeight;
    // A height under 1 collapses the row: it keeps its number but takes no space and gets no cell.
    // Heights 40, 0, 40 give tops 0, 40, 40 and a content height of 80.
    const int px = h < 1.0 ? 0 : static_cast<int>(std::lround(h));
    rowTops_[static_cast<size_t>(row)] = top;
    rowHeights_[static_cast<size_t>(row)] = px;
    top += px;
  }
  contentHeight_ = top;
  // Changing the range can move the scroll value and so lay out cells at once. Tops, heights and
  // content height must therefore be complete before this call.
  updateScrollRange();
  layoutCells(true);
}

void MeetingMemberTableView::updateScrollRange() {
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(viewport()->height());
  // The largest value puts the last row at the bottom edge: content of 500 in a viewport of 300
  // scrolls up to 200. Content that fits gives 0, and the bar stays away.
  bar->setRange(0, std::max(0, contentHeight_ - viewport()->height()));
}

void MeetingMemberTableView::layoutCells(bool refill) {
  // A row's control with the keyboard keeps it through the refill.
  const QPointer<QWidget> focused = QApplication::focusWidget();
  const bool focusInRow = focused != nullptr && viewport()->isAncestorOf(focused);
  const int offset = verticalScrollBar()->value();
  const int viewHeight = viewport()->height();
  const int viewWidth = viewport()->width();
  std::map<int, QPointer<MeetingMemberCell>> keep;
  // The rows in sight: the first whose bottom passes the offset, up to the
  // first whose top passes the viewport's bottom.
  const int n = numberOfRows();
  int first = 0;
  {
    // upper_bound finds the first top beyond the offset, and the row before it is the one cut by
    // the upper edge. With tops 0, 40, 80 and offset 50 it stops at 2, so row 1 is first. The max
    // covers an empty list.
    auto it = std::upper_bound(rowTops_.begin(), rowTops_.end(), offset);
    first = std::max(0, static_cast<int>(it - rowTops_.begin()) - 1);
  }
  std::vector<int> wanted;
  for (int row = first; row < n; ++row) {
    const int top = rowTops_[static_cast<size_t>(row)] - offset;
    // Tops never decrease, so nothing further down can be in sight.
    if (top >= viewHeight) break;
    if (rowHeights_[static_cast<size_t>(row)] <= 0) continue;
    if (top + rowHeights_[static_cast<size_t>(row)] <= 0) continue;
    wanted.push_back(row);
  }
  // Cells of rows gone out of sight go back to the pool.
  for (auto& [row, cell] : visible_) {
    if (cell == nullptr) continue;
    const bool stays = std::find(wanted.begin(), wanted.end(), row) != wanted.end();
    if (stays && !refill) {
      keep[row] = cell;
    } else if (stays) {
      keep[row] = cell;
    } else {
      // A pooled cell stays a hidden child of the viewport and can be taken again in this same
      // pass.
      cell->hide();
      pool_.push_back(cell);
    }
  }
  visible_.clear();
  for (int row : wanted) {
    QPointer<MeetingMemberCell> cell;
    bool fresh = false;
    auto it = keep.find(row);
    if (it != keep.end()) {
      cell = it->second;
    } else {
      // Cells deleted meanwhile read as null in the pool and are passed over. A new one is made
      // only when the pool has none left, with the viewport as its owner.
      while (!pool_.empty() && cell == nullptr) {
        cell = pool_.back();
        pool_.pop_back();
      }
      if (cell == nullptr) cell = new MeetingMemberCell(viewport());
      fresh = true;
    }
    cell->setGeometry(0, rowTops_[static_cast<size_t>(row)] - offset, viewWidth, rowHeights_[static_cast<size_t>(row)]);
    // On a plain scroll a cell that stays is only moved and keeps its contents and hover. A new or
    // pooled cell, or any cell on a reload, is reset before it is filled, so nothing of another
    // row shows through.
    if (fresh || refill) {
      cell->resetForReuse();
      cell->setProperty("row", row);
      if (source_.viewForRow) source_.viewForRow(cell, row);
    }
    cell->show();
    visible_[row] = cell;
  }
  // The reset hides a row's buttons, and Qt takes the focus from a hidden widget. It is given back
  // only if the fill has shown the same control again, enabled.
  if (focusInRow && focused != nullptr && focused->isVisible() && focused->isEnabled() && !focused->hasFocus()) {
    focused->setFocus(Qt::OtherFocusReason);
  }
}

int MeetingMemberTableView::rowAtPoint(const QPoint& viewportPoint) const {
  if (viewportPoint.x() < 0 || viewportPoint.x() >= viewport()->width()) return -1;
  if (viewportPoint.y() < 0 || viewportPoint.y() >= viewport()->height()) return -1;
  const int y = viewportPoint.y() + verticalScrollBar()->value();
  // The empty space below the last row belongs to no row.
  if (y < 0 || y >= contentHeight_) return -1;
  // The search passes over equal tops and lands on the last of them. With heights 40, 0, 40 and y
  // 45, the tops 0, 40, 40 lead to row 2 and not to the collapsed row 1.
  auto it = std::upper_bound(rowTops_.begin(), rowTops_.end(), y);
  int row = static_cast<int>(it - rowTops_.begin()) - 1;
  // Collapsed rows share their top with the next row: take the one with height.
  while (row >= 0 && rowHeights_[static_cast<size_t>(row)] <= 0) --row;
  return row;
}

QRect MeetingMemberTableView::rectOfRow(int row) const {
  if (row < 0 || row >= numberOfRows()) return {};
  // The result is in viewport coordinates and is given for rows out of sight too, with a negative
  // top or one beyond the lower edge. setKeyboardRow uses this to decide whether to scroll.
  return QRect(0, rowTops_[static_cast<size_t>(row)] - verticalScrollBar()->value(), viewport()->width(),
               rowHeights_[static_cast<size_t>(row)]);
}

MeetingMemberCell* MeetingMemberTableView::cellAtRow(int row) const {
  auto it = visible_.find(row);
  // Null for a row that is out of sight, collapsed or unknown. The pointer is good only until the
  // next layout, after which the cell may serve another row.
  return it == visible_.end() ? nullptr : it->second.data();
}

void MeetingMemberTableView::scrollToRow(int row) {
  if (row < 0 || row >= numberOfRows()) return;
  // The bar limits the value to its range, so a row near the end does not reach the top. With 10
  // rows of 40 in a viewport of 150, row 9 asks for 360, gets 250 and appears at 110. If the value
  // changes, the cells are laid out before this returns.
  verticalScrollBar()->setValue(rowTops_[static_cast<size_t>(row)]);
}

void MeetingMemberTableView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The range is renewed first because a taller viewport can lower the scroll value that
  // layoutCells reads.
  updateScrollRange();
  layoutCells(false);
}

void MeetingMemberTableView::scrollContentsBy(int /*dx*/, int /*dy*/) {
  // This replaces the base class's shifting of the viewport: the cells are placed anew from the
  // offset. The signal follows the layout, so its receivers already find the cells of the new
  // position.
  layoutCells(false);
  Q_EMIT boundsDidChange();
}

void MeetingMemberTableView::mousePressEvent(QMouseEvent* event) { QAbstractScrollArea::mousePressEvent(event); }

bool MeetingMemberTableView::viewportEvent(QEvent* event) {
  // A row is chosen on release of the left button, not on press. A release that one of the row's
  // buttons accepts does not travel on to the viewport, so using a button does not also choose the
  // row.
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      const int row = rowAtPoint(mouse->position().toPoint());
      if (row >= 0) Q_EMIT rowClicked(row);
    }
  }
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace orbui
