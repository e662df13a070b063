// The security service's requests: the route table (registration order),
// the subscription, and the handlers. Each handler returns 1 when it
// handled the message and 0, sending and logging nothing, when a body it
// needs is missing or of another type.
//
// Texts that do not fit the strong-authentication record (names, user name
// and password 31 characters, call id 47) and certificate ids that are not
// 20 bytes are refused, never cut: a request with a reply gets its failure
// form (false, or the empty certificate record), a broadcast is not sent;
// either way the refusal is logged and the library is not called.

#include <cstring>
#include <string>

#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtsecmanger.h"
#include "mtblock/mtblock.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

// Serves the security service's requests on the bus. A route table binds each message name to a
// handler, and one subscription message asks the bus for the same names. A handler takes its typed
// bodies from the message, calls the library, often inside a scope that selects a key zone, and
// then replies to the requester or broadcasts the outcome. Imports and exports share common
// routines driven by small tables or arguments, with files passing through a zero-filled buffer of
// fixed size. Self-test results are kept in the manager and merged into a record in the data
// store.
#define SEC_INFO(...) mtLogInfo(kMtSecMangerSource, __LINE__, kMdlMtSec, __VA_ARGS__)

namespace {

using M = CMtSecManger;

// A new request needs an entry here and one in kSecSubscription: without the route the message
// finds no handler, without the subscription it is not asked for.
const TMtMsgRoute<M> kSecRoutes[] = {
    {ev::Ev_MT_ImportCACert_Cmd, &M::OnImportCACert},
    {ev::Ev_MT_ExportAllCACert_Req, &M::OnExportAllCACertReq},
    {ev::Ev_MT_ImportDeviceCert_Cmd, &M::OnImportDeviceCert},
    {ev::Ev_MT_ExportDeviceCert_Req, &M::OnExportDeviceCertReq},
    {ev::Ev_MT_CreateDeviceCert_Req, &M::OnCreatetDeviceCertReq},
    {ev::Ev_MT_QueryCACertInfo_Req, &M::OnQueryCACertInfoReq},
    {ev::Ev_MT_QueryDeviceCertInfo_Req, &M::OnQueryDeviceCertInfoReq},
    {ev::Ev_MT_GetDynPwdInfo_Req, &M::OnGetDynPwdInfo_Req},
    {ev::Ev_MT_ParseSecInfo_Cmd, &M::OnParseSecInfo_Cmd},
    {ev::Ev_MT_GetCACertIDList_Req, &M::OnGetCACertIDListReq},
    {ev::Ev_MT_ExportCACertByID_Req, &M::OnExportCACertByIDReq},
    {ev::Ev_MT_DeleteCACertByID_Req, &M::OnDeleteCACertByIDCmd},
    {ev::Ev_MT_ImportDeviceCertWithKey_Cmd, &M::OnImportDeviceCertWithKey},
    {ev::Ev_MT_ImportSignCert_Cmd, &M::OnImportSignCert},
    {ev::Ev_MT_ImportEncPEMCert_Cmd, &M::OnImportEncPEMCert},
    {ev::Ev_MT_ImportEncCertWithKey_Cmd, &M::OnImportEncCertWithKey},
    {ev::Ev_MT_ExportSignCert_Req, &M::OnExportSignCertReq},
    {ev::Ev_MT_ExportEncCert_Req, &M::OnExportEncCertReq},
    {ev::Ev_MT_CreateSignCert_Req, &M::OnCreatetSignCertReq},
    {ev::Ev_MT_GetPeerAutXML_Req, &M::OnGetPeerAuthXML_Req},
    {ev::Ev_MT_GetCancelAuthXml_Req, &M::OnGetCancelAuthXML_Req},
    {ev::Ev_MT_ResumeQuorCaCert_Cmd, &M::OnResumeQuorCaCert_Cmd},
    {ev::Ev_MT_SecbizTest_Req, &M::OnSecbizTest_Req},
    {ev::Ev_MT_ImportEncCert_Cmd, &M::OnImportEncCertCmd},
    {ev::Ev_MT_ImportKeyPair_Cmd, &M::OnImportKeyPairCmd},
    {ev::Ev_MT_GmAndRandomNumSelfTest_Cmd, &M::OnGmAndRandomNumSelfTestCmd},
    {ev::Ev_MT_GetGmAndRandomNumSelfTest_Req, &M::OnGetGmAndRandomNumSelfTestReq},
    {ev::Ev_MT_KeyPairConsistencySelfTest_Cmd, &M::OnKeyPairConsistencySelfTestCmd},
    {ev::Ev_MT_GetKeyPairConsistencySelfTest_Req, &M::OnGetKeyPairConsistencySelfTestReq},
};
// Checks the routes only. The subscription list also has 29 names, but nothing compares the two,
// so both must be changed together.
static_assert(std::size(kSecRoutes) == 29);

// The subscription, in this order; the import of a device certificate with
// its key (which the debug command mtsecimportPFXcrt also asks) comes last.
constexpr const char* kSecSubscription[] = {
    ev::Ev_MT_ImportCACert_Cmd,
    ev::Ev_MT_ExportAllCACert_Req,
    ev::Ev_MT_ImportDeviceCert_Cmd,
    ev::Ev_MT_ExportDeviceCert_Req,
    ev::Ev_MT_CreateDeviceCert_Req,
    ev::Ev_MT_QueryCACertInfo_Req,
    ev::Ev_MT_QueryDeviceCertInfo_Req,
    ev::Ev_MT_GetDynPwdInfo_Req,
    ev::Ev_MT_ParseSecInfo_Cmd,
    ev::Ev_MT_GetCACertIDList_Req,
    ev::Ev_MT_ExportCACertByID_Req,
    ev::Ev_MT_DeleteCACertByID_Req,
    ev::Ev_MT_ImportSignCert_Cmd,
    ev::Ev_MT_ImportEncPEMCert_Cmd,
    ev::Ev_MT_ImportEncCertWithKey_Cmd,
    ev::Ev_MT_ExportSignCert_Req,
    ev::Ev_MT_CreateSignCert_Req,
    ev::Ev_MT_ExportEncCert_Req,
    ev::Ev_MT_GetPeerAutXML_Req,
    ev::Ev_MT_GetCancelAuthXml_Req,
    ev::Ev_MT_ResumeQuorCaCert_Cmd,
    ev::Ev_MT_SecbizTest_Req,
    ev::Ev_MT_ImportEncCert_Cmd,
    ev::Ev_MT_ImportKeyPair_Cmd,
    ev::Ev_MT_GmAndRandomNumSelfTest_Cmd,
    ev::Ev_MT_GetGmAndRandomNumSelfTest_Req,
    ev::Ev_MT_KeyPairConsistencySelfTest_Cmd,
    ev::Ev_MT_GetKeyPairConsistencySelfTest_Req,
    ev::Ev_MT_ImportDeviceCertWithKey_Cmd,
};

constexpr uint32_t kSysFileRsaCa = 10;  // "/conf/zrtca.pem"
constexpr uint32_t kSysFileSm2Ca = 11;  // "/conf/dvcasm2.pem"

// Key zones (0: none selected).
constexpr uint32_t kZoneNone = 0;
// Zone 1 holds the single device certificate with its key; zone 2 holds the signing and the
// encryption certificate, told apart by the isSign argument of the library calls.
constexpr uint32_t kZoneDevice = 1;
constexpr uint32_t kZoneDual = 2;

// Lengths of the strong-authentication record's texts.
constexpr size_t kAuthNameMax = sizeof(TSecAuthCmdMsg::autherName) - 1;   // 31
// The limits come from the record's own arrays less the terminator, so they follow if the library
// changes a field's size.
constexpr size_t kAuthCallIdMax = sizeof(TSecAuthMsg::callId) - 1;        // 47

// A file on its way in or out: zero-filled, the byte behind the data stays 0.
struct TSecFileBuf {
  // At most kMtSecFileMax bytes are read in, so the extra byte keeps its zero and the content can
  // be handed on as a C string.
  uint8_t data[kMtSecFileMax + 1] = {};
  // Starts as the capacity. The read, and the library's export calls through a local copy, replace
  // it with the real size.
  uint32_t length = kMtSecFileMax;
  char* text() { return reinterpret_cast<char*>(data); }
};

// Switches to a zone for the library calls of a handler and back to zone 0
// when it goes, on every path.
class ZoneScope {
 public:
  // Zone 0 makes the scope inert: neither the constructor nor the destructor calls the library.
  explicit ZoneScope(uint32_t zone) : active_(zone != kZoneNone) {
    if (active_) (void)ZrtSecSwitchKeyZone(zone);
  }
  ~ZoneScope() { Leave(); }
  // May be called early, when a handler has to post before its scope ends. Clearing active_ keeps
  // the destructor from switching a second time.
  void Leave() {
    if (active_) (void)ZrtSecSwitchKeyZone(kZoneNone);
    active_ = false;
  }

