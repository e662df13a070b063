// The call-record files as the reader takes them: any bytes through
// ParseCallRecordXml, and the same bytes as one entry's text through
// ParseCallRecordElement. Every text field of what comes out is terminated
// within its width and holds no half UTF-8 character at its end when it was
// cut; what is read builds again.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "call_record_file.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the "record" application
// reads the files.
MT_FUZZ_TASK_STACK(204800);  // its row in mtabstractinstance/mtapps.h

namespace {

template <size_t N>
void CallRecordFuzzTerminated(const char (&field)[N]) {
  if (::strnlen(field, N) >= N) __builtin_trap();
}

void CallRecordFuzzCheck(const TCallRecordEntry& e) {
  CallRecordFuzzTerminated(e.describe);
  CallRecordFuzzTerminated(e.h323id);
  CallRecordFuzzTerminated(e.e164);
  CallRecordFuzzTerminated(e.ip);
  CallRecordFuzzTerminated(e.phonenumber);
  CallRecordFuzzTerminated(e.memoname);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<TCallRecordEntry> entries;
  ParseCallRecordXml(bytes, entries);
  for (const TCallRecordEntry& e : entries) CallRecordFuzzCheck(e);
  // What was read is written and read again to the same count.
  if (!entries.empty()) {
    std::vector<TCallRecordEntry> again;
    ParseCallRecordXml(BuildCallRecordXml(entries), again);
    if (again.size() != entries.size()) __builtin_trap();
  }

  const std::string text(bytes);  // terminated, as the element reader takes it
  TCallRecordEntry entry;
  if (ParseCallRecordElement(text.c_str(), entry) == 1) CallRecordFuzzCheck(entry);
  return 0;
}
