// The data-meeting page: its making, its view (the board area under the top
// bar), the hidden board of every tab, hints and clearing.
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

#include "base/ndshowmessagewindowcontroller.h"
#include "orb/orbmodel.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "wb/drawnpages.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardwidget.h"
#include "wbqt/qtboardimages.h"
#include "whiteboard/window/datameeingwindowcontroller.h"
#include "whiteboard/window/datameetingviewcontroller.h"
#include "whiteboard/window/whiteboardalerts.h"
#include "whiteboard/window/whiteboardviewcontroller.h"

namespace orbui {

namespace dmvc_core_local {

DataMeetingViewController::ModelFactory& modelFactory() {
  static DataMeetingViewController::ModelFactory factory;
  return factory;
}

// A widget filled with the colour (Qt's form of a layer's background).
void fillWith(QWidget* widget, const QColor& colour) {
  if (widget == nullptr) return;
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace dmvc_core_local

void DataMeetingViewController::setModelFactory(ModelFactory factory) {
  dmvc_core_local::modelFactory() = std::move(factory);
}

DataMeetingViewController::DataMeetingViewController()
    : boardImages_(std::make_shared<wb::QtBoardImages>()),
      whiteBoardView_(std::make_unique<wb::WhiteBoardView>(boardImages_)),
      drawnPages_(std::make_unique<wb::DrawnPages>()) {
  setObjectName(QStringLiteral("DataMeetingViewController"));
  if (dmvc_core_local::modelFactory()) dataMeetingModel = dmvc_core_local::modelFactory()();
  if (!dataMeetingModel) dataMeetingModel = orb::DataMeetingModel::create();
  setModelCallback();
}

DataMeetingViewController::~DataMeetingViewController() {
  applyOperateTimer.stop();
  createButtonTimer_.stop();
  stopPdfWork();
  // The board widget paints the container: it goes first.
  if (whiteBoardWidget != nullptr) whiteBoardWidget->setView(nullptr);
}

void DataMeetingViewController::logAction(const QString& text) { orb::OrbModel::saveLog(text.toStdString()); }

// ---- the view

void DataMeetingViewController::loadView() {
  resize(DataMeeingWindowController::kWidth, DataMeeingWindowController::kHeight);
  loadTopBar();
  loadBoardArea();
  loadToolBar();
  // Last: the picture's delete button lies over the board and the tool bar.
  loadPictureControls();
}

void DataMeetingViewController::loadBoardArea() {
  whiteBoardWidget = new wb::BoardWidget(this);
  whiteBoardWidget->setObjectName(QStringLiteral("whiteBoardView"));
  whiteBoardWidget->setView(whiteBoardView_.get());
  drawingView = named(new DrawingView(this), "drawingView");
  layoutBoardArea();
}

void DataMeetingViewController::viewDidLoad() {
  // 1. The base installs the model's callbacks again and sets the texts.
  OrbMacViewController::viewDidLoad();
  // 2. The page, the board and the input layer are clear (Qt's widgets are
  // by default); 3. the bars and the pop-ups are black.
  for (QWidget* w : {topBarView, whiteBoardCollectionView, toolBarView, textBoxPopupView, shapePopupView,
                     erasePopupView, lineWidthPopupView, chooseColorPopupView, scalePopupView}) {
    dmvc_core_local::fillWith(w, Qt::black);
  }
  // 4. The input layer reports to the page and draws with the pencil.
  if (drawingView != nullptr) {
    drawingView->delegate = this;
    drawingView->drawingType = DrawingPencil;
  }
  // 5. The tool bar's grip: its pan is handled by the pointer's filter
  // (refreshTrackingArea installs it, step 10).
  // 6. The tab list's items are made by reloadTabList.
  // 7. The tool bar's first state.
  displayDefaultView();
  // 8. The save-path notice exists from now on.
  (void)SaveWhiteBoardFilePathAlertWindowController::shareInstance();
  // 9. The tab row shows no scroll bars.
  if (whiteBoardScrollView != nullptr) {
    whiteBoardScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    whiteBoardScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  // 10. The pointer is tracked over the view.
  refreshTrackingArea();
  // 11.
  displayButtonsToolTip();
}

void DataMeetingViewController::freshUIByLanguage() {}

void DataMeetingViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutBoardArea();
  layoutToolBar();
  const QRect frame = perTabFrame();
  for (auto& [tab, window] : whiteboardWindowArraysDictionary) {
    if (window != nullptr) window->setFrame(frame);
  }
  updateWhiteBoardCollectionView();
  refreshTrackingArea();
}

void DataMeetingViewController::layoutBoardArea() {
  layoutTopBar();
  const QRect area(0, kTopBarHeight, width(), std::max(0, height() - kTopBarHeight));
  if (whiteBoardWidget != nullptr) whiteBoardWidget->setGeometry(area);
  if (drawingView != nullptr) drawingView->setGeometry(area);
  const wb::BoardSize size{static_cast<double>(area.width()), static_cast<double>(area.height())};
  if (whiteBoardView_->frameSize() != size) {
    whiteBoardView_->setFrameSize(size);
    if (whiteBoardWidget != nullptr) whiteBoardWidget->boardChanged();
  }
}

QSize DataMeetingViewController::boardSize() const {
  if (whiteBoardWidget != nullptr) return whiteBoardWidget->size();
  return QSize(width(), std::max(0, height() - kTopBarHeight));
}

QWidget* DataMeetingViewController::dataMeetingWindow() const {
  QWidget* top = window();
  return top != this ? top : nullptr;
}

QRect DataMeetingViewController::perTabFrame() const {
  QWidget* top = dataMeetingWindow();
  const QPoint origin = top != nullptr ? top->geometry().topLeft() : QPoint();
  return QRect(origin, boardSize());
}

std::string DataMeetingViewController::currentTabId() const {
  const orb::BoardPtr current = dataMeetingModel ? dataMeetingModel->currentBoardData() : nullptr;
  return current ? current->tabId : std::string();
}

// ---- the hidden board of every tab

void DataMeetingViewController::addNewWhiteboardWindowByTabId(const std::string& tabId) {
  // A second registration replaces the first: the old board goes.
  deleteWhiteboardWindowByTabId(tabId);
  auto* content = new WhiteboardViewController(boardImages_, this);
  auto* window = new WhiteboardWindowController(content, this);
  whiteboardWindowArraysDictionary[tabId] = window;
  whiteboardViewControllerArraysDictionary[tabId] = content;
  // It covers the data-meeting window's board area (never mapped: no
  // window level, no child window).
  window->setFrame(perTabFrame());
  // A board registered anew (a second full list) starts from what the model
  // holds of its page, not empty.
  if (dataMeetingModel) {
    if (const auto ops = dataMeetingModel->getCurrentPageOperationArrayByTabId(tabId)) drawPerTabAnew(tabId, *ops);
  }
}

void DataMeetingViewController::deleteWhiteboardWindowByTabId(const std::string& tabId) {
  if (auto it = whiteboardWindowArraysDictionary.find(tabId); it != whiteboardWindowArraysDictionary.end()) {
    if (it->second != nullptr) {
      it->second->close();
      it->second->deleteLater();
    }
    whiteboardWindowArraysDictionary.erase(it);
  }
  if (auto it = whiteboardViewControllerArraysDictionary.find(tabId);
      it != whiteboardViewControllerArraysDictionary.end()) {
    if (it->second != nullptr) it->second->deleteLater();
    whiteboardViewControllerArraysDictionary.erase(it);
    drawnPages_->forget(tabId);
  }
}

void DataMeetingViewController::deleteAllWhiteboardWindow() {
  for (auto& [tab, window] : whiteboardWindowArraysDictionary) {
    if (window == nullptr) continue;
    window->close();
    window->deleteLater();
  }
  for (auto& [tab, content] : whiteboardViewControllerArraysDictionary) {
    if (content != nullptr) content->deleteLater();
    drawnPages_->forget(tab);
  }
  whiteboardWindowArraysDictionary.clear();
  whiteboardViewControllerArraysDictionary.clear();
}

void DataMeetingViewController::updateWhiteboardWindowByIsFullScreen(bool /*fullScreen*/) {
  refreshTrackingArea();
  if (!dataMeetingModel || dataMeetingModel->boardsArray().empty()) return;
  // The hidden boards follow the board area (windowed or screen-sized
  // alike: they are never mapped, so there is nothing to order).
  const QRect frame = perTabFrame();
  for (auto& [tab, window] : whiteboardWindowArraysDictionary) {
    if (window != nullptr) window->setFrame(frame);
  }
}

void DataMeetingViewController::updateWhiteBoardWindowDidEnterFullScreen() {
  refreshTrackingArea();
  if (QWidget* top = dataMeetingWindow()) top->raise();
}

void DataMeetingViewController::updateWhiteBoardCollectionView() {
  if (dataMeetingModel && !dataMeetingModel->boardsArray().empty()) reloadTabList();
}

WhiteboardViewController* DataMeetingViewController::perTabViewController(const std::string& tabId) const {
  const auto it = whiteboardViewControllerArraysDictionary.find(tabId);
  return it != whiteboardViewControllerArraysDictionary.end() ? it->second : nullptr;
}

wb::WhiteBoardView* DataMeetingViewController::perTabView(const std::string& tabId) const {
  WhiteboardViewController* content = perTabViewController(tabId);
  return content != nullptr ? content->whiteBoardView() : nullptr;
}

size_t DataMeetingViewController::boardsCount() const { return whiteboardViewControllerArraysDictionary.size(); }

// ---- hints, the request timer, clearing

void DataMeetingViewController::showHintViewWithHintString(const QString& text) {
  auto* toast = OrbMacWindowController::shareInstance<NDShowMessageWindowController>();
  // The text first: the message window takes the text's width, then it is
  // centred on the data-meeting window (also when it is the larger one).
  toast->showMessageWithString(text);
  QWidget* over = dataMeetingWindow();
  toast->centerOver(over != nullptr ? over : this);
}

void DataMeetingViewController::deleteApplyOperateTimer() {
  if (applyOperateTimer.isActive()) applyOperateTimer.stop();
}

void DataMeetingViewController::clearViewController() {
  logAction(QStringLiteral("DataMeetingViewController clearViewController"));
  // A recording of the boards still going ends now, before they are cleared.
  recordBoardsNow();
  if (dataMeetingModel) dataMeetingModel->clearModel();
  whiteBoardView_->clearBoardView();
  drawnPages_->forgetAll();
  if (whiteBoardWidget != nullptr) whiteBoardWidget->boardChanged();
  if (drawingView != nullptr) drawingView->clearDrawingView();
  deleteApplyOperateTimer();
  deleteAllWhiteboardWindow();
  // Always: the tab row is emptied with the boards.
  reloadTabList();
}

}  // namespace orbui

#include "moc_datameetingviewcontroller.cpp"
