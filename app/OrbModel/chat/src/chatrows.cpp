// The journal of the open conversation's rows: see chatrows.h.
#include "orb/chat/chatrows.h"

#include <algorithm>

namespace orb {

void ChatRowsJournal::replaced() {
  ++revision_;
  changes_.clear();
  knownFrom_ = revision_;
}

void ChatRowsJournal::appended(size_t count) {
  if (count > 0) add(Kind::kEnd, count);
}

void ChatRowsJournal::prepended(size_t count) {
  if (count > 0) add(Kind::kTop, count);
}

void ChatRowsJournal::rewrote(size_t index) { add(Kind::kRow, index); }

void ChatRowsJournal::add(Kind kind, size_t value) {
  ++revision_;
  changes_.push_back(Change{revision_, kind, value});
  while (changes_.size() > kKeptChanges) {
    knownFrom_ = changes_.front().revision;
    changes_.pop_front();
  }
}

ChatRowsDelta ChatRowsJournal::since(uint64_t revision, const std::vector<ChatData>& rows) const {
  ChatRowsDelta delta;
  delta.revision = revision_;
  delta.count = rows.size();
  auto whole = [&] {
    delta.whole = true;
    delta.rows = rows;
    return delta;
  };
  if (revision == revision_) return delta;
  if (revision > revision_ || revision < knownFrom_) return whole();
  // Newest first: a row rewritten before rows came at the top has moved down
  // by those rows since.
  size_t top = 0;
  size_t end = 0;
  std::vector<size_t> changed;
  for (auto it = changes_.rbegin(); it != changes_.rend() && it->revision > revision; ++it) {
    switch (it->kind) {
      case Kind::kTop:
        top += it->value;
        break;
      case Kind::kEnd:
        end += it->value;
        break;
      case Kind::kRow:
        changed.push_back(it->value + top);
        break;
    }
  }
  if (top + end > rows.size()) return whole();  // the journal and the rows disagree
  const size_t kept = rows.size() - top - end;
  delta.rows.assign(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(top));
  delta.appended.assign(rows.end() - static_cast<std::ptrdiff_t>(end), rows.end());
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  for (size_t index : changed) {
    // Rows added since are in the delta already.
    if (index >= top && index < top + kept) delta.changed.emplace_back(index, rows[index]);
  }
  return delta;
}

}  // namespace orb
