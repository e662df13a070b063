// The screenshot tool's tool bar: the marks (rectangle, ellipse, arrow, pen,
// text), undo, save to a file, close and done (the JPEG stored, put on the
// clipboard and handed to the caller).
#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageWriter>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextEdit>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "chat/chatimages.h"
#include "chat/chatui.h"
#include "orb/configfile.h"
#include "orb/timeutil.h"
#include "screenshot/ndscreencaptureviewcontroller.h"
#include "screenshot/screenshotgeometry.h"
#include "screenshot/shotwidgets.h"

namespace orbui {

namespace ndscreencapture_annotate_local {

// Turns tool bar clicks and pointer moves into marks on the chosen region's picture, then sends
// the result to a file, or to the clipboard and the caller. A tool click sets drawShape_; the
// mouse handlers gather points in pointArray_, drawGraphOnImage paints them on a copy, and
// showShotImage puts that copy on view as shownImage_. shotImageArray_ is the undo history of
// whole pictures, its last entry being the current result. Text stays outside it until
// commitTextField, so changing tools, saving and confirming commit an open field first. Pointer
// positions count from the bottom left, pictures and widgets from the top left.
struct ShotToolButton {
  // Tags run without gaps in the table's order, because toolButton() turns a tag into an array
  // index by subtracting kToolRectangle.
  int tag;
  const char* name;
  // The normal picture's name; with "-down" appended it names the highlighted one. The accessible
  // name uses it too.
  const char* image;
};
// The position matters as well as the tag: initToolView connects undo, save, close and done by
// their indexes 5 to 8, so moving a row would give its button another action.
constexpr ShotToolButton kShotToolButtons[9] = {
    {101, "toolRectangleButton", "截图-方形"}, {102, "toolCircleButton", "截图-圆形"},
    {103, "toolArrowButton", "截图-箭头"},     {104, "toolPenButton", "截图-画笔"},
    {105, "toolTextButton", "截图-文本"},      {106, "toolRepealButton", "截图-撤回"},
    {107, "toolSaveButton", "截图-保存"},      {108, "toolCancelButton", "截图-关闭"},
    {109, "toolConfirmButton", "截图-完成"},
};
constexpr int kShotToolButtonSide = 28;

// The save panel's answer queued by the tests.
std::optional<QString>& nextSavePath() {
  // One value for the whole process. It has no value in normal use, and an empty path in it acts
  // as a cancelled panel.
  static std::optional<QString> path;
  return path;
}

// The field, its measurement in controlTextDidChange and the painting in drawGraphOnImage share
// this font; a different one in any of them would make the committed text differ from the text as
// typed.
QFont shotTextFont() {
  QFont font = QApplication::font();
  font.setPixelSize(18);
  return font;
}

}  // namespace ndscreencapture_annotate_local

namespace shotann_l = ndscreencapture_annotate_local;

void NDScreenCaptureViewController::initToolView() {
  toolView_->setAttribute(Qt::WA_StyledBackground);
  // A press on the bar between two buttons stops here; otherwise it would go on to the parent
  // widget.
  toolView_->setAttribute(Qt::WA_NoMousePropagation);
  // The selector matches by object name, so the white background depends on toolView_ being named
  // "toolView".
  toolView_->setStyleSheet(QStringLiteral("#toolView { background: white; }"));
  toolView_->setMouseTracking(true);
  auto* row = new QHBoxLayout(toolView_);
  row->setContentsMargins(4, 1, 4, 1);
  row->setSpacing(4);
  // Both arrays are filled in the loop in step with toolButtons_, so one index serves a button and
  // its two pictures.
  toolButtonNormalImageArray_.clear();
  toolButtonDownImageArray_.clear();
  for (int i = 0; i < 9; ++i) {
    const auto& entry = shotann_l::kShotToolButtons[i];
    auto* button = named(new QPushButton(toolView_), entry.name);
    button->setProperty("tag", entry.tag);
    button->setFlat(true);
    // Tab goes along the tools (a click leaves the keyboard where it is);
    // Return presses the focused one.
    button->setFocusPolicy(Qt::TabFocus);
    button->setMouseTracking(true);
    button->setFixedSize(shotann_l::kShotToolButtonSide, shotann_l::kShotToolButtonSide);
    button->setIconSize(QSize(shotann_l::kShotToolButtonSide - 4, shotann_l::kShotToolButtonSide - 4));
    button->setAccessibleName(QString::fromUtf8(entry.image));
    toolButtonNormalImageArray_.push_back(chatImage(QString::fromUtf8(entry.image)));
    toolButtonDownImageArray_.push_back(chatImage(QString::fromUtf8(entry.image) + QStringLiteral("-down")));
    button->setIcon(QIcon(toolButtonNormalImageArray_.back()));
    toolButtons_[i] = button;
    row->addWidget(button);
    // The drawing tools share one handler that reads the tag property; the other four act at once
    // and get handlers of their own below.
    if (entry.tag <= kToolText) {
      connect(button, &QPushButton::clicked, this, [this, button] { drawGraphButtonClicked(button); });
    }
  }
  connect(toolButtons_[5], &QPushButton::clicked, this, [this] { repealButtonClicked(); });
  connect(toolButtons_[6], &QPushButton::clicked, this, [this] { saveButtonClicked(); });
  connect(toolButtons_[7], &QPushButton::clicked, this, [this] { cancelButtonClicked(); });
  connect(toolButtons_[8], &QPushButton::clicked, this, [this] { confirmButtonClicked(); });
  // Nine buttons, eight gaps and the side margins: 9 * 28 + 8 * 4 + 8 = 292 wide, and 28 + 2 = 30
  // high. A change to the row's margins or spacing must be repeated here.
  toolView_->setFixedSize(9 * shotann_l::kShotToolButtonSide + 8 * 4 + 8, shotann_l::kShotToolButtonSide + 2);
}

// Gives null for a tag outside the tools, such as the 0 that hoverToolTag_ holds when no tool is
// hovered.
QPushButton* NDScreenCaptureViewController::toolButton(int tag) const {
  if (tag < kToolRectangle || tag > kToolConfirm) return nullptr;
  return toolButtons_[tag - kToolRectangle];
}

void NDScreenCaptureViewController::setToolButtonWithMousePosition(const QPointF& point) {
  // The height is subtracted to turn the upward y into a widget's downward y: on a screen 900
  // high, y = 860 becomes 40 from the top.
  const QPoint inTool = toolView_->mapFrom(this, QPointF(point.x(), screenSize().height() - point.y()).toPoint());
  hoverToolTag_ = 0;
  for (int tag = kToolRectangle; tag <= kToolConfirm; ++tag) {
    // The active drawing tool keeps its highlighted picture wherever the pointer goes, and it is
    // not reported as hovered.
    if (isDrawing_ && tag == drawShape_) continue;
    QPushButton* button = toolButton(tag);
    if (button == nullptr) continue;
    const bool over = button->geometry().contains(inTool);
    if (over) hoverToolTag_ = tag;
    button->setIcon(QIcon(over ? toolButtonDownImageArray_[tag - kToolRectangle]
                               : toolButtonNormalImageArray_[tag - kToolRectangle]));
  }
}

// ---- choosing a tool

void NDScreenCaptureViewController::drawGraphButtonClicked(QAbstractButton* sender) {
  const int tag = sender != nullptr ? sender->property("tag").toInt() : 0;
  chatLog(QStringLiteral("%1 drawGraphButtonClicked: %2").arg(className()).arg(tag));
  if (tag < kToolRectangle || tag > kToolText || shotImageArray_.empty()) return;
  if (isDrawing_) {
    if (QPushButton* previous = toolButton(drawShape_)) {
      previous->setIcon(QIcon(toolButtonNormalImageArray_[drawShape_ - kToolRectangle]));
    }
    // This must come before drawShape_ changes: drawGraphOnImage paints the field's text only
    // while the text tool is the current one.
    if (drawShape_ == kToolText && isShotTextFieldOpen()) commitTextField();
  }
  pointCount_ = 0;
  isDrawing_ = true;
  drawShape_ = tag;
  sender->setIcon(QIcon(toolButtonDownImageArray_[tag - kToolRectangle]));
  // Goes back to the last picture in the history, so a mark that was shown but never pushed
  // disappears.
  showShotImage(shotImageArray_.back());
  // Once marking begins the region stays where it is: no handles.
  shotDragView_->hide();
}

// ---- marking

QPointF NDScreenCaptureViewController::toShotImagePoint(const QPointF& point) const {
  // shotImageView's coordinates with the picture's top-left origin.
  return QPointF(point.x() - contentFrame_.x(), contentFrame_.y() + contentFrame_.height() - point.y());
}

// A press outside the region leaves the points alone. For a shape the press fixes the first corner
// or the arrow's first end; for text it opens a field, or closes the one already open.
void NDScreenCaptureViewController::drawingMouseDown(const QPointF& point) {
  if (!pointInRegion(point)) return;
  pointArray_[0] = toShotImagePoint(point);
  pointCount_ = 1;
  if (drawShape_ != kToolText) return;
  if (isShotTextFieldOpen()) {
    // This press only ends the current text; it takes another press to open a new field.
    commitTextField();
    return;
  }
  const QPointF p = point - contentFrame_.topLeft();
  // The 24 high field is centred on the click: a press 50 above the region's bottom gives a field
  // from 38 to 62. This frame still counts from the bottom.
  addTextFieldOnShotImageView(QRectF(p.x(), p.y() - 12, 48, 24));
}

// The pen adds to the picture on view, while the other tools redraw their mark from the last
// history picture at each move, so only the newest size of the shape remains.
void NDScreenCaptureViewController::drawingMouseDragged(const QPointF& point) {
  if (!pointInRegion(point) || shotImageArray_.empty()) return;
  if (drawShape_ == kToolPen) {
    pointArray_[pointCount_++] = toShotImagePoint(point);
    // The press and five moves fill the six points, which are drawn as five segments. The last
    // point then becomes the first of the next batch, without which the line would have gaps.
    if (pointCount_ == 6) {
      showShotImage(drawGraphOnImage(shownImage_));
      pointArray_[0] = pointArray_[5];
      pointCount_ = 1;
    }
    return;
  }
  pointArray_[pointCount_++] = toShotImagePoint(point);
  showShotImage(drawGraphOnImage(shotImageArray_.back()));
  // Keeps the starting point and frees the second place, so the next move overwrites the end point
  // instead of adding to it.
  pointCount_ = 1;
}

void NDScreenCaptureViewController::drawingMouseUp(const QPointF&) {
  if (shotImageArray_.empty()) return;
  // Draws the pen's remaining points, fewer than six, that no full batch has taken; without this
  // the end of the stroke would be missing.
  if (drawShape_ == kToolPen && pointCount_ != 0) showShotImage(drawGraphOnImage(shownImage_));
  pointCount_ = 0;
  shotImageArray_.push_back(shownImage_);
}

// The left and bottom edges belong to the region, the right and top ones do not: with x = 100 and
// a width of 300, 399.5 is inside and 400 is outside.
bool NDScreenCaptureViewController::pointInRegion(const QPointF& point) const {
  const QRectF& r = contentFrame_;
  return point.x() >= r.x() && point.x() < r.x() + r.width() && point.y() >= r.y() && point.y() < r.y() + r.height();
}

// Paints the current mark on a copy, so the pictures in the history stay as they were and undo can
// return to them. A null or empty picture comes back without a mark.
QImage NDScreenCaptureViewController::drawGraphOnImage(const QImage& image) {
  QImage copy = image.copy();
  if (copy.isNull() || copy.size().isEmpty()) return copy;
  if (copy.format() != QImage::Format_ARGB32_Premultiplied && copy.format() != QImage::Format_RGB32) {
    copy = copy.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  QPainter painter(&copy);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(drawColor_, drawWidth_);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const int last = std::max(0, pointCount_ - 1);
  const QPointF p0 = pointArray_[0], pn = pointArray_[last];
  // Makes the box the same whichever way the drag went: from (80, 60) to (20, 90) it starts at
  // (20, 60) and is 60 by 30.
  const QRectF box(std::min(p0.x(), pn.x()), std::min(p0.y(), pn.y()), std::abs(pn.x() - p0.x()),
                   std::abs(pn.y() - p0.y()));
  switch (drawShape_) {
    case kToolRectangle:
      if (pointCount_ > 0) painter.drawRect(box);
      break;
    case kToolCircle:
      if (pointCount_ > 0) painter.drawEllipse(box);
      break;
    case kToolArrow: {
      if (pointCount_ == 0) break;
      const QPainterPath path = shotgeom::arrowPath(p0, pn);
      if (!path.isEmpty()) painter.fillPath(path, drawColor_);
      break;
    }
    case kToolPen:
      // A mark of fewer than two points draws nothing.
      if (pointCount_ >= 2) painter.drawPolyline(pointArray_, pointCount_);
      break;
    case kToolText:
      if (isShotTextFieldOpen()) {
        painter.setFont(shotann_l::shotTextFont());
        painter.setPen(drawColor_);
        const QRectF field = shotTextFieldFrame_.translated(2, -0.5);
        // The text is read from the live field, so the field must still be open when this runs.
        painter.drawText(field, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shotTextField_->stringValue());
      }
      break;
    default:
      break;
  }
  return copy;
}

// ---- text

ShotTextField* NDScreenCaptureViewController::shotTextField() const { return shotTextField_; }

bool NDScreenCaptureViewController::isShotTextFieldOpen() const {
  return shotTextField_ != nullptr && shotTextField_->parentWidget() != nullptr;
}

// Any earlier field is dropped with its text, so callers commit it first if it is to be kept. The
// frame is flipped to count from the top: in a region 150 high, y = 38 with height 24 becomes 150
// - 38 - 24 = 88.
void NDScreenCaptureViewController::addTextFieldOnShotImageView(const QRectF& frame) {
  removeTextField();
  auto* field = named(new ShotTextField(contentView_), "shotTextField");
  // frame: shotImageView's points, bottom-left origin; the widget's top-left.
  shotTextFieldFrame_ =
      QRectF(frame.x(), contentFrame_.height() - frame.y() - frame.height(), frame.width(), frame.height());
  field->setFont(shotann_l::shotTextFont());
  connect(field, &QTextEdit::textChanged, this, [this] { controlTextDidChange(); });
  // Set before layoutTextField, which places the field through this member.
  shotTextField_ = field;
  layoutTextField();
  field->show();
  field->raise();
  field->setFocus(Qt::MouseFocusReason);
}

void NDScreenCaptureViewController::layoutTextField() {
  if (shotTextField_ != nullptr) shotTextField_->setGeometry(shotTextFieldFrame_.toRect());
}

void NDScreenCaptureViewController::controlTextDidChange() {
  if (!isShotTextFieldOpen()) return;
  const QFontMetrics metrics(shotann_l::shotTextFont());
  const QString text = shotTextField_->stringValue();
  // The huge box keeps word wrapping from ever taking effect, so the field widens with the text
  // and only the user's own line breaks start new lines.
  const QRect measured = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, text);
  // At least one line high, so the field does not collapse when its text is deleted.
  const double height = std::max(measured.height(), metrics.height());
  // The left and top edges stay where the click put them.
  shotTextFieldFrame_ = QRectF(shotTextFieldFrame_.x(), shotTextFieldFrame_.y(), measured.width() + 5, height);
  layoutTextField();
}

void NDScreenCaptureViewController::commitTextField() {
  if (!isShotTextFieldOpen()) return;
  // Painting comes first because it needs the open field; the push comes last because it stores
  // the picture just shown. The text thus becomes one step of the undo history.
  showShotImage(drawGraphOnImage(shownImage_));
  removeTextField();
  shotImageArray_.push_back(shownImage_);
}

void NDScreenCaptureViewController::removeTextField() {
  if (shotTextField_ == nullptr) return;
  ShotTextField* field = shotTextField_;
  // Cleared before the widget is hidden and detached, so anything that runs meanwhile already
  // finds no open field.
  shotTextField_ = nullptr;
  field->hide();
  field->setParent(nullptr);
  // Deletion waits for the event loop, so the field may be removed from within one of its own
  // signals.
  field->deleteLater();
}

// ---- undo, save, close, done

void NDScreenCaptureViewController::repealButtonClicked() {
  chatLog(QStringLiteral("%1 repealButtonClicked").arg(className()));
  // With a field open, undo discards only the uncommitted text and leaves the history untouched.
  if (isShotTextFieldOpen()) {
    removeTextField();
    return;
  }
  // The first picture is never removed, so there is always one left to show: three pictures become
  // two, but one stays one.
  if (shotImageArray_.size() > 1) {
    shotImageArray_.pop_back();
    showShotImage(shotImageArray_.back());
  }
}

void NDScreenCaptureViewController::setNextSavePath(const QString& path) { shotann_l::nextSavePath() = path; }

void NDScreenCaptureViewController::saveButtonClicked() {
  chatLog(QStringLiteral("%1 saveButtonClicked").arg(className()));
  if (drawShape_ == kToolText && isShotTextFieldOpen()) commitTextField();
  // Taken before stopScreenCapture, so the rest of the save does not depend on the state of the
  // capture that has ended.
  const QImage picture = shotImageArray_.empty() ? QImage() : shotImageArray_.back();
  stopScreenCapture();
  if (picture.isNull()) return;
  const QString suggested =
      QStringLiteral("OrbPic_%1").arg(QString::fromStdString(orb::TimeUtil::getCurrentLocalTime(13)));
  if (shotann_l::nextSavePath().has_value()) {
    const QString path = *shotann_l::nextSavePath();
    // Each queued answer serves one save; the next one opens the real panel again.
    shotann_l::nextSavePath().reset();
    lastSuggestedSaveName_ = suggested;
    if (!path.isEmpty()) writeSavedPicture(picture, path);
    return;
  }
  lastSuggestedSaveName_ = suggested;
  auto* panel = new QFileDialog(
      nullptr, QString(),
      QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).filePath(suggested + ".png"));
  panel->setObjectName(QStringLiteral("screenCaptureSavePanel"));
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setNameFilter(QStringLiteral("PNG (*.png)"));
  panel->setDefaultSuffix(QStringLiteral("png"));
  panel->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<NDScreenCaptureViewController> self(this);
  // The panel answers after this method has returned, so the handler holds its own picture. If the
  // controller is gone by then, nothing is written.
  connect(panel, &QFileDialog::fileSelected, this, [self, picture](const QString& path) {
    if (self && !path.isEmpty()) self->writeSavedPicture(picture, path);
  });
  panel->open();
}

