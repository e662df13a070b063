// One tab of the board list.
#include "whiteboard/window/whiteboardcollectionviewitem.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>

#include "base/textlabel.h"
#include "whiteboard/window/whiteboardimages.h"

namespace orbui {

namespace wbtabitem_local {
constexpr int kDeleteButtonSide = 16;
constexpr int kDeleteButtonMargin = 6;
// The part before the suffix must match a row of the glyph table in whiteboardimages.cpp, and the
// suffix picks the look. The strings are UTF-8, hence fromUtf8() where they are used.
const char kDeleteNormal[] = "删除白板-normal";
const char kDeleteDown[] = "删除白板-down";
}  // namespace wbtabitem_local

WhiteBoardCollectionViewItem::WhiteBoardCollectionViewItem(QWidget* parent) : QWidget(parent) {
  namespace local = wbtabitem_local;
  setObjectName(QStringLiteral("WhiteBoardItem"));
  // Black under the tab.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  setAutoFillBackground(true);
  // The pointer is followed over the tab (the close button's image).
  setMouseTracking(true);

  // Created first so that it lies beneath the name and the close button, since later siblings are
  // stacked on top.
  boardBackgroundImageView = makeTextLabel(this);
  boardBackgroundImageView->setObjectName(QStringLiteral("boardBackgroundImageView"));
  boardBackgroundImageView->setStyleSheet(
      QStringLiteral("background-color: rgb(46, 46, 46); border-bottom: 2px solid rgb(230, 230, 230);"));
  // The highlight covers the whole tab and does not track the mouse itself; without this, moves
  // with no button held would stop reaching the tab while it is selected.
  boardBackgroundImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
  boardBackgroundImageView->hide();

  boardNameLabel = makeTextLabel(this);
  boardNameLabel->setObjectName(QStringLiteral("boardNameLabel"));
  boardNameLabel->setAlignment(Qt::AlignCenter);
  boardNameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont font = boardNameLabel->font();
  font.setPixelSize(13);
  boardNameLabel->setFont(font);

  deleteBoardButton = new QPushButton(this);
  deleteBoardButton->setObjectName(QStringLiteral("deleteBoardButton"));
  deleteBoardButton->setFlat(true);
  deleteBoardButton->setFocusPolicy(Qt::NoFocus);
  deleteBoardButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  deleteBoardButton->setIconSize(QSize(local::kDeleteButtonSide, local::kDeleteButtonSide));
  deleteBoardButton->setToolTip(QStringLiteral("关闭标签页"));
  deleteBoardButton->setAccessibleName(QStringLiteral("关闭标签页"));
  deleteBoardButton->setMouseTracking(true);
  // Events over the button go to the button, so the tab watches them in eventFilter() to switch
  // the image.
  deleteBoardButton->installEventFilter(this);
  setDeleteButtonImage(QString::fromUtf8(local::kDeleteNormal));
  connect(deleteBoardButton, &QPushButton::clicked, this, [this] {
    // The tag is read at the time of the click, so the tabs can be renumbered by assigning tag
    // without connecting again.
    if (deleteAction_) deleteAction_(tag);
  });
  // Uses the highlight and the label, so it has to follow their creation.
  setCellStyleBySelected(false);
  resize(144, kHeight);
}

WhiteBoardCollectionViewItem::~WhiteBoardCollectionViewItem() = default;

void WhiteBoardCollectionViewItem::deleteBoardButtonWithTarget(std::function<void(int64_t)> action) {
  deleteAction_ = std::move(action);
}

QColor WhiteBoardCollectionViewItem::textColor(bool selected) {
  const int grey = selected ? 230 : 106;
  return QColor(grey, grey, grey);
}

// Changes the look alone and does not call the selected callback, so the owner can restyle tabs
// from within that callback without a loop.
void WhiteBoardCollectionViewItem::setCellStyleBySelected(bool selected) {
  selected_ = selected;
  boardBackgroundImageView->setVisible(selected);
  QPalette palette = boardNameLabel->palette();
  // WindowText is the palette role a label draws its text with.
  palette.setColor(QPalette::WindowText, textColor(selected));
  boardNameLabel->setPalette(palette);
}

QString WhiteBoardCollectionViewItem::boardNameText(uint32_t anonyId) {
  // 7 gives "07", 0 gives "00" and 10 gives "10".
  return anonyId > 9 ? QString::number(anonyId) : QStringLiteral("0%1").arg(anonyId);
}

void WhiteBoardCollectionViewItem::setDeleteButtonImage(const QString& name) {
  // Pointer moves arrive in a stream, and this keeps them from setting the same icon again each
  // time. The stored name starts empty, so the constructor's first call gets through.
  if (name == deleteImageName_) return;
  deleteImageName_ = name;
  deleteBoardButton->setIcon(QIcon(whiteboardImage(name, wbtabitem_local::kDeleteButtonSide)));
}

void WhiteBoardCollectionViewItem::updateDeleteButtonImage(const QPoint& p) {
  namespace local = wbtabitem_local;
  setDeleteButtonImage(
      QString::fromUtf8(deleteBoardButton->geometry().contains(p) ? local::kDeleteDown : local::kDeleteNormal));
}

void WhiteBoardCollectionViewItem::resizeEvent(QResizeEvent* event) {
  namespace local = wbtabitem_local;
  QWidget::resizeEvent(event);
  boardBackgroundImageView->setGeometry(rect());
  const int side = local::kDeleteButtonSide;
  // The children are placed by hand, without a layout. In a 144 x 32 tab the button sits at x =
  // 144 - 16 - 6 = 122 and y = 8, and the label takes the 122 points to its left, so the name is
  // centred in that part, not in the whole tab.
  deleteBoardButton->setGeometry(width() - side - local::kDeleteButtonMargin, (height() - side) / 2, side, side);
  // In a tab narrower than 22 points the button's x is negative, and the label's width is held at
  // 0.
  boardNameLabel->setGeometry(0, 0, std::max(0, deleteBoardButton->x()), height());
}

void WhiteBoardCollectionViewItem::mouseMoveEvent(QMouseEvent* event) {
  // A press on the tab keeps the mouse with it, so moves over the close button can arrive here
  // too; the position is therefore tested rather than taken to be outside.
  updateDeleteButtonImage(event->position().toPoint());
  QWidget::mouseMoveEvent(event);
}

void WhiteBoardCollectionViewItem::mousePressEvent(QMouseEvent* event) {
  // Selection happens on the press, not on the release. Other mouse buttons, and a press within
  // the close button's rectangle, go to the base class.
  if (event->button() == Qt::LeftButton && !deleteBoardButton->geometry().contains(event->position().toPoint())) {
    event->accept();
    if (selected) selected();
    return;
  }
  QWidget::mousePressEvent(event);
}

void WhiteBoardCollectionViewItem::leaveEvent(QEvent* event) {
  // A fast pointer can leave the tab without another move event, so the resting image is restored
  // here as well.
  setDeleteButtonImage(QString::fromUtf8(wbtabitem_local::kDeleteNormal));
  QWidget::leaveEvent(event);
}

bool WhiteBoardCollectionViewItem::eventFilter(QObject* watched, QEvent* event) {
  // The pointer over the close button itself reaches the button, not the tab.
  if (watched == deleteBoardButton) {
    switch (event->type()) {
      case QEvent::Enter:
      case QEvent::MouseMove:
      case QEvent::HoverMove:
        setDeleteButtonImage(QString::fromUtf8(wbtabitem_local::kDeleteDown));
        break;
      case QEvent::Leave:
        setDeleteButtonImage(QString::fromUtf8(wbtabitem_local::kDeleteNormal));
        break;
      default:
        break;
    }
  }
  // The filter only observes: the events go on to the button, which still handles its own clicks.
  return QWidget::eventFilter(watched, event);
}

}  // namespace orbui

#include "moc_whiteboardcollectionviewitem.cpp"
