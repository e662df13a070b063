// The tool bar's tools and choices on the real page over the real model:
// which tool is on, the drawing view's type, width, colour, scale and
// pointer, and the requests the model sends for them.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QCursor>
#include <QImage>
#include <QString>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "mtlogtest/debug_log_capture.h"
#include "orb/whiteboard/boardgeometry.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "orb/whiteboard/whiteboardrecords.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardsurface.h"
#include "wbwindow_fixture.h"
#include "whiteboard/window/datameetingviewcontroller.h"
#include "whiteboard/window/drawingview.h"
#include "whiteboard/window/whiteboardimages.h"

namespace wbtoolbar_tools_test {

using orbui::DataMeetingViewController;
using orbui::WbImageButton;

// Stops at the first NUL or after n cells, so a fixed-size field filled to its last cell without a
// terminator is not read past its end.
std::string textOf(const char* cells, size_t n) { return std::string(cells, strnlen(cells, n)); }

// Every test starts with board T1 current, the drawing right granted and the pencil on. Clicks go
// through Press; the other helpers read back the bar's state or make the model send a line and
// look at the recorded request.
class WbToolbarToolsTest : public wbwintest::WbWindowFixture {
 protected:
  void SetUp() override {
    WbWindowFixture::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function. Without this check the
    // code below would go on with a page or model that may be null.
    if (HasFatalFailure()) return;
    JoinWithBoards({dmtest::Board("T1", 1)});
    GrantRights();
    page->displayDefaultView();
    drain();
    ASSERT_TRUE(model->isEnableOperate());
    ASSERT_TRUE(page->pencilButton && page->pencilButton->isChecked());
  }

  // A user's click on the tool button or pop-up choice of that tag.
  bool Press(int tag) {
    // Tags from 1001 up are tool buttons, lower ones are choices inside the pop-ups. The cast
    // makes both arms of the conditional a plain QWidget pointer.
    QWidget* w = tag >= 1001 ? static_cast<QWidget*>(page->toolButton(tag)) : page->popupChoice(tag);
    if (w == nullptr) {
      // ADD_FAILURE is used because the ASSERT macros need a void function. The false returned
      // here then stops the caller through its own ASSERT_TRUE.
      ADD_FAILURE() << "no button tagged " << tag;
      return false;
    }
    const bool ok = orbuitest::clickWidget(w);
    // Work the click has queued runs here, so callers can check the page straight after Press.
    drain();
    return ok;
  }

