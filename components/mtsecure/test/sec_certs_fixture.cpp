// Certificates and keys made by the openssl tool (see sec_certs.h).

#include "sec_certs.h"

#include <filesystem>

#include "sec_env.h"
#include "zurtest/temp_dir.h"

namespace sectest {

namespace {

// The directory is made on the first call and shared by the whole process, so a second Certs
// object would write over the same file names.
zurtest::TempDir& CertsDir() {
  static zurtest::TempDir dir("mtseccerts");
  return dir;
}

}  // namespace

Certs::Certs() : dir_(CertsDir().path()) {
  // The && chain stops at the first failure, and its order matters: each CA exists before Sign
  // uses it, and dev.pem before the PKCS#12 export.
  const bool made =
      Openssl("req -x509 -newkey rsa:2048 -nodes -keyout ca.key -sha256 -days 2 -subj /CN=mtsec-test-ca "
              "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign -out ca.pem") &&
      Openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out sm2ca.key") &&
      Openssl("req -x509 -new -key sm2ca.key -sm3 -days 2 -subj /CN=mtsec-test-sm2ca "
              "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign -out sm2ca.pem") &&
      Openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out dev.key") &&
      Openssl("req -new -key dev.key -subj /CN=mtsec-device -out dev.csr") && Sign("ca", "dev.csr", "dev.pem") &&
      Openssl("pkcs12 -export -inkey dev.key -in dev.pem -passout pass:" + std::string(kP12Password) +
              " -out dev.p12") &&
      Openssl("req -new -newkey rsa:2048 -nodes -keyout other.key -subj /CN=mtsec-other -out other.csr") &&
      Sign("ca", "other.csr", "other.pem") &&
      Openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2 -out enc.key") &&
      Openssl("req -new -key enc.key -sm3 -subj /CN=mtsec-enc -out enc.csr") && Sign("sm2ca", "enc.csr", "enc.pem");
  (void)made;  // error() tells
}

Certs::~Certs() = default;

bool Certs::Openssl(const std::string& args) const {
  // The first error sticks: after it no command runs, so error() keeps the original cause.
  if (!error_.empty()) return false;
  // The qualifier is needed because the member of the same name hides the free function. The log
  // is appended to, so the error text also holds output of earlier commands.
  if (!sectest::Openssl(args, dir_, Path("openssl.log"))) error_ = "openssl " + args + ": " + Text("openssl.log");
  return error_.empty();
}

bool Certs::Sign(const std::string& ca, const std::string& csr, const std::string& out) const {
  // Sign("sm2ca", "enc.csr", "enc.pem") takes -sm3; with "ca" it is -sha256.
  const std::string md = ca == "sm2ca" ? "-sm3" : "-sha256";
  return Openssl("x509 -req -in " + csr + " -CA " + ca + ".pem -CAkey " + ca + ".key -CAcreateserial " + md +
                 " -days 2 -out " + out);
}

std::string Certs::Text(const std::string& name) const { return ReadFile(Path(name)); }

std::string Certs::Id(const std::string& name) const {
  const std::string der = name + ".id.der";
  // The DER file is kept between calls, while the digest is computed each time. The result is 20
  // raw bytes, not hex, or empty on failure.
  if (!std::filesystem::exists(Path(der)) && !Openssl("x509 -in " + name + ".pem -outform DER -out " + der))
    return {};
  if (!Openssl("dgst -sha1 -binary -out " + name + ".id " + der)) return {};
  return Text(name + ".id");
}

const Certs& SharedCerts() {
  // Made once and never deleted; a failed setup is not retried, so later callers see the same
  // error.
  static const Certs* certs = new Certs();
  return *certs;
}

}  // namespace sectest
