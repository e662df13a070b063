// Test support of the security library: the openssl-made PKI and the log
// capture (see sec_pki_fixture.h).

#include "sec_pki_fixture.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <sstream>

#include "sec_internal.h"

namespace secpki {

namespace {

std::string CaConfigPath(const Pki& pki, const std::string& ca) { return pki.Path(ca + ".cnf"); }

std::vector<std::string> CaArgs(const Pki& pki, const std::string& ca) {
  return {"-config", CaConfigPath(pki, ca), "-cert", pki.Path(ca + ".pem"), "-keyfile", pki.Path(ca + ".key")};
}

}  // namespace

Pki::Pki(const std::string& prefix) : dir_(prefix) {
  if (dir_.path().empty()) error_ = "no temporary directory";
}

bool Pki::Openssl(const std::vector<std::string>& args) {
  if (!ok()) return false;
  std::string output;
  if (sectest::Openssl(args, &output)) return true;
  std::string command = "openssl";
  for (const std::string& a : args) command += " " + a;
  error_ = "`" + command + "` failed:\n" + output;
  return false;
}

bool Pki::MakeCa(const std::string& name, PkiKey key) {
  const std::string key_file = Path(name + ".key");
  bool made = false;
  switch (key) {
    case PkiKey::kRsa:
      made = Openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", key_file});
      break;
    case PkiKey::kSm2:
      made = Openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:SM2", "-out", key_file});
      break;
    case PkiKey::kEc:
      made = Openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-out", key_file});
      break;
  }
  const std::string md = key == PkiKey::kSm2 ? "sm3" : "sha256";
  made = made && Openssl({"req", "-x509", "-new", "-key", key_file, "-" + md, "-days", "2", "-subj",
                          "/CN=zrtsecbiz test " + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                          "keyUsage=critical,keyCertSign,cRLSign", "-out", Path(name + ".pem")});
  made = made && Openssl({"x509", "-in", Path(name + ".pem"), "-outform", "DER", "-out", Path(name + ".der")});
  if (!made) return false;
  std::ostringstream cnf;
  cnf << "[ca]\ndefault_ca=dflt\n[dflt]\ndatabase=" << Path(name + ".index") << "\nnew_certs_dir=" << dir_.path()
      << "\nserial=" << Path(name + ".serial") << "\ncrlnumber=" << Path(name + ".crlnumber") << "\ndefault_md=" << md
      << "\ndefault_crl_days=2\npolicy=any\nunique_subject=no\n[any]\ncommonName=supplied\n";
  if (!sectest::WriteFileText(CaConfigPath(*this, name), cnf.str()) || !sectest::WriteFileText(Path(name + ".index"), "") ||
      !sectest::WriteFileText(Path(name + ".serial"), "1000\n") || !sectest::WriteFileText(Path(name + ".crlnumber"), "01\n")) {
    error_ = "cannot write the ca database of " + name;
    return false;
  }
  return true;
}

bool Pki::MakeLeaf(const std::string& ca, const std::string& name, const std::string& startDate,
                   const std::string& endDate) {
  const std::string ext = Path(name + ".ext");
  if (ok() && !sectest::WriteFileText(ext, "basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n")) {
    error_ = "cannot write " + ext;
  }
  bool made = Openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                       Path(name + ".key"), "-subj", "/CN=" + name, "-out", Path(name + ".csr")});
  std::vector<std::string> args = {"ca", "-batch", "-notext"};
  const std::vector<std::string> ca_args = CaArgs(*this, ca);
  args.insert(args.end(), ca_args.begin(), ca_args.end());
  args.insert(args.end(), {"-in", Path(name + ".csr"), "-out", Path(name + ".pem"), "-extfile", ext});
  if (startDate.empty()) {
    args.insert(args.end(), {"-days", "2"});
  } else {
    args.insert(args.end(), {"-startdate", startDate, "-enddate", endDate});
  }
  made = made && Openssl(args);
  return made && Openssl({"x509", "-in", Path(name + ".pem"), "-outform", "DER", "-out", Path(name + ".der")});
}

bool Pki::Revoke(const std::string& ca, const std::string& leaf) {
  std::vector<std::string> args = {"ca"};
  const std::vector<std::string> ca_args = CaArgs(*this, ca);
  args.insert(args.end(), ca_args.begin(), ca_args.end());
  args.insert(args.end(), {"-revoke", Path(leaf + ".pem")});
  return Openssl(args);
}

