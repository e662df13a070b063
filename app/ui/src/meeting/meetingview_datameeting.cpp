// The data conference from the meeting window: the start, end and leave
// prompts, the save prompt before leaving, the saves of the boards (one
// through the save panel, all of them automatically into the whiteboard
// folder), the saved notice and the data-conference window's close.
//
// The choice flag (isQuitDataMeeting) is set where a release or a leave is
// sent, never when a save panel merely opens: a cancelled panel leaves the
// data conference running and its later end still saves the boards.
//
// The automatic save records the boards' paint on the main thread (a few
// pointers a stroke) and hands the pictures' rendering and encoding and the
// files to a board save on the pictures' queue (whiteboard/window/boardsaves.h):
// the data conference's page is cleared right after, and the save goes on
// without it; the marks and the notice come back on the main queue.
#include <QColorDialog>
#include <QFileInfo>
#include <QPointer>
#include <span>
#include <string>
#include <vector>

#include "base/ndalertviewcontroller.h"
#include "base/ndfilepanel.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/datafolders.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/privatefile.h"
#include "orb/safename.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "wbqt/boardsurface.h"
#include "whiteboard/window/boardsaves.h"
#include "whiteboard/window/datameeingwindowcontroller.h"
#include "whiteboard/window/datameetingviewcontroller.h"
#include "whiteboard/window/whiteboardalerts.h"

