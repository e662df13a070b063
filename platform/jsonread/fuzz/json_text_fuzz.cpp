// Fuzz target: JsonReadText, the reader every JSON text from outside goes
// through, under each of its rule sets. The first byte picks the rules; the
// rest is the text. A read must never throw, never crash, and end for any
// nesting.
#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "jsonread/json_read.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the smallest application
// task that reads JSON from outside ("rest", "agentadp": 204800).
MT_FUZZ_TASK_STACK(204800);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  TJsonReadRules rules;
  rules.allowComments = (pick & 1) != 0;
  rules.failIfExtra = (pick & 2) != 0;
  rules.strictRoot = (pick & 4) != 0;
  rules.skipBom = (pick & 8) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  Json::Value root;
  TJsonReadError error;
  if (JsonReadText(text, root, rules, &error)) {
    // What was read can be walked: the readers take members by name.
    if (root.isObject()) {
      for (const auto& name : root.getMemberNames()) (void)root[name].type();
    }
  }
  return 0;
}
