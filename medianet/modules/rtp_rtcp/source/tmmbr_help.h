#pragma once
// TMMBR tuples (RFC 5104: a maximum media bitrate in kbit/s with the
// per-packet overhead its requester counts) and the bounding set: the
// tuples that bound the allowed rate at some packet rate (RFC 5104 section
// 3.5.4.2). The helper keeps the candidate tuples, finds the bounding set,
// tells whether an SSRC owns a place in it, finds the lowest requested
// bitrate and prepares the set a TMMBN announces.

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/critical_section.h"

namespace webrtc {

// A growable array of tuples; an entry with bitrate 0 is empty. The length
// is 1 + the highest index set since the set was last emptied.
class TmmbrSet {
 public:
  TmmbrSet() = default;

  // Capacity raised to minimum_size when below it; every entry emptied,
  // length 0.
  void AllocateAndClear(uint32_t minimum_size);
  // Capacity raised to minimum_size when below it; entries kept.
  void AllocateKeepingData(uint32_t minimum_size);
  // Precondition i < sizeOfSet().
  void SetEntry(uint32_t i, uint32_t tmmbr_set, uint32_t packet_oh_set, uint32_t ssrc_set);
  // Precondition lengthOfSet() < sizeOfSet().
  void AddEntry(uint32_t tmmbr_set, uint32_t packet_oh_set, uint32_t ssrc_set);
  // Removes one entry, moving the later ones down. Precondition
  // sourceIdx < lengthOfSet().
  void RemoveEntry(uint32_t sourceIdx);
  void ClearEntry(uint32_t idx) { SetEntry(idx, 0, 0, 0); }
  void SwapEntries(uint32_t first_index, uint32_t second_index);
  // Length 0; the entries keep their values.
  void ClearSet() { _lengthOfSet = 0; }

  // The index must be below the capacity.
  uint32_t BitrateAt(uint32_t i) const { return _data.at(i).tmmbr; }
  uint32_t PacketOH(uint32_t i) const { return _data.at(i).packet_oh; }
  uint32_t SsrcAt(uint32_t i) const { return _data.at(i).ssrc; }

  uint32_t lengthOfSet() const { return _lengthOfSet; }
  uint32_t sizeOfSet() const { return _sizeOfSet; }

 private:
  struct Entry {
    uint32_t tmmbr = 0;
    uint32_t packet_oh = 0;
    uint32_t ssrc = 0;
  };
  std::vector<Entry> _data;
  uint32_t _sizeOfSet = 0;
  uint32_t _lengthOfSet = 0;
};

class TmmbrHelper {
 public:
  TmmbrHelper();
  virtual ~TmmbrHelper();
  TmmbrHelper(const TmmbrHelper&) = delete;
  TmmbrHelper& operator=(const TmmbrHelper&) = delete;

  TmmbrSet* AllocateCandidateSet(uint32_t minimum_size);
  // Unlocked: the caller fills or reads it under its own lock.
  TmmbrSet* GetCandidateSet() { return &_candidateSet; }
  TmmbrSet* AllocateBoundingSet(uint32_t minimum_size);
  TmmbrSet* GetBoundingSet() { return &_boundingSet; }
  int32_t AllocateBoundingSetToSend(uint32_t minimum_size);
  TmmbrSet* GetBoundingSetToSend() { return &_boundingSetToSend; }
  // Copies the set (none: empties the set to send), capping bitrates at
  // max_bitrate_kbit when it is not 0. 0.
  int32_t SetBoundingSetToSend(const TmmbrSet* bounding_set_to_send, uint32_t max_bitrate_kbit);

  // The number of bounding tuples (bounding_set then points at them), 0
  // without candidates (bounding_set untouched), -1 on failure.
  int32_t FindTMMBRBoundingSet(TmmbrSet*& bounding_set);
  // The SSRC stands in one of the first `length` bounding entries.
  bool IsOwner(uint32_t ssrc, uint32_t length) const;
  // False when the candidate set has no capacity; else the lowest candidate
  // bitrate, at least 30 kbit/s.
  bool CalcMinBitrate(uint32_t* min_bitrate_kbit) const;

 private:
  int32_t FindTMMBRBoundingSet(int32_t num_candidates, TmmbrSet& candidate_set);

  std::unique_ptr<CriticalSectionWrapper> _criticalSection;
  TmmbrSet _candidateSet;
  TmmbrSet _boundingSet;
  TmmbrSet _boundingSetToSend;
  std::vector<float> _ptrIntersectionBoundingSet;
  std::vector<float> _ptrMaxPRBoundingSet;
};

}  // namespace webrtc
