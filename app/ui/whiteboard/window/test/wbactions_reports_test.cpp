// The drawing view's reports turned into the model's requests and the
// board's choices: figures, pencil pieces, clicks, picture and board drags.

#include <QPushButton>
#include <cstring>
#include <string>
#include <vector>

#include "mtapi/apistruct_structdcs.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "wb/whiteboardview.h"
#include "wbactions_fixture.h"
#include "whiteboard/window/drawingview.h"

namespace wbactionsreportstest {

using orbui::DrawingType;

// Reads a fixed-width text field of a request. It stops at the first zero or at the field's width,
// so a field filled to its end is not read past.
std::string CellText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

class WbActionsReportsTest : public wbactionstest::WbActionsFixture {};

TEST_F(WbActionsReportsTest, FiguresReachTheModelThroughTheBoardTransform) {
  JoinT1();
  // The board moved by (30, 40): the model maps the points back through it.
  auto matrix = std::make_shared<orb::MatrixOperateData>();
  matrix->tabId = "T1";
  matrix->operateType = orb::kWbMatrixScreen;
  matrix->transform = orb::Affine::Translation(30, 40);
  page->whiteBoardView()->drawOperation(matrix);
  // The expected points below rest on this shift, so the test stops here if the board has not
  // taken it.
  ASSERT_EQ(page->whiteBoardView()->boardViewTransform(), orb::Affine::Translation(30, 40));

  struct Case {
    DrawingType type;
    const char* request;
  };
  for (const Case c :
       {Case{orbui::DrawingLine, "DCSOperLineOperInfoCmd"}, Case{orbui::DrawingCircle, "DCSOperCircleOperInfoCmd"},
        Case{orbui::DrawingRectangle, "DCSOperRectangleOperInfoCmd"},
        Case{orbui::DrawingRectangleErase, "DCSOperEraseOperInfoCmd"}}) {
    // Emptied for each figure: one request of the right name and one request in all then mean that
    // no other kind was sent along.
    forwarders->Clear();
    page->drawingView->drawingType = c.type;
    page->drawingViewDrawAtBeginPointEndPoint(page->drawingView, QPointF(40, 60), QPointF(140, 110));
    EXPECT_EQ(forwarders->Count(c.request), 1u) << c.request;
    EXPECT_EQ(forwarders->Requests().size(), 1u) << c.request;
  }
  // The loop has cleared its line request by now, so the line is drawn once more on its own to
  // look at its points.
  const auto line = [&] {
    forwarders->Clear();
    page->drawingView->drawingType = orbui::DrawingLine;
    page->drawingViewDrawAtBeginPointEndPoint(page->drawingView, QPointF(40, 60), QPointF(140, 110));
    return forwarders->LastAs<TDCSWbLineOperInfo_Api>("DCSOperLineOperInfoCmd", 1);
  }();
  ASSERT_TRUE(line);
  // The shift is taken off the drawn points: (40, 60) becomes (10, 20) and (140, 110) becomes
  // (110, 70).
  EXPECT_EQ(line->tLine.tBeginpt.iPosx, 10);
  EXPECT_EQ(line->tLine.tBeginpt.iPosy, 20);
  EXPECT_EQ(line->tLine.tEndpt.iPosx, 110);
  EXPECT_EQ(line->tLine.tEndpt.iPosy, 70);

  // Other types draw no figure.
  for (const DrawingType t : {orbui::DrawingPencil, orbui::DrawingDragScreen, orbui::DrawingDragImage}) {
    forwarders->Clear();
    page->drawingView->drawingType = t;
    page->drawingViewDrawAtBeginPointEndPoint(page->drawingView, QPointF(40, 60), QPointF(140, 110));
    // These types report their work through other calls, as pencil pieces or drags, so a figure
    // reported under them must leave no request of any kind.
    EXPECT_TRUE(forwarders->Requests().empty()) << t;
  }
}

TEST_F(WbActionsReportsTest, PencilPiecesReachPencilOperate) {
  JoinT1();
  page->drawingView->drawingType = orbui::DrawingPencil;
  const std::vector<QPointF> points = {{12, 30}, {15, 34}, {21, 40}};
  // A stroke goes out in pieces that share one id. This piece leaves it open and the next, with
  // true, finishes it; each request carries its own points and not those sent before.
  page->drawingViewDrawPoints(page->drawingView, points, "STROKE-A", false);
  page->drawingViewDrawPoints(page->drawingView, {{25, 44}}, "STROKE-A", true);
  const auto pieces = forwarders->RequestsOf("DCSOperPencilOperInfoCmd");
  ASSERT_EQ(pieces.size(), 2u);
  const auto first = pieces[0].as<TDCSWbPencilOperInfo_Api>(1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->tPencil.dwCount, 3u);
  EXPECT_EQ(first->bFinished, 0);
  EXPECT_EQ(CellText(first->tPencil.tEntity.achEntityid, sizeof first->tPencil.tEntity.achEntityid), "STROKE-A");
  for (size_t i = 0; i < points.size(); ++i) {
    // The board has not been moved in this test, so the points arrive unchanged.
    EXPECT_EQ(first->tPencil.atList[i].iPosx, static_cast<int32_t>(points[i].x())) << i;
    EXPECT_EQ(first->tPencil.atList[i].iPosy, static_cast<int32_t>(points[i].y())) << i;
  }
  const auto last = pieces[1].as<TDCSWbPencilOperInfo_Api>(1);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->tPencil.dwCount, 1u);
  EXPECT_EQ(last->bFinished, 1);

