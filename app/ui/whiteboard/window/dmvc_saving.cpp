// Board pictures, saving one board or all of them, and whether leaving now
// would lose unsaved boards.
//
// A board's picture is a render of its hidden per-tab container at the
// visible board's size, on white (the hidden boards take every operation of
// their tab, so no board is redrawn to be saved). Files are written whole
// (0600) or not at all; a board counts as saved only once its file is there.

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <mutex>
#include <optional>
#include <span>

#include "base/ndfilepanel.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "orb/privatefile.h"
#include "orb/timeutil.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "wb/drawnpages.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardsurface.h"
#include "whiteboard/window/datameetingviewcontroller.h"
#include "whiteboard/window/whiteboardalerts.h"

namespace orbui {

namespace dmvc_saving_local {

const QString kSavedTitle = QStringLiteral("电子白板已保存");
// Save-all when some files, or all of them, could not be written.
const QString kPartlySavedTitle = QStringLiteral("部分电子白板保存失败");
const QString kNotSavedTitle = QStringLiteral("电子白板保存失败");

void saveLogLine(const QString& text) { orb::OrbModel::saveLog(text.toStdString()); }

struct TimeStampClock {
  std::mutex mutex;
  std::function<double()> now;
};
TimeStampClock& timeStampClock() {
  static TimeStampClock clock;
  return clock;
}

// The tab's board rendered now, empty or not (empty bytes: no hidden board).
std::vector<uint8_t> renderTab(const DataMeetingViewController& page, const std::string& tabId) {
  const wb::WhiteBoardView* view = page.perTabView(tabId);
  if (view == nullptr) return {};
  const QSize size = page.boardSize();
  return wb::BoardSurface::renderPng(*view, size.width(), size.height(), 1, true);
}

bool boardIsEmpty(const wb::WhiteBoardView& view) {
  return view.getBoardOperationIsNull() && view.getPictureViewArrayCount() <= 0;
}

// Writes the bytes atomically, readable by the user alone; true once committed.
bool writeFileAtomically(const QString& path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || path.isEmpty()) return false;
  const QByteArray absolute = QFile::encodeName(QFileInfo(path).absoluteFilePath());
  return orb::WritePrivateFileAtomically(absolute.toStdString(), std::span<const uint8_t>(bytes));
}

// The panel's path with the png extension (the panel allows no other type).
QString withPngSuffix(const QString& path) {
  if (QFileInfo(path).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0) return path;
  return path + QStringLiteral(".png");
}

QWidget* meetingWindow() {
  auto* meeting = OrbViewController::registeredInstance<MeetingViewController>();
  return meeting != nullptr ? meeting->window() : nullptr;
}

QWidget* mainWindow() {
  if (auto* master = OrbMacWindowController::registeredInstance<MasterWindowController>()) return master;
  return meetingWindow();
}

void showSavedNotice(const QString& path, QWidget* reference, const QString& title = kSavedTitle) {
  SaveWhiteBoardFilePathAlertViewController::shareInstance()->initAlertViewWithTitleString(title, path);
  SaveWhiteBoardFilePathAlertWindowController::shareInstance()->showCenteredOver(reference, false);
}

}  // namespace dmvc_saving_local

// ---- board pictures

std::vector<uint8_t> DataMeetingViewController::getCurrentWhiteBoardImageData() const {
  if (!dataMeetingModel) return {};
  const orb::BoardPtr current = dataMeetingModel->currentBoardData();
  if (!current) return {};
  return dmvc_saving_local::renderTab(*this, current->tabId);
}

std::vector<uint8_t> DataMeetingViewController::getWhiteBoardImageDataByTabId(const std::string& tabId) const {
  wb::WhiteBoardView* view = perTabView(tabId);
  if (view == nullptr) return {};
  // The model reports live drawing of the current board only: a board not
  // shown is brought up to the model's page before its picture is taken,
  // so a peer's drawing on it since its last full drawing is in the file.
  if (dataMeetingModel && tabId != dataMeetingModel->currentTabId()) {
    if (const std::optional<orb::OperationList> ops = dataMeetingModel->getCurrentPageOperationArrayByTabId(tabId)) {
      drawnPages_->drawAnew(*view, tabId, *ops);
      view->clearChosenOperation();
    }
  }
  if (dmvc_saving_local::boardIsEmpty(*view)) return {};
  return dmvc_saving_local::renderTab(*this, tabId);
}

void DataMeetingViewController::updatefullScreenImageByTabId(const std::string& tabId) {
  if (!dataMeetingModel || whiteBoardView_ == nullptr) return;
  if (dmvc_saving_local::boardIsEmpty(*whiteBoardView_)) return;
  const orb::BoardList boards = dataMeetingModel->boardsArray();
  for (auto it = boards.rbegin(); it != boards.rend(); ++it) {
    if (*it && (*it)->tabId == tabId) {
      dataMeetingModel->setBoardImageData(tabId, getWhiteBoardImageDataByTabId(tabId));
      return;
    }
  }
}

