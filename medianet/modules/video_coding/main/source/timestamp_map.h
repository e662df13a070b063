#pragma once
// A small ring pairing RTP timestamps with a per-frame record: the decoder
// side adds an entry when it hands a frame to the codec and pops it by
// timestamp when the decoded picture comes back. The ring holds at most
// length - 1 entries; adding to a full ring drops the oldest entry.
//
// Pop walks from the oldest entry: entries older than the timestamp asked
// for are dropped (their pictures never came back), an entry newer than it
// stops the walk and stays. "Older" and "newer" follow RTP timestamp order
// across the 32-bit wrap-around, so the entries of frames just before a
// wrap are matched like any others.
//
// No lock: the owner serialises Add and Pop.

#include <cstdint>
#include <vector>

#include "modules/video_coding/main/source/video_coding_types.h"

namespace webrtc {

// The ring over records of type Record, stored by value.
template <typename Record>
class TimestampRing {
 public:
  static constexpr int32_t kDefaultLength = 10;

  // A length of 0 or less means kDefaultLength.
  explicit TimestampRing(int32_t length = kDefaultLength)
      : length_(length > 0 ? length : kDefaultLength), entries_(static_cast<size_t>(length_)) {}

  // 0, or -1 when the oldest entry had to be dropped to make room.
  int32_t Add(uint32_t timestamp, const Record& record) {
    entries_[static_cast<size_t>(next_add_ix_)] = Entry{timestamp, record};
    next_add_ix_ = (next_add_ix_ + 1) % length_;
    if (next_add_ix_ == next_pop_ix_) {
      next_pop_ix_ = (next_pop_ix_ + 1) % length_;
      return -1;
    }
    return 0;
  }

  // Takes the record of the timestamp into *record (when record is not
  // null): true when one was found. Older entries are dropped on the way.
  bool Pop(uint32_t timestamp, Record* record) {
    while (!IsEmpty()) {
      Entry& entry = entries_[static_cast<size_t>(next_pop_ix_)];
      if (entry.timestamp == timestamp) {
        if (record != nullptr) *record = entry.record;
        entry.record = Record();
        next_pop_ix_ = (next_pop_ix_ + 1) % length_;
        return true;
      }
      if (rtp_timestamp_newer(entry.timestamp, timestamp)) return false;
      next_pop_ix_ = (next_pop_ix_ + 1) % length_;
    }
    return false;
  }

  bool IsEmpty() const { return next_add_ix_ == next_pop_ix_; }
  int32_t Length() const { return length_; }

 private:
  struct Entry {
    uint32_t timestamp = 0;
    Record record{};
  };

  int32_t length_;
  std::vector<Entry> entries_;
  int32_t next_add_ix_ = 0;
  int32_t next_pop_ix_ = 0;
};

// The map of borrowed record pointers: Pop answers the record or null.
class TimestampMap {
 public:
  explicit TimestampMap(int32_t length = TimestampRing<void*>::kDefaultLength) : ring_(length) {}

  // 0, or -1 when the oldest entry was lost.
  int32_t Add(uint32_t timestamp, void* record) { return ring_.Add(timestamp, record); }
  // The record of the timestamp, or null when none is held.
  void* Pop(uint32_t timestamp) {
    void* record = nullptr;
    return ring_.Pop(timestamp, &record) ? record : nullptr;
  }
  bool IsEmpty() const { return ring_.IsEmpty(); }

 private:
  TimestampRing<void*> ring_;
};

using VCMTimestampMap = TimestampMap;

}  // namespace webrtc
