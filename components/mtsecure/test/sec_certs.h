#pragma once
// Certificates and keys for the security service's tests, made once per
// program by the openssl command-line tool in a temporary directory:
//
//   const sectest::Certs& pki = sectest::SharedCerts();
//   ASSERT_TRUE(pki.ok()) << pki.error();
//   pki.Path("dev.pem");   pki.Id("ca");   pki.Text("ca.pem");
//
// - "ca": RSA-2048 test CA; "sm2ca": SM2 test CA (SM3 signatures);
// - "dev.key" + "dev.pem": RSA-2048 device key and its certificate from "ca";
//   "dev.p12": both in PKCS#12 under kP12Password;
// - "other.pem": a certificate of "ca" for another RSA key;
// - "enc.key" + "enc.pem": SM2 encryption key and its certificate from "sm2ca".

#include <cstdint>
#include <string>
#include <vector>

namespace sectest {

inline constexpr char kP12Password[] = "p12-Pass-6604";

class Certs {
 public:
  Certs();
  ~Certs();
  Certs(const Certs&) = delete;
  Certs& operator=(const Certs&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Text(const std::string& name) const;
  // The SHA-1 of the DER certificate <name>.pem: the CA store's id.
  std::string Id(const std::string& name) const;

  // Runs `openssl <args>` (words without blanks) in the directory; false
  // with error() set.
  bool Openssl(const std::string& args) const;
  // Signs a request file with the CA `ca` into `out` (SM3 for "sm2ca").
  bool Sign(const std::string& ca, const std::string& csr, const std::string& out) const;

 private:
  std::string dir_;
  mutable std::string error_;
};

const Certs& SharedCerts();

}  // namespace sectest
