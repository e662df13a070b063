// DataMeetingViewController: the floating drawing tool bar. It picks how
// the mouse draws (the drawing view's type, width, colour and scale), sends
// the board-wide requests (clear, undo, redo, zoom) to the model, and
// without drawing rights shrinks to the button that asks for them.
//
// The tool bar (toolBarView) lies over the board area at its two position
// constants; from the top: the grip (dragImageView), the column of the
// twelve tool buttons (operationButtonListView, tags 1001-1012, height 533
// or 0), and the collapse button (scalabilityButton). Without rights only
// the grip and applyOperationButton show (53 high). The six pop-ups are
// rows of choices (tags 101-103, 201-203, 301-302, 401-403, 501-508,
// 601-607) beside their tool button; they belong to the page so the tool
// bar's height does not cut them.
//
// A click has already toggled the button when its action runs (Qt's
// clicked()), which is what the actions below read.
#include <QColorDialog>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <array>
#include <cmath>
#include <string>

#include "base/textlabel.h"
#include "orb/orbmodel.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardwidget.h"
#include "whiteboard/window/datameetingviewcontroller.h"
#include "whiteboard/window/whiteboardimages.h"

namespace orbui {

namespace dmvc_toolbar_local {

// ---- sizes of the tool bar
constexpr int kToolBarWidth = 56;
// The grip's height is also the offset of everything below it: the button list, the collapse
// button, the apply button and the pop-ups' vertical position all add it in layoutToolBar().
constexpr int kGripHeight = 14;
constexpr int kScalabilityHeight = 20;
constexpr int kToolButtonSide = 40;
// Distance from one tool button's top to the next: the side of 40 plus a gap of 4. The twelfth
// button starts at 4 + 11 * 44 = 488 and ends at 528, which fits the list height of 533. A larger
// pitch or another button needs a larger list height too, or the list cuts off the last button.
constexpr int kToolButtonPitch = 44;
// Measured from the bottom of the grip: the button runs from 14 + 3 = 17 to 17 + 32 = 49, inside
// the 53 high bar shown without rights.
constexpr int kApplyButtonTop = 3;
constexpr int kApplyButtonHeight = 32;
constexpr int kChoiceSide = 36;
// Zoom choices carry text such as "100%" instead of an image, so they are wider than the square
// choices.
constexpr int kZoomChoiceWidth = 52;
constexpr int kPopupPadding = 4;
constexpr int kPopupGap = 6;
// Start values of the two position constants. They are doubles because the constants are, and
// layoutToolBar() rounds them to whole pixels.
constexpr double kFirstLeading = 16;
constexpr double kFirstTop = 56;


// Name of the dynamic property that carries a button's tag. tagOf() reads it, and popupChoice(),
// toolButton() and the clearing methods find their buttons through it.
const char* const kTagProperty = "tag";

// ---- the zoom choices, 601-607
struct ZoomRow {
  int tag;
  // Factor handed to the board's zoom and to the drawing view's totalScale; 1.0 is the unscaled
  // board.
  double scale;
  // Must have the exact form zoomTitle() produces, digits and a percent sign, because
  // scaleButtonClicked() compares this text with the scale button's title to find the choice to
  // mark.
  const char* title;
};
constexpr std::array<ZoomRow, 7> kZoomRows{{{601, 0.5, "50%"},
                                            {602, 0.75, "75%"},
                                            {603, 1.0, "100%"},
                                            {604, 1.25, "125%"},
                                            {605, 1.5, "150%"},
                                            {606, 2.0, "200%"},
                                            {607, 3.0, "300%"}}};

// ---- the colours, 501-507 (all with alpha 1)
struct ColourRow {
  int tag;
  // Parts from 0 to 1, the range QColor's redF() and its siblings also use, so table colours and
  // custom colours go through the same valueFromColor() call.
  double red, green, blue;
  // Image name that the colour button takes on once this colour is chosen.
  const char* image;
};
// The order matters at one place: kDefaultColour takes the row at index 1. A row put in front of
// red would change the default pen without any other edit.
constexpr std::array<ColourRow, 7> kColourRows{{{501, 1, 1, 1, "白色"},
                                                {502, 1, 0, 0, "红色"},
                                                {503, 1, 0.5, 0, "橙色"},
                                                {504, 1, 240.0 / 255, 0, "黄色"},
                                                {505, 0, 166.0 / 255, 4.0 / 255, "绿色"},
                                                {506, 0, 174.0 / 255, 1, "蓝色"},
                                                {507, 201.0 / 255, 80.0 / 255, 251.0 / 255, "紫色"}}};
// Has no row in the table, since its colour comes from the colour dialog;
// chooseLineColorButtonClicked() must test for it before it searches the rows, or it would get the
// default red.
constexpr int kCustomColourTag = 508;
// The pen the window starts with, and the colour of a choice outside the
// table: red, which shows on the white board (white would draw nothing the
// user sees).
constexpr ColourRow kDefaultColour = kColourRows[1];

// ---- the shapes, 201-203 (the line first: it is the default, and the
// first chosen one in this order gives the drawing type)
struct ShapeRow {
  int tag;
  // Value stored in the drawing view's drawingType when this shape is chosen.
  int32_t type;
  const char* image;
};
// The tags run downwards here while the pop-up shows them upwards. The first row is also the
// fallback for an unknown tag in chooseDrawingShapeButtonClicked(), and getDefaultShapeButton()
// repeats its tag, type and image, so the two must change together.
constexpr std::array<ShapeRow, 3> kShapeRows{
    {{203, DrawingLine, "直线"}, {202, DrawingCircle, "椭圆"}, {201, DrawingRectangle, "矩形"}}};

// ---- the line widths, 401-403 (the first is the default)
struct WidthRow {
  int tag;
  uint32_t width;
  const char* image;
};
// getDefaultLineWidthButton() spells out the first row's tag, width and image again instead of
// reading them here; a new default has to be entered in both places.
constexpr std::array<WidthRow, 3> kWidthRows{{{401, 2, "粗细-2px"}, {402, 6, "粗细-6px"}, {403, 9, "粗细-9px"}}};

// ---- the tool tips of the tool bar's choices by tag
struct TipRow {
  int tag;
  const char* tip;
};
constexpr TipRow kChoiceTips[] = {
    {201, "矩形"}, {202, "椭圆"}, {203, "直线"}, {301, "矩形擦除"}, {302, "清除屏幕"}, {401, "2px"},
    {402, "6px"},  {403, "9px"},  {501, "白色"}, {502, "红色"},     {503, "棕色"},     {504, "黄色"},
    {505, "绿色"}, {506, "蓝色"}, {507, "紫色"}, {508, "自定义"},   {601, "50%"},      {602, "75%"},
    {603, "100%"}, {604, "125%"}, {605, "150%"}, {606, "200%"},     {607, "300%"},
};

// The literals with Chinese text are UTF-8, so they are decoded as such and do not depend on the
// system's local encoding.
QString zh(const char* utf8) { return QString::fromUtf8(utf8); }

// Returns 0 for an object without the property or with one that is no number. 0 therefore means
// "no tag" and must not be given to a button.
int tagOf(const QObject* o) {
  bool ok = false;
  const int tag = o->property(kTagProperty).toInt(&ok);
  return ok ? tag : 0;
}

// Every button action's name goes to the console and the process log.
void logAction(const std::string& name) { orb::OrbModel::saveLog(name); }

void paintBlack(QWidget* w) {
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, Qt::black);
  w->setPalette(palette);
  // A child widget does not fill its own background by default; without this the black Window
  // colour would not be painted and the board would show through.
  w->setAutoFillBackground(true);
}

// The choices of a pop-up (its buttons with a tag).
std::vector<WbImageButton*> choicesOf(QWidget* popup) {
  std::vector<WbImageButton*> out;
  if (!popup) return out;
  // Only direct children count, so a button nested deeper in a pop-up would not be found as a
  // choice. A null pop-up gives an empty list, which lets callers run before loadToolBar() has
  // built anything.
  for (WbImageButton* b : popup->findChildren<WbImageButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (tagOf(b) != 0) out.push_back(b);
  }
  return out;
}

// Switches off every choice of the pop-up.
void switchOffChoices(QWidget* popup) {
  // Leaves the pop-up with no choice on. The callers switch one on right afterwards, which is how
  // the choices of one pop-up exclude each other; no button group does it for them.
  for (WbImageButton* b : choicesOf(popup)) {
    if (b->isChecked()) b->setChecked(false);
  }
}

void checkButton(QAbstractButton* b, bool on) {
  // setChecked() does not emit clicked(), so switching a button here changes its look and state
  // without running its action again.
  if (b) b->setChecked(on);
}

void hideView(QWidget* w, bool hidden) {
  // The flag says hidden, not visible: true hides the view. A null view is skipped.
  if (w) w->setHidden(hidden);
}

// The pointer over the board for a tool.
enum class Pointer { kPencil, kCross, kOpenHand, kArrow };
void setPointer(DrawingView* view, Pointer pointer) {
  if (!view) return;
  switch (pointer) {
    case Pointer::kPencil:
      view->setCursor(whiteboardPencilCursor());
      break;
    case Pointer::kCross:
      view->setCursor(Qt::CrossCursor);
      break;
    case Pointer::kOpenHand:
      view->setCursor(Qt::OpenHandCursor);
      break;
    case Pointer::kArrow:
      view->setCursor(Qt::ArrowCursor);
      break;
  }
}

// Closes every pop-up of the bar, the text box's with its button.
void closeAllPopups(DataMeetingViewController& page) {
  // The text box button has to go off together with its pop-up, because its next click decides by
  // the button's state whether to open or close; left on, the next click would only switch it off
  // and show nothing.
  checkButton(page.textBoxButton, false);
  for (QWidget* popup : {page.textBoxPopupView, page.shapePopupView, page.erasePopupView, page.lineWidthPopupView,
                         page.chooseColorPopupView, page.scalePopupView}) {
    hideView(popup, true);
  }
}

void setTip(QAbstractButton* b, const char* tip) {
  if (!b) return;
  // An image button gets the tip and its name in one call; the plain buttons take the other path,
  // where a button with visible text keeps that text as its name.
  if (auto* image = qobject_cast<WbImageButton*>(b)) {
    image->setToolTipAndName(zh(tip));
    return;
  }
  b->setToolTip(zh(tip));
  // An image-only button is found by its accessible name.
  if (b->text().isEmpty()) b->setAccessibleName(zh(tip));
}

}  // namespace dmvc_toolbar_local

