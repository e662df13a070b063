/*
 * Reduces the requested tuples to those that limit the media rate at some packet rate. Each tuple
 * acts as a falling line, bitrate minus packet rate x overhead, and the bounding set is the lower
 * edge of these lines. The candidate set is filled first; the public search copies its non-empty
 * entries to the private one, which sorts and clears the copy while it builds _boundingSet. Helper
 * methods call each other with the lock held, which relies on the re-entrant critical section.
 */
#include "modules/rtp_rtcp/source/tmmbr_help.h"

#include <cassert>
#include <limits>

#include "modules/rtp_rtcp/source/scoped_lock.h"

namespace webrtc {

namespace tmmbr_help_cc {

// The packet rate at which a tuple's bitrate is reached: bitrate x 1000 /
// (8 x overhead); an overhead of 0 never limits.
float MaxPacketRate(uint32_t bitrate, uint32_t overhead) {
  if (overhead == 0) return std::numeric_limits<float>::infinity();
  // 40 bytes of overhead at 100 kbit/s give 100 x 1000 / (8 x 40) = 312.5 packets per second,
  // where the overhead alone uses up the bitrate.
  return static_cast<float>(bitrate) * 1000.0f / (8.0f * static_cast<float>(overhead));
}

}  // namespace tmmbr_help_cc

void TmmbrSet::AllocateAndClear(uint32_t minimum_size) {
  if (minimum_size > _sizeOfSet) {
    _data.resize(minimum_size);
    _sizeOfSet = minimum_size;
  }
  // Covers the whole capacity, not just the length: the search scans up to sizeOfSet() and tells
  // unused slots by their bitrate of 0.
  for (auto& entry : _data) entry = Entry();
  _lengthOfSet = 0;
}

void TmmbrSet::AllocateKeepingData(uint32_t minimum_size) {
  if (minimum_size > _sizeOfSet) {
    _data.resize(minimum_size);
    _sizeOfSet = minimum_size;
  }
}

void TmmbrSet::SetEntry(uint32_t i, uint32_t tmmbr_set, uint32_t packet_oh_set, uint32_t ssrc_set) {
  assert(i < _sizeOfSet && "i < _sizeOfSet");
  _data.at(i).tmmbr = tmmbr_set;
  _data.at(i).packet_oh = packet_oh_set;
  _data.at(i).ssrc = ssrc_set;
  // Clearing goes through here too, so ClearEntry(4) on a set of length 2 makes the length 5.
  if (i >= _lengthOfSet) _lengthOfSet = i + 1;
}

void TmmbrSet::AddEntry(uint32_t tmmbr_set, uint32_t packet_oh_set, uint32_t ssrc_set) {
  assert(_lengthOfSet < _sizeOfSet && "_lengthOfSet < _sizeOfSet");
  SetEntry(_lengthOfSet, tmmbr_set, packet_oh_set, ssrc_set);
}

void TmmbrSet::RemoveEntry(uint32_t sourceIdx) {
  assert(sourceIdx < _lengthOfSet && "sourceIdx < _lengthOfSet");
  if (sourceIdx >= _lengthOfSet) return;
  _data.erase(_data.begin() + sourceIdx);
  // Keeps the vector as long as _sizeOfSet, the bound that indexes are checked against.
  _data.push_back(Entry());
  --_lengthOfSet;
}

void TmmbrSet::SwapEntries(uint32_t first_index, uint32_t second_index) {
  std::swap(_data.at(first_index), _data.at(second_index));
}

TmmbrHelper::TmmbrHelper() : _criticalSection(CriticalSectionWrapper::CreateCriticalSection()) {}

TmmbrHelper::~TmmbrHelper() = default;

TmmbrSet* TmmbrHelper::AllocateCandidateSet(uint32_t minimum_size) {
  ScopedLock lock(_criticalSection.get());
  _candidateSet.AllocateAndClear(minimum_size);
  return &_candidateSet;
}

TmmbrSet* TmmbrHelper::AllocateBoundingSet(uint32_t minimum_size) {
  ScopedLock lock(_criticalSection.get());
  // Tested before AllocateAndClear raises the capacity; afterwards the comparison would fail and
  // the two rate arrays would stay shorter than the set.
  if (minimum_size > _boundingSet.sizeOfSet()) {
    _ptrIntersectionBoundingSet.assign(minimum_size, 0.0f);
    _ptrMaxPRBoundingSet.assign(minimum_size, 0.0f);
  }
  _boundingSet.AllocateAndClear(minimum_size);
  return &_boundingSet;
}

int32_t TmmbrHelper::AllocateBoundingSetToSend(uint32_t minimum_size) {
  ScopedLock lock(_criticalSection.get());
  _boundingSetToSend.AllocateAndClear(minimum_size);
  return 0;
}

int32_t TmmbrHelper::SetBoundingSetToSend(const TmmbrSet* bounding_set_to_send, uint32_t max_bitrate_kbit) {
  ScopedLock lock(_criticalSection.get());
  if (bounding_set_to_send == nullptr) {
    _boundingSetToSend.ClearSet();
    return 0;
  }
  AllocateBoundingSetToSend(bounding_set_to_send->lengthOfSet());
  _boundingSetToSend.ClearSet();
  for (uint32_t i = 0; i < bounding_set_to_send->lengthOfSet(); ++i) {
    uint32_t bitrate = bounding_set_to_send->BitrateAt(i);
    if (max_bitrate_kbit != 0 && bitrate > max_bitrate_kbit) bitrate = max_bitrate_kbit;
    _boundingSetToSend.SetEntry(i, bitrate, bounding_set_to_send->PacketOH(i), bounding_set_to_send->SsrcAt(i));
  }
  return 0;
}

int32_t TmmbrHelper::FindTMMBRBoundingSet(TmmbrSet*& bounding_set) {
  ScopedLock lock(_criticalSection.get());
  TmmbrSet candidates;
  // A copy, since the search reorders and clears its input; the full capacity leaves room for each
  // entry.
  candidates.AllocateAndClear(_candidateSet.sizeOfSet());
  // Entries of bitrate 0 are empty and left out (the parser refuses a
  // peer's 0 kbit/s item that carries an overhead).
  for (uint32_t i = 0; i < _candidateSet.lengthOfSet(); ++i) {
    if (_candidateSet.BitrateAt(i) != 0)
      candidates.AddEntry(_candidateSet.BitrateAt(i), _candidateSet.PacketOH(i), _candidateSet.SsrcAt(i));
  }
  const int32_t num_candidates = static_cast<int32_t>(candidates.lengthOfSet());
  // _boundingSet keeps its earlier tuples here; IsOwner called with the returned 0 still answers
  // false.
  if (num_candidates <= 0) return 0;
  const int32_t num_bounding = FindTMMBRBoundingSet(num_candidates, candidates);
  if (num_bounding < 1 || static_cast<uint32_t>(num_bounding) > _candidateSet.sizeOfSet()) return -1;
  bounding_set = &_boundingSet;
  return num_bounding;
}

int32_t TmmbrHelper::FindTMMBRBoundingSet(int32_t num_candidates, TmmbrSet& candidate_set) {
  ScopedLock lock(_criticalSection.get());
  const uint32_t size = candidate_set.sizeOfSet();
  AllocateBoundingSet(size);
  uint32_t num_bounding = 0;

  if (num_candidates == 1) {
    for (uint32_t i = 0; i < size; ++i) {
      if (candidate_set.BitrateAt(i) > 0) {
        _boundingSet.AddEntry(candidate_set.BitrateAt(i), candidate_set.PacketOH(i), candidate_set.SsrcAt(i));
        ++num_bounding;
      }
    }
    return num_bounding == 1 ? 1 : -1;
  }

  // Sort by overhead, lowest first; equal overheads keep their order.
  for (int64_t i = static_cast<int64_t>(size) - 1; i >= 0; --i) {
    // Empty slots have overhead 0 and move to the front, so the later scans cover the capacity and
    // skip bitrate 0 instead of stopping at a length.
    for (uint32_t j = 1; j <= static_cast<uint32_t>(i); ++j) {
      if (candidate_set.PacketOH(j - 1) > candidate_set.PacketOH(j)) candidate_set.SwapEntries(j - 1, j);
    }
  }

  // Per overhead only the lowest bitrate (the earliest of equal ones) stays.
  for (uint32_t i = 0; i < size; ++i) {
    if (candidate_set.BitrateAt(i) == 0) continue;
    const uint32_t overhead = candidate_set.PacketOH(i);
    uint32_t best = i;
    for (uint32_t j = i + 1; j < size; ++j) {
      if (candidate_set.PacketOH(j) == overhead && candidate_set.BitrateAt(j) > 0 &&
          candidate_set.BitrateAt(j) < candidate_set.BitrateAt(best)) {
        best = j;
      }
    }
    // With (300, 40), (200, 40), (200, 40) as bitrate and overhead, best is the second and the
    // other two are cleared.
    for (uint32_t j = 0; j < size; ++j) {
      if (j != best && candidate_set.PacketOH(j) == overhead) candidate_set.ClearEntry(j);
    }
  }

  // The first bounding tuple: the lowest bitrate; of equal ones the last,
  // which has the highest overhead.
  uint32_t min_index = size;
  for (uint32_t i = 0; i < size; ++i) {
    if (candidate_set.BitrateAt(i) == 0) continue;
    if (min_index == size || candidate_set.BitrateAt(i) <= candidate_set.BitrateAt(min_index)) min_index = i;
  }
  if (min_index == size) return -1;
  _boundingSet.SetEntry(0, candidate_set.BitrateAt(min_index), candidate_set.PacketOH(min_index),
                        candidate_set.SsrcAt(min_index));
  _ptrIntersectionBoundingSet[0] = 0.0f;
  _ptrMaxPRBoundingSet[0] = tmmbr_help_cc::MaxPacketRate(_boundingSet.BitrateAt(0), _boundingSet.PacketOH(0));
  num_bounding = 1;
  candidate_set.ClearEntry(min_index);

  for (uint32_t i = 0; i < size; ++i) {
    // Such a tuple starts no lower than the first and falls more slowly, so it adds no limit:
    // (150, 20) stays above (100, 40) at each packet rate.
    if (candidate_set.BitrateAt(i) > 0 && candidate_set.PacketOH(i) < _boundingSet.PacketOH(0)) {
      candidate_set.ClearEntry(i);
    }
  }

  // After the sort the lowest filled index has the lowest overhead left, so tuples are tried in
  // rising overhead.
  auto first_left = [&]() -> uint32_t {
    for (uint32_t i = 0; i < size; ++i) {
      if (candidate_set.BitrateAt(i) > 0) return i;
    }
    return size;
  };

  for (uint32_t current = first_left(); current != size; current = first_left()) {
    const uint32_t bitrate = candidate_set.BitrateAt(current);
    const uint32_t overhead = candidate_set.PacketOH(current);
    const uint32_t ssrc = candidate_set.SsrcAt(current);
    candidate_set.ClearEntry(current);
    while (true) {
      const uint32_t last = num_bounding - 1;
      // Signed, since a later bounding tuple may have a higher bitrate than the candidate; the
      // rate is then negative and that tuple is removed.
      const int64_t bitrate_diff = static_cast<int64_t>(bitrate) - _boundingSet.BitrateAt(last);
      const int64_t overhead_diff = static_cast<int64_t>(overhead) - _boundingSet.PacketOH(last);
      // Overheads are unique by now; a tie would give no crossing point.
      if (overhead_diff == 0) break;
      // The packet rate where both lines meet. With (100, 40) first, (110, 80) gives 10 x 1000 /
      // (8 x 40) = 31.25, below 312.5, and is added. Then (120, 120) meets (110, 80) at 31.25 as
      // well, so (110, 80) is removed, and the retry against (100, 40) gives 20 x 1000 / (8 x 80)
      // = 31.25, which is added.
      const float rate =
          static_cast<float>(bitrate_diff) * 1000.0f / (8.0f * static_cast<float>(overhead_diff));
      if (rate <= _ptrIntersectionBoundingSet[last]) {
        // The last tuple does not bound the rate; the first one is never
        // removed (every candidate left crosses it above 0).
        if (num_bounding == 1) break;
        num_bounding = last;
        _boundingSet.ClearEntry(num_bounding);
        _ptrIntersectionBoundingSet[num_bounding] = 0.0f;
        _ptrMaxPRBoundingSet[num_bounding] = 0.0f;
        continue;
      }
      // A crossing at or past the last tuple's maximum comes once its line has reached 0, so the
      // candidate is dropped: (200, 60) against (100, 40) crosses at 625, above 312.5.
      if (rate < _ptrMaxPRBoundingSet[last]) {
        _boundingSet.SetEntry(num_bounding, bitrate, overhead, ssrc);
        _ptrIntersectionBoundingSet[num_bounding] = rate;
        _ptrMaxPRBoundingSet[num_bounding] = tmmbr_help_cc::MaxPacketRate(bitrate, overhead);
        ++num_bounding;
      }
      break;
    }
  }

  // Tuples removed from the top leave cleared entries behind: the set ends
  // at its last bounding tuple.
  _boundingSet.ClearSet();
  const uint32_t top = num_bounding - 1;
  // Writing the top entry back with its own values, which ClearSet left in place, sets the length
  // to top + 1.
  _boundingSet.SetEntry(top, _boundingSet.BitrateAt(top), _boundingSet.PacketOH(top), _boundingSet.SsrcAt(top));
  return static_cast<int32_t>(num_bounding);
}

bool TmmbrHelper::IsOwner(uint32_t ssrc, uint32_t length) const {
  ScopedLock lock(_criticalSection.get());
  if (length == 0) return false;
  for (uint32_t i = 0; i < length && i < _boundingSet.sizeOfSet(); ++i) {
    if (_boundingSet.SsrcAt(i) == ssrc) return true;
  }
  return false;
}

bool TmmbrHelper::CalcMinBitrate(uint32_t* min_bitrate_kbit) const {
  ScopedLock lock(_criticalSection.get());
  if (_candidateSet.sizeOfSet() == 0) return false;
  // With capacity but length 0 nothing replaces this start value, and the result is 4294967295.
  uint32_t min_bitrate = std::numeric_limits<uint32_t>::max();
  for (uint32_t i = 0; i < _candidateSet.lengthOfSet(); ++i) {
    uint32_t bitrate = _candidateSet.BitrateAt(i);
    // Raised before the comparison, so candidates of 12 and 80 give 30.
    if (bitrate < 30) bitrate = 30;
    if (bitrate < min_bitrate) min_bitrate = bitrate;
  }
  *min_bitrate_kbit = min_bitrate;
  return true;
}

}  // namespace webrtc
