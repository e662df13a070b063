#pragma once
// The rows of the open conversation change in a few ways only: rows arrive
// at the end (a new message) or at the top (an older page), a row is
// rewritten in place (its send state, its picture), or the rows are
// replaced as a whole (another chat, a deletion, a reload). ChatRowsJournal
// keeps the recent changes by revision, so that a reader holding the rows of
// an earlier revision takes only what changed since (ChatRowsDelta) instead
// of a copy of the whole conversation.
//
// The journal is kept next to the rows and under the same lock; it is told
// of every change right where the rows change.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include "orb/store/records.h"

namespace orb {

// What brings a reader's rows to a revision of the conversation.
struct ChatRowsDelta {
  // The revision the reader holds after taking the delta.
  uint64_t revision = 0;
  // The reader's rows are replaced by `rows` (every row, oldest first).
  bool whole = false;
  // whole: every row; else the rows added at the top, oldest first.
  std::vector<ChatData> rows;
  // Rows rewritten in place, by their index once the delta is taken, in
  // increasing order (never one of the added rows).
  std::vector<std::pair<size_t, ChatData>> changed;
  // Rows added at the end, oldest first.
  std::vector<ChatData> appended;
  // How many rows there are once the delta is taken.
  size_t count = 0;

  bool empty() const { return !whole && rows.empty() && changed.empty() && appended.empty(); }
};

class ChatRowsJournal {
 public:
  // A revision no journal has: the reader's rows are unknown (a whole delta).
  static constexpr uint64_t kUnknownRevision = std::numeric_limits<uint64_t>::max();
  // Changes kept; a reader further behind takes every row.
  static constexpr size_t kKeptChanges = 512;

  uint64_t revision() const { return revision_; }

  // The rows were replaced as a whole (any change not listed below).
  void replaced();
  // `count` rows were added at the end / at the top.
  void appended(size_t count = 1);
  void prepended(size_t count);
  // The row at `index` was rewritten in place.
  void rewrote(size_t index);

  // What changed since `revision` in `rows` (the rows now).
  ChatRowsDelta since(uint64_t revision, const std::vector<ChatData>& rows) const;

 private:
  enum class Kind : uint8_t { kTop, kEnd, kRow };
  struct Change {
    uint64_t revision;
    Kind kind;
    size_t value;  // kTop, kEnd: rows added; kRow: the row's index then
  };
  void add(Kind kind, size_t value);

  std::deque<Change> changes_;
  uint64_t revision_ = 0;
  // Every change after this revision is in changes_.
  uint64_t knownFrom_ = 0;
};

}  // namespace orb