 private:
  bool active_;
};

// The session id and the request path are taken over from the request, so that the answer finds
// its way back to the one who asked. Returns 1 when posted, 0 when not.
int Reply(const CMtMsg& req, CMtMsg& rsp) {
  rsp.SetSessionId(req.GetSessionId());
  rsp.SetReqPath(req.GetReqPath());
  return CMtSecManger::PostMsgToDispatch(rsp);
}

int ReplyBool(const CMtMsg& req, const char* name, bool value) {
  mt::TBOOL32 body;
  body.set_value(value);
  CMtMsg rsp;
  rsp.SetMsgId(name);
  rsp.AddBody(body);
  return Reply(req, rsp);
}

// Carries no session id or request path, as it answers nobody in particular. The order of the list
// is the order of the bodies, which receivers read by index.
int Broadcast(const char* name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies) msg.AddBody(*body);
  return CMtSecManger::PostMsgToDispatch(msg);
}

// A library result of an export into the buffer, written to the target.
bool WriteExport(int32_t ret, const char* target, const void* data, int32_t length, const char* handler) {
  // A failed export leaves the target file untouched, because nothing is opened before this check.
  if (ret != 0) return false;
  // The length becomes unsigned below; without this line a negative one would turn into a huge
  // byte count.
  if (length < 0) length = 0;
  if (CMtSecManger::WriteContentToFile(target, data, static_cast<uint32_t>(length)) != 1) {
    MT_LOG_ERROR(kMdlMtSec, "[%s] WriteContentToFile error ", handler);
    return false;
  }
  return true;
}

bool IdOk(const std::string& id, const char* handler) {
  // The library calls take the id as a bare pointer with no length, so a shorter id would have
  // them read past its end.
  if (id.size() == kMtSecCertIdLen) return true;
  MT_LOG_WARN(kMdlMtSec, "[%s] certificate id of %zu bytes refused (ids are %u bytes)", handler, id.size(),
              kMtSecCertIdLen);
  return false;
}

bool FitsAuth(const std::string& text, size_t max, const char* what, const char* handler) {
  // A zero inside the text is refused as well: "ab", a zero and "cd" would pass the length check
  // with 5 characters, but the library would see only "ab". The warning gives the length and not
  // the text, which may be a password.
  if (text.size() <= max && text.find('\0') == std::string::npos) return true;
  MT_LOG_WARN(kMdlMtSec, "[%s] %s of %zu characters refused (at most %zu); nothing sent", handler, what, text.size(),
              max);
  return false;
}

template <size_t N>
void CopyAuth(char (&field)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);  // checked to fit before
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The common part of the authentication messages: the call flag and id.
bool FillAuthHead(const mt::TMtTerAuthMsg& head, int32_t type, const char* handler, TSecAuthMsg* out) {
  // Zeroes the whole record including its body, so the callers need to fill only the fields of
  // their own message type.
  std::memset(out, 0, sizeof *out);
  if (!FitsAuth(head.callid(), kAuthCallIdMax, "call id", handler)) return false;
  // Brings any non-zero flag down to 1.
  out->isAuthForCall = head.is_authforcall() != 0 ? 1 : 0;
  CopyAuth(out->callId, head.callid());
  out->msgType = type;
  return true;
}

