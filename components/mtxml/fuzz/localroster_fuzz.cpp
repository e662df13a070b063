// The address book's file as the reader takes it: any bytes through
// ParseLocalRosterXml, and the same bytes as one entry's text through
// ParseGroupElement and ParseRosterElement. Every text field of what comes
// out is terminated within its width, and what the reader took is written
// by BuildLocalRosterXml into a text that reads back as the same entries.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "mtxml/localroster.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the "record" application
// reads the book (its row in mtabstractinstance/mtapps.h).
MT_FUZZ_TASK_STACK(204800);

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

bool RosterFuzzSame(const TAddrBookGroupEntry& a, const TAddrBookGroupEntry& b) {
  return a.groupsn == b.groupsn && std::strcmp(a.groupname, b.groupname) == 0 && a.parentgroupsn == b.parentgroupsn &&
         a.grouplevel == b.grouplevel;
}

bool RosterFuzzSame(const TAddrBookRosterEntry& a, const TAddrBookRosterEntry& b) {
  return a.parentgroupsn == b.parentgroupsn && a.sn == b.sn && std::strcmp(a.name, b.name) == 0 &&
         std::strcmp(a.h323id, b.h323id) == 0 && std::strcmp(a.e164, b.e164) == 0 && std::strcmp(a.ip, b.ip) == 0 &&
         a.rate == b.rate && std::strcmp(a.describe, b.describe) == 0 && std::strcmp(a.tele, b.tele) == 0 &&
         std::strcmp(a.ipv6, b.ipv6) == 0;
}

template <class Entry>
void RosterFuzzSameAll(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  if (a.size() != b.size()) __builtin_trap();
  for (size_t i = 0; i < a.size(); ++i) {
    if (!RosterFuzzSame(a[i], b[i])) __builtin_trap();
  }
}

// Written and read again, the image comes back entry for entry.
void RosterFuzzRoundTrip(const TAddrBookFileImage& image) {
  const std::string text = BuildLocalRosterXml(image);
  if (text.empty()) __builtin_trap();
  TAddrBookFileImage again;
  if (!ParseLocalRosterXml(again, text)) __builtin_trap();
  RosterFuzzSameAll(image.vecGroup, again.vecGroup);
  RosterFuzzSameAll(image.vecRoster, again.vecRoster);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TAddrBookFileImage image;
  const bool whole = ParseLocalRosterXml(image, bytes);
  for (const TAddrBookGroupEntry& g : image.vecGroup) RosterFuzzCheck(g);
  for (const TAddrBookRosterEntry& r : image.vecRoster) RosterFuzzCheck(r);
  if (whole) RosterFuzzRoundTrip(image);

  const std::string text(bytes);  // terminated, as the element readers take it
  TAddrBookGroupEntry group;
  TAddrBookRosterEntry roster;
  if (ParseGroupElement(text.c_str(), group) == 1) RosterFuzzCheck(group);
  if (ParseRosterElement(text.c_str(), roster) == 1) RosterFuzzCheck(roster);
  return 0;
}
