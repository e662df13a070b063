// Certificate data as users and peers hand it in: any bytes through the
// readers and parsers of the device and CA certificates (PEM, DER, Base64
// of DER, PKCS#12 with the password "x"). A parse that succeeds leaves a
// record whose texts end within their fields and a known format.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zrtsecbiz/zrtsecbiz.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the "mtsec" application
// reads the data.
MT_FUZZ_TASK_STACK(204800);

namespace {

void CertDataFuzzCheck(const TSecCertInfo& info) {
  const auto ended = [](const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; };
  const TSecDistinctName* names[] = {&info.issuer, &info.subject};
  bool ok = ended(info.serial_number, sizeof info.serial_number) && ended(info.sign_alg, sizeof info.sign_alg) &&
            ended(info.not_before, sizeof info.not_before) && ended(info.not_after, sizeof info.not_after) &&
            ended(info.pubkey_alg, sizeof info.pubkey_alg) && info.format >= 1 && info.format <= 4;
  for (const TSecDistinctName* n : names) {
    const char* fields[] = {n->country_name, n->state_or_province_name, n->locality_name, n->organization_name,
                            n->organization_unit_name, n->common_name, n->serial_number, n->email_address};
    for (const char* f : fields) ok = ok && ended(f, 64);
  }
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const auto length = static_cast<int32_t>(size);
  TSecCertInfo info;
  if (ZrtSecParseCertificate(data, length, &info) == 0) CertDataFuzzCheck(info);
  if (ZrtSecParseCertWithKey(data, length, "x", &info) == 0) CertDataFuzzCheck(info);
  return 0;
}
