#pragma once
// Test support: a certificate authority of the test run and a server
// certificate for 127.0.0.1 it signed, for TLS peers on loopback; and a second
// authority with certificates that are wrong in one way each.
//
//   const zurtest::TestCa& ca = zurtest::TestCa::Get();
//   ASSERT_TRUE(ca.ok());
//   peer.Start(zurtest::PythonPeer("https_echo.py", {"--tls-cert", ca.cert_file(), "--tls-key", ca.key_file()}));
//   SSL_CTX_load_verify_locations(ctx, ca.ca_file().c_str(), nullptr);   // the client trusts the CA
//
// Made once per test program, on first use, by the openssl command-line tool
// in a temporary directory that goes when the program ends. The server
// certificate names IP:127.0.0.1 and DNS:localhost (subjectAltName), for
// serverAuth; keys are P-256, valid for two days. When they cannot be made,
// every Get() fails the calling test with openssl's output.
//
//   const zurtest::FaultCerts& faults = zurtest::FaultCerts::Get();
//   serve(faults.expired_cert(), faults.key_file());   // a client trusting faults.ca_file() refuses it

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "zurtest/run_program.h"

#include "zurtest/temp_dir.h"

extern char** environ;

namespace zurtest {

// Makes keys and certificates with the openssl command-line tool in a
// temporary directory of its own (removed with it). Every step is false, with
// error() set, once one has failed.
class CertWorkshop {
 public:
  explicit CertWorkshop(const std::string& prefix) : dir_(MakeTempDir(prefix)) {
    if (dir_.empty()) error_ = "no temporary directory";
  }
  ~CertWorkshop() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  CertWorkshop(const CertWorkshop&) = delete;
  CertWorkshop& operator=(const CertWorkshop&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // A file of the directory.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // A self-signed CA, "ca.pem" with its key "ca.key".
  bool MakeCa(const std::string& commonName) {
    std::vector<std::string> args = {"req", "-x509"};
    AddNewKey(&args);
    args.insert(args.end(), {"-keyout", Path("ca.key"), "-out", Path("ca.pem"), "-days", "2", "-subj",
                             "/CN=" + commonName, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                             "keyUsage=critical,keyCertSign,cRLSign"});
    return Openssl(args);
  }

  // The server key "server.key" and its signing request.
  bool MakeServerKey() {
    std::vector<std::string> args = {"req"};
    AddNewKey(&args);
    args.insert(args.end(), {"-keyout", Path("server.key"), "-out", Path("server.csr"), "-subj", "/CN=127.0.0.1"});
    return Openssl(args);
  }

  // A serverAuth certificate of the server key for `subjectAltName`, signed
  // by the CA: valid for two days from now, or between the two dates given
  // (YYYYMMDDHHMMSSZ). Returns its path ("" when it failed).
  std::string Sign(const std::string& out, const std::string& subjectAltName, const std::string& startDate = "",
                   const std::string& endDate = "") {
    if (!ok()) return "";
    const std::string ext = Path(out + ".ext");
    std::ofstream(ext) << "basicConstraints=critical,CA:FALSE\n"
                          "keyUsage=critical,digitalSignature\n"
                          "extendedKeyUsage=serverAuth\n"
                          "subjectAltName="
                       << subjectAltName << "\n";
    std::vector<std::string> args;
    if (startDate.empty()) {
      args = {"x509", "-req", "-in", Path("server.csr"), "-CA", Path("ca.pem"), "-CAkey", Path("ca.key"), "-days", "2",
              "-extfile", ext, "-out", Path(out)};
    } else {
      // `openssl ca` is the tool's way to give a certificate chosen dates.
      if (!std::filesystem::exists(Path("ca.cnf"))) {
        std::ofstream(Path("index.txt"));
        std::ofstream(Path("serial")) << "1000\n";
        std::ofstream(Path("ca.cnf")) << "[ca]\ndefault_ca=dflt\n[dflt]\ndatabase=" << Path("index.txt")
                                      << "\nnew_certs_dir=" << dir_ << "\nserial=" << Path("serial")
                                      << "\ndefault_md=sha256\npolicy=any\nunique_subject=no\n"
                                         "[any]\ncommonName=supplied\n";
      }
      args = {"ca", "-batch", "-notext", "-config", Path("ca.cnf"), "-cert", Path("ca.pem"), "-keyfile",
              Path("ca.key"), "-in", Path("server.csr"), "-out", Path(out), "-startdate", startDate, "-enddate",
              endDate, "-extfile", ext};
    }
    return Openssl(args) ? Path(out) : "";
  }

 private:
  static void AddNewKey(std::vector<std::string>* args) {
    args->insert(args->end(), {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"});
  }

  // Runs `openssl args...`; false with error_ set when it fails.
  bool Openssl(const std::vector<std::string>& args) {
    if (!ok()) return false;
    std::vector<std::string> argv = {"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string log = Path("openssl.log");
    const ProgramRun run = RunProgram(argv, log, false);
    std::string command;
    for (const std::string& a : argv) command += (command.empty() ? "" : " ") + a;
    if (run.spawnError != 0) {
      error_ = "cannot run `" + command + "`: " + std::strerror(run.spawnError) +
               (run.spawnError == ENOENT ? " (the openssl tool is not installed; tools/install-deps.sh installs it)"
                                         : "");
      return false;
    }
    if (run.ok()) return true;
    std::ifstream in(log);
    std::ostringstream out;
    out << in.rdbuf();
    error_ = "`" + command + "` failed:\n" + out.str();
    return false;
  }

  std::string dir_;
  std::string error_;
};

class TestCa {
 public:
  // The run's CA and certificate; the test fails when they could not be made.
  static const TestCa& Get() {
    static const TestCa ca;
    if (!ca.ok()) ADD_FAILURE() << "the test CA could not be made: " << ca.work_.error();
    return ca;
  }

  bool ok() const { return work_.ok(); }
  // The CA certificate (PEM): what clients trust.
  const std::string& ca_file() const { return ca_file_; }
  // The server certificate for 127.0.0.1 / localhost (PEM).
  const std::string& cert_file() const { return cert_file_; }
  // Its private key (PEM, unencrypted).
  const std::string& key_file() const { return key_file_; }

 private:
  TestCa() {
    if (work_.MakeCa("zurtest CA") && work_.MakeServerKey()) work_.Sign("server.pem", "IP:127.0.0.1,DNS:localhost");
  }

  CertWorkshop work_{"zurtest_ca"};
  const std::string ca_file_ = work_.Path("ca.pem");
  const std::string cert_file_ = work_.Path("server.pem");
  const std::string key_file_ = work_.Path("server.key");
};

// A CA of its own and certificates of one server key that it signed, each
// with one fault or none; made once per test program.
class FaultCerts {
 public:
  // The test fails when they could not be made.
  static const FaultCerts& Get() {
    static const FaultCerts certs;
    if (!certs.ok()) ADD_FAILURE() << "the fault certificates could not be made: " << certs.error();
    return certs;
  }

  bool ok() const { return work_.ok(); }
  const std::string& error() const { return work_.error(); }
  // Their CA (PEM): what the client under test trusts.
  const std::string& ca_file() const { return ca_file_; }
  // The key of every certificate below.
  const std::string& key_file() const { return key_file_; }
  // IP:127.0.0.1, valid: no fault.
  const std::string& good_cert() const { return good_cert_; }
  // IP:127.0.0.2 and DNS:other.invalid: issued for another host.
  const std::string& wrong_host_cert() const { return wrong_host_cert_; }
  // IP:127.0.0.1, ended in 2020.
  const std::string& expired_cert() const { return expired_cert_; }

 private:
  FaultCerts() {
    if (!work_.MakeCa("zurtest fault CA") || !work_.MakeServerKey()) return;
    work_.Sign("good.pem", "IP:127.0.0.1");
    work_.Sign("host.pem", "IP:127.0.0.2,DNS:other.invalid");
    work_.Sign("expired.pem", "IP:127.0.0.1", "20200101000000Z", "20200102000000Z");
  }

  CertWorkshop work_{"zurtest_faults"};
  const std::string ca_file_ = work_.Path("ca.pem");
  const std::string key_file_ = work_.Path("server.key");
  const std::string good_cert_ = work_.Path("good.pem");
  const std::string wrong_host_cert_ = work_.Path("host.pem");
  const std::string expired_cert_ = work_.Path("expired.pem");
};

}  // namespace zurtest
