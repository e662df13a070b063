// The security service's manager: its one object, the start-up sequence,
// the posts to the bus and to itself, the file functions the handlers share,
// the SIP security configuration, the instance, and the record conversions.

#include "mtsecmanger.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtsec_settings.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zur/post.h"

// Brings the security service up and down and carries its outgoing messages. The instance forwards
// its entries to one manager object, whose start-up reads the settings, initialises the library,
// deals with the secure key on a business-security terminal, sets the certificate configuration
// and only then registers routes and subscribes. Posts to the bus encode into one static buffer
// and so belong to the mtsec task; posts to the service itself use a buffer on the stack. File
// helpers, record conversions and the masking of passwords in logged XML are shared with the
// handlers.
#define SEC_INFO(...) mtLogInfo(kMtSecMangerSource, __LINE__, kMdlMtSec, __VA_ARGS__)

namespace {

constexpr uint32_t kSecPathBufSize = 256;
constexpr uint32_t kSelfBufSize = 4096;

// System files of the certificate configuration.
constexpr uint32_t kSysFileCaList = 12;
// The CA list and this device pair are filled in on every terminal; files 15 to 18 only with
// business security, see FillAndSetCertConfig.
constexpr uint32_t kSysFileDeviceCert = 13;
constexpr uint32_t kSysFileDeviceKey = 14;
constexpr uint32_t kSysFileSignCert = 15;
constexpr uint32_t kSysFileSignKey = 16;
constexpr uint32_t kSysFileEncCert = 17;
constexpr uint32_t kSysFileEncKey = 18;

// The encode buffer of every bus post (the mtsec task only).
uint8_t g_abySecPostBuf[kMtMsgMaxLen];

// The PIN warning is given once per process.
std::atomic<bool> g_bPinWarned{false};

// A system file's path into a 128-byte field, cut at 127 characters.
void FillPath(uint32_t sysFile, char (&field)[128]) {
  // Zeroed first, so a lookup that writes nothing leaves the field an empty string.
  char path[kSecPathBufSize] = {};
  (void)MtGetSysFilePath(sysFile, path, sizeof path, 0);
  // strncpy writes no terminator once the path has 127 or more characters, so the line below sets
  // it; a shorter path is padded with zeros.
  std::strncpy(field, path, sizeof field - 1);
  field[sizeof field - 1] = '\0';
}

// A failed read counts as false. A caller that must tell "false" from "not readable" passes ret
// and gets the data store's code.
bool ReadBool(const char* key, int* ret = nullptr) {
  mt::TBOOL32 value;
  const int r = mtDscGetData(key, &value);
  if (ret != nullptr) *ret = r;
  return r == 0 && value.value();
}

}  // namespace

// ---------------------------------------------------------------- the object

CMtSecManger::CMtSecManger()
    : m_tKeyPairTest(std::make_unique<mt::TS32>()),
      m_tGmAndRandomNumTest(std::make_unique<mt::TGmAndRandomNumTest>()),
      m_tAllSelfTestResult(std::make_unique<mt::TAllSelfTestResult>()) {}

// Defined here and not in the header, because the unique_ptr members need the complete message
// types to delete them and the header only declares those types.
CMtSecManger::~CMtSecManger() = default;

CMtSecManger* CMtSecManger::GetInstance() {
  // First use is on the mtsec task; never deleted (its records live as long
  // as the process).
  static CMtSecManger* const manager = new CMtSecManger();
  return manager;
}

// A false from InitLibrary ends the start-up before any route or subscription exists, so the bus
// is never asked for the service's messages and Serving() stays false.
void CMtSecManger::Init() {
  m_bServing = false;
  int dscRet = 0;
  const bool busiSec = ReadBool("emMt_Rt_IsBusiSecMt", &dscRet);
  SEC_INFO("[CMtSecManger::Init] mtDscGetData emMt_Rt_IsBusiSecMt nRet=%d ", dscRet);
  if (!InitLibrary(busiSec)) return;
  // Routes come before the subscription, so a handler is in place for every name by the time the
  // bus is asked to deliver it.
  RegMsgHandlers();
  SubscribeMsg();
  m_tKeyPairTest->Clear();
  m_tKeyPairTest->set_value(0);  // present: a query before any generation answers 0
  m_tGmAndRandomNumTest->Clear();
  m_tAllSelfTestResult->Clear();
  m_bServing = true;
}

