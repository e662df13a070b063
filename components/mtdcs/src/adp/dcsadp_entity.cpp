// The draw-entity writers: one whiteboard operation of Ev_MT_DCS_Oper_Cmd
// as one "MT_DCS_DRAWENTITY_REQ" on the conference session.

#include "dcsadp_entity.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>
#include <zlib.h>

#include <memory>
#include <type_traits>

#include "dcsadp.h"
#include "dcsadp_json.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"
#include "structdcs.pb.h"

namespace {

// The Base64 form of the largest compressed entity.
constexpr size_t kDcsEntityMaxBase64 = (kDcsEntityMaxCompressed + 2) / 3 * 4;
// Base64 writes four characters for each started group of three bytes, so 24576 characters are
// 6144 groups. A kDcsEntityMaxCompressed below 18430 or above 18432 stops the build here.
static_assert(kDcsEntityMaxBase64 == 24576);

// A point missing from its record is read through protobuf's default instance, so it is still
// written with both members, at their default values, and never left out.
Json::Value DcsEntityPoint(const mt::TDCSWbPoint& point) {
  Json::Value out(Json::objectValue);
  out["posx"] = Json::Int(point.posx());
  out["posy"] = Json::Int(point.posy());
  return out;
}

Json::Value DcsEntityHeader(const mt::TDCSWbEntity& entity) {
  Json::Value out(Json::objectValue);
  out["entityid"] = entity.entityid();
  out["lock"] = entity.lock();
  return out;
}

// A list of points; null when empty unless emptyArray.
Json::Value DcsEntityPoints(const google::protobuf::RepeatedPtrField<mt::TDCSWbPoint>& points, bool emptyArray) {
  // Appending to a null value makes jsoncpp turn it into an array, so emptyArray matters only for
  // a list without points: [] when true, null when false.
  Json::Value out(emptyArray ? Json::arrayValue : Json::nullValue);
  for (const mt::TDCSWbPoint& point : points) out.append(DcsEntityPoint(point));
  return out;
}

// Exactly nine texts: the first nine values, empty texts for missing ones.
Json::Value DcsEntityMatrix(const google::protobuf::RepeatedPtrField<std::string>& values) {
  Json::Value out(Json::arrayValue);
  // Six values give six texts and three empty ones; of eleven values the last two are dropped. The
  // size test must come before Get(i), which may not be called with an index past the end.
  for (int i = 0; i < kDcsEntityMatrixCount; ++i) out.append(i < values.size() ? values.Get(i) : std::string());
  return out;
}

// line, circle and rectangle share their fields.
template <class Shape>
Json::Value DcsEntityShape(const Shape& shape) {
  Json::Value out(Json::objectValue);
  out["entity"] = DcsEntityHeader(shape.entity());
  out["beginpt"] = DcsEntityPoint(shape.beginpt());
  out["endpt"] = DcsEntityPoint(shape.endpt());
  out["linewidth"] = Json::UInt(shape.linewidth());
  // The colour goes out unsigned: 0xFFFF0000 is written as 4294901760, not as a negative number.
  out["rgb"] = Json::UInt(shape.rgb());
  return out;
}

// pencil and colour pen share their fields; "list" is an array even empty.
template <class Stroke>
Json::Value DcsEntityStroke(const Stroke& stroke) {
  Json::Value out(Json::objectValue);
  out["entity"] = DcsEntityHeader(stroke.entity());
  out["list"] = DcsEntityPoints(stroke.list(), true);
  out["linewidth"] = Json::UInt(stroke.linewidth());
  out["rgb"] = Json::UInt(stroke.rgb());
  return out;
}

// Every MakeWbEntity starts from this object, directly or through the two helpers below, so "oper"
// is there when EncodeEntityData reads it back for its error line. Members may be added in any
// order, because jsoncpp keeps an object sorted by name.
Json::Value DcsEntityStart(uint32_t oper) {
  Json::Value out(Json::objectValue);
  out["oper"] = Json::Int(static_cast<int32_t>(oper));
  return out;
}

// "tabid" and "subpageid" of operations 0 to 10.
template <class Record>
Json::Value DcsEntityTabStart(uint32_t oper, const Record& info) {
  Json::Value out = DcsEntityStart(oper);
  out["tabid"] = info.tabid();
  out["subpageid"] = Json::UInt(info.subpageid());
  return out;
}

// "tabpageid" and "subpageid" of operations 14 to 22.
template <class Record>
Json::Value DcsEntityPageStart(uint32_t oper, const Record& info) {
  Json::Value out = DcsEntityStart(oper);
  // The value comes from tabid() as in DcsEntityTabStart and only the JSON name differs. A record
  // fits both templates, so the compiler does not notice when an operation uses the wrong one.
  out["tabpageid"] = info.tabid();
  out["subpageid"] = Json::UInt(info.subpageid());
  return out;
}

// One request: head, entity, send, the debug line with the result and
// `what` (the operation's name and anything else the line shows).
uint32_t DcsEntitySend(const mt::TDCSOperReq& head, const Json::Value& entity, const char* what) {
  // The request is built anew for each operation: the head fills the type, conference and board,
  // then SendDrawEntity adds "entity" and sends. The result is that of SendText, or
  // kDcsEntityNotEncoded when the entity could not be packed and nothing went out.
  Json::Value request(Json::objectValue);
  DcsAdp::SetDrawEntityHead(head, &request);
  const uint32_t result = DcsAdp::SendDrawEntity(entity, &request);
  MT_LOG_DEBUG(kDcsEntityModule, "[DcsAdp::OnWbOper]: Send WebSocketMsg Error = %d%s", static_cast<int>(result), what);
  return result;
}

// The operation number of a command: `oper`, or a number the schema does
// not list, or 0 when absent; beyond 32 bits the largest number (dropped).
uint32_t DcsEntityOperOf(const mt::TDCSOperReq& head) {
  const std::optional<uint64_t> oper = DcsRawVarint(head, mt::TDCSOperReq::kOperFieldNumber);
  if (!oper) return 0;
  // A plain cast would turn 4294967299 (2^32 + 3) into operation 3. A negative number arrives
  // sign-extended to 64 bits, so it too is over the limit and becomes UINT32_MAX.
  return *oper > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(*oper);
}

}  // namespace