// Builds the record into a zero-filled area and returns the whole area.
std::string BuildXml(const TSecAuthMsg& msg, uint32_t size) {
  // The string keeps its full size, so a short document is followed by zeros up to 1025 or 4097
  // bytes. The messages carry this whole area; only log lines cut it at the first zero.
  std::string area(size, '\0');
  (void)zrtsec::BuildAuthMsgXml(&msg, area.data(), static_cast<int32_t>(size));
  return area;
}

// The certificate record of a buffer (the empty one when it does not parse).
mt::TMtSecCertInfo ParsedInfo(const uint8_t* data, int32_t length) {
  TSecCertInfo info{};
  // Cleared again on failure, since the parser may have filled some fields before it gave up.
  if (ZrtSecParseCertificate(data, length, &info) != 0) std::memset(&info, 0, sizeof info);
  mt::TMtSecCertInfo out;
  SecCertInfoToMt(info, &out);
  return out;
}

// The bound is that of the largest document area whatever is passed in, so a shorter field must
// bring its own terminator.
std::string TextOf(const char* area) { return std::string(area, strnlen(area, kMtSecAuthResultXmlSize)); }

}  // namespace

// ---------------------------------------------------------------- table, subscription

void CMtSecManger::RegMsgHandlers() { (void)RegRoutes(kSecRoutes); }

void CMtSecManger::SubscribeMsg() {
  mt::TSubsMsgID names;
  // All names go out in a single message, so the post succeeds or fails for the whole list.
  for (const char* name : kSecSubscription) names.add_msgid(name);
  CMtMsg sub;
  sub.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
  sub.AddBody(names);
  (void)PostMsgToDispatch(sub);  // a failure is logged there
}

void CMtSecManger::NotifyImportSecCert(int32_t kind, int32_t result) {
  mt::TS32 k;
  // The kind is body 0 and the result body 1, where 0 means that the import succeeded.
  k.set_value(kind);
  mt::TS32 r;
  r.set_value(result);
  (void)Broadcast(ev::Ev_MT_ImportSecCert_Ntf, {&k, &r});
}

int32_t CMtSecManger::OnSecAddCACert(const char* path) {
  TSecFileBuf file;
  ReadContentFromFile(path, file.data, &file.length);
  // Receives the new certificate's id from the library; the callers have no use for it, so it ends
  // with this function.
  uint8_t id[kMtSecCertIdLen + 1] = {};
  const int32_t res = ZrtSecAddNewCACert(file.data, static_cast<int32_t>(file.length), id);
  SEC_INFO("[CMtSecManger::OnSecAddCACert] nRes=%x, nLen=%d,pchSecFile =%s", res, static_cast<int>(file.length), path);
  return res;
}

// Changes only the results selected by sign and enc; the value passed for the other one is
// ignored. A call with (5, 0, true, false) stores 5 as the signing result and leaves the
// encryption result alone.
void CMtSecManger::UpdateAllSelfTest(int32_t signResult, int32_t encResult, bool sign, bool enc) {
  mt::TAllSelfTestResult stored;
  // Reads the stored record first, so that results written by the other tests survive the write
  // below. If the read fails, the copy in memory is used as the base.
  if (mtDscGetData("emMt_Rt_AllSelfTestInfo", &stored) == 0) *m_tAllSelfTestResult = stored;
  if (sign) m_tAllSelfTestResult->set_signcerttestresult(signResult);
  if (enc) m_tAllSelfTestResult->set_enccerttestresult(encResult);
  if (mtDscSetData("emMt_Rt_AllSelfTestInfo", m_tAllSelfTestResult.get()) != 0)
    MT_LOG_WARN(kMdlMtSec, "[CMtSecManger] emMt_Rt_AllSelfTestInfo not written");
}

// ---------------------------------------------------------------- imports

struct CMtSecManger::ImportRow {
  const char* handler;
  // One of EmMtSecImportKind, sent in the notification so that listeners know which import has
  // ended.
  int32_t kind;
  uint32_t zone;
  // Selects the library call, and with it whether the message needs a second body: kCertWithKey
  // and kEncWithKey do.
  enum Call { kCert, kCertWithKey, kEncWithKey, kKeyPair } call;
  // Used by kCert alone; the kEncWithKey call passes 0 itself.
  int32_t isSign;
  bool encSelfTest;  // the result goes to enccerttestresult
};

// The common path of seven imports: read the file, import it in the row's zone, wipe the buffer,
// store a self-test result if the row asks for one, notify, and refresh the library's
// configuration on success.
uint32_t CMtSecManger::ImportFromFile(CMtMsg* msg, const ImportRow& row) {
  const auto* path = msg->GetBody<mt::TString>(0);
  if (path == nullptr) return 0;
  const mt::TString* second = nullptr;
  if (row.call == ImportRow::kCertWithKey || row.call == ImportRow::kEncWithKey) {
    second = msg->GetBody<mt::TString>(1);
    if (second == nullptr) return 0;
  }
  // For a missing file no notification goes out. The message still counts as handled, and the
  // closing log line is the only trace.
  if (mtIsFileExist(path->value().c_str()) == 1) {
    TSecFileBuf file;
    ReadContentFromFile(path->value().c_str(), file.data, &file.length);
    const auto length = static_cast<int32_t>(file.length);
    int32_t result = 0;
    {
      // The inner block ends before the notification and the configuration call, so both run with
      // the library back in zone 0.
      ZoneScope zone(row.zone);
      switch (row.call) {
        case ImportRow::kCert:
          result = ZrtSecImportDeviceCertificate(file.data, length, row.isSign);
          break;
        case ImportRow::kCertWithKey:
          // The second body is the password here and goes in as a C string, so it ends at its
          // first zero.
          result = ZrtSecImportDeviceCertWithKey(file.data, length, second->value().c_str());
          break;
        case ImportRow::kEncWithKey: {
          const std::string& pair = second->value();
          // Here the second body is the key pair itself, binary data passed with its length. The
          // certificate is imported even if this call fails, so both results reach the log or the
          // notification.
          const int32_t keyRet = ZrtSecImportDeviceKeyPair(reinterpret_cast<const uint8_t*>(pair.data()),
                                                           static_cast<int32_t>(pair.size()), nullptr, 0);
          SEC_INFO("[%s] ZrtSecImportDeviceKeyPair nRet=%x", row.handler, keyRet);
          const int32_t certRet = ZrtSecImportDeviceCertificate(file.data, length, 0);
          // The first failure is the one to report.
          result = keyRet != 0 ? keyRet : certRet;
          break;
        }
        case ImportRow::kKeyPair:
          result = ZrtSecImportDeviceKeyPair(file.data, length, nullptr, 0);
          break;
      }
    }
    // The file may have held a private key, so the buffer is wiped before anything else is done.
    mtWipeBytes(file.data, sizeof file.data);
    if (row.encSelfTest) UpdateAllSelfTest(0, result, false, true);
    NotifyImportSecCert(row.kind, result);
    // Only a successful import changes what the library should use; it is then given the same
    // paths again.
    if (result == 0) {
      const int32_t cfg = ZrtSecSetCertConfig(&m_tCertConfig);
      SEC_INFO("[%s] ZrtSecSetCertConfig nRet=%x", row.handler, cfg);
    }
  }
  SEC_INFO("[%s] pchSecFile=%s", row.handler, path->value().c_str());
  return 1;
}

