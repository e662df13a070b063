#pragma once
// The call-record files (CallRecord.xml, TempCallRecord.xml): the
// fixed-width image of one record and the document text of a whole file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One record as the files keep it; texts are terminated within their width.
struct TCallRecordEntry {
  uint32_t sn;
  uint32_t callrecordtype;
  uint32_t calltype;
  uint32_t confmode;
  char describe[129];
  char h323id[65];
  uint32_t addrtype;
  char e164[65];
  char ip[65];
  char phonenumber[65];
  uint32_t rate;
  uint32_t time;
  char memoname[129];
};

// The document text of a file holding the entries in order ("Root" >
// "CallRecord" Version "1.0" > "ArrayElement%u"), printed with four spaces
// per level, without a declaration.
std::string BuildCallRecordXml(const std::vector<TCallRecordEntry>& entries);
// Appends the entries of a file's text, from index 0 up to the first
// missing one; nothing for a text that does not parse (or nests deeper than
// kZurXmlMaxDepth), whose first node is not its root element (a declaration
// or a comment before it) or that has no "CallRecord". Bytes are taken as
// they stand; texts longer than their field are cut at a character.
void ParseCallRecordXml(std::string_view text, std::vector<TCallRecordEntry>& entries);
// One entry as its own document ("Root" with the thirteen fields), and
// back: 1, or 0 (entry zeroed) when the text does not parse.
std::string BuildCallRecordElement(const TCallRecordEntry& entry);
int ParseCallRecordElement(const char* text, TCallRecordEntry& entry);
