#pragma once
// DrawnPages: how a client's board containers take the model's two streams of one
// page, its full drawings (boardOperationsUpdate, the end of a download) and
// its live records (dataOperate), so that each record is drawn once.
//
// A full drawing is a snapshot of the page's list in the model: the
// container is cleared and draws that snapshot. A live record can still
// come after a snapshot that already holds it (its report was filed before
// the snapshot was taken, its callback runs after); drawn again it would
// double the stroke (a pencil record of the same entity continues the
// stroke with its own points). Such a record is known by its identity (the
// model hands each record out once, and a snapshot holds the same records)
// and skipped.
//
// One thread (the one that owns the containers).

#include <map>
#include <string>
#include <unordered_set>

#include "orb/whiteboard/whiteboardrecords.h"
#include "wb/whiteboardview.h"

namespace wb {

class DrawnPages {
 public:
  // The tab's container drawn anew from a snapshot of its page.
  void drawAnew(WhiteBoardView& view, const std::string& tab, const orb::OperationList& ops) {
    view.clearBoardView();
    view.drawOperations(ops);
    Held& held = held_[tab];
    held.ops = ops;
    held.records.clear();
    for (const orb::OperationPtr& op : ops) {
      if (op) held.records.insert(op.get());
    }
  }

  // A live record of the tab's page. False (and nothing drawn) when the
  // tab's last full drawing held it already.
  bool drawLive(WhiteBoardView& view, const std::string& tab, const orb::OperationPtr& op) {
    if (!op) return false;
    const auto it = held_.find(tab);
    if (it != held_.end() && it->second.records.count(op.get()) != 0) return false;
    view.drawOperation(op);
    return true;
  }

  // The tab's container was cleared or dropped: what it held is gone.
  void forget(const std::string& tab) { held_.erase(tab); }
  void forgetAll() { held_.clear(); }

 private:
  struct Held {
    orb::OperationList ops;  // keeps the records (and so their addresses) alive
    std::unordered_set<const orb::BaseOperateData*> records;
  };
  std::map<std::string, Held> held_;
};

}  // namespace wb
