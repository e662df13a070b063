// The configuration queries of module 0: one handler over the query table.
// A query reads its key into a new record of the key's type and answers the
// record to the requesting session; the rows with more to them (output
// volume, AI cameras, terminal information, DCS registration, the telnet/FTP
// account, the platform-telnet flag, the two taken without an answer, the
// radio-frequency match list) are told apart by their kind.

#include "modules/mtservicecfghandler.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "config/mtcfgtables.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/mtmsg.h"
#include "mtpbstruct/mtpbstruct.h"
#include "mtserviceabstracthandler.h"
#include "mtservicelog.h"
#include "mtutils/mtcrypto.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structnet.pb.h"

// The queries' INFO lines name this source file.
#define CFG_GET_LOG_INFO(...) mtLogInfo("mtconfiggetmsg", __LINE__, kMdlMtService, __VA_ARGS__)

namespace {

// The longest user name or password the account query encodes (bytes).
constexpr size_t kCfgGetAccountTextMax = 1024;

// True when the record type or any record type reachable from its fields
// holds a field the secret table names.
bool CfgGetTypeHasSecret(const google::protobuf::Descriptor* type, std::set<const google::protobuf::Descriptor*>* seen) {
  if (type == nullptr || !seen->insert(type).second) return false;
  for (int i = 0; i < type->field_count(); ++i) {
    const google::protobuf::FieldDescriptor* f = type->field(i);
    if (MtIsSecretField(*f)) return true;
    if (f->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE &&
        CfgGetTypeHasSecret(f->message_type(), seen)) {
      return true;
    }
  }
  return false;
}

// Whether an answer of the named record type carries a secret (one walk
// per type; the service's single task is the only caller).
bool CfgGetAnswerHasSecret(const char* typeName) {
  static std::map<std::string, bool, std::less<>> known;
  const auto it = known.find(typeName);
  if (it != known.end()) return it->second;
  const google::protobuf::Message* proto = MtMsgPrototypeByTypeName(typeName);
  std::set<const google::protobuf::Descriptor*> seen;
  const bool secret = proto != nullptr && CfgGetTypeHasSecret(proto->GetDescriptor(), &seen);
  known.emplace(typeName, secret);
  return secret;
}

// The record the row's answer carries has a secret field, or is the
// telnet/FTP account.
bool CfgGetRowIsSecret(const TMtCfgGetRow& row) {
  switch (row.kind) {
    case EmCfgGetKind::kTelnetAccount:
      return true;
    case EmCfgGetKind::kGeneric:
    case EmCfgGetKind::kAiCamera:
    case EmCfgGetKind::kTerlInfo:
    case EmCfgGetKind::kRfMatch:
      return row.type != nullptr && CfgGetAnswerHasSecret(row.type);
    default:
      return false;  // a number or a flag
  }
}

uint32_t CfgGetResult(const TMtCfgGetRow& row, uint32_t posted) {
  return row.answer == EmCfgAnswer::kPosted ? posted : 1;
}

// The flag of a TBOOL32 record (0 for any other record).
int CfgGetFlag(const google::protobuf::Message& record) {
  const auto* flag = dynamic_cast<const mt::TBOOL32*>(&record);
  return flag != nullptr && flag->value() ? 1 : 0;
}

// The row's INFO line (the specials write their own).
void CfgGetLogLine(const TMtCfgGetRow& row, const google::protobuf::Message* record) {
  switch (row.log) {
    case EmCfgGetLog::kNone:
      break;
    case EmCfgGetLog::kText:
      CFG_GET_LOG_INFO("[CMtServiceCfgHandler::%s]%s", row.handler, row.logText);
      break;
    case EmCfgGetLog::kFlag:
      CFG_GET_LOG_INFO("[CMtServiceCfgHandler::%s]%s%d%s", row.handler, row.logText,
                       record != nullptr ? CfgGetFlag(*record) : 0, row.logTail);
      break;
    case EmCfgGetLog::kTag:
      CFG_GET_LOG_INFO("[CMtServiceCfgHandler::%s]%s(%d)\n", row.handler, row.req, kCfgEthnetQueryTag);
      break;
  }
}

// A text up to its first NUL byte, at most kCfgGetAccountTextMax bytes.
std::string_view CfgGetAccountText(const std::string& text) {
  std::string_view t(text);
  t = t.substr(0, std::min(t.find('\0'), t.size()));
  return t.substr(0, std::min(t.size(), kCfgGetAccountTextMax));
}

mt::TBytes CfgGetBase64(std::string_view text) {
  std::string out(((text.size() + 2) / 3) * 4, '\0');
  const uint32_t n =
      mtBase64Encode(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), out.data());
  out.resize(n);
  mt::TBytes bytes;
  bytes.set_value(out);
  return bytes;
}

}  // namespace