// Unlike the other imports this one selects no key zone and does not set the certificate
// configuration again; it only adds to the CA store.
uint32_t CMtSecManger::OnImportCACert(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* path = msg->GetBody<mt::TString>(0);
  if (path == nullptr) return 0;
  if (mtIsFileExist(path->value().c_str()) == 1) {
    // The certificate is added first, as the argument of the call, and its result is then
    // broadcast.
    NotifyImportSecCert(emMtSecImportCa, OnSecAddCACert(path->value().c_str()));
  }
  SEC_INFO("[CMtSecManger::OnImportCACert] pchSecFile=%s", path->value().c_str());
  return 1;
}

// The rows are static constants, so each handler is only a choice of parameters; here that is zone
// 1 and the signing flag.
uint32_t CMtSecManger::OnImportDeviceCert(CMtMsg* msg, uint32_t, uint32_t) {
  static const ImportRow row{"CMtSecManger::OnImportDeviceCert", emMtSecImportDevice, kZoneDevice, ImportRow::kCert, 1,
                             false};
  return ImportFromFile(msg, row);
}

uint32_t CMtSecManger::OnImportDeviceCertWithKey(CMtMsg* msg, uint32_t, uint32_t) {
  static const ImportRow row{"CMtSecManger::OnImportDeviceCertWithKey", emMtSecImportDeviceWithKey, kZoneDevice,
                             ImportRow::kCertWithKey, 1, false};
  return ImportFromFile(msg, row);
}

// Makes the same library call in the same zone as OnImportEncCertCmd. The two differ in the kind
// they report and in whether the self-test record is updated.
uint32_t CMtSecManger::OnImportEncPEMCert(CMtMsg* msg, uint32_t, uint32_t) {
  static const ImportRow row{"CMtSecManger::OnImportEncPEMCert", emMtSecImportEncPem, kZoneDual, ImportRow::kCert, 0,
                             false};
  return ImportFromFile(msg, row);
}

uint32_t CMtSecManger::OnImportEncCertWithKey(CMtMsg* msg, uint32_t, uint32_t) {
  static const ImportRow row{"CMtSecManger::OnImportEncCertWithKey", emMtSecImportEncWithKey, kZoneDual,
                             ImportRow::kEncWithKey, 0, false};
  return ImportFromFile(msg, row);
}

uint32_t CMtSecManger::OnImportSignCert(CMtMsg* msg, uint32_t, uint32_t) {
  static const ImportRow row{"CMtSecManger::OnImportSignCert", emMtSecImportSign, kZoneDual, ImportRow::kCert, 1,
                             false};
  return ImportFromFile(msg, row);
}

// The only row with the self-test flag: the import's result, good or bad, becomes
// enccerttestresult in the data store.
uint32_t CMtSecManger::OnImportEncCertCmd(CMtMsg* msg, uint32_t, uint32_t) {
  static const ImportRow row{"CMtSecManger::OnImportEncCertCmd", emMtSecImportEnc, kZoneDual, ImportRow::kCert, 0,
                             true};
  return ImportFromFile(msg, row);
}

// The file is the key pair itself, so no second body is needed and the signing flag has no effect.
uint32_t CMtSecManger::OnImportKeyPairCmd(CMtMsg* msg, uint32_t, uint32_t) {
  static const ImportRow row{"CMtSecManger::OnImportKeyPairCmd", emMtSecImportKeyPair, kZoneDual, ImportRow::kKeyPair,
                             0, false};
  return ImportFromFile(msg, row);
}

// ---------------------------------------------------------------- exports

uint32_t CMtSecManger::OnExportAllCACertReq(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* target = msg->GetBody<mt::TString>(0);
  if (target == nullptr) return 0;
  TSecFileBuf file;
  // A copy of the buffer's capacity, which the library replaces with the size of the exported
  // text.
  auto length = static_cast<int32_t>(file.length);
  const int32_t ret = ZrtSecExportAllCACert(file.text(), &length);
  const bool written =
      WriteExport(ret, target->value().c_str(), file.data, length, "CMtSecManger::OnExportAllCACertReq");
  (void)ReplyBool(*msg, ev::Ev_MT_ExportAllCACert_Rsp, written);
  return 1;
}

// The requester gets true only if the library's export and the writing of the file both succeeded;
// no reason for a failure is sent, only logged at most.
uint32_t CMtSecManger::ExportDeviceCert(CMtMsg* msg, const char* handler, const char* rspName, uint32_t zone,
                                        int32_t isSign) {
  const auto* target = msg->GetBody<mt::TString>(0);
  if (target == nullptr) return 0;
  TSecFileBuf file;
  auto length = static_cast<int32_t>(file.length);
  int32_t ret = 0;
  {
    // The zone is needed for the library call alone and is left before the file is written and the
    // reply is posted.
    ZoneScope scope(zone);
    ret = ZrtSecExportDeviceCertificate(file.text(), &length, isSign);
  }
  const bool written = WriteExport(ret, target->value().c_str(), file.data, length, handler);
  (void)ReplyBool(*msg, rspName, written);
  return 1;
}