// Returns false when the library or the secure key cannot be brought up. A failed certificate
// configuration is only logged: the service still starts, and a later successful import hands the
// configuration to the library again.
bool CMtSecManger::InitLibrary(bool busiSec) {
  TMtSecSettings settings = MtSecReadSettings(MtSecConfDir());
  // The exchange comes last in the condition, so the once-only flag is used up only when a PIN is
  // really missing on a business-security terminal.
  if (busiSec && (settings.userPin.empty() || settings.adminPin.empty()) && !g_bPinWarned.exchange(true)) {
    MT_LOG_WARN(kMdlMtSec,
                "[CMtSecManger::Init] secure key PIN not set (MTSTACK_SEC_USER_PIN, MTSTACK_SEC_ADMIN_PIN): the key "
                "stays closed");
  }
  // The order matters: the settings are applied, the device key is copied out because it is needed
  // further down, and then the record is wiped. The copy is wiped by the guard below on every
  // return path.
  MtSecApplySettings(settings);
  std::string authKey = settings.deviceAuthKey;
  MtSecWipeSettings(&settings);
  struct WipeOnReturn {
    std::string* text;
    ~WipeOnReturn() { mtWipeString(text); }
  } wipeKey{&authKey};

  int32_t ret = ZrtSecBizTerminalInit();
  if (ret != 0) {
    MT_LOG_ERROR(kMdlMtSec, "[CMtSecManger::Init]ZrtSecBizTerminalInit failed, nRet=%x", ret);
    return false;
  }
  // Without business security no secure key is opened; the CA list and the device certificate and
  // key are all that is configured.
  if (!busiSec) {
    ret = FillAndSetCertConfig(false);
    SEC_INFO("[CMtSecManger::Init]ZrtSecSetCertConfig2 nRet=%x", ret);
    return true;
  }
  SEC_INFO("[CMtSecManger::Init]ZrtSecBizInit sucess!");
  // A manufacturing test initialises the secure key with the device key from the settings; in
  // normal running the existing key is opened instead. Either step must succeed before
  // certificates are configured.
  if (ReadBool("emHD_Rt_IsMfgTest")) {
    int loadRet = 0;
    const bool loadMode = ReadBool("emHD_Rt_IsMfgTestLoad", &loadRet);
    if (authKey.size() != kMtSecDeviceAuthKeyLen) {
      // No built-in key: without the setting the initialisation is not tried.
      MT_LOG_WARN(kMdlMtSec, "[CMtSecManger::Init] MTSTACK_SEC_DEVICE_AUTH_KEY not set: no secure key initialisation");
      ret = ZRTSEC_ERR_PARAM;
    } else {
      // Reached only with a key of exactly kMtSecDeviceAuthKeyLen characters. The load flag from
      // the data store is passed as 1 or 0, and an unreadable flag counts as 0.
      ret = ZrtSecInitSecureKey(authKey.c_str(), loadMode ? 1 : 0, 0);
    }
    SEC_INFO("[CMtSecManger::Init] MfgTest ZrtSecInitSecureKey, bLoadMode=%d, nRetDsc=%d,nRet=%x", loadMode ? 1 : 0,
             loadRet, ret);
    if (ret != 0) return false;
  } else {
    ret = ZrtSecOpenSecureKey();
    if (ret != 0) {
      MT_LOG_ERROR(kMdlMtSec, "[CMtSecManger::Init]ZrtSecOpenSecureKey failed, nRet=%x", ret);
      return false;
    }
  }
  ret = FillAndSetCertConfig(true);
  SEC_INFO("[CMtSecManger::Init]ZrtSecSetCertConfig ret=%x!", ret);
  return true;
}