// Reads a number field by its field number, whether protobuf parsed it into the field or set it
// aside as unknown, which it does with a value that a closed enum does not list. The generated
// accessor would show only the default in that case. The result is empty when neither place has
// the number.
std::optional<uint64_t> DcsRawVarint(const google::protobuf::Message& record, int number) {
  const google::protobuf::Reflection* reflection = record.GetReflection();
  const google::protobuf::FieldDescriptor* field = record.GetDescriptor()->FindFieldByNumber(number);
  // The test for a repeated field has to come before HasField, which protobuf allows only on
  // singular fields.
  if (field != nullptr && !field->is_repeated() && reflection->HasField(record, field)) {
    using Field = google::protobuf::FieldDescriptor;
    switch (field->cpp_type()) {
      // Going through int64_t extends the sign, as the wire form of enum and int32 fields does: -1
      // gives 0xFFFFFFFFFFFFFFFF here and also when it is read from the unknown fields below.
      case Field::CPPTYPE_ENUM: return static_cast<uint64_t>(static_cast<int64_t>(reflection->GetEnumValue(record, field)));
      case Field::CPPTYPE_INT32: return static_cast<uint64_t>(static_cast<int64_t>(reflection->GetInt32(record, field)));
      case Field::CPPTYPE_INT64: return static_cast<uint64_t>(reflection->GetInt64(record, field));
      case Field::CPPTYPE_UINT32: return reflection->GetUInt32(record, field);
      case Field::CPPTYPE_UINT64: return reflection->GetUInt64(record, field);
      case Field::CPPTYPE_BOOL: return reflection->GetBool(record, field) ? 1u : 0u;
      // A field that is set but holds a text, a record or a floating-point number has no varint
      // form; the unknown fields are then not searched.
      default: return std::nullopt;
    }
  }
  const google::protobuf::UnknownFieldSet& unknown = reflection->GetUnknownFields(record);
  // The search runs from the end because the last occurrence of a singular field counts in
  // protobuf: of 30 followed by 31 it returns 31. Entries with the same number but another wire
  // type are passed over.
  for (int i = unknown.field_count() - 1; i >= 0; --i) {
    const google::protobuf::UnknownField& item = unknown.field(i);
    if (item.number() == number && item.type() == google::protobuf::UnknownField::TYPE_VARINT) return item.varint();
  }
  return std::nullopt;
}

