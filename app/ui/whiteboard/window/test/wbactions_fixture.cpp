/*
 * Brings the whiteboard page into a known state for the drawing tests and reads back what the page
 * then did. A test first calls JoinT1; later helpers draw records straight on the board view,
 * write picture and document files in the home folder, or send mouse events to a widget. The
 * readers at the end take their answers from the same page, board view and request recorder, so a
 * test can compare what is on the board with what was asked for.
 */
#include "wbactions_fixture.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <cmath>
#include <cstring>

#include "mtapi/apistruct_structdcs.h"
#include "orb/whiteboard/whiteboardrecords.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardwidget.h"
#include "whiteboard/window/whiteboardimages.h"

namespace wbactionstest {

void WbActionsFixture::SetUp() { wbwintest::WbWindowFixture::SetUp(); }

void WbActionsFixture::JoinT1() {
  JoinWithBoards({dmtest::Board("T1", 1)});
  GrantRights(true);
  drain();
  EnsureToolBarParts();
  // Comes after the parts are made, so that they already stand in the page when it sets up its
  // mouse tracking.
  page->refreshTrackingArea();
  // Comes last, so that requests caused by the join and the grant do not enter a test's counts.
  forwarders->Clear();
}

QLabel* WbActionsFixture::EnsureGrip() {
  // The grip is made once: a second call finds the pointer set and returns the same label. The
  // tool bar must exist by then, as it becomes the parent.
  if (page->dragImageView == nullptr) {
    page->dragImageView = new QLabel(page->toolBarView);
    page->dragImageView->setObjectName(QStringLiteral("dragImageView"));
    page->dragImageView->setGeometry(0, 0, 52, 20);
    page->dragImageView->show();
    page->refreshTrackingArea();
  }
  return page->dragImageView;
}

void WbActionsFixture::SendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button,
                                 Qt::MouseButtons held) {
  // button is the one that changed and held is the state during the event, so a drag's move has no
  // button but the left one held.
  QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

void WbActionsFixture::EnsureToolBarParts() {
  // The pointer is taken by reference, so the new widget lands in the page's own member; a part
  // that is already there is left untouched.
  auto standIn = [this](QWidget*& w, const char* name, QRect frame) {
    if (w != nullptr) return;
    w = new QWidget(page);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(frame);
    w->hide();
  };
  auto standInButton = [this](orbui::WbImageButton*& b, const char* name) {
    if (b != nullptr) return;
    b = new orbui::WbImageButton(page);
    b->setObjectName(QString::fromLatin1(name));
    // A button that is not checkable ignores setChecked(true), and the insertion tests begin by
    // switching this one on.
    b->setCheckable(true);
    b->hide();
  };
  if (page->toolBarView == nullptr) {
    page->toolBarView = new QWidget(page);
    page->toolBarView->setObjectName(QStringLiteral("toolBarView"));
    page->toolBarView->setGeometry(20, 60, 52, 567);
    page->toolBarView->show();
  }
  standIn(page->shapePopupView, "shapePopupView", QRect(80, 120, 160, 48));
  standIn(page->erasePopupView, "erasePopupView", QRect(80, 170, 160, 48));
  standIn(page->lineWidthPopupView, "lineWidthPopupView", QRect(80, 220, 160, 48));
  standIn(page->chooseColorPopupView, "chooseColorPopupView", QRect(80, 270, 160, 48));
  standIn(page->scalePopupView, "scalePopupView", QRect(80, 320, 160, 48));
  standInButton(page->insertImageButton, "insertImageButton");
  standInButton(page->chooseImageButton, "chooseImageButton");
}

void WbActionsFixture::AddPicture(const std::string& entityId, const QRectF& frame, const std::string& file,
                                  bool isInsert) {
  auto op = std::make_shared<orb::ImageOperateData>();
  op->tabId = "T1";
  op->operateType = orb::kWbPicture;
  op->isSelfOperated = true;
  op->beginPoint = {frame.x(), frame.y()};
  // The record's sizes are unsigned whole numbers: a width of 120.7 becomes 120, and a frame must
  // not have a negative size.
  op->width = static_cast<uint32_t>(frame.width());
  op->height = static_cast<uint32_t>(frame.height());
  op->imageName = file;
  op->entityId = entityId;
  op->isInsert = isInsert;
  page->whiteBoardView()->drawOperation(op);
  if (page->whiteBoardWidget != nullptr) page->whiteBoardWidget->boardChanged();
}

void WbActionsFixture::FillPicturesTo(int n) {
  // Counting starts at the pictures already there, so with one on the board the first id is F1; a
  // board that holds n or more gets nothing.
  for (int64_t i = page->whiteBoardView()->getPictureViewArrayCount(); i < n; ++i) {
    page->whiteBoardView()->drawOperation([&] {
      auto op = std::make_shared<orb::ImageOperateData>();
      op->tabId = "T1";
      op->operateType = orb::kWbPicture;
      op->isSelfOperated = true;
      // Rows of 50, 12 points apart, so pictures of 10 do not touch: picture 997 is in column 47
      // of row 19, at (564, 528).
      op->beginPoint = {static_cast<double>(i % 50) * 12, 300 + static_cast<double>(i / 50) * 12};
      op->width = 10;
      op->height = 10;
      op->entityId = "F" + std::to_string(i);
      return op;
    }());
  }
}

std::string WbActionsFixture::WritePng(const std::string& name, int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(colour);
  const std::string path = Home() + "/" + name;
  EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
  return path;
}

std::string WbActionsFixture::WriteBytes(const std::string& name, const std::string& bytes) {
  const std::string path = Home() + "/" + name;
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The length is given, so zero bytes inside the text are written too.
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path;
}

std::string WbActionsFixture::WritePdf(const std::string& name, int pages, double w, double h,
                                       const std::function<void(QPainter&, int)>& paintPage) {
  const std::string path = Home() + "/" + name;
  QPdfWriter writer(QString::fromStdString(path));
  writer.setPageSize(QPageSize(QSizeF(w, h), QPageSize::Point));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  // At 72 dots per inch one painter unit is one point, so the page size and the painting share one
  // measure.
  writer.setResolution(72);
  QPainter painter(&writer);
  for (int i = 0; i < pages; ++i) {
    // The writer starts with a page of its own; a call for page 0 would leave an empty first page.
    if (i > 0) writer.newPage();
    if (paintPage) {
      paintPage(painter, i);
    } else {
      painter.fillRect(QRectF(10, 10, 50 + 20 * i, 40), QColor(200, 40, 40));
    }
  }
  // Painting ends while the writer still exists; the writer goes at the return, so the caller
  // finds a finished file.
  painter.end();
  return path;
}

QPointF WbActionsFixture::DeleteButtonBoardOrigin() const {
  const QPoint inPage = page->deleteImageButton->pos();
  const QPoint board = page->whiteBoardWidget->mapFrom(page, inPage);
  return QPointF(board);
}

QPointF WbActionsFixture::DeleteButtonOriginFor(const QRectF& frame) const {
  const double w = page->deleteImageButton->width();
  // For a frame at (300, 150) of 120 x 80 and a button 40 wide this gives (340, 238). Rounding
  // matches the whole points a widget can stand on.
  return QPointF(std::lround(frame.x() + (frame.width() - w) / 2), std::lround(frame.y() + frame.height() + 8));
}

std::string WbActionsFixture::ChosenEntity() const {
  const auto chosen = page->whiteBoardView()->getChosenOperation();
  return chosen ? chosen->entityId : std::string();
}

std::vector<std::string> WbActionsFixture::LastFullScreenTranslation() const {
  // Without a request the list is empty, which differs from every pair of texts a test expects.
  const auto info = forwarders->LastAs<TDCSWbDisPlayInfo_Api>("DCSOperFullScreenCmd", 1);
  if (!info) return {};
  return {std::string(info->achMatrixvalue[2], strnlen(info->achMatrixvalue[2], 33)),
          std::string(info->achMatrixvalue[5], strnlen(info->achMatrixvalue[5], 33))};
}

}  // namespace wbactionstest