// The filled record stays in m_tCertConfig because ImportFromFile passes the same record to the
// library again after each successful import.
int32_t CMtSecManger::FillAndSetCertConfig(bool busiSec) {
  // Clearing first keeps the four signing and encryption paths empty on a terminal without
  // business security, and removes the paths of an earlier start.
  std::memset(&m_tCertConfig, 0, sizeof m_tCertConfig);
  FillPath(kSysFileCaList, m_tCertConfig.tls_ca_file);
  FillPath(kSysFileDeviceCert, m_tCertConfig.tls_cert_file);
  FillPath(kSysFileDeviceKey, m_tCertConfig.tls_private_key_file);
  if (busiSec) {
    FillPath(kSysFileSignCert, m_tCertConfig.tls_sign_cert_file);
    FillPath(kSysFileSignKey, m_tCertConfig.tls_sign_private_key_file);
    FillPath(kSysFileEncCert, m_tCertConfig.tls_enc_cert_file);
    FillPath(kSysFileEncKey, m_tCertConfig.tls_enc_private_key_file);
  }
  return ZrtSecSetCertConfig(&m_tCertConfig);
}

void CMtSecManger::Exit() {
  (void)ZrtSecBizFinish();
  // After this no route is left, so a restart whose Init stops early does not go on answering with
  // the old handlers.
  ClearMsgHandlers();
  m_bServing = false;
}

// ---------------------------------------------------------------- posts

int CMtSecManger::PostMsgToDispatch(const CMtMsg& msg) {
  // The buffer is shared by every post to the bus, so two tasks must not be in here together. It
  // is zeroed so that nothing of the previous message remains behind a shorter one.
  std::memset(g_abySecPostBuf, 0, sizeof g_abySecPostBuf);
  // Goes in as the capacity of the buffer and comes back from Encode as the size of the message,
  // which is what gets posted.
  uint16_t length = static_cast<uint16_t>(kMtMsgMaxLen);
  if (!msg.Encode(g_abySecPostBuf, length)) {
    MT_LOG_ERROR(kMdlMtSec, "[Mtsec PostMsgToDispatch] msg encode failed, msg=%s", msg.GetMsgId().c_str());
    return 0;
  }
  const int res = ZurPost(MT_DISPATCH_IID, EV_MTMSG, g_abySecPostBuf, length, MtGetKernelNodeId(), kMtSecInsId, 0,
                          MT_POST_TIMEOUT_MS);
  if (res != 0) {
    MT_LOG_ERROR(kMdlMtSec, "[Mtsec PostMsgToDispatch] zurpost failed, msg=%s,res=%d", msg.GetMsgId().c_str(), res);
    return 0;
  }
  // Some handlers return this 1 or 0 as their own result, for example
  // OnGetGmAndRandomNumSelfTestReq.
  return 1;
}

// Uses its own stack buffer rather than the static one, since debug commands may call it from any
// task while the mtsec task is posting.
void CMtSecManger::PostMsgToSelf(const CMtMsg& msg) {
  uint8_t buf[kSelfBufSize] = {};
  // A message that does not encode into these 4096 bytes is dropped with a console line; the
  // caller gets no result.
  uint16_t length = kSelfBufSize;
  if (!msg.Encode(buf, length)) {
    mtPrintf("[PostMsgToSelf] Encode failed\xEF\xBC\x81\n");
    return;
  }
  if (ZurPost(kMtSecInsId, EV_MTMSG, buf, length, 0, kMtSecSelfSrcId, 0, MT_POST_TIMEOUT_MS) != 0) {
    mtPrintf("[PostMsgToSelf] ZurPost failed\xEF\xBC\x81\n");
  }
  mtWipeBytes(buf, sizeof buf);  // a password of mtsecimportPFXcrt
}

// ---------------------------------------------------------------- files

