#pragma once
// DataMeetingViewController: the data-meeting window's page and the owner
// of the data meeting on the desktop side. It owns the one DataMeetingModel,
// shows the current board (whiteBoardView, the engine's container, painted
// by whiteBoardWidget) under the transparent input layer (drawingView),
// the board tabs in the top bar, and the floating tool bar; it is the
// model's only event sink, the drawing view's delegate and the entry point
// of saving and leaving.
//
// Besides the visible board it keeps one hidden board per tab
// (WhiteboardViewController with its own container, in the two
// dictionaries): every operation of a board is drawn there too, so that a
// picture of any board is a render of its container.
//
// A full redraw of a page (the page's list from the model) clears the
// container first, and a live record that such a list already held is not
// drawn again (wb::DrawnPages). The visible board takes live records only
// of the current tab.
//
// The class is one unit in several files:
//   dmvc_core.cpp     creation, the view, the windows per tab, hints, clearing
//   dmvc_events.cpp   the model's nine events
//   dmvc_boards.cpp   the tab list and the board buttons
//   dmvc_saving.cpp   board pictures, saving one or all, the save decision
//   dmvc_pdf.cpp      PDF pages as pictures
//   dmvc_leave.cpp    the leave dialog, leaving, members' rights
//   dmvc_toolbar.cpp  the tool bar, its choices, rights and the zoom title
//   dmvc_actions.cpp  the drawing view's reports, pictures, the tool bar's drag, pointers
//
// Main thread only; the model's callbacks move to the main queue first,
// each holding the controller weakly. They queue up in the order they came
// (modelSteps_), and one main-queue block runs all that came since the last
// one, for at most kModelStepBudgetMs, then leaves the rest to a block of
// its own after the window's events: a peer's flood of records is drawn in
// batches between the window's paints and input, and the board repaints
// once per batch, not once per record.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/orbviewcontroller.h"
#include "base/uitimer.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "orb/whiteboard/whiteboardrecords.h"
#include "whiteboard/window/drawingview.h"

class QColorDialog;
class QLabel;
class QPushButton;
class QScrollArea;

namespace orb {
class DataMeetingModel;
struct BoardPoint;
}  // namespace orb
namespace wb {
class BoardRecording;
class BoardWidget;
class DrawnPages;
class QtBoardImages;
class WhiteBoardView;
}  // namespace wb

namespace orbui {

class WbImageButton;
class WhiteBoardCollectionViewItem;
class WhiteboardViewController;
class WhiteboardWindowController;

class DataMeetingViewController : public OrbMacViewController, public DrawingViewDelegate {
  Q_OBJECT

 public:
  static DataMeetingViewController* shareInstance() {
    return OrbViewController::shareInstance<DataMeetingViewController>();
  }
  // The model the next controller is made with (tests: the model over
  // recording forwarders); empty: DataMeetingModel::create().
  using ModelFactory = std::function<std::shared_ptr<orb::DataMeetingModel>()>;
  static void setModelFactory(ModelFactory factory);

  // ---- sizes
  static constexpr int kBoardLimit = 20;
  static constexpr int kPictureLimit = 999;
  static constexpr int kTabMaxWidth = 144;
  static constexpr int kTabReservedWidth = 151;
  static constexpr int kToolBarBottomMargin = 32;
  static constexpr int kButtonListHeight = 533;
  static constexpr int kToolBarHeight = 567;
  static constexpr int kToolBarCollapsedHeight = 34;
  static constexpr int kToolBarNoRightsHeight = 53;
  static constexpr int kApplyTicks = 30;
  // The tool buttons' tags, in the tool bar's order.
  enum ToolTag : int {
    kPencilTag = 1001,
    kTextBoxTag,
    kShapeTag,
    kEraseTag,
    kLineWidthTag,
    kColourTag,
    kDragScreenTag,
    kUndoTag,
    kRedoTag,
    kChooseImageTag,
    kInsertImageTag,
    kScaleTag,
  };

  DataMeetingViewController();
  ~DataMeetingViewController() override;

