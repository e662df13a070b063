#pragma once
// The detail model's three client-API records, kept on the heap (they run to
// megabytes), and the helpers its sources share.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "orb/agenda/agendadetailmodel.h"
#include "orb/apirecords.h"
#include "orb/safename.h"
#include "orb/secretbuffer.h"

namespace orb {

struct AgendaDetailModel::Records {
  TMTConferenceInfo_Api conference;
  TMTBookConferenceInfo_Api booking;
  TMTVideoConferenceInfo_Api video;
};

namespace agendadetail_shared {

// One log line to the console and the program log.
using apirecords::logLine;

// A text of a peer's record: up to its terminating zero (at most the field's
// width less one) and then cut to its longest well-formed UTF-8 start, so
// that it can travel on in a request.
template <size_t N>
std::string peerText(const char (&field)[N]) {
  std::string text = apirecords::fieldText(field);
  text.resize(ValidUtf8PrefixLength(text));
  return text;
}

// Overwrites a record that held a password once it has been sent.
template <class T>
void wipe(T* record) {
  if (record != nullptr) WipeBytes(static_cast<void*>(record), sizeof(T));
}

// A password field as a wiped buffer (no plain copy of it is made).
template <size_t N>
SecretBuffer secretOf(const char (&field)[N]) {
  const std::string_view text(field, strnlen(field, N - 1));
  return SecretBuffer(text.substr(0, ValidUtf8PrefixLength(text)));
}

// A flag of the API (low byte of the 32-bit value).
inline bool flagOf(int32_t v) { return (static_cast<uint32_t>(v) & 0xFFu) != 0; }

// The number of UTF-8 characters of a text.
size_t characterCount(std::string_view text);

// The result records' error id (none: 0).
uint32_t restErrorId(const mtc::platform::Notification& note);
uint32_t keyPairErrorId(const mtc::platform::Notification& note);

}  // namespace agendadetail_shared
}  // namespace orb