  // Not the pencil: the pieces go nowhere.
  forwarders->Clear();
  page->drawingView->drawingType = orbui::DrawingLine;
  // Even a finishing piece is dropped here, since the drawing type is checked and not the stroke's
  // state.
  page->drawingViewDrawPoints(page->drawingView, points, "STROKE-B", true);
  EXPECT_EQ(forwarders->Count("DCSOperPencilOperInfoCmd"), 0u);
}

TEST_F(WbActionsReportsTest, ChooseRectangleHittingNothingClearsTheChoiceAndKeepsTheTool) {
  JoinT1();
  const QRectF picture(300, 150, 120, 80);
  AddPicture("PIC-1", picture);
  page->drawingView->drawingType = orbui::DrawingChooseImage;

  // A rectangle over the picture chooses it.
  page->drawingViewDrawAtBeginPointEndPoint(page->drawingView, QPointF(280, 130), QPointF(440, 250));
  EXPECT_EQ(ChosenEntity(), "PIC-1");
  // A successful choice switches the type from choosing to dragging, which is why the test sets
  // the choose type again before its second rectangle.
  EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingDragImage);
  EXPECT_FALSE(page->deleteImageButton->isHidden());
  // The button's top is at 150 + 80 + 8 = 238.
  EXPECT_EQ(DeleteButtonBoardOrigin(), DeleteButtonOriginFor(picture));

  // One over nothing drops it; the choose tool stays.
  page->drawingView->drawingType = orbui::DrawingChooseImage;
  page->drawingViewDrawAtBeginPointEndPoint(page->drawingView, QPointF(600, 400), QPointF(650, 450));
  EXPECT_EQ(ChosenEntity(), "");
  EXPECT_TRUE(page->deleteImageButton->isHidden());
  EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingChooseImage);
  // Covers both rectangles: choosing and dropping stay on this terminal and ask the conference for
  // nothing.
  EXPECT_TRUE(forwarders->Requests().empty());
}