uint32_t CMtSecManger::OnExportDeviceCertReq(CMtMsg* msg, uint32_t, uint32_t) {
  return ExportDeviceCert(msg, "CMtSecManger::OnExportDeviceCertReq", ev::Ev_MT_ExportDeviceCert_Rsp, kZoneDevice, 1);
}

// Reads the signing certificate of zone 2. The encryption handler below uses the same zone and
// differs only in the 0 for isSign.
uint32_t CMtSecManger::OnExportSignCertReq(CMtMsg* msg, uint32_t, uint32_t) {
  return ExportDeviceCert(msg, "CMtSecManger::OnExportSignCertReq", ev::Ev_MT_ExportSignCert_Rsp, kZoneDual, 1);
}

uint32_t CMtSecManger::OnExportEncCertReq(CMtMsg* msg, uint32_t, uint32_t) {
  return ExportDeviceCert(msg, "CMtSecManger::OnExportEncCertReq", ev::Ev_MT_ExportEncCert_Rsp, kZoneDual, 0);
}

uint32_t CMtSecManger::OnExportCACertByIDReq(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* id = msg->GetBody<mt::TBytes>(0);
  const auto* target = msg->GetBody<mt::TString>(1);
  if (id == nullptr || target == nullptr) return 0;
  static constexpr char kHandler[] = "CMtSecManger::OnExportCACertByIDReq";
  // Stays false for a refused id, which then goes straight to the negative reply without touching
  // the library or the target file.
  bool written = false;
  if (IdOk(id->value(), kHandler)) {
    TSecFileBuf file;
    auto length = static_cast<int32_t>(file.length);
    int32_t ret = ZrtSecGetCACertByID(reinterpret_cast<const uint8_t*>(id->value().data()), file.text(), &length);
    if (ret == 0 && length <= 0) {
      // The library finds no certificate of the id and says so by length 0
      // alone: that is a failed export, not an empty file.
      SEC_INFO("[%s] id=%s not in the CA store", kHandler, SecBytesToHexStr(id->value().data(), id->value().size()).c_str());
      ret = ZRTSEC_ERR_CERT_MISSING;
    }
    written = WriteExport(ret, target->value().c_str(), file.data, length, kHandler);
  }
  (void)ReplyBool(*msg, ev::Ev_MT_ExportCACertByID_Rsp, written);
  return 1;
}

// ---------------------------------------------------------------- certificate requests

uint32_t CMtSecManger::CreateCertRequest(CMtMsg* msg, bool sign) {
  // Serves both kinds of request. The sign flag selects zone 2 instead of zone 1, the key pair to
  // generate, the reply name and whether the result is kept as a self-test.
  const auto* req = msg->GetBody<mt::TMtSecCreateCertReq>(0);
  if (req == nullptr) return 0;
  const char* handler = sign ? "CMtSecManger::OnCreatetSignCertReq" : "CMtSecManger::OnCreatetDeviceCertReq";
  const char* rspName = sign ? ev::Ev_MT_CreateSignCert_Rsp : ev::Ev_MT_CreateDeviceCert_Rsp;
  SEC_INFO("[%s] %s", handler, DescribeRecord(*req, {.single_line = true}).c_str());
  TSecFileBuf file;
  TSecDistinctName subject{};
  MtDistinctNameToSec(req->name(), &subject);  // an absent name reads as empty
  auto length = static_cast<int32_t>(file.length);
  int32_t ret = 0;
  {
    ZoneScope zone(sign ? kZoneDual : kZoneDevice);
    // With the flag set a new key pair is made first; without it the request is built from the key
    // already in the zone.
    if (req->is_resetpwd()) {
      const int32_t gen = ZrtSecGenerateKeyPair(sign ? 2 : 1);
      // For the device certificate a failed generation is only logged and the request is still
      // tried; the signing branch below stops instead.
      if (!sign) {
        SEC_INFO("[CMtSecManger::OnCreatetDeviceCertReq] ZrtSecGenerateKeyPair nRet=%x", gen);
      } else {
        // Kept for OnGetKeyPairConsistencySelfTestReq, which answers with this value, and also
        // stored as the signing result in the data store.
        m_tKeyPairTest->set_value(gen);
        UpdateAllSelfTest(gen, 0, true, false);
        if (gen != 0) {
          MT_LOG_ERROR(kMdlMtSec, "[CMtSecManger::OnCreatetSignCertReq] ZrtSecGenerateKeyPair create error");
          // Back to zone 0 before the reply is posted; the scope's destructor then finds nothing
          // left to do.
          zone.Leave();
          CMtMsg rsp;
          rsp.SetMsgId(rspName);
          // On this path the reply carries the library's error code as a TS32, while the normal
          // reply under the same name carries a TBOOL32. Receivers have to tell them apart by
          // type.
          rsp.AddBody(*m_tKeyPairTest);
          return static_cast<uint32_t>(Reply(*msg, rsp));
        }
      }
    }
    // Runs while the zone is still selected, so that the request is made with that zone's key.
    ret = ZrtSecCreateCertificateRequest(&subject, file.text(), &length);
  }
  const bool written = WriteExport(ret, req->devicecert_filename().c_str(), file.data, length, handler);
  (void)ReplyBool(*msg, rspName, written);
  return 1;
}

uint32_t CMtSecManger::OnCreatetDeviceCertReq(CMtMsg* msg, uint32_t, uint32_t) { return CreateCertRequest(msg, false); }

uint32_t CMtSecManger::OnCreatetSignCertReq(CMtMsg* msg, uint32_t, uint32_t) { return CreateCertRequest(msg, true); }

// ---------------------------------------------------------------- queries, CA store

