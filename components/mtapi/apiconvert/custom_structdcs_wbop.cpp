// The members of the whiteboard operation structs that follow no table rule:
// the image state, the transform values (ten texts without a count, of which
// nine go out) and the erased-graph ids of a region erase (64 slots in, at
// most 32 out).

#include "apiconv_custom.h"

#include <algorithm>
#include <cstdint>

#include "apiconv_util.h"
#include "structdcs.pb.h"

namespace apicustom {

namespace {

// Image state: 0 to 6 pass; every other value (negative ones too, compared
// as unsigned) is the initial state.
int32_t WbImageState(uint64_t value) {
  return value <= static_cast<uint64_t>(mt::emImageStateSelfAlreadyLeave) ? static_cast<int32_t>(value)
                                                                           : static_cast<int32_t>(mt::emImageStateInit);
}

// A state the schema lacks does not reach the field (it then reads 0): it
// stays in the record as an unknown varint of the field's number, the last
// of which is the state as sent.
constexpr int kWbImageStateField = 5;

uint64_t WbImageStateSent(const mt::TDCSWbImage& src) {
  uint64_t value = static_cast<uint32_t>(src.networkstate());
  (void)apiconv::LastUnknownVarint(src, kWbImageStateField, &value);
  return value;
}

// The transform values are a 3 x 3 matrix: nine texts go out, the tenth slot
// never does.
constexpr int kMatrixSent = 9;

// Record to struct: the entries in order into the slots, as many as there
// are slots; no count, the slots behind the last entry keep their content.
template <size_t N, size_t W>
void MatrixIn(const google::protobuf::RepeatedPtrField<std::string>& values, char (&slots)[N][W]) {
  const int n = std::min(values.size(), static_cast<int>(N));
  for (int i = 0; i < n; ++i) apiconv::CopyText(slots[i], W, values.Get(i));
}

template <size_t N, size_t W>
void MatrixOut(const char (&slots)[N][W], google::protobuf::RepeatedPtrField<std::string>* values) {
  static_assert(N >= static_cast<size_t>(kMatrixSent), "a transform holds nine values");
  for (int i = 0; i < kMatrixSent; ++i) apiconv::AssignText(values->Add(), slots[i], W);
}

// The data-conference peer reads at most 32 erased ids of a region erase.
constexpr uint32_t kEraseIdsSent = 32;

}  // namespace

int In_TDCSWbImage_Api_emNetworkstate(const mt::TDCSWbImage& src, TDCSWbImage_Api& dst) {
  dst.emNetworkstate = WbImageState(WbImageStateSent(src));
  return 1;
}

int Out_TDCSWbImage_Api_emNetworkstate(const TDCSWbImage_Api& src, mt::TDCSWbImage* dst) {
  const int32_t value = WbImageState(static_cast<uint32_t>(src.emNetworkstate));
  if (!mt::EmWbImageState_IsValid(value)) return 0;
  dst->set_networkstate(static_cast<mt::EmWbImageState>(value));
  return 1;
}

int In_TDCSWbDisPlayInfo_Api_achMatrixvalue(const mt::TDCSWbDisPlayInfo& src, TDCSWbDisPlayInfo_Api& dst) {
  MatrixIn(src.matrixvalue(), dst.achMatrixvalue);
  return 1;
}

int Out_TDCSWbDisPlayInfo_Api_achMatrixvalue(const TDCSWbDisPlayInfo_Api& src, mt::TDCSWbDisPlayInfo* dst) {
  MatrixOut(src.achMatrixvalue, dst->mutable_matrixvalue());
  return 1;
}

int In_TDCSWbInsertPicOperInfo_Api_achMatrixvalue(const mt::TDCSWbInsertPicOperInfo& src,
                                                  TDCSWbInsertPicOperInfo_Api& dst) {
  MatrixIn(src.matrixvalue(), dst.achMatrixvalue);
  return 1;
}

int Out_TDCSWbInsertPicOperInfo_Api_achMatrixvalue(const TDCSWbInsertPicOperInfo_Api& src,
                                                   mt::TDCSWbInsertPicOperInfo* dst) {
  MatrixOut(src.achMatrixvalue, dst->mutable_matrixvalue());
  return 1;
}

int In_TDCSWbGraphsInfo_Api_achMatrixvalue(const mt::TDCSWbGraphsInfo& src, TDCSWbGraphsInfo_Api& dst) {
  MatrixIn(src.matrixvalue(), dst.achMatrixvalue);
  return 1;
}

int Out_TDCSWbGraphsInfo_Api_achMatrixvalue(const TDCSWbGraphsInfo_Api& src, mt::TDCSWbGraphsInfo* dst) {
  MatrixOut(src.achMatrixvalue, dst->mutable_matrixvalue());
  return 1;
}

// The erased ids with their count: in, as many as the array holds (the
// count is the number stored); out, at most 32 of them.
int In_TDCSWbReginEraseOperInfo_Api_achEraseGraphsId(const mt::TDCSWbReginEraseOperInfo& src,
                                                     TDCSWbReginEraseOperInfo_Api& dst) {
  constexpr int kSlots = static_cast<int>(sizeof(dst.achEraseGraphsId) / sizeof(dst.achEraseGraphsId[0]));
  const int n = std::min(src.erase_graphs_id_size(), kSlots);
  dst.dwEraseGraphsIdNum = static_cast<uint32_t>(n);
  for (int i = 0; i < n; ++i) {
    apiconv::CopyText(dst.achEraseGraphsId[i], sizeof(dst.achEraseGraphsId[i]), src.erase_graphs_id(i));
  }
  return 1;
}

int Out_TDCSWbReginEraseOperInfo_Api_achEraseGraphsId(const TDCSWbReginEraseOperInfo_Api& src,
                                                      mt::TDCSWbReginEraseOperInfo* dst) {
  const uint32_t n = std::min(src.dwEraseGraphsIdNum, kEraseIdsSent);
  for (uint32_t i = 0; i < n; ++i) {
    apiconv::AssignText(dst->add_erase_graphs_id(), src.achEraseGraphsId[i], sizeof(src.achEraseGraphsId[i]));
  }
  return 1;
}

}  // namespace apicustom
