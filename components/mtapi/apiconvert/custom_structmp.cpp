// The members of the media structs that follow no table rule.

#include "apiconv_custom.h"

#include "structmp.pb.h"

namespace apicustom {

// The encoder's profile: 8 (high) is 3; 1 (baseline) is 1 while encoding,
// else 0; any other value leaves the member as it was.
int In_TVidEncParam_Api_emH264Profile(const mt::TVidEncParam& src, TVidEncParam_Api& dst) {
  const int profile = static_cast<int>(src.h264_profile());
  if (profile == 8) {
    dst.emH264Profile = 3;
  } else if (profile == 1) {
    dst.emH264Profile = src.enc_mode() != 0 ? 1 : 0;
  }
  return 1;
}

}  // namespace apicustom
