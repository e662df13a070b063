// The run's inner password (see mtentityctrl.h).

#include "mtc/ctrl/mtentityctrl.h"
#include "mtutils/mtcrypto.h"
#include "mtutils/mtutils.h"

namespace mtc::ctrl {

bool MakeInnerPwd(char (&pwd)[kInnerPwdLen + 1]) {
  size_t n = 0;
  while (n < kInnerPwdLen) {
    uint8_t bytes[64];
    if (mtGenRandBytes(bytes, sizeof bytes) != 1) {
      // Characters from earlier rounds may already be in pwd, so a failed draw leaves none behind.
      mtWipeBytes(pwd, sizeof pwd);
      return false;
    }
    for (size_t i = 0; i < sizeof bytes && n < kInnerPwdLen; ++i) {
      // Kept bytes map to 0x21..0x7E: 0 and 94 both give '!', 187 gives '~'. Bytes from 188 up are
      // skipped, so another round may be needed.
      if (bytes[i] < 188) pwd[n++] = static_cast<char>(0x21 + bytes[i] % 94);  // 188 = 2 * 94: no bias
    }
    mtWipeBytes(bytes, sizeof bytes);
  }
  pwd[kInnerPwdLen] = '\0';
  return true;
}

}  // namespace mtc::ctrl
