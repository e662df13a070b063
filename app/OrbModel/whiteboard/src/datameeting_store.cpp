// DataMeetingModel: the operation reports (their translation into records)
// and the operation store with its merges, its replay order and the boards'
// undo counters.
//
// Replay order: the live reports of a board whose element file has not been
// replayed yet are kept as received. When the first replayed element of a
// page arrives, the page is filed again from scratch: the live reports are
// held back and filed in sequence among the replayed ones (a replayed element
// whose sequence is already there is skipped), and whatever is still held
// when the replay ends is filed then. So a page filed from a replay holds
// what the same reports filed live in the conference's order would hold.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "datameeting_matrixtext.h"
#include "datameeting_private.h"
#include "mtapi/apistruct_structdcs.h"
#include "orb/apirecords.h"
#include "orb/whiteboard/datameetingmodel.h"

namespace orb {

namespace datameeting_store_local {

using apirecords::fieldText;
using Page = DataMeetingModel::Store::Page;

// ---- translations

BoardPoint ToPoints(const TDCSWbPoint_Api& p, double scale) { return {p.iPosx / scale, p.iPosy / scale}; }

// Copies the first count points, so the caller must keep count within the source array; the
// handlers clamp the reported count with std::min and std::size before they call.
PointList ToPointList(const TDCSWbPoint_Api* points, size_t count, double scale) {
  std::vector<BoardPoint> v;
  v.reserve(count);
  for (size_t i = 0; i < count; ++i) v.push_back(ToPoints(points[i], scale));
  return PointList(std::move(v));
}

// The nine matrix texts as a transform (tx and ty in pixels); nullopt when
// it has a non-finite value or cannot be inverted (its record is dropped).
std::optional<Affine> ReadMatrix(const char (&slots)[10][33], double scale) {
  return matrixtext::readMatrixText(slots, scale);
}

// A template because the line, circle and rectangle records are distinct types that share the same
// field names. Points are divided by the scale, while the line width is taken over unscaled.
template <class Shape>
void FillLine(const Shape& shape, double scale, LineOperateData& out) {
  out.beginPoint = ToPoints(shape.tBeginpt, scale);
  out.endPoint = ToPoints(shape.tEndpt, scale);
  out.lineWidth = shape.dwLinewidth;
  out.color = shape.dwRgb;
  out.entityId = fieldText(shape.tEntity.achEntityid);
}

// A null entry gives -1, so the filing rules can compare the code of a list entry without a null
// test of their own.
template <class T>
int32_t CodeOf(const T& op) {
  return op ? op->operateType : -1;
}

// Returns a reference into the record, or to the static empty string for a null or any other kind
// of record. It must not be kept after the record may have left the list.
const std::string& EntityOf(const BaseOperateData* op) {
  static const std::string kNone;
  if (const auto* c = OperationAs<CurveOperateData>(op)) return c->entityId;
  if (const auto* i = OperationAs<ImageOperateData>(op)) return i->entityId;
  return kNone;
}

// One common entity id is enough; the two arrays need not match as a whole. An empty array shares
// nothing with any other.
bool SharesEntity(const ImageMatrixOperateData& x, const ImageMatrixOperateData& y) {
  for (const auto& a : x.matrixArray)
    for (const auto& b : y.matrixArray)
      if (a.entityId == b.entityId) return true;
  return false;
}

// ---- filing by the merge rules (the lock held)

struct Filed {
  bool mergedIntoEarlier = false;  // a pencil segment merged into a stroke of the list
  OperationPtr toDraw;             // what the view draws of it (a merged segment as far as it was kept)
};

// Appends the segment to the stroke at the given index, up to kDmMaxStrokePoints. Filed records
// are const and shared, so the stroke is replaced by a longer copy and a holder of the old pointer
// still sees the old points. The caller must have checked that the entry is a curve, as the cast
// result is used without a test.
void MergeSegment(Page& page, size_t at, const std::shared_ptr<const CurveOperateData>& segment, Filed& filed) {
  const auto* stroke = OperationAs<CurveOperateData>(page.list[at]);
  const size_t have = stroke->pointsArray.size();
  // The comparison keeps the unsigned subtraction from wrapping when the stroke is already at or
  // over the limit. With room for 10 points, a segment of 25 gives 10; with no room it gives 0.
  const size_t room = have < kDmMaxStrokePoints ? kDmMaxStrokePoints - have : 0;
  const size_t take = std::min(room, segment->pointsArray.size());
  auto merged = std::make_shared<CurveOperateData>(*stroke);
  merged->pointsArray = stroke->pointsArray.appended(segment->pointsArray.data(), take);
  // Taken over even when no point fits, so a full stroke can still be marked finished.
  merged->isFinished = segment->isFinished;
  page.list[at] = std::move(merged);
  filed.mergedIntoEarlier = true;
  if (take < segment->pointsArray.size()) {
    // The view must not draw points the stroke did not keep, so a cut segment is handed on as a
    // shortened copy. An uncut one goes on as received, since FileLocked has already set toDraw to
    // it.
    auto kept = std::make_shared<CurveOperateData>(*segment);
    kept->pointsArray =
        PointList(std::vector<BoardPoint>(segment->pointsArray.begin(), segment->pointsArray.begin() + take));
    filed.toDraw = std::move(kept);
  }
}

// Files a pencil segment either as part of an earlier stroke of the same entity or as a new
// record. FileLocked has already checked that the record is a curve, which the static cast relies
// on.
void FilePencil(Page& page, const OperationPtr& op, Filed& filed) {
  auto segment = std::static_pointer_cast<const CurveOperateData>(op);
  OperationList& list = page.list;
  const size_t n = list.size();
  std::optional<size_t> candidate;
  // An earlier stroke is looked for only if a pencil record is last, or stands directly before a
  // final clear screen in a list of three or more. For [pencil A, line], a further segment of A
  // therefore becomes a record of its own after the line.
  if (n >= 1 && CodeOf(list[n - 1]) == kWbPencil) {
    candidate = n - 1;
  } else if (n >= 3 && CodeOf(list[n - 1]) == kWbClearScreen && CodeOf(list[n - 2]) == kWbPencil) {
    candidate = n - 2;
  }
  if (!candidate) {
    list.push_back(op);
    return;
  }
  const auto isStrokeOf = [&](size_t i) {
    const auto* c = OperationAs<CurveOperateData>(list[i]);
    return c != nullptr && c->operateType == kWbPencil && c->entityId == segment->entityId;
  };
  // The candidate is tried first, as a running stroke is usually the latest pencil record.
  if (isStrokeOf(*candidate)) {
    MergeSegment(page, *candidate, segment, filed);
    return;
  }
  // When the candidate belongs to another entity, the whole list is searched from the end, so the
  // latest stroke of the entity gets the points. In [pencil A, pencil B], a segment of A fails on
  // B and is merged at index 0; this lets two strokes be drawn at the same time.
  for (size_t i = n; i-- > 0;) {
    if (isStrokeOf(i)) {
      MergeSegment(page, i, segment, filed);
      return;
    }
  }
  list.push_back(op);
}

// A picture's frame follows the board transforms filed before it, and a
// picture transform raises its picture over the pictures before it: so a
// picture goes after the last record of the picture layer (board transform,
// picture, picture transform), and those records keep their arrival order
// among themselves; a page without any gets its pictures at the head.
size_t PicturePosition(const OperationList& list) {
  // The decrement sits in the condition so that the unsigned index can stop at 0 without wrapping.
  // For [line, board transform, pencil] the search stops at index 1 and returns 2, which puts the
  // picture before the pencil.
  for (size_t i = list.size(); i-- > 0;) {
    const int32_t code = CodeOf(list[i]);
    if (code == kWbMatrixScreen || code == kWbPicture || code == kWbPictureMatrix || code == kWbPictureDelete) {
      return i + 1;
    }
  }
  return 0;
}

// Counts picture records only; transforms of pictures do not use up the page's limit.
size_t PictureCount(const OperationList& list) {
  return static_cast<size_t>(
      std::count_if(list.begin(), list.end(), [](const OperationPtr& op) { return CodeOf(op) == kWbPicture; }));
}

// Removes the pictures named by the record and cleans up their transforms. For [transform A,
// picture A, transform A+B] and a deletion of A, the picture goes from index 1, the last transform
// is cut down to B, and the transform at index 0 stays because it stands before the first deleted
// picture.
void DeletePictures(Page& page, const ImageMatrixOperateData& del) {
  OperationList& list = page.list;
  for (const ImageBaseMatrixOperateData& e : del.matrixArray) {
    // Every picture of the entity goes; from the first of them on, the entity's transforms go too.
    std::optional<size_t> first;
    for (size_t i = 0; i < list.size();) {
      if (CodeOf(list[i]) == kWbPicture && EntityOf(list[i].get()) == e.entityId) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        // Later removals happen at this index or behind it, so it stays valid as the start of the
        // second pass.
        if (!first) first = i;
      } else {
        ++i;
      }
    }
    // Without a picture of this entity on the page, its transforms are left as they are.
    if (!first) continue;
    for (size_t i = *first; i < list.size();) {
      const auto* m = CodeOf(list[i]) == kWbPictureMatrix ? OperationAs<ImageMatrixOperateData>(list[i]) : nullptr;
      if (m == nullptr) {
        ++i;
        continue;
      }
      // The entry is const and may be shared, so it is edited as a copy and swapped in only if
      // something was removed.
      auto kept = std::make_shared<ImageMatrixOperateData>(*m);
      std::erase_if(kept->matrixArray, [&](const ImageBaseMatrixOperateData& x) { return x.entityId == e.entityId; });
      if (kept->matrixArray.size() == m->matrixArray.size()) {
        ++i;
      } else if (kept->matrixArray.empty()) {
        // A transform that named only the deleted entity would be left empty, so the entry itself
        // goes. The index stays, as the next entry moves into its place.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        list[i] = std::move(kept);
        ++i;
      }
    }
  }
}

// Files one record into the page; isSaved false when refused or not filed itself.
Filed FileLocked(Page& page, const OperationPtr& op, bool* isSaved) {
  // The record is drawn as received unless a merge cuts it. That also holds for records that are
  // not put in the list, such as a picture deletion.
  Filed filed;
  filed.toDraw = op;
  OperationList& list = page.list;
  switch (op->operateType) {
    case kWbPicture: {
      // The limit is checked before the insertion, so a page never gains a picture beyond
      // kDmMaxPagePictures through here.
      if (PictureCount(list) < kDmMaxPagePictures) {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(PicturePosition(list)), op);
      } else {
        *isSaved = false;
      }
      break;
    }
    case kWbPictureDelete:
      *isSaved = false;
      // A deletion acts on the list at once and leaves no entry of its own. It reaches only what
      // has been filed before it, so its place in the sequence matters.
      if (const auto* del = OperationAs<ImageMatrixOperateData>(op)) DeletePictures(page, *del);
      break;
    case kWbMatrixScreen:
      // Only directly adjacent board transforms collapse into the newest: three in a row leave
      // one. With a pencil between two of them both stay, since the picture layer is ordered
      // around them.
      if (!list.empty() && CodeOf(list.back()) == kWbMatrixScreen) list.pop_back();
      list.push_back(op);
      break;
    case kWbPictureMatrix: {
      // The last record gives way only if it is also a picture transform and names at least one of
      // the same entities; otherwise both stay in arrival order.
      const auto* m = OperationAs<ImageMatrixOperateData>(op);
      const auto* last = list.empty() ? nullptr : OperationAs<ImageMatrixOperateData>(list.back());
      if (m != nullptr && last != nullptr && last->operateType == kWbPictureMatrix && SharesEntity(*m, *last))
        list.pop_back();
      list.push_back(op);
      break;
    }
    case kWbPencil:
      // A record with the pencil code that is not a curve has no points to merge, and is simply
      // appended.
      if (OperationAs<CurveOperateData>(op) != nullptr) {
        FilePencil(page, op, filed);
      } else {
        list.push_back(op);
      }
      break;
    default:
      list.push_back(op);
      break;
  }
  return filed;
}