  // The tool buttons' on/off and the pop-ups' visibility.
  std::string States() const {
    // One digit for each tool button 1001 to 1012, a space, then one for each of the six pop-ups
    // in the order listed. The pencil and the text box on, with the text sizes open, read
    // "110000000000 100000".
    std::string out;
    for (int tag = 1001; tag <= 1012; ++tag) out += page->toolButton(tag)->isChecked() ? '1' : '0';
    out += ' ';
    for (QWidget* popup : {page->textBoxPopupView, page->shapePopupView, page->erasePopupView, page->lineWidthPopupView,
                           page->chooseColorPopupView, page->scalePopupView}) {
      out += popup->isVisible() ? '1' : '0';
    }
    return out;
  }
  // The tool buttons that are on.
  std::vector<int> OnTools() const {
    // Tags are collected in ascending order, so an expected list must be ascending too: the text
    // box beside the shape tool is {1002, 1003}, never the reverse.
    std::vector<int> on;
    for (int tag = 1001; tag <= 1012; ++tag) {
      if (page->toolButton(tag)->isChecked()) on.push_back(tag);
    }
    return on;
  }
  // Both ends are included. Each tag in the range must have a choice, because the pointer is used
  // without a null check.
  std::vector<int> OnChoices(int first, int last) const {
    std::vector<int> on;
    for (int tag = first; tag <= last; ++tag) {
      if (page->popupChoice(tag)->isChecked()) on.push_back(tag);
    }
    return on;
  }
  Qt::CursorShape Pointer() const { return page->drawingView->cursor().shape(); }
  // Has a side effect: it asks the model to send a line, then reads the newest such request.
  // Argument 1 of the request is the line itself; the header is argument 0. If nothing was
  // recorded the test fails but goes on, and 0 is returned, which matches no colour tested here.
  uint32_t SentLineColour() {
    model->lineOperate({1, 1}, {5, 5}, orb::Affine::Identity());
    const auto line = forwarders->LastAs<TDCSWbLineOperInfo_Api>("DCSOperLineOperInfoCmd", 1);
    EXPECT_TRUE(line);
    return line ? line->tLine.dwRgb : 0;
  }
  // Sends a line just as SentLineColour does, so each call adds a request to the recorded ones.
  // The fallback 0 is none of the widths in the tests.
  uint32_t SentLineWidth() {
    model->lineOperate({1, 1}, {5, 5}, orb::Affine::Identity());
    const auto line = forwarders->LastAs<TDCSWbLineOperInfo_Api>("DCSOperLineOperInfoCmd", 1);
    EXPECT_TRUE(line);
    return line ? line->tLine.dwLinewidth : 0;
  }
};

TEST_F(WbToolbarToolsTest, SelectedToolClickedAgainStaysSelectedAndLeavesTheOthers) {
  for (int tag : {1001, 1003, 1004, 1007}) {
    SCOPED_TRACE(tag);
    ASSERT_TRUE(Press(tag));
    // The text box's pop-up is open beside it: a click on the selected tool leaves it so.
    ASSERT_TRUE(Press(1002));
    // Taken with the text box already open, so comparing the whole string afterwards shows at once
    // that no button and no pop-up moved.
    const std::string before = States();
    const uint64_t lastTag = page->lastOperationButtonTag;
    const int32_t type = page->drawingView->drawingType;
    ASSERT_TRUE(Press(tag));
    EXPECT_TRUE(page->toolButton(tag)->isChecked());
    EXPECT_EQ(States(), before);
    EXPECT_EQ(page->lastOperationButtonTag, lastTag);
    EXPECT_EQ(page->drawingView->drawingType, type);
    ASSERT_TRUE(Press(1002));  // the text box closed again
  }
}

TEST_F(WbToolbarToolsTest, EachToolAloneIsOnWithItsTypePointerAndPopup) {
  // Stands for "unchanged" in both the type and the pointer column.
  constexpr int kKeep = -1;
  struct Case {
    int tag;
    QWidget* DataMeetingViewController::*popup;
    int32_t type;  // kKeep: the pencil's, from before
    uint64_t lastTag;
    int pointer;  // kKeep: not changed by the click
  };
  // Width, colour and zoom (1005, 1006, 1012) are settings, not tools: they light up and open
  // their pop-up, but lastTag stays 1001, so the pencil can come back after the choice. The eraser
  // does become the last tool, yet the drawing type stays the pencil's until one of its choices is
  // clicked.
  const Case cases[] = {
      {1001, nullptr, orbui::DrawingPencil, 1001, Qt::BitmapCursor},
      {1003, &DataMeetingViewController::shapePopupView, orbui::DrawingLine, 1003, kKeep},
      {1004, &DataMeetingViewController::erasePopupView, kKeep, 1004, kKeep},
      {1005, &DataMeetingViewController::lineWidthPopupView, kKeep, 1001, kKeep},
      {1006, &DataMeetingViewController::chooseColorPopupView, kKeep, 1001, kKeep},
      {1007, nullptr, orbui::DrawingDragScreen, 1007, Qt::OpenHandCursor},
      {1010, nullptr, orbui::DrawingChooseImage, 1010, kKeep},
      {1012, &DataMeetingViewController::scalePopupView, kKeep, 1001, kKeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    page->displayDefaultView();
    // The wait cursor is a marker that no row sets itself, so a click that leaves the pointer
    // alone can be told from one that sets it. It has to come after displayDefaultView, which may
    // set the pencil's pointer. In the first row the pencil is already on, and its click must
    // still replace the marker.
    page->drawingView->setCursor(Qt::WaitCursor);
    drain();
    ASSERT_TRUE(Press(c.tag));
    // Comparing the whole list also proves that every other tool button is off.
    EXPECT_EQ(OnTools(), std::vector<int>{c.tag});
    EXPECT_EQ(page->drawingView->drawingType, c.type == kKeep ? orbui::DrawingPencil : c.type);
    EXPECT_EQ(page->lastOperationButtonTag, c.lastTag);
    EXPECT_EQ(Pointer(), c.pointer == kKeep ? Qt::WaitCursor : c.pointer);
    // Compares member pointers, so just the row's own pop-up may be visible. A row with nullptr
    // matches none, and all five must be hidden.
    for (QWidget* DataMeetingViewController::*popup :
         {&DataMeetingViewController::shapePopupView, &DataMeetingViewController::erasePopupView,
          &DataMeetingViewController::lineWidthPopupView, &DataMeetingViewController::chooseColorPopupView,
          &DataMeetingViewController::scalePopupView}) {
      EXPECT_EQ((page->*popup)->isVisible(), popup == c.popup);
    }
  }
}

TEST_F(WbToolbarToolsTest, PencilPointerIsTheNamedImageWithItsHotSpot) {
  // Moves off the pencil first, so the cursor checked below has to be set again by the click on
  // 1001.
  ASSERT_TRUE(Press(1007));
  ASSERT_TRUE(Press(1001));
  const QCursor cursor = page->drawingView->cursor();
  EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
  EXPECT_EQ(cursor.hotSpot(), QPoint(1, 1));
  // QPixmap has no comparison of its own, so the pixels are compared as QImages.
  EXPECT_EQ(cursor.pixmap().toImage(), orbui::whiteboardPencilCursor().pixmap().toImage());
}

TEST_F(WbToolbarToolsTest, ShapeChoiceSetsTypeImagesAndCrosshair) {
  struct Case {
    int tag;
    int32_t type;
    const char* image;
  };
  const Case cases[] = {
      {201, orbui::DrawingRectangle, "矩形"}, {202, orbui::DrawingCircle, "椭圆"}, {203, orbui::DrawingLine, "直线"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // Going through the pencil makes the next click a real change of tool, which opens the shape
    // pop-up in each round.
    ASSERT_TRUE(Press(1001));
    ASSERT_TRUE(Press(1003));
    ASSERT_TRUE(page->shapePopupView->isVisible());
    ASSERT_TRUE(Press(c.tag));
    EXPECT_EQ(page->drawingView->drawingType, c.type);
    EXPECT_EQ(OnChoices(201, 203), std::vector<int>{c.tag});
    EXPECT_FALSE(page->shapePopupView->isVisible());
    EXPECT_TRUE(page->shapeButton->isChecked());
    // The button's two picture names are built from one base name, so choosing a shape has to
    // change both the normal and the pressed picture.
    EXPECT_EQ(page->shapeButton->normalImageName(), QString::fromUtf8(c.image) + QStringLiteral("-normal"));
    EXPECT_EQ(page->shapeButton->downImageName(), QString::fromUtf8(c.image) + QStringLiteral("-down"));
    EXPECT_EQ(Pointer(), Qt::CrossCursor);
    // Back on the shape tool later, the chosen shape draws.
    ASSERT_TRUE(Press(1001));
    ASSERT_TRUE(Press(1003));
    EXPECT_EQ(page->drawingView->drawingType, c.type);
    // The click on 1003 opened the pop-up again; choosing the same shape closes it before the next
    // round.
    ASSERT_TRUE(Press(c.tag));
  }
}

TEST_F(WbToolbarToolsTest, ClearScreenChoiceClearsThroughTheModelAndLeavesThePencil) {
  ASSERT_TRUE(Press(1004));
  ASSERT_TRUE(Press(301));
  ASSERT_EQ(page->drawingView->drawingType, orbui::DrawingRectangleErase);
  ASSERT_TRUE(page->eraseButton->isChecked());
  ASSERT_EQ(Pointer(), Qt::CrossCursor);
  // Choosing 301 only selects a way of erasing. No clear request may go out before the user picks
  // 302.
  ASSERT_FALSE(forwarders->Last("DCSOperClearScreenCmd"));

  // The erase tool is already on here, and the click must still show its pop-up so that 302 can be
  // chosen.
  ASSERT_TRUE(Press(1004));
  ASSERT_TRUE(page->erasePopupView->isVisible());
  ASSERT_TRUE(Press(302));
  // Argument 0 is the request's header, which names the board and the conference to be cleared.
  const auto header = forwarders->LastAs<TDCSOperReq_Api>("DCSOperClearScreenCmd", 0);
  ASSERT_TRUE(header);
  EXPECT_EQ(textOf(header->achTabid, sizeof header->achTabid), "T1");
  EXPECT_EQ(textOf(header->achConfe164, sizeof header->achConfe164), dmtest::kMeetingE164);
  EXPECT_EQ(forwarders->Count("DCSOperClearScreenCmd"), 1u);
  // Clearing is a single action, not a tool to stay on, so the bar falls back to the pencil with
  // its type, tag and pointer.
  EXPECT_EQ(OnTools(), std::vector<int>{1001});
  EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingPencil);
  EXPECT_EQ(page->lastOperationButtonTag, 1001u);
  EXPECT_EQ(Pointer(), Qt::BitmapCursor);
  EXPECT_FALSE(page->erasePopupView->isVisible());
  EXPECT_FALSE(page->drawingView->isHidden());
  EXPECT_EQ(page->eraseButton->imageName(), QStringLiteral("区域清除"));
}

TEST_F(WbToolbarToolsTest, ZoomPopupMarksTheChoiceOfTheTitleOr100) {
  struct Case {
    const char* title;
    int marked;
  };
  // 137% has no choice of its own and an empty title has no number, so both mark 603, the same
  // choice as 100%.
  const Case cases[] = {{"137%", 603}, {"150%", 605}, {"50%", 601}, {"300%", 607}, {"", 603}, {"100%", 603}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Only the button's text is set and the board is not zoomed, so the mark must come from the
    // title.
    page->showScaleButtonTitleWithString(QString::fromUtf8(c.title));
    // Marks a choice that no row expects, so a click that failed to move the mark would be
    // noticed.
    page->popupChoice(602)->setChecked(true);
    ASSERT_TRUE(Press(1012));
    EXPECT_EQ(OnChoices(601, 607), std::vector<int>{c.marked});
    EXPECT_TRUE(page->scalePopupView->isVisible());
    EXPECT_EQ(page->scaleButton->normalImageName(), QStringLiteral("放大缩小-背景图-down"));
    ASSERT_TRUE(Press(1001));
    EXPECT_EQ(page->scaleButton->normalImageName(), QStringLiteral("放大缩小-背景图-normal"));
    EXPECT_FALSE(page->scalePopupView->isVisible());
  }
}

TEST_F(WbToolbarToolsTest, ZoomTitleIsTheScaleRoundedUpInSinglePrecision) {
  struct Case {
    double a;
    const char* title;
  };
  // 1.234 gives 123.4 and rounds up to 124. The row 1.1 needs single precision: as a double, 1.1 *
  // 100 is slightly above 110 and would round up to 111, while in float the product is exactly
  // 110.
  const Case cases[] = {{1.234, "124%"}, {1.0, "100%"},   {0.5, "50%"},    {1.1, "110%"},
                        {0.0, "0%"},     {2.999, "300%"}, {0.3333, "34%"}, {1.25, "125%"}};
  for (const Case& c : cases) {
    EXPECT_EQ(DataMeetingViewController::zoomTitle(c.a), QString::fromUtf8(c.title)) << c.a;
  }
}

TEST_F(WbToolbarToolsTest, DrawingViewScaleAndTitleFollowTheBoardsTransform) {
  page->whiteBoardView()->zoomAllContents(1.234, true);
  const double a = page->whiteBoardView()->boardViewTransform().a;
  // Makes sure the zoom took effect. The checks below then compare with the value read back rather
  // than with the literal.
  ASSERT_NEAR(a, 1.234, 1e-9);
  page->setDrawingViewScale();
  EXPECT_DOUBLE_EQ(page->drawingView->totalScale, a);
  EXPECT_EQ(page->scaleButton->text(), QStringLiteral("124%"));

  // A matrix record shows its own scale; the drawing view keeps its.
  auto matrix = std::make_shared<orb::MatrixOperateData>();
  matrix->operateType = 11;
  // The title is taken from the matrix's a, here 2, hence 200%.
  matrix->transform = orb::Affine::Scale(2, 2);
  page->showScaleNumberString(matrix);
  EXPECT_EQ(page->scaleButton->text(), QStringLiteral("200%"));
  EXPECT_DOUBLE_EQ(page->drawingView->totalScale, a);
  // With no record the scale counts as 0, which gives "0%" rather than an empty title or the
  // previous one.
  page->showScaleNumberString(nullptr);
  EXPECT_EQ(page->scaleButton->text(), QStringLiteral("0%"));
}

TEST_F(WbToolbarToolsTest, ZoomChoiceZoomsTheBoardSendsItsTransformAndRestoresTheTool) {
  ASSERT_TRUE(Press(1003));
  ASSERT_TRUE(Press(1012));
  ASSERT_TRUE(Press(605));
  EXPECT_EQ(page->scaleButton->text(), QStringLiteral("150%"));
  EXPECT_FALSE(page->scaleButton->isChecked());
  EXPECT_FALSE(page->scalePopupView->isVisible());
  EXPECT_EQ(page->scaleButton->normalImageName(), QStringLiteral("放大缩小-背景图-normal"));
  EXPECT_DOUBLE_EQ(page->drawingView->totalScale, 1.5);
  const orb::Affine t = page->whiteBoardView()->boardViewTransform();
  EXPECT_DOUBLE_EQ(t.a, 1.5);
  const auto sent = forwarders->LastAs<TDCSWbDisPlayInfo_Api>("DCSOperFullScreenCmd", 1);
  ASSERT_TRUE(sent);
  // The matrix travels as text with six decimals; cell 0 holds a, the horizontal scale.
  EXPECT_EQ(textOf(sent->achMatrixvalue[0], sizeof sent->achMatrixvalue[0]), "1.500000");
  EXPECT_EQ(textOf(sent->achTabid, sizeof sent->achTabid), "T1");
  // The shape tool is back (its pop-up closed).
  EXPECT_EQ(OnTools(), std::vector<int>{1003});
  EXPECT_FALSE(page->shapePopupView->isVisible());

  // A tag outside the table: scale 1 and no title.
  page->chooseScreenZoomButtonClicked(699);
  drain();
  EXPECT_DOUBLE_EQ(page->drawingView->totalScale, 1.0);
  EXPECT_TRUE(page->scaleButton->text().isEmpty());
}

TEST_F(WbToolbarToolsTest, WidthOrColourWhileTheShapeToolIsOnKeepsTheShapeWithItsPopupHidden) {
  struct Case {
    int button;
    QWidget* DataMeetingViewController::*popup;
    int choice;
  };
  const Case cases[] = {{1005, &DataMeetingViewController::lineWidthPopupView, 402},
                        {1006, &DataMeetingViewController::chooseColorPopupView, 503}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    ASSERT_TRUE(Press(1003));
    ASSERT_TRUE(Press(201));
    ASSERT_TRUE(Press(c.button));
    // While the pop-up is open the setting's button alone is lit. The shape tool is off for now
    // and comes back with the choice.
    EXPECT_EQ(OnTools(), std::vector<int>{c.button});
    EXPECT_FALSE(page->shapePopupView->isVisible());
    ASSERT_TRUE((page->*c.popup)->isVisible());
    ASSERT_TRUE(Press(c.choice));
    EXPECT_EQ(OnTools(), std::vector<int>{1003});
    EXPECT_FALSE(page->shapePopupView->isVisible());
    EXPECT_FALSE((page->*c.popup)->isVisible());
    EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingRectangle);
    // The setting's button never took over this tag, so it still names the shape tool to return
    // to.
    EXPECT_EQ(page->lastOperationButtonTag, 1003u);
    EXPECT_EQ(Pointer(), Qt::CrossCursor);
  }
}

TEST_F(WbToolbarToolsTest, LineWidthsReachTheModelTheDrawingViewAndTheLine) {
  struct Case {
    int tag;
    uint32_t width;
    const char* image;
  };
  // Neighbouring rows differ, so each round has to change the width in the model, in the drawing
  // view and in the line sent.
  const Case cases[] = {{402, 6, "粗细-6px"}, {403, 9, "粗细-9px"}, {401, 2, "粗细-2px"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    ASSERT_TRUE(Press(1005));
    ASSERT_TRUE(Press(c.tag));
    EXPECT_EQ(model->lineWidth(), c.width);
    EXPECT_EQ(page->drawingView->lineWidth, c.width);
    EXPECT_EQ(page->lineWidthButton->imageName(), QString::fromUtf8(c.image));
    EXPECT_EQ(OnChoices(401, 403), std::vector<int>{c.tag});
    EXPECT_EQ(SentLineWidth(), c.width);
    EXPECT_EQ(OnTools(), std::vector<int>{1001});
  }
  // Outside the table: 2 points.
  page->chooseLineWidthButtonClicked(403);
  page->chooseLineWidthButtonClicked(777);
  EXPECT_EQ(model->lineWidth(), 2u);
}

TEST_F(WbToolbarToolsTest, ColoursAreSentWithALineAsTheTableGivesThem) {
  struct Case {
    int tag;
    uint32_t argb;
    const char* image;
  };
  const Case cases[] = {{502, 0xFFFF0000, "红色"}, {503, 0xFFFF7F00, "橙色"}, {504, 0xFFFFF000, "黄色"},
                        {505, 0xFF00A604, "绿色"}, {506, 0xFF00AEFF, "蓝色"}, {507, 0xFFC950FB, "紫色"},
                        {501, 0xFFFFFFFF, "白色"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    ASSERT_TRUE(Press(1006));
    ASSERT_TRUE(Press(c.tag));
    EXPECT_EQ(model->lineColor(), c.argb);
    // QColor::rgba() packs alpha, red, green and blue from the top byte down, the same layout as
    // the model's number, so the two compare directly.
    EXPECT_EQ(page->drawingView->lineColor.rgba(), c.argb);
    EXPECT_EQ(page->chooseColorButton->imageName(), QString::fromUtf8(c.image));
    EXPECT_EQ(OnChoices(501, 508), std::vector<int>{c.tag});
    EXPECT_FALSE(page->chooseColorButton->isChecked());
    EXPECT_EQ(SentLineColour(), c.argb);
  }
  // Outside the table: the default pen, red (white would not show on the board).
  page->chooseLineColorButtonClicked(506);
  page->chooseLineColorButtonClicked(599);
  EXPECT_EQ(model->lineColor(), 0xFFFF0000u);
}

// The board is white: the pen the window starts with draws a line the user
// sees, on the board as in the preview under the pointer.
TEST_F(WbToolbarToolsTest, TheDefaultPenDrawsALineThatShowsOnTheWhiteBoard) {
  // Read before any colour is chosen, so this is the pen the window starts with.
  const uint32_t sent = SentLineColour();
  EXPECT_EQ(page->drawingView->lineColor.rgba(), sent);
  // The conference gives the line back as it gives every line.
  FeedEvent(8065, dmtest::Content({"T1", 0, 5, true}, 0),
            dmtest::LineInfo("T1", "L-default", dmtest::Px(40, 60), dmtest::Px(600, 60), 2, sent));
  drain();
  // Just the line fed as an event counts. The one sent by SentLineColour above was only a request
  // and added nothing to the page.
  ASSERT_EQ(model->currentPageOperationArray().size(), 1u);
  const QSize size = page->boardSize();
  const QImage board = wb::BoardSurface::render(*page->whiteBoardView(), size.width(), size.height());
  int seen = 0;
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) {
      const QRgb p = board.pixel(x, y);
      // A pixel counts when at least one channel is 96 or more below white. Pure red has green and
      // blue at 0, a distance of 255, and counts; a pale grey of 240 is only 15 away and does not.
      seen += std::max({255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p)}) >= 96 ? 1 : 0;
    }
  }
  // The line runs from x = 40 to 600, so the limit of 500 leaves some room at the ends, while a
  // white line would give 0.
  EXPECT_GT(seen, 500) << "a line of 560 points in the default colour 0x" << std::hex << sent;
  // The choice that shows it is the one checked, its picture on the colour button.
  const std::vector<int> on = OnChoices(501, 508);
  // Must be an ASSERT, as on[0] below would be read from an empty vector if no choice were
  // checked.
  ASSERT_EQ(on.size(), 1u);
  EXPECT_NE(on[0], 501);
}

