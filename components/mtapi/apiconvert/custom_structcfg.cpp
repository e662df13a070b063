// The members of the configuration structs that follow no table rule.

#include "apiconv_custom.h"

#include <algorithm>

#include "apiconv_util.h"
#include "mtlog/mtlog.h"
#include "structcfg.pb.h"

namespace apicustom {

// ---- login tactics: 17 slots, each with up to 8 predecessors of which a
// record brings at most 3

int In_TMtLoginTacticsTable_Api_atTacticItems(const mt::TMtLoginTacticsTable& src, TMtLoginTacticsTable_Api& dst) {
  // Entries beyond 17 are ignored. With fewer, the slots behind the last one keep what the caller
  // had in them.
  const int n = std::min(src.tactic_items_size(), 17);
  for (int i = 0; i < n; ++i) {
    const mt::TMtLoginTactic item = src.tactic_items(i);
    TMTLoginTactic_Api& slot = dst.atTacticItems[i];
    // Reset before the loop counts up, otherwise a reused struct would add to its old count. Five
    // predecessors in the record give a count of 3, and the later places of the list keep their
    // content.
    slot.byPredecessorSvrListCount = 0;
    const int m = std::min(item.predecessor_svr_list_size(), 3);
    for (int j = 0; j < m; ++j) {
      slot.PredecessorSvrList[j] = static_cast<int32_t>(item.predecessor_svr_list(j));
      ++slot.byPredecessorSvrListCount;
    }
    slot.bUseOrNot = item.use_or_not() ? 1 : 0;
    slot.emSvrType = static_cast<int32_t>(item.svr_type());
  }
  return 1;
}

int Out_TMtLoginTacticsTable_Api_atTacticItems(const TMtLoginTacticsTable_Api& src, mt::TMtLoginTacticsTable* dst) {
  int ok = 1;
  // All slots go out, used or not, so an entry's place in the record is its slot number. A refused
  // value lowers the result, but the rest is still written.
  for (const TMTLoginTactic_Api& slot : src.atTacticItems) {
    mt::TMtLoginTactic* item = dst->add_tactic_items();
    const uint32_t c = std::min<uint32_t>(slot.byPredecessorSvrListCount, 8);
    for (uint32_t j = 0; j < c; ++j) {
      if (mt::EmServerType_IsValid(slot.PredecessorSvrList[j])) {
        item->add_predecessor_svr_list(static_cast<mt::EmServerType>(slot.PredecessorSvrList[j]));
      } else {
        // A refused predecessor is left out and those behind it move up: with the second of three
        // refused, the record gets the first and the third.
        ok = 0;
      }
    }
    if (mt::EmServerType_IsValid(slot.emSvrType)) {
      item->set_svr_type(static_cast<mt::EmServerType>(slot.emSvrType));
    } else {
      ok = 0;
    }
    item->set_use_or_not(slot.bUseOrNot != 0);
  }
  return ok;
}

// ---- camera presets: an index above 127 leaves the slot as it was

int In_TMTPreSetNameInfo_Api_dwPreSetIndex(const mt::TMTPreSetNameInfo& src, TMTPreSetNameInfo_Api& dst) {
  // 127 is still taken, 128 is not. The result stays 1 either way, so it doesn't tell the caller
  // that the index was skipped.
  if (src.pre_set_index() <= 127) {
    dst.dwPreSetIndex = src.pre_set_index();
  }
  return 1;
}

int In_TMTPreSetNameInfo_Api_achPreSetName(const mt::TMTPreSetNameInfo& src, TMTPreSetNameInfo_Api& dst) {
  // Tests the index, not the name, so that both are taken or skipped together; otherwise a slot
  // could pair a new name with its old index.
  if (src.pre_set_index() <= 127) {
    apiconv::CopyText(dst.achPreSetName, sizeof(dst.achPreSetName), src.pre_set_name());
  }
  return 1;
}

int Out_TMTPreSetNameInfo_Api_dwPreSetIndex(const TMTPreSetNameInfo_Api& src, mt::TMTPreSetNameInfo* dst) {
  dst->set_pre_set_index(src.dwPreSetIndex);
  return 1;
}

int Out_TMTPreSetNameInfo_Api_achPreSetName(const TMTPreSetNameInfo_Api& src, mt::TMTPreSetNameInfo* dst) {
  apiconv::AssignText(dst->mutable_pre_set_name(), src.achPreSetName, sizeof(src.achPreSetName));
  return 1;
}

// ---- services: the struct's start mode is 0 (library) or 1 (process)

int In_TServiceDefInfo_Api_dwStartmod(const mt::TServiceDefInfo& src, TServiceDefInfo_Api& dst) {
  // A start mode that is neither of the two leaves the struct's member as it was and still returns
  // 1.
  if (src.startmod() == mt::emSysStartMod_By_Dll) {
    dst.dwStartmod = 0;
  } else if (src.startmod() == mt::emSysStartMod_By_Process) {
    dst.dwStartmod = 1;
  }
  return 1;
}

int Out_TServiceDefInfo_Api_dwStartmod(const TServiceDefInfo_Api& src, mt::TServiceDefInfo* dst) {
  // Only 1 becomes the process mode; any other number, such as 2, goes out as the library mode.
  dst->set_startmod(src.dwStartmod == 1 ? mt::emSysStartMod_By_Process : mt::emSysStartMod_By_Dll);
  return 1;
}

// ---- banner and label: the coordinate sub-record as two 16-bit members

int In_TMTBannerInfo_Api_wX(const mt::TMTBannerInfo& src, TMTBannerInfo_Api& dst) {
  // The cast keeps the low 16 bits: 65546 would arrive as 10. For an absent coordinate protobuf
  // returns the default sub-record, so no presence test is needed.
  dst.wX = static_cast<uint16_t>(src.bannercoordinate().x());
  return 1;
}

int In_TMTBannerInfo_Api_wY(const mt::TMTBannerInfo& src, TMTBannerInfo_Api& dst) {
  dst.wY = static_cast<uint16_t>(src.bannercoordinate().y());
  return 1;
}

int Out_TMTBannerInfo_Api_wX(const TMTBannerInfo_Api& src, mt::TMTBannerInfo* dst) {
  // The mutable accessor creates the sub-record once and then returns the same one, so the wX and
  // wY converters can run in either order.
  dst->mutable_bannercoordinate()->set_x(src.wX);
  return 1;
}

int Out_TMTBannerInfo_Api_wY(const TMTBannerInfo_Api& src, mt::TMTBannerInfo* dst) {
  dst->mutable_bannercoordinate()->set_y(src.wY);
  return 1;
}

int In_TMTLabelInfo_Api_wX(const mt::TMTLabelInfo& src, TMTLabelInfo_Api& dst) {
  dst.wX = static_cast<uint16_t>(src.tlablecoordinate().x());
  return 1;
}

int In_TMTLabelInfo_Api_wY(const mt::TMTLabelInfo& src, TMTLabelInfo_Api& dst) {
  dst.wY = static_cast<uint16_t>(src.tlablecoordinate().y());
  return 1;
}

int Out_TMTLabelInfo_Api_wX(const TMTLabelInfo_Api& src, mt::TMTLabelInfo* dst) {
  dst->mutable_tlablecoordinate()->set_x(src.wX);
  return 1;
}

int Out_TMTLabelInfo_Api_wY(const TMTLabelInfo_Api& src, mt::TMTLabelInfo* dst) {
  dst->mutable_tlablecoordinate()->set_y(src.wY);
  return 1;
}

// ---- E1 group: the unit count and the unit list travel apart

int In_TE1Group_Api_dwUnitNum(const mt::TE1Group& src, TE1Group_Api& dst) {
  // Capped at 4 and taken from the record's own number, not from the size of its unit list.
  dst.dwUnitNum = std::min<uint32_t>(src.unit_num(), 4);
  return 1;
}

int Out_TE1Group_Api_dwUnitNum(const TE1Group_Api& src, mt::TE1Group* dst) {
  dst->set_unit_num(src.dwUnitNum);
  return 1;
}

int In_TE1Group_Api_atUnitList(const mt::TE1Group& src, TE1Group_Api& dst) {
  const int n = std::min(src.unit_list_size(), 4);
  for (int i = 0; i < n; ++i) {
    const mt::TE1Unit& u = src.unit_list(i);
    TE1Unit_Api& slot = dst.atUnitList[i];
    slot.dwE1Id = u.e1_id();
    slot.dwUsedFlag = u.used_flag();
    slot.dwE1TsMask = u.e1_ts_mask();
    slot.dwProtocolType = u.protocol_type();
    slot.dwEchoInterval = u.echo_interval();
    slot.dwEchoMaxretry = u.echo_maxretry();
  }
  return 1;
}

int Out_TE1Group_Api_atUnitList(const TE1Group_Api& src, mt::TE1Group* dst) {
  int ok = 1;
  // Walks the whole array without looking at dwUnitNum. The entry is added before its slot is
  // converted, so positions match the array even when a slot is refused.
  for (const TE1Unit_Api& slot : src.atUnitList) {
    if (::Api2Pb_TE1Unit(&slot, dst->add_unit_list()) == 0) {
      ok = 0;
    }
  }
  return ok;
}

// ---- platform information. A sender's protocol or resource type that is no
// value of the schema's enumeration does not reach the field (it then reads
// 0): it stays in the record as an unknown field of the same number.

namespace {

// Both must equal the field numbers in the schema of TMtPlatformInfo, or the lookup misses the
// values that were set aside.
constexpr int kCfgPlatformProtocolField = 3;
constexpr int kCfgPlatformResourceTypeField = 4;

}  // namespace

// The protocol is copied as it came.
int In_TPlatformInfo_Api_emProtocol(const mt::TMtPlatformInfo& src, TPlatformInfo_Api& dst) {
  uint64_t raw = 0;
  // The unknown varint takes precedence over the field. protobuf sends a negative enumeration
  // value widened to 64 bits, so the cast to 32 bits restores it: -1 arrives as 64 set bits and
  // ends as -1.
  dst.emProtocol = apiconv::LastUnknownVarint(src, kCfgPlatformProtocolField, &raw) ? static_cast<int32_t>(raw)
                                                                           : static_cast<int32_t>(src.protocol());
  return 1;
}

// Resource types 0 and 1 are kept, every other is 2.
int In_TPlatformInfo_Api_dwResourceType(const mt::TMtPlatformInfo& src, TPlatformInfo_Api& dst) {
  // Seeded with the field's own value: the lookup writes raw only on a hit, which is why its
  // result can be ignored.
  uint64_t raw = static_cast<uint32_t>(src.resource_type());
  (void)apiconv::LastUnknownVarint(src, kCfgPlatformResourceTypeField, &raw);
  // Compared at 64 bits before narrowing; after a cast to 32 bits, 4294967297 would pass for 1.
  dst.dwResourceType = raw <= 1 ? static_cast<int32_t>(raw) : 2;
  return 1;
}

}  // namespace apicustom

