// DataMeetingModel: the board list, the current board, the operator right
// and the element-file queue.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "datameeting_private.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdcs.h"
#include "orb/apirecords.h"
#include "orb/whiteboard/datameetingmodel.h"

namespace orb {

namespace datameeting_boards_local {

using apirecords::copyField;
using apirecords::fieldText;

// The error codes of a refused operator request.
constexpr uint32_t kErrRemovedTooOften = 25613;
constexpr uint32_t kErrOperatorLimit = 25607;
// The element file's local path: at most 512 characters.
constexpr size_t kElementPathWidth = 512;
// A text passed to a request as a plain string is cut at 64 bytes (never in a UTF-8 character).
std::string RequestText(const std::string& text) {
  // One byte more than the 64 that are kept, for the closing NUL: an ASCII text of 70 characters
  // comes back as its first 64.
  char field[65];
  copyField(field, text);
  return std::string(field);
}

// Overwrites the fields the event record carries and sets pageId back to 0. isSaved and imageData
// are not touched, so they outlast a refill of the same slot. An empty name becomes the number
// read as signed: 3 gives "3", 4294967295 gives "-1".
void FillBoard(const TDCSBoardInfo_Api& in, BoardInfoData& out) {
  out.name = fieldText(in.achWbname);
  out.boardInfoType = in.emWbmode;
  out.pageNumber = in.dwWbpagenum;
  out.createTime = in.dwWbcreatetime;
  out.tabId = fieldText(in.achTabid);
  out.pageId = 0;
  out.creatorE164 = fieldText(in.achWbcreator);
  out.width = in.dwWbwidth;
  out.height = in.dwWbheight;
  out.elementUrl = fieldText(in.achElementurl);
  out.downloadUrl = fieldText(in.achDownloadurl);
  out.uploadUrl = fieldText(in.achUploadurl);
  out.anonyId = in.dwWbanonyid;
  // "%d" of the number.
  if (out.name.empty()) out.name = std::to_string(static_cast<int32_t>(in.dwWbanonyid));
}

}  // namespace datameeting_boards_local

namespace dmb = datameeting_boards_local;

// ---- the view's board calls

void DataMeetingModel::newBoard() {
  std::string meeting;
  {
    // The lock covers just the copy of the meeting number. boardCondition_ is a plain std::mutex,
    // so a callee that locked it again on this thread would deadlock; requests and view blocks
    // therefore run after the scope ends.
    std::lock_guard<std::mutex> g(boardCondition_);
    meeting = store_->meetingE164;
  }
  TDCSNewWhiteBoard_Api req;
  std::memset(&req, 0, sizeof req);
  dmb::copyField(req.achConfe164, meeting);
  req.tBoardinfo.emWbmode = 0;
  req.tBoardinfo.dwWbpagenum = 1;
  // The tab id is made on this side, but nothing enters the list here: the board is added when an
  // event such as dcsNewWhiteBoardNotify brings it back.
  dmb::copyField(req.tBoardinfo.achTabid, newUuid());
  dmb::copyField(req.tBoardinfo.achWbcreator, loginE164(), 32);
  deps_.forwarders->DCSNewWhiteBoardReq(&req);
}

void DataMeetingModel::deleteBoardByIndex(uint64_t index) {
  std::string meeting, tab;
  {
    // Meeting and tab are copied under one lock, so both belong to the same state of the store. A
    // stale index, such as 3 in a list of three, sends nothing. The list itself changes in
    // dcsDelWhiteBoardNotify.
    std::lock_guard<std::mutex> g(boardCondition_);
    if (index >= store_->boards.size()) return;
    meeting = store_->meetingE164;
    tab = store_->boards[index]->data.tabId;
  }
  deps_.forwarders->DCSDelWhiteBoardReq(dmb::RequestText(meeting).c_str(), dmb::RequestText(tab).c_str());
}

void DataMeetingModel::deleteAllBoard() {
  const std::string meeting = meetingE164();
  deps_.forwarders->DCSDelAllWhiteBoardReq(dmb::RequestText(meeting).c_str());
}

// Sends the wish to switch and leaves store_->current as it is; dcsSwitchBoard moves it when the
// event arrives. The index is a position in the list as it stands now, so it must not be kept
// across events that add or remove boards.
void DataMeetingModel::switchBoardByIndex(uint64_t index) {
  TDCSSwitchReq_Api req;
  std::memset(&req, 0, sizeof req);
  {
    std::lock_guard<std::mutex> g(boardCondition_);
    if (index >= store_->boards.size()) return;
    dmb::copyField(req.achConfe164, store_->meetingE164);
    dmb::copyField(req.achTabid, store_->boards[index]->data.tabId);
  }
  req.dwWbpageid = 0;
  deps_.forwarders->DCSSwitchReq(&req);
}

void DataMeetingModel::dcsApplyOperate() {
  const std::string meeting = meetingE164();
  deps_.forwarders->DCSApplyOperReq(dmb::RequestText(meeting).c_str());
}

// The result says whether there is a current board, not whether fn changed it; fn's own result
// decides whether changed() is called. fn runs with the lock held and must not call a method that
// takes it.
bool DataMeetingModel::updateCurrentBoardCounters(const std::function<bool(BoardInfoData&)>& fn) {
  std::lock_guard<std::mutex> g(boardCondition_);
  if (!store_->current) return false;
  if (fn(store_->current->data)) store_->current->changed();
  return true;
}

// The listed board of that tab and, when it is a record of its own, the
// current board of the same tab take the mark.
bool DataMeetingModel::markBoard(const std::string& tabId, const std::function<void(BoardInfoData&)>& mark) {
  // The mark can run twice, so it must leave its captures intact, and it runs under the lock. The
  // current board is a record of its own when dcsCurrentWhiteBoard made it, or after
  // dcsGetAllWhiteBoard replaced the list. A tab that is not listed gives false, even if it is the
  // current one.
  std::lock_guard<std::mutex> g(boardCondition_);
  const Store::SlotPtr board = store_->findBoard(tabId);
  if (!board) return false;
  mark(board->data);
  board->changed();
  const Store::SlotPtr& current = store_->current;
  if (current && current != board && current->data.tabId == tabId) {
    mark(current->data);
    current->changed();
  }
  return true;
}

bool DataMeetingModel::setBoardSaved(const std::string& tabId, bool saved) {
  return markBoard(tabId, [saved](BoardInfoData& b) { b.isSaved = saved; });
}

bool DataMeetingModel::setBoardImageData(const std::string& tabId, std::vector<uint8_t> png) {
  // markBoard may apply the mark to two records, so each copies from the shared bytes; moving them
  // into the first would leave the second empty.
  auto shared = std::make_shared<std::vector<uint8_t>>(std::move(png));
  return markBoard(tabId, [shared](BoardInfoData& b) { b.imageData = *shared; });
}

std::string DataMeetingModel::meetingName() const {
  std::lock_guard<std::mutex> g(boardCondition_);
  return store_->meetingName;
}

// The model builds no operation of the view's in progress (the view sends
// each of its gestures whole): there is none to hand out.
OperationPtr DataMeetingModel::localOperateData() const { return nullptr; }

// ---- the store's board entries (the lock held)

namespace datameeting_boards_local {

// The current page list leaves with its board: it stays as an empty detached list.
void DetachCurrentPageOf(DataMeetingModel::Store& s, DataMeetingModel::Store::BoardOps* entry) {
  // currentPage is a raw pointer into entry->pages and would dangle once the entry is erased. The
  // page's list is copied to detachedPage, which the store itself holds, and the pointer moves
  // there. If the current page belongs to another board, no address matches and nothing changes.
  if (s.currentPage == nullptr) return;
  for (auto& [page, list] : entry->pages) {
    if (&list == s.currentPage) {
      s.detachedPage = DataMeetingModel::Store::Page{};
      s.detachedPage.list = list.list;
      s.currentPage = &s.detachedPage;
      return;
    }
  }
}

void RemoveOps(DataMeetingModel::Store& s, const std::string& tab, bool* removed) {
  *removed = false;
  for (auto it = s.ops.begin(); it != s.ops.end(); ++it) {
    if ((*it)->tabId == tab) {
      // Must come before the erase: it compares addresses inside the entry that the erase
      // destroys.
      DetachCurrentPageOf(s, it->get());
      s.ops.erase(it);
      *removed = true;
      return;
    }
  }
}

// The board enters the store afresh when it becomes current (its element
// file is replayed in full next): a former entry of the tab is replaced, so
// the store never holds the tab twice.
void InitCurrentBoardOperations(DataMeetingModel::Store& s) {
  // Tab and page are read from s.current, so the caller has to set and fill that first.
  const std::string tab = s.currentTab();
  const uint32_t page = s.current ? s.current->data.pageId : 0;
  bool removed = false;
  RemoveOps(s, tab, &removed);
  DataMeetingModel::Store::BoardOps* entry = s.appendOps(tab, page);
  // Takes currentPage off the detached page where RemoveOps may have left it; the [] makes the
  // page if the entry does not have it yet.
  s.currentPage = &entry->pages[page];
}

// True when the current board was new to the store.
bool ChangeBoardOperations(DataMeetingModel::Store& s) {
  // Unlike InitCurrentBoardOperations this keeps an existing entry, so going back to a loaded
  // board needs no second replay. dcsSwitchBoard uses the result to choose between asking for the
  // element file and a plain redraw.
  const std::string tab = s.currentTab();
  const uint32_t page = s.current ? s.current->data.pageId : 0;
  DataMeetingModel::Store::BoardOps* entry = s.findOps(tab);
  if (entry == nullptr) {
    entry = s.appendOps(tab, page);
    s.currentPage = &entry->pages[page];
    return true;
  }
  auto it = entry->pages.find(page);
  // No page is made for a known board: currentPage is null when the entry lacks that page, and
  // users of the pointer must test for it.
  s.currentPage = it != entry->pages.end() ? &it->second : nullptr;
  return false;
}

// Stable: equal numbers keep their order.
void SortBoards(DataMeetingModel::Store& s) {
  // Runs when the full list arrives. dcsSwitchBoard and dcsNewWhiteBoardNotify append without
  // sorting, so a board they add stands last whatever its number.
  if (s.boards.size() < 2) return;
  std::stable_sort(s.boards.begin(), s.boards.end(),
                   [](const auto& x, const auto& y) { return x->data.anonyId < y->data.anonyId; });
}

// Removes the first board with the tab; its index, or 0 when none matched.
uint64_t DeleteBoardInfoDataById(DataMeetingModel::Store& s, const std::string& tab) {
  for (size_t i = 0; i < s.boards.size(); ++i) {
    if (s.boards[i]->data.tabId == tab) {
      s.boards.erase(s.boards.begin() + static_cast<std::ptrdiff_t>(i));
      // The index is where the following board has moved to: removing B from A, B, C gives 1, now
      // C's place. A result of 0 alone does not tell a removed first board from no match.
      return i;
    }
  }
  return 0;
}

// The board whose element file is asked for next, when none is asked for
// now (marked as asked for); boards already loaded (the current one, asked
// for by its own event) leave the queue's head first.
BoardPtr NextElementFile(DataMeetingModel::Store& s) {
  while (!s.downloadBoards.empty()) {
    const DataMeetingModel::Store::BoardOps* entry = s.findOps(s.downloadBoards.front()->tabId);
    // Stops at the first board still to be loaded; a replayed board behind it is dropped later,
    // once it reaches the head.
    if (entry == nullptr || !entry->replayed) break;
    s.downloadBoards.erase(s.downloadBoards.begin());
  }
  // Null means either that a file is still awaited or that none is left. Callers send a request
  // just for a non-null result, which keeps the queue to one file at a time.
  if (!s.elementInFlight.empty() || s.downloadBoards.empty()) return nullptr;
  BoardPtr next = s.downloadBoards.front();
  // Claimed under the caller's lock, before the request goes out, so no other thread can pick a
  // second board meanwhile. The board stays in the queue until elementFileDownloaded takes it out.
  s.elementInFlight = next->tabId;
  s.elementBegun = false;
  return next;
}

// The isDownloadElement flag follows the current board: true while its own
// element file is replaying.
void RecomputeDownloadElement(DataMeetingModel::Store& s, bool begun) {
  // With B in flight and begun, the flag is false while A is current and turns true on a switch to
  // B. The test for empty keeps "nothing in flight" from matching "no current board".
  s.isDownloadElement = begun && !s.elementInFlight.empty() && s.elementInFlight == s.currentTab();
}

}  // namespace datameeting_boards_local

// ---- board events

void DataMeetingModel::dcsNewWhiteBoardResponse(const Note& note) {
  // The store does not depend on this answer: a created board reaches it through
  // dcsNewWhiteBoardNotify.
  logLine("dcsNewWhiteBoardResponse");
  TDCSBoardResult_Api result;
  (void)apirecords::readRecord(note, "TDCSBoardResult_Api", &result);
}

void DataMeetingModel::dcsDelWhiteBoardResponse(const Note& note) {
  logLine("dcsDelWhiteBoardResponse");
  TDCSBoardResult_Api result;
  (void)apirecords::readRecord(note, "TDCSBoardResult_Api", &result);
}

void DataMeetingModel::dcsGetAllWhiteBoard(const Note& note) {
  logLine("dcsGetAllWhiteBoard");
  TDCSResult_Api result;
  // A failed answer leaves the list, the queue and the view as they were.
  if (!apirecords::readRecord(note, "TDCSResult_Api", &result, "dcsGetAllWhiteBoard") || result.bSuccess == 0) return;
  std::unique_ptr<TDCSGetAllBoard_Api> all =
      apirecords::readLargeRecord<TDCSGetAllBoard_Api>(note, "TDCSGetAllBoard_Api");
  // The number comes from the record and may exceed the array; the smaller of the two bounds the
  // loop.
  const size_t count = std::min<size_t>(all->dwBoardinfoNum, std::size(all->atBoardinfo));
  bool askNewBoard = false;
  BoardPtr next;
  {
    std::lock_guard<std::mutex> g(boardCondition_);
    Store& s = *store_;
    s.boardsMade = true;
    // The list alone is replaced. s.current keeps its record, which may from now on lie outside
    // the list, and the new slots start without the saved mark and image of the old ones.
    s.boards.clear();
    for (size_t i = 0; i < count; ++i) {
      auto slot = std::make_shared<Store::BoardSlot>();
      dmb::FillBoard(all->atBoardinfo[i], slot->data);
      // The list was emptied above, so this finds just boards of the same answer: of two with one
      // tab the first stays.
      if (!s.findBoard(slot->data.tabId)) s.boards.push_back(std::move(slot));
    }
    // An empty list leads to a new board just for the meeting's creator who also holds the
    // operator right; the others who get the same empty list do not create one each.
    askNewBoard = s.boards.empty() && s.isEnableOperate && s.meetingData && s.meetingData->isDataMeetingCreator();
    if (!s.boards.empty()) {
      dmb::SortBoards(s);
      // The queue is rebuilt in the sorted order. Boards already replayed are put in as well;
      // NextElementFile drops them at the head.
      s.downloadBoards.clear();
      for (const Store::SlotPtr& b : s.boards) s.downloadBoards.push_back(b->snapshot());
      // The list may come after the current board's replay: then nothing would go on with the queue.
      if (s.current) next = dmb::NextElementFile(s);
    }
  }
  // Runs after the lock is released, since downloadBoardOperations and newBoard take it
  // themselves.
  if (next) downloadBoardOperations(next->elementUrl, next->tabId);
  if (askNewBoard) newBoard();
  if (boardsArrayUpdateBlock) boardsArrayUpdateBlock(true, false, std::string());
}

void DataMeetingModel::dcsCurrentWhiteBoard(const Note& note) {
  logLine("dcsCurrentWhiteBoard");
  TDCSBoardInfo_Api info;
  (void)apirecords::readRecord(note, "TDCSBoardInfo_Api", &info, "dcsCurrentWhiteBoard");
  BoardPtr current;
  std::string tab, url;
  {
    std::lock_guard<std::mutex> g(boardCondition_);
    Store& s = *store_;
    // The current record is filled in place, unless it is another board's
    // listed record (after a switch): that one stays as listed.
    const bool otherListed = s.current && s.current->data.tabId != dmb::fieldText(info.achTabid) &&
                             std::find(s.boards.begin(), s.boards.end(), s.current) != s.boards.end();
    // After a switch to B, s.current is B's listed slot; filling it with a record for A would turn
    // B's list entry into a second A, so A gets a new slot. A record for the same tab refreshes
    // the slot in place.
    if (!s.current || otherListed) s.current = std::make_shared<Store::BoardSlot>();
    dmb::FillBoard(info, s.current->data);
    s.current->changed();
    // Follows FillBoard because the entry is keyed by the tab just filled in; the flag below in
    // turn depends on the new current tab.
    dmb::InitCurrentBoardOperations(s);
    dmb::RecomputeDownloadElement(s, s.elementBegun);
    current = s.current->snapshot();
    tab = current->tabId;
    url = current->elementUrl;
  }
  if (currentBoardInfoUpdateBlock) currentBoardInfoUpdateBlock(current);
  requestElementFile(url, tab);
}

void DataMeetingModel::dcsSwitchBoard(const Note& note) {
  logLine("dcsSwitchBoard");
  TDCSBoardInfo_Api info;
  (void)apirecords::readRecord(note, "TDCSBoardInfo_Api", &info, "dcsSwitchBoard");
  // The view's block gets the tab being left while that board is still current, because s.current
  // moves further down. Without a current board there is no image to save.
  const std::string leaving = currentTabId();
  if (!leaving.empty() && switchBoardSaveImageBlock) switchBoardSaveImageBlock(leaving);
  BoardPtr current;
  bool isNew = false;
  const std::string tab = dmb::fieldText(info.achTabid);
  const std::string url = dmb::fieldText(info.achElementurl);
  {
    std::lock_guard<std::mutex> g(boardCondition_);
    Store& s = *store_;
    Store::SlotPtr slot = s.findBoard(tab);
    // An unknown board is appended from the event's record; a known one keeps its listed data.
    // Either way the listed slot itself becomes current, so later changes to the current board
    // show in the list too.
    if (!slot) {
      slot = std::make_shared<Store::BoardSlot>();
      dmb::FillBoard(info, slot->data);
      s.boardsMade = true;
      s.boards.push_back(slot);
    }
    s.current = slot;
    isNew = dmb::ChangeBoardOperations(s);
    // The flag stays only when this board's own replay is under way.
    dmb::RecomputeDownloadElement(s, s.elementBegun);
    current = slot->snapshot();
  }
  if (currentBoardInfoUpdateBlock) currentBoardInfoUpdateBlock(current);
  // A board new to the store has no operations to draw until its element file is replayed; a known
  // one is redrawn at once from its entry.
  if (isNew) {
    requestElementFile(url, tab);
  } else {
    raiseBoardOperationsUpdate();
  }
}

void DataMeetingModel::dcsNewWhiteBoardNotify(const Note& note) {
  logLine("dcsNewWhiteBoardNotify");
  TDCSBoardInfo_Api info;
  (void)apirecords::readRecord(note, "TDCSBoardInfo_Api", &info, "dcsNewWhiteBoardNotify");
  const std::string leaving = currentTabId();
  if (!leaving.empty() && switchBoardSaveImageBlock) switchBoardSaveImageBlock(leaving);
  auto slot = std::make_shared<Store::BoardSlot>();
  dmb::FillBoard(info, slot->data);
  const std::string tab = slot->data.tabId;
  const std::string creator = slot->data.creatorE164;
  {
    std::lock_guard<std::mutex> g(boardCondition_);
    store_->boardsMade = true;
    // If the tab is already listed, its older record stays there and the new slot becomes current
    // as a record of its own.
    if (!store_->findBoard(tab)) store_->boards.push_back(slot);
  }
  // The view learns of the list entry before it is told that the board is current. The lock is
  // free during the block, so the count is read afresh in the second locked part.
  if (boardsArrayUpdateBlock) boardsArrayUpdateBlock(false, true, tab);
  BoardPtr current;
  size_t count = 0;
  {
    std::lock_guard<std::mutex> g(boardCondition_);
    Store& s = *store_;
    s.current = slot;
    if (dmb::ChangeBoardOperations(s)) {
      // A new board has no element file to wait for.
      if (Store::BoardOps* entry = s.findOps(tab)) entry->replayed = true;
    }
    dmb::RecomputeDownloadElement(s, s.elementBegun);
    current = slot->snapshot();
    count = s.boards.size();
  }
  if (currentBoardInfoUpdateBlock) currentBoardInfoUpdateBlock(current);
  // Just the creator's side sends the switch, by position: a board appended as the third has index
  // 2.
  if (creator == loginE164() && count > 0) switchBoardByIndex(count - 1);
}

void DataMeetingModel::dcsDelWhiteBoardNotify(const Note& note) {
  logLine("dcsDelWhiteBoardNotify");
  TDCSDelWhiteBoardInfo_Api info;
  (void)apirecords::readRecord(note, "TDCSDelWhiteBoardInfo_Api", &info, "dcsDelWhiteBoardNotify");
  const std::string tab = dmb::fieldText(info.achTabid);
  const std::string by = dmb::fieldText(info.achFrome164);
  bool wasCurrent = false;
  BoardPtr current;
  {
    std::lock_guard<std::mutex> g(boardCondition_);
    Store& s = *store_;
    bool removed = false;
    // Done before the test for the current board: if the current page was this board's,
    // currentPage now points to the store's detached copy.
    dmb::RemoveOps(s, tab, &removed);
    wasCurrent = s.current && s.current->data.tabId == tab;
    if (wasCurrent) {
      // Empties the detached copy, so the view finds no operations when the block below runs.
      // s.current still names the deleted board until another event, such as dcsSwitchBoard, moves
      // it.
      if (s.currentPage != nullptr) s.currentPage->list.clear();
      current = s.current->snapshot();
    }
    // A deleted board's element file is no longer waited for.
    s.downloadBoards.erase(
        std::remove_if(s.downloadBoards.begin(), s.downloadBoards.end(),
                       [&](const BoardPtr& b) { return b->tabId == tab && s.elementInFlight != tab; }),
        s.downloadBoards.end());
  }
  if (wasCurrent && currentBoardInfoUpdateBlock) currentBoardInfoUpdateBlock(current);
  uint64_t index = 0;
  size_t remaining = 0;
  {
    std::lock_guard<std::mutex> g(boardCondition_);
    index = dmb::DeleteBoardInfoDataById(*store_, tab);
    remaining = store_->boards.size();
  }
  if (boardsArrayUpdateBlock) boardsArrayUpdateBlock(false, false, tab);
  // Just the side that deleted the board goes on, so the others do not send the same request. From
  // A, B, C, deleting B gives index 1, now C; deleting C gives index 2, which is cut to 1, B. With
  // no board left a new one is made.
  if (by == loginE164()) {
    if (remaining > 0) {
      switchBoardByIndex(std::min<uint64_t>(index, remaining - 1));
    } else {
      newBoard();
    }
  }
}

void DataMeetingModel::dcsDelAllWhiteBoardNotify(const Note& note) {
  logLine("dcsDelAllWhiteBoardNotify");
  TDCSDelWhiteBoardInfo_Api info;
  (void)apirecords::readRecord(note, "TDCSDelWhiteBoardInfo_Api", &info, "dcsDelAllWhiteBoardNotify");
  {
    std::lock_guard<std::mutex> g(boardCondition_);
    Store& s = *store_;
    // currentPage may point into ops, so both go under the same lock. elementInFlight is kept: a
    // replay still under way ends through elementFileDownloaded, which clears it.
    s.ops.clear();
    s.currentPage = nullptr;
    s.boards.clear();
    s.current.reset();
    s.isDownloadElement = false;
    s.downloadBoards.clear();  // no board is left to load
  }
  if (currentBoardInfoUpdateBlock) currentBoardInfoUpdateBlock(nullptr);
  if (boardsArrayUpdateBlock) boardsArrayUpdateBlock(false, false, std::string());
  // As with a single deletion, just the side that deleted the boards asks for the replacement.
  if (dmb::fieldText(info.achFrome164) == loginE164()) newBoard();
}

// ---- operator rights

void DataMeetingModel::dcsApplyOperResponse(const Note& note) {
  TDCSResult_Api result;
  (void)apirecords::readRecord(note, "TDCSResult_Api", &result);
  // Success reports nothing to the view: the right is set, and kOperatorGranted raised, when
  // dcsAddOperatorNotify names this user.
  if (result.bSuccess != 0) {
    logLine("dcsApplyOperResponse:success");
    return;
  }
  logLine(apirecords::format("dcsApplyOperResponse:failed = %d", static_cast<int>(result.dwErrorcode)));
  // 25613 and 25607 have results of their own; any other code becomes kOperatorFailed.
  const int code = result.dwErrorcode == dmb::kErrRemovedTooOften ? kOperatorRemovedTooOften
                   : result.dwErrorcode == dmb::kErrOperatorLimit ? kOperatorLimit
                                                                  : kOperatorFailed;
  if (applyOperationResultBlock) applyOperationResultBlock(code);
}

void DataMeetingModel::dcsAddOperatorNotify(const Note& note) {
  logLine("dcsAddOperatorNotify");
  operatorsChanged(note, true);
}

void DataMeetingModel::dcsDelOperatorNotify(const Note& note) {
  logLine("dcsDelOperatorNotify");
  operatorsChanged(note, false);
}

void DataMeetingModel::operatorsChanged(const Note& note, bool added) {
  std::unique_ptr<TDCSUserInfos_Api> users = apirecords::readLargeRecord<TDCSUserInfos_Api>(note, "TDCSUserInfos_Api");
  const size_t count = std::min<size_t>(users->dwUserinfoNum, std::size(users->atUserinfo));
  const std::string self = loginE164();
  for (size_t i = 0; i < count; ++i) {
    const TDCSConfUserInfo_Api& user = users->atUserinfo[i];
    const std::string e164 = dmb::fieldText(user.achE164);
    if (dcsOperatorStateChagedBlock) dcsOperatorStateChagedBlock(e164, user.bIsoper != 0);
    // Without a login number self is empty and must not match an entry whose number is empty too.
    // The own right follows which event came (added), while the block above passes on each entry's
    // bIsoper.
    if (!self.empty() && e164 == self) {
      std::shared_ptr<MeetingDetailData> meeting;
      {
        std::lock_guard<std::mutex> g(boardCondition_);
        store_->isEnableOperate = added;
        meeting = store_->meetingData;
      }
      // The shared_ptr copy keeps the meeting object alive after the lock is released, so its
      // setter and the view's block run unlocked.
      if (meeting) meeting->setIsEnableOperate(added);
      if (applyOperationResultBlock) applyOperationResultBlock(added ? kOperatorGranted : kOperatorWithdrawn);
      break;
    }
  }
}

void DataMeetingModel::dcsRejectOperNotify(const Note& note) {
  logLine("dcsRejectOperNotify");
  TDCSUserInfo_Api user;
  (void)apirecords::readRecord(note, "TDCSUserInfo_Api", &user, "dcsRejectOperNotify");
  const std::string self = loginE164();
  // A refusal for another user, or one that comes without a login number, changes nothing here.
  if (self.empty() || dmb::fieldText(user.tUserinfo.achE164) != self) return;
  std::shared_ptr<MeetingDetailData> meeting;
  {
    std::lock_guard<std::mutex> g(boardCondition_);
    store_->isEnableOperate = false;
    meeting = store_->meetingData;
  }
  if (meeting) meeting->setIsEnableOperate(false);
  if (applyOperationResultBlock) applyOperationResultBlock(kOperatorRefused);
}

// ---- the element-file queue

void DataMeetingModel::downloadBoardOperations(const std::string& elementUrl, const std::string& tabId) {
  // The caller has already put tabId in elementInFlight. A way out that sends no request has to
  // release it, or the queue would stand still: both requestElementFile and NextElementFile wait
  // for it to be empty.
  const std::string folder = downloadPath();
  if (folder.empty()) {
    bool bound = true;
    {
      std::lock_guard<std::mutex> g(boardCondition_);
      Store& s = *store_;
      bound = !s.meetingE164.empty();
      // Released by hand and not through elementFileDownloaded, which would start the next board
      // while there is still no folder.
      if (!bound && s.elementInFlight == tabId) {
        s.elementInFlight.clear();
        s.elementBegun = false;
      }
    }
    if (!bound) {
      // The conference named its current board before the view bound the
      // model to the meeting: the board list's answer, which comes after
      // the binding, asks for the board's element file.
      logLine("downloadBoardOperations: not bound to the meeting yet, " + tabId + " waits for the board list");
      return;
    }
    // Without the meeting's folder there is nowhere safe to put the file.
    logLine("downloadBoardOperations: no data-meeting folder, " + tabId + " not loaded");
    // The same order as after a real replay. elementFileDownloaded may come back here for the next
    // board; each round removes its own board from the queue, so the nesting ends when the queue
    // is empty.
    finishReplay(tabId, false);
    elementFileDownloaded(false, tabId);
    return;
  }
  // The name is the same for each board, so two downloads at once would write to one path;
  // elementInFlight allows one. The limit includes 512: a folder of 499 bytes plus the 13 of
  // "/element.json" just passes.
  const std::string path = folder + "/element.json";
  if (path.size() > dmb::kElementPathWidth) {
    // Cut to its field the path would name another file.
    logLine("downloadBoardOperations: the data-meeting folder's path is too long, " + tabId + " not loaded");
    finishReplay(tabId, false);
    elementFileDownloaded(false, tabId);
    return;
  }
  TDCSFileInfo_Api info;
  std::memset(&info, 0, sizeof info);
  dmb::copyField(info.achFilenamepath, path);
  dmb::copyField(info.achTabid, tabId);
  info.bElementcachefile = 1;
  info.dwFileSize = 0;
  char url[513];
  dmb::copyField(url, elementUrl);
  deps_.forwarders->DCSDownloadFileReq(url, &info);
}

void DataMeetingModel::requestElementFile(const std::string& elementUrl, const std::string& tabId) {
  bool sendNow = false;
  {
    std::lock_guard<std::mutex> g(boardCondition_);
    Store& s = *store_;
    // Nothing in flight: this board claims the place and is sent. Another board in flight: this
    // one goes to the head of the queue. The same board in flight: nothing to do, its file is
    // already on the way.
    if (s.elementInFlight.empty()) {
      s.elementInFlight = tabId;
      s.elementBegun = false;
      sendNow = true;
    } else if (s.elementInFlight != tabId) {
      // One replay at a time: this board is the next one.
      auto rec = std::make_shared<BoardInfoData>();
      // A copy, so dropping the image below leaves the listed record untouched; the tab and url
      // come from the caller even when the board is not listed.
      if (Store::SlotPtr b = s.findBoard(tabId)) *rec = b->data;
      rec->tabId = tabId;
      rec->elementUrl = elementUrl;
      rec->imageData.clear();
      // An older entry of the tab goes first, so it is queued once: with B, C waiting, a request
      // for C gives C, B.
      s.downloadBoards.erase(std::remove_if(s.downloadBoards.begin(), s.downloadBoards.end(),
                                            [&](const BoardPtr& b) { return b->tabId == tabId; }),
                             s.downloadBoards.end());
      s.downloadBoards.insert(s.downloadBoards.begin(), std::move(rec));
    }
  }
  // Sent after the lock ends, because downloadBoardOperations takes it itself.
  if (sendNow) downloadBoardOperations(elementUrl, tabId);
}

void DataMeetingModel::dcsElementOperBegin(const Note& note) {
  logLine("dcsElementOperBegin");
  TDcsCacheElementParseResult_Api begin;
  (void)apirecords::readRecord(note, "TDcsCacheElementParseResult_Api", &begin, "dcsElementOperBegin");
  const std::string tab = dmb::fieldText(begin.achTabid);
  std::lock_guard<std::mutex> g(boardCondition_);
  Store& s = *store_;
  // Kept even when the board is not the current one, so that a later switch to it can raise
  // isDownloadElement.
  if (tab == s.elementInFlight) s.elementBegun = true;
  if (!tab.empty() && tab == s.currentTab()) s.isDownloadElement = true;
}

void DataMeetingModel::dcsElementOperFinish(const Note& note) {
  logLine("dcsElementOperFinish");
  TDcsCacheElementParseResult_Api end;
  (void)apirecords::readRecord(note, "TDcsCacheElementParseResult_Api", &end, "dcsElementOperFinish");
  const std::string tab = dmb::fieldText(end.achTabid);
  // The replay is closed first, then the view redraws, and last the queue moves on, which may send
  // the next request.
  finishReplay(tab, end.bSuccess != 0);
  const bool current = !tab.empty() && tab == currentTabId();
  if (current) raiseBoardOperationsUpdate();
  elementFileDownloaded(end.bSuccess != 0, tab);
  if (downloadElementOperFinishBlock) downloadElementOperFinishBlock(tab);
}

void DataMeetingModel::dcsDownloadFileEvent(const Note& note) {
  logLine("dcsDownloadFile");
  TDCSFileLoadResult_Api result;
  (void)apirecords::readRecord(note, "TDCSFileLoadResult_Api", &result);
  // Other files have no part in the queue and go to their own handler.
  if (result.bElementfile == 0) {
    dcsDownloadFile(note);
    return;
  }
  const std::string tab = dmb::fieldText(result.achTabid);
  // The queue is not released yet: the replay follows the download, and dcsElementOperFinish
  // releases it.
  if (result.bSuccess != 0) {
    logLine("图元下载成功");
    return;
  }
  logLine("图元下载失败");
  if (!tab.empty() && tab == currentTabId() && downloadFileFailedBlock) downloadFileFailedBlock();
  // No replay follows a failed download: the queue goes on with the next board.
  finishReplay(tab, false);
  elementFileDownloaded(false, tab);
}

void DataMeetingModel::elementFileDownloaded(bool success, const std::string& tabId) {
  (void)success;
  BoardPtr next;
  {
    std::lock_guard<std::mutex> g(boardCondition_);
    Store& s = *store_;
    // The common end of a loaded and a failed board. Removing it, freeing the place and choosing
    // the next happen under one lock, so requestElementFile cannot claim the place in between.
    auto first = std::find_if(s.downloadBoards.begin(), s.downloadBoards.end(),
                              [&](const BoardPtr& b) { return b->tabId == tabId; });
    if (first != s.downloadBoards.end()) s.downloadBoards.erase(first);
    // An end reported for some other board leaves the mark of the running download alone, and
    // NextElementFile then returns null.
    if (s.elementInFlight == tabId) {
      s.elementInFlight.clear();
      s.elementBegun = false;
    }
    if (tabId == s.currentTab()) s.isDownloadElement = false;
    next = dmb::NextElementFile(s);
    if (s.downloadBoards.empty()) s.isDownloadElement = false;
  }
  if (next) downloadBoardOperations(next->elementUrl, next->tabId);
}

void DataMeetingModel::raiseBoardOperationsUpdate() {
  // Called with the lock free, since a block that reads the model would take it again.
  if (boardOperationsUpdateBlock) boardOperationsUpdateBlock(true);
}

}  // namespace orb
