#include <gtest/gtest.h>

#include <string>

#include "mtutils/mtutils.h"

namespace {

// Every byte of the buffer a string owns, up to its capacity. The buffer
// stays the string's after clear(), so the bytes past the (now empty) text
// are still there to look at.
bool AllZero(const std::string& s, size_t capacity) {
  const char* p = s.data();
  for (size_t i = 0; i < capacity; ++i) {
    if (p[i] != '\0') return false;
  }
  return true;
}

TEST(MtWipeStringTest, OverwritesTheWholeBufferAndEmptiesTheText) {
  const struct {
    const char* name;
    std::string before;  // an earlier value, assigned first
    std::string text;    // the value the string holds when wiped
  } cases[] = {
      {"short text in the string itself", "", "pw"},
      {"long text on the heap", "", std::string(100, 's')},
      {"short text left over a longer one", std::string(200, 'x'), "ab"},
      {"empty text left over a longer one", std::string(64, 'y'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string s = c.before;
    s = c.text;  // keeps the buffer of the earlier value
    const char* buffer = s.data();
    const size_t capacity = s.capacity();
    mtWipeString(&s);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.data(), buffer);  // wiped in place, not swapped for a new buffer
    EXPECT_EQ(s.capacity(), capacity);
    EXPECT_TRUE(AllZero(s, capacity));
    s = "reuse";  // the string stays usable
    EXPECT_EQ(s, "reuse");
  }
}

TEST(MtWipeStringTest, NullIsIgnored) { mtWipeString(nullptr); }

}  // namespace
