#pragma once
// Test support: a certificate authority of the test run and a server
// certificate for 127.0.0.1 it signed, for TLS peers on loopback.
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

class TestCa {
 public:
  // The run's CA and certificate; the test fails when they could not be made.
  static const TestCa& Get() {
    static const TestCa ca;
    if (!ca.ok()) ADD_FAILURE() << "the test CA could not be made: " << ca.error_;
    return ca;
  }

  bool ok() const { return error_.empty(); }
  // The CA certificate (PEM): what clients trust.
  const std::string& ca_file() const { return ca_file_; }
  // The server certificate for 127.0.0.1 / localhost (PEM).
  const std::string& cert_file() const { return cert_file_; }
  // Its private key (PEM, unencrypted).
  const std::string& key_file() const { return key_file_; }

  ~TestCa() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

 private:
  TestCa() {
    dir_ = MakeTempDir("zurtest_ca");
    if (dir_.empty()) {
      error_ = "no temporary directory";
      return;
    }
    ca_file_ = dir_ + "/ca.pem";
    cert_file_ = dir_ + "/server.pem";
    key_file_ = dir_ + "/server.key";
    const std::string caKey = dir_ + "/ca.key";
    const std::string csr = dir_ + "/server.csr";
    const std::string ext = dir_ + "/server.ext";
    std::ofstream(ext) << "basicConstraints=critical,CA:FALSE\n"
                          "keyUsage=critical,digitalSignature\n"
                          "extendedKeyUsage=serverAuth\n"
                          "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    std::vector<std::string> makeCa = {"req", "-x509"};
    makeCa.insert(makeCa.end(), ec.begin(), ec.end());
    makeCa.insert(makeCa.end(), {"-keyout", caKey, "-out", ca_file_, "-days", "2", "-subj", "/CN=zurtest CA",
                                 "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                 "keyUsage=critical,keyCertSign,cRLSign"});
    std::vector<std::string> makeRequest = {"req"};
    makeRequest.insert(makeRequest.end(), ec.begin(), ec.end());
    makeRequest.insert(makeRequest.end(), {"-keyout", key_file_, "-out", csr, "-subj", "/CN=127.0.0.1"});
    std::vector<std::string> sign = {"x509", "-req", "-in", csr, "-CA", ca_file_, "-CAkey", caKey,
                                           "-days", "2", "-extfile", ext, "-out", cert_file_};
    for (const std::vector<std::string>* args : {&makeCa, &makeRequest, &sign}) {
      if (!Openssl(*args)) return;
    }
  }

  // Runs `openssl args...`; false with error_ set when it fails.
  bool Openssl(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string log = dir_ + "/openssl.log";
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
  std::string ca_file_;
  std::string cert_file_;
  std::string key_file_;
  std::string error_;
};

}  // namespace zurtest