  // ==== dmvc_core.cpp
  void setModelCallback() override;
  void clearViewController() override;
  void addNewWhiteboardWindowByTabId(const std::string& tabId);
  void deleteWhiteboardWindowByTabId(const std::string& tabId);
  void deleteAllWhiteboardWindow();
  void updateWhiteboardWindowByIsFullScreen(bool fullScreen);
  void updateWhiteBoardWindowDidEnterFullScreen();
  void updateWhiteBoardCollectionView();
  void showHintViewWithHintString(const QString& text);
  void deleteApplyOperateTimer();
  // The tab's hidden board (null when the tab has none).
  WhiteboardViewController* perTabViewController(const std::string& tabId) const;
  wb::WhiteBoardView* perTabView(const std::string& tabId) const;
  // The visible board's container and its size.
  wb::WhiteBoardView* whiteBoardView() const { return whiteBoardView_.get(); }
  QSize boardSize() const;
  size_t boardsCount() const;
  // The window that holds this page (the data-meeting window), or null.
  QWidget* dataMeetingWindow() const;

  // ==== dmvc_events.cpp: the handlers' main-queue steps
  void handleDataOperate(const orb::OperationPtr& op);
  void handleBoardOperationsUpdate(bool full);
  void handleCurrentBoardInfoUpdate(const orb::BoardPtr& board);
  void handleDownloadFileFailed();
  void handleBoardsArrayUpdate(bool all, bool added, const std::string& tabId);
  void handleApplyOperationResult(int code);
  void handleSwitchBoardSaveImage(const std::string& tabId);
  void handleDcsOperatorStateChaged(const std::string& e164, bool isOperator);
  void handleDownloadElementOperFinish(const std::string& tabId);
  // The hint of a rights answer's code ("" for an unknown one).
  static QString applyOperationHint(int code);

  // ==== dmvc_boards.cpp
  void reloadTabList();
  int numberOfItems() const;
  // W x 32 with W = min(floor((V - 151) / N), 144).
  QSize tabItemSize() const;
  static int tabWidth(double viewWidth, size_t boards);
  void didSelectItemAtIndex(int64_t index);
  void createWhiteBoardButtonClicked();
  void deleteWhiteBoardByIndex(int64_t tag);
  void deleteAllBoardButtonClicked();
  void saveBoardButtonClicked();
  void operationerButtonClicked();
  // The board whose deletion waits for a save (by tab id: the list may
  // shift under the open panel), and its index once it is still there.
  std::string deleteTabId;
  std::optional<uint64_t> deleteIndexNow() const;
  // How often the tab row was rebuilt (reloadTabList).
  uint64_t tabListReloads = 0;

  // ==== dmvc_saving.cpp
  std::vector<uint8_t> getCurrentWhiteBoardImageData() const;
  // Empty when the tab has no hidden board or the board is empty.
  std::vector<uint8_t> getWhiteBoardImageDataByTabId(const std::string& tabId) const;
  void updatefullScreenImageByTabId(const std::string& tabId);
  bool isShowSaveWhiteBoardView() const;
  void saveWhiteBoardImageWithName(const QString& name, bool saveBoardButtonClicked, bool isQuitDataMeeting);
  void saveAllWhiteBoardImageWithIsInMeetingView(bool inMeetingView, bool dataMeetingButtonClicked,
                                                 bool closeDataMeeting, bool endMeeting);
  // "白板%d%@" with the board's number and the local time "yyyyMMddHHmmss".
  static QString whiteboardFileName(uint32_t anonyId, const QString& time);
  static QString currentTimeStamp();
  // The wall clock of the time stamps (seconds since 1970, UTC); empty: the
  // system's. Tests fix the time with it.
  static void setTimeStampClock(std::function<double()> now);

  // The current board's picture (as getCurrentWhiteBoardImageData) made off
  // the main thread: `done` runs on the main thread with its PNG (empty
  // without a current board) while the page lives.
  void currentWhiteBoardImageDataLater(std::function<void(std::vector<uint8_t>)> done);
  // Boards recorded for pictures made off the main thread, a slice of paths
  // a turn of the main queue as the board pictures are (a board not shown
  // brought up to its page at once): `recorded` runs on the main thread with
  // a recording a board, in their order (null: nothing to picture). Before
  // the boards are cleared (clearViewController) every such recording still
  // going ends at once (recordBoardsNow).
  struct BoardToRecord {
    std::string tabId;
    bool bringUpToDate = false;
    bool emptyIsNone = false;
  };
  void recordBoardsLater(const std::vector<BoardToRecord>& boards,
                         std::function<void(std::vector<std::shared_ptr<const wb::BoardRecording>>)> recorded);
  void recordBoardsNow();

