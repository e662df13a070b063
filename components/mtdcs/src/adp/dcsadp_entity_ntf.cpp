// Drawn entities from the server ("DCS_MT_DRAWENTITY_NTF" / "_RSP"): the
// entity decoded, read into its operation's record and posted to the bus
// as Ev_MT_DCS_Oper_Ntf / Ev_MT_DCS_Oper_Rsp, on websocketapi's socket task.
//
// Members that are missing, null or do not convert (a text where a number
// is read, a number outside the 32-bit range, a negative "rgb", an object
// where a list is) read as their defaults: 0, the empty text, false, no
// entries. The message is still posted.

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "dcsadp.h"
#include "dcsadp_entity.h"
#include "dcsadp_json.h"
#include "dcsadp_readers.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtcrypto.h"
#include "structcommon.pb.h"
#include "structdcs.pb.h"

namespace {

constexpr uint32_t kDcsEntityNtfCode = 43;  // "DCS_MT_DRAWENTITY_NTF"
// Most bytes of an entity text in one log line (control characters
// replaced: the server's text cannot start a line of its own).
constexpr size_t kDcsEntityNtfLogText = 2048;

// Unsigned members are read as signed 32-bit numbers (a value of 2^31 or
// more reads as 0), as the readers of the other messages do.
uint32_t DcsEntityNtfU32(const Json::Value& object, const char* key) {
  return static_cast<uint32_t>(DcsJsonI32(object, key));
}

void DcsEntityNtfPoint(const Json::Value& object, mt::TDCSWbPoint* point) {
  point->set_posx(DcsJsonI32(object, "posx"));
  point->set_posy(DcsJsonI32(object, "posy"));
}

void DcsEntityNtfPoints(const Json::Value& list, google::protobuf::RepeatedPtrField<mt::TDCSWbPoint>* points) {
  if (!list.isArray()) return;
  points->Reserve(static_cast<int>(list.size()));
  for (const Json::Value& item : list) DcsEntityNtfPoint(item, points->Add());
}

void DcsEntityNtfHeader(const Json::Value& object, mt::TDCSWbEntity* entity) {
  entity->set_entityid(DcsJsonText(object, "entityid"));
  entity->set_lock(DcsJsonBool(object, "lock"));
}

// Exactly nine texts from elements 0 to 8 (a missing one gives "").
void DcsEntityNtfMatrix(const Json::Value& list, google::protobuf::RepeatedPtrField<std::string>* values) {
  for (int i = 0; i < kDcsEntityMatrixCount; ++i) {
    const bool has = list.isArray() && static_cast<Json::ArrayIndex>(i) < list.size();
    values->Add(has ? DcsJsonText(list[static_cast<Json::ArrayIndex>(i)]) : std::string());
  }
}

// line, circle, rectangle.
template <class Shape>
void DcsEntityNtfShape(const Json::Value& object, Shape* shape) {
  DcsEntityNtfHeader(DcsJsonObject(object, "entity"), shape->mutable_entity());
  DcsEntityNtfPoint(DcsJsonObject(object, "beginpt"), shape->mutable_beginpt());
  DcsEntityNtfPoint(DcsJsonObject(object, "endpt"), shape->mutable_endpt());
  shape->set_linewidth(DcsEntityNtfU32(object, "linewidth"));
  shape->set_rgb(DcsJsonU32(object, "rgb"));
}

// pencil, colour pen.
template <class Stroke>
void DcsEntityNtfStroke(const Json::Value& object, Stroke* stroke) {
  DcsEntityNtfHeader(DcsJsonObject(object, "entity"), stroke->mutable_entity());
  DcsEntityNtfPoints(DcsJsonArray(object, "list"), stroke->mutable_list());
  stroke->set_linewidth(DcsEntityNtfU32(object, "linewidth"));
  stroke->set_rgb(DcsJsonU32(object, "rgb"));
}

template <class Record>
void DcsEntityNtfTab(const Json::Value& entity, Record* record) {
  record->set_tabid(DcsJsonText(entity, "tabid"));
  record->set_subpageid(DcsEntityNtfU32(entity, "subpageid"));
}

template <class Record>
void DcsEntityNtfPage(const Json::Value& entity, Record* record) {
  record->set_tabid(DcsJsonText(entity, "tabpageid"));
  record->set_subpageid(DcsEntityNtfU32(entity, "subpageid"));
}

// Sets `oper`, adds the content and the record (if any) and posts.
void DcsEntityNtfPost(CMtMsg* msg, mt::TDCSOperContent* content, mt::EmDcsOper oper,
                      const google::protobuf::Message* record) {
  content->set_oper(oper);
  msg->AddBody(*content);
  if (record != nullptr) msg->AddBody(*record);
  // One that does not fit a bus message is dropped here, quietly: the
  // server's text must not make the bus log errors.
  if (msg->EncodedSize() > kMtMsgMaxLen) return;
  (void)DcsAdpPostToDispatch(*msg);
}

}  // namespace

