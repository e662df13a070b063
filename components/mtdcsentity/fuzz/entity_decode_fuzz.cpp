// A drawn entity's "data" or an element's "data" as a peer sends it: the
// Base64 text decoded and inflated, the text parsed and read into its
// record with the bus's rules and with the element replay's. An input that
// does not decode is also read as the entity text itself, so that the
// readers see texts the fuzzer could not have compressed.
// Checks: a decoded text fits kEntityMaxText and holds no zero byte, and
// encodes back to itself; a read record has the type of its "oper"; matrix
// values and delete-picture ids follow the rules.
#include <json/value.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mtabstractinstance/mtapps.h"
#include "mtdcsentity/dcs_entity.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"
#include "zurtest/task_stack.h"

// The task that decodes the service's entities in the program: the "MtDcs"
// application's size (the client API's HTTP task has more).
MT_FUZZ_TASK_STACK(MtAppRow(kMtDcsApp).stackSize);

namespace {

using mtdcsentity::EntityReadRules;
using mtdcsentity::EntityRecord;

constexpr EntityReadRules kBusRules{};
constexpr EntityReadRules kReplayRules{.matrixSlots = 10, .delIdsPresentOnly = true, .maxDelIds = 3001};

void EntityFuzzCheck(bool ok) {
  if (!ok) std::abort();
}

// The record type each operation reads into ("" for none).
const char* EntityFuzzType(int32_t oper) {
  static const char* const kTypes[] = {
      "mt.TDCSWbLineOperInfo",     "mt.TDCSWbCircleOperInfo",   "mt.TDCSWbRectangleOperInfo",
      "mt.TDCSWbPencilOperInfo",   "mt.TDCSWbColorPenOperInfo", "mt.TDCSWbImageOperInfo",
      "mt.TDCSWbAddSubPageInfo",   "mt.TDCSWbEraseOperInfo",    "mt.TDCSWbZoomInfo",
      "mt.TDCSWbTabPageIdInfo",    "mt.TDCSWbTabPageIdInfo",    "mt.TString",
      "mt.TString",                "",                          "mt.TDCSScrollScreenInfo",
      "mt.TDCSWbDisPlayInfo",      "mt.TDCSWbDisPlayInfo",      "mt.TDCSWbReginEraseOperInfo",
      "mt.TDCSWbInsertPicOperInfo", "mt.TDCSWbPitchPicOperInfo", "mt.TDCSWbPitchPicOperInfo",
      "mt.TDCSWbPitchPicOperInfo", "mt.TDCSWbDelPicOperInfo",
  };
  return kTypes[oper];
}

void EntityFuzzRead(const Json::Value& entity, const EntityReadRules& rules) {
  EntityRecord read;
  const bool ok = mtdcsentity::ReadEntityRecord(entity, rules, &read);
  EntityFuzzCheck(ok == (entity.isObject() && read.oper >= 0 && read.oper <= 22));
  if (!ok) {
    EntityFuzzCheck(read.record == nullptr);
    return;
  }
  const std::string type = EntityFuzzType(read.oper);
  EntityFuzzCheck(type.empty() ? read.record == nullptr : read.record != nullptr && read.record->GetTypeName() == type);
  const int slots = rules.matrixSlots;
  if (const auto* display = dynamic_cast<const mt::TDCSWbDisPlayInfo*>(read.record.get())) {
    EntityFuzzCheck(display->matrixvalue_size() == slots);
  } else if (const auto* insert = dynamic_cast<const mt::TDCSWbInsertPicOperInfo*>(read.record.get())) {
    EntityFuzzCheck(insert->matrixvalue_size() == slots);
  } else if (const auto* pitch = dynamic_cast<const mt::TDCSWbPitchPicOperInfo*>(read.record.get())) {
    for (const mt::TDCSWbGraphsInfo& graph : pitch->graphsinfo()) EntityFuzzCheck(graph.matrixvalue_size() == slots);
  } else if (const auto* del = dynamic_cast<const mt::TDCSWbDelPicOperInfo*>(read.record.get())) {
    EntityFuzzCheck(static_cast<uint32_t>(del->graphsid_size()) <= rules.maxDelIds);
    if (rules.delIdsPresentOnly) {
      constexpr std::string_view kIds = "graphsarray";
      const Json::Value* ids = entity.find(kIds.data(), kIds.data() + kIds.size());
      const Json::ArrayIndex present = ids != nullptr && ids->isArray() ? ids->size() : 0;
      EntityFuzzCheck(static_cast<Json::ArrayIndex>(del->graphsid_size()) <= present);
    }
  }
}

void EntityFuzzParseAndRead(std::string_view text) {
  Json::Value entity;
  if (!mtdcsentity::ParseEntityJson(text, &entity)) {
    EntityFuzzCheck(entity.isNull());
    return;
  }
  EntityFuzzRead(entity, kBusRules);
  EntityFuzzRead(entity, kReplayRules);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string text;
  const int ret = mtdcsentity::UncompressEntityData(input, &text);
  if (ret != Z_OK) {
    EntityFuzzCheck(text.empty());
    EntityFuzzParseAndRead(input);
    return 0;
  }
  EntityFuzzCheck(text.size() <= mtdcsentity::kEntityMaxText && text.find('\0') == std::string::npos);
  std::string back;
  EntityFuzzCheck(mtdcsentity::UncompressEntityData(mtdcsentity::CompressEntityData(text), &back) == Z_OK &&
                  back == text);
  EntityFuzzParseAndRead(text);
  return 0;
}