void NDScreenCaptureViewController::writeSavedPicture(const QImage& picture, const QString& path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encoded in memory first, so a failed encoding leaves an existing file at the path untouched. A
  // failure at any step shows only in the log.
  bool ok = picture.save(&buffer, "PNG");
  if (ok) {
    QFile file(path);
    ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    file.close();
  }
  chatLog(QStringLiteral("Save Image to %1: %2").arg(path).arg(ok ? 1 : 0));
}

void NDScreenCaptureViewController::cancelButtonClicked() {
  chatLog(QStringLiteral("%1 cancelButtonClicked").arg(className()));
  stopScreenCapture();
}

void NDScreenCaptureViewController::confirmButtonClicked() {
  chatLog(QStringLiteral("%1 confirmButtonClicked").arg(className()));
  if (drawShape_ == kToolText && isShotTextFieldOpen()) commitTextField();
  const QImage picture = shotImageArray_.empty() ? QImage() : shotImageArray_.back();
  if (picture.isNull()) {
    stopScreenCapture();
    return;
  }
  const QByteArray jpeg = shotgeom::encodeScreenshotJpeg(picture);
  chatLog(QStringLiteral("confirmButtonClicked:imageData.length=%1").arg(jpeg.size()));
  if (jpeg.isEmpty()) {
    stopScreenCapture();
    return;
  }
  // The bytes are JPEG although the name ends in ".png" (the chat reads
  // pictures by their content).
  const QString name = QStringLiteral("Orb截图_%1.png").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
  // Stored in the application's screenshot folder (the model answers the
  // file's path, or nothing when the folder or the file cannot be made).
  const auto* data = reinterpret_cast<const std::uint8_t*>(jpeg.constData());
  const QString path = QString::fromStdString(orb::ConfigFileController::saveMacScreenCaptureImageData(
      std::span<const std::uint8_t>(data, static_cast<size_t>(jpeg.size())), name.toStdString()));
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("image/jpeg"), jpeg);
  mime->setImageData(picture);
  // When storing failed, the clipboard still gets the picture but no file address or text, and the
  // caller is not called below.
  if (!path.isEmpty()) {
    mime->setUrls({QUrl::fromLocalFile(path)});
    mime->setText(path);
  }
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    clipboard->clear();
    clipboard->setMimeData(mime);
  } else {
    // The clipboard takes ownership of the data in the other branch; here nobody has, so it is
    // freed.
    delete mime;
  }
  // Moved out and cleared before the call, so the callback can run only once and stopScreenCapture
  // no longer finds it set.
  CompleteCallback complete = std::move(captureCompleteCallback_);
  captureCompleteCallback_ = nullptr;
  if (!path.isEmpty() && complete) complete(picture, path);
  stopScreenCapture();
}

}  // namespace orbui