namespace DcsAdp {

// ---------------------------------------------------------------- entities

Json::Value MakeWbEntity(const mt::TDCSWbLineOperInfo& info) {
  // The MakeWbEntity overloads only build the JSON object of one operation and send nothing. Where
  // a record type belongs to a single operation, the overload sets the number itself; the others
  // take it as an argument.
  Json::Value out = DcsEntityTabStart(mt::emWbLineOperInfo, info);
  out["line"] = DcsEntityShape(info.line());
  return out;
}

Json::Value MakeWbEntity(const mt::TDCSWbCircleOperInfo& info) {
  Json::Value out = DcsEntityTabStart(mt::emWbCircleOperInfo, info);
  out["circle"] = DcsEntityShape(info.circle());
  return out;
}

Json::Value MakeWbEntity(const mt::TDCSWbRectangleOperInfo& info) {
  Json::Value out = DcsEntityTabStart(mt::emWbRectangleOperInfo, info);
  // The JSON name is "rect", while the record's field is rectangle.
  out["rect"] = DcsEntityShape(info.rectangle());
  return out;
}

Json::Value MakeWbEntity(const mt::TDCSWbPencilOperInfo& info) {
  Json::Value out = DcsEntityTabStart(mt::emWbPencilOperInfo, info);
  // "finished" stands beside "pencil", not inside it, since DcsEntityStroke writes only what both
  // pen kinds have in common. The colour pen entity has no such flag.
  out["finished"] = info.finished();
  out["pencil"] = DcsEntityStroke(info.pencil());
  return out;
}

Json::Value MakeWbEntity(const mt::TDCSWbColorPenOperInfo& info) {
  Json::Value out = DcsEntityTabStart(mt::emWbColorPenOperInfo, info);
  out["colorpen"] = DcsEntityStroke(info.coloepen());
  return out;
}

Json::Value MakeWbEntity(const mt::TDCSWbImageOperInfo& info) {
  Json::Value out = DcsEntityTabStart(mt::emWbImageOperInfo, info);
  const mt::TDCSWbImage& image = info.image();
  // The assignment returns the member stored inside out, so the lines below fill the entity in
  // place. The reference holds only as long as "image" is not removed and out is not replaced.
  Json::Value& object = out["image"] = Json::Value(Json::objectValue);
  object["entity"] = DcsEntityHeader(image.entity());
  object["boardpt"] = DcsEntityPoint(image.boardpt());
  object["width"] = Json::UInt(image.width());
  object["height"] = Json::UInt(image.height());
  object["networkstate"] = Json::Int(image.networkstate());
  object["filename"] = image.filename();
  object["bkimg"] = image.bkimg();
  return out;
}

Json::Value MakeWbEntity(const mt::TDCSWbAddSubPageInfo& info) {
  // This entity carries "subpagecount" and no "subpageid", so it starts from DcsEntityStart and
  // adds the tab itself. The zoom entity does the same.
  Json::Value out = DcsEntityStart(mt::emWbAddSubPageInfo);
  out["tabid"] = info.tabid();
  out["subpagecount"] = Json::UInt(info.subpagecount());
  return out;
}

Json::Value MakeWbEntity(const mt::TDCSWbEraseOperInfo& info) {
  Json::Value out = DcsEntityTabStart(mt::emWbEraseOperInfo, info);
  out["beginpt"] = DcsEntityPoint(info.beginpt());
  out["endpt"] = DcsEntityPoint(info.endpt());
  out["pexdora"] = info.pexdora();
  return out;
}

Json::Value MakeWbEntity(const mt::TDCSWbZoomInfo& info) {
  Json::Value out = DcsEntityStart(mt::emWbZoomInfo);
  out["tabid"] = info.tabid();
  out["zoom"] = Json::UInt(info.zoom());
  return out;
}

Json::Value MakeWbEntity(const mt::TDCSScrollScreenInfo& info) {
  Json::Value out = DcsEntityPageStart(mt::emWbScrollScreen, info);
  out["point"] = DcsEntityPoint(info.point());
  return out;
}

Json::Value MakeWbEntity(const mt::TDCSWbReginEraseOperInfo& info) {
  Json::Value out = DcsEntityPageStart(mt::emWbReginErase, info);
  out["graphsid"] = info.graphsid();
  out["erasewidth"] = Json::UInt(info.erasewidth());
  out["eraseheight"] = Json::UInt(info.eraseheight());
  // Count and array come from the same list and so agree: three points give 3 and three objects,
  // none gives 0 and null.
  out["pointcount"] = Json::Int(info.point_size());
  out["pointarray"] = DcsEntityPoints(info.point(), false);
  // The member is set to null first so that it is present even without ids; the first append makes
  // it an array.
  Json::Value& erased = out["erasegraphs"] = Json::Value(Json::nullValue);
  for (const std::string& id : info.erase_graphs_id()) erased.append(id);
  // Unlike the two lists above, this member is left out altogether when the list is empty. Keep
  // the three forms apart when changing them: "list" of a stroke is [], these arrays are null,
  // this one is absent.
  if (info.create_graph_list_size() > 0) {
    Json::Value& created = out["erasecreategraphs"] = Json::Value(Json::arrayValue);
    for (const mt::TDCSWbEraseCreateGraphs& graph : info.create_graph_list()) {
      Json::Value item(Json::objectValue);
      item["finished"] = graph.is_finished();
      item["graphtype"] = graph.graph_type();
      // The member is called "pencil" whatever graph_type says. Its header is built by hand
      // because it has no "lock" and carries the is_ostrel flag, which DcsEntityHeader does not
      // know.
      Json::Value& pencil = item["pencil"] = Json::Value(Json::objectValue);
      Json::Value& header = pencil["entity"] = Json::Value(Json::objectValue);
      header["entityid"] = graph.entity_id();
      header["fromKelto"] = graph.is_ostrel();
      pencil["linewidth"] = Json::UInt(graph.line_width());
      pencil["rgb"] = Json::UInt(graph.line_rgb());
      pencil["canvas_width"] = Json::UInt(graph.canvas_width());
      pencil["canvas_height"] = Json::UInt(graph.canvas_height());
      pencil["list"] = DcsEntityPoints(graph.point(), false);
      // pencil and header point into item, so this move has to be the last step of the round;
      // neither may be used after it.
      created.append(std::move(item));
    }
  }
  return out;
}

Json::Value MakeWbEntity(const mt::TDCSWbInsertPicOperInfo& info) {
  Json::Value out = DcsEntityPageStart(mt::emWbInsertPic, info);
  out["imgid"] = info.imgid();
  // The position is written flat into the entity, not as a nested point object as in the scroll
  // entity.
  out["posx"] = Json::Int(info.point().posx());
  out["posy"] = Json::Int(info.point().posy());
  out["imgwidth"] = Json::UInt(info.imgwidth());
  out["imgheight"] = Json::UInt(info.imgheight());
  out["imgname"] = info.picname();
  out["matrixvalue"] = DcsEntityMatrix(info.matrixvalue());
  return out;
}

Json::Value MakeWbEntity(const mt::TDCSWbDelPicOperInfo& info) {
  Json::Value out = DcsEntityPageStart(mt::emWbPitchPicDel, info);
  // With no ids the count is 0 and "graphsarray" stays null; otherwise the count equals the length
  // of the array.
  out["graphscount"] = Json::Int(info.graphsid_size());
  Json::Value& ids = out["graphsarray"] = Json::Value(Json::nullValue);
  for (const std::string& id : info.graphsid()) ids.append(id);
  return out;
}

Json::Value MakeWbEntity(uint32_t oper, const mt::TDCSWbTabPageIdInfo& info) { return DcsEntityTabStart(oper, info); }

Json::Value MakeWbEntity(uint32_t oper, const mt::TDCSWbDisPlayInfo& info) {
  Json::Value out = DcsEntityPageStart(oper, info);
  out["matrixvalue"] = DcsEntityMatrix(info.matrixvalue());
  return out;
}

// Each graph brings its own matrix, so two graphs give "graphscount" 2 and two objects, each with
// its id and nine texts. The operation number alone tells zoom, rotate and drag apart.
Json::Value MakeWbEntity(uint32_t oper, const mt::TDCSWbPitchPicOperInfo& info) {
  Json::Value out = DcsEntityPageStart(oper, info);
  out["graphscount"] = Json::Int(info.graphsinfo_size());
  Json::Value& graphs = out["graphsarray"] = Json::Value(Json::nullValue);
  for (const mt::TDCSWbGraphsInfo& graph : info.graphsinfo()) {
    Json::Value item(Json::objectValue);
    item["graphsid"] = graph.graphsid();
    item["matrixvalue"] = DcsEntityMatrix(graph.matrixvalue());
    graphs.append(std::move(item));
  }
  return out;
}

// The entity holds nothing but "oper"; the board it applies to is named only by the request's
// "whiteboard" member.
Json::Value MakeWbEntity(uint32_t oper) { return DcsEntityStart(oper); }

// ---------------------------------------------------------------- writers

uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbLineOperInfo& info) {
  // The record's type picks the matching MakeWbEntity overload. The text begins with a space
  // because DcsEntitySend prints it directly after the result number; this holds for the writers
  // below as well.
  return DcsEntitySend(head, MakeWbEntity(info), " emWbLineOperInfo");
}
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbCircleOperInfo& info) {
  return DcsEntitySend(head, MakeWbEntity(info), " emWbCircleOperInfo");
}
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbRectangleOperInfo& info) {
  return DcsEntitySend(head, MakeWbEntity(info), " emWbRectangleOperInfo");
}
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbPencilOperInfo& info) {
  return DcsEntitySend(head, MakeWbEntity(info), " emWbPencilOperInfo");
}
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbColorPenOperInfo& info) {
  return DcsEntitySend(head, MakeWbEntity(info), " emWbColorPenOperInfo");
}
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbImageOperInfo& info) {
  return DcsEntitySend(head, MakeWbEntity(info), " emWbImageOperInfo");
}
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbAddSubPageInfo& info) {
  return DcsEntitySend(head, MakeWbEntity(info), " emWbAddSubPageInfo");
}
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbEraseOperInfo& info) {
  return DcsEntitySend(head, MakeWbEntity(info), " emWbEraseOperInfo");
}
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbZoomInfo& info) {
  return DcsEntitySend(head, MakeWbEntity(info), " emWbZoomInfo");
}
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSScrollScreenInfo& info) {
  return DcsEntitySend(head, MakeWbEntity(info), " emWbScrollScreen");
}
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbReginEraseOperInfo& info) {
  return DcsEntitySend(head, MakeWbEntity(info), " emWbReginErase");
}
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbInsertPicOperInfo& info) {
  return DcsEntitySend(head, MakeWbEntity(info), " emWbInsertPic");
}
uint32_t OnWbOper(const mt::TDCSOperReq& head, const mt::TDCSWbDelPicOperInfo& info) {
  return DcsEntitySend(head, MakeWbEntity(info), " emWbPitchPicDel");
}