TEST_F(WbToolbarToolsTest, CustomColourComesFromTheNonModalPanel) {
  ASSERT_TRUE(Press(1006));
  ASSERT_TRUE(Press(508));
  ASSERT_TRUE(page->colorPanel);
  EXPECT_TRUE(page->colorPanel->isVisible());
  EXPECT_FALSE(page->colorPanel->isModal());
  EXPECT_EQ(page->colorPanel->objectName(), QStringLiteral("colorPanel"));
  EXPECT_EQ(page->chooseColorButton->imageName(), QStringLiteral("自定义"));
  EXPECT_FALSE(page->chooseColorPopupView->isVisible());
  // The panel reports each colour as the user moves over it.
  page->colorPanel->setCurrentColor(QColor(10, 200, 30));
  drain();
  EXPECT_EQ(model->lineColor(), 0xFF0AC81Eu);
  EXPECT_EQ(page->drawingView->lineColor.rgba(), 0xFF0AC81Eu);
  EXPECT_EQ(SentLineColour(), 0xFF0AC81Eu);
  // A second time the same panel comes to the front.
  QColorDialog* first = page->colorPanel;
  page->chooseCustomColorPanel();
  // The same pointer proves that no second dialog was made.
  EXPECT_EQ(page->colorPanel, first);
  page->colorPanel->close();
  drain();
}

