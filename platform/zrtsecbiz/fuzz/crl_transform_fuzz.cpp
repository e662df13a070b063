// A CRL as a peer or a user hands it in (DER, one line of Base64, PEM, with
// leading blanks): any bytes through SecAuthnTransformCRLFile. A size query
// and a conversion into a buffer of exactly that size agree; one byte less
// is refused untouched; a conversion gives PEM text that converts to
// itself; a refusal leaves the TLS error queue empty.
#include <openssl/err.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zrtsecbiz/zrtsecbiz.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the "mtsec" application
// converts the CRL.
MT_FUZZ_TASK_STACK(204800);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const auto length = static_cast<int32_t>(size);
  int32_t needed = 0;
  const int32_t rc = SecAuthnTransformCRLFile(data, length, nullptr, &needed);
  if (rc != 0 && rc != SEC_AUTHN_CRL_PARAM && rc != SEC_AUTHN_CRL_SSL) std::abort();
  if (rc != 0) {
    if (ERR_peek_error() != 0) std::abort();  // moved into the log line
    return 0;
  }
  if (needed <= 0) std::abort();

  std::vector<uint8_t> exact(static_cast<size_t>(needed));
  int32_t exact_length = needed;
  if (SecAuthnTransformCRLFile(data, length, exact.data(), &exact_length) != 0 || exact_length != needed) std::abort();
  static const char kBegin[] = "-----BEGIN X509 CRL-----\n";
  if (exact.size() < sizeof kBegin - 1 || std::memcmp(exact.data(), kBegin, sizeof kBegin - 1) != 0) std::abort();

  std::vector<uint8_t> short_buffer(static_cast<size_t>(needed - 1), 0xA5);
  int32_t short_length = needed - 1;
  if (SecAuthnTransformCRLFile(data, length, short_buffer.data(), &short_length) != SEC_AUTHN_CRL_BUFFER) std::abort();
  if (short_length != needed - 1) std::abort();
  for (uint8_t b : short_buffer) {
    if (b != 0xA5) std::abort();
  }

  // The PEM text converts to itself.
  std::vector<uint8_t> again(static_cast<size_t>(needed));
  int32_t again_length = needed;
  if (SecAuthnTransformCRLFile(exact.data(), needed, again.data(), &again_length) != 0 || again != exact) std::abort();
  ERR_clear_error();
  return 0;
}
