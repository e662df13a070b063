// The XML readers on an answer body: wbXmlParse as the REST service calls it
// (a terminated copy of the body), then every reader over what it returns,
// the way the answer parsers walk a document.
#include <cstddef>
#include <cstdint>
#include <string>

#include "webapi/loweibo.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the client's network thread
// parses the answers (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

// Element names of the platform's answers (and of the seeds).
constexpr const char* kXmlFuzzNames[] = {"code", "error", "errorCode", "result", "users", "user", "totalCount",
                                         "name", "id", "item", "total", "a", "b"};
constexpr int kXmlFuzzMaxDepth = 6;
constexpr int kXmlFuzzMaxSiblings = 64;

void XmlFuzzWalk(const wbXmlElement* e, int depth) {
  if (e == nullptr || depth > kXmlFuzzMaxDepth) return;
  (void)wbXmlName(e);
  (void)wbXmlText(e);
  (void)wbXmlLong(e);
  const int count = wbXmlChildCount(e);
  for (int i = 0; i < count && i < kXmlFuzzMaxSiblings; ++i) (void)wbXmlChildLongAt(i, e);
  (void)wbXmlChildLongAt(count, e);
  for (const char* name : kXmlFuzzNames) {
    int length = 0;
    (void)wbXmlChildText(name, e, &length);
    (void)wbXmlChildLong(name, e);
    (void)wbXmlNamedChildCount(name, e);
    (void)wbXmlChildAt(name, 1, e);
    const wbXmlElement* child = wbXmlChild(name, e);
    for (int n = 0; child != nullptr && n < kXmlFuzzMaxSiblings; ++n) {
      XmlFuzzWalk(child, depth + 1);
      (void)wbXmlNextSibling(nullptr, child);
      child = wbXmlNextSibling(name, child);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  wbXmlElement* root = wbXmlParse(text.c_str(), "fuzz");
  XmlFuzzWalk(root, 0);
  wbXmlFree(root);
  return 0;
}
