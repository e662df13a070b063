#pragma once
// DataMeetingModel: the model behind the whiteboard of a meeting's data
// conference. It keeps the conference's boards, the current board and page,
// a store of drawing operations per board and page, and the local user's
// operator right; it turns the whiteboard adapter's events into records and
// callbacks, and the view's gestures into the adapter's requests.
//
// Threads: events arrive on the adapter's serial queue and on concurrent
// queues; the view calls from the main thread. boardCondition_ (a plain
// mutex, never nested, never held while a callback or a request runs) guards
// the boards, the current board and the store. The view reads snapshots made
// under it; a record handed out is never changed again. Each callback is
// raised only when set, on the thread of the handler that raises it.
//
// What it needs is injected (DataMeetingModel::Deps): the 47 forwarders, the
// clock and the UUID source.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mtc/platform/notification.h"
#include "orb/orbmodel.h"
#include "orb/whiteboard/dcsforwarders.h"
#include "orb/whiteboard/whiteboardrecords.h"

struct TDCSOperContent_Api;

namespace orb {

class DataMeetingModel : public OrbModel, public std::enable_shared_from_this<DataMeetingModel> {
 public:
  using Note = mtc::platform::Notification;

  struct Deps {
    std::shared_ptr<DcsForwarders> forwarders;  // null: makeCtrlDcsForwarders()
    std::function<int64_t()> nowMs;             // null: the models' clock (orb::Clock)
    std::function<std::string()> newUuid;       // null: 36 upper-case characters from getrandom
  };

  // ---- callbacks (each optional; set before init, or from the main thread while no event runs)
  std::function<void(OperationPtr)> dataOperateBlock;
  std::function<void(bool full)> boardOperationsUpdateBlock;
  std::function<void(BoardPtr)> currentBoardInfoUpdateBlock;  // null: no current board
  std::function<void()> downloadFileFailedBlock;
  std::function<void()> downloadingImageBlock;  // declared; never raised
  std::function<void(bool all, bool added, const std::string& tabId)> boardsArrayUpdateBlock;
  std::function<void(int code)> applyOperationResultBlock;
  std::function<void(const std::string& tabId)> switchBoardSaveImageBlock;
  std::function<void(const std::string& e164, bool isOperator)> dcsOperatorStateChagedBlock;
  std::function<void(const std::string& tabId)> downloadElementOperFinishBlock;

  // Codes of applyOperationResultBlock.
  static constexpr int kOperatorGranted = 0;
  static constexpr int kOperatorRefused = 1;
  static constexpr int kOperatorLimit = 2;
  static constexpr int kOperatorFailed = 3;
  static constexpr int kOperatorRemovedTooOften = 4;
  static constexpr int kOperatorWithdrawn = 5;

  // Made shared; init() registers the 42 events.
  static std::shared_ptr<DataMeetingModel> create(Deps deps = {});
  ~DataMeetingModel() override;

  // ---- the view's calls (main thread)
  void initMeetingModel();
  void clearModel();
  void newBoard();
  void deleteBoardByIndex(uint64_t index);
  void deleteAllBoard();
  void switchBoardByIndex(uint64_t index);
  void dcsApplyOperate();
  // The stored list of that board's page (a snapshot), or nullopt when the tab is not in the store.
  [[nodiscard]] std::optional<OperationList> getCurrentPageOperationArrayByTabId(const std::string& tabId) const;

  // ---- local drawing requests (main thread; nothing is sent without a current board)
  void lineOperate(BoardPoint begin, BoardPoint end, const Affine& transform);
  void circleOperate(BoardPoint begin, BoardPoint end, const Affine& transform);
  void rectangleOperate(BoardPoint begin, BoardPoint end, const Affine& transform);
  void pencilOperate(std::span<const BoardPoint> points, const Affine& transform, const std::string& pencilEntityId,
                     bool finished);
  void colorPenOperate(std::span<const BoardPoint> points);
  void rectangleEraseOperate(BoardPoint begin, BoardPoint end, const Affine& transform);
  void regionEraseOperate(std::span<const BoardPoint> points, double width, double height, const Affine& transform,
                          const std::vector<std::string>& eraseGraphsIdArray,
                          const std::vector<std::shared_ptr<const CurveOperateData>>& eraseCreateGraphsArray);
  void fullScreenOperate(const Affine& transform);
  void dragPictureOperate(const std::string& entityId, const Affine& transform);
  void deletePictureOperate(const std::string& entityId);
  void clearScreenOperate();
  void undoOperate();
  void redoOperate();
  [[nodiscard]] bool judgeCanUndoOperate() const;
  // The view encodes the picture as PNG; point and size in board points.
  void insertPictureOperate(std::span<const uint8_t> png, BoardPoint point, double width, double height);
  // insertPictureOperate in three steps, for a caller that writes the file
  // off the main thread: the file named for the current board (main thread;
  // nothing without a current board or a folder), written (any thread: its
  // path, or empty), then inserted (main thread; nothing when the board is
  // no longer the current one).
  struct PictureFile {
    std::string tabId, meetingE164, account, entityId, fileName;
  };
  [[nodiscard]] std::optional<PictureFile> newPictureFile();
  [[nodiscard]] static std::string writePictureFile(const PictureFile& file, std::span<const uint8_t> png);
  void insertPictureFileOperate(const PictureFile& file, const std::string& path, BoardPoint point, double width,
                                double height);
  [[nodiscard]] static bool judgeImageExistWithImageFilePath(const std::string& path);