  // ==== dmvc_pdf.cpp
  // The document's pages as pictures (point size = the page's media box,
  // rotated 90/270 swapped; pixels at ratio; white under), every page in
  // order, each at most 4096 pixels a side; a page that does not render is
  // left out. ratio <= 0: the screen's.
  static std::vector<QImage> getPdfImageWithPath(const QString& path, double ratio = 0);
  static std::optional<QImage> pdfImageWithPath(const QString& path, int pageNumber, double ratio = 0);
  // Inserting a document's pages: read, rendered and PNG-encoded on a worker
  // one page at a time, each page inserted on the main thread as soon as it
  // is encoded (at most two pages between the worker and the board), with
  // the progress and a cancel in the window. Every page goes: the board's
  // picture limit is for single pictures.
  void startPdfInsertion(const QString& path, double ratio = 0);
  // The progress panel's cancel: no page after the one being made; the
  // pages already inserted stay (they went to the others too).
  void cancelPdfInsertion();
  bool isInsertingPdf() const { return pdfInsertion_ != nullptr; }
  // What the last document's insertion did (tests, the log).
  struct PdfInsertionStats {
    int pages = 0;     // the pages asked for
    int rendered = 0;  // made on the worker
    int inserted = 0;  // on the board
    bool cancelled = false;
    bool failed = false;
    int64_t peakBytesInFlight = 0;  // pixels and PNG bytes made but not yet on the board, at most
    int64_t peakPageBytes = 0;      // the largest page's pixels and PNG
  };
  static PdfInsertionStats lastPdfInsertionStats();
  // Alive while any of the insertion's work is (tests: nothing is left after a cancel).
  static int pdfInsertionsAlive();

  // ==== dmvc_leave.cpp
  void showExitDataMeetingAlertView();
  // Asks the meeting to leave its data meeting (quitConf: the meeting too).
  // The meeting window's isQuitDataMeeting becomes true only when the
  // request went out (a data meeting is joined): a save flow whose panel
  // was cancelled leaves the automatic save in place.
  void quitDataMeetingWithQuitConf(bool quitConf);
  // Ends the data meeting for everybody, the flag as above.
  void releaseDataMeetingFromWindow();
  void updateDataMeetingMemberDcsOperatorStateChaged(const std::string& e164, bool isOperator);

  // ==== dmvc_toolbar.cpp
  void initDataMeetingView();
  void displayButtonsToolTip();
  void displayDefaultView();
  void displayDefaultPencil();
  void getDefaultShapeButton();
  void getDefaultEraseButton();
  void getDefaultLineWidthButton();
  void getDefaultLineColorState();
  void dismissDrawingView();
  void showDrawingView(int32_t type);
  void setDrawingViewScale();
  void showScaleNumberString(const orb::OperationPtr& matrixOperation);
  void showScaleButtonTitleWithString(const QString& title);
  void displayLastChooseOperationButton();
  void updateUndoButtonState();
  void applyOperateTimeCount();
  // "%.0f%%" of ceil(a * 100) computed in single precision.
  static QString zoomTitle(double a);
  // The tool buttons (their checked state already toggled, as a click does).
  void pencilButtonClicked();
  void textBoxButtonClicked();
  void shapeButtonClicked();
  void eraseButtonClicked();
  void lineWidthButtonClicked();
  void chooseColorButtonClicked();
  void dragScreenButtonClicked();
  void undoButtonClicked();
  void redoButtonClicked();
  void chooseImageButtonClicked();
  void insertImageButtonClicked();
  void scaleButtonClicked();
  void scalabilityButtonClicked();
  void applyOperationButtonClicked();
  // The pop-up choices (by the choice's tag; the button's state toggled).
  void chooseTextBoxFontSizeButtonClicked(int tag);
  void chooseDrawingShapeButtonClicked(int tag);
  void chooseEraseButtonClicked(int tag);
  void chooseLineWidthButtonClicked(int tag);
  void chooseLineColorButtonClicked(int tag);
  void chooseScreenZoomButtonClicked(int tag);
  void chooseCustomColorPanel();
  void chooseCustomColor(const QColor& colour);
  void removedAllOperationButtonSelectedState();
  void removedAllTextBoxFontSizeButtonSelectedState();
  void removedAllShapeButtonSelectedState();
  void removedAllEraseButtonSelectedState();
  void removedAllLineWidthButtonSelectedState();
  void removedAllLineColorButtonSelectedState();
  void removedAllScreenZoomButtonSelectedState();
  // The pop-up choice of that tag (null when none).
  WbImageButton* popupChoice(int tag) const;
  WbImageButton* toolButton(int tag) const;

