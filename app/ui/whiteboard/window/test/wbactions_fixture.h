#pragma once
// The drawing actions' tests: the whiteboard window's fixture with one board
// (T1) joined and the drawing right granted, and small helpers: pictures put
// straight on the visible board, picture files, the delete button's place
// in board points, the texts of the full-screen request.

#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wbwindow_fixture.h"

class QLabel;
class QPainter;
class QWidget;

namespace wbactionstest {

class WbActionsFixture : public wbwintest::WbWindowFixture {
 protected:
  void SetUp() override;

  // T1 current, the right granted, the requests so far forgotten.
  void JoinT1();
  // A picture record of this terminal drawn on the visible board (the file
  // may be ""), as the board shows a picture the model reported.
  void AddPicture(const std::string& entityId, const QRectF& frame, const std::string& file = "",
                  bool isInsert = false);
  // Pictures of 10 x 10 added until the board holds n (entity ids "F<k>").
  void FillPicturesTo(int n);
  // A PNG of w x h in one colour in the home folder; its path.
  std::string WritePng(const std::string& name, int w, int h, QColor colour = QColor(40, 120, 220));
  std::string WriteBytes(const std::string& name, const std::string& bytes);
  // A PDF of `pages` pages of w x h points in the home folder; its path.
  // Each page is painted by paintPage (page index from 0), else with one
  // red bar whose width follows the page.
  std::string WritePdf(const std::string& name, int pages, double w, double h,
                       const std::function<void(QPainter&, int)>& paintPage = {});
  // The delete button's origin in board points.
  QPointF DeleteButtonBoardOrigin() const;
  // Where the delete button goes for a picture frame (centred, 8 below).
  QPointF DeleteButtonOriginFor(const QRectF& frame) const;
  // The chosen picture's entity id ("" when none).
  std::string ChosenEntity() const;
  // Cells 3 and 6 (tx, ty) of the last full-screen request.
  std::vector<std::string> LastFullScreenTranslation() const;
  // The tool bar's parts the page has not made are made as plain stand-ins.
  void EnsureToolBarParts();
  // The tool bar's grip (dragImageView): a shown label of 52 x 20 at the
  // bar's top left, tracked by the page, when the page has made none.
  QLabel* EnsureGrip();
  // A mouse event sent to target at its local point.
  void SendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held);
};

}  // namespace wbactionstest