TEST_F(WbActionsReportsTest, ClicksKeepMoveOrDropTheChoice) {
  JoinT1();
  const QRectF first(300, 150, 120, 80), second(600, 300, 60, 60);
  AddPicture("PIC-1", first);
  AddPicture("PIC-2", second);
  struct Case {
    const char* what;
    DrawingType typeBefore;
    QPointF click;
    std::string chosenAfter;
    DrawingType typeAfter;
    bool buttonShown;
    bool buttonMovedUnder;  // under the chosen picture's frame (false: where it was)
  };
  // A click on the picture already chosen leaves the button alone, while a click that chooses a
  // picture puts the button under it. A click on nothing hides the button without moving it and
  // goes back to the choose type. The point (630, 330) is the middle of PIC-2, and (350, 190) lies
  // inside PIC-1.
  const std::vector<Case> cases = {
      {"on the chosen picture", orbui::DrawingDragImage, {350, 190}, "PIC-1", orbui::DrawingDragImage, true, false},
      {"on another picture", orbui::DrawingDragImage, {630, 330}, "PIC-2", orbui::DrawingDragImage, true, true},
      {"on nothing", orbui::DrawingDragImage, {900, 600}, "", orbui::DrawingChooseImage, false, false},
      {"choose tool, on a picture",
       orbui::DrawingChooseImage,
       {630, 330},
       "PIC-2",
       orbui::DrawingDragImage,
       true,
       true},
  };
  for (const Case& c : cases) {
    // PIC-1 chosen (or nothing, for the choose tool), the button moved aside.
    page->clearChooseImageState();
    // A click picks a picture under this type, so it is set before PIC-1 is chosen, whatever type
    // the case before left behind.
    page->drawingView->drawingType = orbui::DrawingChooseImage;
    if (c.typeBefore == orbui::DrawingDragImage) {
      page->drawingViewTouchesAtPoint(page->drawingView, QPointF(350, 190));
      ASSERT_EQ(ChosenEntity(), "PIC-1") << c.what;
    }
    // A place that neither picture would give the button, so the checks can tell a button that was
    // moved from one left alone.
    page->deleteImageButton->move(3, 4);
    // Set after the preparing click, which changes the type itself.
    page->drawingView->drawingType = c.typeBefore;

    page->drawingViewTouchesAtPoint(page->drawingView, c.click);
    EXPECT_EQ(ChosenEntity(), c.chosenAfter) << c.what;
    EXPECT_EQ(page->drawingView->drawingType, c.typeAfter) << c.what;
    // isHidden asks about the button's own state; isVisible would also depend on whether its
    // parents are on screen.
    EXPECT_EQ(!page->deleteImageButton->isHidden(), c.buttonShown) << c.what;
    if (c.buttonMovedUnder) {
      EXPECT_EQ(DeleteButtonBoardOrigin(), DeleteButtonOriginFor(c.chosenAfter == "PIC-1" ? first : second)) << c.what;
    } else {
      // The place is checked for a hidden button as well: dropping the choice must not move it.
      EXPECT_EQ(page->deleteImageButton->pos(), QPoint(3, 4)) << c.what;
    }
  }
  // The choose tool on nothing: nothing happens.
  page->clearChooseImageState();
  page->drawingView->drawingType = orbui::DrawingChooseImage;
  page->drawingViewTouchesAtPoint(page->drawingView, QPointF(900, 600));
  EXPECT_EQ(ChosenEntity(), "");
  EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingChooseImage);
  EXPECT_TRUE(forwarders->Requests().empty());
}

TEST_F(WbActionsReportsTest, DragBeganAwayFromTheChosenPictureDropsIt) {
  JoinT1();
  AddPicture("PIC-1", QRectF(300, 150, 120, 80));
  page->drawingView->drawingType = orbui::DrawingChooseImage;
  page->drawingViewTouchesAtPoint(page->drawingView, QPointF(350, 190));
  ASSERT_EQ(ChosenEntity(), "PIC-1");

  // The point is inside the picture, so the press starts a drag and the choice stays.
  page->drawingViewTouchesBeganAtPoint(page->drawingView, QPointF(340, 180));
  EXPECT_EQ(ChosenEntity(), "PIC-1");
  EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingDragImage);

  // A press outside the picture drops the choice at once, before any move, and the type falls back
  // to choosing.
  page->drawingViewTouchesBeganAtPoint(page->drawingView, QPointF(800, 500));
  EXPECT_EQ(ChosenEntity(), "");
  EXPECT_TRUE(page->deleteImageButton->isHidden());
  EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingChooseImage);
}

TEST_F(WbActionsReportsTest, BoardDragMovesUnderTheThresholdSendNothingButTheEndDoes) {
  JoinT1();
  page->drawingView->drawingType = orbui::DrawingDragScreen;
  page->drawingViewTouchesBeganAtPoint(page->drawingView, QPointF(200, 200));
  // The first move is taken (there is no earlier point to be near).
  page->drawingViewTouchesMovedAtPoint(page->drawingView, QPointF(240, 230), QPointF(40, 30));
  ASSERT_EQ(forwarders->Count("DCSOperFullScreenCmd"), 1u);
  // Less than 10 points from the last taken ones on both axes: no movement.
  for (const QPointF p : {QPointF(245, 234), QPointF(248, 239), QPointF(236, 225)}) {
    // From (240, 230) the distances are (5, 4), (8, 9) and (4, 5). The last two points are 12 and
    // 14 apart from each other and still nothing is sent, so a move that was passed over does not
    // become the new reference.
    page->drawingViewTouchesMovedAtPoint(page->drawingView, p, QPointF(0, 0));
    EXPECT_EQ(forwarders->Count("DCSOperFullScreenCmd"), 1u) << p.x() << ", " << p.y();
  }
  // One request has gone out, yet the board stands still: moves tell the conference, and the
  // board's own transform waits for the end.
  EXPECT_EQ(page->whiteBoardView()->boardViewTransform(), orb::Affine::Identity());

  // The end still sends the board's transform, read after the board moved.
  page->drawingViewTouchesEndedAtPoint(page->drawingView, QPointF(236, 225), QPointF(0, 0));
  ASSERT_EQ(forwarders->Count("DCSOperFullScreenCmd"), 2u);
  const orb::Affine after = page->whiteBoardView()->boardViewTransform();
  // The end counts from where the drag began, 236 - 200 and 225 - 200, so the small moves that
  // were passed over are not lost.
  EXPECT_EQ(after, orb::Affine::Translation(36, 25));
  // The request carries the numbers as text with six decimals.
  EXPECT_EQ(LastFullScreenTranslation(), (std::vector<std::string>{"36.000000", "25.000000"}));

  // A drag of another tool sends no board transform.
  forwarders->Clear();
  page->drawingView->drawingType = orbui::DrawingPencil;
  page->drawingViewTouchesBeganAtPoint(page->drawingView, QPointF(200, 200));
  page->drawingViewTouchesMovedAtPoint(page->drawingView, QPointF(260, 260), QPointF(60, 60));
  page->drawingViewTouchesEndedAtPoint(page->drawingView, QPointF(260, 260), QPointF(0, 0));
  // The same press, move and end under the pencil type; the way of 60 points is well over the
  // threshold, so the type is what stops it.
  EXPECT_EQ(forwarders->Count("DCSOperFullScreenCmd"), 0u);
}