bool Pki::MakeCrl(const std::string& ca, const std::string& name) {
  std::vector<std::string> args = {"ca", "-gencrl"};
  const std::vector<std::string> ca_args = CaArgs(*this, ca);
  args.insert(args.end(), ca_args.begin(), ca_args.end());
  args.insert(args.end(), {"-crldays", "2", "-out", Path(name + ".pem")});
  return Openssl(args) &&
         Openssl({"crl", "-in", Path(name + ".pem"), "-outform", "DER", "-out", Path(name + ".der")}) &&
         Openssl({"base64", "-A", "-in", Path(name + ".der"), "-out", Path(name + ".b64")});
}

bool Pki::MakeSelfSigned(const std::string& prefix, int count) {
  const std::string key = Path(prefix + ".key");
  bool made = Openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-out", key});
  for (int i = 0; made && i < count; ++i) {
    const std::string n = std::to_string(i);
    made = Openssl({"req", "-x509", "-new", "-key", key, "-days", "2", "-set_serial", std::to_string(100 + i), "-subj",
                    "/CN=" + prefix + n, "-out", Path(prefix + n + ".pem")});
  }
  return made;
}

std::string Pki::Text(const std::string& name) const { return sectest::ReadFileText(Path(name)); }

std::vector<uint8_t> Pki::Bytes(const std::string& name) const {
  const std::string text = Text(name);
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> Pki::Id(const std::string& name) const {
  const std::vector<uint8_t> der = Bytes(name + ".der");
  const unsigned char* p = der.data();
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  std::vector<uint8_t> id(20, 0);
  unsigned int n = 0;
  if (cert != nullptr) X509_digest(cert, EVP_sha1(), id.data(), &n);
  X509_free(cert);
  return id;
}

const Pki& SharedPki() {
  static Pki* pki = [] {
    auto* p = new Pki("zrtsecbiz_pki");
    p->MakeCa("ca", PkiKey::kRsa) && p->MakeCa("sm2ca", PkiKey::kSm2) && p->MakeCa("other", PkiKey::kEc) &&
        p->MakeLeaf("ca", "good") && p->MakeLeaf("ca", "revoked") &&
        p->MakeLeaf("ca", "expired", "20200101000000Z", "20200102000000Z") && p->MakeLeaf("sm2ca", "sm2leaf") &&
        p->MakeLeaf("other", "stranger") && p->Revoke("ca", "revoked") && p->MakeCrl("ca", "ca_crl") &&
        p->MakeCrl("sm2ca", "sm2ca_crl") && p->MakeCrl("other", "other_crl");
    // Removed at the end of the program.
    static std::unique_ptr<Pki> owner(p);
    return p;
  }();
  if (!pki->ok()) ADD_FAILURE() << "the test PKI could not be made: " << pki->error();
  return *pki;
}

std::string Hex(const std::vector<uint8_t>& bytes) { return zrtsec_internal::SecHex(bytes.data(), bytes.size()); }

// ---- log capture -------------------------------------------------------------------

namespace {

// The capture that lives, if any (the SecAuthn sink has no context).
LogCapture* g_capture = nullptr;

void CaptureLibraryLine(void*, int32_t level, const char* text) {
  if (g_capture != nullptr) g_capture->Add(level, text);
}

void CaptureAuthnLine(int32_t level, const char* format, va_list args) {
  char text[4096];
  std::vsnprintf(text, sizeof text, format, args);
  if (g_capture != nullptr) g_capture->Add(level, text);
}

}  // namespace

LogCapture::LogCapture() {
  g_capture = this;
  zrtsec_internal::SecState().log_sink = CaptureLibraryLine;
  SecAuthnSetLogCallback(CaptureAuthnLine);
}

LogCapture::~LogCapture() {
  zrtsec_internal::SecState().log_sink = nullptr;
  SecAuthnSetLogCallback(nullptr);
  g_capture = nullptr;
}

bool LogCapture::HasError() const {
  for (const sectest::LogLine& line : lines()) {
    if (line.level == zrtsec_internal::kSecLogError) return true;
  }
  return false;
}

}  // namespace secpki