// Files the held-back live reports up to the sequence (all of them with
// upTo nullopt); a held report without a sequence waits for the end.
void FlushHeldBack(Page& page, std::optional<uint32_t> upTo) {
  // Files a leading run of the held reports, in the order in which they arrived, and counts it in
  // n. With 5, 7 and 9 held and upTo 7, the first two are filed and 9 waits. Nothing is drawn from
  // here.
  size_t n = 0;
  for (; n < page.heldBack.size(); ++n) {
    const uint32_t seq = page.heldBack[n]->msgSequence;
    // The loop stops rather than skips, so a report without a sequence also holds back those
    // behind it. With 5, 0 and 6 held and upTo 9, only 5 is filed.
    if (upTo && (seq == 0 || seq > *upTo)) break;
    bool saved = true;
    (void)FileLocked(page, page.heldBack[n], &saved);
  }
  // The filed run is removed in one step after the loop, so the indices stay valid while it runs.
  page.heldBack.erase(page.heldBack.begin(), page.heldBack.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace datameeting_store_local

namespace dms = datameeting_store_local;

// ---- the header and the store

bool DataMeetingModel::translateOperContent(const TDCSOperContent_Api& content, BaseOperateData& out) const {
  // Fills the fields common to all operations and returns whether the element is replayed, as told
  // by dwReserved. The operation code is not part of this; each handler sets it.
  out.tabId = dms::fieldText(content.achTabid);
  out.subPageId = content.dwWbpageid;
  out.meetingE164 = dms::fieldText(content.achConfe164);
  out.isSelfOperated = dms::fieldText(content.achFrome164) == loginE164();
  out.msgSequence = content.dwMsgsequence;
  return content.dwReserved != 0;
}

// For callers that do not need the record to draw. The scratch flag stands in for a null isSaved,
// because fileOperation writes through the pointer without a test.
bool DataMeetingModel::saveOperation(std::shared_ptr<BaseOperateData> op, bool replayed, bool* isSaved) {
  bool scratch = true;
  OperationPtr toDraw;
  return fileOperation(std::move(op), replayed, isSaved != nullptr ? isSaved : &scratch, &toDraw);
}

// Files one operation in its page and keeps the board's undo counter. The return value says
// whether the view should draw now; isSaved separately says whether filing refused the record or
// left it out of the list. toDraw may differ from the operation when a merged segment was cut.
// isSaved and toDraw must both be non-null.
bool DataMeetingModel::fileOperation(std::shared_ptr<BaseOperateData> mutableOp, bool replayed, bool* isSaved,
                                     OperationPtr* toDraw) {
  *isSaved = true;
  if (!mutableOp) return false;
  // From here on the record is shared and const; every later change to it is made on a copy.
  const OperationPtr op = std::move(mutableOp);
  *toDraw = op;
  const int32_t code = op->operateType;
  const uint32_t seq = op->msgSequence;
  // Held to the end of the method, as lists, sequences and counters must change together. The
  // mutex is not recursive, so nothing called below may lock it again, screenScale() and the
  // boards' changed() included.
  std::lock_guard<std::mutex> g(boardCondition_);
  Store& s = *store_;
  // Both the board and the page must match; an operation for another page of the current board
  // counts as off screen.
  const bool onScreen = s.current && op->tabId == s.current->data.tabId && op->subPageId == s.current->data.pageId;
  Store::Page* page = nullptr;
  Store::BoardOps* owner = s.findOps(op->tabId);
  Store::SlotPtr board;
  if (onScreen) {
    page = s.currentPage;
    board = s.current;
  } else {
    // A board that has no entry yet gets one here. If the entry still lacks the page, the
    // operation is given up below.
    if (owner == nullptr) owner = s.appendOps(op->tabId, op->subPageId);
    auto it = owner->pages.find(op->subPageId);
    if (it != owner->pages.end()) page = &it->second;
    // Only codes up to kWbClearScreen touch the undo counter, so the board is not looked up for
    // others.
    if (code <= kWbClearScreen) board = s.findBoard(op->tabId);
  }
  if (page == nullptr) return false;
  // The page belongs to the entry only when it is one of its pages (a detached current page is none).
  if (owner != nullptr) {
    // The comparison is by address: a page with the same number in the entry may be a different
    // object from the one on screen. Without an owner, awaitingReplay is false and the operation
    // is filed directly.
    auto it = owner->pages.find(op->subPageId);
    if (it == owner->pages.end() || &it->second != page) owner = nullptr;
  }
  // Operations for a page that is not shown are filed all the same, but not drawn.
  bool result = onScreen;
  dms::Filed filed;
  filed.toDraw = op;
  const bool awaitingReplay = owner != nullptr && !owner->replayed;
  if (replayed) {
    // Done once per page, at its first replayed element: the list is emptied and the live reports
    // received so far are queued to be filed again. The sequence set is kept, as it is what
    // identifies the replayed copies of those reports.
    if (awaitingReplay && !page->rebased) {
      page->rebased = true;
      page->heldBack = page->liveBeforeReplay;
      page->list.clear();
    }
    // Must come before the duplicate test. Say live report 12 is held and the replay brings 10, 11
    // and 12: at 12 the held report is filed first, then the replayed copy is skipped because 12
    // is already in seqs. In the other order the return would come first and 12 would wait,
    // possibly behind later elements.
    if (page->rebased) dms::FlushHeldBack(*page, seq);
    if (seq != 0 && page->seqs.count(seq) != 0) return false;  // already filed
    filed = dms::FileLocked(*page, op, isSaved);
    // Sequence 0 means no sequence: it is never stored, so such elements are never taken for
    // duplicates.
    if (seq != 0) page->seqs.insert(seq);
  } else {
    // Noted on arrival, even if the report is then held back, so that its replayed copy is
    // recognised.
    if (seq != 0) page->seqs.insert(seq);
    // Kept beside the normal filing, because a replay that starts later clears the list and needs
    // these reports again.
    if (awaitingReplay) page->liveBeforeReplay.push_back(op);
    if (page->rebased) {
      // Filed by sequence when the replay reaches it.
      page->heldBack.push_back(op);
      result = false;
    } else {
      filed = dms::FileLocked(*page, op, isSaved);
    }
  }
  // The board's undo counter.
  if (board && code <= kWbClearScreen) {
    // A replayed duplicate has returned before this point, so it does not count a second time.
    BoardInfoData& b = board->data;
    if (code == kWbUndo) {
      // Only an undo by another participant lowers the counter here, and never below 0.
      if (!op->isSelfOperated && b.maxUndoCount > 0) {
        --b.maxUndoCount;
        board->changed();
      }
    } else if (!filed.mergedIntoEarlier && b.maxUndoCount <= 4) {
      // Counts at most five steps: 4 becomes 5, and 5 stays. A merged segment continues a stroke
      // that was already counted, so a stroke filed in three merged segments adds one step, not
      // three.
      ++b.maxUndoCount;
      board->changed();
    }
  }
  *toDraw = filed.toDraw;
  // While elements are being downloaded, records are filed without being drawn one by one.
  return result && !s.isDownloadElement;
}

void DataMeetingModel::finishReplay(const std::string& tabId, bool success) {
  // After a failed replay no other comes for the board (nothing asks again):
  // what was held back is filed now, and live reports are filed as they come.
  (void)success;
  std::lock_guard<std::mutex> g(boardCondition_);
  // A board without an entry has no held reports and no replay state, so there is nothing to
  // finish.
  Store::BoardOps* owner = store_->findOps(tabId);
  if (owner == nullptr) return;
  for (auto& [number, page] : owner->pages) {
    if (page.rebased) {
      // Without a limit the reports that carry no sequence are filed too. Clearing rebased
      // afterwards lets live reports go straight into the list again.
      dms::FlushHeldBack(page, std::nullopt);
      page.rebased = false;
    }
    // Done for every page, also those the replay never reached; their live reports are already in
    // the list, and the copies are no longer needed.
    page.liveBeforeReplay.clear();
  }
  // From now on no page of this board is rebuilt. A replayed element that still arrives is
  // appended by the usual rules, unless its sequence is known.
  owner->replayed = true;
}

// The last step of the handlers: files the operation, then hands what is to be drawn to
// dataOperateBlock. With notSelf set, the user's own operation is filed but not handed over. The
// callback runs after fileOperation has released the lock, so it may call methods that take it.
void DataMeetingModel::fileAndDraw(std::shared_ptr<BaseOperateData> op, bool replayed, bool notSelf) {
  // Read before the move below, which leaves op empty.
  const bool self = op && op->isSelfOperated;
  bool isSaved = true;
  OperationPtr toDraw;
  const bool draw = fileOperation(std::move(op), replayed, &isSaved, &toDraw);
  if (draw && !(notSelf && self) && dataOperateBlock && toDraw) dataOperateBlock(toDraw);
}

// Takes the store's lock itself, so handlers read the scale before filing; a call with the lock
// held would deadlock.
double DataMeetingModel::screenScale() const {
  std::lock_guard<std::mutex> g(boardCondition_);
  return store_->screenScale;
}

// ---- the report handlers

namespace datameeting_store_local {

// Both reads are made even if the first fails, and the result is true only if both succeed.
template <class T>
bool ReadPair(const DataMeetingModel::Note& note, const char* key, TDCSOperContent_Api* content, T* record,
              const char* label) {
  const bool a = apirecords::readRecord(note, "TDCSOperContent_Api", content, label);
  const bool b = apirecords::readRecord(note, key, record, label);
  return a && b;
}

}  // namespace datameeting_store_local

// Generates the handlers of the three shapes given by two points. They differ only in record type,
// member and code; the handler's name also serves as its log label.
#define DMS_LINE_HANDLER(Handler, Key, Struct, Member, Code)          \
  void DataMeetingModel::Handler(const Note& note) {                  \
    logLine(#Handler);                                                \
    TDCSOperContent_Api content;                                      \
    Struct info;                                                      \
    if (!dms::ReadPair(note, Key, &content, &info, #Handler)) return; \
    auto op = std::make_shared<LineOperateData>();                    \
    const bool replayed = translateOperContent(content, *op);         \
    op->operateType = Code;                                           \
    dms::FillLine(info.Member, screenScale(), *op);                   \
    fileAndDraw(std::move(op), replayed);                             \
  }

// Key and Struct must name the same record: one is a string and the other a type, so the compiler
// cannot notice a mismatch.
DMS_LINE_HANDLER(dcsLineOperationInfo, "TDCSWbLineOperInfo_Api", TDCSWbLineOperInfo_Api, tLine, kWbLine)
DMS_LINE_HANDLER(dcsCircleOperationInfo, "TDCSWbCircleOperInfo_Api", TDCSWbCircleOperInfo_Api, tCircle, kWbCircle)
DMS_LINE_HANDLER(dcsRectangleOperationInfo, "TDCSWbRectangleOperInfo_Api", TDCSWbRectangleOperInfo_Api, tRectangle,
                 kWbRectangle)
#undef DMS_LINE_HANDLER

void DataMeetingModel::dcsPencilOperationInfo(const Note& note) {
  logLine("dcsPencilOperationInfo");
  TDCSOperContent_Api content;
  if (!apirecords::readRecord(note, "TDCSOperContent_Api", &content, "dcsPencilOperationInfo")) return;
  auto info = apirecords::zeroedRecord<TDCSWbPencilOperInfo_Api>();
  if (!apirecords::readRecord(note, "TDCSWbPencilOperInfo_Api", info.get(), "dcsPencilOperationInfo")) return;
  auto op = std::make_shared<CurveOperateData>();
  const bool replayed = translateOperContent(content, *op);
  op->operateType = kWbPencil;
  const TDCSWbPencil_Api& p = info->tPencil;
  // The count comes from the report and is limited to the array's size, so a larger value cannot
  // read past the points.
  op->pointsArray = dms::ToPointList(p.atList, std::min<size_t>(p.dwCount, std::size(p.atList)), screenScale());
  op->lineWidth = p.dwLinewidth;
  op->color = p.dwRgb;
  op->entityId = dms::fieldText(p.tEntity.achEntityid);
  op->isFinished = info->bFinished != 0;
  fileAndDraw(std::move(op), replayed);
}

// Carries points like a pencil report, but its code takes the default branch of FileLocked: each
// report becomes a record of its own and is never merged into an earlier stroke.
void DataMeetingModel::dcsColorPenOperationInfo(const Note& note) {
  logLine("dcsColorPenOperationInfo");
  TDCSOperContent_Api content;
  if (!apirecords::readRecord(note, "TDCSOperContent_Api", &content, "dcsColorPenOperationInfo")) return;
  auto info = apirecords::zeroedRecord<TDCSWbColorPenOperInfo_Api>();
  if (!apirecords::readRecord(note, "TDCSWbColorPenOperInfo_Api", info.get(), "dcsColorPenOperationInfo")) return;
  auto op = std::make_shared<CurveOperateData>();
  const bool replayed = translateOperContent(content, *op);
  op->operateType = kWbColorPen;
  const TDCSWbColorPen_Api& p = info->tColoepen;
  op->pointsArray = dms::ToPointList(p.atList, std::min<size_t>(p.dwCount, std::size(p.atList)), screenScale());
  op->lineWidth = p.dwLinewidth;
  op->color = p.dwRgb;
  op->entityId = dms::fieldText(p.tEntity.achEntityid);
  fileAndDraw(std::move(op), replayed);
}

void DataMeetingModel::dcsAddSubPageInfo(const Note& note) {
  logLine("dcsAddSubPageInfo");
  TDCSOperContent_Api content;
  TDCSWbAddSubPageInfo_Api info;
  if (!dms::ReadPair(note, "TDCSWbAddSubPageInfo_Api", &content, &info, "dcsAddSubPageInfo")) return;
  // Made and dropped: sub-pages are neither filed nor drawn.
  AddPageOperateData op;
  (void)translateOperContent(content, op);
  op.operateType = kWbAddSubPage;
  op.subPageCount = info.dwSubpagecount;
}

void DataMeetingModel::dcsEraseOperationInfo(const Note& note) {
  logLine("dcsEraseOperationInfo");
  TDCSOperContent_Api content;
  TDCSWbEraseOperInfo_Api info;
  if (!dms::ReadPair(note, "TDCSWbEraseOperInfo_Api", &content, &info, "dcsEraseOperationInfo")) return;
  auto op = std::make_shared<LineOperateData>();
  const bool replayed = translateOperContent(content, *op);
  // Only the two corner points are filled in; width, colour and entity keep their defaults.
  op->operateType = kWbRectangleErase;
  const double scale = screenScale();
  op->beginPoint = dms::ToPoints(info.tBeginpt, scale);
  op->endPoint = dms::ToPoints(info.tEndpt, scale);
  fileAndDraw(std::move(op), replayed);
}

void DataMeetingModel::dcsZoomOperationInfo(const Note& note) {
  logLine("dcsZoomOperationInfo");
  TDCSOperContent_Api content;
  TDCSWbZoomInfo_Api info;
  if (!dms::ReadPair(note, "TDCSWbZoomInfo_Api", &content, &info, "dcsZoomOperationInfo")) return;
  auto op = std::make_shared<ZoomOperateData>();
  const bool replayed = translateOperContent(content, *op);
  op->operateType = kWbZoom;
  // Passed on as reported, without the screen scale that is applied to points.
  op->zoom = info.dwZoom;
  fileAndDraw(std::move(op), replayed);
}

namespace datameeting_store_local {

// A report of the header alone: undo, redo, rotations, clear screen.
std::shared_ptr<BaseOperateData> HeaderOnly(const DataMeetingModel& model, const DataMeetingModel::Note& note,
                                            const char* label, int32_t code, bool* replayed) {
  TDCSOperContent_Api content;
  // The null result makes the calling handler stop, so nothing is filed for an unreadable header.
  if (!apirecords::readRecord(note, "TDCSOperContent_Api", &content, label)) return nullptr;
  auto op = std::make_shared<BaseOperateData>();
  *replayed = model.translateOperContent(content, *op);
  op->operateType = code;
  return op;
}

}  // namespace datameeting_store_local

// Handlers for reports that carry nothing beyond the header. An operation is filed only if
// HeaderOnly returned one, and replayed is set in exactly that case.
#define DMS_HEADER_HANDLER(Handler, Code)                                                                        \
  void DataMeetingModel::Handler(const Note& note) {                                                             \
    logLine(#Handler);                                                                                           \
    bool replayed = false;                                                                                       \
    if (auto op = dms::HeaderOnly(*this, note, #Handler, Code, &replayed)) fileAndDraw(std::move(op), replayed); \
  }

DMS_HEADER_HANDLER(dcsUndoOperation, kWbUndo)
DMS_HEADER_HANDLER(dcsRedoOperation, kWbRedo)
DMS_HEADER_HANDLER(dcsRotateLeftOperation, kWbRotateLeft)
DMS_HEADER_HANDLER(dcsRotateRightOperation, kWbRotateRight)
DMS_HEADER_HANDLER(dcsClearScreenOperation, kWbClearScreen)
#undef DMS_HEADER_HANDLER

void DataMeetingModel::dcsScrollScreenOperation(const Note& note) {
  logLine("dcsScrollScreenOperation");
  TDCSOperContent_Api content;
  TDCSScrollScreenInfo_Api info;
  if (!dms::ReadPair(note, "TDCSScrollScreenInfo_Api", &content, &info, "dcsScrollScreenOperation")) return;
  auto op = std::make_shared<ScrollOperateData>();
  const bool replayed = translateOperContent(content, *op);
  op->operateType = kWbScroll;
  op->scrollToPoint = dms::ToPoints(info.tPoint, screenScale());
  fileAndDraw(std::move(op), replayed);
}

void DataMeetingModel::dcsFullScreenOperation(const Note& note) {
  logLine("dcsFullScreenOperation");
  TDCSOperContent_Api content;
  TDCSWbDisPlayInfo_Api info;
  if (!dms::ReadPair(note, "TDCSWbDisPlayInfo_Api", &content, &info, "dcsFullScreenOperation")) return;
  auto op = std::make_shared<MatrixOperateData>();
  const bool replayed = translateOperContent(content, *op);
  op->operateType = kWbMatrixScreen;
  // A dropped matrix never reaches the filing: its sequence is not noted and the undo counter does
  // not move.
  std::optional<Affine> t = dms::ReadMatrix(info.achMatrixvalue, screenScale());
  if (!t) {
    logLine("dcsFullScreenOperation: matrix not finite or singular, dropped");
    return;
  }
  op->transform = *t;
  // The last argument keeps the user's own board transform from being handed to the view, while it
  // is still filed.
  fileAndDraw(std::move(op), replayed, true);
}

void DataMeetingModel::dcsReginEraseOperation(const Note& note) {
  logLine("dcsReginEraseOperation");
  TDCSOperContent_Api content;
  if (!apirecords::readRecord(note, "TDCSOperContent_Api", &content, "dcsReginEraseOperation")) return;
  // Three megabytes: read onto the heap, freed at the end of the handler.
  auto info = apirecords::zeroedRecord<TDCSWbReginEraseOperInfo_Api>();
  if (!apirecords::readRecord(note, "TDCSWbReginEraseOperInfo_Api", info.get(), "dcsReginEraseOperation")) return;
  auto op = std::make_shared<BlackboardOperateData>();
  const bool replayed = translateOperContent(content, *op);
  op->operateType = kWbRegionErase;
  const double scale = screenScale();
  op->pointsArray =
      dms::ToPointList(info->atPoint, std::min<size_t>(info->dwPointNum, std::size(info->atPoint)), scale);
  // The size is scaled like the points and cut to whole units: 100 at a scale of 3 gives 33.
  op->width = static_cast<uint32_t>(std::trunc(info->dwErasewidth / scale));
  op->height = static_cast<uint32_t>(std::trunc(info->dwEraseheight / scale));
  // The created strokes are read only inside this branch, so a report that erases no graph ids
  // yields none, whatever its create count says.
  if (info->dwEraseGraphsIdNum != 0) {
    logLine(apirecords::format("tDCSWbReginEraseOperInfo.dwIdCnt=%d", static_cast<int>(info->dwEraseGraphsIdNum)));
    const size_t ids = std::min<size_t>(info->dwEraseGraphsIdNum, std::size(info->achEraseGraphsId));
    for (size_t i = 0; i < ids; ++i) op->eraseGraphsIdArray.push_back(dms::fieldText(info->achEraseGraphsId[i]));
    if (info->dwCreateGraphCount != 0) {
      logLine(apirecords::format("tDCSWbReginEraseOperInfo.dwCreateGraphsCnt=%d",
                                 static_cast<int>(info->dwCreateGraphCount)));
      const size_t segments = std::min<size_t>(info->dwCreateGraphCount, std::size(info->atCreateGraphList));
      for (size_t i = 0; i < segments; ++i) {
        const TDCSWbEraseCreateGraphs_Api& g = info->atCreateGraphList[i];
        // These strokes travel inside the erase record with its header fields copied, sequence
        // included. They are not filed one by one, so the pencil merge does not apply to them.
        auto segment = std::make_shared<CurveOperateData>();
        segment->tabId = op->tabId;
        segment->subPageId = op->subPageId;
        segment->meetingE164 = op->meetingE164;
        segment->isSelfOperated = op->isSelfOperated;
        segment->msgSequence = op->msgSequence;
        segment->operateType = kWbPencil;
        segment->pointsArray = dms::ToPointList(g.atPoint, std::min<size_t>(g.dwPointNum, std::size(g.atPoint)), scale);
        segment->lineWidth = g.dwLineWidth;
        segment->color = g.dwLineRgb;
        segment->entityId = dms::fieldText(g.achEntityId);
        segment->isFinished = g.bIsFinished != 0;
        segment->isQ46 = g.bIsOstrel != 0;
        op->eraseCreateGraphsArray.push_back(std::move(segment));
      }
    }
  }
  fileAndDraw(std::move(op), replayed);
}

// The records are read and discarded: no operation is made, filed or drawn.
void DataMeetingModel::dcsZoomPictureOperation(const Note& note) {
  logLine("dcsZoomPictureOperation");
  TDCSOperContent_Api content;
  (void)apirecords::readRecord(note, "TDCSOperContent_Api", &content);
  (void)apirecords::readLargeRecord<TDCSWbPitchPicOperInfo_Api>(note, "TDCSWbPitchPicOperInfo_Api");
}

// Like the zoom report, read and discarded without an effect on the store.
void DataMeetingModel::dcsRotatePictureOperation(const Note& note) {
  logLine("dcsRotatePictureOperation");
  TDCSOperContent_Api content;
  (void)apirecords::readRecord(note, "TDCSOperContent_Api", &content);
  (void)apirecords::readLargeRecord<TDCSWbPitchPicOperInfo_Api>(note, "TDCSWbPitchPicOperInfo_Api");
}

void DataMeetingModel::dcsDragPictureOperation(const Note& note) {
  logLine("dcsDragPictureOperation");
  TDCSOperContent_Api content;
  if (!apirecords::readRecord(note, "TDCSOperContent_Api", &content, "dcsDragPictureOperation")) return;
  auto info = apirecords::zeroedRecord<TDCSWbPitchPicOperInfo_Api>();
  if (!apirecords::readRecord(note, "TDCSWbPitchPicOperInfo_Api", info.get(), "dcsDragPictureOperation")) return;
  if (info->dwGraphsinfoNum == 0) return;
  auto op = std::make_shared<ImageMatrixOperateData>();
  const bool replayed = translateOperContent(content, *op);
  op->operateType = kWbPictureMatrix;
  const double scale = screenScale();
  const size_t graphs = std::min<size_t>(info->dwGraphsinfoNum, std::size(info->atGraphsinfo));
  // A bad matrix costs only its own picture: of three entries with one singular, the other two are
  // still filed together as one record.
  for (size_t i = 0; i < graphs; ++i) {
    std::optional<Affine> t = dms::ReadMatrix(info->atGraphsinfo[i].achMatrixvalue, scale);
    if (!t) {
      logLine("dcsDragPictureOperation: matrix not finite or singular, dropped");
      continue;
    }
    op->matrixArray.push_back({dms::fieldText(info->atGraphsinfo[i].achGraphsid), *t});
  }
  // If every matrix was dropped, no empty transform is filed, which would otherwise stand in the
  // list without moving any picture.
  if (op->matrixArray.empty()) return;
  fileAndDraw(std::move(op), replayed, true);
}

void DataMeetingModel::dcsDelPictureOperation(const Note& note) {
  logLine("dcsDelPictureOperation");
  TDCSOperContent_Api content;
  if (!apirecords::readRecord(note, "TDCSOperContent_Api", &content, "dcsDelPictureOperation")) return;
  auto info = apirecords::zeroedRecord<TDCSWbDelPicOperInfo_Api>();
  if (!apirecords::readRecord(note, "TDCSWbDelPicOperInfo_Api", info.get(), "dcsDelPictureOperation")) return;
  if (info->dwGraphsidNum == 0) return;
  auto op = std::make_shared<ImageMatrixOperateData>();
  const bool replayed = translateOperContent(content, *op);
  op->operateType = kWbPictureDelete;
  const size_t ids = std::min<size_t>(info->dwGraphsidNum, std::size(info->achGraphsid));
  op->matrixArray.reserve(ids);
  // The identity of the picture is all that DeletePictures looks at; the default transform merely
  // fills the shared entry type.
  for (size_t i = 0; i < ids; ++i) op->matrixArray.push_back({dms::fieldText(info->achGraphsid[i]), Affine{}});
  fileAndDraw(std::move(op), replayed, true);
}

}  // namespace orb
