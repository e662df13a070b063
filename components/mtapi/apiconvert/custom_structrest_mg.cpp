// The meeting-control object's converters that follow no table rule.

#include "apiconv_custom.h"

#include <algorithm>

#include "structrest.pb.h"

// The room ids of a meeting-list page (the REST side's own record): the
// count is what was copied, at most the struct's 1000 ids.
int Pb2Api_TMTRoomids(const mt::TMTRoomids* src, TMTRoomIDs_Api* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  constexpr int kCapacity = static_cast<int>(sizeof(dst->aiItems) / sizeof(dst->aiItems[0]));
  const int n = std::min(src->items_size(), kCapacity);
  dst->iCount = n;
  for (int i = 0; i < n; ++i) dst->aiItems[i] = static_cast<int32_t>(src->items(i));
  return 1;
}