uint32_t CMtSecManger::OnQueryCACertInfoReq(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* id = msg->GetBody<mt::TBytes>(0);
  if (id == nullptr) return 0;
  // Starts from the empty record, so a refused id still gets a reply of the usual form.
  mt::TMtSecCertInfo info = ParsedInfo(nullptr, 0);
  if (IdOk(id->value(), "CMtSecManger::OnQueryCACertInfoReq")) {
    TSecFileBuf file;
    auto length = static_cast<int32_t>(file.length);
    if (ZrtSecGetCACertByID(reinterpret_cast<const uint8_t*>(id->value().data()), file.text(), &length) != 0)
      length = 0;
    // After a failed lookup the length is 0, and a buffer that does not parse gives the empty
    // record again. The requester sees no difference between an unknown id and an unreadable
    // certificate.
    info = ParsedInfo(file.data, length);
  }
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_QueryCACertInfo_Rsp);
  rsp.AddBody(info);
  (void)Reply(*msg, rsp);
  return 1;
}

uint32_t CMtSecManger::OnQueryDeviceCertInfoReq(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* kind = msg->GetBody<mt::TU32>(0);
  if (kind == nullptr) return 0;
  SEC_INFO("[CMtSecManger::OnQueryDeviceCertInfoReq] type=%u", kind->value());
  struct KindRow {
    uint32_t zone;
    int32_t isSign;
  };
  static constexpr KindRow kKinds[] = {{kZoneDevice, 1}, {kZoneDual, 1}, {kZoneDual, 0}};  // kinds 1, 2, 3
  TSecFileBuf file;
  int32_t length = 0;
  // The range is checked before the table is indexed. Kind 3 takes index 2, zone 2 with isSign 0,
  // the encryption certificate; kind 0 or 4 skips the export and is answered with the empty
  // record.
  if (kind->value() >= 1 && kind->value() <= 3) {
    const KindRow& row = kKinds[kind->value() - 1];
    length = static_cast<int32_t>(file.length);
    ZoneScope zone(row.zone);
    if (ZrtSecExportDeviceCertificate(file.text(), &length, row.isSign) != 0) length = 0;
  }
  const mt::TMtSecCertInfo info = ParsedInfo(file.data, length);
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_QueryDeviceCertInfo_Rsp);
  rsp.AddBody(info);
  // The kind is sent back as body 1, so the requester can match the answer to its question.
  rsp.AddBody(*kind);
  (void)Reply(*msg, rsp);
  return 1;
}

uint32_t CMtSecManger::OnGetCACertIDListReq(CMtMsg* msg, uint32_t, uint32_t) {
  uint8_t ids[kZrtSecMaxCaCerts][kMtSecCertIdLen] = {};
  int32_t count = 0;
  // A failed call and a negative count are both answered as an empty list.
  if (ZrtSecGetCACertIDList(ids, &count) != 0 || count < 0) count = 0;
  // Keeps the loop inside the array, whatever count the library reports.
  if (count > kZrtSecMaxCaCerts) count = kZrtSecMaxCaCerts;
  mt::TRpMtSecCaIDList list;
  for (int32_t i = 0; i < count; ++i) {
    list.add_cacert_id(std::string(reinterpret_cast<const char*>(ids[i]), kMtSecCertIdLen));
    SEC_INFO("[CMtSecManger::OnGetCACertIDListReq] byCertIDList[%d] = %s", i,
             SecBytesToHexStr(ids[i], kMtSecCertIdLen).c_str());
  }
  mt::TS32 number;
  // The number is the count after limiting, so it always agrees with the ids in the list.
  number.set_value(count);
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_GetCACertIDList_Rsp);
  rsp.AddBody(number);
  rsp.AddBody(list);
  (void)Reply(*msg, rsp);
  return 1;
}

uint32_t CMtSecManger::OnDeleteCACertByIDCmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* id = msg->GetBody<mt::TBytes>(0);
  if (id == nullptr) return 0;
  bool deleted = false;
  if (IdOk(id->value(), "CMtSecManger::OnDeleteCACertByIDCmd")) {
    const int32_t ret = ZrtSecDeleteCACertByID(reinterpret_cast<const uint8_t*>(id->value().data()));
    // Only a result of 0 is reported as deleted. A refused id leaves the flag false and never
    // reaches the library.
    deleted = ret == 0;
    SEC_INFO("[CMtSecManger::OnDeleteCACertByIDCmd] id=%s nRet=%x",
             SecBytesToHexStr(id->value().data(), id->value().size()).c_str(), ret);
  }
  (void)ReplyBool(*msg, ev::Ev_MT_DeleteCACertByID_Rsp, deleted);
  return 1;
}

// Adds the two built-in CA certificates to the store again. It reads no body and sends no reply or
// notification; the results go to the log only.
uint32_t CMtSecManger::OnResumeQuorCaCert_Cmd(CMtMsg*, uint32_t, uint32_t) {
  SEC_INFO("[CMtSecManger::OnResumeQuorCaCert_Cmd] ");
  struct CaRow {
    uint32_t sysFile;
    const char* text;
  };
  static constexpr CaRow kCas[] = {{kSysFileRsaCa, "[CMtSecManger::OnResumeQuorCaCert_Cmd] RAS nRes=%d"},
                                   {kSysFileSm2Ca, "[CMtSecManger::OnResumeQuorCaCert_Cmd] SM2 nRes=%d"}};
  for (const CaRow& ca : kCas) {
    char path[256] = {};
    // A certificate whose path or file is missing is skipped and the other one is still tried.
    if (MtGetSysFilePath(ca.sysFile, path, sizeof path, 0) != 1 || mtIsFileExist(path) != 1) continue;
    const int32_t res = OnSecAddCACert(path);
    mtLogInfo(kMtSecMangerSource, __LINE__, kMdlMtSec, ca.text, res);
  }
  return 1;
}

// ---------------------------------------------------------------- strong authentication

