#pragma once
// Small helpers the agent handler and the guard share: bounded texts into
// fixed fields, data-store reads that fall back to a fresh record, enum
// value names, the adapter's event contents as records and the stored call.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtutils/mtutils.h"
#include "nms/agt_content.h"
#include "nms/nms_json.h"

namespace mt {
class TMtCallLinkSate;
}

// Copies at most min(text size, max, size - 1) bytes of text into the
// field, then zeroes the rest of it: the text always ends with its NUL.
inline void AgtPutText(char* field, size_t size, std::string_view text, size_t max = SIZE_MAX) {
  if (field == nullptr || size == 0) return;
  const size_t n = std::min({text.size(), max, size - 1});
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, size - n);
}
template <size_t N>
void AgtPutText(char (&field)[N], std::string_view text, size_t max = N - 1) {
  AgtPutText(field, N, text, max);
}

// A fixed text field of the adapter's records read up to its NUL and at
// most the field less one: the adapter's view (NmsFieldView, which never
// reads past the field) cut to the place of the NUL every bounded copy
// writes, so an unterminated text reads as what such a copy would hold.
template <size_t N>
std::string_view AgtFieldView(const char (&field)[N]) {
  static_assert(N > 0);
  return NmsFieldView(field).substr(0, N - 1);
}
template <size_t N>
std::string AgtFieldText(const char (&field)[N]) {
  return std::string(AgtFieldView(field));
}

// A record of the data store read into rec: a fresh record (its defaults)
// when the key cannot be read. AgtRead returns a new one.
template <class TRec>
void AgtReadInto(const char* key, TRec& rec) {
  if (mtDscGetData(key, &rec) != 0) rec.Clear();
}
template <class TRec>
TRec AgtRead(const char* key) {
  TRec rec;
  AgtReadInto(key, rec);
  return rec;
}

// The enumerator name of a value of a schema enum ("" for a value it does
// not define).
template <class TEnumDescriptor>
std::string AgtEnumName(const TEnumDescriptor* descriptor, uint32_t value) {
  if (value > static_cast<uint32_t>(INT32_MAX)) return "";
  const auto* v = descriptor->FindValueByNumber(static_cast<int>(value));
  return v != nullptr ? std::string(v->name()) : std::string();
}

// An adapter event's content (a CMessage) in a zeroed record, at most the
// record's size. An event without content prints the copy's
// "SAFE_MEMCPY Invalid Param(...)" line and leaves the record zero.
template <class TRec, class TMsg>
TRec AgtContent(const TMsg* msg) {
  const uint8_t* content = msg != nullptr ? msg->content : nullptr;
  const uint16_t len = msg != nullptr ? msg->length : 0;
  TRec rec = AgtAdpContent<TRec>(content, len);
  if (content == nullptr || len == 0) (void)SAFE_MEMCPY(static_cast<void*>(&rec), sizeof rec, content, 0);
  return rec;
}

// The resolution of a video statistics entry: an RTC call reports sizes, so
// its resolution is the one of its width and height (0 when none has them).
inline uint32_t AgtVidRes(bool rtc, uint32_t resolution, uint32_t width, uint32_t height) {
  if (!rtc) return resolution;
  uint32_t res = 0;
  if (MtGetResByWidthHeight(width, height, res) != 0) res = 0;
  return res;
}

// The stored call (emMt_Rt_CallInfo; empty when the store has none) and
// whether it is an RTC call. Defined in agt_fillers.cpp.
mt::TMtCallLinkSate AgtCallInfo();
bool AgtIsRtcCall();