TEST_F(WbToolbarToolsTest, UndoAndRedoFollowTheBoardsCountersAndReachTheModel) {
  // The test refreshes the buttons by hand before each look, so the checks depend on the board's
  // counters and not on when the page would update itself.
  page->updateUndoButtonState();
  EXPECT_FALSE(page->undoButton->isEnabled());
  EXPECT_FALSE(page->redoButton->isEnabled());
  FeedLine(dmtest::Header{"T1", 0, 7, false}, "LINE-1", dmtest::Px(10, 10), dmtest::Px(50, 50));
  drain();
  ASSERT_EQ(model->currentBoardData()->maxUndoCount, 1);
  page->updateUndoButtonState();
  EXPECT_TRUE(page->undoButton->isEnabled());
  EXPECT_FALSE(page->redoButton->isEnabled());

  ASSERT_TRUE(Press(1008));
  EXPECT_EQ(forwarders->Count("DCSOperUndoCmd"), 1u);
  EXPECT_FALSE(page->undoButton->isChecked());
  // No event is fed back after the undo, so the counters must already have moved with the click
  // itself.
  page->updateUndoButtonState();
  EXPECT_FALSE(page->undoButton->isEnabled());
  EXPECT_TRUE(page->redoButton->isEnabled());
  ASSERT_TRUE(Press(1009));
  EXPECT_EQ(forwarders->Count("DCSOperRedoCmd"), 1u);
  // Undo and redo leave the current tool alone.
  EXPECT_EQ(OnTools(), std::vector<int>{1001});
}

