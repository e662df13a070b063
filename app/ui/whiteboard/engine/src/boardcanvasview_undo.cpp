// The canvas: undo, redo and clear screen, with the groups of removed
// records each erase, region-erase and clear-screen record keeps.
#include <algorithm>

#include "wb/boardcanvasview.h"

namespace wb {

namespace canvas_undo_local {

// The order records had in the content: by sequence number, then by their
// place among records sharing one number.
bool PlacedBefore(const BezierPathData& a, const BezierPathData& b) {
  return a.sequence != b.sequence ? a.sequence < b.sequence : a.sequenceRank < b.sequenceRank;
}

bool RemovesRecords(int32_t pathType) {
  return pathType == kPathEraseArea || pathType == kPathBlackboardErase || pathType == kPathClearScreen;
}

}  // namespace canvas_undo_local

// ---- groups

void BoardCanvasView::pushGroup(BezierPathData& record, EraseGroupPtr group, bool evenEmpty) {
  if (record.eraseGroup) dropGroup(record.eraseGroup);
  record.eraseGroup = group;
  if (group && (evenEmpty || !group->empty())) erasePathsArray_.push_back(std::move(group));
}

void BoardCanvasView::dropGroup(const EraseGroupPtr& group) {
  for (size_t i = erasePathsArray_.size(); i-- > 0;) {
    if (erasePathsArray_[i] == group) {
      erasePathsArray_.erase(erasePathsArray_.begin() + static_cast<ptrdiff_t>(i));
      return;
    }
  }
}

bool BoardCanvasView::removeFromPaths(const BezierPathData* record) {
  for (size_t i = pathsArray_.size(); i-- > 0;) {
    if (pathsArray_[i].get() == record) {
      pathsArray_.erase(pathsArray_.begin() + static_cast<ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

EraseGroupPtr BoardCanvasView::clearPaths() {
  auto group = std::make_shared<EraseGroup>();
  group->swap(pathsArray_);
  return group;
}

void BoardCanvasView::undoErasePath(BezierPathData& record) {
  const EraseGroupPtr group = record.eraseGroup;
  if (!group) return;
  dropGroup(group);
  if (group->empty()) return;
  // Each record back in its former place among those that remained; one
  // running index for the whole group, each record after the one before.
  EraseGroup ordered = *group;
  std::stable_sort(ordered.begin(), ordered.end(), [](const BezierPathPtr& a, const BezierPathPtr& b) {
    return canvas_undo_local::PlacedBefore(*a, *b);
  });
  size_t j = 0;
  for (const BezierPathPtr& r : ordered) {
    while (j < pathsArray_.size() && canvas_undo_local::PlacedBefore(*pathsArray_[j], *r)) ++j;
    pathsArray_.insert(pathsArray_.begin() + static_cast<ptrdiff_t>(j), r);
    ++j;
  }
}

void BoardCanvasView::removeGroupAgain(BezierPathData& record) {
  auto again = std::make_shared<EraseGroup>();
  if (record.eraseGroup) {
    for (const BezierPathPtr& r : *record.eraseGroup) {
      if (removeFromPaths(r.get())) again->push_back(r);
    }
  }
  pushGroup(record, again, false);
}

// ---- undo

void BoardCanvasView::operateUndo(const orb::BaseOperateData& op) {
  (void)op;
  if (pathsArray_.empty()) return;
  BezierPathPtr undone = pathsArray_.back();
  if (undone->isEraseCreateGraph) {
    // The region erase that made this graph goes back as a whole; without
    // it, the graph alone is taken back.
    for (size_t i = pathsArray_.size(); i-- > 0;) {
      const BezierPathPtr& r = pathsArray_[i];
      if (r->sequence == undone->sequence && r->pathType == kPathBlackboardErase) {
        undone = r;
        break;
      }
    }
  }
  removeFromPaths(undone.get());
  undoPathsArray_.push_back(undone);
  if (undone->pathType == kPathBlackboardErase) {
    for (const BezierPathPtr& g : undone->eraseCreateGraphsArray) removeFromPaths(g.get());
  }
  if (canvas_undo_local::RemovesRecords(undone->pathType)) undoErasePath(*undone);
  contentChanged();
}

// ---- redo

void BoardCanvasView::operateRedo(const orb::BaseOperateData& op) {
  (void)op;
  if (undoPathsArray_.empty()) return;
  BezierPathPtr redone = undoPathsArray_.back();
  undoPathsArray_.pop_back();
  switch (redone->pathType) {
    case kPathEraseArea:
      removeGroupAgain(*redone);
      break;
    case kPathClearScreen:
      pushGroup(*redone, clearPaths(), true);
      break;
    case kPathBlackboardErase:
      removeGroupAgain(*redone);
      for (const BezierPathPtr& g : redone->eraseCreateGraphsArray) pathsArray_.push_back(g);
      break;
    default:
      break;
  }
  if (redone->pathType == kPathStroke || redone->pathType == kPathRectangleErase) {
    appendPath(redone);
  } else {
    pathsArray_.push_back(redone);
    contentChanged();
  }
}

// ---- clear screen

void BoardCanvasView::operateClearScreen(const orb::BaseOperateData& op) {
  if (!pathsArray_.empty() && pathsArray_.back()->pathType == kPathClearScreen) return;
  auto c = std::make_shared<BezierPathData>();
  c->pathType = kPathClearScreen;
  c->operateType = op.operateType;
  c->bezierPath = BoardPath::Rectangle(Rect{0, 0, frameSize().width, frameSize().height});
  c->sequence = pathDataSequence_++;
  pushGroup(*c, clearPaths(), true);
  pathsArray_.push_back(c);
  contentChanged();
}

}  // namespace wb
