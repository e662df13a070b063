#pragma once
// Test support shared by the security library's tests: the openssl tool,
// a recorder of log lines, whole-file reads and writes, file modes and the
// reset of the process-wide library state.
//
//   std::string out;
//   ASSERT_TRUE(sectest::Openssl({"genpkey", "-algorithm", "SM2", "-out", key}, &out)) << out;
//   const std::string sm3 = sectest::ToolDigest("sm3", file);
//   sectest::LogRecorder log;   // SecState().log_sink = &LogRecorder::Sink, context &log
//   EXPECT_TRUE(log.Contains("OK", zrtsec_internal::kSecLogInfo)) << log.Dump();

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sectest {

// Runs `openssl args...` to its end; true when it exited with 0. Its output
// (stdout and stderr) goes to *output when one is given.
bool Openssl(const std::vector<std::string>& args, std::string* output = nullptr);
// The digest the openssl tool gives for a file ("sm3", "sha256", "sha1"), in
// lower-case hexadecimal; the calling test fails when the tool fails.
std::string ToolDigest(const std::string& alg, const std::string& file);

// One line given to a log sink.
struct LogLine {
  int32_t level;
  std::string text;
};

// The lines of a log sink, in order.
class LogRecorder {
 public:
  // A library sink; context is the LogRecorder.
  static void Sink(void* context, int32_t level, const char* text);

  void Add(int32_t level, const std::string& text) { lines_.push_back({level, text}); }
  const std::vector<LogLine>& lines() const { return lines_; }
  // Whether a line holds `text` (at `level` when it is not 0).
  bool Contains(const std::string& text, int32_t level = 0) const;
  // The lines that hold `text`.
  size_t Count(const std::string& text) const;
  // All lines as "<level> <text>", one per row, for failure messages.
  std::string Dump() const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<LogLine> lines_;
};

// A file's bytes ("" when it cannot be read).
std::string ReadFileText(const std::string& path);
// Writes a file whole; false on failure.
bool WriteFileText(const std::string& path, const std::string& text);
// The permission bits of a file, -1 when it is missing.
int FileMode(const std::string& path);

// The library's process-wide state and its deployment settings back to
// their start.
void ResetSecLibrary();

}  // namespace sectest
