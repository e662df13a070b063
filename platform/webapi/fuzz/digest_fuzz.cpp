// A 401 answer's header block through the digest challenge parser with the
// marker the platform login uses (or the plain scheme, by the first byte),
// then the answer and its Authorization text made from what was read. The
// header is handed over exactly as long as the input: nothing past it may
// be read.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "webapi/loweibo.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the client's network thread
// reads the header blocks (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

constexpr const char* kDigestFuzzMarkers[] = {"WWW-Authenticate: Digest_SM3", "WWW-Authenticate: Digest",
                                              "Proxy-Authenticate: Digest", "digest"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* marker = kDigestFuzzMarkers[data[0] % std::size(kDigestFuzzMarkers)];
  t_wbDigestAuth record{};
  std::strcpy(record.username, "alice");
  std::strcpy(record.uri, "/api5/login");
  if (!loWeibo_digest_parse_challenge(reinterpret_cast<const char*>(data + 1), size - 1, marker, &record)) return 0;
  loWeibo_digest_make_response(&record, "secret", "POST", 1, (data[0] & 0x80) != 0);
  char out[2048];
  (void)loWeibo_digest_authorization(&record, out, sizeof out);
  char small[64];
  (void)loWeibo_digest_authorization(&record, small, sizeof small);
  return 0;
}