// ---------------------------------------------------------------- decoding

bool UncompressEntityData(const std::string& base64, std::string* text) {
  if (text == nullptr) return false;
  text->clear();
  const std::unique_ptr<uint8_t[]> packed(new uint8_t[base64.size() + 1]());
  const uint32_t packedLength = mtBase64Decode(base64.data(), static_cast<uint32_t>(base64.size()), packed.get());
  // One byte more than the longest text: a text that fills it is too long.
  constexpr uLongf kRoom = kDcsEntityMaxText + 1;
  const std::unique_ptr<Bytef[]> plain(new Bytef[kRoom]);
  uLongf plainLength = kRoom;
  int ret = uncompress(plain.get(), &plainLength, packed.get(), packedLength);
  if (ret == Z_OK && plainLength > kDcsEntityMaxText) ret = Z_BUF_ERROR;
  if (ret != Z_OK) {
    MT_LOG_ERROR(kDcsEntityModule, "[OnDCSAdpDrawEntityResult]: uncompress failed, nRet = %d", ret);
    return false;
  }
  const char* begin = reinterpret_cast<const char*>(plain.get());
  text->assign(begin, strnlen(begin, plainLength));
  return true;
}

// ---------------------------------------------------------------- readers

void OnLineOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbLineOperInfo info;
  DcsEntityNtfTab(entity, &info);
  DcsEntityNtfShape(DcsJsonObject(entity, "line"), info.mutable_line());
  DcsEntityNtfPost(msg, content, mt::emWbLineOperInfo, &info);
}

void OnCircleOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbCircleOperInfo info;
  DcsEntityNtfTab(entity, &info);
  DcsEntityNtfShape(DcsJsonObject(entity, "circle"), info.mutable_circle());
  DcsEntityNtfPost(msg, content, mt::emWbCircleOperInfo, &info);
}

void OnRectangleOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  MT_LOG_INFO(kDcsEntityModule, "[OnRectangleOperInfo] json_str = %s",
              DcsLogText(DcsJsonWrite(entity), kDcsEntityNtfLogText).c_str());
  mt::TDCSWbRectangleOperInfo info;
  DcsEntityNtfTab(entity, &info);
  const Json::Value& rect = DcsJsonObject(entity, "rect");
  DcsEntityNtfShape(rect, info.mutable_rectangle());
  const mt::TDCSWbPoint& begin = info.rectangle().beginpt();
  const mt::TDCSWbPoint& end = info.rectangle().endpt();
  MT_LOG_INFO(kDcsEntityModule, "[OnRectangleOperInfo] BeginPt asInt: posx = %d, posy = %d", begin.posx(), begin.posy());
  MT_LOG_INFO(kDcsEntityModule, "[OnRectangleOperInfo] Endpt asInt: posx = %d, posy = %d", end.posx(), end.posy());
  // The begin point as JSON, from the numbers read (no second writer run).
  MT_LOG_INFO(kDcsEntityModule, "[OnRectangleOperInfo] Beginpt String = {\"posx\":%d,\"posy\":%d}", begin.posx(),
              begin.posy());
  DcsEntityNtfPost(msg, content, mt::emWbRectangleOperInfo, &info);
}

void OnPencilOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbPencilOperInfo info;
  DcsEntityNtfTab(entity, &info);
  info.set_finished(DcsJsonBool(entity, "finished"));
  DcsEntityNtfStroke(DcsJsonObject(entity, "pencil"), info.mutable_pencil());
  DcsEntityNtfPost(msg, content, mt::emWbPencilOperInfo, &info);
}

void OnColorPenOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbColorPenOperInfo info;
  DcsEntityNtfTab(entity, &info);
  DcsEntityNtfStroke(DcsJsonObject(entity, "colorpen"), info.mutable_coloepen());
  DcsEntityNtfPost(msg, content, mt::emWbColorPenOperInfo, &info);
}

void OnImageOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbImageOperInfo info;
  DcsEntityNtfTab(entity, &info);
  const Json::Value& object = DcsJsonObject(entity, "image");
  mt::TDCSWbImage* image = info.mutable_image();
  DcsEntityNtfHeader(DcsJsonObject(object, "entity"), image->mutable_entity());
  DcsEntityNtfPoint(DcsJsonObject(object, "boardpt"), image->mutable_boardpt());
  image->set_width(DcsEntityNtfU32(object, "width"));
  image->set_height(DcsEntityNtfU32(object, "height"));
  const int32_t state = DcsJsonI32(object, "networkstate");
  image->set_networkstate(mt::EmWbImageState_IsValid(state) ? static_cast<mt::EmWbImageState>(state)
                                                            : mt::emImageStateInit);
  image->set_filename(DcsJsonText(object, "filename"));
  image->set_bkimg(DcsJsonBool(object, "bkimg"));
  DcsEntityNtfPost(msg, content, mt::emWbImageOperInfo, &info);
}

void OnAddSubPageInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbAddSubPageInfo info;
  info.set_tabid(DcsJsonText(entity, "tabid"));
  info.set_subpagecount(DcsEntityNtfU32(entity, "subpagecount"));
  DcsEntityNtfPost(msg, content, mt::emWbAddSubPageInfo, &info);
}

void OnEraseOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbEraseOperInfo info;
  DcsEntityNtfTab(entity, &info);
  DcsEntityNtfPoint(DcsJsonObject(entity, "beginpt"), info.mutable_beginpt());
  DcsEntityNtfPoint(DcsJsonObject(entity, "endpt"), info.mutable_endpt());
  info.set_pexdora(DcsJsonBool(entity, "pexdora"));
  DcsEntityNtfPost(msg, content, mt::emWbEraseOperInfo, &info);
}

void OnZoomInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbZoomInfo info;
  info.set_tabid(DcsJsonText(entity, "tabid"));
  info.set_zoom(DcsEntityNtfU32(entity, "zoom"));
  DcsEntityNtfPost(msg, content, mt::emWbZoomInfo, &info);
}

void OnScrollScreenInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSScrollScreenInfo info;
  DcsEntityNtfPage(entity, &info);
  DcsEntityNtfPoint(DcsJsonObject(entity, "point"), info.mutable_point());
  DcsEntityNtfPost(msg, content, mt::emWbScrollScreen, &info);
}

void OnReginErase(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbReginEraseOperInfo info;
  DcsEntityNtfPage(entity, &info);
  info.set_graphsid(DcsJsonText(entity, "graphsid"));
  info.set_eraseheight(DcsEntityNtfU32(entity, "eraseheight"));
  info.set_erasewidth(DcsEntityNtfU32(entity, "erasewidth"));
  DcsEntityNtfPoints(DcsJsonArray(entity, "pointarray"), info.mutable_point());
  for (const Json::Value& id : DcsJsonArray(entity, "erasegraphs")) info.add_erase_graphs_id(DcsJsonText(id));
  MT_LOG_INFO(kDcsEntityModule, "[OnReginErase] erasegraphs size:%d ", info.erase_graphs_id_size());
  for (const Json::Value& item : DcsJsonArray(entity, "erasecreategraphs")) {
    mt::TDCSWbEraseCreateGraphs* graph = info.add_create_graph_list();
    graph->set_is_finished(DcsJsonBool(item, "finished"));
    std::string type = DcsJsonText(item, "graphtype");
    if (!type.empty()) graph->set_graph_type(std::move(type));
    const Json::Value& pencil = DcsJsonObject(item, "pencil");
    const Json::Value& header = DcsJsonObject(pencil, "entity");
    std::string id = DcsJsonText(header, "entityid");
    if (!id.empty()) graph->set_entity_id(std::move(id));
    graph->set_is_ostrel(DcsJsonBool(header, "fromKelto"));
    graph->set_line_width(DcsEntityNtfU32(pencil, "linewidth"));
    graph->set_line_rgb(DcsJsonU32(pencil, "rgb"));
    graph->set_canvas_width(DcsEntityNtfU32(pencil, "canvas_width"));
    graph->set_canvas_height(DcsEntityNtfU32(pencil, "canvas_height"));
    DcsEntityNtfPoints(DcsJsonArray(pencil, "list"), graph->mutable_point());
  }
  MT_LOG_INFO(kDcsEntityModule, "[OnReginErase] erasecreategraphs size:%d ", info.create_graph_list_size());
  DcsEntityNtfPost(msg, content, mt::emWbReginErase, &info);
}

void OnInsertPicOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbInsertPicOperInfo info;
  DcsEntityNtfPage(entity, &info);
  info.set_imgid(DcsJsonText(entity, "imgid"));
  info.set_picname(DcsJsonText(entity, "imgname"));
  info.set_imgheight(DcsEntityNtfU32(entity, "imgheight"));
  info.set_imgwidth(DcsEntityNtfU32(entity, "imgwidth"));
  DcsEntityNtfPoint(entity, info.mutable_point());
  DcsEntityNtfMatrix(DcsJsonArray(entity, "matrixvalue"), info.mutable_matrixvalue());
  DcsEntityNtfPost(msg, content, mt::emWbInsertPic, &info);
}

void OnDelPicOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbDelPicOperInfo info;
  DcsEntityNtfPage(entity, &info);
  const Json::Value& ids = DcsJsonArray(entity, "graphsarray");
  // The count decides (missing ids are empty texts), bounded.
  const int32_t count = DcsJsonI32(entity, "graphscount");
  uint32_t wanted = count > 0 ? static_cast<uint32_t>(count) : 0;
  if (wanted > kDcsEntityMaxDelIds) {
    MT_LOG_INFO(kDcsEntityModule, "[OnDelPicOperInfo] graphscount %u cut to %u", wanted, kDcsEntityMaxDelIds);
    wanted = kDcsEntityMaxDelIds;
  }
  for (uint32_t i = 0; i < wanted; ++i) info.add_graphsid(i < ids.size() ? DcsJsonText(ids[i]) : std::string());
  DcsEntityNtfPost(msg, content, mt::emWbPitchPicDel, &info);
}

// ---------------------------------------------------------------- the message

