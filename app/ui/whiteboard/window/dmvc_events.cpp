// The data-meeting model's nine events: each handler holds the page weakly
// and queues its step with its arguments for the main queue, where the
// steps run in order, a batch per main-queue block.
#include <QPushButton>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

#include "mtc/platform/dispatch.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "wb/drawnpages.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardwidget.h"
#include "whiteboard/window/datameetingviewcontroller.h"
#include "whiteboard/window/whiteboardviewcontroller.h"

namespace orbui {

namespace dmvc_events_local {

// The visible board's key among the pages drawn (no tab id holds a zero byte).
const std::string& visibleBoardKey() {
  static const std::string key("\0visible", 8);
  return key;
}

// The operate types the handlers look at.
constexpr int32_t kPencilType = 3;
constexpr int32_t kRegionEraseType = 7;
constexpr int32_t kMatrixScreenType = 11;
constexpr int32_t kPictureInsertType = 12;
constexpr int32_t kPictureUpdateType = 18;
constexpr uint32_t kPictureMatrixType = 19;

}  // namespace dmvc_events_local

// The model's events waiting for the main queue, in the order they came.
struct DataMeetingViewController::ModelSteps {
  std::mutex lock;
  std::deque<std::function<void(DataMeetingViewController&)>> steps;
  bool scheduled = false;  // a block that runs them is on the main queue
};

// ---- the handlers

void DataMeetingViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  // The base's viewDidLoad asks again: the handlers would be equal ones, and
  // the model may be raising an event on its queue by then (its callbacks are
  // set only while none runs), so they are installed once per page.
  if (!dataMeetingModel || modelCallbacksInstalled_) return;
  modelCallbacksInstalled_ = true;
  using Step = std::function<void(DataMeetingViewController&)>;
  QPointer<DataMeetingViewController> self(this);
  modelSteps_ = std::make_shared<ModelSteps>();
  // On the model's threads: queued in order; a block to run them is posted
  // unless one is on the main queue already.
  auto onMain = [self, steps = modelSteps_](Step step) {
    bool post = false;
    {
      std::lock_guard<std::mutex> g(steps->lock);
      steps->steps.push_back(std::move(step));
      post = !steps->scheduled;
      steps->scheduled = true;
    }
    if (post) postModelSteps(self, steps);
  };
  orb::DataMeetingModel& m = *dataMeetingModel;
  m.dataOperateBlock = [onMain](orb::OperationPtr op) {
    onMain([op = std::move(op)](DataMeetingViewController& v) { v.handleDataOperate(op); });
  };
  m.boardOperationsUpdateBlock = [onMain](bool full) {
    onMain([full](DataMeetingViewController& v) { v.handleBoardOperationsUpdate(full); });
  };
  m.currentBoardInfoUpdateBlock = [onMain](orb::BoardPtr board) {
    onMain([board = std::move(board)](DataMeetingViewController& v) { v.handleCurrentBoardInfoUpdate(board); });
  };
  m.downloadFileFailedBlock = [onMain] { onMain([](DataMeetingViewController& v) { v.handleDownloadFileFailed(); }); };
  m.boardsArrayUpdateBlock = [onMain](bool all, bool added, const std::string& tabId) {
    onMain([all, added, tabId](DataMeetingViewController& v) { v.handleBoardsArrayUpdate(all, added, tabId); });
  };
  m.applyOperationResultBlock = [onMain](int code) {
    onMain([code](DataMeetingViewController& v) { v.handleApplyOperationResult(code); });
  };
  m.switchBoardSaveImageBlock = [onMain](const std::string& tabId) {
    onMain([tabId](DataMeetingViewController& v) { v.handleSwitchBoardSaveImage(tabId); });
  };
  m.dcsOperatorStateChagedBlock = [onMain](const std::string& e164, bool isOperator) {
    onMain([e164, isOperator](DataMeetingViewController& v) { v.handleDcsOperatorStateChaged(e164, isOperator); });
  };
  m.downloadElementOperFinishBlock = [onMain](const std::string& tabId) {
    onMain([tabId](DataMeetingViewController& v) { v.handleDownloadElementOperFinish(tabId); });
  };
}

// ---- the queue of the model's events

void DataMeetingViewController::postModelSteps(const QPointer<DataMeetingViewController>& self,
                                               const std::shared_ptr<ModelSteps>& steps) {
  mtc::platform::MainQueue::async([self, steps] {
    if (self != nullptr && self->modelSteps_ == steps) {
      self->runModelSteps();
      return;
    }
    // The page is gone: its steps with it.
    std::lock_guard<std::mutex> g(steps->lock);
    steps->steps.clear();
    steps->scheduled = false;
  });
}

