// The record handlers' common base.

#include "record_handler.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>

#include <chrono>
#include <cstring>

#include "enum.pb.h"
#include "mtcommon/mthelpers.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "mtutils/pinyin.h"
#include "mtxml/utf8_cut.h"
#include "mtxml/xml_file.h"
#include "record_app.h"
#include "structbase.pb.h"
#include "structcontacts.pb.h"

namespace {

namespace pb = google::protobuf;

constexpr size_t kPyTextMax = 256;  // bytes of a text that are converted
// Room for the syllables of 128 double-byte characters (five letters each)
// and more: a text never fills it.
constexpr size_t kPyOutMax = 2048;

}  // namespace

CMtRecordAbstractHandler::CMtRecordAbstractHandler() : CAbstractMsgHandler(nullptr) { SetPostSrcId(kRecordIid); }

void CMtRecordAbstractHandler::GetPyStr(std::string_view text, std::string& initials, std::string& syllables) {
  initials.clear();
  syllables.clear();
  // At most 256 bytes, cut before a character that does not fit whole.
  const std::string whole(text);
  char utf8[kPyTextMax + 1] = {};
  XmlUtf8CopyCut(whole.c_str(), utf8);
  char gbk[kPyTextMax + 1] = {};
  if (mtIsUtf8Str(utf8) != 0) {
    uint32_t length = 0;
    if (mtConvertUtf8(utf8, gbk, kPyTextMax, &length) != 0) gbk[0] = '\0';
  }
  char out[kPyOutMax] = {};
  GbkToPinyin(gbk, 0, out, sizeof out);
  StrToLowerAscii(out);
  initials = out;
  out[0] = '\0';
  GbkToPinyin(gbk, kPinyinFull, out, sizeof out);
  StrToLowerAscii(out);
  syllables = out;
}

void CMtRecordAbstractHandler::SubscribeInOrder(const std::vector<std::string>& names, const char* module,
                                                const char* tooSmall) {
  constexpr size_t kSubscribeMax = 4096;
  mt::TSubsMsgID list;
  for (const std::string& name : names) list.add_msgid(name);
  if (list.ByteSizeLong() > kSubscribeMax) {
    MT_LOG_ERROR(module, "%s", tooSmall);
    return;
  }
  (void)SubscribeMsgs(names);
}

int CMtRecordAbstractHandler::Answer(const CMtMsg& req, std::string_view name,
                                     std::initializer_list<const pb::Message*> bodies) {
  CMtMsg rsp = MtMakeMsg(name, bodies);
  return Reply(req, rsp);
}

int CMtRecordAbstractHandler::Notify(std::string_view name, std::initializer_list<const pb::Message*> bodies) {
  CMtMsg ntf = MtMakeMsg(name, bodies);
  return PostNotify(ntf);
}

mt::TMTRecordErrInfo CMtRecordAbstractHandler::ErrBody(uint32_t code) {
  mt::TMTRecordErrInfo err;
  err.set_error(static_cast<mt::EmMtRecordErr>(code));
  return err;
}

bool CMtRecordAbstractHandler::PathUnderBase(std::string_view name, std::string& full, const char* method) {
  if (!XmlNameStaysInside(name)) {
    MT_LOG_WARN(kRecordModule, "[%s] path %.*s refused: not a name below the configuration directory\n", method,
                static_cast<int>(name.size()), name.data());
    return false;
  }
  char dir[256] = {};
  if (MtGetSysDirPath(mt::emMtPathConfig, dir, sizeof dir, 0) != 1 || dir[0] == '\0') {
    MT_LOG_WARN(kRecordModule, "[%s] the configuration directory is not known\n", method);
    return false;
  }
  full = std::string(dir).append(name);
  return true;
}

uint32_t CMtRecordAbstractHandler::DrawSerial() {
  static std::mt19937 generator([] {
    std::random_device device;
    const auto now = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return device() ^ now;
  }());
  static std::uniform_int_distribution<uint32_t> range(0, 0x7FFFFFFFu);
  return range(generator);
}

int64_t CMtRecordAbstractHandler::WireEnumValue(const pb::Message& message, int number) {
  const pb::Reflection* reflection = message.GetReflection();
  const pb::FieldDescriptor* field = message.GetDescriptor()->FindFieldByNumber(number);
  if (field == nullptr || field->type() != pb::FieldDescriptor::TYPE_ENUM || field->is_repeated()) return 0;
  if (reflection->HasField(message, field)) return reflection->GetEnumValue(message, field);
  const pb::UnknownFieldSet& unknown = reflection->GetUnknownFields(message);
  for (int i = unknown.field_count() - 1; i >= 0; --i) {
    const pb::UnknownField& u = unknown.field(i);
    if (u.number() == number && u.type() == pb::UnknownField::TYPE_VARINT)
      return static_cast<int32_t>(static_cast<uint32_t>(u.varint()));
  }
  return field->default_value_enum()->number();
}