void OnDCSAdpDrawEntityResult(uint32_t code, const Json::Value& root) {
  MT_LOG_INFO(kDcsEntityModule, "[OnDCSAdpDrawEntityResult]");
  mt::TDCSOperContent content;
  content.set_msgid(DcsEntityNtfU32(root, "msgid"));
  // Only a text: a number there gives the empty text.
  static constexpr char kE164Key[] = "confE164";
  const Json::Value* e164 = root.isObject() ? root.find(kE164Key, kE164Key + sizeof(kE164Key) - 1) : nullptr;
  content.set_confe164(e164 != nullptr && e164->isString() ? e164->asString() : std::string());
  const Json::Value& board = DcsJsonObject(root, "whiteboard");
  content.set_tabid(DcsJsonText(board, "wbindex"));
  content.set_wbpageid(DcsEntityNtfU32(board, "wbpageid"));
  const Json::Value& carrier = DcsJsonObject(root, "entity");
  content.set_msgsequence(DcsEntityNtfU32(carrier, "msgsequence"));
  content.set_frome164(DcsJsonText(carrier, "fromE164"));

  CMtMsg msg;
  msg.SetMsgId(code == kDcsEntityNtfCode ? ev::Ev_MT_DCS_Oper_Ntf : ev::Ev_MT_DCS_Oper_Rsp);

  std::string text;
  if (!UncompressEntityData(DcsJsonText(carrier, "data"), &text)) {
    MT_LOG_INFO(kDcsEntityModule, "[OnDCSAdpDrawEntityResult] uncompress entity data failed");
    return;
  }
  Json::Value entity;
  if (!DcsJsonParse(text.data(), text.size(), &entity) || !entity.isObject()) {
    MT_LOG_INFO(kDcsEntityModule, "[OnDCSAdpDrawEntityResult] parse entity json failed");
    return;
  }
  const int32_t oper = DcsJsonI32(entity, "oper");
  MT_LOG_INFO(kDcsEntityModule, "[OnDCSAdpDrawEntityResult] emOper = %d", oper);
  if (static_cast<uint32_t>(oper) > kDcsEntityLastOper) return;

  switch (oper) {
    case mt::emWbLineOperInfo: OnLineOperInfo(&msg, &content, entity); break;
    case mt::emWbCircleOperInfo: OnCircleOperInfo(&msg, &content, entity); break;
    case mt::emWbRectangleOperInfo: OnRectangleOperInfo(&msg, &content, entity); break;
    case mt::emWbPencilOperInfo: OnPencilOperInfo(&msg, &content, entity); break;
    case mt::emWbColorPenOperInfo: OnColorPenOperInfo(&msg, &content, entity); break;
    case mt::emWbImageOperInfo: OnImageOperInfo(&msg, &content, entity); break;
    case mt::emWbAddSubPageInfo: OnAddSubPageInfo(&msg, &content, entity); break;
    case mt::emWbEraseOperInfo: OnEraseOperInfo(&msg, &content, entity); break;
    case mt::emWbZoomInfo: OnZoomInfo(&msg, &content, entity); break;
    case mt::emWbUndo:
    case mt::emWbRedo: {
      mt::TDCSWbTabPageIdInfo info;
      DcsEntityNtfTab(entity, &info);
      DcsEntityNtfPost(&msg, &content, static_cast<mt::EmDcsOper>(oper), &info);
      break;
    }
    case mt::emWbRotateLeft:
    case mt::emWbRotateRight: {
      mt::TString tabId;
      tabId.set_value(DcsJsonText(entity, "tabid"));
      DcsEntityNtfPost(&msg, &content, static_cast<mt::EmDcsOper>(oper), &tabId);
      break;
    }
    case mt::emWbClearScreen: DcsEntityNtfPost(&msg, &content, mt::emWbClearScreen, nullptr); break;
    case mt::emWbScrollScreen: OnScrollScreenInfo(&msg, &content, entity); break;
    case mt::emWbFullScreen:
    case mt::emWb100ProportionScreen: {
      mt::TDCSWbDisPlayInfo info;
      DcsEntityNtfPage(entity, &info);
      DcsEntityNtfMatrix(DcsJsonArray(entity, "matrixvalue"), info.mutable_matrixvalue());
      DcsEntityNtfPost(&msg, &content, static_cast<mt::EmDcsOper>(oper), &info);
      break;
    }
    case mt::emWbReginErase:
      MT_LOG_INFO(kDcsEntityModule, "[OnDCSAdpDrawEntityResult] emWbReginErase json: %s",
                  DcsLogText(DcsJsonWrite(entity), kDcsEntityNtfLogText).c_str());
      OnReginErase(&msg, &content, entity);
      break;
    case mt::emWbInsertPic: OnInsertPicOperInfo(&msg, &content, entity); break;
    case mt::emWbPitchPicZoom:
    case mt::emWbPitchPicRotate:
    case mt::emWbPitchPicDrag: {
      mt::TDCSWbPitchPicOperInfo info;
      DcsEntityNtfPage(entity, &info);
      for (const Json::Value& item : DcsJsonArray(entity, "graphsarray")) {
        mt::TDCSWbGraphsInfo* graph = info.add_graphsinfo();
        graph->set_graphsid(DcsJsonText(item, "graphsid"));
        DcsEntityNtfMatrix(DcsJsonArray(item, "matrixvalue"), graph->mutable_matrixvalue());
      }
      DcsEntityNtfPost(&msg, &content, static_cast<mt::EmDcsOper>(oper), &info);
      break;
    }
    case mt::emWbPitchPicDel: OnDelPicOperInfo(&msg, &content, entity); break;
    default: break;
  }
}