  // ==== dmvc_actions.cpp
  void drawingViewDrawAtBeginPointEndPoint(DrawingView* view, QPointF begin, QPointF end) override;
  void drawingViewDrawPoints(DrawingView* view, const std::vector<QPointF>& points,
                             const std::string& pencilEntityId, bool finished) override;
  void drawingViewLongPressAtPoint(DrawingView* view, QPointF p) override;
  void drawingViewTouchesAtPoint(DrawingView* view, QPointF p) override;
  void drawingViewTouchesBeganAtPoint(DrawingView* view, QPointF p) override;
  void drawingViewTouchesMovedAtPoint(DrawingView* view, QPointF p, QPointF movedVector) override;
  void drawingViewTouchesEndedAtPoint(DrawingView* view, QPointF p, QPointF movedVector) override;
  void deleteImageButtonClicked();
  void clearChooseImageState();
  void updateDeleteImageButtonAndChooseImageState();
  void updateInsertImageStateByImageOperateData(const orb::OperationPtr& op);
  void moveDeleteImageButton(QPointF vector);
  // Inserts the file chosen in the open panel (the panel's OK step).
  void insertPictureFile(const QString& path);
  // The tool bar's drag (the grip's pan: began, changed, other).
  enum class GripState { Began, Changed, Ended };
  void panGesture(GripState state, QPointF translation);
  void refreshTrackingArea();
  // The pointer over p (a point of this view); mouseExited: the arrow.
  void mouseMoved(QPointF p);
  void mouseExited();
  // The insert button's flow after the tool bar's step: the open panel
  // (window-modal), then insertPictureFile with the chosen file.
  void startInsertImagePanel();
  // The grip's drag in progress (pressed on dragImageView).
  bool isDraggingToolBar() const { return gripPressed_; }

 private:
  // ---- dmvc_actions.cpp: pictures, the grip, the pointer
  // The inserted pictures are on the board: the insert button off, the
  // choose-picture tool on, the chosen picture draggable.
  void finishPictureInsertion();
  // Nothing was inserted: the insert button off and the last tool back.
  void abandonPictureInsertion(const std::string& why);
  // The pointer's shape (a Qt::CursorShape; Qt::BitmapCursor: the pencil)
  // on the page and the drawing view.
  void setPagePointer(int shape);
  // Whether p (a point of this view) lies over a bar, a shown pop-up or a shown alert.
  bool pointerOverControls(QPointF p) const;
  void trackPointerOver(QWidget* widget);
  bool gripPressed_ = false;
  QPointF gripPressPoint_;

 public:

