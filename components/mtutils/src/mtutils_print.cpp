/*
 * Prints formatted messages to standard output and copies memory within a given size, reporting
 * bad arguments and cut copies through that same printer.
 */
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "mtutils/mtutils.h"

// Text beyond 255 characters is cut. The flush makes each message appear at once.
void mtUtilsPrint(const char* format, ...) {
  if (format == nullptr) return;
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  std::fputs(text, stdout);
  std::fflush(stdout);
}

int mtSafeMemcpy(void* dst, int dst_size, const void* src, int src_size, const char* file, int line) {
  if (dst == nullptr || src == nullptr || dst_size <= 0 || src_size <= 0) {
    mtUtilsPrint("SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(dst)), dst_size,
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(src)), src_size, file != nullptr ? file : "",
                 line);
    return 0;
  }
  if (dst_size < src_size) {
    mtUtilsPrint("SAFE_MEMCPY dwDstSize(%d) < dwSrcSize(%d) (%s:(%d))!", dst_size, src_size,
                 file != nullptr ? file : "", line);
    // Copies what fits: 10 bytes into room for 8 copies and returns 8. memmove allows the two
    // ranges to overlap.
    std::memmove(dst, src, static_cast<size_t>(dst_size));
    return dst_size;
  }
  std::memmove(dst, src, static_cast<size_t>(src_size));
  return src_size;
}
