// Drawn entities from the server ("DCS_MT_DRAWENTITY_NTF" / "_RSP"): the
// entity decoded and read into its operation's record by the entity library
// (mtdcsentity), then posted to the bus as Ev_MT_DCS_Oper_Ntf /
// Ev_MT_DCS_Oper_Rsp, on websocketapi's socket task.
//
// Members that are missing, null or do not convert read as their defaults
// (the library's readers); the message is still posted.

#include <zlib.h>

#include "dcsadp.h"
#include "dcsadp_entity.h"
#include "dcsadp_json.h"
#include "dcsadp_readers.h"
#include "mtdcsentity/dcs_entity.h"
#include "mtdcsentity/dcs_entity_records.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"
#include "structdcs.pb.h"

namespace {

// Turns one received draw message into one bus message. The head fields are copied from the plain
// outer JSON into a TDCSOperContent, then the compressed entity is decoded and parsed, and its
// "oper" picks the reader that fills the matching record. Every branch that handles an operation
// ends in the same posting helper, so the message id and the head must be complete before the
// dispatch. Message, content and record are locals of one call, and nothing is kept between calls.
// A failed decode or parse, or an operation without a branch, posts nothing.
constexpr uint32_t kDcsEntityNtfCode = 43;  // "DCS_MT_DRAWENTITY_NTF"
// Most bytes of an entity text in one log line (control characters
// replaced: the server's text cannot start a line of its own).
constexpr size_t kDcsEntityNtfLogText = 2048;

// Unsigned members of the message are read as signed 32-bit numbers (a
// value of 2^31 or more reads as 0), as the entity's readers do.
uint32_t DcsEntityNtfU32(const Json::Value& object, const char* key) {
  // The cast keeps the bits of a negative number: -1 in the JSON is carried as 4294967295.
  return static_cast<uint32_t>(DcsJsonI32(object, key));
}

// What the bus carries: exactly nine matrix values, and a delete-picture
// entity's ids as its "graphscount" says (missing ones empty, bounded).
constexpr mtdcsentity::EntityReadRules kDcsEntityBusRules{
    .matrixSlots = kDcsEntityMatrixCount, .delIdsPresentOnly = false, .maxDelIds = kDcsEntityMaxDelIds};

// Sets `oper`, adds the content and the record (if any) and posts.
void DcsEntityNtfPost(CMtMsg* msg, mt::TDCSOperContent* content, mt::EmDcsOper oper,
                      const google::protobuf::Message* record) {
  // Set before the content is added, so that the body carries the operation number. The content
  // goes in first and the record second, the same order of bodies that DispatchWbOper reads for
  // commands.
  content->set_oper(oper);
  msg->AddBody(*content);
  // Only clearing the screen passes null. That message has the content as its single body, so a
  // receiver must look at `oper` before it asks for a second one.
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
  // The namespace must stay: this function has the same name and parameters, so an unqualified
  // call would find itself and recurse.
  const int ret = mtdcsentity::UncompressEntityData(base64, text);
  // The bool result drops zlib's code, so it is logged here; corrupt data, for example, shows as
  // -3 (Z_DATA_ERROR).
  if (ret != Z_OK) {
    MT_LOG_ERROR(kDcsEntityModule, "[OnDCSAdpDrawEntityResult]: uncompress failed, nRet = %d", ret);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- readers

void OnLineOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  // The record lives only until this function returns, which is enough because the post happens
  // inside it. The caller must have set the message id and the content's head fields already;
  // nothing can be added afterwards.
  mt::TDCSWbLineOperInfo info;
  mtdcsentity::ReadLineOperInfo(entity, &info);
  DcsEntityNtfPost(msg, content, mt::emWbLineOperInfo, &info);
}

// The operation number is fixed by the reader, not taken from the entity's "oper", so a direct
// call posts a circle whatever the entity says.
void OnCircleOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbCircleOperInfo info;
  mtdcsentity::ReadCircleOperInfo(entity, &info);
  DcsEntityNtfPost(msg, content, mt::emWbCircleOperInfo, &info);
}

void OnPencilOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbPencilOperInfo info;
  mtdcsentity::ReadPencilOperInfo(entity, &info);
  DcsEntityNtfPost(msg, content, mt::emWbPencilOperInfo, &info);
}

void OnColorPenOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbColorPenOperInfo info;
  mtdcsentity::ReadColorPenOperInfo(entity, &info);
  DcsEntityNtfPost(msg, content, mt::emWbColorPenOperInfo, &info);
}

void OnImageOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbImageOperInfo info;
  mtdcsentity::ReadImageOperInfo(entity, &info);
  DcsEntityNtfPost(msg, content, mt::emWbImageOperInfo, &info);
}

void OnAddSubPageInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbAddSubPageInfo info;
  mtdcsentity::ReadAddSubPageInfo(entity, &info);
  DcsEntityNtfPost(msg, content, mt::emWbAddSubPageInfo, &info);
}

void OnEraseOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbEraseOperInfo info;
  mtdcsentity::ReadEraseOperInfo(entity, &info);
  DcsEntityNtfPost(msg, content, mt::emWbEraseOperInfo, &info);
}

void OnZoomInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbZoomInfo info;
  mtdcsentity::ReadZoomInfo(entity, &info);
  DcsEntityNtfPost(msg, content, mt::emWbZoomInfo, &info);
}

void OnScrollScreenInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSScrollScreenInfo info;
  mtdcsentity::ReadScrollScreenInfo(entity, &info);
  DcsEntityNtfPost(msg, content, mt::emWbScrollScreen, &info);
}

void OnInsertPicOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbInsertPicOperInfo info;
  // The bus rules make the posted record carry nine matrix values, however many the entity has.
  mtdcsentity::ReadInsertPicOperInfo(entity, kDcsEntityBusRules, &info);
  DcsEntityNtfPost(msg, content, mt::emWbInsertPic, &info);
}

void OnRectangleOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  // Written before the members are read, so the log still shows the received form of a value that
  // did not convert and became a default.
  MT_LOG_INFO(kDcsEntityModule, "[OnRectangleOperInfo] json_str = %s",
              DcsLogText(DcsJsonWrite(entity), kDcsEntityNtfLogText).c_str());
  mt::TDCSWbRectangleOperInfo info;
  mtdcsentity::ReadRectangleOperInfo(entity, &info);
  // References into `info`, valid as long as the record is not changed. When a point is absent,
  // the protobuf accessor yields a default instance, so the log lines below need no presence
  // check.
  const mt::TDCSWbPoint& begin = info.rectangle().beginpt();
  const mt::TDCSWbPoint& end = info.rectangle().endpt();
  MT_LOG_INFO(kDcsEntityModule, "[OnRectangleOperInfo] BeginPt asInt: posx = %d, posy = %d", begin.posx(), begin.posy());
  MT_LOG_INFO(kDcsEntityModule, "[OnRectangleOperInfo] Endpt asInt: posx = %d, posy = %d", end.posx(), end.posy());
  // The begin point as JSON, from the numbers read (no second writer run).
  MT_LOG_INFO(kDcsEntityModule, "[OnRectangleOperInfo] Beginpt String = {\"posx\":%d,\"posy\":%d}", begin.posx(),
              begin.posy());
  DcsEntityNtfPost(msg, content, mt::emWbRectangleOperInfo, &info);
}

void OnReginErase(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  mt::TDCSWbReginEraseOperInfo info;
  mtdcsentity::ReadReginEraseOperInfo(entity, &info);
  // Both sizes are counted in the record after reading, so a list that is missing or is not a list
  // shows as 0.
  MT_LOG_INFO(kDcsEntityModule, "[OnReginErase] erasegraphs size:%d ", info.erase_graphs_id_size());
  MT_LOG_INFO(kDcsEntityModule, "[OnReginErase] erasecreategraphs size:%d ", info.create_graph_list_size());
  DcsEntityNtfPost(msg, content, mt::emWbReginErase, &info);
}

void OnDelPicOperInfo(CMtMsg* msg, mt::TDCSOperContent* content, const Json::Value& entity) {
  // Read here only for the log line; the cut itself is made by the library reader through
  // maxDelIds. A count of 40000 logs "40000 cut to 32767".
  const int32_t count = DcsJsonI32(entity, "graphscount");
  // The sign is tested first, because -1 cast to unsigned is 4294967295 and would log a cut that
  // does not take place.
  if (count > 0 && static_cast<uint32_t>(count) > kDcsEntityMaxDelIds) {
    MT_LOG_INFO(kDcsEntityModule, "[OnDelPicOperInfo] graphscount %u cut to %u", static_cast<uint32_t>(count),
                kDcsEntityMaxDelIds);
  }
  mt::TDCSWbDelPicOperInfo info;
  // With delIdsPresentOnly false the list follows "graphscount": a count of 3 with two ids present
  // gives three ids, the last one empty.
  mtdcsentity::ReadDelPicOperInfo(entity, kDcsEntityBusRules, &info);
  DcsEntityNtfPost(msg, content, mt::emWbPitchPicDel, &info);
}

// ---------------------------------------------------------------- the message