// ---- building the tool bar

void DataMeetingViewController::loadToolBar() {
  using namespace dmvc_toolbar_local;
  // The parent is the page and not the board area, and so are the pop-ups' parents below. All of
  // them are therefore placed in the page's coordinates, which lets layoutToolBar() compute a
  // pop-up's position from the bar's.
  toolBarView = new QWidget(this);
  toolBarView->setObjectName(QStringLiteral("toolBarView"));
  paintBlack(toolBarView);
  toolBarViewLeadingConstraint = kFirstLeading;
  toolBarViewTopConstraint = kFirstTop;

  dragImageView = makeTextLabel(toolBarView);
  dragImageView->setObjectName(QStringLiteral("dragImageView"));
  dragImageView->setAlignment(Qt::AlignCenter);
  dragImageView->setPixmap(whiteboardImage(zh("拖动-normal"), kToolBarWidth / 2));

  operationButtonListView = new QWidget(toolBarView);
  operationButtonListView->setObjectName(QStringLiteral("operationButtonListView"));

  struct ToolRow {
    WbImageButton** outlet;
    const char* name;
    const char* image;
    void (DataMeetingViewController::*action)();
  };
  // The rows must stand in the order of the tool tags: the loop below hands out tags by counting
  // up from kPencilTag, so a row put in the wrong place would get another tool's tag, and with it
  // that tool's treatment in the clearing and restoring methods.
  const ToolRow tools[] = {
      {&pencilButton, "pencilButton", "铅笔", &DataMeetingViewController::pencilButtonClicked},
      {&textBoxButton, "textBoxButton", "文本框", &DataMeetingViewController::textBoxButtonClicked},
      {&shapeButton, "shapeButton", "直线", &DataMeetingViewController::shapeButtonClicked},
      {&eraseButton, "eraseButton", "区域清除", &DataMeetingViewController::eraseButtonClicked},
      {&lineWidthButton, "lineWidthButton", "粗细-2px", &DataMeetingViewController::lineWidthButtonClicked},
      {&chooseColorButton, "chooseColorButton", kDefaultColour.image, &DataMeetingViewController::chooseColorButtonClicked},
      {&dragScreenButton, "dragScreenButton", "抓手", &DataMeetingViewController::dragScreenButtonClicked},
      {&undoButton, "undoButton", "撤销", &DataMeetingViewController::undoButtonClicked},
      {&redoButton, "redoButton", "还原", &DataMeetingViewController::redoButtonClicked},
      {&chooseImageButton, "chooseImageButton", "选择图片", &DataMeetingViewController::chooseImageButtonClicked},
      {&insertImageButton, "insertImageButton", "插入图片", &DataMeetingViewController::insertImageButtonClicked},
      {&scaleButton, "scaleButton", "放大缩小-背景图", &DataMeetingViewController::scaleButtonClicked},
  };
  int tag = kPencilTag;
  for (const ToolRow& row : tools) {
    auto* b = new WbImageButton(operationButtonListView);
    b->setObjectName(zh(row.name));
    b->setProperty(kTagProperty, tag);
    b->setImageName(zh(row.image));
    // Undo and redo are actions: they do not stay pressed.
    if (tag == kUndoTag || tag == kRedoTag) b->setCheckable(false);
    // The button is centred across the bar, (56 - 40) / 2 = 8 from the left, and placed by its
    // tag. The pencil starts at 4, and the third button, the shapes, at 4 + 2 * 44 = 92.
    b->setGeometry((kToolBarWidth - kToolButtonSide) / 2, kPopupPadding + (tag - kPencilTag) * kToolButtonPitch,
                   kToolButtonSide, kToolButtonSide);
    // The member pointer is copied into the lambda because the table is local to this method and
    // is gone by the time a click arrives.
    connect(b, &QAbstractButton::clicked, this, [this, action = row.action] { (this->*action)(); });
    *row.outlet = b;
    ++tag;
  }
  // The text box alone gets no tool tip; a screen reader still names it.
  textBoxButton->setAccessibleName(zh("文本框"));

  // A child of the bar and not of the button list, so it stays visible when the list shrinks to
  // height 0 and can open it again.
  scalabilityButton = new WbImageButton(toolBarView);
  scalabilityButton->setObjectName(QStringLiteral("scalabilityButton"));
  scalabilityButton->setImageName(zh("收起工具栏"));
  connect(scalabilityButton, &QAbstractButton::clicked, this, [this] { scalabilityButtonClicked(); });

  applyOperationButton = new QPushButton(zh("申请权限"), toolBarView);
  applyOperationButton->setObjectName(QStringLiteral("applyOperationButton"));
  // Without a focus policy a click on the button does not take the keyboard focus from the view
  // that has it.
  applyOperationButton->setFocusPolicy(Qt::NoFocus);
  applyOperationButton->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background: rgb(30, 148, 218); border: none; border-radius: 4px; font-size: 11px; }"
      "QPushButton:disabled { color: rgb(170, 170, 170); background: rgb(70, 70, 70); }"));
  connect(applyOperationButton, &QAbstractButton::clicked, this, [this] { applyOperationButtonClicked(); });

  // The pop-ups: one row of choices each.
  struct ChoiceRow {
    int tag;
    const char* image;  // "" for a text choice
    const char* title;
  };
  // Builds one hidden pop-up, wires each choice to the given action with the choice's tag, and
  // stores the pop-up in the page's member through outlet. One action serves a whole row and tells
  // the choices apart by the tag alone.
  const auto makePopup = [this](QWidget** outlet, const char* name, std::initializer_list<ChoiceRow> rows, int width,
                                void (DataMeetingViewController::*action)(int)) {
    auto* popup = new QWidget(this);
    popup->setObjectName(zh(name));
    paintBlack(popup);
    int x = kPopupPadding;
    for (const ChoiceRow& row : rows) {
      auto* b = new WbImageButton(popup);
      b->setObjectName(QStringLiteral("%1Choice%2").arg(zh(name)).arg(row.tag));
      b->setProperty(kTagProperty, row.tag);
      if (*row.image) b->setImageName(zh(row.image));
      b->setText(zh(row.title));
      b->setGeometry(x, kPopupPadding, width, kChoiceSide);
      // Action and tag are captured by value: both the row and the parameter end with this call,
      // while the connection lives as long as the button.
      connect(b, &QAbstractButton::clicked, this, [this, action, tag = row.tag] { (this->*action)(tag); });
      // After the last choice x already includes the right padding, so it is the pop-up's full
      // width. Three shapes give 4 + 3 * (36 + 4) = 124, and seven zoom choices 4 + 7 * (52 + 4) =
      // 396.
      x += width + kPopupPadding;
    }
    popup->resize(x, kChoiceSide + 2 * kPopupPadding);
    popup->hide();
    *outlet = popup;
  };
  makePopup(&textBoxPopupView, "textBoxPopupView", {{101, "", "小"}, {102, "", "中"}, {103, "", "大"}}, kChoiceSide,
            &DataMeetingViewController::chooseTextBoxFontSizeButtonClicked);
  makePopup(&shapePopupView, "shapePopupView", {{201, "矩形", ""}, {202, "椭圆", ""}, {203, "直线", ""}}, kChoiceSide,
            &DataMeetingViewController::chooseDrawingShapeButtonClicked);
  makePopup(&erasePopupView, "erasePopupView", {{301, "区域清除", ""}, {302, "清除屏幕", ""}}, kChoiceSide,
            &DataMeetingViewController::chooseEraseButtonClicked);
  makePopup(&lineWidthPopupView, "lineWidthPopupView",
            {{401, "粗细-2px", ""}, {402, "粗细-6px", ""}, {403, "粗细-9px", ""}}, kChoiceSide,
            &DataMeetingViewController::chooseLineWidthButtonClicked);
  makePopup(&chooseColorPopupView, "chooseColorPopupView",
            {{501, "白色", ""},
             {502, "红色", ""},
             {503, "橙色", ""},
             {504, "黄色", ""},
             {505, "绿色", ""},
             {506, "蓝色", ""},
             {507, "紫色", ""},
             {508, "自定义", ""}},
            kChoiceSide, &DataMeetingViewController::chooseLineColorButtonClicked);
  makePopup(&scalePopupView, "scalePopupView",
            {{601, "", "50%"},
             {602, "", "75%"},
             {603, "", "100%"},
             {604, "", "125%"},
             {605, "", "150%"},
             {606, "", "200%"},
             {607, "", "300%"}},
            kZoomChoiceWidth, &DataMeetingViewController::chooseScreenZoomButtonClicked);

  // Runs last because it places all the widgets made above, and it needs the buttons' geometry to
  // line up the pop-ups.
  layoutToolBar();
}