  // ---- the outlets (named after themselves: setObjectName)
  DrawingView* drawingView = nullptr;
  wb::BoardWidget* whiteBoardWidget = nullptr;  // objectName "whiteBoardView"
  QWidget* topBarView = nullptr;
  QPushButton* createWhiteBoardButton = nullptr;
  QPushButton* saveBoardButton = nullptr;
  QPushButton* operationerButton = nullptr;
  QPushButton* deleteAllBoardButton = nullptr;
  QScrollArea* whiteBoardScrollView = nullptr;
  QWidget* whiteBoardCollectionView = nullptr;
  std::vector<WhiteBoardCollectionViewItem*> collectionItems;  // the row's items, by index
  QWidget* toolBarView = nullptr;
  QPointF toolBarViewBeginPoint;
  // The tool bar's place and heights (the constraints' constants).
  double toolBarViewTopConstraint = 0;
  double toolBarViewLeadingConstraint = 0;
  double toolBarViewHeightConstraint = kToolBarHeight;
  QLabel* dragImageView = nullptr;
  QWidget* operationButtonListView = nullptr;
  double operationButtonListViewHeightConstraint = kButtonListHeight;
  WbImageButton* pencilButton = nullptr;
  WbImageButton* textBoxButton = nullptr;
  QWidget* textBoxPopupView = nullptr;
  WbImageButton* shapeButton = nullptr;
  QWidget* shapePopupView = nullptr;
  WbImageButton* eraseButton = nullptr;
  QWidget* erasePopupView = nullptr;
  WbImageButton* lineWidthButton = nullptr;
  QWidget* lineWidthPopupView = nullptr;
  WbImageButton* chooseColorButton = nullptr;
  QWidget* chooseColorPopupView = nullptr;
  WbImageButton* dragScreenButton = nullptr;
  WbImageButton* undoButton = nullptr;
  WbImageButton* redoButton = nullptr;
  WbImageButton* chooseImageButton = nullptr;
  WbImageButton* insertImageButton = nullptr;
  WbImageButton* scaleButton = nullptr;
  QWidget* scalePopupView = nullptr;
  WbImageButton* scalabilityButton = nullptr;
  QPushButton* deleteImageButton = nullptr;
  QPushButton* applyOperationButton = nullptr;
  QPointer<QColorDialog> colorPanel;  // the custom colour's panel (non-modal)

  // ---- state
  UiTimer applyOperateTimer;
  int64_t timeCount = 0;
  uint64_t lastOperationButtonTag = 1001;
  bool trackingArea = false;  // the pointer is tracked over the view
  uint64_t trackingAreaRefreshes = 0;
  std::shared_ptr<orb::DataMeetingModel> dataMeetingModel;
  std::map<std::string, WhiteboardWindowController*> whiteboardWindowArraysDictionary;
  std::map<std::string, WhiteboardViewController*> whiteboardViewControllerArraysDictionary;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void freshUIByLanguage() override;
  void resizeEvent(QResizeEvent* event) override;
  // The pointer's events (dmvc_actions.cpp).
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Built by loadView in the owners' files.
  void loadTopBar();        // dmvc_boards.cpp
  void loadBoardArea();     // dmvc_core.cpp
  void loadToolBar();       // dmvc_toolbar.cpp
  void loadPictureControls();  // dmvc_actions.cpp
  // Lays the board area and the tool bar out for the view's size.
  void layoutBoardArea();
  void layoutToolBar();
  // The delete button under the chosen picture's frame.
  void placeDeleteImageButton(const QRectF& pictureFrame);
  // Chooses the picture under the point (the input drags it, its delete
  // button over it); false when there is none.
  bool choosePictureAt(DrawingView* input, const orb::BoardPoint& point);
  // One hidden board's frame: the window's origin, the board area's size.
  QRect perTabFrame() const;

  // ---- the core's, the events' and the tabs' own (dmvc_core, dmvc_events, dmvc_boards)
  // The top bar's height (the tabs are 32 high inside it).
  static constexpr int kTopBarHeight = 40;
  // The top bar's buttons and the tab row for the view's width.
  void layoutTopBar();
  // The current board's tab id ("" without one).
  std::string currentTabId() const;
  // The visible board drawn anew from a page list / a live record of the
  // current tab (the widget told).
  void drawVisibleAnew(const orb::OperationList& ops);
  void drawVisibleLive(const orb::OperationPtr& op);
  // The hidden board of the tab drawn anew / given a live record of its
  // tab (nothing without an entry).
  void drawPerTabAnew(const std::string& tabId, const orb::OperationList& ops);
  void drawPerTabLive(const orb::OperationPtr& op);
  // The model's nine handlers are in place (setModelCallback).
  bool modelCallbacksInstalled_ = false;
  // The model's events waiting for the main queue, in the order they came.
  struct ModelSteps;
  std::shared_ptr<ModelSteps> modelSteps_;
  // How long one main-queue block runs the waiting steps.
  static constexpr int kModelStepBudgetMs = 8;
  // Runs the waiting steps (within the budget; the rest in a block posted anew).
  void runModelSteps();
  static void postModelSteps(const QPointer<DataMeetingViewController>& self, const std::shared_ptr<ModelSteps>& steps);
  // A button's action name to the console and the process log.
  static void logAction(const QString& text);
  // Re-enables the new-board button (0.5 s after a click).
  UiTimer createButtonTimer_;