int CMtSecManger::WriteContentToFile(const char* path, const void* data, uint32_t length) {
  if (path == nullptr || data == nullptr) return 0;
  // Opening with "wb" empties an existing file, so a length of 0 leaves an empty file behind and
  // not the old content.
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return 0;
  (void)std::fwrite(data, 1, length, f);
  std::fclose(f);
  return 1;
}

void CMtSecManger::ReadContentFromFile(const char* path, void* buffer, uint32_t* length) {
  if (path == nullptr || buffer == nullptr || length == nullptr) return;
  // No terminator is added and a longer file is cut at *length bytes. Callers that need text
  // supply a buffer with a spare zero byte, as TSecFileBuf does.
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    MT_LOG_ERROR(kMdlMtSec, "fopen pchSecFile=%s failed", path);
    return;
  }
  *length = static_cast<uint32_t>(std::fread(buffer, 1, *length, f));
  std::fclose(f);
}

// ---------------------------------------------------------------- SIP settings

void CMtSecManger::SetSipSecureCfg(uint32_t connectType, uint32_t encType, uint32_t strongAuth) {
  mt::TU32 connect;
  connect.set_value(connectType);
  // The three values are written one by one. A write that fails is logged and the others are still
  // made, so the stored configuration can be a mix of old and new.
  if (mtDscSetData("emMt_Cfg_SipConnection", &connect) != 0)
    MT_LOG_WARN(kMdlMtSec, "[CMtSecManger::SetSipSecureCfg] emMt_Cfg_SipConnection not written");
  // TMTEncryptType's only field has TU32's number and wire type.
  mt::TU32 enc;
  enc.set_value(encType);
  if (mtDscSetData("emMt_Cfg_EncryptType", &enc) != 0)
    MT_LOG_WARN(kMdlMtSec, "[CMtSecManger::SetSipSecureCfg] emMt_Cfg_EncryptType not written");
  mt::TBOOL32 strong;
  // Any non-zero argument turns strong authentication on.
  strong.set_value(strongAuth != 0);
  if (mtDscSetData("emMt_Cfg_TEnableStrongAut", &strong) != 0)
    MT_LOG_WARN(kMdlMtSec, "[CMtSecManger::SetSipSecureCfg] emMt_Cfg_TEnableStrongAut not written");
}

// ---------------------------------------------------------------- instance

uint32_t CMtSecIns::InsInit(uint32_t /*initParam*/) {
  // The result is 1 even when Init stopped early; Serving() tells whether the start-up was
  // completed.
  CMtSecManger::GetInstance()->Init();
  return 1;
}

void CMtSecIns::InsExit() { CMtSecManger::GetInstance()->Exit(); }

uint32_t CMtSecIns::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  return CMtSecManger::GetInstance()->HandleMsg(msg, srcId, srcNode);
}

// ---------------------------------------------------------------- conversions

