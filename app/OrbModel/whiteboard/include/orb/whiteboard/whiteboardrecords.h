#pragma once
// The whiteboard's records: one per drawing operation, and the board (tab).
// The model makes and fills a record on the thread that handles its event,
// files it under its lock and then hands it out as a pointer to const: a
// record handed out is never changed again (a merge of pencil pieces files
// a new record in the old one's place), so the views read them on any
// thread without a lock.
//
// Coordinates are board points (y grows downward); colours 0xAARRGGBB.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orb/whiteboard/boardgeometry.h"

namespace orb {

// ---- point lists

// An immutable list of points that shares its storage with the longer lists
// made from it by appended(): appending to the longest list of a storage
// writes past every shorter list's end (which never reads there), so a merge
// costs the appended points only, and a list handed out stays what it was.
// appended() is called by one writer at a time (the model, under its lock).
class PointList {
 public:
  PointList() = default;
  explicit PointList(std::vector<BoardPoint> points) { *this = PointList().appended(points.data(), points.size()); }

  [[nodiscard]] size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  [[nodiscard]] const BoardPoint* data() const { return store_ ? store_->points.get() : nullptr; }
  [[nodiscard]] const BoardPoint* begin() const { return data(); }
  [[nodiscard]] const BoardPoint* end() const { return data() + count_; }
  [[nodiscard]] const BoardPoint& operator[](size_t i) const { return data()[i]; }
  [[nodiscard]] const BoardPoint& front() const { return data()[0]; }
  [[nodiscard]] const BoardPoint& back() const { return data()[count_ - 1]; }
  [[nodiscard]] std::vector<BoardPoint> toVector() const { return std::vector<BoardPoint>(begin(), end()); }

  // This list followed by points[0, n).
  [[nodiscard]] PointList appended(const BoardPoint* points, size_t n) const {
    if (n == 0) return *this;
    if (store_ && store_->used.load(std::memory_order_acquire) == count_ && count_ + n <= store_->capacity) {
      for (size_t i = 0; i < n; ++i) store_->points[count_ + i] = points[i];
      store_->used.store(count_ + n, std::memory_order_release);
      return PointList(store_, count_ + n);
    }
    const size_t capacity = std::max<size_t>(64, 2 * (count_ + n));
    auto store = std::make_shared<Store>(capacity);
    for (size_t i = 0; i < count_; ++i) store->points[i] = data()[i];
    for (size_t i = 0; i < n; ++i) store->points[count_ + i] = points[i];
    store->used.store(count_ + n, std::memory_order_release);
    return PointList(std::move(store), count_ + n);
  }
  [[nodiscard]] PointList appended(const PointList& more) const { return appended(more.data(), more.size()); }

 private:
  struct Store {
    explicit Store(size_t cap) : points(new BoardPoint[cap]), capacity(cap) {}
    std::unique_ptr<BoardPoint[]> points;
    size_t capacity;
    std::atomic<size_t> used{0};
  };
  PointList(std::shared_ptr<Store> store, size_t count) : store_(std::move(store)), count_(count) {}

  std::shared_ptr<Store> store_;
  size_t count_ = 0;
};

// ---- operation codes

enum WbOperateType : int32_t {
  kWbLine = 0,
  kWbCircle = 1,
  kWbRectangle = 2,
  kWbPencil = 3,  // also every remaining piece of a stroke cut by a region erase
  kWbColorPen = 4,
  kWbRectangleErase = 6,
  kWbRegionErase = 7,
  kWbUndo = 8,
  kWbRedo = 9,
  kWbClearScreen = 10,
  kWbMatrixScreen = 11,  // whole-board transform
  kWbPicture = 12,
  kWbZoom = 13,
  kWbAddSubPage = 14,
  kWbRotateLeft = 15,
  kWbRotateRight = 16,
  kWbScroll = 17,
  kWbPictureDownloaded = 18,
  kWbPictureMatrix = 19,
  kWbPictureDelete = 20,
};

// ---- operation records

struct BaseOperateData {
  virtual ~BaseOperateData() = default;
  std::string tabId;
  uint32_t subPageId = 0;
  int32_t operateType = 0;
  std::string meetingE164;
  bool isSelfOperated = false;
  // The report's message sequence (TDCSOperContent_Api::dwMsgsequence): keeps
  // replayed and live reports of one page in the conference's order. 0 for
  // records made here.
  uint32_t msgSequence = 0;
};

// Codes 0, 1, 2, 6.
struct LineOperateData : BaseOperateData {
  BoardPoint beginPoint;
  BoardPoint endPoint;
  uint32_t lineWidth = 0;
  uint32_t color = 0;
  std::string entityId;
};

// Codes 3, 4.
struct CurveOperateData : BaseOperateData {
  PointList pointsArray;
  uint32_t lineWidth = 0;
  uint32_t color = 0;
  std::string entityId;
  bool isFinished = false;
  bool isQ46 = false;
};

// Codes 12, 18.
struct ImageOperateData : BaseOperateData {
  BoardPoint beginPoint;
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t imageState = 0;
  std::string imageName;  // full local path of the picture file
  std::string entityId;
  bool isInsert = false;
  Affine insertPictureTransform;
};

// Code 13.
struct ZoomOperateData : BaseOperateData {
  uint32_t zoom = 0;
};

// Code 17.
struct ScrollOperateData : BaseOperateData {
  BoardPoint scrollToPoint;
};

// Code 7.
struct BlackboardOperateData : BaseOperateData {
  uint32_t width = 0;
  uint32_t height = 0;
  PointList pointsArray;
  std::vector<std::string> eraseGraphsIdArray;
  std::vector<std::shared_ptr<const CurveOperateData>> eraseCreateGraphsArray;
};

// Code 14.
struct AddPageOperateData : BaseOperateData {
  uint32_t subPageCount = 0;
};

// Code 11.
struct MatrixOperateData : BaseOperateData {
  Affine transform;
};

struct ImageBaseMatrixOperateData {
  std::string entityId;
  Affine transform;
};

// Codes 19, 20 (20: only the entity ids are set).
struct ImageMatrixOperateData : BaseOperateData {
  std::vector<ImageBaseMatrixOperateData> matrixArray;
};

using OperationPtr = std::shared_ptr<const BaseOperateData>;
using OperationList = std::vector<OperationPtr>;

// The record as its kind, or null (the record's class, not its code, decides).
template <class T>
const T* OperationAs(const BaseOperateData* op) {
  return dynamic_cast<const T*>(op);
}
template <class T>
const T* OperationAs(const OperationPtr& op) {
  return dynamic_cast<const T*>(op.get());
}

// ---- board and participant records

struct BoardInfoData {
  std::string name;  // the decimal anonyId when the conference sends none
  int32_t boardInfoType = 0;  // 0 whiteboard
  uint32_t pageNumber = 0;
  uint32_t createTime = 0;
  std::string tabId;
  uint32_t pageId = 0;  // always 0
  std::string creatorE164;
  uint32_t width = 0;
  uint32_t height = 0;
  std::string elementUrl;
  std::string downloadUrl;
  std::string uploadUrl;
  std::vector<uint8_t> imageData;  // the view's snapshot of the board
  bool isSaved = false;
  int32_t maxUndoCount = 0;  // 0..5
  int32_t maxRedoCount = 0;
  uint32_t anonyId = 0;
};
using BoardPtr = std::shared_ptr<const BoardInfoData>;
using BoardList = std::vector<BoardPtr>;

}  // namespace orb