  // ---- dmvc_saving.cpp: board pictures off the main thread
  // A board's paint is recorded on the main thread a slice of paths a turn
  // (its paths' geometry and pictures' pixels shared, never written) and
  // rendered and PNG-encoded on the pictures' queue; the answers come back
  // on the main queue while the page lives.
  struct TabPicture;
  struct PictureBatch;
  // The tab's board made ready to be pictured (nothing without a hidden
  // board); a board not shown is first brought up to the model's page. With
  // emptyIsNone an empty board is nothing to picture.
  TabPicture recordTabPicture(const std::string& tabId, bool bringUpToDate, bool emptyIsNone);
  // Records the batch's boards (a slice now, the rest in later turns of the
  // main queue), renders them on the queue, then `arrived` on the main
  // queue, then the batch's `then` (set by whoever waits for it).
  std::shared_ptr<PictureBatch> renderPicturesLater(std::vector<TabPicture> tabs,
                                                    std::function<void(DataMeetingViewController&, PictureBatch&)> arrived);
  // One slice of the recording (a few milliseconds); true when every board is recorded.
  bool recordPictureSlice(PictureBatch& batch);
  static void continuePictures(const QPointer<DataMeetingViewController>& self,
                               const std::shared_ptr<PictureBatch>& batch);
  // The steps after the panels, once the pictures are there.
  void finishSingleSave(int mode, const std::string& tabId, const std::vector<uint8_t>& picture, const QString& path);
  void finishSaveAll(const QString& folder, bool inMeetingView, bool dataMeetingButtonClicked, bool closeDataMeeting,
                     bool endMeeting);
  // The latest picture asked for each tab: an older answer is not kept.
  std::map<std::string, uint64_t> pictureRequests_;
  uint64_t pictureRequestCount_ = 0;
  // The recordings of recordBoardsLater still going.
  std::vector<std::shared_ptr<PictureBatch>> pendingRecordings_;
  void endRecording(PictureBatch& batch);

  // ---- dmvc_pdf.cpp: a document's pages inserted from a worker
  struct PdfInsertion;
  std::shared_ptr<PdfInsertion> pdfInsertion_;
  QWidget* pdfProgressView_ = nullptr;
  QLabel* pdfProgressLabel_ = nullptr;
  QPushButton* pdfCancelButton_ = nullptr;
  void showPdfProgress(int done, int total);
  void hidePdfProgress();
  // A page rendered and encoded on the worker, inserted now (main thread).
  // One turn of the insertion's worker (on its queue).
  static void pdfWork(const std::shared_ptr<PdfInsertion>& job, const QPointer<DataMeetingViewController>& page);
  void pdfOpened(const std::shared_ptr<PdfInsertion>& job, bool opened, int count);
  void takePdfPage(const std::shared_ptr<PdfInsertion>& job, std::vector<uint8_t> png, QSizeF size);
  // Its file written on the worker: the page onto the board.
  void insertPdfPageFile(const std::shared_ptr<PdfInsertion>& job, const orb::DataMeetingModel::PictureFile& file,
                         const std::string& path, orb::BoardPoint point, QSizeF size);
  // A page done with (inserted or not): the progress, the worker let on, the end.
  void settlePdfPage(const std::shared_ptr<PdfInsertion>& job);
  // The insertion over: the progress hidden, the tool as after an insertion
  // (some pages inserted) or as after a cancel (none).
  void endPdfInsertion(const std::shared_ptr<PdfInsertion>& job, const std::string& why, bool failed,
                       bool cancelled = false);
  // The worker told to stop (the document dropped on its queue); no UI.
  void stopPdfWork();

  std::shared_ptr<wb::QtBoardImages> boardImages_;
  std::unique_ptr<wb::WhiteBoardView> whiteBoardView_;
  std::unique_ptr<wb::DrawnPages> drawnPages_;
};

}  // namespace orbui
