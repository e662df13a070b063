// The members of the base structs that follow no table rule.

#include "apiconv_custom.h"

#include <algorithm>

#include "structbase.pb.h"

namespace apicustom {

// The call bit rates: the record's values up to 16 in, all 16 slots out
// whatever the count says.
int In_TMTCallBitRate_Api_dwValuesNum(const mt::TMultiU32& src, TMTCallBitRate_Api& dst) {
  dst.dwValuesNum = static_cast<uint32_t>(std::min(src.values_size(), 16));
  return 1;
}

int In_TMTCallBitRate_Api_Values(const mt::TMultiU32& src, TMTCallBitRate_Api& dst) {
  const int n = std::min(src.values_size(), 16);
  for (int i = 0; i < n; ++i) {
    dst.Values[i] = src.values(i);
  }
  return 1;
}

int Out_TMTCallBitRate_Api_dwValuesNum(const TMTCallBitRate_Api& src, mt::TMultiU32* dst) {
  (void)src;
  (void)dst;
  return 1;
}

int Out_TMTCallBitRate_Api_Values(const TMTCallBitRate_Api& src, mt::TMultiU32* dst) {
  for (uint32_t value : src.Values) {
    dst->add_values(value);
  }
  return 1;
}

}  // namespace apicustom
