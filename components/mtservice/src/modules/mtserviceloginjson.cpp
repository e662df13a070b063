// What the login module's reply handlers share: see mtserviceloginjson.h.

#include "modules/mtserviceloginjson.h"

#include <json/json.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "modules/mtserviceloginhandler.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtapps.h"
#include "mtlog/mtlog.h"
#include "mtmsg/appinskey.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structcommon.pb.h"

namespace {

// A reply body larger than this is not parsed.
constexpr size_t kLoginJsonMaxBody = 1024 * 1024;
// Nesting the reader follows before it gives up.
constexpr int kLoginJsonStackLimit = 64;
// The error id of an integer outside the u32 range.
constexpr uint32_t kLoginJsonUnknownErrorId = 0xFFFFFFFFu;
// Every post of the service leaves from its instance 1.
constexpr uint32_t kLoginJsonServiceSrcId = MtAppInsId(kMtServiceApp, 1);

// A text the web-API client delivered (not terminated): up to its first
// NUL, at most len bytes.
std::string LoginJsonCbText(const char* data, int32_t len) {
  if (data == nullptr || len <= 0) return {};
  return std::string(data, ::strnlen(data, static_cast<size_t>(len)));
}

}  // namespace

const TLoginJsonSrvRow kLoginJsonSrvRows[kLoginJsonSrvCount] = {
    {"m_tNmsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_nms, &mt::TMTSrvInfoFromAps::nms, mt::emNMS, "nms"},
    {"m_tNdsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_nts, &mt::TMTSrvInfoFromAps::nts, mt::emNTS, "nts"},
    {"m_tSusAddrInfo", &mt::TMTSrvInfoFromAps::mutable_sus, &mt::TMTSrvInfoFromAps::sus, mt::emSUS, "sus"},
    {"m_tPlatApiAddrInfo", &mt::TMTSrvInfoFromAps::mutable_plat_api, &mt::TMTSrvInfoFromAps::plat_api,
     mt::emNiPlatform, "plat_api"},
    {"m_tMeetingAddrInfo", &mt::TMTSrvInfoFromAps::mutable_meeting, &mt::TMTSrvInfoFromAps::meeting,
     mt::emNiMeeting, "meeting"},
    {"m_tWeiboAddrInfo", &mt::TMTSrvInfoFromAps::mutable_weibo, &mt::TMTSrvInfoFromAps::weibo,
     mt::emServerTypeEnd, "weibo"},
    {"m_tNtpAddrInfo", &mt::TMTSrvInfoFromAps::mutable_ntp, &mt::TMTSrvInfoFromAps::ntp, mt::emNTP, "ntp"},
    {"m_tVrsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_vrs, &mt::TMTSrvInfoFromAps::vrs, mt::emVRS, "vrs"},
    {"m_tDcsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_dcs, &mt::TMTSrvInfoFromAps::dcs, mt::emDCS, "dcs"},
    {"m_tXmppAddrInfo", &mt::TMTSrvInfoFromAps::mutable_xmpp, &mt::TMTSrvInfoFromAps::xmpp, mt::emXNU, "xmpp"},
    {"m_tStdH323AddrInfo", &mt::TMTSrvInfoFromAps::mutable_stdh323, &mt::TMTSrvInfoFromAps::stdh323,
     mt::emStdH323, "stdh323"},
    {"m_tNonH323AddrInfo", &mt::TMTSrvInfoFromAps::mutable_nonh323, &mt::TMTSrvInfoFromAps::nonh323,
     mt::emNonH323, "nonh323"},
    {"m_tSipAddrInfo", &mt::TMTSrvInfoFromAps::mutable_sip, &mt::TMTSrvInfoFromAps::sip, mt::emSIP, "sip"},
    {"m_tNsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_ns, &mt::TMTSrvInfoFromAps::ns, mt::emNS, "ns"},
    {"m_tKisAddrInfo", &mt::TMTSrvInfoFromAps::mutable_kis, &mt::TMTSrvInfoFromAps::kis, mt::emKIS, "kis"},
    {"m_tWebrtcAddrInfo", &mt::TMTSrvInfoFromAps::mutable_webrtc, &mt::TMTSrvInfoFromAps::webrtc, mt::emWebRtc,
     "webrtc"},
    {"m_tCvsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_csv, &mt::TMTSrvInfoFromAps::csv, mt::emCsv, "csv"},
};

const Json::Value& LoginJsonMember(const Json::Value& v, const char* key) {
  if (!v.isObject()) return Json::Value::nullSingleton();
  const Json::Value* found = v.find(key, key + std::strlen(key));
  return found != nullptr ? *found : Json::Value::nullSingleton();
}

bool LoginJsonParse(const std::string& text, Json::Value& doc) {
  if (text.size() > kLoginJsonMaxBody) return false;
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  builder["stackLimit"] = kLoginJsonStackLimit;
  builder["failIfExtra"] = false;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    return reader->parse(text.data(), text.data() + text.size(), &doc, &errors);
  } catch (const std::exception&) {  // nesting beyond the limit
    return false;
  }
}

uint32_t LoginJsonErrorId(const Json::Value& doc) {
  const Json::Value& v = LoginJsonMember(doc, "m_dwErrorId");
  if (v.isUInt()) return v.asUInt();
  if (v.isIntegral()) return kLoginJsonUnknownErrorId;
  // A whole number written beyond what jsoncpp holds as an integer (1e30).
  if (v.isDouble() && std::isfinite(v.asDouble()) && std::trunc(v.asDouble()) == v.asDouble()) {
    return kLoginJsonUnknownErrorId;
  }
  return 0;
}

bool LoginJsonFromService(const char* caller, const CMtMsg* msg, uint32_t srcId) {
  int node = 0;
  int instance = 0;
  const bool routed = msg != nullptr && srcId == MT_DISPATCH_IID &&
                      MtParseAppInsKey(msg->GetSessionId(), node, instance);
  if (routed && static_cast<uint32_t>(instance) == kLoginJsonServiceSrcId) return true;
  MT_LOG_WARN(kMdlMtService, "[%s] not posted by the service (from 0x%x, sender %d), dropped", caller,
              static_cast<unsigned>(srcId), routed ? instance : 0);
  return false;
}

void LoginJsonPostFromCallback(const char* caller, const char* name, int32_t error, uint32_t code,
                               const char* body, int32_t bodyLen, const char* head, int32_t headLen,
                               const void* context, size_t contextLen) {
  mt::THttpCBParam param;
  param.set_error(error);
  param.set_code(code);
  if (body != nullptr && bodyLen > 0) {
    param.set_body_data(LoginJsonCbText(body, bodyLen));
    param.set_body_len(static_cast<uint32_t>(bodyLen));
  }
  if (head != nullptr && headLen > 0) {
    param.set_head_data(LoginJsonCbText(head, headLen));
    param.set_head_len(static_cast<uint32_t>(headLen));
  }
  if (context != nullptr && contextLen != 0) {
    param.set_context(std::string(static_cast<const char*>(context), contextLen));
  }
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(param);
  if (msg.EncodedSize() > kMtMsgMaxLen) {
    MT_LOG_ERROR(kMdlMtService, "[%s] reply of %zu bytes does not fit a message, posted without its texts",
                 caller, msg.EncodedSize());
    mt::THttpCBParam* posted = msg.GetMutableBody<mt::THttpCBParam>(0);
    posted->clear_body_data();
    posted->clear_head_data();
  }
  (void)PostMsgToDispatch(msg, emRouteNotify, 0);  // a failure is logged
}

std::string LoginJsonRecordText(const google::protobuf::Message& record) {
  return DescribeRecord(record, {.single_line = true});
}