// Turns the position and height members into widget geometry. Code that changes one of these
// members has to call this afterwards, since nothing moves on screen until then.
void DataMeetingViewController::layoutToolBar() {
  using namespace dmvc_toolbar_local;
  if (!toolBarView) return;
  const int listHeight = static_cast<int>(std::lround(operationButtonListViewHeightConstraint));
  toolBarView->setGeometry(static_cast<int>(std::lround(toolBarViewLeadingConstraint)),
                           static_cast<int>(std::lround(toolBarViewTopConstraint)), kToolBarWidth,
                           static_cast<int>(std::lround(toolBarViewHeightConstraint)));
  dragImageView->setGeometry(0, 0, kToolBarWidth, kGripHeight);
  operationButtonListView->setGeometry(0, kGripHeight, kToolBarWidth, listHeight);
  // The list is hidden outright at height 0, so its buttons are neither drawn nor reachable while
  // the bar is collapsed or the rights are missing.
  operationButtonListView->setHidden(listHeight <= 0);
  scalabilityButton->setGeometry(0, kGripHeight + listHeight, kToolBarWidth, kScalabilityHeight);
  applyOperationButton->setGeometry(kPopupPadding, kGripHeight + kApplyButtonTop, kToolBarWidth - 2 * kPopupPadding,
                                    kApplyButtonHeight);
  // The bar is raised before the pop-ups, so that an open pop-up ends up above it.
  toolBarView->raise();
  // Each pop-up beside its tool button.
  const std::pair<QWidget*, QWidget*> popups[] = {
      {textBoxPopupView, textBoxButton},
      {shapePopupView, shapeButton},
      {erasePopupView, eraseButton},
      {lineWidthPopupView, lineWidthButton},
      {chooseColorPopupView, chooseColorButton},
      {scalePopupView, scaleButton},
  };
  for (const auto& [popup, button] : popups) {
    if (!popup || !button) continue;
    // The button's y counts from the list, so the bar's y and the grip are added to reach page
    // coordinates; the last term centres the pop-up on the button. With the bar at 56, the shape
    // pop-up, 44 high, lands at 56 + 14 + 92 + (40 - 44) / 2 = 160.
    const int y = toolBarView->y() + kGripHeight + button->y() + (button->height() - popup->height()) / 2;
    // With the bar at 16 the pop-ups start at 16 + 56 + 6 = 78. Hidden pop-ups are moved as well,
    // so they already stand right when a tool shows them.
    popup->move(toolBarView->x() + kToolBarWidth + kPopupGap, y);
    popup->raise();
  }
}