  // ---- conversions
  [[nodiscard]] static uint32_t valueFromColor(double red, double green, double blue, double alpha);
  [[nodiscard]] double translatePtToPx(double points) const;
  [[nodiscard]] double translatePxToPt(double pixels) const;

  // ---- snapshots (any thread)
  [[nodiscard]] BoardList boardsArray() const;
  [[nodiscard]] BoardPtr currentBoardData() const;
  [[nodiscard]] OperationList currentPageOperationArray() const;
  [[nodiscard]] bool isEnableOperate() const;
  [[nodiscard]] bool isDownloadElement() const;
  [[nodiscard]] std::string downloadPath() const;
  [[nodiscard]] std::string meetingE164() const;
  [[nodiscard]] uint32_t lineWidth() const;
  void setLineWidth(uint32_t width);
  [[nodiscard]] uint32_t lineColor() const;  // 0xAARRGGBB, white at first
  void setLineColor(uint32_t argb);
  // The data conference's meeting name ("" before initMeetingModel).
  [[nodiscard]] std::string meetingName() const;
  // The user's own operation in progress (none: null).
  [[nodiscard]] OperationPtr localOperateData() const;

  // ---- the view's marks on a board (false when no board has that tab id)
  bool setBoardSaved(const std::string& tabId, bool saved);
  bool setBoardImageData(const std::string& tabId, std::vector<uint8_t> png);

 protected:
  explicit DataMeetingModel(Deps deps);
  void init();

 public:
  // The state under boardCondition_ (opaque here; src/datameeting_private.h).
  struct Store;

  // ---- shared by the report handlers (datameeting_store.cpp)
  //
  // Fills the record's header fields from the report's header; true when the
  // report is a replayed element of a board's element file (the header's
  // cached-element flag).
  bool translateOperContent(const TDCSOperContent_Api& content, BaseOperateData& out) const;
  // Files the record (it is not changed by anyone after this call) in the
  // store by the merge rules and keeps its message sequence; true when the
  // view should draw it now. *isSaved (when given) is false when the store
  // refused it (a page's 1000th picture) or when it is a picture deletion.
  // A replayed record already filed is skipped (false, isSaved true); a
  // replayed one is filed before the live ones of later sequence.
  bool saveOperation(std::shared_ptr<BaseOperateData> op, bool replayed, bool* isSaved = nullptr);
  // The current board's tab id ("" without one) and page.
  [[nodiscard]] std::string currentTabId() const;
  // The signed-in user's E164.
  [[nodiscard]] static std::string loginE164();
  // A new entity id (36 upper-case characters).
  [[nodiscard]] std::string newUuid() const;
  // Logs the line to the console and the terminal log.
  static void logLine(const std::string& text);

 private:
  // ---- boards, rights, the element-file queue, event table (datameetingmodel.cpp, datameeting_boards.cpp,
  // datameeting_events.cpp)
  using Handler = void (DataMeetingModel::*)(const Note&);
  struct ObservedEvent {
    uint32_t id;
    Handler handler;
  };
  static const std::vector<ObservedEvent>& observedEvents();
  std::weak_ptr<DataMeetingModel> weakSelf();

  void dcsApplyOperResponse(const Note& note);       // 8045
  void dcsNewWhiteBoardResponse(const Note& note);   // 8048
  void dcsDelWhiteBoardResponse(const Note& note);   // 8049
  void dcsGetAllWhiteBoard(const Note& note);        // 8051
  void dcsNewWhiteBoardNotify(const Note& note);     // 8062
  void dcsDelWhiteBoardNotify(const Note& note);     // 8063
  void dcsDelAllWhiteBoardNotify(const Note& note);  // 8064
  void dcsSwitchBoard(const Note& note);             // 8111
  void dcsAddOperatorNotify(const Note& note);       // 8112
  void dcsDelOperatorNotify(const Note& note);       // 8113
  void dcsCurrentWhiteBoard(const Note& note);       // 8114
  void dcsElementOperBegin(const Note& note);        // 8123
  void dcsElementOperFinish(const Note& note);       // 8124
  void dcsRejectOperNotify(const Note& note);        // 8125
  // 8122: an element file's end is handled here, a picture's goes on to dcsDownloadFile.
  void dcsDownloadFileEvent(const Note& note);
  void elementFileDownloaded(bool success, const std::string& tabId);
  void operatorsChanged(const Note& note, bool added);
  void downloadBoardOperations(const std::string& elementUrl, const std::string& tabId);
  // Asks for the board's element file now, or (while another replay runs) puts it at the queue's head.
  void requestElementFile(const std::string& elementUrl, const std::string& tabId);
  // The board's replay ended: the live reports held back are filed by sequence.
  void finishReplay(const std::string& tabId, bool success);

