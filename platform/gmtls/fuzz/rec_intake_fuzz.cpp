// The record layer's intake of a peer's bytes: the first input byte picks the
// read state (0: plaintext, first flight; 1: GMSSL 1.1 under ECC-SM4-SM3;
// 2: TLS 1.2 under QKN-RSA-AES256-SHA256; the protected states with the
// fixed key block below, as the server reads the client's records), the rest
// is the stream, taken record by record until one is refused or incomplete.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gmtls/errors.h"
#include "gmtls/record.h"
#include "gmtls/suites.h"
#include "zurtest/task_stack.h"

// No task of the program runs these TLS additions (no component selects
// GMSSL or the QKN suites), so the stack is the 512 KiB default.
MT_FUZZ_TASK_STACK(512 * 1024);

namespace gmtls_rec_intake_fuzz {

// Key block byte i is i * 7 + 1: the corpus's protected records use it.
void FixedKeyBlock(uint8_t* kb, size_t len) {
  for (size_t i = 0; i < len; ++i) kb[i] = static_cast<uint8_t>(i * 7 + 1);
}

struct NullIo : gmtls::StreamIo {
  long Read(uint8_t*, size_t) override { return 0; }
  long Write(const uint8_t*, size_t len) override { return static_cast<long>(len); }
};

}  // namespace gmtls_rec_intake_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0] % 3;
  gmtls_rec_intake_fuzz::NullIo io;
  gmtls::RecordLayer rl(&io);
  if (mode != 0) {
    const gmtls::CipherSuite* suite =
        gmtls::FindSuite(mode == 1 ? gmtls::GMSSL_CK_ECC_SM4_SM3 : gmtls::QKN_CK_RSA_AES256_SHA256);
    uint8_t kb[160];
    gmtls_rec_intake_fuzz::FixedKeyBlock(kb, sizeof(kb));
    gmtls::RecordCiphers ciphers;
    if (!gmtls::CiphersFromKeyBlock(*suite, kb, sizeof(kb), false, &ciphers)) __builtin_trap();
    rl.SetVersion(static_cast<uint16_t>(suite->min_tls), true);
    rl.SetPending(std::move(ciphers));
    rl.ActivateRead();
  }
  const uint8_t* p = data + 1;
  size_t left = size - 1;
  gmtls::Record rec;
  for (;;) {
    size_t consumed = 0;
    if (rl.Intake(p, left, &consumed, &rec) != gmtls::RecordStatus::kOk) break;
    if (consumed > left || rec.data.size() > gmtls::kMaxPlaintextLen) __builtin_trap();
    p += consumed;
    left -= consumed;
  }
  gmtls::ErrClearError();
  return 0;
}