namespace orbui {

namespace meetingview_datameeting_local {

// The longest meeting name that names a folder of an automatic save.
constexpr size_t kDataMeetingFolderNameBytes = 64;

QString dataMeetingSaveTitle() { return QStringLiteral("电子白板已保存"); }

// One board of an automatic save: the picture it has, or its paint recorded
// to be pictured off the main thread.
struct ClosingBoard {
  std::string tabId;
  uint32_t anonyId = 0;
  std::string fileName;
  std::vector<uint8_t> png;
  std::shared_ptr<const wb::BoardRecording> recording;
  bool keepPicture = false;  // the picture becomes the board's own (the current board's)
  bool last = false;         // the list's last board: the notice names its file
  std::string path;          // where its file was written (empty: not written)
};

struct ClosingSave {
  std::shared_ptr<orb::DataMeetingModel> model;
  std::string folder;
  QSize size;
  bool single = false;  // one board: its picture is its own only once written
  std::vector<ClosingBoard> boards;
};

// Off the main thread: each picture made from its recording, each file written.
void writeClosingSave(ClosingSave& save) {
  for (ClosingBoard& board : save.boards) {
    if (board.recording != nullptr) {
      board.png = wb::BoardSurface::renderPng(*board.recording, save.size.width(), save.size.height(), 1, true);
      board.recording.reset();
    }
    if (board.png.empty()) continue;
    board.path = orb::DataFolders::saveWhiteboardData(board.png, board.fileName, save.folder);
  }
}

// Back on the main thread: the current board keeps its picture, each board
// written is saved, and the notice names the last board's file (while the
// meeting view is there).
void finishClosingSave(const ClosingSave& save, MeetingViewController* meeting) {
  for (const ClosingBoard& board : save.boards) {
    // One board: its picture is its own only once its file is there.
    if (board.keepPicture && !board.png.empty() && (!save.single || !board.path.empty())) {
      save.model->setBoardImageData(board.tabId, board.png);
    }
    if (board.png.empty()) continue;
    if (board.path.empty()) {
      meetingLog(QStringLiteral("saveWhiteBoardImageByCloseMeeting: board %1 not saved").arg(board.anonyId));
      continue;
    }
    save.model->setBoardSaved(board.tabId, true);
    if (board.last && meeting != nullptr) {
      meeting->showSaveWhiteBoardFilePathAlertViewWithFilePath(QString::fromStdString(board.path));
    }
  }
}

}  // namespace meetingview_datameeting_local

namespace mvdm = meetingview_datameeting_local;

// ---- placing the prompts

QWidget* MeetingViewController::placeDataMeetingPrompt(QWidget* prompt, int width, int height) {
  const bool sharing = meetingModel_->meetingDetailData()->isSharing() && meetingSharingViewController != nullptr;
  if (!sharing) return this;
  // The sharing bar's view holds it, at the main screen's centre.
  const QRect screen = mainScreenFrame();
  if (prompt != nullptr) {
    prompt->setGeometry((screen.width() - width) / 2, (screen.height() - height) / 2, width, height);
    prompt->raise();
  }
  return meetingSharingViewController.data();
}

// ---- starting, ending, leaving

void MeetingViewController::createDataMeeting() {
  meetingLog(QStringLiteral("createDataMeeting"));
  auto* alert = OrbViewController::shareInstance<NDAlertViewController>();
  const bool sharing = meetingModel_->meetingDetailData()->isSharing() && meetingSharingViewController != nullptr;
  QWidget* host = sharing ? static_cast<QWidget*>(meetingSharingViewController.data()) : this;
  alert->showInView(host);
  placeDataMeetingPrompt(alert, NDAlertViewController::kPanelWidth, NDAlertViewController::kPanelHeight);
  if (!sharing) setMeetingViewWindowIsEnable(false);
  QPointer<MeetingViewController> self(this);
  alert->initWithAlertTitleString(QStringLiteral("是否开启数据协作"), QStringLiteral("确定"), QStringLiteral("取消"),
                                  [self] {
                                    if (self == nullptr) return;
                                    meetingLog(QStringLiteral("createDataMeeting confirm"));
                                    // The page's model observes the conference before the join is
                                    // sent: the conference names its current board right after it.
                                    (void)DataMeetingViewController::shareInstance();
                                    self->meetingModel()->joinDataMeeting();
                                  });
}

void MeetingViewController::endDataMeeting() {
  meetingLog(QStringLiteral("endDataMeeting"));
  if (!meetingModel_->meetingDetailData()->isManager()) return;
  auto* alert = ManagerExitDataMeetingAlertViewController::shareInstance();
  const bool sharing = meetingModel_->meetingDetailData()->isSharing() && meetingSharingViewController != nullptr;
  alert->showInView(sharing ? static_cast<QWidget*>(meetingSharingViewController.data()) : this);
  placeDataMeetingPrompt(alert, ManagerExitDataMeetingAlertViewController::kWidth,
                         ManagerExitDataMeetingAlertViewController::kHeight);
  QPointer<MeetingViewController> self(this);
  alert->initEndDataMeetingButtonTitle(QStringLiteral("结束协作"), [self] {
    if (self != nullptr) self->endOrLeaveDataMeeting(true);
  });
  alert->initExitDataMeetingButtonTitle(QStringLiteral("退出协作"), [self] {
    if (self != nullptr) self->endOrLeaveDataMeeting(false);
  });
}

void MeetingViewController::exitDataMeeting() {
  meetingLog(QStringLiteral("exitDataMeeting"));
  auto* alert = OrbViewController::shareInstance<NDAlertViewController>();
  const bool sharing = meetingModel_->meetingDetailData()->isSharing() && meetingSharingViewController != nullptr;
  alert->showInView(sharing ? static_cast<QWidget*>(meetingSharingViewController.data()) : this);
  placeDataMeetingPrompt(alert, NDAlertViewController::kPanelWidth, NDAlertViewController::kPanelHeight);
  QPointer<MeetingViewController> self(this);
  alert->initWithAlertTitleString(QStringLiteral("您确定退出数据协作吗？"), QStringLiteral("确定"),
                                  QStringLiteral("取消"), [self] {
                                    if (self != nullptr) self->endOrLeaveDataMeeting(false);
                                  });
}

void MeetingViewController::sendDataMeetingLeave(bool release, bool quitConf) {
  const bool joined = meetingModel_->meetingDetailData()->isDataMeetingJoined();
  if (release) {
    meetingModel_->releaseDataMeeting();
  } else {
    meetingModel_->quitDataMeetingWithQuitConf(quitConf);
  }
  // Nothing went out without a joined data conference: no choice to keep.
  if (joined) isQuitDataMeeting = true;
}

void MeetingViewController::endOrLeaveDataMeeting(bool end) {
  meetingLog(QStringLiteral("endOrLeaveDataMeeting end = %1").arg(end ? 1 : 0));
  DataMeetingViewController* page = DataMeetingViewController::shareInstance();
  if (!page->isShowSaveWhiteBoardView()) {
    sendDataMeetingLeave(end);
    return;
  }
  auto* prompt = SaveDataMeetingAlertViewController::shareInstance();
  prompt->showInView(this);
  const orb::BoardList boards = page->dataMeetingModel->boardsArray();
  if (prompt->titleLabel != nullptr) {
    prompt->titleLabel->setText(SaveDataMeetingAlertViewController::saveQuestion(
        boards.size(), boards.size() == 1 ? boards.front()->anonyId : 0));
  }
  QPointer<MeetingViewController> self(this);
  QPointer<DataMeetingViewController> weakPage(page);
  prompt->initSaveButtonTitle(QStringLiteral("保存"), [self, weakPage, end] {
    if (self == nullptr || weakPage == nullptr) return;
    // The boards now, not when the prompt opened.
    const orb::BoardList now = weakPage->dataMeetingModel->boardsArray();
    if (now.size() == 1) {
      const QString name = DataMeetingViewController::whiteboardFileName(now.front()->anonyId,
                                                                         DataMeetingViewController::currentTimeStamp());
      self->saveWhiteBoardImageWithName(name, true, end, false);
    } else {
      // The folder panel's flow sends the release or the leave itself once
      // the files are written, and marks the choice then.
      weakPage->saveAllWhiteBoardImageWithIsInMeetingView(true, true, end, false);
    }
  });
  prompt->initDonotSaveButtonTitle(QStringLiteral("不保存"), [self, end] {
    if (self != nullptr) self->sendDataMeetingLeave(end);
  });
}

// ---- saving one board through the save panel

void MeetingViewController::saveWhiteBoardImageWithName(const QString& name, bool dataMeetingButtonClicked,
                                                        bool closeDataMeeting, bool endMeeting) {
  (void)dataMeetingButtonClicked;
  (void)endMeeting;
  meetingLog(QStringLiteral("saveWhiteBoardImage"));
  DataMeetingViewController* page = DataMeetingViewController::shareInstance();
  // The picture of the board as it is now, made off the main thread while
  // the panel is open; the file is written once it is there.
  struct Picture {
    bool made = false;
    std::vector<uint8_t> png;
    std::function<void()> then;
  };
  auto picture = std::make_shared<Picture>();
  page->currentWhiteBoardImageDataLater([picture](std::vector<uint8_t> png) {
    picture->png = std::move(png);
    picture->made = true;
    if (picture->then) {
      std::function<void()> then = std::move(picture->then);
      picture->then = nullptr;
      then();
    }
  });
  const orb::BoardPtr current = page->dataMeetingModel->currentBoardData();
  const std::string tabId = current != nullptr ? current->tabId : std::string();
  NDFilePanel::Request request;
  request.kind = NDFilePanel::Kind::Save;
  request.objectName = QStringLiteral("whiteBoardSavePanel");
  request.suggestedName = name;
  request.nameFilters = QStringList{QStringLiteral("PNG (*.png)")};
  request.defaultSuffix = QStringLiteral("png");
  QPointer<MeetingViewController> self(this);
  QWidget* parent = meetingWindow() != nullptr ? meetingWindow() : static_cast<QWidget*>(this);
  NDFilePanel::run(parent, request, [self, picture, tabId, closeDataMeeting](std::optional<QString> path) {
    if (self == nullptr) return;
    if (!path) {
      meetingLog(QStringLiteral("saveWhiteBoardImage :Click cancle"));
      return;
    }
    meetingLog(QStringLiteral("saveWhiteBoardImage:Click OK Choose files : %1").arg(*path));
    auto write = [self, picture, tabId, closeDataMeeting, chosen = *path] {
      if (self != nullptr) self->writeWhiteBoardImage(chosen, picture->png, tabId, closeDataMeeting);
    };
    if (picture->made) {
      write();
    } else {
      picture->then = std::move(write);
    }
  });
}

void MeetingViewController::writeWhiteBoardImage(const QString& path, const std::vector<uint8_t>& image,
                                                 const std::string& tabId, bool closeDataMeeting) {
  // The board's picture is readable by the user alone.
  const std::string file = QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
  const bool written = !image.empty() && orb::WritePrivateFileAtomically(file, std::span<const uint8_t>(image));
  if (!written) {
    meetingLog(QStringLiteral("saveWhiteBoardImage:fail"));
    return;
  }
  meetingLog(QStringLiteral("saveWhiteBoardImage:success"));
  // Saved only now that the file is there.
  DataMeetingViewController* page = OrbViewController::registeredInstance<DataMeetingViewController>();
  if (page != nullptr && page->dataMeetingModel && !tabId.empty()) page->dataMeetingModel->setBoardSaved(tabId, true);
  SaveWhiteBoardFilePathAlertViewController::shareInstance()->initAlertViewWithTitleString(
      mvdm::dataMeetingSaveTitle(), path);
  sendDataMeetingLeave(closeDataMeeting);
  SaveWhiteBoardFilePathAlertWindowController::shareInstance()->showCenteredOver(meetingWindow(), false);
}

// ---- saving automatically

std::string MeetingViewController::whiteboardFolderName(const std::string& meetingName, const std::string& stamp) {
  // The name is the server's text: one plain component or nothing of it.
  const bool usable = meetingName.size() <= mvdm::kDataMeetingFolderNameBytes && orb::IsSafeName(meetingName) &&
                      orb::IsValidUtf8(meetingName);
  return (usable ? meetingName : std::string("whiteboard")) + stamp;
}

void MeetingViewController::saveWhiteBoardImageByCloseMeeting(std::function<void()> thenClose) {
  meetingLog(QStringLiteral("saveWhiteBoardImageByCloseMeeting"));
  DataMeetingViewController* page = OrbViewController::registeredInstance<DataMeetingViewController>();
  if (page == nullptr || !page->isShowSaveWhiteBoardView()) {
    if (thenClose) thenClose();
    return;
  }
  auto save = std::make_shared<mvdm::ClosingSave>();
  save->model = page->dataMeetingModel;
  const QString stamp = DataMeetingViewController::currentTimeStamp();
  save->folder = whiteboardFolderName(save->model->meetingName(), stamp.toStdString());
  save->size = page->boardSize();
  const orb::BoardList boards = save->model->boardsArray();
  const orb::BoardPtr current = save->model->currentBoardData();
  save->single = boards.size() == 1;
  // What each board's file holds: the current board as it is now (whatever
  // is on it; one board: always), another board's picture, or, without one,
  // the board brought up to its page (an empty one has none).
  std::vector<DataMeetingViewController::BoardToRecord> toRecord;
  std::vector<size_t> recordedBoard;  // the board of each recording
  for (size_t i = 0; i < boards.size(); ++i) {
    const orb::BoardPtr& board = boards[i];
    mvdm::ClosingBoard closing;
    closing.tabId = board->tabId;
    closing.anonyId = board->anonyId;
    closing.fileName = DataMeetingViewController::whiteboardFileName(board->anonyId, stamp).toStdString() + ".png";
    closing.last = i + 1 == boards.size();
    const bool isCurrent = current != nullptr && board->tabId == current->tabId;
    if (save->single || isCurrent) {
      closing.keepPicture = true;
      if (current != nullptr) toRecord.push_back({current->tabId, false, false});
      if (current != nullptr) recordedBoard.push_back(save->boards.size());
      // The current board without a recording falls back to its picture,
      // or to its page, as another board.
      closing.png = save->single ? std::vector<uint8_t>{} : board->imageData;
    } else if (!board->imageData.empty()) {
      closing.png = board->imageData;
    } else {
      toRecord.push_back({board->tabId, true, true});
      recordedBoard.push_back(save->boards.size());
    }
    save->boards.push_back(std::move(closing));
  }
  // The boards recorded a slice a turn; the rendering, the encoding and the
  // files then go on the pictures' queue, and the data conference's page may
  // be cleared (the clear ends a recording still going at once).
  struct Close {
    std::function<void()> then;
    bool deferred = false;  // recorded after the call returned
    bool recorded = false;
  };
  auto close = std::make_shared<Close>();
  close->then = std::move(thenClose);
  QPointer<MeetingViewController> self(this);
  // Under way from now: the application's end waits for it.
  std::shared_ptr<void> underWay = boardsaves::hold();
  page->recordBoardsLater(
      toRecord, [save, self, close, recordedBoard,
                 underWay](std::vector<std::shared_ptr<const wb::BoardRecording>> recordings) mutable {
        for (size_t k = 0; k < recordings.size() && k < recordedBoard.size(); ++k) {
          mvdm::ClosingBoard& board = save->boards[recordedBoard[k]];
          board.recording = std::move(recordings[k]);
          if (board.recording != nullptr) {
            board.png.clear();
          } else if (board.keepPicture) {
            // The current board could not be recorded: as before, not its own.
            board.keepPicture = false;
          }
        }
        std::erase_if(save->boards, [](const mvdm::ClosingBoard& b) { return b.recording == nullptr && b.png.empty(); });
        if (!save->boards.empty()) {
          boardsaves::run([save, self] {
            mvdm::writeClosingSave(*save);
            mtc::platform::MainQueue::async([save, self] { mvdm::finishClosingSave(*save, self.data()); });
          });
        }
        underWay.reset();
        close->recorded = true;
        // Never within the clear that ended the recording.
        if (close->deferred && close->then) mtc::platform::MainQueue::async(std::move(close->then));
      });
  close->deferred = true;
  if (close->recorded && close->then) close->then();
}

void MeetingViewController::showSaveWhiteBoardFilePathAlertViewWithFilePath(const QString& path) {
  if (path.isEmpty()) return;
  SaveWhiteBoardFilePathAlertViewController::shareInstance()->initAlertViewWithTitleString(mvdm::dataMeetingSaveTitle(),
                                                                                           path);
  QWidget* mainWindow = OrbMacWindowController::registeredInstance<MasterWindowController>();
  if (mainWindow == nullptr) mainWindow = meetingWindow();
  SaveWhiteBoardFilePathAlertWindowController::shareInstance()->showCenteredOver(mainWindow);
}

// ---- the end of a data conference

void MeetingViewController::saveWhiteBoardImageWhenQuitDataMeeting() {
  meetingLog(QStringLiteral("saveWhiteBoardImageWhenQuitDataMeeting"));
  if (auto* window = OrbMacWindowController::registeredInstance<DataMeeingWindowController>()) window->orderBack();
  QPointer<MeetingViewController> self(this);
  afterDelay(300, [self] {
    if (self == nullptr) return;
    const bool save = !self->isQuitDataMeeting;
    self->isQuitDataMeeting = false;
    // The window closes once the boards are recorded.
    auto close = [self] {
      if (self != nullptr) self->deallocDataMeetingView();
    };
    if (save) {
      self->saveWhiteBoardImageByCloseMeeting(close);
    } else {
      close();
    }
  });
}

void MeetingViewController::deallocDataMeetingView() {
  meetingLog(QStringLiteral("deallocDataMeetingView"));
  if (auto* window = OrbMacWindowController::registeredInstance<DataMeeingWindowController>()) window->closeWindow();
  if (auto* page = OrbViewController::registeredInstance<DataMeetingViewController>()) {
    page->clearViewController();
    if (page->colorPanel != nullptr) page->colorPanel->close();
  }
}

}  // namespace orbui
