// The local address book's file ("LocalRoster.xml") and its fixed-width file
// image: the reader that fills the image from the file's text and the
// writer that prints the image as the file's text.
//
//   TAddrBookFileImage image;
//   if (!ParseLocalRosterXml(image, text)) ...  // what was read stays in image
//   for (const TAddrBookRosterEntry& e : image.vecRoster) use(e.sn, e.e164);
//
// The file:
//   <Root>
//       <GroupInfo Version="1.0">
//           <ArrayElement0>
//               <groupsn value="0" />
//               <groupname value="" />
//               ...
//           </ArrayElement0>
//       </GroupInfo>
//       <RosterInfo Version="1.0" />
//   </Root>
// Entries are read from index 0 upwards, an array stopping at the first
// missing index; each field is looked up by name in its entry (a missing
// field or "value" gives 0 or an empty text); numbers are base-10 unsigned
// ("-1" reads as 4294967295, letters as 0); texts longer than their field
// are cut to its width minus one byte, and further back to the start of a
// UTF-8 character that would not fit whole. Documents nested deeper than the
// parser's limit (kZurXmlMaxDepth) are refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One group (144 bytes).
struct TAddrBookGroupEntry {
  uint32_t groupsn;
  char groupname[129];  // at most 128 bytes and a terminating 0
  uint32_t parentgroupsn;
  uint32_t grouplevel;  // depth below the root group
};
static_assert(sizeof(TAddrBookGroupEntry) == 144);

// One contact (516 bytes).
struct TAddrBookRosterEntry {
  uint32_t parentgroupsn;  // the group that holds the contact
  uint32_t sn;             // the contact's serial number
  char name[129];
  char h323id[65];
  char e164[17];
  char ip[65];
  uint32_t rate;
  char describe[129];
  char tele[33];
  char ipv6[65];
};
static_assert(sizeof(TAddrBookRosterEntry) == 516);

// The file image: the groups and the contacts in file order.
struct TAddrBookFileImage {
  std::vector<TAddrBookGroupEntry> vecGroup;
  std::vector<TAddrBookRosterEntry> vecRoster;
};

// Parses the whole document text (up to its first NUL) and appends its
// groups, then its contacts, to the image. True when both arrays were read
// completely (also when they are absent); false when the text is not a
// well-formed document (nothing appended) or an entry cannot be read (the
// entries before it stay; a failed group stops before the contacts).
bool ParseLocalRosterXml(TAddrBookFileImage& image, std::string_view text);

// One entry element's text (an "ArrayElement%u" element with its fields)
// into a zeroed entry: 1, or 0 (the entry zeroed) when the text does not
// parse. A null text does not parse.
int ParseGroupElement(const char* text, TAddrBookGroupEntry& entry);
int ParseRosterElement(const char* text, TAddrBookRosterEntry& entry);

// The document text of the image: "Root" with "GroupInfo" and "RosterInfo"
// (Version "1.0"), one "ArrayElement%u" per entry in image order, printed
// with four spaces per level and "\n" line ends, without a declaration.
// Texts are written as they stand in the entries (each up to its first 0
// or its width), escaped by the printer. Empty when an entry's element
// cannot be built.
std::string BuildLocalRosterXml(const TAddrBookFileImage& image);

// One entry as its own document: a "Root" element with the entry's field
// elements (each with its "value") in file order.
std::string BuildGroupElement(const TAddrBookGroupEntry& entry);
std::string BuildRosterElement(const TAddrBookRosterEntry& entry);