// ---- tool tips

void DataMeetingViewController::displayButtonsToolTip() {
  using namespace dmvc_toolbar_local;
  setTip(pencilButton, "铅笔");
  setTip(shapeButton, "形状");
  setTip(eraseButton, "矩形擦除");
  setTip(lineWidthButton, "线宽");
  setTip(chooseColorButton, "颜色");
  setTip(dragScreenButton, "抓手");
  setTip(undoButton, "撤销");
  setTip(redoButton, "还原");
  setTip(chooseImageButton, "选择图片");
  setTip(insertImageButton, "插入图片");
  setTip(scaleButton, "缩放比");
  setTip(createWhiteBoardButton, "新建白板");
  setTip(saveBoardButton, "将当前页保存为图片");
  setTip(operationerButton, "协作人员列表");
  setTip(deleteAllBoardButton, "一键删除所有白板");
  setTip(applyOperationButton, "申请权限");
  // The pop-ups' choices by tag; a choice outside the table keeps its tip.
  for (QWidget* popup : {shapePopupView, erasePopupView, lineWidthPopupView, chooseColorPopupView, scalePopupView}) {
    for (WbImageButton* b : choicesOf(popup)) {
      for (const TipRow& row : kChoiceTips) {
        if (row.tag == tagOf(b)) setTip(b, row.tip);
      }
    }
  }
}

// ---- start and drawing rights

void DataMeetingViewController::initDataMeetingView() {
  // The model is set up before the view is displayed, because displayDefaultView() asks it for the
  // drawing rights.
  if (dataMeetingModel) dataMeetingModel->initMeetingModel();
  displayDefaultView();
}

// Brings the whole bar to its start state for the present rights, and so discards the tool, shape,
// width and colour picked before. Without a model the page is treated as having no rights.
void DataMeetingViewController::displayDefaultView() {
  using namespace dmvc_toolbar_local;
  if (dataMeetingModel && dataMeetingModel->isEnableOperate()) {
    // Must come before showDrawingView(). It sets the default width and colour in the model, which
    // showDrawingView() copies into the view, and it leaves the drawing type on the line, which
    // the call with the pencil type then replaces. In the reverse order the pencil would be marked
    // while the view draws lines.
    displayDefaultPencil();
    showDrawingView(DrawingPencil);
    lastOperationButtonTag = kPencilTag;
    if (createWhiteBoardButton) createWhiteBoardButton->setEnabled(true);
    if (deleteAllBoardButton) deleteAllBoardButton->setEnabled(true);
    hideView(applyOperationButton, true);
    hideView(scalabilityButton, false);
    // The bar is expanded again: the collapse button shows so.
    if (scalabilityButton) {
      // The state is set by hand because setChecked() does not run scalabilityButtonClicked(); the
      // image, the tip and the two heights below are set directly for the same reason.
      scalabilityButton->setChecked(false);
      scalabilityButton->setImageName(zh("收起工具栏"));
    }
    operationButtonListViewHeightConstraint = kButtonListHeight;
    toolBarViewHeightConstraint = kToolBarHeight;
    if (scalabilityButton) scalabilityButton->setToolTipAndName(zh("收起工具栏"));
    showScaleButtonTitleWithString(zh("100%"));
    checkButton(scaleButton, false);
  } else {
    // Hides the drawing view and drops what it holds, so that an unfinished stroke does not
    // reappear when the rights come back.
    dismissDrawingView();
    if (createWhiteBoardButton) createWhiteBoardButton->setEnabled(false);
    if (deleteAllBoardButton) deleteAllBoardButton->setEnabled(false);
    hideView(applyOperationButton, false);
    hideView(scalabilityButton, true);
    // The buttons go with the right, and so do their open pop-ups: none of
    // their choices (a whole-board clear among them) stays at hand.
    closeAllPopups(*this);
    operationButtonListViewHeightConstraint = 0;
    toolBarViewHeightConstraint = kToolBarNoRightsHeight;
  }
  // Both branches have only changed the height members; this applies them.
  layoutToolBar();
  clearChooseImageState();
}

// Marks the pencil and sets every pop-up's default, except for the text size and the zoom. The old
// tool is cleared first, which also closes its pop-up.
void DataMeetingViewController::displayDefaultPencil() {
  using namespace dmvc_toolbar_local;
  removedAllOperationButtonSelectedState();
  checkButton(pencilButton, true);
  getDefaultLineWidthButton();
  getDefaultLineColorState();
  getDefaultShapeButton();
  getDefaultEraseButton();
}

void DataMeetingViewController::getDefaultLineWidthButton() {
  using namespace dmvc_toolbar_local;
  // Clear first, then mark: switchOffChoices() would otherwise take the default's mark away again.
  removedAllLineWidthButtonSelectedState();
  checkButton(popupChoice(401), true);
  if (lineWidthButton) lineWidthButton->setImageName(zh("粗细-2px"));
  // Only the model gets the width here. The drawing view picks it up when showDrawingView() next
  // runs.
  if (dataMeetingModel) dataMeetingModel->setLineWidth(2);
}

