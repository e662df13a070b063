#pragma once
// The data-meeting model's state behind boardCondition_: the board list, the
// current board, the operation store per board and page, the element-file
// queue and the model's settings. Everything here is read and changed under
// the lock only; records leave it as pointers to const (board records as a
// snapshot copy made once per change).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "orb/modeldata.h"
#include "orb/whiteboard/datameetingmodel.h"

namespace orb {

// A merged stroke keeps at most this many points.
inline constexpr size_t kDmMaxStrokePoints = 30000;
// A page keeps at most this many pictures.
inline constexpr size_t kDmMaxPagePictures = 999;

struct DataMeetingModel::Store {
  // One board record; its snapshot is made on demand and dropped by every change.
  struct BoardSlot {
    BoardInfoData data;
    BoardPtr snap;
    BoardPtr snapshot() {
      if (!snap) snap = std::make_shared<const BoardInfoData>(data);
      return snap;
    }
    void changed() { snap.reset(); }
  };
  using SlotPtr = std::shared_ptr<BoardSlot>;

  // One page of one board.
  struct Page {
    OperationList list;  // the filed records, in the order the view replays them
    // The message sequences filed here (and held back): a replayed element already filed is skipped.
    std::unordered_set<uint32_t> seqs;
    // The live reports (as received) filed while the board's element file had not been replayed.
    OperationList liveBeforeReplay;
    // While the board's replay runs: the live reports taken off the list, filed again by sequence.
    OperationList heldBack;
    bool rebased = false;
  };
  // One board of the store (an entry of boardTabIdArray and of boardOperationsArray).
  struct BoardOps {
    std::string tabId;
    std::map<uint32_t, Page> pages;
    bool replayed = false;  // its element file was replayed to the end
  };

  // ---- boards
  bool boardsMade = false;
  std::vector<SlotPtr> boards;  // boardsArray
  SlotPtr current;              // currentBoardData

  // ---- the store
  bool storeMade = false;
  std::vector<std::unique_ptr<BoardOps>> ops;  // boardTabIdArray and boardOperationsArray as one list
  Page* currentPage = nullptr;                 // currentPageOperationArray (null: absent)
  Page detachedPage;                           // the current page list once its board left the store

  // ---- the element-file queue
  std::vector<BoardPtr> downloadBoards;  // downloadBoardsArray
  bool isDownloadElement = false;
  std::string elementInFlight;  // the board whose element file is asked for or replaying ("" none)
  bool elementBegun = false;    // its replay has begun (8123)

  // ---- settings and the meeting
  bool isEnableOperate = false;
  uint32_t lineWidth = 2;
  uint32_t lineColor = 0xFFFFFFFFu;
  double screenScale = 1.0;
  std::shared_ptr<MeetingDetailData> meetingData;
  std::string meetingE164, meetingName, downloadPath;

  // ---- lookups and entries (the lock held)
  // A new store entry for the tab with an empty list for the page.
  BoardOps* appendOps(const std::string& tabId, uint32_t page) {
    storeMade = true;
    auto entry = std::make_unique<BoardOps>();
    entry->tabId = tabId;
    entry->pages[page];
    ops.push_back(std::move(entry));
    return ops.back().get();
  }
  BoardOps* findOps(const std::string& tabId) {
    for (auto& b : ops)
      if (b->tabId == tabId) return b.get();
    return nullptr;
  }
  SlotPtr findBoard(const std::string& tabId) const {
    for (const SlotPtr& b : boards)
      if (b->data.tabId == tabId) return b;
    return nullptr;
  }
  std::string currentTab() const { return current ? current->data.tabId : std::string(); }
};

}  // namespace orb
