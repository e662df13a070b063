#pragma once
// Test support of the security library: certificate authorities,
// certificates and CRLs made by the openssl command-line tool in a
// temporary directory, and a capture of the library's log lines.
//
//   const secpki::Pki& pki = secpki::SharedPki();   // made once per program
//   ASSERT_TRUE(pki.ok()) << pki.error();
//   std::string pem = pki.Text("good.pem");          // a leaf of the RSA test CA
//   secpki::LogCapture log;                          // both sinks, recorded
//   EXPECT_TRUE(log.Contains("certificate revoked"));
//
// Files of the shared PKI (each certificate as <name>.pem and <name>.der):
// - "ca": RSA-2048 test CA; "sm2ca": SM2 test CA (SM3 signatures); "other":
//   a CA that no store trusts;
// - "good", "revoked", "expired" (2020): leaves of "ca"; "revoked" is listed
//   in "ca_crl"; "sm2leaf": leaf of "sm2ca"; "stranger": leaf of "other";
// - CRLs "ca_crl" (revokes "revoked"), "sm2ca_crl" and "other_crl" (empty):
//   <crl>.pem, <crl>.der and <crl>.b64 (Base64 of the DER on one line).

#include <cstdint>
#include <string>
#include <vector>

#include "sec_test_support.h"
#include "zurtest/temp_dir.h"

namespace secpki {

enum class PkiKey { kRsa, kSm2, kEc };

// Keys, certificates and CRLs made with the openssl tool in a temporary
// directory of its own (removed with it). A step that fails sets error()
// and makes every later step fail.
class Pki {
 public:
  explicit Pki(const std::string& prefix);
  Pki(const Pki&) = delete;
  Pki& operator=(const Pki&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

  // A self-signed CA <name>.pem / <name>.key with its `openssl ca` database.
  bool MakeCa(const std::string& name, PkiKey key);
  // A leaf certificate <name>.pem / <name>.der of a new key, signed by `ca`;
  // valid for two days, or between the dates given (YYYYMMDDHHMMSSZ).
  bool MakeLeaf(const std::string& ca, const std::string& name, const std::string& startDate = "",
                const std::string& endDate = "");
  // Marks <leaf>.pem revoked in the database of `ca`.
  bool Revoke(const std::string& ca, const std::string& leaf);
  // The CRL of `ca` as <name>.pem, <name>.der and <name>.b64.
  bool MakeCrl(const std::string& ca, const std::string& name);
  // `count` self-signed certificates of one key, <prefix><i>.pem, i from 0.
  bool MakeSelfSigned(const std::string& prefix, int count);

  // A file's content ("" when it cannot be read).
  std::string Text(const std::string& name) const;
  std::vector<uint8_t> Bytes(const std::string& name) const;
  // The SHA-1 fingerprint of the certificate <name>.der (the library's id).
  std::vector<uint8_t> Id(const std::string& name) const;

 private:
  // Runs `openssl args...`; false with error() set.
  bool Openssl(const std::vector<std::string>& args);

  zurtest::TempDir dir_;
  std::string error_;
};

// The files listed at the top, made once per test program; the calling test
// fails when they could not be made.
const Pki& SharedPki();

// The upper-case hexadecimal of bytes.
std::string Hex(const std::vector<uint8_t>& bytes);

// Records every line of the library's sink and of the SecAuthn sink while
// it lives; both sinks are removed again at its end.
class LogCapture : public sectest::LogRecorder {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Whether any line has the error level (40000).
  bool HasError() const;
};

}  // namespace secpki
