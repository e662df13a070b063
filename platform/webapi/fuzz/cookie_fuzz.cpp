// Set-Cookie lines of an answer's header block into the cookie table, twice
// (the second time every cookie is already there), then the Cookie header
// made from the table for a few request paths. The first byte picks the
// answer's host, the scheme and the size of the header buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "webapi/loweibo.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the client's network thread
// reads the header blocks (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

constexpr int kCookieFuzzEntries = 8;  // the REST service's table
const char* const kCookieFuzzHosts[] = {nullptr, "", "plat.example.com", "127.0.0.1",
                                        "a-host-name-of-sixty-four-characters-is-one-too-long-for-the-t.ab"};
constexpr const char* kCookieFuzzPaths[] = {"/", "/api5/login", "/api/v1/mc/confs", "", nullptr};
constexpr size_t kCookieFuzzCapacities[] = {4096, 1, 16, 300};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const char* host = kCookieFuzzHosts[pick % std::size(kCookieFuzzHosts)];
  const bool https = (pick & 0x40) != 0;
  const size_t capacity = kCookieFuzzCapacities[(pick >> 4) & 3];
  const std::string header(reinterpret_cast<const char*>(data + 1), size - 1);

  static t_wbCookie table[kCookieFuzzEntries];
  std::memset(table, 0, sizeof table);
  loWeibo_parse_set_cookie(table, kCookieFuzzEntries, header.c_str(), host);
  loWeibo_parse_set_cookie(table, kCookieFuzzEntries, header.c_str(), host);
  char out[4096];
  for (const char* path : kCookieFuzzPaths) {
    (void)loWeibo_cookie_text(table, kCookieFuzzEntries, host, path, https, out, capacity);
  }
  return 0;
}
