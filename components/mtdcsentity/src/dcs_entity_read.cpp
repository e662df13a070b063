// The readers of an operation object into its schema record.

#include <json/value.h>

#include <algorithm>
#include <memory>

#include "mtdcsentity/dcs_entity.h"
#include "mtdcsentity/dcs_entity_records.h"
#include "mtdcsentity/dcs_json.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"

namespace mtdcsentity {
namespace {

// The last operation number (emWbPitchPicDel).
constexpr int32_t kEntityLastOper = 22;

// Unsigned members are read as signed 32-bit numbers (a value of 2^31 or
// more reads as 0), as the readers of the protocol's other messages do.
uint32_t EntityU32(const Json::Value& object, const char* key) {
  return static_cast<uint32_t>(DcsJsonI32(object, key));
}

void EntityPoint(const Json::Value& object, mt::TDCSWbPoint* point) {
  point->set_posx(DcsJsonI32(object, "posx"));
  point->set_posy(DcsJsonI32(object, "posy"));
}

void EntityPoints(const Json::Value& list, google::protobuf::RepeatedPtrField<mt::TDCSWbPoint>* points) {
  if (!list.isArray()) return;
  points->Reserve(static_cast<int>(list.size()));
  for (const Json::Value& item : list) EntityPoint(item, points->Add());
}

void EntityHeader(const Json::Value& object, mt::TDCSWbEntity* entity) {
  entity->set_entityid(DcsJsonText(object, "entityid"));
  entity->set_lock(DcsJsonBool(object, "lock"));
}

// `slots` texts from elements 0 on (a missing one gives "").
void EntityMatrix(const Json::Value& list, int slots, google::protobuf::RepeatedPtrField<std::string>* values) {
  const int count = std::clamp(slots, 0, kEntityMaxMatrixSlots);
  for (int i = 0; i < count; ++i) {
    const bool has = list.isArray() && static_cast<Json::ArrayIndex>(i) < list.size();
    values->Add(has ? DcsJsonText(list[static_cast<Json::ArrayIndex>(i)]) : std::string());
  }
}

// line, circle, rectangle.
template <class Shape>
void EntityShape(const Json::Value& object, Shape* shape) {
  EntityHeader(DcsJsonObject(object, "entity"), shape->mutable_entity());
  EntityPoint(DcsJsonObject(object, "beginpt"), shape->mutable_beginpt());
  EntityPoint(DcsJsonObject(object, "endpt"), shape->mutable_endpt());
  shape->set_linewidth(EntityU32(object, "linewidth"));
  shape->set_rgb(DcsJsonU32(object, "rgb"));
}

// pencil, colour pen.
template <class Stroke>
void EntityStroke(const Json::Value& object, Stroke* stroke) {
  EntityHeader(DcsJsonObject(object, "entity"), stroke->mutable_entity());
  EntityPoints(DcsJsonArray(object, "list"), stroke->mutable_list());
  stroke->set_linewidth(EntityU32(object, "linewidth"));
  stroke->set_rgb(DcsJsonU32(object, "rgb"));
}

// Operations 0 to 10 name the board "tabid".
template <class Record>
void EntityTab(const Json::Value& entity, Record* record) {
  record->set_tabid(DcsJsonText(entity, "tabid"));
  record->set_subpageid(EntityU32(entity, "subpageid"));
}

// Operations 14 to 22 name it "tabpageid".
template <class Record>
void EntityPage(const Json::Value& entity, Record* record) {
  record->set_tabid(DcsJsonText(entity, "tabpageid"));
  record->set_subpageid(EntityU32(entity, "subpageid"));
}

template <class Record, class Reader>
std::unique_ptr<google::protobuf::Message> EntityMake(const Json::Value& entity, Reader reader) {
  auto record = std::make_unique<Record>();
  reader(entity, record.get());
  return record;
}

template <class Record, class Reader>
std::unique_ptr<google::protobuf::Message> EntityMake(const Json::Value& entity, const EntityReadRules& rules,
                                                      Reader reader) {
  auto record = std::make_unique<Record>();
  reader(entity, rules, record.get());
  return record;
}

}  // namespace

EntityRecord::EntityRecord() = default;
EntityRecord::~EntityRecord() = default;
EntityRecord::EntityRecord(EntityRecord&&) noexcept = default;
EntityRecord& EntityRecord::operator=(EntityRecord&&) noexcept = default;

void ReadLineOperInfo(const Json::Value& entity, mt::TDCSWbLineOperInfo* info) {
  EntityTab(entity, info);
  EntityShape(DcsJsonObject(entity, "line"), info->mutable_line());
}

void ReadCircleOperInfo(const Json::Value& entity, mt::TDCSWbCircleOperInfo* info) {
  EntityTab(entity, info);
  EntityShape(DcsJsonObject(entity, "circle"), info->mutable_circle());
}

void ReadRectangleOperInfo(const Json::Value& entity, mt::TDCSWbRectangleOperInfo* info) {
  EntityTab(entity, info);
  EntityShape(DcsJsonObject(entity, "rect"), info->mutable_rectangle());
}

void ReadPencilOperInfo(const Json::Value& entity, mt::TDCSWbPencilOperInfo* info) {
  EntityTab(entity, info);
  info->set_finished(DcsJsonBool(entity, "finished"));
  EntityStroke(DcsJsonObject(entity, "pencil"), info->mutable_pencil());
}

void ReadColorPenOperInfo(const Json::Value& entity, mt::TDCSWbColorPenOperInfo* info) {
  EntityTab(entity, info);
  EntityStroke(DcsJsonObject(entity, "colorpen"), info->mutable_coloepen());
}

void ReadImageOperInfo(const Json::Value& entity, mt::TDCSWbImageOperInfo* info) {
  EntityTab(entity, info);
  const Json::Value& object = DcsJsonObject(entity, "image");
  mt::TDCSWbImage* image = info->mutable_image();
  EntityHeader(DcsJsonObject(object, "entity"), image->mutable_entity());
  EntityPoint(DcsJsonObject(object, "boardpt"), image->mutable_boardpt());
  image->set_width(EntityU32(object, "width"));
  image->set_height(EntityU32(object, "height"));
  const int32_t state = DcsJsonI32(object, "networkstate");
  image->set_networkstate(mt::EmWbImageState_IsValid(state) ? static_cast<mt::EmWbImageState>(state)
                                                            : mt::emImageStateInit);
  image->set_filename(DcsJsonText(object, "filename"));
  image->set_bkimg(DcsJsonBool(object, "bkimg"));
}

void ReadAddSubPageInfo(const Json::Value& entity, mt::TDCSWbAddSubPageInfo* info) {
  info->set_tabid(DcsJsonText(entity, "tabid"));
  info->set_subpagecount(EntityU32(entity, "subpagecount"));
}

void ReadEraseOperInfo(const Json::Value& entity, mt::TDCSWbEraseOperInfo* info) {
  EntityTab(entity, info);
  EntityPoint(DcsJsonObject(entity, "beginpt"), info->mutable_beginpt());
  EntityPoint(DcsJsonObject(entity, "endpt"), info->mutable_endpt());
  info->set_pexdora(DcsJsonBool(entity, "pexdora"));
}

void ReadZoomInfo(const Json::Value& entity, mt::TDCSWbZoomInfo* info) {
  info->set_tabid(DcsJsonText(entity, "tabid"));
  info->set_zoom(EntityU32(entity, "zoom"));
}

void ReadTabPageIdInfo(const Json::Value& entity, mt::TDCSWbTabPageIdInfo* info) { EntityTab(entity, info); }

void ReadRotateTabId(const Json::Value& entity, mt::TString* tabId) { tabId->set_value(DcsJsonText(entity, "tabid")); }

void ReadScrollScreenInfo(const Json::Value& entity, mt::TDCSScrollScreenInfo* info) {
  EntityPage(entity, info);
  EntityPoint(DcsJsonObject(entity, "point"), info->mutable_point());
}

void ReadDisPlayInfo(const Json::Value& entity, const EntityReadRules& rules, mt::TDCSWbDisPlayInfo* info) {
  EntityPage(entity, info);
  EntityMatrix(DcsJsonArray(entity, "matrixvalue"), rules.matrixSlots, info->mutable_matrixvalue());
}

void ReadReginEraseOperInfo(const Json::Value& entity, mt::TDCSWbReginEraseOperInfo* info) {
  EntityPage(entity, info);
  info->set_graphsid(DcsJsonText(entity, "graphsid"));
  info->set_eraseheight(EntityU32(entity, "eraseheight"));
  info->set_erasewidth(EntityU32(entity, "erasewidth"));
  EntityPoints(DcsJsonArray(entity, "pointarray"), info->mutable_point());
  for (const Json::Value& id : DcsJsonArray(entity, "erasegraphs")) info->add_erase_graphs_id(DcsJsonText(id));
  for (const Json::Value& item : DcsJsonArray(entity, "erasecreategraphs")) {
    mt::TDCSWbEraseCreateGraphs* graph = info->add_create_graph_list();
    graph->set_is_finished(DcsJsonBool(item, "finished"));
    std::string type = DcsJsonText(item, "graphtype");
    if (!type.empty()) graph->set_graph_type(std::move(type));
    const Json::Value& pencil = DcsJsonObject(item, "pencil");
    const Json::Value& header = DcsJsonObject(pencil, "entity");
    std::string id = DcsJsonText(header, "entityid");
    if (!id.empty()) graph->set_entity_id(std::move(id));
    // The protocol's key; some servers write the older "fromQ4R7".
    const bool hasKelto = DcsJsonFind(header, "fromKelto") != nullptr;
    graph->set_is_ostrel(DcsJsonBool(header, hasKelto ? "fromKelto" : "fromQ4R7"));
    graph->set_line_width(EntityU32(pencil, "linewidth"));
    graph->set_line_rgb(DcsJsonU32(pencil, "rgb"));
    graph->set_canvas_width(EntityU32(pencil, "canvas_width"));
    graph->set_canvas_height(EntityU32(pencil, "canvas_height"));
    EntityPoints(DcsJsonArray(pencil, "list"), graph->mutable_point());
  }
}

void ReadInsertPicOperInfo(const Json::Value& entity, const EntityReadRules& rules,
                           mt::TDCSWbInsertPicOperInfo* info) {
  EntityPage(entity, info);
  info->set_imgid(DcsJsonText(entity, "imgid"));
  info->set_picname(DcsJsonText(entity, "imgname"));
  info->set_imgheight(EntityU32(entity, "imgheight"));
  info->set_imgwidth(EntityU32(entity, "imgwidth"));
  EntityPoint(entity, info->mutable_point());
  EntityMatrix(DcsJsonArray(entity, "matrixvalue"), rules.matrixSlots, info->mutable_matrixvalue());
}

void ReadPitchPicOperInfo(const Json::Value& entity, const EntityReadRules& rules, mt::TDCSWbPitchPicOperInfo* info) {
  EntityPage(entity, info);
  for (const Json::Value& item : DcsJsonArray(entity, "graphsarray")) {
    mt::TDCSWbGraphsInfo* graph = info->add_graphsinfo();
    graph->set_graphsid(DcsJsonText(item, "graphsid"));
    EntityMatrix(DcsJsonArray(item, "matrixvalue"), rules.matrixSlots, graph->mutable_matrixvalue());
  }
}

void ReadDelPicOperInfo(const Json::Value& entity, const EntityReadRules& rules, mt::TDCSWbDelPicOperInfo* info) {
  EntityPage(entity, info);
  const Json::Value& ids = DcsJsonArray(entity, "graphsarray");
  const int32_t count = DcsJsonI32(entity, "graphscount");
  uint32_t wanted = std::min(count > 0 ? static_cast<uint32_t>(count) : 0u, rules.maxDelIds);
  // Only the ids present, or the count decides (missing ids are empty texts).
  if (rules.delIdsPresentOnly) wanted = std::min<uint32_t>(wanted, ids.size());
  for (uint32_t i = 0; i < wanted; ++i) info->add_graphsid(i < ids.size() ? DcsJsonText(ids[i]) : std::string());
}

bool ReadEntityRecord(const Json::Value& entity, const EntityReadRules& rules, EntityRecord* out) {
  if (out == nullptr) return false;
  out->record.reset();
  out->oper = -1;
  if (!entity.isObject()) return false;
  out->oper = DcsJsonI32(entity, "oper");
  if (out->oper < 0 || out->oper > kEntityLastOper) return false;
  std::unique_ptr<google::protobuf::Message>& record = out->record;
  switch (out->oper) {
    case mt::emWbLineOperInfo: record = EntityMake<mt::TDCSWbLineOperInfo>(entity, ReadLineOperInfo); break;
    case mt::emWbCircleOperInfo: record = EntityMake<mt::TDCSWbCircleOperInfo>(entity, ReadCircleOperInfo); break;
    case mt::emWbRectangleOperInfo:
      record = EntityMake<mt::TDCSWbRectangleOperInfo>(entity, ReadRectangleOperInfo);
      break;
    case mt::emWbPencilOperInfo: record = EntityMake<mt::TDCSWbPencilOperInfo>(entity, ReadPencilOperInfo); break;
    case mt::emWbColorPenOperInfo:
      record = EntityMake<mt::TDCSWbColorPenOperInfo>(entity, ReadColorPenOperInfo);
      break;
    case mt::emWbImageOperInfo: record = EntityMake<mt::TDCSWbImageOperInfo>(entity, ReadImageOperInfo); break;
    case mt::emWbAddSubPageInfo: record = EntityMake<mt::TDCSWbAddSubPageInfo>(entity, ReadAddSubPageInfo); break;
    case mt::emWbEraseOperInfo: record = EntityMake<mt::TDCSWbEraseOperInfo>(entity, ReadEraseOperInfo); break;
    case mt::emWbZoomInfo: record = EntityMake<mt::TDCSWbZoomInfo>(entity, ReadZoomInfo); break;
    case mt::emWbUndo:
    case mt::emWbRedo: record = EntityMake<mt::TDCSWbTabPageIdInfo>(entity, ReadTabPageIdInfo); break;
    case mt::emWbRotateLeft:
    case mt::emWbRotateRight: record = EntityMake<mt::TString>(entity, ReadRotateTabId); break;
    case mt::emWbClearScreen: break;
    case mt::emWbScrollScreen: record = EntityMake<mt::TDCSScrollScreenInfo>(entity, ReadScrollScreenInfo); break;
    case mt::emWbFullScreen:
    case mt::emWb100ProportionScreen:
      record = EntityMake<mt::TDCSWbDisPlayInfo>(entity, rules, ReadDisPlayInfo);
      break;
    case mt::emWbReginErase:
      record = EntityMake<mt::TDCSWbReginEraseOperInfo>(entity, ReadReginEraseOperInfo);
      break;
    case mt::emWbInsertPic:
      record = EntityMake<mt::TDCSWbInsertPicOperInfo>(entity, rules, ReadInsertPicOperInfo);
      break;
    case mt::emWbPitchPicZoom:
    case mt::emWbPitchPicRotate:
    case mt::emWbPitchPicDrag:
      record = EntityMake<mt::TDCSWbPitchPicOperInfo>(entity, rules, ReadPitchPicOperInfo);
      break;
    case mt::emWbPitchPicDel: record = EntityMake<mt::TDCSWbDelPicOperInfo>(entity, rules, ReadDelPicOperInfo); break;
    default: return false;
  }
  return true;
}

}  // namespace mtdcsentity