// ---- the save decision

bool DataMeetingViewController::isShowSaveWhiteBoardView() const {
  if (!dataMeetingModel) return false;
  const orb::BoardList boards = dataMeetingModel->boardsArray();
  if (boards.empty()) return false;
  if (boards.size() == 1) {
    if (!boards.front() || boards.front()->isSaved) return false;
    if (dataMeetingModel->currentPageOperationArray().empty()) return false;
    return whiteBoardView_ != nullptr && !dmvc_saving_local::boardIsEmpty(*whiteBoardView_);
  }
  for (const auto& board : boards) {
    if (board && !board->isSaved) return true;
  }
  return false;
}

// ---- file names

QString DataMeetingViewController::whiteboardFileName(uint32_t anonyId, const QString& time) {
  return QStringLiteral("白板") + QString::number(anonyId) + time;
}

void DataMeetingViewController::setTimeStampClock(std::function<double()> now) {
  auto& clock = dmvc_saving_local::timeStampClock();
  std::lock_guard<std::mutex> lock(clock.mutex);
  clock.now = std::move(now);
}

QString DataMeetingViewController::currentTimeStamp() {
  std::function<double()> now;
  {
    auto& clock = dmvc_saving_local::timeStampClock();
    std::lock_guard<std::mutex> lock(clock.mutex);
    now = clock.now;
  }
  const double seconds = now ? now() : orb::TimeUtil::systemNow();
  return QString::fromStdString(orb::TimeUtil::getCurrentLocalTime(13, seconds));
}

// ---- saving one board

void DataMeetingViewController::saveWhiteBoardImageWithName(const QString& name, bool saveBoardButtonClicked,
                                                            bool isQuitDataMeeting) {
  using namespace dmvc_saving_local;
  saveLogLine(QStringLiteral("saveWhiteBoardImage"));
  if (!dataMeetingModel) return;
  enum class Mode { SaveButton, Leave, Delete };
  const Mode mode = saveBoardButtonClicked ? Mode::SaveButton : (isQuitDataMeeting ? Mode::Leave : Mode::Delete);

  // The board the mode names, pictured now, before the panel opens.
  std::string tabId;
  if (mode == Mode::Delete) {
    const std::optional<uint64_t> index = deleteIndexNow();
    const orb::BoardList boards = dataMeetingModel->boardsArray();
    if (!index || *index >= boards.size() || !boards[*index]) return;  // the board is gone
    tabId = boards[*index]->tabId;
  } else {
    const orb::BoardPtr current = dataMeetingModel->currentBoardData();
    if (!current) return;
    tabId = current->tabId;
  }
  std::vector<uint8_t> picture = renderTab(*this, tabId);
  if (picture.empty()) {
    // No hidden board for the tab: nothing can be written.
    saveLogLine(QStringLiteral("saveWhiteBoardImage:fail"));
    return;
  }

  NDFilePanel::Request request;
  request.kind = NDFilePanel::Kind::Save;
  request.objectName = QStringLiteral("whiteBoardSavePanel");
  request.suggestedName = name;
  request.nameFilters = {QStringLiteral("PNG (*.png)")};
  request.defaultSuffix = QStringLiteral("png");
  QWidget* host = dataMeetingWindow() != nullptr ? dataMeetingWindow() : window();
  QPointer<DataMeetingViewController> self(this);
  NDFilePanel::run(host, request, [self, mode, tabId, picture = std::move(picture)](std::optional<QString> chosen) {
    if (!chosen) {
      saveLogLine(QStringLiteral("saveWhiteBoardImage :Click cancle"));
      return;
    }
    const QString path = withPngSuffix(*chosen);
    saveLogLine(QStringLiteral("saveWhiteBoardImage:Click OK Choose files : %1").arg(path));
    if (!writeFileAtomically(path, picture)) {
      saveLogLine(QStringLiteral("saveWhiteBoardImage:fail"));
      return;
    }
    saveLogLine(QStringLiteral("saveWhiteBoardImage:success"));
    if (!self || !self->dataMeetingModel) return;
    switch (mode) {
      case Mode::SaveButton:
        self->dataMeetingModel->setBoardSaved(tabId, true);
        break;
      case Mode::Leave:
        // Its file is written: the board is saved (nothing asks to save it again).
        self->dataMeetingModel->setBoardSaved(tabId, true);
        self->quitDataMeetingWithQuitConf(false);
        showSavedNotice(path, meetingWindow());
        break;
      case Mode::Delete:
        // The list may have changed under the panel: only a board still there.
        if (const std::optional<uint64_t> index = self->deleteIndexNow()) {
          self->dataMeetingModel->deleteBoardByIndex(*index);
        }
        break;
    }
  });
}