TEST_F(WbToolbarToolsTest, TextBoxOpensAndClosesItsSizesOnly) {
  ASSERT_TRUE(Press(1003));
  ASSERT_TRUE(Press(1002));
  EXPECT_TRUE(page->textBoxPopupView->isVisible());
  // The text box is a toggle beside the current tool, which is why two buttons are on here and the
  // line type survives below.
  EXPECT_EQ(OnTools(), (std::vector<int>{1002, 1003}));
  ASSERT_TRUE(Press(102));
  EXPECT_FALSE(page->textBoxPopupView->isVisible());
  EXPECT_FALSE(page->textBoxButton->isChecked());
  EXPECT_EQ(OnChoices(101, 103), std::vector<int>{102});
  EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingLine);
}

TEST_F(WbToolbarToolsTest, ChoosePictureSwitchesTheOtherToolsOff) {
  ASSERT_TRUE(Press(1007));
  ASSERT_TRUE(Press(1010));
  EXPECT_EQ(OnTools(), std::vector<int>{1010});
  EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingChooseImage);
  EXPECT_EQ(page->lastOperationButtonTag, 1010u);
  // The click alone leaves the pointer as it was; showing the last chosen tool again, here 1010,
  // is what sets the arrow.
  page->displayLastChooseOperationButton();
  EXPECT_EQ(Pointer(), Qt::ArrowCursor);
}