void DataMeetingViewController::getDefaultLineColorState() {
  using namespace dmvc_toolbar_local;
  removedAllLineColorButtonSelectedState();
  const ColourRow& colour = kDefaultColour;
  checkButton(popupChoice(colour.tag), true);
  if (chooseColorButton) chooseColorButton->setImageName(zh(colour.image));
  if (dataMeetingModel) {
    // The colour goes in as parts from 0 to 1 and is kept as one packed value, which
    // QColor::fromRgba() turns back into a colour for the drawing view.
    dataMeetingModel->setLineColor(orb::DataMeetingModel::valueFromColor(colour.red, colour.green, colour.blue, 1));
  }
}

void DataMeetingViewController::getDefaultShapeButton() {
  using namespace dmvc_toolbar_local;
  removedAllShapeButtonSelectedState();
  checkButton(popupChoice(203), true);
  // This changes the type of the live view although the pencil may be the marked tool; a caller
  // that wants another tool has to set its type afterwards, as displayDefaultView() does.
  if (drawingView) drawingView->drawingType = DrawingLine;
  if (shapeButton) shapeButton->setImageName(zh("直线"));
}

void DataMeetingViewController::getDefaultEraseButton() { dmvc_toolbar_local::checkButton(popupChoice(301), true); }

// ---- the drawing view and the zoom title

void DataMeetingViewController::showDrawingView(int32_t type) {
  if (!drawingView) return;
  // No clearing is needed on this path when the view was hidden by dismissDrawingView(), which
  // clears it after hiding.
  if (drawingView->isHidden()) {
    drawingView->show();
    drawingView->drawingType = type;
  } else if (drawingView->drawingType != type) {
    drawingView->clearDrawingView();
    drawingView->drawingType = type;
  }
  // Copied on each call, even when the type is unchanged, so the view follows a colour or width
  // that was set in the model alone.
  if (dataMeetingModel) {
    drawingView->lineColor = QColor::fromRgba(dataMeetingModel->lineColor());
    drawingView->lineWidth = dataMeetingModel->lineWidth();
  }
}

void DataMeetingViewController::dismissDrawingView() {
  if (!drawingView || drawingView->isHidden()) return;
  drawingView->hide();
  drawingView->clearDrawingView();
}

void DataMeetingViewController::setDrawingViewScale() {
  // A hidden drawing view is left alone, and the title with it, so without drawing rights the
  // scale button keeps its last text.
  if (!drawingView || drawingView->isHidden() || !whiteBoardView()) return;
  // One number of the board's transform serves both the drawing view's scale and the title, so the
  // two agree after the board was zoomed by other means than the pop-up.
  const double a = whiteBoardView()->boardViewTransform().a;
  drawingView->totalScale = a;
  showScaleButtonTitleWithString(zoomTitle(a));
}

void DataMeetingViewController::showScaleNumberString(const orb::OperationPtr& matrixOperation) {
  const auto* matrix = orb::OperationAs<orb::MatrixOperateData>(matrixOperation.get());
  // An operation that is not a matrix one counts as 0 here, which gives the title "0%".
  showScaleButtonTitleWithString(zoomTitle(matrix ? matrix->transform.a : 0));
}

void DataMeetingViewController::showScaleButtonTitleWithString(const QString& title) {
  if (scaleButton) scaleButton->setText(title);
}

// Turns a scale into the button's text, rounded up to a whole percent: 1.25 gives "125%", and
// 0.333 gives 33.3 and so "34%".
QString DataMeetingViewController::zoomTitle(double a) {
  const float percent = std::ceil(static_cast<float>(a) * 100.f);
  return QString::asprintf("%.0f%%", static_cast<double>(percent));
}

// ---- the last tool

void DataMeetingViewController::displayLastChooseOperationButton() {
  using namespace dmvc_toolbar_local;
  switch (lastOperationButtonTag) {
    case kPencilTag:
      checkButton(pencilButton, true);
      setPointer(drawingView, Pointer::kPencil);
      break;
    case kShapeTag:
      // Only the mark is restored; the tool's pop-up stays closed, because the user has just
      // finished with another one or has opened the bar again.
      hideView(shapePopupView, true);
      checkButton(shapeButton, true);
      setPointer(drawingView, Pointer::kCross);
      break;
    case kEraseTag:
      hideView(erasePopupView, true);
      checkButton(eraseButton, true);
      setPointer(drawingView, Pointer::kCross);
      break;
    case kDragScreenTag:
      checkButton(dragScreenButton, true);
      setPointer(drawingView, Pointer::kOpenHand);
      break;
    case kChooseImageTag:
      checkButton(chooseImageButton, true);
      setPointer(drawingView, Pointer::kArrow);
      break;
    // Tags of buttons that are not drawing tools change nothing. The actions here do not store
    // such tags in lastOperationButtonTag anyway.
    default:
      break;
  }
}

void DataMeetingViewController::updateUndoButtonState() {
  // Without a model or a current board both buttons are disabled; otherwise each follows its own
  // count, and 0 means there is nothing to undo or redo.
  const orb::BoardPtr board = dataMeetingModel ? dataMeetingModel->currentBoardData() : nullptr;
  if (undoButton) undoButton->setEnabled(board && board->maxUndoCount != 0);
  if (redoButton) redoButton->setEnabled(board && board->maxRedoCount != 0);
}

// ---- the tool buttons

namespace dmvc_toolbar_local {

// A tool's click: switched on, it alone is on; switched off, it is on again
// and the others stay as they are.
void selectTool(DataMeetingViewController& page, WbImageButton* button, QWidget* popup) {
  if (!button) return;
  // Clicking a tool that was off finds it on here. Clearing switches it off along with the rest
  // and hides its pop-up, which is why the mark and the pop-up are set again below and not before.
  // Clicking a tool that was on finds it off, skips the clearing and gets the mark back.
  if (button->isChecked()) page.removedAllOperationButtonSelectedState();
  button->setChecked(true);
  if (popup) {
    // Runs for both kinds of click, so a second click on a tool opens its pop-up again instead of
    // closing it.
    popup->show();
    popup->raise();
  }
}

}  // namespace dmvc_toolbar_local

void DataMeetingViewController::pencilButtonClicked() {
  using namespace dmvc_toolbar_local;
  logAction("pencilButtonClicked");
  selectTool(*this, pencilButton, nullptr);
  if (drawingView) drawingView->drawingType = DrawingPencil;
  // Remembered so that displayLastChooseOperationButton() can come back to the pencil after a
  // width, colour or zoom choice.
  lastOperationButtonTag = kPencilTag;
  setPointer(drawingView, Pointer::kPencil);
  clearChooseImageState();
}

void DataMeetingViewController::textBoxButtonClicked() {
  using namespace dmvc_toolbar_local;
  logAction("textBoxButtonClicked");
  if (textBoxButton && textBoxPopupView) {
    // This button is a real switch, unlike the other tools: it does not go through selectTool(),
    // so one click opens the pop-up, the next closes it, and the current drawing tool keeps its
    // mark.
    if (textBoxButton->isChecked()) {
      textBoxPopupView->show();
      textBoxPopupView->raise();
    } else {
      textBoxPopupView->hide();
    }
  }
  clearChooseImageState();
}