void OnDCSAdpDrawEntityResult(uint32_t code, const Json::Value& root) {
  MT_LOG_INFO(kDcsEntityModule, "[OnDCSAdpDrawEntityResult]");
  mt::TDCSOperContent content;
  content.set_msgid(DcsEntityNtfU32(root, "msgid"));
  // Only a text: a number there gives the empty text.
  static constexpr char kE164Key[] = "confE164";
  // JsonCpp's find accepts only an object or null, hence the isObject test for other kinds of
  // root. It takes the key as a begin and end pointer; the array is 9 bytes with its terminating
  // zero, so 1 is taken off to search for the 8 characters alone.
  const Json::Value* e164 = root.isObject() ? root.find(kE164Key, kE164Key + sizeof(kE164Key) - 1) : nullptr;
  content.set_confe164(e164 != nullptr && e164->isString() ? e164->asString() : std::string());
  const Json::Value& board = DcsJsonObject(root, "whiteboard");
  content.set_tabid(DcsJsonText(board, "wbindex"));
  content.set_wbpageid(DcsEntityNtfU32(board, "wbpageid"));
  // The sequence number and the sender stand beside "data" in this object, outside the compressed
  // text, so they are read without inflating anything.
  const Json::Value& carrier = DcsJsonObject(root, "entity");
  content.set_msgsequence(DcsEntityNtfU32(carrier, "msgsequence"));
  content.set_frome164(DcsJsonText(carrier, "fromE164"));

  CMtMsg msg;
  // Any code other than 43 is posted as a response; 42 is not checked. The id has to be set here
  // because the readers post the message themselves.
  msg.SetMsgId(code == kDcsEntityNtfCode ? ev::Ev_MT_DCS_Oper_Ntf : ev::Ev_MT_DCS_Oper_Rsp);

  std::string text;
  // Unlike a member that does not convert, a body that does not inflate stops the message: nothing
  // reaches the bus.
  if (!UncompressEntityData(DcsJsonText(carrier, "data"), &text)) {
    MT_LOG_INFO(kDcsEntityModule, "[OnDCSAdpDrawEntityResult] uncompress entity data failed");
    return;
  }
  Json::Value entity;
  // A text such as [] is valid JSON but has no members, so it is refused here and the readers can
  // count on an object.
  if (!mtdcsentity::ParseEntityJson(text, &entity) || !entity.isObject()) {
    MT_LOG_INFO(kDcsEntityModule, "[OnDCSAdpDrawEntityResult] parse entity json failed");
    return;
  }
  const int32_t oper = DcsJsonI32(entity, "oper");
  MT_LOG_INFO(kDcsEntityModule, "[OnDCSAdpDrawEntityResult] emOper = %d", oper);
  // One unsigned comparison refuses both ends: 23 is over 22, and -1 becomes 4294967295.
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
    // Both operations use one record type, so the number read is passed on; the case labels ensure
    // that the cast gives a valid enum value.
    case mt::emWbUndo:
    case mt::emWbRedo: {
      mt::TDCSWbTabPageIdInfo info;
      mtdcsentity::ReadTabPageIdInfo(entity, &info);
      DcsEntityNtfPost(&msg, &content, static_cast<mt::EmDcsOper>(oper), &info);
      break;
    }
    // The writers declared in dcsadp_entity.h send a rotation as "oper" alone, so an entity from
    // them holds no tab id for this record. The tab from "wbindex" is in the content in any case.
    case mt::emWbRotateLeft:
    case mt::emWbRotateRight: {
      mt::TString tabId;
      mtdcsentity::ReadRotateTabId(entity, &tabId);
      DcsEntityNtfPost(&msg, &content, static_cast<mt::EmDcsOper>(oper), &tabId);
      break;
    }
    case mt::emWbClearScreen: DcsEntityNtfPost(&msg, &content, mt::emWbClearScreen, nullptr); break;
    case mt::emWbScrollScreen: OnScrollScreenInfo(&msg, &content, entity); break;
    case mt::emWbFullScreen:
    case mt::emWb100ProportionScreen: {
      mt::TDCSWbDisPlayInfo info;
      mtdcsentity::ReadDisPlayInfo(entity, kDcsEntityBusRules, &info);
      DcsEntityNtfPost(&msg, &content, static_cast<mt::EmDcsOper>(oper), &info);
      break;
    }
    // The whole entity is logged here because OnReginErase logs only the two list sizes.
    case mt::emWbReginErase:
      MT_LOG_INFO(kDcsEntityModule, "[OnDCSAdpDrawEntityResult] emWbReginErase json: %s",
                  DcsLogText(DcsJsonWrite(entity), kDcsEntityNtfLogText).c_str());
      OnReginErase(&msg, &content, entity);
      break;
    case mt::emWbInsertPic: OnInsertPicOperInfo(&msg, &content, entity); break;
    // The three operations post the same record type, so `oper` in the content is all that tells a
    // receiver which one was meant.
    case mt::emWbPitchPicZoom:
    case mt::emWbPitchPicRotate:
    case mt::emWbPitchPicDrag: {
      mt::TDCSWbPitchPicOperInfo info;
      mtdcsentity::ReadPitchPicOperInfo(entity, kDcsEntityBusRules, &info);
      DcsEntityNtfPost(&msg, &content, static_cast<mt::EmDcsOper>(oper), &info);
      break;
    }
    case mt::emWbPitchPicDel: OnDelPicOperInfo(&msg, &content, entity); break;
    // A number up to 22 without a case ends here with nothing posted. A new operation needs a case
    // above and, if its number is higher, a raised kDcsEntityLastOper, or the range check drops it
    // first.
    default: break;
  }
}
