// The library's state, its log functions and the small helpers its sources
// share.

#include <fcntl.h>
#include <openssl/err.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "sec_internal.h"

namespace zrtsec_internal {

TSecState& SecState() {
  static TSecState state;
  return state;
}

void SecResetStateForTests() {
  TSecState& state = SecState();
  state.log_sink = nullptr;
  (void)SecUnloadEngine(&state.key_engine);
  (void)SecUnloadEngine(&state.device_engine);
  (void)SecRandStrongSetEngine(nullptr);
  SecRegisterEngine("qvseckey", nullptr);
  SecRegisterEngine("qvsecdev", nullptr);
  SecRemoveEnginesForTests();
  state = TSecState{};
}

namespace {

constexpr size_t kSecLogLineMax = 4096;

void SecLogV(int32_t level, const char* format, va_list args) {
  TSecState& state = SecState();
  if (state.log_sink == nullptr) return;
  char line[kSecLogLineMax];
  std::vsnprintf(line, sizeof line, format, args);
  state.log_sink(state.log_context, level, line);
}

}  // namespace

void SecLog(int32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  SecLogV(level, format, args);
  va_end(args);
}

int32_t SecFail(int32_t code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  SecLogV(kSecLogError, format, args);
  va_end(args);
  return code;
}

const char* SecSslReason() {
  thread_local char text[256];
  const unsigned long e = ERR_peek_last_error();
  if (e == 0) return "";
  ERR_error_string_n(e, text, sizeof text);
  return text;
}

bool SecLogHasSink() { return SecState().log_sink != nullptr; }

void SecCopy(char* field, size_t size, const char* text) {
  if (field == nullptr || size == 0) return;
  if (text == nullptr) text = "";
  const size_t n = strnlen(text, size - 1);
  std::memcpy(field, text, n);
  std::memset(field + n, 0, size - n);
}

bool SecReadFile(const std::string& path, std::string* out, size_t max) {
  out->clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char chunk[4096];
  while (out->size() < max) {
    const size_t want = std::min(sizeof chunk, max - out->size());
    const size_t got = std::fread(chunk, 1, want, f);
    out->append(chunk, got);
    if (got < want) break;
  }
  std::fclose(f);
  return true;
}

SecFileWrite SecPutFile(const std::string& path, const void* data, size_t length, unsigned mode, bool atomic) {
  const std::string target = atomic ? path + ".tmp" : path;
  // The file beside is made anew and never followed: whatever lies at its
  // name (a link to another file, one left by a write that broke off) is
  // removed, not written through.
  if (atomic) (void)unlink(target.c_str());
  const int flags =
      atomic ? O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  const int fd = open(target.c_str(), flags, static_cast<mode_t>(mode));
  if (fd < 0) return SecFileWrite::kOpenFailed;
  if (mode == 0600) (void)fchmod(fd, 0600);
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < length) {
    const ssize_t n = write(fd, p + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = close(fd) == 0 && done == length;
  if (ok && atomic) ok = std::rename(target.c_str(), path.c_str()) == 0;
  if (!ok && atomic) unlink(target.c_str());
  return ok ? SecFileWrite::kOk : SecFileWrite::kWriteFailed;
}

bool SecWriteFile(const std::string& path, const void* data, size_t length, bool privateMode) {
  return SecPutFile(path, data, length, privateMode ? 0600 : 0644, false) == SecFileWrite::kOk;
}

bool SecWriteFileAtomic(const std::string& path, const void* data, size_t length) {
  return SecPutFile(path, data, length, 0600, true) == SecFileWrite::kOk;
}

std::string SecHex(const uint8_t* bytes, size_t length) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

}  // namespace zrtsec_internal