void DataMeetingViewController::runModelSteps() {
  const std::shared_ptr<ModelSteps> steps = modelSteps_;
  if (!steps) return;
  const QPointer<DataMeetingViewController> self(this);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    std::function<void(DataMeetingViewController&)> step;
    {
      std::lock_guard<std::mutex> g(steps->lock);
      if (steps->steps.empty()) {
        steps->scheduled = false;
        return;
      }
      step = std::move(steps->steps.front());
      steps->steps.pop_front();
    }
    step(*this);
    if (self == nullptr) {
      // The step took the page away: the steps after it go too.
      std::lock_guard<std::mutex> g(steps->lock);
      steps->steps.clear();
      steps->scheduled = false;
      return;
    }
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kModelStepBudgetMs)) break;
  }
  // The budget is spent: the rest after the window's events.
  {
    std::lock_guard<std::mutex> g(steps->lock);
    if (steps->steps.empty()) {
      steps->scheduled = false;
      return;
    }
  }
  postModelSteps(self, steps);
}

// ---- drawing into the boards

void DataMeetingViewController::drawVisibleAnew(const orb::OperationList& ops) {
  drawnPages_->drawAnew(*whiteBoardView_, dmvc_events_local::visibleBoardKey(), ops);
  if (whiteBoardWidget != nullptr) whiteBoardWidget->boardChanged();
}

void DataMeetingViewController::drawVisibleLive(const orb::OperationPtr& op) {
  if (drawnPages_->drawLive(*whiteBoardView_, dmvc_events_local::visibleBoardKey(), op) &&
      whiteBoardWidget != nullptr) {
    whiteBoardWidget->boardChanged();
  }
}

// A hidden board is never chosen on: the picture the user inserts is chosen
// on the visible board only, and a board's saved picture shows no outline.
void DataMeetingViewController::drawPerTabAnew(const std::string& tabId, const orb::OperationList& ops) {
  if (wb::WhiteBoardView* view = perTabView(tabId)) {
    drawnPages_->drawAnew(*view, tabId, ops);
    view->clearChosenOperation();
  }
}

void DataMeetingViewController::drawPerTabLive(const orb::OperationPtr& op) {
  if (wb::WhiteBoardView* view = perTabView(op->tabId)) {
    (void)drawnPages_->drawLive(*view, op->tabId, op);
    view->clearChosenOperation();
  }
}

// ---- the steps

void DataMeetingViewController::handleDataOperate(const orb::OperationPtr& op) {
  namespace local = dmvc_events_local;
  if (!op) return;
  const std::string current = currentTabId();
  // A record of another board (a picture file of a board not shown) goes to
  // that board's hidden board only.
  const bool onCurrent = !current.empty() && op->tabId == current;
  // 1.
  if (onCurrent) drawVisibleLive(op);
  drawPerTabLive(op);
  if (onCurrent) {
    // 2.
    updateUndoButtonState();
    // 3.
    const int32_t type = op->operateType;
    if (type == local::kMatrixScreenType) {
      setDrawingViewScale();
      showScaleNumberString(op);
    } else if (type == local::kPictureInsertType) {
      updateInsertImageStateByImageOperateData(op);
    } else if (static_cast<uint32_t>(type) >= local::kPictureMatrixType) {
      updateDeleteImageButtonAndChooseImageState();
    }
    // 4.
    if (!op->isSelfOperated && deleteImageButton != nullptr && !deleteImageButton->isHidden() &&
        type != local::kPictureUpdateType) {
      updateDeleteImageButtonAndChooseImageState();
    }
    // 5. The input layer's preview.
    if (drawingView != nullptr && !drawingView->isHidden() && !drawingView->isDrawingPencil()) {
      if (op->isSelfOperated && type == local::kPencilType) {
        const auto* curve = dynamic_cast<const orb::CurveOperateData*>(op.get());
        if (curve != nullptr && curve->isFinished) drawingView->clearDrawingView();
      } else {
        // Not while the user's own region erase is in progress.
        const orb::OperationPtr inProgress = dataMeetingModel->localOperateData();
        if (!(inProgress && inProgress->operateType == local::kRegionEraseType)) drawingView->clearDrawingView();
      }
    }
  }
  // 6. The record's board is no longer saved.
  dataMeetingModel->setBoardSaved(op->tabId.empty() ? current : op->tabId, false);
}

void DataMeetingViewController::handleBoardOperationsUpdate(bool full) {
  const std::string current = currentTabId();
  if (full) {
    const orb::OperationList ops = dataMeetingModel->currentPageOperationArray();
    drawVisibleAnew(ops);
    drawPerTabAnew(current, ops);
    setDrawingViewScale();
    if (deleteImageButton != nullptr && !deleteImageButton->isHidden()) updateDeleteImageButtonAndChooseImageState();
    return;
  }
  whiteBoardView_->updateBoardView();
  if (whiteBoardWidget != nullptr) whiteBoardWidget->boardChanged();
  if (wb::WhiteBoardView* view = perTabView(current)) view->updateBoardView();
}