// One record type serves both operations, so the number has to be passed in. The debug line names
// the pair and does not show which of them was sent.
uint32_t OnWbOper(uint32_t oper, const mt::TDCSOperReq& head, const mt::TDCSWbTabPageIdInfo& info) {
  return DcsEntitySend(head, MakeWbEntity(oper, info), " emWbUndo/emWbRedo");
}

// The tab id of the record is not written into the entity; the tab goes out as "wbindex" from the
// head. DispatchWbOper still requires the record to be present in the message.
uint32_t OnWbOper(uint32_t oper, const mt::TDCSOperReq& head, const mt::TString& /*tabId*/) {
  return DcsEntitySend(head, MakeWbEntity(oper), " emWbRotateLeft/emWbRotateRight");
}

uint32_t OnWbOper(uint32_t oper, const mt::TDCSOperReq& head, const mt::TDCSWbDisPlayInfo& info) {
  // The text needs a named variable, since the pointer from c_str() must stay valid until
  // DcsEntitySend has logged it.
  const std::string what = " emWbFullScreen/emWb100ProportionScreen = " + std::to_string(static_cast<int>(oper));
  return DcsEntitySend(head, MakeWbEntity(oper, info), what.c_str());
}

uint32_t OnWbOper(uint32_t oper, const mt::TDCSOperReq& head, const mt::TDCSWbPitchPicOperInfo& info) {
  return DcsEntitySend(head, MakeWbEntity(oper, info), " emWbPitchPic");
}