uint32_t CMtSecManger::OnGetDynPwdInfo_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* head = msg->GetBody<mt::TMtTerAuthMsg>(0);
  const auto* user = msg->GetBody<mt::TString>(1);
  const auto* password = msg->GetBody<mt::TBytes>(2);
  if (head == nullptr || user == nullptr || password == nullptr) return 0;
  static constexpr char kHandler[] = "CMtSecManger::OnGetDynPwdInfo_Req";
  TSecAuthMsg auth;
  // All checks come before the password is copied into the record, so the early return leaves no
  // copy of it here. Refused input is logged by the check itself and nothing is sent.
  if (!FillAuthHead(*head, 2, kHandler, &auth) || !FitsAuth(user->value(), kAuthNameMax, "user name", kHandler) ||
      !FitsAuth(password->value(), kAuthNameMax, "password", kHandler)) {
    return 1;
  }
  CopyAuth(auth.body.request.userName, user->value());
  CopyAuth(auth.body.request.password, password->value());
  mt::TBOOL32 busi;
  // The comparison and the flag together decide: 2 needs a successful read and a true value, so a
  // failed read gives 1.
  auth.body.request.authType = mtDscGetData("emMt_Rt_IsBusiSecMt", &busi) == 0 && busi.value() ? 2 : 1;
  std::string xml = BuildXml(auth, kMtSecAuthXmlSize);
  // The password is now in the document as well, so the record is wiped at once; the document and
  // the message body follow as soon as each has served.
  mtWipeBytes(&auth, sizeof auth);
  SEC_INFO("[CMtSecManger::OnGetDynPwdInfo_Req] user=%s", user->value().c_str());
  // The document contains the password in clear, so it is masked before it gets into the debug
  // log.
  MT_LOG_DEBUG(kMdlMtSec, "[CMtSecManger::OnGetDynPwdInfo_Req]=%s", MtSecMaskPasswordXml(TextOf(xml.data())).c_str());
  mt::TString body;
  body.set_value(xml);
  // The body holds its own copy by now, which is wiped after the broadcast below.
  mtWipeString(&xml);
  (void)Broadcast(ev::Ev_MT_GetDynPwdInfo_Rsp, {&body});
  mtWipeString(body.mutable_value());
  return 1;
}

// Builds a message of type 1, which the receiving side's OnParseSecInfo_Cmd turns into
// Ev_MT_PeerNeedAuth_Cmd.
uint32_t CMtSecManger::OnGetPeerAuthXML_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* head = msg->GetBody<mt::TMtTerAuthMsg>(0);
  const auto* cmd = msg->GetBody<mt::TMtTerAuthCmd>(1);
  if (head == nullptr || cmd == nullptr) return 0;
  static constexpr char kHandler[] = "CMtSecManger::OnGetPeerAuthXML_Req";
  TSecAuthMsg auth;
  if (!FillAuthHead(*head, 1, kHandler, &auth) ||
      !FitsAuth(cmd->auther_name(), kAuthNameMax, "auther name", kHandler) ||
      !FitsAuth(cmd->authee_name(), kAuthNameMax, "authee name", kHandler)) {
    return 1;
  }
  CopyAuth(auth.body.cmd.autherName, cmd->auther_name());
  CopyAuth(auth.body.cmd.autheeName, cmd->authee_name());
  mt::TString body;
  body.set_value(BuildXml(auth, kMtSecAuthXmlSize));
  (void)Broadcast(ev::Ev_MT_GetPeerAutXML_Rsp, {&body});
  return 1;
}

uint32_t CMtSecManger::OnGetCancelAuthXML_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* head = msg->GetBody<mt::TMtTerAuthMsg>(0);
  const auto* reason = msg->GetBody<mt::TU32>(1);
  if (head == nullptr || reason == nullptr) return 0;
  TSecAuthMsg auth;
  if (!FillAuthHead(*head, 5, "CMtSecManger::OnGetCancelAuthXML_Req", &auth)) return 1;
  // The reason is unsigned on the bus and signed in the record. 0xFFFFFFFF is stored as -1, and
  // OnParseSecInfo_Cmd converts it back to the same value.
  auth.body.cancel.cancelReason = static_cast<int32_t>(reason->value());
  mt::TString body;
  body.set_value(BuildXml(auth, kMtSecAuthXmlSize));
  (void)Broadcast(ev::Ev_MT_GetCancelAuthXml_Rsp, {&body});
  return 1;
}

// Takes a document received from the other side and acts on its type: 1 asks for authentication, 3
// brings a result that is passed on with an answer document, 4 is such an answer, 5 cancels.
uint32_t CMtSecManger::OnParseSecInfo_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* text = msg->GetBody<mt::TString>(0);
  if (text == nullptr) return 0;
  TSecAuthMsg auth;
  std::memset(&auth, 0, sizeof auth);
  const std::string xml(text->value().c_str());  // the document ends at its first zero
  const int32_t ret = zrtsec::ParseAuthMsgXml(xml.c_str(), &auth);
  // Drops whatever the parser filled in before it failed, so the log line shows type 0 and the
  // early return below has nothing left to wipe.
  if (ret != 0) std::memset(&auth, 0, sizeof auth);
  SEC_INFO("[CMtSecManger::OnParseSecInfo_Cmd] type=%d", auth.msgType);
  MT_LOG_DEBUG(kMdlMtSec, "[CMtSecManger::OnParseSecInfo_Cmd] %s", MtSecMaskPasswordXml(xml).c_str());
  if (ret != 0) {
    SEC_INFO("[CMtSecManger::OnParseSecInfo_Cmd] not a message of ours, nRet=%x; nothing done", ret);
    return 1;
  }
  switch (auth.msgType) {
    case 1: {
      mt::TMtTerAuthMsg head;
      head.set_is_authforcall(auth.isAuthForCall != 0 ? 1 : 0);
      head.set_callid(TextOf(auth.callId));
      mt::TMtTerAuthCmd cmd;
      cmd.set_auther_name(TextOf(auth.body.cmd.autherName));
      cmd.set_authee_name(TextOf(auth.body.cmd.autheeName));
      (void)Broadcast(ev::Ev_MT_PeerNeedAuth_Cmd, {&head, &cmd});
      break;
    }
    case 3: {
      // The answer is built in a fresh zeroed record, so only the call flag, the call id and the
      // result are taken over from the received one.
      TSecAuthMsg response;
      std::memset(&response, 0, sizeof response);
      response.isAuthForCall = auth.isAuthForCall;
      std::memcpy(response.callId, auth.callId, sizeof response.callId);
      // Type 3 is answered with type 4, and type 4 is not answered, so the exchange ends there.
      response.msgType = 4;
      response.body.result = auth.body.result;
      mt::TBOOL32 local;
      // False goes with a received type 3 and a third body holding the answer document; type 4
      // sends true and no document.
      local.set_value(false);
      mt::TBOOL32 passed;
      passed.set_value(auth.body.result.authResult != 0);
      mt::TString doc;
      // Result documents get the larger area of 4097 bytes instead of 1025.
      doc.set_value(BuildXml(response, kMtSecAuthResultXmlSize));
      (void)Broadcast(ev::Ev_MT_ParseSecInfoResult_Ntf, {&local, &passed, &doc});
      break;
    }
    case 4: {
      mt::TBOOL32 local;
      local.set_value(true);
      mt::TBOOL32 passed;
      passed.set_value(auth.body.result.authResult != 0);
      (void)Broadcast(ev::Ev_MT_ParseSecInfoResult_Ntf, {&local, &passed});
      break;
    }
    case 5: {
      SEC_INFO("[CMtSecManger::OnParseSecInfo_Cmd] TSecAuthCancelMsg.cancelReason=%d", auth.body.cancel.cancelReason);
      mt::TU32 reason;
      reason.set_value(static_cast<uint32_t>(auth.body.cancel.cancelReason));
      (void)Broadcast(ev::Ev_MT_PeerCancelAuth_Ntf, {&reason});
      break;
    }
    default:  // 2 (a request) and anything else: nothing
      break;
  }
  // Every case leaves by break and not by return, so this wipe is always reached. A parsed request
  // of type 2 may have put a password into the record.
  mtWipeBytes(&auth, sizeof auth);
  return 1;
}