  // ---- operation reports and the store (datameeting_store.cpp)
  void dcsLineOperationInfo(const Note& note);       // 8065
  void dcsCircleOperationInfo(const Note& note);     // 8066
  void dcsRectangleOperationInfo(const Note& note);  // 8067
  void dcsPencilOperationInfo(const Note& note);     // 8068
  void dcsColorPenOperationInfo(const Note& note);   // 8069
  void dcsAddSubPageInfo(const Note& note);          // 8071
  void dcsEraseOperationInfo(const Note& note);      // 8072
  void dcsZoomOperationInfo(const Note& note);       // 8073
  void dcsUndoOperation(const Note& note);           // 8074
  void dcsRedoOperation(const Note& note);           // 8075
  void dcsRotateLeftOperation(const Note& note);     // 8076
  void dcsRotateRightOperation(const Note& note);    // 8077
  void dcsClearScreenOperation(const Note& note);    // 8078
  void dcsScrollScreenOperation(const Note& note);   // 8079
  void dcsFullScreenOperation(const Note& note);     // 8080
  void dcsReginEraseOperation(const Note& note);     // 8082
  void dcsZoomPictureOperation(const Note& note);    // 8084
  void dcsRotatePictureOperation(const Note& note);  // 8085
  void dcsDragPictureOperation(const Note& note);    // 8086
  void dcsDelPictureOperation(const Note& note);     // 8087
  // saveOperation, with what the view is to draw of the record (a merged pencil segment as far as it was kept).
  bool fileOperation(std::shared_ptr<BaseOperateData> op, bool replayed, bool* isSaved, OperationPtr* toDraw);
  [[nodiscard]] double screenScale() const;
  // Files the record and hands it to the view when it is to be drawn (and, with notSelf, not sent from here).
  void fileAndDraw(std::shared_ptr<BaseOperateData> op, bool replayed, bool notSelf = false);
  // Tells the view to redraw the current page (no lock held).
  void raiseBoardOperationsUpdate();
  // Runs fn on the current board's record under the lock (a new snapshot when fn returns true); false
  // without a current board.
  bool updateCurrentBoardCounters(const std::function<bool(BoardInfoData&)>& fn);
  // Runs mark on the listed board of the tab and on the current record of that tab.
  bool markBoard(const std::string& tabId, const std::function<void(BoardInfoData&)>& mark);

  // ---- local requests (datameeting_requests.cpp)
  // The header of a request on the current board (zero-filled, then the
  // meeting and the tab); false, logged under `what`, without a current board.
  bool fillRequestHeader(TDCSOperReq_Api& header, std::string& tabId, const char* what) const;
  // The inverse of the view's transform; nullopt (logged) when it has none.
  static std::optional<Affine> requestInverse(const Affine& transform, const char* what);
  template <class Info, class Shape>
  void sendShape(BoardPoint begin, BoardPoint end, const Affine& transform, Shape Info::*shape,
                 uint32_t (DcsForwarders::*request)(const TDCSOperReq_Api*, const Info*), const char* what);
  void sendUndoRedo(const std::string& tabId,
                    uint32_t (DcsForwarders::*request)(const TDCSOperReq_Api*, const TDCSWbTabPageIdInfo_Api*));

  // ---- pictures (datameeting_pictures.cpp)
  // The download address of a picture asked for (8070, 8083).
  void requestDownloadAddress(const std::string& confE164, const std::string& tabId, uint32_t page,
                              const std::string& entityId);
  // 8117 and 8118: the file asked for at <downloadPath>/<the entity's file name>.
  void downloadImageFromAddress(const Note& note);
  // Under boardCondition_: the files of this terminal's pictures by entity id,
  // and the path each download was asked for by entity id.
  std::map<std::string, std::string> insertImageDictionary_;
  std::map<std::string, std::string> askedDownloadPaths_;
  void dcsImageOperationInfo(const Note& note);      // 8070
  void dcsInsertPictureOperation(const Note& note);  // 8083
  void dcsDownloadImageResponse(const Note& note);   // 8117
  void dcsDownloadImageNotify(const Note& note);     // 8118
  void dcsUploadImageNotify(const Note& note);       // 8119
  void dcsUploadImageResponse(const Note& note);     // 8120
  void dcsUploadFileNotify(const Note& note);        // 8121
  void dcsDownloadFile(const Note& note);            // 8122, a picture's file (not an element file)
  // Empties the pictures' state (clearModel, boardCondition_ held).
  void clearPicturesLocked();

  // ---- state
  Deps deps_;
  mutable std::mutex boardCondition_;
  std::unique_ptr<Store> store_;  // under boardCondition_
};

}  // namespace orb
