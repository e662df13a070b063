#pragma once
// The agenda models' readers of the API's fixed records (orb/apirecords.h:
// a text field never read past the field, a record copied out of a
// notification onto the heap), the carried texts, and the list query's
// time texts.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/apirecords.h"

namespace orb::agendatext {

// A fixed text field (up to its zero, at most its width less one) and the
// copy into one (cut before a UTF-8 character that would not fit whole).
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return apirecords::fieldText(field);
}
template <size_t N>
void PutText(char (&field)[N], std::string_view text) {
  apirecords::copyField(field, text);
}

// The record under the key, on the heap; all zero when it is missing or of
// another size.
template <class T>
std::unique_ptr<T> Payload(const mtc::platform::Notification& note, const char* key) {
  return apirecords::readLargeRecord<T>(note, key);
}

// The error id of "TRestErrorInfo_Api" (0 when missing).
uint32_t RestErrorId(const mtc::platform::Notification& note);

// A time text "yyyy-MM-dd'T'HH:mm:ssXXX" in seconds since 1970 (0 when it
// does not read).
double QueryTimeSeconds(std::string_view text);
// Seconds as that text (the local zone).
std::string QueryTimeText(double seconds);

// The day key: the first 10 characters, or the whole text when shorter.
inline std::string_view DayKey(std::string_view start) { return start.substr(0, 10); }

}  // namespace orb::agendatext