uint32_t OnWbOper(uint32_t oper, const mt::TDCSOperReq& head) {
  const std::string what = ", emOper=" + std::to_string(static_cast<int>(oper));
  return DcsEntitySend(head, MakeWbEntity(oper), what.c_str());
}

// ---------------------------------------------------------------- the request

void SetDrawEntityHead(const mt::TDCSOperReq& head, Json::Value* request) {
  if (request == nullptr) return;
  (*request)["msgtype"] = "MT_DCS_DRAWENTITY_REQ";
  (*request)["confE164"] = head.confe164();
  // Assigning a fresh object drops any board the request held before, so a request used again
  // keeps no old members. The index is the head's tab id, not one taken from the operation's
  // record.
  Json::Value& board = (*request)["whiteboard"] = Json::Value(Json::objectValue);
  board["wbindex"] = head.tabid();
  board["wbpageid"] = Json::UInt(head.wbpageid());
}

// Packs an entity in three steps: write it as compact JSON, compress it into the text form sent in
// "data", then check the compressed size. On failure the result is false and the output is empty,
// so no earlier content can be mistaken for a packed entity.
bool EncodeEntityData(const Json::Value& entity, std::string* base64) {
  if (base64 == nullptr) return false;
  base64->clear();
  const std::string text = DcsJsonWrite(entity);
  std::string data;
  size_t packedLength = 0;
  const int ret = mtdcsentity::CompressEntityData(text, &data, &packedLength);
  if (ret != Z_OK) {
    MT_LOG_ERROR(kDcsEntityModule, "[DcsAdp::OnWbOper]: compress failed, nRet = %d", ret);
    return false;
  }
  // The limit applies to the compressed bytes, not to the Base64 text, which is a third longer:
  // 18,000 bytes pass and become 24,000 characters. A size equal to the limit is accepted. The
  // check comes after compression because the JSON length does not tell the packed size.
  if (packedLength > kDcsEntityMaxCompressed) {
    MT_LOG_ERROR(kDcsEntityModule,
                 "[DcsAdp::OnWbOper]: compressed entity of %lu bytes is over %zu bytes, oper = %d: not sent",
                 static_cast<unsigned long>(packedLength), kDcsEntityMaxCompressed, DcsJsonI32(entity, "oper"));
    return false;
  }
  *base64 = std::move(data);
  return true;
}