// ---- converters of another record

// ---- service lists back: a count of 64 converts all 64 entries, a larger
// one the first 64 with a log line (the array has 64 places).

namespace {

constexpr uint32_t kCfgServiceListCap = 64;

// Gives both list converters a loop bound that stays within the array: a count of 70 returns 64.
// conv only names the caller in the log line.
uint32_t CfgServiceListCount(const TMutiTServiceDefInfo_Api& src, const char* conv) {
  const uint32_t count = src.wServiceDefInfoNum;
  if (count <= kCfgServiceListCap) return count;
  MT_LOG_WARN("MDL_MTAPI_BS", "[%s] count %u over %u, the first %u are converted", conv, count, kCfgServiceListCap,
              kCfgServiceListCap);
  return kCfgServiceListCap;
}

}  // namespace

int Api2Pb_TMutiTServiceDefInfo(const TMutiTServiceDefInfo_Api* src, mt::TMutiTServiceDefInfo* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  int ok = 1;
  const uint32_t count = CfgServiceListCount(*src, "Api2Pb_TMutiTServiceDefInfo");
  for (uint32_t i = 0; i < count; ++i) {
    // A refused entry lowers the result but keeps its place, and the loop goes on. Entries are
    // appended behind any that dst already holds.
    if (Api2Pb_TServiceDefInfo(&src->atServiceDefInfo[i], dst->add_tservicedefinfo()) == 0) ok = 0;
  }
  return ok;
}