// ---- saving all boards

void DataMeetingViewController::saveAllWhiteBoardImageWithIsInMeetingView(bool inMeetingView,
                                                                          bool dataMeetingButtonClicked,
                                                                          bool closeDataMeeting, bool endMeeting) {
  using namespace dmvc_saving_local;
  if (!dataMeetingModel) return;
  // The pictures first: the current board's afresh, the others' when they
  // have none yet (an empty board stays without one).
  if (const orb::BoardPtr current = dataMeetingModel->currentBoardData()) {
    dataMeetingModel->setBoardImageData(current->tabId, getWhiteBoardImageDataByTabId(current->tabId));
  }
  for (const auto& board : dataMeetingModel->boardsArray()) {
    if (board && board->imageData.empty()) {
      std::vector<uint8_t> picture = getWhiteBoardImageDataByTabId(board->tabId);
      if (!picture.empty()) dataMeetingModel->setBoardImageData(board->tabId, std::move(picture));
    }
  }

  NDFilePanel::Request request;
  request.kind = NDFilePanel::Kind::Folder;
  request.objectName = QStringLiteral("whiteBoardFolderPanel");
  request.acceptLabel = QStringLiteral("确定");
  // The panel stays on the window the user acted in.
  QWidget* host = inMeetingView ? meetingWindow() : dataMeetingWindow();
  if (host == nullptr) host = window();
  QPointer<DataMeetingViewController> self(this);
  NDFilePanel::run(
      host, request,
      [self, inMeetingView, dataMeetingButtonClicked, closeDataMeeting, endMeeting](std::optional<QString> chosen) {
        if (!chosen) {
          saveLogLine(QStringLiteral("saveAllWhiteBoardImage:Click cancle"));
          return;
        }
        const QString folder = *chosen;
        saveLogLine(QStringLiteral("saveAllWhiteBoardImage:Click OK Choose files : %1").arg(folder));
        if (!self || !self->dataMeetingModel) return;
        const std::shared_ptr<orb::DataMeetingModel> model = self->dataMeetingModel;

        // The files before the leave; a board is saved once its file is committed.
        const QString time = currentTimeStamp();
        int attempted = 0;
        int written = 0;
        for (const auto& board : model->boardsArray()) {
          if (!board || board->imageData.empty()) continue;
          ++attempted;
          const QString file = QDir(folder).filePath(whiteboardFileName(board->anonyId, time) + QStringLiteral(".png"));
          if (writeFileAtomically(file, board->imageData)) {
            ++written;
            model->setBoardSaved(board->tabId, true);
          } else {
            saveLogLine(QStringLiteral("saveAllWhiteBoardImage:fail %1").arg(file));
          }
        }

        // Then the leave. Its requests are asynchronous and need no board list:
        // the model still holds the boards while they run.
        MeetingViewController* meeting = MeetingViewController::shareInstance();
        const std::shared_ptr<orb::MeetingModel> meetingModel = meeting->meetingModel();
        QWidget* reference = nullptr;
        if (!inMeetingView) {
          self->quitDataMeetingWithQuitConf(false);
          reference = meetingWindow();
        } else if (dataMeetingButtonClicked) {
          if (closeDataMeeting) {
            // The data meeting ends for everybody.
            self->releaseDataMeetingFromWindow();
          } else {
            self->quitDataMeetingWithQuitConf(false);
          }
          reference = self->dataMeetingWindow();
        } else {
          if (meetingModel) {
            if (endMeeting) {
              meetingModel->endMeeting();
              meetingModel->releaseDataMeeting();
            } else {
              meetingModel->quitMeeting();
              meetingModel->quitDataMeetingWithQuitConf(true);
            }
          }
          meeting->forceQuitMeetingView();
          reference = mainWindow();
        }

        // A board whose file failed is still unsaved: the choice is not kept,
        // so the automatic save at the data conference's end still keeps it.
        if (written < attempted && (!inMeetingView || dataMeetingButtonClicked)) {
          saveLogLine(QStringLiteral("saveAllWhiteBoardImage: %1 of %2 boards not written, kept for the automatic save")
                          .arg(attempted - written)
                          .arg(attempted));
          meeting->isQuitDataMeeting = false;
        }

        // "Saved" only when every file was written; a failed file is said.
        const QString title = written == attempted ? kSavedTitle : written == 0 ? kNotSavedTitle : kPartlySavedTitle;
        showSavedNotice(folder, reference, title);
      });
}

}  // namespace orbui
