// Board pictures, saving one board or all of them, and whether leaving now
// would lose unsaved boards.
//
// A board's picture is a render of its hidden per-tab container at the
// visible board's size, on white (the hidden boards take every operation of
// their tab, so no board is redrawn to be saved). The board switch, the
// single save and save-all record the board's paint on the main thread and
// render and encode it on the pictures' queue, so a large board never stalls
// the window; the files are written once the pictures are there. Files are
// written whole (0600) or not at all; a board counts as saved only once its
// file is there. The meeting's end records its boards in the same slices
// and hands the rest to a board save (boardsaves.h) on the same queue,
// which the page's end does not stop; the page's clear ends a recording
// still going at once.

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <span>

#include "base/ndfilepanel.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "orb/privatefile.h"
#include "orb/timeutil.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "wb/drawnpages.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardsurface.h"
#include "whiteboard/window/boardsaves.h"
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

// One serial queue for every board's picture: the answers come back in the
// order they were asked for.
const std::shared_ptr<mtc::platform::DispatchQueue>& picturesQueue() {
  static const std::shared_ptr<mtc::platform::DispatchQueue> queue =
      mtc::platform::DispatchQueue::serial("orb.whiteboard.pictures");
  return queue;
}

// The board saves under way.
struct BoardSavesCount {
  std::mutex mutex;
  std::condition_variable idle;
  int running = 0;
};
BoardSavesCount& boardSavesCount() {
  static BoardSavesCount count;
  return count;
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

struct DataMeetingViewController::TabPicture {
  std::string tabId;
  bool hasBoard = false;  // the tab has a hidden board
  bool wanted = false;    // something to picture (not an empty board asked as none)
  std::shared_ptr<wb::BoardRecording> recording;
  QSize size;
  uint64_t request = 0;
  std::vector<uint8_t> png;  // made on the queue
};

struct DataMeetingViewController::PictureBatch {
  std::vector<TabPicture> tabs;
  std::function<void(DataMeetingViewController&, PictureBatch&)> arrived;
  bool done = false;           // arrived on the main thread
  std::function<void()> then;  // run once it has
  // The recording in slices: the tab being recorded, its next path, the
  // canvas's generation when the last slice ended, the fresh starts.
  size_t tab = 0;
  size_t next = 0;
  uint64_t generation = 0;
  bool begun = false;
  int restarts = 0;
  // Recording only (recordBoardsLater): run once the boards are recorded,
  // in place of the rendering; atOnce: the rest in one go.
  std::function<void(PictureBatch&)> recorded;
  bool recordingEnded = false;
  bool atOnce = false;
};

namespace dmvc_saving_local {
// One slice of recording on the main thread, and the paths between looks at the clock.
constexpr std::chrono::milliseconds kSliceBudget{4};
constexpr size_t kSlicePaths = 256;
// A board changed under this many slices in a row is recorded at once.
constexpr int kMaxRestarts = 3;
}  // namespace dmvc_saving_local

DataMeetingViewController::TabPicture DataMeetingViewController::recordTabPicture(const std::string& tabId,
                                                                                  bool bringUpToDate,
                                                                                  bool emptyIsNone) {
  TabPicture picture;
  picture.tabId = tabId;
  wb::WhiteBoardView* view = perTabView(tabId);
  if (view == nullptr) return picture;
  picture.hasBoard = true;
  if (bringUpToDate && dataMeetingModel && tabId != dataMeetingModel->currentTabId()) {
    // As getWhiteBoardImageDataByTabId: a board not shown is brought up to
    // the model's page first.
    if (const std::optional<orb::OperationList> ops = dataMeetingModel->getCurrentPageOperationArrayByTabId(tabId)) {
      drawnPages_->drawAnew(*view, tabId, *ops);
      view->clearChosenOperation();
    }
  }
  picture.wanted = !(emptyIsNone && dmvc_saving_local::boardIsEmpty(*view));
  return picture;
}

bool DataMeetingViewController::recordPictureSlice(PictureBatch& batch) {
  using namespace dmvc_saving_local;
  const auto until = std::chrono::steady_clock::now() + kSliceBudget;
  while (batch.tab < batch.tabs.size()) {
    TabPicture& tab = batch.tabs[batch.tab];
    wb::WhiteBoardView* view = tab.wanted ? perTabView(tab.tabId) : nullptr;
    if (view == nullptr) {
      // Nothing to picture, or the board went meanwhile.
      tab.recording.reset();
      ++batch.tab;
      batch.begun = false;
      continue;
    }
    if (batch.begun) {
      // Between the slices only paths may have been added at the end;
      // anything else and the board is recorded afresh.
      const wb::CanvasDelta delta = view->canvasDeltaSince(batch.generation);
      if (delta.appendOnly) {
        batch.generation = delta.generation;
      } else {
        batch.begun = false;
        ++batch.restarts;
      }
    }
    if (!batch.begun) {
      tab.recording = std::make_shared<wb::BoardRecording>();
      tab.recording->reserve(view->pathCount() * 2 + 64);
      view->paintHead(*tab.recording);
      batch.next = 0;
      batch.generation = view->canvasDeltaSince(0).generation;
      batch.begun = true;
    }
    const bool atOnce = batch.atOnce || batch.restarts > kMaxRestarts;
    while (batch.next < view->pathCount()) {
      if (!atOnce && std::chrono::steady_clock::now() >= until) return false;
      const size_t end = std::min(view->pathCount(), batch.next + kSlicePaths);
      view->paintPathRange(*tab.recording, batch.next, end);
      batch.next = end;
    }
    view->paintTail(*tab.recording);
    tab.size = boardSize();
    ++batch.tab;
    batch.begun = false;
    batch.restarts = 0;
  }
  return true;
}

void DataMeetingViewController::continuePictures(const QPointer<DataMeetingViewController>& self,
                                                 const std::shared_ptr<PictureBatch>& batch) {
  if (!self || batch->recordingEnded) return;
  if (!self->recordPictureSlice(*batch)) {
    // The rest in the next turn of the main queue: the window answers meanwhile.
    mtc::platform::MainQueue::async([self, batch] { continuePictures(self, batch); });
    return;
  }
  if (batch->recorded) {
    self->endRecording(*batch);
    return;
  }
  dmvc_saving_local::picturesQueue()->async([self, batch] {
    for (TabPicture& tab : batch->tabs) {
      if (tab.recording && !tab.size.isEmpty()) {
        tab.png = wb::BoardSurface::renderPng(*tab.recording, tab.size.width(), tab.size.height(), 1, true);
      }
      tab.recording.reset();
    }
    mtc::platform::MainQueue::async([self, batch] {
      if (!self) return;
      if (batch->arrived) batch->arrived(*self, *batch);
      batch->done = true;
      if (batch->then) {
        std::function<void()> then = std::move(batch->then);
        batch->then = nullptr;
        then();
      }
    });
  });
}

std::shared_ptr<DataMeetingViewController::PictureBatch> DataMeetingViewController::renderPicturesLater(
    std::vector<TabPicture> tabs, std::function<void(DataMeetingViewController&, PictureBatch&)> arrived) {
  auto batch = std::make_shared<PictureBatch>();
  batch->tabs = std::move(tabs);
  batch->arrived = std::move(arrived);
  continuePictures(QPointer<DataMeetingViewController>(this), batch);
  return batch;
}

void DataMeetingViewController::recordBoardsLater(
    const std::vector<BoardToRecord>& boards,
    std::function<void(std::vector<std::shared_ptr<const wb::BoardRecording>>)> recorded) {
  auto batch = std::make_shared<PictureBatch>();
  for (const BoardToRecord& board : boards) {
    batch->tabs.push_back(recordTabPicture(board.tabId, board.bringUpToDate, board.emptyIsNone));
  }
  batch->recorded = [recorded = std::move(recorded)](PictureBatch& done) {
    std::vector<std::shared_ptr<const wb::BoardRecording>> recordings;
    for (TabPicture& tab : done.tabs) {
      // A board recorded whole has its size; one not wanted or gone has none.
      recordings.push_back(tab.size.isEmpty() ? nullptr : std::move(tab.recording));
      tab.recording.reset();
    }
    if (recorded) recorded(std::move(recordings));
  };
  pendingRecordings_.push_back(batch);
  continuePictures(QPointer<DataMeetingViewController>(this), batch);
}

void DataMeetingViewController::endRecording(PictureBatch& batch) {
  batch.recordingEnded = true;
  std::erase_if(pendingRecordings_, [&batch](const std::shared_ptr<PictureBatch>& b) { return b.get() == &batch; });
  std::function<void(PictureBatch&)> recorded = std::move(batch.recorded);
  batch.recorded = nullptr;
  if (recorded) recorded(batch);
}

void DataMeetingViewController::recordBoardsNow() {
  std::vector<std::shared_ptr<PictureBatch>> pending;
  pending.swap(pendingRecordings_);
  for (const std::shared_ptr<PictureBatch>& batch : pending) {
    if (batch->recordingEnded) continue;
    batch->atOnce = true;
    (void)recordPictureSlice(*batch);
    endRecording(*batch);
  }
}

std::vector<uint8_t> DataMeetingViewController::getCurrentWhiteBoardImageData() const {
  if (!dataMeetingModel) return {};
  const orb::BoardPtr current = dataMeetingModel->currentBoardData();
  if (!current) return {};
  return dmvc_saving_local::renderTab(*this, current->tabId);
}

void DataMeetingViewController::currentWhiteBoardImageDataLater(std::function<void(std::vector<uint8_t>)> done) {
  std::vector<TabPicture> tabs;
  if (dataMeetingModel) {
    if (const orb::BoardPtr current = dataMeetingModel->currentBoardData()) {
      tabs.push_back(recordTabPicture(current->tabId, false, false));
    }
  }
  renderPicturesLater(std::move(tabs), [done = std::move(done)](DataMeetingViewController&, PictureBatch& batch) {
    if (done) done(batch.tabs.empty() ? std::vector<uint8_t>{} : std::move(batch.tabs.front().png));
  });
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
      // The board as it is now, pictured on the queue; the picture is kept
      // unless a newer one was asked for meanwhile.
      TabPicture picture = recordTabPicture(tabId, true, true);
      picture.request = ++pictureRequestCount_;
      pictureRequests_[tabId] = picture.request;
      std::vector<TabPicture> tabs;
      tabs.push_back(std::move(picture));
      renderPicturesLater(std::move(tabs), [](DataMeetingViewController& page, PictureBatch& batch) {
        for (TabPicture& tab : batch.tabs) {
          const auto latest = page.pictureRequests_.find(tab.tabId);
          if (latest == page.pictureRequests_.end() || latest->second != tab.request) continue;
          page.pictureRequests_.erase(latest);
          if (page.dataMeetingModel) page.dataMeetingModel->setBoardImageData(tab.tabId, std::move(tab.png));
        }
      });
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
  // Recorded now, rendered on the queue while the panel is open.
  TabPicture recorded = recordTabPicture(tabId, false, false);
  if (!recorded.hasBoard || boardSize().isEmpty()) {
    // No hidden board for the tab: nothing can be written.
    saveLogLine(QStringLiteral("saveWhiteBoardImage:fail"));
    return;
  }
  std::vector<TabPicture> tabs;
  tabs.push_back(std::move(recorded));
  const std::shared_ptr<PictureBatch> picture = renderPicturesLater(std::move(tabs), nullptr);

  NDFilePanel::Request request;
  request.kind = NDFilePanel::Kind::Save;
  request.objectName = QStringLiteral("whiteBoardSavePanel");
  request.suggestedName = name;
  request.nameFilters = {QStringLiteral("PNG (*.png)")};
  request.defaultSuffix = QStringLiteral("png");
  QWidget* host = dataMeetingWindow() != nullptr ? dataMeetingWindow() : window();
  QPointer<DataMeetingViewController> self(this);
  NDFilePanel::run(host, request, [self, mode, tabId, picture](std::optional<QString> chosen) {
    if (!chosen) {
      saveLogLine(QStringLiteral("saveWhiteBoardImage :Click cancle"));
      return;
    }
    const QString path = withPngSuffix(*chosen);
    saveLogLine(QStringLiteral("saveWhiteBoardImage:Click OK Choose files : %1").arg(path));
    if (!self) return;
    if (!picture->done) {
      // The picture is still being made: the rest once it is there.
      picture->then = [self, mode, tabId, picture, path] {
        if (self) self->finishSingleSave(static_cast<int>(mode), tabId, picture->tabs.front().png, path);
      };
      return;
    }
    self->finishSingleSave(static_cast<int>(mode), tabId, picture->tabs.front().png, path);
  });
}

void DataMeetingViewController::finishSingleSave(int modeNumber, const std::string& tabId,
                                                 const std::vector<uint8_t>& picture, const QString& path) {
  using namespace dmvc_saving_local;
  enum class Mode { SaveButton, Leave, Delete };
  const Mode mode = static_cast<Mode>(modeNumber);
  if (!writeFileAtomically(path, picture)) {
    saveLogLine(QStringLiteral("saveWhiteBoardImage:fail"));
    return;
  }
  saveLogLine(QStringLiteral("saveWhiteBoardImage:success"));
  if (!dataMeetingModel) return;
  switch (mode) {
    case Mode::SaveButton:
      dataMeetingModel->setBoardSaved(tabId, true);
      break;
    case Mode::Leave:
      // Its file is written: the board is saved (nothing asks to save it
      // again).
      dataMeetingModel->setBoardSaved(tabId, true);
      quitDataMeetingWithQuitConf(false);
      showSavedNotice(path, meetingWindow());
      break;
    case Mode::Delete:
      // The list may have changed under the panel: only a board still there.
      if (const std::optional<uint64_t> index = deleteIndexNow()) {
        dataMeetingModel->deleteBoardByIndex(*index);
      }
      break;
  }
}

// ---- saving all boards

void DataMeetingViewController::saveAllWhiteBoardImageWithIsInMeetingView(bool inMeetingView,
                                                                          bool dataMeetingButtonClicked,
                                                                          bool closeDataMeeting, bool endMeeting) {
  using namespace dmvc_saving_local;
  if (!dataMeetingModel) return;
  // The pictures first: the current board's afresh, the others' when they
  // have none yet (an empty board stays without one). Recorded now, made on
  // the queue while the panel is open; the files wait for them. The queue
  // runs in order, so a board switch's picture asked for before is kept
  // before these too.
  std::vector<TabPicture> tabs;
  std::string currentTab;
  if (const orb::BoardPtr current = dataMeetingModel->currentBoardData()) {
    currentTab = current->tabId;
    tabs.push_back(recordTabPicture(currentTab, true, true));
  }
  for (const auto& board : dataMeetingModel->boardsArray()) {
    if (board && board->tabId != currentTab && board->imageData.empty()) {
      TabPicture picture = recordTabPicture(board->tabId, true, true);
      if (picture.wanted) tabs.push_back(std::move(picture));
    }
  }
  for (TabPicture& tab : tabs) {
    tab.request = ++pictureRequestCount_;
    pictureRequests_[tab.tabId] = tab.request;
  }
  const std::shared_ptr<PictureBatch> pictures =
      renderPicturesLater(std::move(tabs), [currentTab](DataMeetingViewController& page, PictureBatch& batch) {
        for (TabPicture& tab : batch.tabs) {
          const auto latest = page.pictureRequests_.find(tab.tabId);
          if (latest == page.pictureRequests_.end() || latest->second != tab.request) continue;
          page.pictureRequests_.erase(latest);
          if (!page.dataMeetingModel) continue;
          // The current board's picture is replaced even by none; another
          // board gets one only when it has something on it.
          if (tab.tabId == currentTab || !tab.png.empty()) {
            page.dataMeetingModel->setBoardImageData(tab.tabId, std::move(tab.png));
          }
        }
      });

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
      [self, pictures, inMeetingView, dataMeetingButtonClicked, closeDataMeeting,
       endMeeting](std::optional<QString> chosen) {
        if (!chosen) {
          saveLogLine(QStringLiteral("saveAllWhiteBoardImage:Click cancle"));
          return;
        }
        const QString folder = *chosen;
        saveLogLine(QStringLiteral("saveAllWhiteBoardImage:Click OK Choose files : %1").arg(folder));
        if (!self || !self->dataMeetingModel) return;
        auto write = [self, folder, inMeetingView, dataMeetingButtonClicked, closeDataMeeting, endMeeting] {
          if (self) self->finishSaveAll(folder, inMeetingView, dataMeetingButtonClicked, closeDataMeeting, endMeeting);
        };
        if (pictures->done) {
          write();
        } else {
          pictures->then = std::move(write);
        }
      });
}

