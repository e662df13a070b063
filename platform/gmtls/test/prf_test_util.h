/*
 * Turns bytes into hex text and back, makes patterned inputs, and runs a Python script whose
 * output becomes a map. A test passes its inputs to RunKat as hex arguments and compares
 * ScriptRun::values with Hex() of its own results, so the script has to print lower-case digits
 * without separators.
 */
#pragma once
// Test helpers: hex texts and runs of the known-answer scripts beside the
// tests (kat_sm3_prf.py, kat_sm2_kx.py).

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace gmtls_prf_test_util {

inline std::string Hex(const uint8_t* p, size_t n) {
  static const char* kDigits = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

inline std::string Hex(const std::vector<uint8_t>& v) { return Hex(v.data(), v.size()); }

// Reads two digits at a time; a single digit left at the end is not converted. std::stoi throws if
// a pair does not start with a number.
inline std::vector<uint8_t> Unhex(const std::string& s) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i + 1 < s.size(); i += 2) v.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
  return v;
}

// The values wrap modulo 256: Filled(3, 0xFE) gives fe ff 00.
inline std::vector<uint8_t> Filled(size_t n, uint8_t first, uint8_t step = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i * step);
  return v;
}

struct ScriptRun {
  bool ok = false;
  std::map<std::string, std::string> values;  // "name=value" lines
  std::string log;
};

// Runs python3 <script> <args...> (kat_sm3_prf.py unless another is named),
// its log in `dir`, and collects its lines.
inline ScriptRun RunKat(const std::vector<std::string>& args, const std::string& dir,
                        const std::string& script = "kat_sm3_prf.py") {
  std::vector<std::string> argv = {"python3", std::string(GMTLS_TEST_DIR) + "/" + script};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string log = dir + "/kat.log";
  const zurtest::ProgramRun run = zurtest::RunProgram(argv, log, false);
  ScriptRun out;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    out.log += line + "\n";
    const size_t eq = line.find('=');
    // Splits at the first '=', so a value may contain more of them. A repeated name keeps its last
    // value, and lines without '=' go to the log only.
    if (eq != std::string::npos) out.values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  out.ok = run.ok();
  return out;
}

}  // namespace gmtls_prf_test_util
