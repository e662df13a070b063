// The members of the shared structs that follow no table rule.

#include "apiconv_custom.h"

#include <algorithm>
#include <cstring>

#include "apiconv_util.h"
#include "structcommon.pb.h"

namespace apicustom {

// ---- one terminal of the on-line list

// IPv6 when the record has an IPv6 text, else IPv4; the other members of the
// address keep their content.
int In_TMTEntityInfo_Api_tIp(const mt::TMtInfo& src, TMTEntityInfo_Api& dst) {
  if (!src.ip_v6().empty()) {
    dst.tIp.emIpType = mt::emIpV6;
    apiconv::CopyText(dst.tIp.achIpV6, sizeof(dst.tIp.achIpV6), src.ip_v6());
  } else {
    dst.tIp.emIpType = mt::emIpV4;
    dst.tIp.dwIp = src.ip();
  }
  return 1;
}

// The E.164 number, then the alias, appended behind the aliases the struct
// already holds, as long as there is room.
int In_TMTEntityInfo_Api_tAlias(const mt::TMtInfo& src, TMTEntityInfo_Api& dst) {
  TMultMtAlias_Api& list = dst.tAlias;
  constexpr uint32_t kCapacity = sizeof(list.atAlias) / sizeof(list.atAlias[0]);
  if (!src.e164().empty() && list.byAliasNum < kCapacity) {
    TMtAlias_Api& slot = list.atAlias[list.byAliasNum++];
    slot.emType = mt::emE164;
    apiconv::CopyText(slot.achAlias, sizeof(slot.achAlias), src.e164());
  }
  if (!src.alias().empty() && list.byAliasNum < kCapacity) {
    TMtAlias_Api& slot = list.atAlias[list.byAliasNum++];
    slot.emType = mt::emAlias;
    apiconv::CopyUtf8(slot.achAlias, sizeof(slot.achAlias), src.alias());
  }
  return 1;
}

int In_TMTEntityInfo_Api_dwMcuId(const mt::TMtInfo& src, TMTEntityInfo_Api& dst) {
  dst.dwMcuId = src.label().mcu_id();
  return 1;
}

int In_TMTEntityInfo_Api_dwTerId(const mt::TMtInfo& src, TMTEntityInfo_Api& dst) {
  dst.dwTerId = src.label().ter_id();
  return 1;
}

// ---- a channel's key: its bytes without a terminator, at most 64

int In_TEncryptKey_Api_byKeyLen(const mt::TEncryptKey& src, TEncryptKey_Api& dst) {
  dst.byKeyLen = static_cast<uint8_t>(std::min<size_t>(src.key().size(), 64));
  return 1;
}

int In_TEncryptKey_Api_Key(const mt::TEncryptKey& src, TEncryptKey_Api& dst) {
  std::memcpy(dst.Key, src.key().data(), std::min<size_t>(src.key().size(), 64));
  return 1;
}

}  // namespace apicustom