void DataMeetingViewController::finishSaveAll(const QString& folder, bool inMeetingView, bool dataMeetingButtonClicked,
                                              bool closeDataMeeting, bool endMeeting) {
  using namespace dmvc_saving_local;
  if (!dataMeetingModel) return;
  const std::shared_ptr<orb::DataMeetingModel> model = dataMeetingModel;

  // The files before the leave; a board is saved once its file is
  // committed.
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
    quitDataMeetingWithQuitConf(false);
    reference = meetingWindow();
  } else if (dataMeetingButtonClicked) {
    if (closeDataMeeting) {
      // The data meeting ends for everybody.
      releaseDataMeetingFromWindow();
    } else {
      quitDataMeetingWithQuitConf(false);
    }
    reference = dataMeetingWindow();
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
    saveLogLine(QStringLiteral("saveAllWhiteBoardImage: %1 of %2 boards "
                               "not written, kept for the automatic save")
                    .arg(attempted - written)
                    .arg(attempted));
    meeting->isQuitDataMeeting = false;
  }

  // "Saved" only when every file was written; a failed file is said.
  const QString title = written == attempted ? kSavedTitle : written == 0 ? kNotSavedTitle : kPartlySavedTitle;
  showSavedNotice(folder, reference, title);
}

// ---- board saves that outlive the page