void DataMeetingViewController::shapeButtonClicked() {
  using namespace dmvc_toolbar_local;
  logAction("shapeButtonClicked");
  selectTool(*this, shapeButton, shapePopupView);
  // The first chosen shape gives the drawing type.
  for (const ShapeRow& row : kShapeRows) {
    // The checked choices in the pop-up are the memory of the last shape. If 202 is on, the search
    // passes 203, finds 202 and returns to the ellipse without the user choosing again.
    WbImageButton* choice = popupChoice(row.tag);
    if (choice && choice->isChecked()) {
      if (drawingView) drawingView->drawingType = row.type;
      break;
    }
  }
  lastOperationButtonTag = kShapeTag;
  clearChooseImageState();
}

void DataMeetingViewController::eraseButtonClicked() {
  using namespace dmvc_toolbar_local;
  logAction("eraseButtonClicked");
  selectTool(*this, eraseButton, erasePopupView);
  lastOperationButtonTag = kEraseTag;
  clearChooseImageState();
}

void DataMeetingViewController::lineWidthButtonClicked() {
  using namespace dmvc_toolbar_local;
  logAction("lineWidthButtonClicked");
  // lastOperationButtonTag is left alone, here and for the colour and the zoom: these buttons set
  // a property of the pen or the view and are not a way of drawing, so the earlier tool comes back
  // once a choice is made.
  selectTool(*this, lineWidthButton, lineWidthPopupView);
  clearChooseImageState();
}

void DataMeetingViewController::chooseColorButtonClicked() {
  using namespace dmvc_toolbar_local;
  logAction("chooseColorButtonClicked");
  selectTool(*this, chooseColorButton, chooseColorPopupView);
  clearChooseImageState();
}

void DataMeetingViewController::dragScreenButtonClicked() {
  using namespace dmvc_toolbar_local;
  logAction("dragScreenButtonClicked");
  selectTool(*this, dragScreenButton, nullptr);
  lastOperationButtonTag = kDragScreenTag;
  // Set directly because the hand has no pop-up whose choice would set the type later.
  if (drawingView) drawingView->drawingType = DrawingDragScreen;
  setPointer(drawingView, Pointer::kOpenHand);
  clearChooseImageState();
}

void DataMeetingViewController::undoButtonClicked() {
  dmvc_toolbar_local::logAction("undoButtonClicked");
  // Only the request goes out here; whether the buttons stay enabled is decided by
  // updateUndoButtonState() from the board's counts.
  if (dataMeetingModel) dataMeetingModel->undoOperate();
  clearChooseImageState();
}

void DataMeetingViewController::redoButtonClicked() {
  dmvc_toolbar_local::logAction("redoButtonClicked");
  if (dataMeetingModel) dataMeetingModel->redoOperate();
  clearChooseImageState();
}

void DataMeetingViewController::chooseImageButtonClicked() {
  using namespace dmvc_toolbar_local;
  logAction("chooseImageButtonClicked");
  lastOperationButtonTag = kChooseImageTag;
  // Clears the other tools without selectTool(), so the result is the same for a first and a
  // repeated click: this button on, the rest off. The action also leaves out
  // clearChooseImageState(), which the other tool actions call, because it starts the very mode
  // that call ends.
  removedAllOperationButtonSelectedState();
  checkButton(chooseImageButton, true);
  if (drawingView) drawingView->drawingType = DrawingChooseImage;
}

void DataMeetingViewController::insertImageButtonClicked() {
  using namespace dmvc_toolbar_local;
  logAction("insertImageButtonClicked");
  removedAllOperationButtonSelectedState();
  checkButton(insertImageButton, true);
  // lastOperationButtonTag keeps the earlier drawing tool, as inserting an image is a single step
  // and not a mode of the mouse.
  startInsertImagePanel();
  clearChooseImageState();
}

void DataMeetingViewController::scaleButtonClicked() {
  using namespace dmvc_toolbar_local;
  logAction("scaleButtonClicked");
  if (!scaleButton) return;
  // Read before selectTool(), which switches the button on in either case and so wipes out the
  // difference between a first and a repeated click.
  const bool switchedOn = scaleButton->isChecked();
  selectTool(*this, scaleButton, scalePopupView);
  // Has to follow selectTool(): its clearing gives this button the normal background back, which
  // would undo the pressed one set here.
  scaleButton->setImages(zh("放大缩小-背景图-down"), zh("放大缩小-背景图-down"));
  if (switchedOn) {
    // Falls back to 100% when the title matches no row. A board zoomed by other means to "110%"
    // opens the pop-up with 603 marked, though the title still says 110%.
    int marked = 603;
    const QString title = scaleButton->text();
    for (const ZoomRow& row : kZoomRows) {
      if (title == zh(row.title)) {
        marked = row.tag;
        break;
      }
    }
    // Walks through all the rows, so the old mark goes off in the same pass that sets the new one.
    for (const ZoomRow& row : kZoomRows) checkButton(popupChoice(row.tag), row.tag == marked);
  }
  clearChooseImageState();
}

void DataMeetingViewController::scalabilityButtonClicked() {
  using namespace dmvc_toolbar_local;
  logAction("scalabilityButtonClicked");
  if (!scalabilityButton) return;
  // Checked means collapsed. The click has already changed the state, so this branch does the
  // collapsing.
  if (scalabilityButton->isChecked()) {
    operationButtonListViewHeightConstraint = 0;
    toolBarViewHeightConstraint = kToolBarCollapsedHeight;
    // Takes the marks off and closes the pop-ups of marked tools, which would otherwise float
    // beside a bar without buttons. lastOperationButtonTag is kept, and the other branch uses it
    // to restore the tool.
    removedAllOperationButtonSelectedState();
    scalabilityButton->setToolTipAndName(zh("展开工具栏"));
    scalabilityButton->setImageName(zh("展开工具栏"));
    layoutToolBar();
  } else {
    operationButtonListViewHeightConstraint = kButtonListHeight;
    toolBarViewHeightConstraint = kToolBarHeight;
    layoutToolBar();
    displayLastChooseOperationButton();
    scalabilityButton->setToolTipAndName(zh("收起工具栏"));
    scalabilityButton->setImageName(zh("收起工具栏"));
  }
  clearChooseImageState();
}

// ---- asking for drawing rights

