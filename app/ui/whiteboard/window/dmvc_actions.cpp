/*
 * Turns the input layer's reports into drawing operations on the model, and handles choosing,
 * dragging, deleting and inserting pictures, dragging the tool bar by its grip, and the pointer's
 * shape. A report is dispatched by the input's drawingType, and choosing or losing a picture
 * switches that type between DrawingChooseImage and DrawingDragImage. Board changes go to
 * whiteBoardView_ first and to the model afterwards, because the model is sent the transform or
 * entity id the board then holds. An inserted file is judged by its first bytes: a PDF goes to the
 * worker, while a picture is decoded and sent as PNG. Mouse moves over child widgets arrive
 * through eventFilter, which also drives the grip's drag.
 */
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/ndalertviewcontroller.h"
#include "base/ndfilepanel.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "wb/boardimages.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardsurface.h"
#include "wbqt/boardwidget.h"
#include "wbqt/qtboardimages.h"
#include "whiteboard/window/datameetingviewcontroller.h"
#include "whiteboard/window/whiteboardalerts.h"
#include "whiteboard/window/whiteboardimages.h"

namespace orbui {

namespace dmvcactions_local {

// Logical pixels. The width also centres the button under a picture, and the gap separates its top
// edge from the picture's lower edge.
constexpr int kDeleteButtonWidth = 56;
constexpr int kDeleteButtonHeight = 24;
constexpr double kDeleteButtonGap = 8;
// Both coordinates of the point handed to the model for a single inserted picture, so it goes in
// at (100, 100).
constexpr double kInsertOrigin = 100;
// The tool bar keeps this much room below it.
constexpr double kGripBottomMargin = DataMeetingViewController::kToolBarBottomMargin;

void actionsLog(const std::string& text) { orb::OrbModel::saveLog(text); }

// The format must take exactly two doubles. Text beyond 159 characters is cut by snprintf, never
// written past the buffer.
std::string actionsFormat(const char* format, double a, double b) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// Only the type changes here. The point stays in view coordinates, so callers that need the
// board's zoom or offset pass its transform separately.
orb::BoardPoint actionsBoardPoint(QPointF p) { return {p.x(), p.y()}; }

// A step of the chosen picture's drag (phase: the drawing view's report):
// the picture and its delete button move by vector, the model hears of it.
void actionsDragChosenPicture(DataMeetingViewController& c, const char* phase, QPointF vector) {
  // The phase becomes part of a printf format, so it must not contain a percent sign.
  const std::string format = std::string("drawingView: ") + phase + ": DrawingDragImage vector.x=%f, vector.y=%f";
  actionsLog(actionsFormat(format.c_str(), vector.x(), vector.y()));
  wb::WhiteBoardView* board = c.whiteBoardView();
  // The picture moves before its button: moveDeleteImageButton reads the picture's new frame from
  // the board and ignores the vector, so the reverse order would leave the button one step behind.
  board->moveChosenOperation(wb::Vector{vector.x(), vector.y()});
  c.moveDeleteImageButton(vector);
  // Without a chosen picture there is nothing to send (the model drops an empty entity id).
  if (const wb::PictureViewDataPtr chosen = board->getChosenOperation(); chosen && c.dataMeetingModel) {
    // Read after the move, so the model gets the picture's whole transform as it now stands, not
    // just this step.
    c.dataMeetingModel->dragPictureOperate(chosen->entityId, chosen->pictureTransform);
  }
  if (c.whiteBoardWidget != nullptr) c.whiteBoardWidget->boardChanged();
}

// Enough of a file's start for every kind taken (a BMP's info header size
// lies at bytes 14 to 17).
constexpr qint64 kSniffBytes = 32;

// The first bytes of a regular file (at most n). When it cannot be opened
// or is no regular file, empty and `why` says so. Opened without blocking:
// a FIFO or a device in the chosen file's place must not hang the window.
QByteArray actionsFileHead(const QString& path, qint64 n, std::string& why) {
  const QByteArray name = QFile::encodeName(path);
  // An embedded NUL would end the name early in open() and so name a different file.
  if (name.isEmpty() || name.contains('\0')) {
    why = "no file name";
    return {};
  }
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, O_NOCTTY keeps a terminal
  // device from becoming the controlling terminal, and O_CLOEXEC keeps the descriptor out of
  // programs started meanwhile.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = std::string("cannot open: ") + std::strerror(errno);
    return {};
  }
  QByteArray head;
  struct stat st {};
  // The check is made on the open descriptor rather than on the path, so it describes the very
  // file that is read below.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else {
    head.resize(n);
    qint64 got = 0;
    // A read may deliver less than asked, so the loop goes on until n bytes, the end of the file
    // or an error. A signal's interruption is simply retried.
    while (got < n) {
      const ssize_t r = ::read(fd, head.data() + got, static_cast<size_t>(n - got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += r;
    }
    // Shrinks to what was really read: a 10-byte file asked for 32 bytes yields a head of 10. An
    // empty file yields an empty head with `why` untouched, so callers must test `why`, not the
    // head, for failure.
    head.resize(got);
  }
  ::close(fd);
  return head;
}

// The mark has to stand at the very first byte; a head shorter than five bytes is no PDF.
bool actionsIsPdf(const QByteArray& head) { return head.startsWith("%PDF-"); }

// The rectangle of w in global coordinates (null when w is missing).
QRect actionsGlobalFrame(const QWidget* w) {
  // A null QRect contains no point, so a missing widget never counts as hit.
  if (w == nullptr) return {};
  return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

}  // namespace dmvcactions_local

// ---- the drawing view's reports

void DataMeetingViewController::drawingViewDrawAtBeginPointEndPoint(DrawingView* view, QPointF begin, QPointF end) {
  // The view may be null, in which case the page's own input layer stands in. The other reports
  // below do the same.
  DrawingView* input = view != nullptr ? view : drawingView;
  if (input == nullptr || !dataMeetingModel) return;
  const orb::BoardPoint b = dmvcactions_local::actionsBoardPoint(begin);
  const orb::BoardPoint e = dmvcactions_local::actionsBoardPoint(end);
  // The shapes are sent as view points together with the board's current transform; nothing is
  // mapped or drawn on the board here.
  switch (input->drawingType) {
    case DrawingLine:
      dataMeetingModel->lineOperate(b, e, whiteBoardView_->boardViewTransform());
      break;
    case DrawingCircle:
      dataMeetingModel->circleOperate(b, e, whiteBoardView_->boardViewTransform());
      break;
    case DrawingRectangle:
      dataMeetingModel->rectangleOperate(b, e, whiteBoardView_->boardViewTransform());
      break;
    case DrawingRectangleErase:
      dataMeetingModel->rectangleEraseOperate(b, e, whiteBoardView_->boardViewTransform());
      break;
    // Choosing by a dragged-out area: begin and end are its two corners. A hit makes the input
    // drag the picture from now on; a miss drops an earlier choice and leaves the type at
    // DrawingChooseImage, so the next attempt is again a choice.
    case DrawingChooseImage: {
      const wb::Rect frame = whiteBoardView_->touchesChooseImageWithBeginPoint(b, e);
      if (frame.isNull()) {
        clearChooseImageState();
      } else {
        input->drawingType = DrawingDragImage;
        if (deleteImageButton != nullptr) deleteImageButton->show();
        placeDeleteImageButton(QRectF(frame.x, frame.y, frame.width, frame.height));
      }
      if (whiteBoardWidget != nullptr) whiteBoardWidget->boardChanged();
      // The area drawn while choosing was only feedback on the input layer and must not stay above
      // the board.
      if (input->isVisible()) input->clearDrawingView();
      break;
    }
    default:
      break;
  }
}

void DataMeetingViewController::drawingViewDrawPoints(DrawingView* view, const std::vector<QPointF>& points,
                                                      const std::string& pencilEntityId, bool finished) {
  // Points are taken only while the pencil is the tool, so a late report after a tool change is
  // dropped. The entity id and the finished flag pass through unchanged.
  DrawingView* input = view != nullptr ? view : drawingView;
  if (input == nullptr || !dataMeetingModel || input->drawingType != DrawingPencil) return;
  std::vector<orb::BoardPoint> boardPoints;
  boardPoints.reserve(points.size());
  for (const QPointF& p : points) boardPoints.push_back(dmvcactions_local::actionsBoardPoint(p));
  dataMeetingModel->pencilOperate(boardPoints, whiteBoardView_->boardViewTransform(), pencilEntityId, finished);
}

// A long press has no effect on the board.
void DataMeetingViewController::drawingViewLongPressAtPoint(DrawingView*, QPointF) {}

// While a picture is being dragged, a point outside it first tries to choose another picture there
// and falls back to DrawingChooseImage only when there is none. In DrawingChooseImage a miss
// changes nothing but the repaint.
void DataMeetingViewController::drawingViewTouchesAtPoint(DrawingView* view, QPointF p) {
  DrawingView* input = view != nullptr ? view : drawingView;
  if (input == nullptr) return;
  const orb::BoardPoint point = dmvcactions_local::actionsBoardPoint(p);
  if (input->drawingType == DrawingDragImage) {
    if (whiteBoardView_->validateChosenOperationAtPoint(point)) {
      // The chosen picture stays chosen; its button stays where it is.
      if (deleteImageButton != nullptr) deleteImageButton->show();
    } else if (!choosePictureAt(input, point)) {
      // clearChooseImageState returns early when nothing is chosen and then leaves the button
      // alone, which is why the button is hidden explicitly as well.
      clearChooseImageState();
      if (deleteImageButton != nullptr) deleteImageButton->hide();
      input->drawingType = DrawingChooseImage;
    }
    if (whiteBoardWidget != nullptr) whiteBoardWidget->boardChanged();
  } else if (input->drawingType == DrawingChooseImage) {
    (void)choosePictureAt(input, point);
    if (whiteBoardWidget != nullptr) whiteBoardWidget->boardChanged();
  }
}

// The type, the button's visibility and its place change only on a hit. On false the caller
// decides what happens to the tool.
bool DataMeetingViewController::choosePictureAt(DrawingView* input, const orb::BoardPoint& point) {
  const wb::Rect frame = whiteBoardView_->chooseOperationAtPoint(point);
  if (frame.isNull()) return false;
  input->drawingType = DrawingDragImage;
  if (deleteImageButton != nullptr) deleteImageButton->show();
  placeDeleteImageButton(QRectF(frame.x, frame.y, frame.width, frame.height));
  return true;
}

// Unlike drawingViewTouchesAtPoint, a press outside the chosen picture only lets it go and does
// not look for another one. This keeps a drag that starts beside the picture from moving it.
void DataMeetingViewController::drawingViewTouchesBeganAtPoint(DrawingView* view, QPointF p) {
  DrawingView* input = view != nullptr ? view : drawingView;
  if (input == nullptr) return;
  const orb::BoardPoint point = dmvcactions_local::actionsBoardPoint(p);
  if (input->drawingType == DrawingDragImage) {
    if (whiteBoardView_->validateChosenOperationAtPoint(point)) {
      if (deleteImageButton != nullptr) deleteImageButton->show();
    } else {
      clearChooseImageState();
      if (deleteImageButton != nullptr) deleteImageButton->hide();
      input->drawingType = DrawingChooseImage;
    }
    if (whiteBoardWidget != nullptr) whiteBoardWidget->boardChanged();
  }
  if (input->isVisible()) input->clearDrawingView();
  // The board hears of the press whatever the tool is, and after any change of the choice above.
  whiteBoardView_->touchesBeganAtPoint(point);
}

void DataMeetingViewController::drawingViewTouchesMovedAtPoint(DrawingView* view, QPointF p, QPointF movedVector) {
  DrawingView* input = view != nullptr ? view : drawingView;
  if (input == nullptr) return;
  if (input->drawingType == DrawingDragScreen) {
    dmvcactions_local::actionsLog("drawingView: touchesMovedAtPoint: DrawingDragScreen");
    // The result is the whole shift since the drag began, since the board's own transform does not
    // change meanwhile. A zero vector means there is no move to send.
    const wb::Vector u = whiteBoardView_->touchesMovedAtPoint(dmvcactions_local::actionsBoardPoint(p));
    if (u.dx == 0 && u.dy == 0) return;
    // The board does not move before the drag ends; each accepted move
    // sends the view the end of the drag would give from here.
    orb::Affine moved = whiteBoardView_->boardViewTransform();
    // Works on a copy. With the board at tx 10, ty 20 and a shift of (5, -3) the model is sent 15,
    // 17, while the board still holds 10, 20; a next shift of (8, -3) gives 18, 17, not 23, 14.
    moved.tx += u.dx;
    moved.ty += u.dy;
    if (dataMeetingModel) dataMeetingModel->fullScreenOperate(moved);
  } else if (input->drawingType == DrawingDragImage) {
    dmvcactions_local::actionsDragChosenPicture(*this, "touchesMovedAtPoint", movedVector);
  } else {
    dmvcactions_local::actionsLog("drawingView: touchesMovedAtPoint: default");
  }
}

void DataMeetingViewController::drawingViewTouchesEndedAtPoint(DrawingView* view, QPointF p, QPointF movedVector) {
  DrawingView* input = view != nullptr ? view : drawingView;
  if (input == nullptr) return;
  dmvcactions_local::actionsLog("drawingView: touchesEndedAtPoint type:" + std::to_string(input->drawingType));
  if (input->drawingType == DrawingDragScreen) {
    dmvcactions_local::actionsLog("drawingView: touchesEndedAtPoint: DrawingDragScreen");
    // The board must take the end of the drag before its transform is read on the next line,
    // otherwise the model would be sent the view from before the drag.
    whiteBoardView_->touchesEndedAtPoint(dmvcactions_local::actionsBoardPoint(p), true);
    if (dataMeetingModel) dataMeetingModel->fullScreenOperate(whiteBoardView_->boardViewTransform());
    if (whiteBoardWidget != nullptr) whiteBoardWidget->boardChanged();
  } else if (input->drawingType == DrawingDragImage) {
    // The end report moves the picture once more by its own vector, on top of the moves already
    // made, so that vector may hold only what is left since the last move.
    dmvcactions_local::actionsDragChosenPicture(*this, "touchesEndedAtPoint", movedVector);
  }
}

// ---- the chosen picture and its delete button

void DataMeetingViewController::loadPictureControls() {
  // Qt deletes the button with the page, its parent. The object name is also what the style
  // sheet's selectors match, so the two must change together.
  deleteImageButton = named(new QPushButton(this), "deleteImageButton");
  deleteImageButton->setFlat(true);
  // A click must not take the keyboard focus away from the widget that has it.
  deleteImageButton->setFocusPolicy(Qt::NoFocus);
  // Drawn by its style sheet (the same pixels on every run).
  deleteImageButton->setText(QStringLiteral("删除"));
  deleteImageButton->setStyleSheet(QStringLiteral(
      "QPushButton#deleteImageButton { color: white; background-color: #d0413a; border: 1px solid #f2f2f2;"
      " border-radius: 4px; font-size: 13px; padding: 0px; }"
      "QPushButton#deleteImageButton:pressed { background-color: #9e2f2a; }"));
  deleteImageButton->setToolTip(QStringLiteral("删除"));
  deleteImageButton->setAccessibleName(QStringLiteral("删除"));
  deleteImageButton->resize(dmvcactions_local::kDeleteButtonWidth, dmvcactions_local::kDeleteButtonHeight);
  // Stays hidden until a picture is chosen; its size must be set by then, as placing it uses its
  // width.
  deleteImageButton->hide();
  // The grip's drag comes through eventFilter.
  if (dragImageView != nullptr) trackPointerOver(dragImageView);
  QPointer<DataMeetingViewController> self(this);
  connect(deleteImageButton, &QPushButton::clicked, this, [self] {
    if (self) self->deleteImageButtonClicked();
  });
}

void DataMeetingViewController::placeDeleteImageButton(const QRectF& pictureFrame) {
  // A frame without width or height leaves the button where it was.
  if (deleteImageButton == nullptr || pictureFrame.isEmpty()) return;
  const double w = deleteImageButton->width();
  // Centres the button below the picture: a frame at (100, 50) of 200 x 150 with the 56 wide
  // button gives x = 100 + (200 - 56) / 2 = 172 and y = 50 + 150 + 8 = 208. A picture narrower
  // than the button gets it overhanging equally on both sides.
  const QPointF boardOrigin(pictureFrame.x() + (pictureFrame.width() - w) / 2,
                            pictureFrame.y() + pictureFrame.height() + dmvcactions_local::kDeleteButtonGap);
  // Board points are the board widget's logical pixels.
  QPointF origin = boardOrigin;
  if (whiteBoardWidget != nullptr) {
    // mapTo is valid only towards an ancestor, so a board widget outside this page's tree goes
    // through global coordinates.
    origin += isAncestorOf(whiteBoardWidget) ? QPointF(whiteBoardWidget->mapTo(this, QPoint(0, 0)))
                                             : QPointF(mapFromGlobal(whiteBoardWidget->mapToGlobal(QPoint(0, 0))));
  }
  deleteImageButton->move(static_cast<int>(std::lround(origin.x())), static_cast<int>(std::lround(origin.y())));
  // Keeps the button above its siblings, such as the input layer, which would otherwise cover it
  // and take its clicks.
  deleteImageButton->raise();
}

void DataMeetingViewController::clearChooseImageState() {
  // Without a chosen picture there is no repaint and the button is not touched. This makes the
  // call cheap to repeat.
  if (!whiteBoardView_->getChosenOperation()) return;
  whiteBoardView_->clearChosenOperation();
  if (deleteImageButton != nullptr) deleteImageButton->hide();
  if (whiteBoardWidget != nullptr) whiteBoardWidget->boardChanged();
}

void DataMeetingViewController::updateDeleteImageButtonAndChooseImageState() { clearChooseImageState(); }

void DataMeetingViewController::updateInsertImageStateByImageOperateData(const orb::OperationPtr& op) {
  // A null record or one of another kind casts to null and is ignored. The record only decides
  // whether to act: the frame used below is that of the board's chosen picture.
  const auto* picture = dynamic_cast<const orb::ImageOperateData*>(op.get());
  if (picture == nullptr || !picture->isInsert) return;
  const wb::Rect frame = whiteBoardView_->getChosenOperationFrame();
  if (frame.isNull()) return;
  if (deleteImageButton != nullptr) deleteImageButton->show();
  placeDeleteImageButton(QRectF(frame.x, frame.y, frame.width, frame.height));
}

void DataMeetingViewController::moveDeleteImageButton(QPointF) {
  // The button follows the picture's frame, whatever the vector.
  if (deleteImageButton == nullptr || deleteImageButton->isHidden()) return;
  const wb::Rect frame = whiteBoardView_->getChosenOperationFrame();
  if (frame.isNull()) return;
  placeDeleteImageButton(QRectF(frame.x, frame.y, frame.width, frame.height));
}

void DataMeetingViewController::deleteImageButtonClicked() {
  dmvcactions_local::actionsLog("deleteImageButtonClicked");
  // An empty id means nothing was deleted, and then the model is not told. The button goes away in
  // both cases.
  const std::string entityId = whiteBoardView_->deleteChosenOperation();
  if (!entityId.empty() && dataMeetingModel) dataMeetingModel->deletePictureOperate(entityId);
  if (deleteImageButton != nullptr) deleteImageButton->hide();
  if (whiteBoardWidget != nullptr) whiteBoardWidget->boardChanged();
}

// ---- inserting a picture or a document's pages

void DataMeetingViewController::startInsertImagePanel() {
  NDFilePanel::Request request;
  request.kind = NDFilePanel::Kind::Open;
  request.objectName = QStringLiteral("insertImagePanel");
  request.directory = NDFilePanel::desktopFolder();
  // The filter only narrows what the panel lists; insertPictureFile decides the kind from the
  // file's content.
  request.nameFilters = {QStringLiteral("png, jpg, bmp, pdf (*.png *.jpg *.bmp *.pdf)")};
  QWidget* parent = dataMeetingWindow();
  QPointer<DataMeetingViewController> self(this);
  NDFilePanel::run(parent != nullptr ? parent : this, request, [self](std::optional<QString> path) {
    if (!self) return;
    // No path means the panel was cancelled: the insert button is released and the last tool takes
    // over again.
    if (!path) {
      dmvcactions_local::actionsLog("insertImageButton:Click cancle");
      if (self->insertImageButton != nullptr) self->insertImageButton->setChecked(false);
      self->displayLastChooseOperationButton();
      return;
    }
    self->insertPictureFile(*path);
  });
  // The picture chosen so far is let go here, whatever the panel's answer will be, so cancelling
  // does not bring the choice back.
  clearChooseImageState();
}

// The checks run from cheap to costly: the board, the file's head, its kind, the picture limit,
// then reading, decoding and encoding. A refusal after the board check goes through
// abandonPictureInsertion, which resets the button and the tool.
void DataMeetingViewController::insertPictureFile(const QString& path) {
  dmvcactions_local::actionsLog("insertImageButton: Click OK Choose files : " + path.toStdString());
  // Without a current board nothing is inserted (the button stays on).
  if (!dataMeetingModel || !dataMeetingModel->currentBoardData()) {
    dmvcactions_local::actionsLog("insertImageButton: no current board, nothing inserted");
    return;
  }
  const int64_t onBoard = whiteBoardView_->getPictureViewArrayCount();
  // The kind by the file's first bytes, never by its name.
  std::string unreadable;
  const QByteArray head = dmvcactions_local::actionsFileHead(path, dmvcactions_local::kSniffBytes, unreadable);
  if (!unreadable.empty()) {
    abandonPictureInsertion(unreadable);
    return;
  }
  if (dmvcactions_local::actionsIsPdf(head)) {
    // One document at a time: pdfInsertion_ holds a single job.
    if (isInsertingPdf()) {
      abandonPictureInsertion("a document is still being inserted");
      return;
    }
    // Rendered on a worker, page by page; the tool changes when it ends.
    // Every page goes, whatever the board holds: the picture limit is for
    // single pictures.
    startPdfInsertion(path);
    return;
  }
  // The span only views head's bytes, so head must outlive it.
  const std::span<const uint8_t> headBytes(reinterpret_cast<const uint8_t*>(head.constData()),
                                           static_cast<size_t>(head.size()));
  if (wb::BoardImages::sniff(headBytes) == wb::BoardImages::Format::Unknown) {
    abandonPictureInsertion("the file is not a PNG, JPEG or BMP picture nor a PDF document");
    return;
  }
  // Checked after the PDF branch, so documents are not held to the limit. With 998 pictures on the
  // board one more goes in as number 999; with 999 the hint appears and nothing is inserted.
  if (onBoard > kPictureLimit - 1) {
    showHintViewWithHintString(QStringLiteral("图片数量已达到上限"));
    abandonPictureInsertion("the board holds the most pictures it takes");
    return;
  }
  std::vector<uint8_t> bytes;
  const wb::BoardImages::FileCheck check = wb::BoardImages::ReadPictureFile(path.toStdString(), bytes);
  if (!check.ok) {
    abandonPictureInsertion(check.refusal.empty() ? "the picture could not be read" : check.refusal);
    return;
  }
  std::string why;
  const wb::BoardImagePtr decoded = wb::QtBoardImages::Decode(bytes, &why);
  // A failed decode gives null here too. The pointer refers to the object owned by decoded, which
  // must therefore stay alive until the size has been read.
  const auto* picture = dynamic_cast<const wb::QtBoardImage*>(decoded.get());
  if (picture == nullptr || picture->image().isNull()) {
    abandonPictureInsertion(why.empty() ? "the picture could not be decoded" : why);
    return;
  }
  // The picture is encoded anew, so a JPEG or BMP reaches the model as PNG as well.
  const std::vector<uint8_t> png = wb::BoardSurface::encodePng(picture->image());
  if (png.empty()) {
    abandonPictureInsertion("the picture could not be encoded");
    return;
  }
  // The size on the board is pixels divided by the image's device pixel ratio: 800 x 600 pixels at
  // ratio 2 take 400 x 300.
  const QSizeF size = picture->image().deviceIndependentSize();
  dataMeetingModel->insertPictureOperate(png, {dmvcactions_local::kInsertOrigin, dmvcactions_local::kInsertOrigin},
                                         size.width(), size.height());
  finishPictureInsertion();
}

void DataMeetingViewController::finishPictureInsertion() {
  if (insertImageButton != nullptr) insertImageButton->setChecked(false);
  // The button's handler runs first and the drawing type is set after it, so DrawingDragImage
  // holds whatever type the handler leaves.
  chooseImageButtonClicked();
  if (drawingView != nullptr) drawingView->drawingType = DrawingDragImage;
}

void DataMeetingViewController::abandonPictureInsertion(const std::string& why) {
  dmvcactions_local::actionsLog("insertImageButton: nothing inserted: " + why);
  if (insertImageButton != nullptr) insertImageButton->setChecked(false);
  displayLastChooseOperationButton();
}

// ---- the tool bar's drag

void DataMeetingViewController::panGesture(GripState state, QPointF translation) {
  const int stateNumber = state == GripState::Began ? 1 : state == GripState::Changed ? 2 : 3;
  char line[160];
  std::snprintf(line, sizeof line, "toolView  panGesture state=%d, point={%g, %g}", stateNumber, translation.x(),
                translation.y());
  dmvcactions_local::actionsLog(line);
  if (toolBarView == nullptr) return;
  if (state == GripState::Began) {
    toolBarViewBeginPoint = QPointF(toolBarView->geometry().topLeft());
    return;
  }
  if (state != GripState::Changed) return;
  const double viewWidth = width(), viewHeight = height();
  const double barWidth = toolBarView->width(), barHeight = toolBarView->height();
  double x = toolBarViewBeginPoint.x() + translation.x();
  if (x <= 0) {
    x = 0;
  } else if (x >= viewWidth - barWidth) {
    // A bar 60 wide in a view 1000 wide stops at x = 940.
    x = viewWidth - barWidth;
  }
  double y = toolBarViewBeginPoint.y() + translation.y();
  if (y <= 0) {
    y = 0;
  } else if (y >= viewHeight - barHeight - dmvcactions_local::kGripBottomMargin) {
    // In a view 800 high, the 567 high bar stops at 800 - 567 - 32 = 201: starting at 150 with a
    // translation of 100 it lands at 201, not 250.
    y = viewHeight - barHeight - dmvcactions_local::kGripBottomMargin;
  }
  // The position is kept in the layout's constants, not set on the widget, so that layoutToolBar
  // works from the same place.
  toolBarViewLeadingConstraint = x;
  toolBarViewTopConstraint = y;
  layoutToolBar();
}

// ---- the pointer

void DataMeetingViewController::trackPointerOver(QWidget* widget) {
  if (widget == nullptr) return;
  // Without tracking, Qt reports moves only while a button is held, and the pointer's shape could
  // not follow a plain hover.
  widget->setMouseTracking(true);
  // Installing twice would deliver twice: remove first.
  widget->removeEventFilter(this);
  widget->installEventFilter(this);
}

void DataMeetingViewController::refreshTrackingArea() {
  // The first area is made when the view loads; later calls replace it
  // (the widgets added since are tracked too).
  trackingArea = true;
  // Until the first call trackingArea is false and moves and leaves do not change the pointer. The
  // search covers children of children, but a widget created later is watched only after another
  // call.
  ++trackingAreaRefreshes;
  setMouseTracking(true);
  for (QWidget* child : findChildren<QWidget*>()) trackPointerOver(child);
}

bool DataMeetingViewController::pointerOverControls(QPointF p) const {
  // The comparison is made in global coordinates because an alert may sit under a parent outside
  // this page.
  const QPoint global = mapToGlobal(p.toPoint());
  for (const QWidget* bar : {topBarView, toolBarView}) {
    if (bar != nullptr && !bar->isHidden() && dmvcactions_local::actionsGlobalFrame(bar).contains(global)) return true;
  }
  // isVisible is also false when a parent is hidden, so a pop-up left open inside a hidden parent
  // does not count.
  for (const QWidget* popup :
       {shapePopupView, erasePopupView, lineWidthPopupView, chooseColorPopupView, scalePopupView}) {
    if (popup != nullptr && popup->isVisible() && dmvcactions_local::actionsGlobalFrame(popup).contains(global)) {
      return true;
    }
  }
  const QWidget* alerts[] = {
      OrbViewController::registeredInstance<SaveDataMeetingAlertViewController>(),
      OrbViewController::registeredInstance<ManagerExitDataMeetingAlertViewController>(),
      OrbViewController::registeredInstance<NDAlertViewController>(),
  };
  for (const QWidget* alert : alerts) {
    // An alert counts as shown while it has a parent widget.
    if (alert != nullptr && alert->parentWidget() != nullptr &&
        dmvcactions_local::actionsGlobalFrame(alert).contains(global)) {
      return true;
    }
  }
  return false;
}

void DataMeetingViewController::setPagePointer(int shape) {
  // Every move of the pointer lands here: set only a change (the only
  // picture pointer is the pencil's).
  const bool pageHas = testAttribute(Qt::WA_SetCursor) && cursor().shape() == shape;
  // A missing drawing view counts as up to date, which is also what guards the dereference at the
  // end.
  const bool drawingHas = drawingView == nullptr ||
                          (drawingView->testAttribute(Qt::WA_SetCursor) && drawingView->cursor().shape() == shape);
  if (pageHas && drawingHas) return;
  const QCursor pointer =
      shape == Qt::BitmapCursor ? whiteboardPencilCursor() : QCursor(static_cast<Qt::CursorShape>(shape));
  if (!pageHas) setCursor(pointer);
  if (!drawingHas) drawingView->setCursor(pointer);
}

void DataMeetingViewController::mouseMoved(QPointF p) {
  if (pointerOverControls(p)) {
    setPagePointer(Qt::ArrowCursor);
    return;
  }
  switch (lastOperationButtonTag) {
    case kPencilTag:
      setPagePointer(Qt::BitmapCursor);
      break;
    case kShapeTag:
    case kEraseTag:
      setPagePointer(Qt::CrossCursor);
      break;
    case kDragScreenTag:
      setPagePointer(Qt::OpenHandCursor);
      break;
    case kChooseImageTag:
      setPagePointer(Qt::ArrowCursor);
      break;
    // Tools such as the text box or the line width choose no shape of their own. After crossing a
    // bar with one of them the arrow therefore remains.
    default:
      break;  // the pointer stays as it is
  }
}

void DataMeetingViewController::mouseExited() { setPagePointer(Qt::ArrowCursor); }

void DataMeetingViewController::mouseMoveEvent(QMouseEvent* event) {
  if (trackingArea) mouseMoved(event->position());
  OrbMacViewController::mouseMoveEvent(event);
}

void DataMeetingViewController::leaveEvent(QEvent* event) {
  if (trackingArea) mouseExited();
  OrbMacViewController::leaveEvent(event);
}

bool DataMeetingViewController::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  const QEvent::Type type = event->type();
  const bool isMouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseMove || type == QEvent::MouseButtonDblClick;
  // Only the four mouse types pass, which is what makes the cast to QMouseEvent below valid.
  if (widget != nullptr && widget == dragImageView && isMouse) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
          gripPressed_ = true;
          // Global coordinates are needed because the grip travels with the bar: a position
          // relative to the grip would shift with each move and make the bar jitter.
          gripPressPoint_ = mouse->globalPosition();
          panGesture(GripState::Began, QPointF(0, 0));
          return true;
        }
        break;
      case QEvent::MouseMove:
        if (gripPressed_ && !(mouse->buttons() & Qt::LeftButton)) {
          // The release went elsewhere (the grab was lost): the drag is over
          // where the bar stands, and the pointer's move is only a move.
          gripPressed_ = false;
          panGesture(GripState::Ended, mouse->globalPosition() - gripPressPoint_);
          // Leaves the switch without consuming the event, so the code below can still set the
          // pointer's shape for this move.
          break;
        }
        if (gripPressed_) {
          panGesture(GripState::Changed, mouse->globalPosition() - gripPressPoint_);
          // Consumed: during a drag neither the grip nor the pointer's shape sees the move.
          return true;
        }
        break;
      case QEvent::MouseButtonRelease:
        if (gripPressed_ && mouse->button() == Qt::LeftButton) {
          gripPressed_ = false;
          panGesture(GripState::Ended, mouse->globalPosition() - gripPressPoint_);
          return true;
        }
        break;
      default:
        break;
    }
  }
  // The page's own moves come through mouseMoveEvent and are left out here. isAncestorOf is false
  // for a widget in another window, for which mapTo would not be valid.
  if (widget != nullptr && trackingArea && event->type() == QEvent::MouseMove && widget != this &&
      isAncestorOf(widget)) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    mouseMoved(widget->mapTo(this, mouse->position()));
  }
  // The move is only observed above, so the watched widget still receives it unless the base class
  // filters it.
  return OrbMacViewController::eventFilter(watched, event);
}

}  // namespace orbui