// ---------------------------------------------------------------- self-tests

uint32_t CMtSecManger::OnSecbizTest_Req(CMtMsg* msg, uint32_t, uint32_t) {
  SEC_INFO("[CMtSecManger::OnSecbizTest_Req]...");
  // The library's test is its SM1 known-answer test: where the TLS library
  // offers no SM1 it fails, and the reply says so.
  const int32_t ret = ZrtSecAlgorithmSelfTest(0x100);
  mtPrintf("[CMtSecManger::OnSecbizTest_Req]secbiz test result %d\n", ret);
  (void)ReplyBool(*msg, ev::Ev_MT_SecbizTestResult_Rsp, ret == 0);
  return 1;
}

// Runs the four algorithm tests and the random number test, keeps the results, merges them into
// the stored record and broadcasts them.
uint32_t CMtSecManger::OnGmAndRandomNumSelfTestCmd(CMtMsg*, uint32_t, uint32_t) {
  struct GmRow {
    mt::EmEncryptArithmetic alg;
    uint32_t test;
  };
  static constexpr GmRow kGmTests[] = {
      {mt::emSM1, 0x100}, {mt::emSM2, 0x20100}, {mt::emSM3, 1}, {mt::emSM4, 0x400}};
  mt::TGmAndRandomNumTest result;
  for (const GmRow& row : kGmTests) {
    mt::TGmTestResult* entry = result.add_gmtest_result();
    // Each test gets its own entry with the library's code. A failure does not stop the later
    // tests, so the list always has four entries in table order.
    entry->set_emencrypt(row.alg);
    entry->set_errorcode(ZrtSecAlgorithmSelfTest(row.test));
  }
  result.set_randomnumtestresult(ZrtSecRandomSelfTest());
  // The kept copy answers later queries; it is replaced as a whole, so entries of an earlier run
  // do not add up.
  m_tGmAndRandomNumTest->Clear();
  m_tGmAndRandomNumTest->CopyFrom(result);
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_GmAndRandomNumSelfTest_Ntf);
  ntf.AddBody(*m_tGmAndRandomNumTest);
  mt::TAllSelfTestResult stored;
  // Read before it is changed, so the signing and encryption certificate results already in the
  // store are kept.
  if (mtDscGetData("emMt_Rt_AllSelfTestInfo", &stored) == 0) *m_tAllSelfTestResult = stored;
  m_tAllSelfTestResult->mutable_gmtest_result()->CopyFrom(m_tGmAndRandomNumTest->gmtest_result());
  m_tAllSelfTestResult->set_randomnumtestresult(m_tGmAndRandomNumTest->randomnumtestresult());
  if (mtDscSetData("emMt_Rt_AllSelfTestInfo", m_tAllSelfTestResult.get()) != 0)
    MT_LOG_WARN(kMdlMtSec, "[CMtSecManger::OnGmAndRandomNumSelfTestCmd] emMt_Rt_AllSelfTestInfo not written");
  SEC_INFO("[CMtSecManger::OnGmAndRandomNumSelfTestCmd] %s",
           DescribeRecord(*m_tGmAndRandomNumTest, {.single_line = true}).c_str());
  // Posted after the store has been written, so a listener that then reads the data store finds
  // the new results if that write succeeded.
  return static_cast<uint32_t>(PostMsgToDispatch(ntf));
}

// Runs no test, but answers with the results of the last run. Before the first run after a start
// that is the record emptied by Init.
uint32_t CMtSecManger::OnGetGmAndRandomNumSelfTestReq(CMtMsg* msg, uint32_t, uint32_t) {
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_GetGmAndRandomNumSelfTest_Rsp);
  rsp.AddBody(*m_tGmAndRandomNumTest);
  return static_cast<uint32_t>(Reply(*msg, rsp));
}

uint32_t CMtSecManger::OnKeyPairConsistencySelfTestCmd(CMtMsg*, uint32_t, uint32_t) { return 1; }

// The value comes from the last key generation for a signing certificate request, or is the 0 set
// by Init if there was none since the start.
uint32_t CMtSecManger::OnGetKeyPairConsistencySelfTestReq(CMtMsg* msg, uint32_t, uint32_t) {
  SEC_INFO("[CMtSecManger::OnGetKeyPairConsistencySelfTestReq] m_dwKeyPairTest=%d", m_tKeyPairTest->value());
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_GetKeyPairConsistencySelfTest_Rsp);
  rsp.AddBody(*m_tKeyPairTest);
  // Passes on the outcome of the post, so the handler's result is 0 when the reply could not be
  // sent.
  return static_cast<uint32_t>(Reply(*msg, rsp));
}