void DataMeetingViewController::handleCurrentBoardInfoUpdate(const orb::BoardPtr& /*board*/) {
  whiteBoardView_->clearBoardView();
  drawnPages_->forget(dmvc_events_local::visibleBoardKey());
  if (whiteBoardWidget != nullptr) whiteBoardWidget->boardChanged();
  const std::string current = currentTabId();
  if (wb::WhiteBoardView* view = perTabView(current)) {
    view->clearBoardView();
    drawnPages_->forget(current);
  }
  updateUndoButtonState();
  if (drawingView != nullptr && !drawingView->isHidden()) drawingView->clearDrawingView();
  // The selected tab follows the current board.
  reloadTabList();
}

void DataMeetingViewController::handleDownloadFileFailed() {
  // Only while the page is in its window.
  if (parentWidget() == nullptr) return;
  showHintViewWithHintString(QStringLiteral("无法获取已共享内容"));
}

void DataMeetingViewController::handleBoardsArrayUpdate(bool all, bool added, const std::string& tabId) {
  const orb::BoardList boards = dataMeetingModel->boardsArray();
  if (all) {
    // The whole list: one hidden board per listed board, none besides.
    std::vector<std::string> gone;
    for (const auto& [tab, content] : whiteboardViewControllerArraysDictionary) {
      bool listed = false;
      for (const orb::BoardPtr& b : boards) listed = listed || (b && b->tabId == tab);
      if (!listed) gone.push_back(tab);
    }
    for (const std::string& tab : gone) deleteWhiteboardWindowByTabId(tab);
    for (const orb::BoardPtr& b : boards) {
      if (b) addNewWhiteboardWindowByTabId(b->tabId);
    }
  } else if (!boards.empty()) {
    if (added) {
      addNewWhiteboardWindowByTabId(tabId);
    } else {
      deleteWhiteboardWindowByTabId(tabId);
    }
  } else {
    deleteAllWhiteboardWindow();
  }
  // An empty list was reloaded by the current-board event before.
  if (!boards.empty()) reloadTabList();
}

QString DataMeetingViewController::applyOperationHint(int code) {
  switch (code) {
    case orb::DataMeetingModel::kOperatorGranted:
      return QStringLiteral("您已成为协作方");
    case orb::DataMeetingModel::kOperatorRefused:
      return QStringLiteral("管理员拒绝了您的请求");
    case orb::DataMeetingModel::kOperatorLimit:
      return QStringLiteral("申请数据协作方失败，当前协作方已达上限");
    case orb::DataMeetingModel::kOperatorFailed:
      return QStringLiteral("申请数据协作方失败");
    case orb::DataMeetingModel::kOperatorRemovedTooOften:
      return QStringLiteral("您被管理方请出数据协作超过3次，申请协作方失败");
    case orb::DataMeetingModel::kOperatorWithdrawn:
      return QStringLiteral("您被管理方请出数据协作，如需加入请重新申请");
    default:
      return QString();
  }
}

void DataMeetingViewController::handleApplyOperationResult(int code) {
  // 1.
  const QString hint = applyOperationHint(code);
  if (code == orb::DataMeetingModel::kOperatorGranted) {
    displayDefaultView();
    setDrawingViewScale();
  } else if (code == orb::DataMeetingModel::kOperatorWithdrawn) {
    displayDefaultView();
  }
  // 2.-5.
  if (applyOperationButton != nullptr) applyOperationButton->setEnabled(true);
  showHintViewWithHintString(hint);
  if (QWidget* top = dataMeetingWindow()) top->setWindowTitle(QStringLiteral("电子白板"));
  deleteApplyOperateTimer();
}

void DataMeetingViewController::handleSwitchBoardSaveImage(const std::string& tabId) {
  updatefullScreenImageByTabId(tabId);
}

void DataMeetingViewController::handleDcsOperatorStateChaged(const std::string& e164, bool isOperator) {
  updateDataMeetingMemberDcsOperatorStateChaged(e164, isOperator);
}

void DataMeetingViewController::handleDownloadElementOperFinish(const std::string& tabId) {
  // The current tab's page came with boardOperationsUpdate already.
  if (tabId == currentTabId()) return;
  const std::optional<orb::OperationList> ops = dataMeetingModel->getCurrentPageOperationArrayByTabId(tabId);
  if (ops) drawPerTabAnew(tabId, *ops);
}

}  // namespace orbui