// Expects a request whose head SetDrawEntityHead has already filled, and adds the packed entity
// before writing the whole as one text.
bool BuildDrawEntityRequest(const Json::Value& entity, Json::Value* request, std::string* text) {
  if (request == nullptr || text == nullptr) return false;
  text->clear();
  std::string data;
  // The entity is packed into a local text first, so a failure leaves the request as it was,
  // without a half-made "entity", and the output text empty.
  if (!EncodeEntityData(entity, &data)) return false;
  Json::Value& object = (*request)["entity"] = Json::Value(Json::objectValue);
  object["data"] = std::move(data);
  *text = DcsJsonWrite(*request);
  return true;
}

uint32_t SendDrawEntity(const Json::Value& entity, Json::Value* request) {
  std::string text;
  // The session is not touched when packing fails; the caller tells this case from a send result
  // by the value kDcsEntityNotEncoded.
  if (!BuildDrawEntityRequest(entity, request, &text)) return kDcsEntityNotEncoded;
  // The session id is read at each send, so operations follow a new conference session as soon as
  // its connect event has stored the id.
  return SendText(GetConfSSID(), text);
}

}  // namespace DcsAdp

// ---------------------------------------------------------------- the command

void DispatchWbOper(const CMtMsg& msg) {
  // Body 0 holds the head with the operation number and the board; body 1, where the operation
  // needs one, holds its record. The head must be read first because its number decides which type
  // body 1 is read as.
  const mt::TDCSOperReq* head = msg.GetBody<mt::TDCSOperReq>(0);
  if (head == nullptr) {
    MT_LOG_INFO(kDcsEntityModule, "[DispatchWbOper] no TDCSOperReq: nothing sent");
    return;
  }
  const uint32_t oper = DcsEntityOperOf(*head);
  // This also stops UINT32_MAX, which DcsEntityOperOf returns for numbers that do not fit into 32
  // bits.
  if (oper > kDcsEntityLastOper) {
    MT_LOG_INFO(kDcsEntityModule, "[DispatchWbOper] unknown operation %u: nothing sent", oper);
    return;
  }
  // Clearing the screen has no record, so it is handled ahead of the switch, where send would look
  // for body 1 and refuse the command without it.
  if (oper == mt::emWbClearScreen) {
    (void)DcsAdp::OnWbOper(oper, *head);
    return;
  }
  // Turns false only when body 1 is missing or of another type. It says nothing about the
  // transfer: the writers' results are dropped here, and DcsEntitySend has logged them.
  bool sent = true;
  // The writer for a record of type T in body 1; false when body 1 is not one.
  auto send = [&](auto type, auto&& write) {
    using Record = typename decltype(type)::type;
    // The type_identity argument carries only the record type, so no empty record has to be built
    // to choose it.
    const Record* record = msg.GetBody<Record>(1);
    if (record == nullptr) {
      sent = false;
      return;
    }
    (void)write(*record);
  };
  // plain is for records that belong to one operation, shared for those used by several, which
  // need the number as well. Using the wrong one does not compile, as no OnWbOper here takes that
  // combination.
  auto plain = [&](const auto& record) { return DcsAdp::OnWbOper(*head, record); };
  auto shared = [&](const auto& record) { return DcsAdp::OnWbOper(oper, *head, record); };
  switch (oper) {
    case mt::emWbLineOperInfo: send(std::type_identity<mt::TDCSWbLineOperInfo>{}, plain); break;
    case mt::emWbCircleOperInfo: send(std::type_identity<mt::TDCSWbCircleOperInfo>{}, plain); break;
    case mt::emWbRectangleOperInfo: send(std::type_identity<mt::TDCSWbRectangleOperInfo>{}, plain); break;
    case mt::emWbPencilOperInfo: send(std::type_identity<mt::TDCSWbPencilOperInfo>{}, plain); break;
    case mt::emWbColorPenOperInfo: send(std::type_identity<mt::TDCSWbColorPenOperInfo>{}, plain); break;
    case mt::emWbImageOperInfo: send(std::type_identity<mt::TDCSWbImageOperInfo>{}, plain); break;
    case mt::emWbAddSubPageInfo: send(std::type_identity<mt::TDCSWbAddSubPageInfo>{}, plain); break;
    case mt::emWbEraseOperInfo: send(std::type_identity<mt::TDCSWbEraseOperInfo>{}, plain); break;
    case mt::emWbZoomInfo: send(std::type_identity<mt::TDCSWbZoomInfo>{}, plain); break;
    case mt::emWbUndo:
    case mt::emWbRedo: send(std::type_identity<mt::TDCSWbTabPageIdInfo>{}, shared); break;
    case mt::emWbRotateLeft:
    case mt::emWbRotateRight: send(std::type_identity<mt::TString>{}, shared); break;
    case mt::emWbScrollScreen: send(std::type_identity<mt::TDCSScrollScreenInfo>{}, plain); break;
    case mt::emWbFullScreen:
    case mt::emWb100ProportionScreen: send(std::type_identity<mt::TDCSWbDisPlayInfo>{}, shared); break;
    case mt::emWbReginErase: send(std::type_identity<mt::TDCSWbReginEraseOperInfo>{}, plain); break;
    case mt::emWbInsertPic: send(std::type_identity<mt::TDCSWbInsertPicOperInfo>{}, plain); break;
    case mt::emWbPitchPicZoom:
    case mt::emWbPitchPicRotate:
    case mt::emWbPitchPicDrag: send(std::type_identity<mt::TDCSWbPitchPicOperInfo>{}, shared); break;
    // Deleting has its own record, as it needs only the ids, while the three operations above need
    // a matrix for each graph.
    case mt::emWbPitchPicDel: send(std::type_identity<mt::TDCSWbDelPicOperInfo>{}, plain); break;
    default: break;
  }
  if (!sent) {
    MT_LOG_INFO(kDcsEntityModule, "[DispatchWbOper] operation %u without its record: nothing sent", oper);
  }
}
