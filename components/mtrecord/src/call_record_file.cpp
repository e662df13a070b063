// The call-record files' text.

#include "call_record_file.h"

std::string BuildCallRecordXml(const std::vector<TCallRecordEntry>& /*entries*/) { return {}; }
void ParseCallRecordXml(std::string_view /*text*/, std::vector<TCallRecordEntry>& /*entries*/) {}
std::string BuildCallRecordElement(const TCallRecordEntry& /*entry*/) { return {}; }
int ParseCallRecordElement(const char* /*text*/, TCallRecordEntry& entry) {
  entry = TCallRecordEntry{};
  return 0;
}