TEST_F(WbActionsReportsTest, BoardDragMovesSendTheTransformWithTheMoveAdded) {
  JoinT1();
  page->drawingView->drawingType = orbui::DrawingDragScreen;
  page->drawingViewTouchesBeganAtPoint(page->drawingView, QPointF(200, 200));
  struct Step {
    QPointF point;
    std::vector<std::string> sent;  // tx, ty of the request it sends
  };
  // Each pair is the distance from the start (200, 200), not from the step before: (260, 250)
  // gives 60 and 50, and (190, 170) gives -10 and -30. Neighbouring points are far more than 10
  // apart, so no step is passed over.
  const std::vector<Step> steps = {
      {{230, 220}, {"30.000000", "20.000000"}},
      {{260, 250}, {"60.000000", "50.000000"}},
      {{190, 170}, {"-10.000000", "-30.000000"}},
  };
  size_t sent = 0;
  for (const Step& s : steps) {
    // The translation passed is zero throughout, so the sent values must come from the points.
    page->drawingViewTouchesMovedAtPoint(page->drawingView, s.point, QPointF(0, 0));
    // The counter goes up with the check, so each step must add exactly one request.
    ASSERT_EQ(forwarders->Count("DCSOperFullScreenCmd"), ++sent);
    EXPECT_EQ(LastFullScreenTranslation(), s.sent) << s.point.x();
    // The board itself moves only at the end.
    EXPECT_EQ(page->whiteBoardView()->boardViewTransform(), orb::Affine::Identity());
  }
  page->drawingViewTouchesEndedAtPoint(page->drawingView, QPointF(190, 170), QPointF(0, 0));
  // The end sends one more request even though its point is that of the last move.
  ASSERT_EQ(forwarders->Count("DCSOperFullScreenCmd"), sent + 1);
  EXPECT_EQ(page->whiteBoardView()->boardViewTransform(), orb::Affine::Translation(-10, -30));
  EXPECT_EQ(LastFullScreenTranslation(), (std::vector<std::string>{"-10.000000", "-30.000000"}));
}