void DataMeetingViewController::applyOperationButtonClicked() {
  // Disabled while a request is pending, so it cannot be sent twice; applyOperateTimeCount()
  // enables it again when the wait runs out.
  if (applyOperationButton) applyOperationButton->setEnabled(false);
  if (dataMeetingModel) dataMeetingModel->dcsApplyOperate();
  QWidget* w = dataMeetingWindow();
  // window() gives the top-level widget, or this page itself if it has no parent window, so there
  // is a title to set in either case.
  if (!w) w = window();
  w->setWindowTitle(dmvc_toolbar_local::zh("数据协作权限，申请中..."));
  // Counting starts anew with each request. Should the timer still be running from an earlier one,
  // it is kept and the new request gets the full wait.
  timeCount = 0;
  if (!applyOperateTimer.isActive()) {
    // One tick per 1000 ms, so timeCount counts seconds and kApplyTicks is the waiting time in
    // seconds.
    applyOperateTimer.startRepeating(1000, this, [this] { applyOperateTimeCount(); });
  }
}

// Runs once per tick while a request is open. It does nothing but count until kApplyTicks is
// reached, then treats the request as failed: the button and the title go back to their idle
// state, the timer is ended and the user gets a hint.
void DataMeetingViewController::applyOperateTimeCount() {
  ++timeCount;
  if (timeCount < kApplyTicks) return;
  timeCount = 0;
  if (applyOperationButton) applyOperationButton->setEnabled(true);
  deleteApplyOperateTimer();
  showHintViewWithHintString(dmvc_toolbar_local::zh("申请数据协作方失败"));
  QWidget* w = dataMeetingWindow();
  if (!w) w = window();
  w->setWindowTitle(dmvc_toolbar_local::zh("电子白板"));
}

// ---- the pop-up choices

void DataMeetingViewController::chooseTextBoxFontSizeButtonClicked(int tag) {
  WbImageButton* choice = popupChoice(tag);
  // A newly chosen size is on at this point, so the others are switched off, itself included, and
  // it is marked again below. A click on the size that was already on finds it off, and only the
  // mark is put back. The other pop-ups' actions follow the same pattern.
  if (choice && choice->isChecked()) removedAllTextBoxFontSizeButtonSelectedState();
  dmvc_toolbar_local::checkButton(choice, true);
  dmvc_toolbar_local::hideView(textBoxPopupView, true);
  // The pop-up and the button close together, so the next click on the text box opens the sizes
  // again.
  dmvc_toolbar_local::checkButton(textBoxButton, false);
}

void DataMeetingViewController::chooseDrawingShapeButtonClicked(int tag) {
  using namespace dmvc_toolbar_local;
  WbImageButton* choice = popupChoice(tag);
  if (choice && choice->isChecked()) removedAllShapeButtonSelectedState();
  checkButton(choice, true);
  // Starts from the line, so a tag without a row still gives a valid type and image. Tag 202
  // leaves the loop with the circle type and the ellipse image.
  ShapeRow shape = kShapeRows[0];
  for (const ShapeRow& row : kShapeRows) {
    if (row.tag == tag) shape = row;
  }
  if (drawingView) drawingView->drawingType = shape.type;
  hideView(shapePopupView, true);
  // The tool button shows the chosen shape, so the user can see it without opening the pop-up.
  if (shapeButton) shapeButton->setImageName(zh(shape.image));
  setPointer(drawingView, Pointer::kCross);
}

void DataMeetingViewController::chooseEraseButtonClicked(int tag) {
  using namespace dmvc_toolbar_local;
  WbImageButton* choice = popupChoice(tag);
  if (choice && choice->isChecked()) removedAllEraseButtonSelectedState();
  checkButton(choice, true);
  // Clearing the whole board is one request and not a mode, so the pencil takes over at once. The
  // other choice stays active as the rectangle eraser.
  if (tag == 302) {
    if (dataMeetingModel) dataMeetingModel->clearScreenOperate();
    // Besides setting the pencil type this drops what the drawing view holds if another type was
    // active, and takes over the model's colour and width.
    showDrawingView(DrawingPencil);
    checkButton(eraseButton, false);
    checkButton(pencilButton, true);
    // Without this a later width or colour choice would bring back the mark of the eraser while
    // the view draws with the pencil.
    lastOperationButtonTag = kPencilTag;
    setPointer(drawingView, Pointer::kPencil);
  } else {
    if (drawingView) drawingView->drawingType = DrawingRectangleErase;
    checkButton(eraseButton, true);
    setPointer(drawingView, Pointer::kCross);
  }
  hideView(erasePopupView, true);
  // The button shows the same image for both choices, so unlike the shape button it does not tell
  // which one was picked last.
  if (eraseButton) eraseButton->setImageName(zh("区域清除"));
}

void DataMeetingViewController::chooseLineWidthButtonClicked(int tag) {
  using namespace dmvc_toolbar_local;
  WbImageButton* choice = popupChoice(tag);
  if (choice && choice->isChecked()) removedAllLineWidthButtonSelectedState();
  checkButton(choice, true);
  WidthRow width = kWidthRows[0];
  for (const WidthRow& row : kWidthRows) {
    if (row.tag == tag) width = row;
  }
  if (dataMeetingModel) dataMeetingModel->setLineWidth(width.width);
  if (lineWidthButton) lineWidthButton->setImageName(zh(width.image));
  // Read back from the model instead of taken from the row, so the view draws with the width the
  // model really holds.
  if (drawingView && dataMeetingModel) drawingView->lineWidth = dataMeetingModel->lineWidth();
  hideView(lineWidthPopupView, true);
  // The button's mark goes off before the drawing tool's mark comes back; otherwise two tools
  // would look selected.
  checkButton(lineWidthButton, false);
  displayLastChooseOperationButton();
}

void DataMeetingViewController::chooseLineColorButtonClicked(int tag) {
  using namespace dmvc_toolbar_local;
  WbImageButton* choice = popupChoice(tag);
  if (choice && choice->isChecked()) removedAllLineColorButtonSelectedState();
  checkButton(choice, true);
  const char* image = kDefaultColour.image;
  if (tag == kCustomColourTag) {
    image = "自定义";
    // Only opens the dialog. The model's colour is unchanged until the user picks one, so the view
    // keeps the previous pen colour for now, and chooseCustomColor() updates both later.
    chooseCustomColorPanel();
  } else {
    ColourRow colour = kDefaultColour;
    for (const ColourRow& row : kColourRows) {
      if (row.tag == tag) colour = row;
    }
    image = colour.image;
    if (dataMeetingModel) {
      dataMeetingModel->setLineColor(orb::DataMeetingModel::valueFromColor(colour.red, colour.green, colour.blue, 1));
    }
  }
  if (chooseColorButton) chooseColorButton->setImageName(zh(image));
  // Sets the live view at once, so the next stroke has the new colour without a call to
  // showDrawingView().
  if (drawingView && dataMeetingModel) drawingView->lineColor = QColor::fromRgba(dataMeetingModel->lineColor());
  hideView(chooseColorPopupView, true);
  checkButton(chooseColorButton, false);
  displayLastChooseOperationButton();
}