TEST_F(WbToolbarToolsTest, EveryToolButtonActionLogsItsNameAndChoicesLogNothing) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "wbtoolbar_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { drain(); });
  struct Case {
    int tag;  // 0: the collapse button
    const char* line;
  };
  const Case cases[] = {
      {1001, "pencilButtonClicked"},      {1002, "textBoxButtonClicked"},   {1003, "shapeButtonClicked"},
      {1004, "eraseButtonClicked"},       {1005, "lineWidthButtonClicked"}, {1006, "chooseColorButtonClicked"},
      {1007, "dragScreenButtonClicked"},  {1008, "undoButtonClicked"},      {1009, "redoButtonClicked"},
      {1010, "chooseImageButtonClicked"}, {1012, "scaleButtonClicked"},     {0, "scalabilityButtonClicked"}};
  // Undo and redo are clickable (the model sends nothing for an empty board).
  page->undoButton->setEnabled(true);
  page->redoButton->setEnabled(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The search starts at this offset, so a line logged in an earlier round cannot pass for this
    // one; 1001 alone is logged in every round.
    const size_t before = log.Text().size();
    if (c.tag == 0) {
      ASSERT_TRUE(orbuitest::clickWidget(page->scalabilityButton));
      drain();
      // The second click opens the bar again, so the click on the pencil below finds it as before.
      ASSERT_TRUE(orbuitest::clickWidget(page->scalabilityButton));
      drain();
    } else {
      ASSERT_TRUE(Press(c.tag));
    }
    EXPECT_NE(log.Text().find(c.line, before), std::string::npos);
    ASSERT_TRUE(Press(1001));
  }
  // The pop-up choices log nothing of their own; the custom colour logs the colour.
  ASSERT_TRUE(Press(1005));
  const size_t before = log.Text().size();
  ASSERT_TRUE(Press(402));
  // All the names in the table contain "Clicked", so this one word rules out every one of them.
  EXPECT_EQ(log.Text().find("Clicked", before), std::string::npos);
  page->chooseCustomColor(QColor(255, 0, 0));
  // The colour is logged with its alpha first, so opaque red has ff before ff0000.
  EXPECT_NE(log.Text().find("+++color = #ffff0000+++", before), std::string::npos);
  log.Stop();
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace wbtoolbar_tools_test
