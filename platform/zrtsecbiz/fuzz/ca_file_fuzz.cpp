// A CA file as the store reads it (the file may come from an import of
// outside data): any bytes written as the CA file, then listed, every listed
// id found, and the first one deleted. Listed ids are found as blocks of at
// most 8191 characters that start at the BEGIN marker; after a delete the id
// is gone and the rest still lists.
#include <openssl/err.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sec_internal.h"
#include "zrtsecbiz/zrtsecbiz.h"
#include "zurtest/temp_dir.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the "mtsec" application
// reads the file.
MT_FUZZ_TASK_STACK(204800);

namespace {

std::string g_caFileFuzzDir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Removed with its files at the end of the run.
  static zurtest::TempDir dir("zrtsec_ca_fuzz");
  if (dir.path().empty()) std::abort();
  g_caFileFuzzDir = dir.path();
  const std::string file = g_caFileFuzzDir + "/calist.pem";
  TSecCertConfig& config = zrtsec_internal::SecState().Current();
  zrtsec_internal::SecCopy(config.tls_ca_file, file.c_str());
  zrtsec_internal::SecCopy(config.tls_crl_path, g_caFileFuzzDir.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_caFileFuzzDir.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
  if (size > 1 << 20) return 0;
  if (ZrtSecImportCACertFile(data, static_cast<int32_t>(size)) != 0) std::abort();

  uint8_t ids[kZrtSecMaxCaCerts][20];
  int32_t count = -1;
  const int32_t rc = ZrtSecGetCACertIDList(ids, &count);
  if ((rc != 0 && rc != ZRTSEC_ERR_CA_FILE_READ) || count < 0 || count > kZrtSecMaxCaCerts) std::abort();

  std::vector<char> block(8192);
  for (int32_t i = 0; i < count; ++i) {
    int32_t length = static_cast<int32_t>(block.size());
    if (ZrtSecGetCACertByID(ids[i], block.data(), &length) != 0) std::abort();
    if (length <= 0 || length > 8191) std::abort();
    if (std::string(block.data(), static_cast<size_t>(length)).find("-----BEGIN CERTIFICATE-----") ==
        std::string::npos) {
      std::abort();
    }
  }
  // An id taken from the input: found or not, never an error but a read one.
  if (size >= 20) {
    int32_t length = 0;
    const int32_t find_rc = ZrtSecGetCACertByID(data, nullptr, &length);
    if (find_rc != 0 && find_rc != ZRTSEC_ERR_CA_FILE_READ) std::abort();
  }
  if (count > 0) {
    const int32_t delete_rc = ZrtSecDeleteCACertByID(ids[0]);
    if (delete_rc == 0) {
      int32_t length = 0;
      if (ZrtSecGetCACertByID(ids[0], nullptr, &length) != 0 || length != 0) std::abort();
      int32_t after = -1;
      if (ZrtSecGetCACertIDList(nullptr, &after) != 0 || after > count) std::abort();
    }
  }
  ERR_clear_error();
  return 0;
}