void DataMeetingViewController::chooseScreenZoomButtonClicked(int tag) {
  using namespace dmvc_toolbar_local;
  WbImageButton* choice = popupChoice(tag);
  if (choice && choice->isChecked()) removedAllScreenZoomButtonSelectedState();
  checkButton(choice, true);
  double scale = 1;
  QString title;
  // One row gives both the factor and the text: 605 sets a scale of 1.5 and the title "150%".
  for (const ZoomRow& row : kZoomRows) {
    if (row.tag == tag) {
      scale = row.scale;
      title = zh(row.title);
    }
  }
  // Puts back the normal background that scaleButtonClicked() replaced with the pressed one.
  // checkButton() below only changes the state and not the images.
  if (scaleButton) scaleButton->setImages(zh("放大缩小-背景图-normal"), zh("放大缩小-背景图-down"));
  showScaleButtonTitleWithString(title);
  hideView(scalePopupView, true);
  checkButton(scaleButton, false);
  if (drawingView) drawingView->totalScale = scale;
  if (whiteBoardView()) {
    // The order counts: the board is zoomed first, then its widget is told of the change, and last
    // the transform is read for the model. Read earlier, it would still be the one from before the
    // zoom.
    whiteBoardView()->zoomAllContents(scale, true);
    if (whiteBoardWidget) whiteBoardWidget->boardChanged();
    if (dataMeetingModel) dataMeetingModel->fullScreenOperate(whiteBoardView()->boardViewTransform());
  }
  displayLastChooseOperationButton();
}

// ---- the custom colour

void DataMeetingViewController::chooseCustomColorPanel() {
  // The dialog is made on first use and kept, so opening it again shows the colour last picked in
  // it.
  if (!colorPanel) {
    QWidget* owner = dataMeetingWindow();
    colorPanel = new QColorDialog(owner ? owner : window());
    colorPanel->setObjectName(QStringLiteral("colorPanel"));
    // Without buttons there is nothing to confirm or cancel: each change in the dialog takes
    // effect at once through currentColorChanged.
    colorPanel->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    // Not modal, so the user can go on drawing on the board while the dialog stays open.
    colorPanel->setModal(false);
    connect(colorPanel, &QColorDialog::currentColorChanged, this,
            [this](const QColor& colour) { chooseCustomColor(colour); });
  }
  colorPanel->show();
  colorPanel->raise();
  colorPanel->activateWindow();
}

void DataMeetingViewController::chooseCustomColor(const QColor& colour) {
  // HexArgb puts the alpha first: opaque red is logged as "+++color = #ffff0000+++".
  const std::string line = "+++color = " + colour.name(QColor::HexArgb).toStdString() + "+++";
  dmvc_toolbar_local::logAction(line);
  if (!dataMeetingModel) return;
  dataMeetingModel->setLineColor(
      orb::DataMeetingModel::valueFromColor(colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF()));
  // Taken from the model after it was set, the same way as for the table's colours, so the pen
  // matches the value the model stores.
  if (drawingView) drawingView->lineColor = QColor::fromRgba(dataMeetingModel->lineColor());
}

// ---- clearing selections

void DataMeetingViewController::removedAllOperationButtonSelectedState() {
  using namespace dmvc_toolbar_local;
  if (!operationButtonListView) return;
  for (WbImageButton* b :
       operationButtonListView->findChildren<WbImageButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    const int tag = tagOf(b);
    QWidget* popup = nullptr;
    switch (tag) {
      case kPencilTag:
      case kDragScreenTag:
      case kChooseImageTag:
      case kInsertImageTag:
        if (b->isChecked()) b->setChecked(false);
        break;
      case kShapeTag:
      case kEraseTag:
      case kLineWidthTag:
      case kColourTag:
        popup = tag == kShapeTag       ? shapePopupView
                : tag == kEraseTag     ? erasePopupView
                : tag == kLineWidthTag ? lineWidthPopupView
                                       : chooseColorPopupView;
        // A pop-up is hidden only together with its button's mark. That suffices because
        // selectTool() shows a pop-up only with its button on.
        if (b->isChecked()) {
          b->setChecked(false);
          hideView(popup, true);
        }
        break;
      case kScaleTag:
        if (b->isChecked()) {
          b->setChecked(false);
          hideView(scalePopupView, true);
        }
        // Done even if the button was off, because the pressed background is set as an image of
        // its own and does not follow the checked state.
        b->setImages(zh("放大缩小-背景图-normal"), zh("放大缩小-背景图-down"));
        break;
      default:  // text box, undo, redo
        break;
    }
  }
}

void DataMeetingViewController::removedAllTextBoxFontSizeButtonSelectedState() {
  dmvc_toolbar_local::switchOffChoices(textBoxPopupView);
}
void DataMeetingViewController::removedAllShapeButtonSelectedState() {
  dmvc_toolbar_local::switchOffChoices(shapePopupView);
}
void DataMeetingViewController::removedAllEraseButtonSelectedState() {
  dmvc_toolbar_local::switchOffChoices(erasePopupView);
}
void DataMeetingViewController::removedAllLineWidthButtonSelectedState() {
  dmvc_toolbar_local::switchOffChoices(lineWidthPopupView);
}
void DataMeetingViewController::removedAllLineColorButtonSelectedState() {
  dmvc_toolbar_local::switchOffChoices(chooseColorPopupView);
}
void DataMeetingViewController::removedAllScreenZoomButtonSelectedState() {
  dmvc_toolbar_local::switchOffChoices(scalePopupView);
}

// ---- by tag

WbImageButton* DataMeetingViewController::popupChoice(int tag) const {
  // Searches all six pop-ups, which works because the tag ranges do not overlap. Returns null for
  // an unknown tag or before the pop-ups exist, and checkButton() accepts that.
  for (QWidget* popup :
       {textBoxPopupView, shapePopupView, erasePopupView, lineWidthPopupView, chooseColorPopupView, scalePopupView}) {
    for (WbImageButton* b : dmvc_toolbar_local::choicesOf(popup)) {
      if (dmvc_toolbar_local::tagOf(b) == tag) return b;
    }
  }
  return nullptr;
}

// Finds a tool button by its tag, from 1001 to 1012, and gives null for any other tag or before
// the bar is built. The collapse and apply buttons are not in the list and cannot be found this
// way.
WbImageButton* DataMeetingViewController::toolButton(int tag) const {
  if (!operationButtonListView) return nullptr;
  for (WbImageButton* b :
       operationButtonListView->findChildren<WbImageButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (dmvc_toolbar_local::tagOf(b) == tag) return b;
  }
  return nullptr;
}

}  // namespace orbui