namespace {

// Keeps at most 63 bytes and always terminates: a name of 70 bytes loses its last 7.
void CopyField(char (&field)[64], const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), sizeof field - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The first six names only: never the serial number or the e-mail address.
void SecDistinctNameToMt(const TSecDistinctName& in, mt::TMtSecCertDistinctName* out) {
  const auto text = [](const char (&field)[64]) { return std::string(field, strnlen(field, sizeof field)); };
  out->set_country_name(text(in.country_name));
  out->set_state_or_province_name(text(in.state_or_province_name));
  out->set_locality_name(text(in.locality_name));
  out->set_organization_name(text(in.organization_name));
  out->set_organization_unit_name(text(in.organization_unit_name));
  out->set_common_name(text(in.common_name));
}

// The length is bounded by N, so a field filled to its last byte without a zero is still read only
// within its array.
template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace

void MtDistinctNameToSec(const mt::TMtSecCertDistinctName& in, TSecDistinctName* out) {
  // Clears the whole record, so no byte behind a short name is left undefined when the library
  // receives it.
  std::memset(out, 0, sizeof *out);
  CopyField(out->country_name, in.country_name());
  CopyField(out->state_or_province_name, in.state_or_province_name());
  CopyField(out->locality_name, in.locality_name());
  CopyField(out->organization_name, in.organization_name());
  CopyField(out->organization_unit_name, in.organization_unit_name());
  CopyField(out->common_name, in.common_name());
  CopyField(out->serial_number, in.serial_number());
  CopyField(out->email_address, in.email_address());
}

// Clears the target first, so a record may be reused. A zeroed input, as ParsedInfo passes for a
// certificate that does not parse, gives empty texts and a fingerprint of zero bytes.
void SecCertInfoToMt(const TSecCertInfo& in, mt::TMtSecCertInfo* out) {
  out->Clear();
  out->set_version(in.version);
  out->set_serial_number(Text(in.serial_number));
  out->set_sign_alg(Text(in.sign_alg));
  SecDistinctNameToMt(in.issuer, out->mutable_issuer_info());
  out->mutable_validity()->set_nottime_before(Text(in.not_before));
  out->mutable_validity()->set_nottime_after(Text(in.not_after));
  SecDistinctNameToMt(in.subject, out->mutable_subject_info());
  out->set_pubkey_alg(Text(in.pubkey_alg));
  // Copied at its full array size and not up to the first zero, because a digest is binary and may
  // contain zero bytes.
  out->set_finger_print(std::string(reinterpret_cast<const char*>(in.fingerprint), sizeof in.fingerprint));
  out->set_format(in.format);
}

std::string SecBytesToHexStr(const void* bytes, size_t length) {
  static const char kDigits[] = "0123456789ABCDEF";
  const auto* p = static_cast<const uint8_t*>(bytes);
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    // High half first: 0xA7 gives index 10, "A", then index 7, "7".
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

// Copies the text piece by piece and puts "***" in place of each password. For example
// <Password>abc</Password> becomes <Password>***</Password>. The real length is hidden too, since
// the stars are always three.
std::string MtSecMaskPasswordXml(std::string_view xml) {
  static constexpr std::string_view kOpen = "<Password";
  static constexpr std::string_view kCdata = "<![CDATA[";
  static constexpr std::string_view kCdataEnd = "]]>";
  std::string out;
  out.reserve(xml.size());
  size_t pos = 0;
  while (true) {
    const size_t tag = xml.find(kOpen, pos);
    if (tag == std::string_view::npos) break;
    const size_t after = tag + kOpen.size();
    // Only the element itself (<Password> or <Password attr=...>), not a
    // longer name such as <PasswordHint>.
    if (after >= xml.size() || (xml[after] != '>' && xml[after] != ' ' && xml[after] != '\t' && xml[after] != '/')) {
      // Copies up to and including the matched "<Password" and searches on behind it, so
      // <PasswordHint> comes out unchanged.
      out.append(xml.substr(pos, after - pos));
      pos = after;
      continue;
    }
    const size_t close = xml.find('>', after);
    if (close == std::string_view::npos) break;
    size_t body = close + 1;
    // Blanks between the tag and the CDATA section are skipped, so that a section on the next line
    // is still recognised; they are kept in the output.
    while (body < xml.size() && (xml[body] == ' ' || xml[body] == '\n' || xml[body] == '\r' || xml[body] == '\t'))
      ++body;
    if (xml.substr(body, kCdata.size()) != kCdata) {
      // Not a CDATA body: the text up to the end tag is masked all the same.
      const size_t end = xml.find("</Password", close);
      out.append(xml.substr(pos, close + 1 - pos));
      out.append("***");
      // With no end tag there is no telling where the password stops, so the rest of the text is
      // dropped.
      if (end == std::string_view::npos) return out;
      pos = end;
      continue;
    }
    const size_t contentStart = body + kCdata.size();
    const size_t contentEnd = xml.find(kCdataEnd, contentStart);
    out.append(xml.substr(pos, contentStart - pos));
    out.append("***");
    if (contentEnd == std::string_view::npos) return out;  // an unterminated section hides the rest
    // Continues at "]]>", which the next round copies. The end tag behind it does not match the
    // search text because of its slash.
    pos = contentEnd;
  }
  out.append(xml.substr(pos));
  return out;
}