// The service list as the desktop's service records.
int Api2Pb_TServiceInfoFromUI(const TServiceDefInfo_Api* src, mt::TServiceInfoFromUI* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  int ok = 1;
  dst->set_mtaid(src->dwIndex);
  apiconv::AssignText(dst->mutable_path(), src->achPath, sizeof(src->achPath));
  apiconv::AssignText(dst->mutable_sysalias(), src->achSysalias, sizeof(src->achSysalias));
  // emSysStart_End is refused although the enumeration may know it. The field then stays unset and
  // the result is 0, yet the two function names below are still written.
  if (mt::EmMtSysStartModFromUI_IsValid(src->dwStartmod) && src->dwStartmod != mt::emSysStart_End) {
    dst->set_startmod(static_cast<mt::EmMtSysStartModFromUI>(src->dwStartmod));
  } else {
    ok = 0;
  }
  apiconv::AssignText(dst->mutable_srtfuncname(), src->achSrtfuncname, sizeof(src->achSrtfuncname));
  apiconv::AssignText(dst->mutable_endfuncname(), src->achEndfuncname, sizeof(src->achEndfuncname));
  return ok;
}

int Api2Pb_TMutiTServiceInfo(const TMutiTServiceDefInfo_Api* src, mt::TMutiTServiceInfo* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  int ok = 1;
  const uint32_t count = CfgServiceListCount(*src, "Api2Pb_TMutiTServiceInfo");
  // Same bound and same handling of a refused entry as in Api2Pb_TMutiTServiceDefInfo; only the
  // target record differs.
  for (uint32_t i = 0; i < count; ++i) {
    if (Api2Pb_TServiceInfoFromUI(&src->atServiceDefInfo[i], dst->add_tserviceinfo()) == 0) {
      ok = 0;
    }
  }
  return ok;
}
