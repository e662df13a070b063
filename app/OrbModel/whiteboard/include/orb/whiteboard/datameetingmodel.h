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

 protected:
  explicit DataMeetingModel(Deps deps);
  void init();

 private:
  // ---- boards, rights, the element-file queue, event table (datameetingmodel.cpp, datameeting_boards.cpp)
  // ---- operation reports and the store (datameeting_store.cpp)
  // ---- local requests (datameeting_requests.cpp)
  // ---- pictures (datameeting_pictures.cpp)
  Deps deps_;
  mutable std::mutex boardCondition_;
};

}  // namespace orb