uint32_t CMtServiceCfgHandler::OnGetCfgReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  const TMtCfgGetRow* found = FindCfgGetRow(msg->GetMsgId());
  if (found == nullptr) return 0;
  const TMtCfgGetRow& row = *found;

  if (row.kind == EmCfgGetKind::kAccepted) return 1;
  // A record with secrets goes to a requester only: without a session and a
  // path its answer would reach every subscriber of the answer's name.
  if (msg->GetSessionId().empty() && msg->GetReqPath().empty() && CfgGetRowIsSecret(row)) {
    CFG_GET_LOG_INFO("[CMtServiceCfgHandler::OnGetCfgReq] %s has no requester: not answered\n", row.req);
    return 1;
  }

  switch (row.kind) {
    case EmCfgGetKind::kAudVolOut: {
      const auto* soft = msg->GetBody<mt::TBOOL32>(0);
      if (soft == nullptr) return 1;
      mt::TU32 volume;
      (void)mtDscGetData(soft->value() ? kCfgAudVolOutSoftKey : row.key, &volume);  // unread: no value
      (void)PostAnswer(*msg, row.rsp, {&volume, soft});
      return 1;
    }
    case EmCfgGetKind::kDcsRegistered: {
      mt::TMtSvrStateTable table;
      mt::TBOOL32 registered;
      if (mtDscGetData(row.key, &table) == 0) {
        for (const mt::TMtSvrState& item : table.state_items()) {
          if (item.svr_type() != mt::emDCS) continue;
          registered.set_value(item.svr_state() == mt::emLogin_Succ);
          break;  // only the first DCS entry counts
        }
      }
      (void)PostAnswer(*msg, row.rsp, {&registered});
      return 1;
    }
    case EmCfgGetKind::kTelnetAccount: {
      mt::TMTFtpTelnetAccountInfo account;
      (void)mtDscGetData(row.key, &account);
      const std::string_view user = CfgGetAccountText(account.username());
      const mt::TBytes user64 = CfgGetBase64(user);
      // The password is kept as a salted hash: it is not handed out.
      const mt::TBytes pwd64 = CfgGetBase64(std::string_view());
      CFG_GET_LOG_INFO("[CMtServiceCfgHandler::%s] user %.*s\n", row.handler, static_cast<int>(user.size()),
                       user.data());
      return CfgGetResult(row, PostAnswer(*msg, row.rsp, {&user64, &pwd64}));
    }
    case EmCfgGetKind::kZurTelnet: {
      mt::TBOOL32 on;
      on.set_value(m_bZurTelnetOn.load() != 0);
      CfgGetLogLine(row, &on);
      return CfgGetResult(row, PostAnswer(*msg, row.rsp, {&on}));
    }
    default:
      break;
  }

  // The generic query (and the lines of the AI camera list, the terminal
  // information and the radio-frequency match list).
  if (row.kind == EmCfgGetKind::kRfMatch) mtPrintf("[CMtServiceCfgHandler::%s]\n", row.handler);
  std::unique_ptr<google::protobuf::Message> record = MtMsgCreateByTypeName(row.type);
  if (record == nullptr) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceCfgHandler::OnGetCfgReq] %s: no record type %s, not answered\n", row.req,
                 row.type);
    return 1;
  }
  if (row.kind == EmCfgGetKind::kAiCamera) CFG_GET_LOG_INFO("[CMtServiceCfgHandler::%s] start....", row.handler);
  (void)mtDscGetData(row.key, record.get());  // a failed read answers the empty record
  switch (row.kind) {
    case EmCfgGetKind::kTerlInfo:
      CFG_GET_LOG_INFO("[CMtServiceCfgHandler::%s]:TerInfo = %s\n ", row.handler, DescribeRecord(*record).c_str());
      break;
    case EmCfgGetKind::kAiCamera:
      if (const auto* list = dynamic_cast<const mt::TMTHDCameraAiList*>(record.get())) {
        for (const mt::TMTHDCameraAiCfg& cam : list->camera_ai_list()) {
          CFG_GET_LOG_INFO(
              "[CMtServiceCfgHandler::%s]  video_index = %d, camera_type_name =%s, ip = %d, port = %d, "
              "en_people_cnt = %d, en_face_checkin = %d, en_dog_tag = %d, en_CameraAi = %d\n",
              row.handler, static_cast<int>(cam.video_index()), cam.camera_type_name().c_str(),
              static_cast<int>(cam.ip()), static_cast<int>(cam.port()), cam.en_people_cnt() ? 1 : 0,
              cam.en_face_checkin() ? 1 : 0, cam.en_dog_tag() ? 1 : 0, cam.en_cameraai() ? 1 : 0);
        }
      }
      break;
    case EmCfgGetKind::kRfMatch:
      break;  // its console line came first
    default:
      CfgGetLogLine(row, record.get());
      break;
  }
  const uint32_t posted = PostAnswer(*msg, row.rsp, {record.get()});
  if (row.kind == EmCfgGetKind::kAiCamera) {
    const auto* list = dynamic_cast<const mt::TMTHDCameraAiList*>(record.get());
    CFG_GET_LOG_INFO("[CMtServiceCfgHandler::%s]  tValue.camera_ai_list_size() = %d end ....", row.handler,
                     list != nullptr ? list->camera_ai_list_size() : 0);
  }
  return CfgGetResult(row, posted);
}

#undef CFG_GET_LOG_INFO
