// The address book's file as the reader takes it: any bytes through
// ParseLocalRosterXml, and the same bytes as one entry's text through
// ParseGroupElement and ParseRosterElement. Every text field of what comes
// out is terminated within its width.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "mtxml/localroster.h"

namespace {

template <size_t N>
void RosterFuzzTerminated(const char (&field)[N]) {
  if (::strnlen(field, N) >= N) __builtin_trap();
}

void RosterFuzzCheck(const TAddrBookGroupEntry& g) { RosterFuzzTerminated(g.groupname); }

void RosterFuzzCheck(const TAddrBookRosterEntry& r) {
  RosterFuzzTerminated(r.name);
  RosterFuzzTerminated(r.h323id);
  RosterFuzzTerminated(r.e164);
  RosterFuzzTerminated(r.ip);
  RosterFuzzTerminated(r.describe);
  RosterFuzzTerminated(r.tele);
  RosterFuzzTerminated(r.ipv6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TAddrBookFileImage image;
  (void)ParseLocalRosterXml(image, bytes);
  for (const TAddrBookGroupEntry& g : image.vecGroup) RosterFuzzCheck(g);
  for (const TAddrBookRosterEntry& r : image.vecRoster) RosterFuzzCheck(r);

  const std::string text(bytes);  // terminated, as the element readers take it
  TAddrBookGroupEntry group;
  TAddrBookRosterEntry roster;
  if (ParseGroupElement(text.c_str(), group) == 1) RosterFuzzCheck(group);
  if (ParseRosterElement(text.c_str(), roster) == 1) RosterFuzzCheck(roster);
  return 0;
}