TEST_F(WbActionsReportsTest, PictureDragSendsTheChosenPictureAndTheButtonFollows) {
  JoinT1();
  const QRectF picture(300, 150, 120, 80);
  AddPicture("PIC-1", picture);
  page->drawingView->drawingType = orbui::DrawingChooseImage;
  // The click chooses the picture and switches to dragging; the press after it lies inside the
  // picture and so keeps the choice.
  page->drawingViewTouchesAtPoint(page->drawingView, QPointF(350, 190));
  page->drawingViewTouchesBeganAtPoint(page->drawingView, QPointF(350, 190));
  page->drawingViewTouchesMovedAtPoint(page->drawingView, QPointF(360, 195), QPointF(10, 5));
  // For a picture the translations add up, in contrast to the board drag: (10, 5) from the move
  // and (20, 10) from the end make (30, 15).
  page->drawingViewTouchesEndedAtPoint(page->drawingView, QPointF(380, 205), QPointF(20, 10));

  const auto drags = forwarders->RequestsOf("DCSOperPitchPicDragCmd");
  // One request for the move and one for the end; the press sends none.
  ASSERT_EQ(drags.size(), 2u);
  const auto info = drags.back().as<TDCSWbPitchPicOperInfo_Api>(1);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->dwGraphsinfoNum, 1u);
  EXPECT_EQ(CellText(info->atGraphsinfo[0].achGraphsid, sizeof info->atGraphsinfo[0].achGraphsid), "PIC-1");
  // The transform is read from the chosen record, so the request can be compared with what this
  // terminal shows.
  const orb::Affine moved = page->whiteBoardView()->getChosenOperation()->pictureTransform;
  char tx[40];
  // The same six decimals as in the request, so the two texts can be compared directly: 30 becomes
  // 30.000000.
  std::snprintf(tx, sizeof tx, "%f", moved.tx);
  EXPECT_EQ(CellText(info->atGraphsinfo[0].achMatrixvalue[2], 33), tx);
  EXPECT_EQ(moved.tx, 30);
  EXPECT_EQ(moved.ty, 15);
  // The button follows to the moved frame, with its top at 165 + 80 + 8 = 253.
  EXPECT_EQ(DeleteButtonBoardOrigin(), DeleteButtonOriginFor(picture.translated(30, 15)));

  // No picture chosen: a drag of the picture tool sends nothing.
  page->clearChooseImageState();
  forwarders->Clear();
  // Set by hand after the choice is cleared, so that the missing picture, and not the type, is
  // what stops the request.
  page->drawingView->drawingType = orbui::DrawingDragImage;
  page->drawingViewTouchesMovedAtPoint(page->drawingView, QPointF(360, 195), QPointF(10, 5));
  EXPECT_EQ(forwarders->Count("DCSOperPitchPicDragCmd"), 0u);
}

TEST_F(WbActionsReportsTest, TheDeleteButtonDeletesTheChosenPicture) {
  JoinT1();
  AddPicture("PIC-1", QRectF(300, 150, 120, 80));
  AddPicture("PIC-2", QRectF(600, 300, 60, 60));
  page->drawingView->drawingType = orbui::DrawingChooseImage;
  page->drawingViewTouchesAtPoint(page->drawingView, QPointF(350, 190));
  // The button is clicked as a user would click it, so it must be shown first.
  ASSERT_FALSE(page->deleteImageButton->isHidden());
  ASSERT_TRUE(click("deleteImageButton"));
  const auto del = forwarders->LastAs<TDCSWbDelPicOperInfo_Api>("DCSOperPitchPicDelCmd", 1);
  ASSERT_TRUE(del);
  EXPECT_EQ(del->dwGraphsidNum, 1u);
  EXPECT_EQ(CellText(del->achGraphsid[0], 129), "PIC-1");
  EXPECT_TRUE(page->deleteImageButton->isHidden());
  // The picture leaves this terminal's board along with the request, and PIC-2, which was not
  // chosen, stays.
  EXPECT_EQ(page->whiteBoardView()->getPictureViewArrayCount(), 1);
  EXPECT_EQ(ChosenEntity(), "");

  // Nothing chosen: nothing is asked for, the button stays hidden.
  forwarders->Clear();
  // The handler is called directly because the button is hidden now.
  page->deleteImageButtonClicked();
  EXPECT_EQ(forwarders->Count("DCSOperPitchPicDelCmd"), 0u);
  EXPECT_TRUE(page->deleteImageButton->isHidden());
}

TEST_F(WbActionsReportsTest, AnInsertedPictureGetsTheButtonUnderIt) {
  JoinT1();
  const QRectF picture(100, 100, 90, 70);
  AddPicture("PIC-NEW", picture, "", /*isInsert=*/true);
  ASSERT_EQ(ChosenEntity(), "PIC-NEW");
  // This record has neither an id nor a place, just the kind and the insertion mark, so the
  // button's place checked below must come from the picture chosen on the board.
  auto record = std::make_shared<orb::ImageOperateData>();
  record->operateType = orb::kWbPicture;
  record->isInsert = false;
  // Hidden beforehand, so that a button shown afterwards is the doing of the call under test.
  page->deleteImageButton->hide();
  page->updateInsertImageStateByImageOperateData(record);
  EXPECT_TRUE(page->deleteImageButton->isHidden());  // not an insertion of this terminal

  record->isInsert = true;
  page->updateInsertImageStateByImageOperateData(record);
  EXPECT_FALSE(page->deleteImageButton->isHidden());
  // The picture's bottom is at 100 + 70, so the button's top is at 178.
  EXPECT_EQ(DeleteButtonBoardOrigin(), DeleteButtonOriginFor(picture));

  // Undoes both halves of the state together: the choice on the board and the button on the page.
  page->updateDeleteImageButtonAndChooseImageState();
  EXPECT_EQ(ChosenEntity(), "");
  EXPECT_TRUE(page->deleteImageButton->isHidden());
}

}  // namespace wbactionsreportstest