namespace boardsaves {

// One save, under way from its start until its work has returned or the
// queue let go of it without running it, whichever comes first.
class SaveTicket {
 public:
  SaveTicket() {
    auto& count = dmvc_saving_local::boardSavesCount();
    std::lock_guard<std::mutex> lock(count.mutex);
    ++count.running;
  }
  ~SaveTicket() { end(); }
  SaveTicket(const SaveTicket&) = delete;
  SaveTicket& operator=(const SaveTicket&) = delete;
  void end() {
    auto& count = dmvc_saving_local::boardSavesCount();
    {
      std::lock_guard<std::mutex> lock(count.mutex);
      if (ended_) return;
      ended_ = true;
      --count.running;
    }
    count.idle.notify_all();
  }

 private:
  bool ended_ = false;  // under the count's mutex
};

void run(std::function<void()> work) {
  auto ticket = std::make_shared<SaveTicket>();
  dmvc_saving_local::picturesQueue()->async([work = std::move(work), ticket] {
    if (work) work();
    ticket->end();
  });
}

std::shared_ptr<void> hold() { return std::make_shared<SaveTicket>(); }

int inProgress() {
  auto& count = dmvc_saving_local::boardSavesCount();
  std::lock_guard<std::mutex> lock(count.mutex);
  return count.running;
}

bool waitUntilDone(std::chrono::milliseconds bound) {
  auto& count = dmvc_saving_local::boardSavesCount();
  std::unique_lock<std::mutex> lock(count.mutex);
  return count.idle.wait_for(lock, bound, [&count] { return count.running == 0; });
}

}  // namespace boardsaves

}  // namespace orbui
