// Text helpers of the models (see modeltext.h).
#include "modeltext.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

namespace orb {

std::string FormatText(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  char small[512];
  // The first vsnprintf uses up the list it is given, so it gets a copy and args stays fresh for
  // the second pass.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  std::string out;
  // n leaves out the terminator: 511 characters still fit the buffer of 512, while 512 take the
  // second pass below.
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
  } else if (n >= 0) {
    // vsnprintf also writes a terminator, so the string is one byte longer for the call and is
    // then cut back to n.
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

namespace {

struct ConverterClose {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// This thread's converter for the charset, failing on a character it has
// no code for (null when ICU does not know the charset).
UConverter* StrictConverter(const char* charset) {
  struct Entry {
    std::string name;
    std::unique_ptr<UConverter, ConverterClose> conv;
  };
  static thread_local std::vector<Entry> converters;
  for (Entry& e : converters) {
    if (e.name == charset) return e.conv.get();
  }
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterClose> conv(ucnv_open(charset, &err));
  if (U_FAILURE(err)) conv.reset();
  // By default ICU puts a substitute in place of a character without a code. The stop callback
  // makes the conversion fail instead, which ToLegacyCharset turns into an empty result.
  if (conv) ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  if (U_FAILURE(err)) conv.reset();
  // A charset that failed to open is kept too, as null, so it is not tried again on this thread.
  // Growth of the vector moves the entries but not the converters they own, so pointers handed out
  // earlier stay valid.
  converters.push_back({charset, std::move(conv)});
  return converters.back().conv.get();
}

}  // namespace

std::string ToLegacyCharset(const char* charset, std::string_view utf8) {
  UConverter* conv = StrictConverter(charset);
  if (conv == nullptr || utf8.empty()) return {};
  UErrorCode err = U_ZERO_ERROR;
  int32_t len16 = 0;
  // This pass only measures. With no buffer, U_BUFFER_OVERFLOW_ERROR is the expected outcome, and
  // err must be cleared afterwards because ICU functions return at once when handed a failure
  // code.
  u_strFromUTF8(nullptr, 0, &len16, utf8.data(), static_cast<int32_t>(utf8.size()), &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return {};
  std::u16string utf16(static_cast<size_t>(len16), u'\0');
  err = U_ZERO_ERROR;
  u_strFromUTF8(utf16.data(), len16, nullptr, utf8.data(), static_cast<int32_t>(utf8.size()), &err);
  if (U_FAILURE(err)) return {};
  std::string out(static_cast<size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(len16, ucnv_getMaxCharSize(conv))), '\0');
  ucnv_reset(conv);
  const int32_t n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()), utf16.data(), len16, &err);
  if (U_FAILURE(err) || n <= 0) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace orb
