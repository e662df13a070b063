// Registrations. Client role: register_req with its digest (or token) answer
// to a challenge, refreshes, unregister_req, and the receive dispatcher of
// register_rsp and unregister_rsp. Registrar role: records for new
// registrations, the take-up of digest and token answers, register_rsp with
// the issued challenge, unregister_rsp, and the check of a digest answer.

#include "register.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "adapter_state.h"
#include "body_codec.h"
#include "codec_text.h"
#include "rtc_digest.h"
#include "rtc_log.h"
#include "transport.h"
#include "transport_server.h"
#include "wire_enum.h"
#include "zur/os.h"

namespace {

// A challenge that repeats with "stale" and a fresh nonce is answered again,
// at most this many times in a row; past that the server is looping.
constexpr int kRegMaxStaleAnswers = 3;

// The array length is deduced from dst, so the copy is cut to the real size of the field and ends
// in a zero byte. Passing a pointer instead of an array does not compile. A null source gives an
// empty text.
template <size_t N>
void RegCopyText(char (&dst)[N], const char* src) {
  std::snprintf(dst, N, "%s", src == nullptr ? "" : src);
}

// A regaddr that a connection may have been opened from: IPv4 other than
// 0.0.0.0 and 255.255.255.255, or IPv6 with any non-zero byte.
bool RegAddrIsReal(const tagPFC_IPADDR& addr) {
  // OnRegisterReqMsg asks this before it deletes a transport over a changed address. IPv4 uses
  // only the first 4 bytes of abyAddr, so the rest is not looked at; any other family counts as
  // not real.
  static constexpr uint8_t kZero[16] = {};
  static constexpr uint8_t kBroadcast[4] = {0xff, 0xff, 0xff, 0xff};
  if (addr.nFamily == kRtcAddrFamilyV4)
    return std::memcmp(addr.abyAddr, kZero, 4) != 0 && std::memcmp(addr.abyAddr, kBroadcast, 4) != 0;
  if (addr.nFamily == kRtcAddrFamilyV6) return std::memcmp(addr.abyAddr, kZero, 16) != 0;
  return false;
}

// Reads host and port texts into an address: IPv4 when the host parses as
// one, else IPv6, else the address is left as it was.
bool RegAddrFromText(const std::string& host, const std::string& port, tagPFC_IPADDR& addr) {
  if (host.empty()) return false;
  // Parsed into a local, so that a failure leaves addr as it was. On success the whole address is
  // replaced, not just the host and port.
  tagPFC_IPADDR parsed{};
  if (ZurInetPton(AF_INET, host.c_str(), parsed.abyAddr) == 1) {
    parsed.nFamily = kRtcAddrFamilyV4;
  } else if (ZurInetPton(AF_INET6, host.c_str(), parsed.abyAddr) == 1) {
    parsed.nFamily = kRtcAddrFamilyV6;
  } else {
    return false;
  }
  char* end = nullptr;
  const unsigned long value = std::strtoul(port.c_str(), &end, 10);
  // A bad port does not fail the call: an empty text, "80a" or "70000" gives port 0 and the host
  // is still taken.
  parsed.wPort = (!port.empty() && end != nullptr && *end == '\0' && value <= 0xffff) ? static_cast<uint16_t>(value) : 0;
  addr = parsed;
  return true;
}

// The bytes are overwritten before clear(), which only resets the length and would leave the
// secret in the buffer.
void RegCleanse(std::string& secret) {
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

// The first register_req of a record: the request becomes the register copy.
void RegTakeRequest(CRtcRegister& reg, const TRtcRegReq& request) {
  // Runs while the record is idle. The credential goes to the part of the copy that fits the
  // scheme, where RegAnswerChallenge or the body builder finds it once a challenge arrives.
  TRtcRegReqExt& copy = reg.m_tRegReq;
  copy.m_tReq = request;
  if (request.m_emScheme == emRtcAuthSchemeDigest) {
    copy.m_tDigest.m_strUserName = request.m_achUserId;
    copy.m_tDigest.m_achPassword = request.m_achCredential;
  } else if (request.m_emScheme == emRtcAuthSchemeToken) {
    copy.m_tToken.m_strUserId = request.m_achUserId;
    copy.m_tToken.m_strToken = request.m_achCredential;
  }
  // The map key is taken from RegGuid after the copy, so both hold the same, possibly shortened,
  // text. Clear looks the entry up by RegGuid and would miss it if the two differed.
  RegCopyText(reg.RegGuid, request.m_achCallId);
  g_tRtcAdapter.g_mapReg[reg.RegGuid] = reg.hReg;
}

// Fills the register copy's digest answer from a received challenge.
void RegAnswerChallenge(CRtcRegister& reg, const TRtcAuthChallenge& challenge, const std::string& uri) {
  // User name and password are already in place from RegTakeRequest; only the values of the
  // challenge and the uri are filled in here.
  TRtcDigestAuth& d = reg.m_tRegReq.m_tDigest;
  d.m_strRealm = challenge.m_achRealm;
  d.m_strNonce = challenge.m_achNonce;
  d.m_strOpaque = challenge.m_achOpaque;
  d.m_strQop = challenge.m_achQop;
  d.m_strAlgorithm = RtcEnumToText(static_cast<EmRtcHashAlg>(challenge.m_emAlgorithm));
  d.m_strUri = uri;
  // Without qop the digest uses neither cnonce nor count, and rtc_auth_create_digest leaves both
  // out of its input. With qop, each answer gets a fresh cnonce, so its count is 1.
  if (!d.m_strQop.empty()) {
    d.m_strCnonce = RtcRandomHex(32);
    d.m_strNc = "00000001";
  }
  // The 1 says that the password is plain text. The method text enters the hash, so it has to
  // equal the one RtcRegAuthVerify passes, or the two sides get different responses.
  if (rtc_auth_create_digest(d.m_strResponse, d, 1, "register_req") != 0) {
    RtcLog(LOG_EXP, "[ProcessingRegMsg] digest answer could not be computed, hReg = %d\n", reg.hReg);
  }
}

// register_rsp, client role.
int RegOnRegisterRsp(CRtcRegister& reg, const char* text, uint32_t length, const TMsgHeader& header) {
  const int hReg = reg.hReg;
  // A late answer to an earlier register_req must not turn a record that is being unregistered
  // back into a registered one.
  if (reg.emState == emRtcRegUnregistering) {
    RtcLog(LOG_EXP, "[ProcessingRegMsg] hReg = %d has unreg\n", hReg);
    return 0;
  }
  // These defaults have to be in place before RtcParseBody fills the record: MD5, qop "auth", the
  // digest scheme, and the name and address from the From header.
  TRtcRegRsp rsp{};
  rsp.m_tChallenge.m_emAlgorithm = emRtcHashMd5;
  RegCopyText(rsp.m_tChallenge.m_achQop, "auth");
  rsp.m_tChallenge.m_byScheme = emRtcAuthSchemeDigest;
  RegCopyText(rsp.m_achCallId, header.m_strGuid.c_str());
  std::string user, host, port;
  RtcParseAddr(header.m_strFrom, user, host, port);
  if (!user.empty()) {
    RegCopyText(rsp.m_achRegName, user.c_str());
    rsp.m_wRegNameNum = 1;
  }
  if (RegAddrFromText(host, port, rsp.m_tRegAddr)) rsp.m_wRegAddrNum = 1;
  // A malformed body changes no state, so the record goes on waiting for a usable answer.
  if (!RtcParseBody(std::string_view(text, length), rsp)) {
    RtcLog(LOG_EXP, "[ProcessingRegMsg] register_rsp body is malformed, dropped, hReg = %d\n", hReg);
    return -1;
  }

  if (rsp.m_emResult == emRtcAuthSuccess) {
    reg.emState = emRtcRegRegistered;
    // With the nonce and the count forgotten, a challenge to a later refresh is treated as a new
    // one.
    reg.m_strAnsweredNonce.clear();
    reg.m_nStaleAnswers = 0;
    NotifyRegisterMsg(hReg, emRtcRegisterRsp, &rsp, sizeof(rsp));
    return 0;
  }
  RtcLog(LOG_EXP, "[ProcessingRegMsg] h_register_rsp: reg result is not success, m_emResult = %d(%s)\n",
         rsp.m_emResult, RtcEnumToText(static_cast<EmRtcAuthResult>(rsp.m_emResult)));

  if (rsp.m_emResult == emRtcAuthNeedAuth) {
    // One answer per challenge: a server that challenges the answer again
    // refused it, unless it says the nonce went stale (and sends a new one).
    const bool answered = reg.emState == emRtcRegChallenged;
    // Three conditions together: the server calls the nonce stale, the nonce differs from the one
    // answered last, and the limit is not yet reached.
    const bool stale_retry = rsp.m_tChallenge.m_bStale != 0 &&
                             reg.m_strAnsweredNonce != rsp.m_tChallenge.m_achNonce &&
                             reg.m_nStaleAnswers < kRegMaxStaleAnswers;
    if (!answered || stale_retry) {
      // The first answer sets the count to 0 and each stale one raises it. With a limit of 3,
      // stale challenges are answered at counts 0, 1 and 2; the next one finds 3 and fails, after
      // four answers in all.
      reg.m_nStaleAnswers = answered ? reg.m_nStaleAnswers + 1 : 0;
      TRtcRegReqExt& copy = reg.m_tRegReq;
      copy.m_nAuthFlag = 1;
      // Only a digest depends on the challenge. A token was stored with the first request and goes
      // out as it is.
      if (copy.m_tReq.m_emScheme == emRtcAuthSchemeDigest) {
        RegAnswerChallenge(reg, rsp.m_tChallenge, RtcAddrText(copy.m_tReq.m_tServerAddr));
      }
      // Kept for the comparison above: a server that sends the same nonce again has refused the
      // answer, even if it says stale.
      reg.m_strAnsweredNonce = rsp.m_tChallenge.m_achNonce;
      TMsgHeader out;
      out.m_strMsgId = "register_req";
      out.m_strGuid = copy.m_tReq.m_achCallId;
      out.m_strFrom = RtcRegAddrText(copy.m_tReq.m_achRegName, copy.m_tReq.m_tRegAddr);
      out.m_strTo = RtcRegAddrText(copy.m_tReq.m_achRegName, copy.m_tReq.m_tServerAddr);
      std::string msg;
      RtcBuildBody(copy, out, msg);
      // The next register_rsp is judged by this state, so it is set before the answer is sent.
      reg.emState = emRtcRegChallenged;
      // The application is not told of a challenge that is answered here; it hears of the final
      // result.
      return RegSend(hReg, msg);
    }
    RtcLog(LOG_EXP, "[ProcessingRegMsg] h_register_rsp: challenge repeated after the answer (stale = %d), "
           "authentication failed, hReg = %d\n", rsp.m_tChallenge.m_bStale, hReg);
    // The application gets a failure and not another request for authentication, because the
    // record is dropped below and could not take an answer.
    rsp.m_emResult = emRtcAuthFailed;
  }

  // The order matters from here on. hTransId is saved because dropping the record resets it, and
  // the notice goes out first because NotifyRegisterMsg reads hAppReg from the record. RtcRegDrop
  // then unlinks the record before WhetherDeleteTP is asked about the transport.
  const int hTransId = reg.hTransId;
  NotifyRegisterMsg(hReg, emRtcRegisterRsp, &rsp, sizeof(rsp));
  RtcRegDrop(hReg);
  RtcLog(LOG_DETAIL, "[ProcessingRegMsg] h_register_rsp: reg failed, clean the hReg = %d\n", hReg);
  if (hTransId != -1 && WhetherDeleteTP(hTransId)) {
    RtcLog(LOG_DETAIL, "[ProcessingRegMsg] h_register_rsp: bDeleteTp is true, delete hTransId = %d\n", hTransId);
    DeleteTransport(hTransId);
  }
  return 0;
}

// unregister_rsp, client role.
int RegOnUnRegisterRsp(CRtcRegister& reg, const char* text, uint32_t length, const TMsgHeader& header) {
  const int hReg = reg.hReg;
  TRtcUnRegMsg msg{};
  RegCopyText(msg.m_achCallId, header.m_strGuid.c_str());
  // After a malformed body the record stays in use and unregistering, and the application is not
  // notified.
  if (!RtcParseBody(std::string_view(text, length), msg)) {
    RtcLog(LOG_EXP, "[ProcessingRegMsg] unregister_rsp body is malformed, dropped, hReg = %d\n", hReg);
    return -1;
  }
  reg.emState = emRtcRegUnregistered;
  // Same order as for a failed registration: save the transport handle, notify while the record
  // still has its hAppReg, drop the record, then decide about the transport.
  const int hTransId = reg.hTransId;
  NotifyRegisterMsg(hReg, emRtcUnRegisterRsp, &msg, sizeof(msg));
  RtcRegDrop(hReg);
  RtcLog(LOG_DEBUG, "[ProcessingRegMsg] h_unregister_rsp: Clean the reg resource, hReg = %d\n", hReg);
  if (hTransId != -1 && WhetherDeleteTP(hTransId)) {
    RtcLog(LOG_DETAIL, "[ProcessingRegMsg] h_unregister_rsp: bDeleteTp is true, delete hTransId = %d\n",
           hTransId);
    DeleteTransport(hTransId);
  }
  return 0;
}

// register_req, registrar role: a registrant's request, first or answering
// the challenge, goes up as a TRtcRegReq.
int RegOnRegisterReq(CRtcRegister& reg, const char* text, uint32_t length, const TMsgHeader& header,
                     const tagReceivedAddrs& addrs) {
  const int hReg = reg.hReg;
  auto ext = std::make_unique<TRtcRegReqExt>();
  TRtcRegReq& req = ext->m_tReq;
  // Names and addresses are taken from the message header before the body is parsed into the same
  // record. A From or To host that does not parse leaves the preset address standing.
  req.m_wRegNameNum = 1;
  req.m_wRegAddrNum = 1;
  req.m_tServerAddr.wPort = kRtcDefaultPort;
  req.m_emScheme = emRtcAuthSchemeDigest;
  RegCopyText(req.m_achCallId, header.m_strGuid.c_str());
  std::string user, host, port;
  RtcParseAddr(header.m_strFrom, user, host, port);
  RegCopyText(req.m_achRegName, user.c_str());
  RegAddrFromText(host, port, req.m_tRegAddr);
  std::string to_user, to_host, to_port;
  RtcParseAddr(header.m_strTo, to_user, to_host, to_port);
  RegAddrFromText(to_host, to_port, req.m_tServerAddr);
  if (!RtcParseBody(std::string_view(text, length), *ext)) {
    RtcLog(LOG_EXP, "[ProcessingRegMsg] register_req body is malformed, dropped, hReg = %d\n", hReg);
    // A pending attempt this frame opened goes with it: it would take the
    // registration's next answers away from its own connection.
    if (reg.m_hPendingTransId != -1 && reg.m_nPendingState == emRtcRegIdle) RtcRegForgetPending(reg);
    return -1;
  }
  // Set after the parse, so that the addresses the connection was really received on stand,
  // whatever the body contained.
  req.m_tRecvAddrs = addrs;

  // A re-register on another connection runs as the pending attempt: the
  // registration itself stays as it is until the attempt is accepted.
  const bool pending = reg.m_hPendingTransId != -1;
  // The header of a pending attempt is kept apart because its number is echoed in the answer to
  // that attempt. reg.cseq still belongs to the registration's own connection until the attempt is
  // accepted.
  if (pending) {
    reg.m_tPendingHeader = header;
  } else {
    reg.cseq = header.m_nCseq;
  }
  // A reference, so the steps below move either the pending attempt or the registration itself,
  // never both.
  int32_t& state = pending ? reg.m_nPendingState : reg.emState;
  bool token_answer = false;
  // A pending attempt does not replace the register copy, since the record and its call id already
  // exist. In states other than idle and challenged the request goes up without a state change, as
  // with a refresh of a registered client.
  if (state == emRtcRegIdle) {
    if (!pending) RegTakeRequest(reg, req);
    state = emRtcRegRegistering;
  } else if (state == emRtcRegChallenged) {
    const TRtcDigestAuth& digest = ext->m_tDigest;
    const TRtcTokenAuth& token = ext->m_tToken;
    // A realm marks a digest answer; without one, a user id marks a token answer. If a request
    // carries both, the digest is used.
    if (!digest.m_strRealm.empty()) {
      // A pending attempt's answer is kept apart: it must not replace the
      // answer the registration's own connection gave.
      TRtcDigestAuth& kept = pending ? reg.m_tPendingDigest : reg.m_tRegReq.m_tDigest;
      // Wiped before the assignment, which need not overwrite the old bytes.
      RegCleanse(kept.m_achPassword);
      kept = digest;
      reg.m_hVerifiedTransId = -1;  // a check of an earlier answer does not carry over
      req.m_emScheme = emRtcAuthSchemeDigest;
    } else if (!token.m_strUserId.empty()) {
      // Tokens are not checked in this code, so user id and token go up in the request for the
      // application to judge. A digest answer is kept in the record instead, for RtcRegAuthVerify.
      RegCopyText(req.m_achUserId, token.m_strUserId.c_str());
      RegCopyText(req.m_achCredential, token.m_strToken.c_str());
      req.m_emScheme = emRtcAuthSchemeToken;
      token_answer = true;
    }
  }
  // Set anew by each request on the pending connection, so the flag speaks of the last one only.
  // OnRegisterRspMsg relies on it to tell which connection a success is meant for.
  if (pending) reg.m_bPendingToken = token_answer ? 1 : 0;
  NotifyRegisterMsg(hReg, emRtcRegisterReq, &req, sizeof(req));
  // Wiped only after the notice has returned, because the application was handed this same record.
  OPENSSL_cleanse(req.m_achCredential, sizeof(req.m_achCredential));
  RegCleanse(ext->m_tToken.m_strToken);
  return 0;
}

// unregister_req, registrar role.
int RegOnUnRegisterReq(CRtcRegister& reg, const char* text, uint32_t length, const TMsgHeader& header) {
  const int hReg = reg.hReg;
  TRtcUnRegMsg msg{};
  RegCopyText(msg.m_achCallId, header.m_strGuid.c_str());
  if (!RtcParseBody(std::string_view(text, length), msg)) {
    RtcLog(LOG_EXP, "[ProcessingRegMsg] unregister_req body is malformed, dropped, hReg = %d\n", hReg);
    return -1;
  }
  // OnUnRegisterRspMsg echoes this number, so that the registrant can match the answer to its
  // request.
  reg.cseq = header.m_nCseq;
  reg.emState = emRtcRegUnregistering;
  NotifyRegisterMsg(hReg, emRtcUnRegisterReq, &msg, sizeof(msg));
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- record

CRtcRegister::CRtcRegister() { Reset(); }

// Brings a record to the state of an unused pool slot, with -1 for the handles. It touches neither
// the call id map nor the transports' sets nor the used count; Clear does the rest where that is
// needed.
void CRtcRegister::Reset() {
  m_bClientLink = 0;
  cseq = 0;
  bUsed = 0;
  emState = emRtcRegIdle;
  hAppReg = -1;
  hReg = -1;
  hTransId = -1;
  std::memset(RegGuid, 0, sizeof(RegGuid));
  // The secrets are wiped one by one before the structure is replaced, since assigning an empty
  // one may leave the old characters in memory.
  RegCleanse(m_tRegReq.m_tDigest.m_achPassword);
  RegCleanse(m_tRegReq.m_tToken.m_strToken);
  OPENSSL_cleanse(m_tRegReq.m_tReq.m_achCredential, sizeof(m_tRegReq.m_tReq.m_achCredential));
  m_tRegReq = TRtcRegReqExt{};
  TRtcRegReq& req = m_tRegReq.m_tReq;
  req.m_wRegNameNum = 1;
  req.m_wRegAddrNum = 1;
  req.m_tRegAddr.nFamily = kRtcAddrFamilyV4;
  req.m_tServerAddr.nFamily = kRtcAddrFamilyV4;
  req.m_tServerAddr.wPort = kRtcDefaultPort;
  req.m_emScheme = emRtcAuthSchemeDigest;
  req.m_tRecvAddrs.tLocalAddr.nFamily = kRtcAddrFamilyV4;
  req.m_tRecvAddrs.tPeerAddr.nFamily = kRtcAddrFamilyV4;
  m_tRegReq.m_nAuthFlag = 0;
  m_strAnsweredNonce.clear();
  m_nStaleAnswers = 0;
  m_strIssuedNonce.clear();
  m_bRegistered = 0;
  m_hPendingTransId = -1;
  m_nPendingState = emRtcRegIdle;
  m_tPendingHeader = TMsgHeader{};
  m_strPendingNonce.clear();
  RegCleanse(m_tPendingDigest.m_achPassword);
  m_tPendingDigest = TRtcDigestAuth{};
  m_bPendingToken = 0;
  m_hVerifiedTransId = -1;
}

void CRtcRegister::Clear() {
  // Makes a second call harmless: the used count would otherwise be lowered twice for one record.
  if (!bUsed) return;
  // Has to run before Reset, while hReg and the pending handle are still known; the pending
  // transport would otherwise keep a handle to a freed record.
  RtcRegForgetPending(*this);
  bUsed = 0;
  if (g_tRtcAdapter.m_swUsedNum > 0) --g_tRtcAdapter.m_swUsedNum;
  auto it = g_tRtcAdapter.g_mapReg.find(RegGuid);
  // Erased only if the entry still points to this record, so that another record holding the same
  // call id keeps its entry.
  if (it != g_tRtcAdapter.g_mapReg.end() && it->second == hReg) g_tRtcAdapter.g_mapReg.erase(it);
  if (g_tRtcAdapter.m_bRegistrarMode) {
    RtcLog(LOG_INFO, "[CRtcRegister::Clear] Erase hReg = %d from map, callid = %s\n", hReg, RegGuid);
  }
  Reset();
}

// ---------------------------------------------------------------- pool

int RtcRegPoolInit(uint16_t max_regs) {
  // A handle is the index into this array. RtcRegAt checks it against tCfg.MaxRegNum and not
  // against max_regs, so the array must have at least that many records.
  g_tRtcAdapter.g_ptRtcRegInfo = std::make_unique<CRtcRegister[]>(max_regs);
  g_tRtcAdapter.m_nRegIndexId = 0;
  g_tRtcAdapter.m_swUsedNum = 0;
  g_tRtcAdapter.g_mapReg.clear();
  return 0;
}

void RtcRegPoolDestroy() {
  g_tRtcAdapter.g_ptRtcRegInfo.reset();
  g_tRtcAdapter.m_nRegIndexId = 0;
  g_tRtcAdapter.m_swUsedNum = 0;
  g_tRtcAdapter.g_mapReg.clear();
}

CRtcRegister* RtcRegAt(int hReg) {
  // Covers a missing pool and handles out of range, including -1. It does not tell whether the
  // record is in use; callers that need that ask IsUsed().
  if (!g_tRtcAdapter.g_ptRtcRegInfo || hReg < 0 || hReg >= g_tRtcAdapter.tCfg.MaxRegNum) return nullptr;
  return &g_tRtcAdapter.g_ptRtcRegInfo[hReg];
}

void RtcRegForgetPending(CRtcRegister& reg) {
  if (reg.m_hPendingTransId == -1) return;
  const int hPending = reg.m_hPendingTransId;
  // The transport keeps its own set of pending registrations, so the link is removed on both
  // sides. The transport itself may be gone already, hence the test.
  if (CRtcTransport* tp = RtcTransportAt(hPending)) tp->m_setPendingReg.erase(reg.hReg);
  reg.m_hPendingTransId = -1;
  reg.m_nPendingState = emRtcRegIdle;
  reg.m_tPendingHeader = TMsgHeader{};
  reg.m_strPendingNonce.clear();
  RegCleanse(reg.m_tPendingDigest.m_achPassword);
  reg.m_tPendingDigest = TRtcDigestAuth{};
  reg.m_bPendingToken = 0;
  // Only a check of the pending answer is lost. One that was made for the registration's own
  // connection still holds.
  if (reg.m_hVerifiedTransId == hPending) reg.m_hVerifiedTransId = -1;
}

void RtcRegDrop(int hReg) {
  CRtcRegister* reg = RtcRegAt(hReg);
  if (reg == nullptr) return;
  // Unlinked first, because Clear resets hTransId and the transport could not be found afterwards.
  // The transport is not closed here; that is left to the caller.
  if (reg->hTransId != -1) {
    if (CRtcTransport* tp = RtcTransportAt(reg->hTransId)) tp->m_setReg.erase(hReg);
  }
  reg->Clear();
}

int AllocNewRegister(int hAppReg) {
  TRtcAdapterState& st = g_tRtcAdapter;
  const int max = st.tCfg.MaxRegNum;
  if (!st.g_ptRtcRegInfo || max <= 0) return -1;
  // The cursor may have run past the end after the last slot was handed out; it then starts again
  // at 0.
  if (st.m_nRegIndexId < 0 || st.m_nRegIndexId >= max) st.m_nRegIndexId = 0;
  RtcLog(LOG_DETAIL, "[AllocNewRegister] g_tRtcInfo.m_nRegIndexId = %d, m_wMaxRegNum = %d\n", st.m_nRegIndexId,
         max);
  // Marks the slot as used. The call id is not entered in the map yet; that happens when
  // RegTakeRequest sees the first request.
  auto take = [&](int i) {
    CRtcRegister& reg = st.g_ptRtcRegInfo[i];
    ++st.m_nRegIndexId;
    reg.hAppReg = hAppReg;
    reg.hReg = i;
    reg.bUsed = 1;
    ++st.m_swUsedNum;
    return i;
  };
  // Searches from the cursor to the end and then from 0 up to the cursor, so each slot is looked
  // at once. With four slots, the cursor at 3 and slot 3 in use, slots 0, 1 and 2 are tried next.
  const int start = st.m_nRegIndexId;
  for (int i = start; i < max; ++i) {
    RtcLog(LOG_DETAIL, "[AllocNewRegister] g_ptRtcRegInfo[%d].IsUsed() = %d\n", i, st.g_ptRtcRegInfo[i].IsUsed());
    if (!st.g_ptRtcRegInfo[i].IsUsed()) return take(i);
  }
  for (int i = 0; i < start; ++i) {
    RtcLog(LOG_DETAIL, "[AllocNewRegister] g_ptRtcRegInfo[%d].IsUsed() = %d\n", i, st.g_ptRtcRegInfo[i].IsUsed());
    if (!st.g_ptRtcRegInfo[i].IsUsed()) return take(i);
  }
  return -1;
}

bool FindRegister(const std::string& callid, int* hReg) {
  // A miss is normal for the first request of a registration. hReg is left untouched then, so
  // callers must test the result.
  auto it = g_tRtcAdapter.g_mapReg.find(callid);
  if (it == g_tRtcAdapter.g_mapReg.end()) {
    RtcLog(LOG_EXP, "[FindRegister] Not find hReg by callid = %s (Warning: maybe first register_req !)\n",
           callid.c_str());
    return false;
  }
  if (hReg != nullptr) *hReg = it->second;
  RtcLog(LOG_DEBUG, "[FindRegister] Find hReg = %d by callid = %s\n", it->second, callid.c_str());
  return true;
}

int GetReg(const TMsgHeader& header, int* hReg, bool* allocated) {
  if (allocated != nullptr) *allocated = false;
  // A known call id is accepted for any message and in both modes; whether the message fits the
  // mode is decided later in ProcessingRegMsg.
  if (FindRegister(header.m_strGuid, hReg)) return 0;
  if (header.m_strMsgId == "register_req") {
    if (!g_tRtcAdapter.m_bRegistrarMode) {
      // A registrant's new registration: only a registrar accepts it.
      RtcLog(LOG_EXP, "[GetReg] Receive register_req message in client mode, dropped, callid = %s\n",
             header.m_strGuid.c_str());
      return -1;
    }
    // The application has no handle for this registration yet, hence -1. allocated is true on this
    // path only, which lets the caller tell a new record from one that was found.
    const int taken = AllocNewRegister(-1);
    if (taken < 0) {
      RtcLog(LOG_EXP, "[GetReg] Receive register_req message, Server alloc reg resource failed ! hReg now UsedNum %d , "
             "hReg MaxNum %d .\n", g_tRtcAdapter.m_swUsedNum, g_tRtcAdapter.tCfg.MaxRegNum);
      return -1;
    }
    RtcLog(LOG_DEBUG, "[GetReg] Receive register_req message, Server alloc hReg = %d success !\n", taken);
    if (hReg != nullptr) *hReg = taken;
    if (allocated != nullptr) *allocated = true;
    return 0;
  }
  RtcLog(LOG_EXP, "[GetReg] MsgId = %s carried error callid = %s\n", header.m_strMsgId.c_str(),
         header.m_strGuid.c_str());
  return -1;
}

// ---------------------------------------------------------------- send handlers

std::string RtcRegAddrText(const char* name, const tagPFC_IPADDR& addr) {
  std::string text = name == nullptr ? "" : name;
  // Without a known family the result is the bare name, with no "@" part.
  if (addr.nFamily != kRtcAddrFamilyV4 && addr.nFamily != kRtcAddrFamilyV6) return text;
  std::string host = RtcAddrText(addr);
  const int port = host.empty() ? 0 : addr.wPort;
  char buf[96];
  if (addr.nFamily == kRtcAddrFamilyV4) {
    std::snprintf(buf, sizeof(buf), "%s%s:%d", "@", host.c_str(), port);
  } else {
    // Gives name@[host]:port. The brackets keep the colons of an IPv6 address apart from the one
    // before the port.
    std::snprintf(buf, sizeof(buf), "%s[%s]:%d", "@", host.c_str(), port);
  }
  return text + buf;
}

int OnRegisterReqMsg(int hReg, const TRtcRegReq& request) {
  RtcLog(LOG_DETAIL, "[OnRegisterReqMsg] Enter register_req hReg = %d\n", hReg);
  CRtcRegister* reg = RtcRegAt(hReg);
  if (reg == nullptr || !reg->IsUsed()) return -1;
  // Only the first call stores the request, including its credential. Later calls are refreshes
  // that send the stored copy, in which just the registrant's address is updated below.
  if (reg->emState == emRtcRegIdle) {
    reg->m_bClientLink = 1;
    RegTakeRequest(*reg, request);
  }
  // Leaving the challenged state lets RegOnRegisterRsp answer the next challenge as a first one,
  // with a fresh count of stale answers.
  reg->emState = emRtcRegRegistering;
  reg->m_strAnsweredNonce.clear();
  reg->m_nStaleAnswers = 0;

  tagPFC_IPADDR& stored = reg->m_tRegReq.m_tReq.m_tRegAddr;
  // After a first request the two are equal, so this concerns a refresh from another address. The
  // test has to use the old address, so the transport is dealt with before the new one is stored.
  if (!RtcAddrEqual(stored, request.m_tRegAddr)) {
    RtcLog(LOG_EXP, "[OnRegisterReqMsg] reg addr changed! hReg = %d\n", hReg);
    if (RegAddrIsReal(stored) && reg->hTransId != -1) DeleteTransport(reg->hTransId);
    stored = request.m_tRegAddr;
  }

  TMsgHeader header;
  // Raised before use, so the first request of a fresh record carries 1 and each further one a
  // higher number.
  header.m_nCseq = ++reg->cseq;
  header.m_strMsgId = "register_req";
  header.m_strGuid = request.m_achCallId;
  header.m_strFrom = RtcRegAddrText(request.m_achRegName, request.m_tRegAddr);
  header.m_strTo = RtcRegAddrText(request.m_achRegName, request.m_tServerAddr);
  std::string text;
  RtcBuildBody(reg->m_tRegReq, header, text);
  const int result = RegSend(hReg, text);
  // A failed send releases the record, so the caller must not use hReg again after a result other
  // than 0.
  if (result != 0) {
    RtcRegDrop(hReg);
    RtcLog(LOG_EXP, "[OnRegisterReqMsg] RegSend register_req failed! hReg = %d\n", hReg);
  }
  return result;
}

int OnUnRegisterReqMsg(int hReg, TRtcUnRegMsg& message) {
  CRtcRegister* reg = RtcRegAt(hReg);
  if (reg == nullptr || !reg->IsUsed()) return -1;
  RtcLog(LOG_DEBUG, "[OnUnRegisterReqMsg] hReg = %d, emState = %d, hTransId = %d\n", hReg, reg->emState,
         reg->hTransId);
  // From here on RegOnRegisterRsp ignores a late register_rsp.
  reg->emState = emRtcRegUnregistering;
  // Without a transport the stored address is cleared to all zeros, while family and port stay.
  // The reason is written into the caller's message, which is passed by reference, and has to be
  // set before the body is built.
  if (reg->hTransId == -1) {
    message.m_emReason = 3;
    tagPFC_IPADDR& addr = reg->m_tRegReq.m_tReq.m_tRegAddr;
    std::memset(addr.abyAddr, 0, sizeof(addr.abyAddr));
    addr.dwScopeId = 0;
    RtcLog(LOG_EXP, "[OnUnRegisterReqMsg] Network broken, reconnect! hReg = %d, hTransId = %d\n", hReg,
           reg->hTransId);
  }
  TMsgHeader header;
  header.m_nCseq = ++reg->cseq;
  header.m_strMsgId = "unregister_req";
  header.m_strGuid = message.m_achCallId;
  std::string text;
  RtcBuildBody(message, header, text);
  const int result = RegSend(hReg, text);
  RtcLog(LOG_DETAIL, "[OnUnRegisterReqMsg] Leave Unregister_req hReg = %d\n", hReg);
  return result;
}

int OnRegisterRspMsg(int hReg, TRtcRegRsp& response) {
  if (!g_tRtcAdapter.m_bRegistrarMode) {
    RtcLog(LOG_EXP, "[OnRegisterRspMsg] register_rsp is sent by a registrar only; client mode, hReg = %d\n", hReg);
    return -1;
  }
  RtcLog(LOG_DEBUG, "[OnRegisterRspMsg] Enter register_rsp hReg = %d, result = %d\n", hReg, response.m_emResult);
  CRtcRegister* reg = RtcRegAt(hReg);
  if (reg == nullptr || !reg->IsUsed()) return -1;
  const bool pending = reg->m_hPendingTransId != -1;
  const bool success = response.m_emResult == emRtcAuthSuccess;
  // A register_rsp 1 is for the pending attempt only when its answer passed
  // the check, or (token answers have no check here) when the last request
  // taken up was its token answer. Otherwise it answers the registration's
  // own connection, whose answer may have been checked while the pending
  // attempt came in, and the pending attempt is left as it is.
  const bool verified_pending = pending && reg->m_hVerifiedTransId == reg->m_hPendingTransId;
  // A token answer counts for the pending attempt only while no check is on record. If the
  // registration's own answer on transport 4 was verified while transport 7 is pending, both tests
  // are false and the success goes to transport 4.
  const bool token_pending = pending && reg->m_bPendingToken != 0 && reg->m_hVerifiedTransId == -1;
  // Challenges and refusals go to the pending attempt whenever there is one; a success needs one
  // of the two proofs above.
  const bool to_pending = pending && (!success || verified_pending || token_pending);

  if (response.m_emResult == emRtcAuthNeedAuth) {
    TRtcAuthChallenge& c = response.m_tChallenge;
    const size_t digits = c.m_emAlgorithm == emRtcHashMd5 ? 16 : 32;
    // Values set by the application are kept and only empty ones are made up. They are written
    // into the caller's response, so the body built below and the remembered nonce agree.
    if (c.m_achNonce[0] == '\0') RegCopyText(c.m_achNonce, RtcRandomHex(digits).c_str());
    if (c.m_achOpaque[0] == '\0') RegCopyText(c.m_achOpaque, RtcRandomHex(digits).c_str());
    if (c.m_achNonce[0] == '\0' || c.m_achOpaque[0] == '\0') {
      // A challenge without a nonce could never be answered.
      RtcLog(LOG_EXP, "[OnRegisterRspMsg] no random challenge could be made, hReg = %d\n", hReg);
      return -1;
    }
    (to_pending ? reg->m_strPendingNonce : reg->m_strIssuedNonce) = c.m_achNonce;
  }
  // Every register_rsp spends the check.
  reg->m_hVerifiedTransId = -1;

  TMsgHeader header;
  // Echoes the number of the request being answered, which for a pending attempt is not in
  // reg->cseq yet.
  header.m_nCseq = to_pending ? reg->m_tPendingHeader.m_nCseq : reg->cseq;
  header.m_strMsgId = "register_rsp";
  header.m_strGuid = response.m_achCallId;
  header.m_strFrom = RtcRegAddrText(response.m_achRegName, response.m_tRegAddr);
  std::string text;
  RtcBuildBody(response, header, text);
  // Sent before the state changes below, which may move, forget or drop the record and with it the
  // transport handle.
  const int result = to_pending ? TpSend(reg->m_hPendingTransId, text) : RegSend(hReg, text);

  if (success) {
    // An accepted challenge is used up: RtcRegAuthVerify refuses an answer when no issued nonce is
    // left.
    reg->m_strIssuedNonce.clear();
    if (to_pending) {
      // The pending attempt becomes the registration: number and digest are taken over first, then
      // the transport is switched. An empty realm means the attempt gave no digest answer, and the
      // stored one is kept.
      reg->cseq = reg->m_tPendingHeader.m_nCseq;
      if (!reg->m_tPendingDigest.m_strRealm.empty()) {
        RegCleanse(reg->m_tRegReq.m_tDigest.m_achPassword);
        reg->m_tRegReq.m_tDigest = reg->m_tPendingDigest;
      }
      RtcServerMoveRegToPending(hReg);
    } else if (pending) {
      RtcLog(LOG_INFO, "[OnRegisterRspMsg] register_rsp 1 answers hReg = %d on its hTransId = %d; the re-register on "
             "hTransId = %d is not accepted by it\n", hReg, reg->hTransId, reg->m_hPendingTransId);
    }
    reg->emState = emRtcRegRegistered;
    reg->m_bRegistered = 1;
  } else if (response.m_emResult == emRtcAuthNeedAuth) {
    if (pending) {
      // Matches the nonce stored above: a challenge goes to the pending attempt whenever one
      // exists, so its state changes and the registration's does not.
      reg->m_nPendingState = emRtcRegChallenged;
    } else {
      reg->emState = emRtcRegChallenged;
    }
  } else if (pending) {
    // A refused re-register on another connection: the registration stays
    // on its connection as it was (its own challenge too).
    RtcLog(LOG_INFO, "[OnRegisterRspMsg] re-register refused on hTransId = %d, hReg = %d stays on hTransId = %d\n",
           reg->m_hPendingTransId, hReg, reg->hTransId);
    RtcRegForgetPending(*reg);
  } else {
    // With no pending attempt, a refusal ends the registration itself, and hReg is free for reuse
    // after this call.
    RtcRegDrop(hReg);
    RtcLog(LOG_INFO, "[OnRegisterRspMsg] Client reg failed, Server clean the reg, hReg = %d\n", hReg);
  }
  RtcLog(LOG_DETAIL, "[OnRegisterRspMsg] Leave register_rsp hReg = %d\n", hReg);
  return result;
}

int OnUnRegisterRspMsg(int hReg, const TRtcUnRegMsg& message) {
  if (!g_tRtcAdapter.m_bRegistrarMode) {
    RtcLog(LOG_EXP, "[OnUnRegisterRspMsg] unregister_rsp is sent by a registrar only; client mode, hReg = %d\n",
           hReg);
    return -1;
  }
  RtcLog(LOG_DETAIL, "[OnUnRegisterRspMsg] Enter unregister_rsp hReg = %d\n", hReg);
  CRtcRegister* reg = RtcRegAt(hReg);
  if (reg == nullptr || !reg->IsUsed()) return -1;
  TMsgHeader header;
  // The number of the unregister_req, stored when that request came in.
  header.m_nCseq = reg->cseq;
  header.m_strMsgId = "unregister_rsp";
  header.m_strGuid = message.m_achCallId;
  std::string text;
  RtcBuildBody(message, header, text);
  // The answer goes to the registration's own transport; Clear below forgets
  // a pending one.
  const int result = RegSend(hReg, text);
  RtcLog(LOG_DETAIL, "[OnUnRegisterRspMsg] Leave unregister_rsp hReg = %d\n", hReg);
  if (result == 0 && reg->hTransId != -1) {
    if (CRtcTransport* tp = RtcTransportAt(reg->hTransId)) tp->m_setReg.erase(hReg);
  }
  // The record is released whatever the send returned, so hReg must not be used after this call.
  reg->Clear();
  RtcLog(LOG_DEBUG, "[OnUnRegisterRspMsg] Clean the reg resource, hReg = %d\n", hReg);
  return result;
}

// Returns 1 for a correct answer and 0 for everything else, unlike the functions here that return
// 0 on success. It must run before OnRegisterRspMsg, which reads the result from
// m_hVerifiedTransId and spends it.
int RtcRegAuthVerify(int hReg, const TRtcAuthVerifyParam& param) {
  CRtcRegister* reg = RtcRegAt(hReg);
  if (reg == nullptr || !reg->IsUsed()) {
    RtcLog(LOG_EXP, "[zrtAuthServerVerify] Reg(%d) resource is not used.\n", hReg);
    return 0;
  }
  // The answer checked is the last one taken up: the pending attempt's when
  // it gave one (while a transport is pending every request taken up came
  // on it), else the registration's own.
  const bool pending_answer = reg->m_hPendingTransId != -1 && !reg->m_tPendingDigest.m_strRealm.empty();
  const TRtcDigestAuth& received = pending_answer ? reg->m_tPendingDigest : reg->m_tRegReq.m_tDigest;
  const std::string& issued = pending_answer ? reg->m_strPendingNonce : reg->m_strIssuedNonce;
  // The fields have a fixed size and may be filled without a closing zero byte, so the length is
  // limited to the array.
  const std::string realm(param.realm, strnlen(param.realm, sizeof(param.realm)));
  const std::string username(param.username, strnlen(param.username, sizeof(param.username)));
  if (received.m_strRealm != realm) {
    RtcLog(LOG_EXP, "[zrtAuthServerVerify] hReg = %d, realm is not equal!(%s --- %s).\n", hReg,
           received.m_strRealm.c_str(), realm.c_str());
    return 0;
  }
  if (received.m_strUserName != username) {
    RtcLog(LOG_EXP, "[zrtAuthServerVerify] hReg = %d, username is not equal!(%s --- %s).\n", hReg,
           received.m_strUserName.c_str(), username.c_str());
    return 0;
  }
  // An empty issued nonce means that no challenge is open, and an empty nonce in the answer would
  // otherwise match it. Sizes are compared first because CRYPTO_memcmp reads the same number of
  // bytes from both; its time does not depend on where they differ.
  if (issued.empty() || received.m_strNonce.size() != issued.size() ||
      CRYPTO_memcmp(received.m_strNonce.data(), issued.data(), received.m_strNonce.size()) != 0) {
    RtcLog(LOG_EXP, "[zrtAuthServerVerify] hReg = %d, nonce is not the one of the last challenge!\n", hReg);
    return 0;
  }
  // The response is computed again from the values the registrant sent, such as uri, cnonce and
  // count, with only the password taken from the caller. Equal responses therefore mean equal
  // passwords.
  TRtcDigestAuth check = received;
  check.m_achPassword.assign(param.password, strnlen(param.password, sizeof(param.password)));
  std::string expected;
  const int made = rtc_auth_create_digest(expected, check, param.bPlainPasswd, "register_req");
  RegCleanse(check.m_achPassword);
  // Two empty texts would compare as equal, so a failed computation or an empty expected value is
  // ruled out first.
  const bool equal = made == 0 && !expected.empty() && expected.size() == received.m_strResponse.size() &&
                     CRYPTO_memcmp(expected.data(), received.m_strResponse.data(), expected.size()) == 0;
  RegCleanse(expected);
  if (!equal) {
    RtcLog(LOG_EXP, "[zrtAuthServerVerify] hReg = %d, response is not equal!\n", hReg);
    return 0;
  }
  // Records which connection gave the correct answer, not merely that one did; OnRegisterRspMsg
  // compares this handle with the pending one.
  reg->m_hVerifiedTransId = pending_answer ? reg->m_hPendingTransId : reg->hTransId;
  RtcLog(LOG_INFO, "[zrtAuthServerVerify] hReg = %d, Verify success!\n", hReg);
  return 1;
}

// ---------------------------------------------------------------- receive

int ProcessingRegMsg(const char* text, uint32_t length, const TMsgHeader& header, int hReg, uint16_t wMsgType,
                     const tagReceivedAddrs& addrs) {
  if (text == nullptr || length == 0 || hReg == -1) {
    RtcLog(LOG_EXP, "[ProcessingRegMsg] Upper param is error, wMsgType = %s, hReg = %d\n",
           header.m_strMsgId.c_str(), hReg);
    return -1;
  }
  // The caller's handle may belong to a record that was released in the meantime, so its use is
  // tested before dispatching.
  CRtcRegister* reg = RtcRegAt(hReg);
  if (reg == nullptr || !reg->IsUsed()) {
    RtcLog(LOG_EXP, "[ProcessingRegMsg] Reg resource is not used, wMsgType = %s,hReg = %d\n",
           header.m_strMsgId.c_str(), hReg);
    return -1;
  }
  RtcLog(LOG_DETAIL, "[ProcessingRegMsg] FindMessageMap, MsgType = %s( %d ), hReg = %d\n",
         header.m_strMsgId.c_str(), wMsgType, hReg);
  // Responses are handled in both modes, while requests need registrar mode. An unknown type is
  // refused without touching the record.
  switch (wMsgType) {
    case emRtcRegisterRsp:
      return RegOnRegisterRsp(*reg, text, length, header);
    case emRtcUnRegisterRsp:
      return RegOnUnRegisterRsp(*reg, text, length, header);
    case emRtcRegisterReq:
    case emRtcUnRegisterReq:
      if (!g_tRtcAdapter.m_bRegistrarMode) {
        // Requests of a registrant reach a registrar only.
        RtcLog(LOG_EXP, "[ProcessingRegMsg] %s is for a registrar, dropped in client mode, hReg = %d\n",
               header.m_strMsgId.c_str(), hReg);
        return -1;
      }
      return wMsgType == emRtcRegisterReq ? RegOnRegisterReq(*reg, text, length, header, addrs)
                                          : RegOnUnRegisterReq(*reg, text, length, header);
    default:
      RtcLog(LOG_EXP, "[ProcessingRegMsg] Have not found correct reg message: wMsgType = %d( %s ), hReg = %d\n",
             wMsgType, header.m_strMsgId.c_str(), hReg);
      return -1;
  }
}

// Must be called before the record is dropped, since hAppReg is read from it. The length is 16
// bits wide, so a record has to stay below 65536 bytes. Without a callback the result is -1.
int NotifyRegisterMsg(int hReg, uint16_t wMsgType, const void* record, uint16_t wBufLen) {
  CRtcRegister* reg = RtcRegAt(hReg);
  if (hReg == -1 || reg == nullptr || record == nullptr) {
    RtcLog(LOG_EXP, "[NotifyRegisterMsg] Upper param is error.\n");
    return -1;
  }
  if (!g_tRtcAdapter.m_fnRegCallBack) return -1;
  RtcLog(LOG_DETAIL, "[NotifyRegisterMsg] hAppReg = %d, hReg = %d, wMsgType = %d, wBufLen = %d!\n", reg->hAppReg,
         hReg, wMsgType, wBufLen);
  return RtcUpCallReg(reg->hAppReg, hReg, wMsgType, record, wBufLen);
}

// ---------------------------------------------------------------- digest

int rtc_auth_create_digest(std::string& response, const TRtcDigestAuth& d, int bPlainPasswd, const char* method) {
  // Cleared at once and filled only at the very end, so after a failure the caller finds an empty
  // response.
  response.clear();
  // Lower-case "md5" anywhere in the name selects MD5; any other text, an empty one included,
  // selects SM3.
  const bool md5 = d.m_strAlgorithm.find("md5") != std::string::npos;
  const char* alg = md5 ? "md5" : "sm3";
  auto hash = [md5](const std::string& in) { return md5 ? RtcMd5Hex(in) : RtcSm3Hex(in); };
  const size_t hex_len = md5 ? 32 : 64;

  std::string ha1;
  // A plain password is hashed together with user and realm. Otherwise the caller passes that hash
  // itself, as 32 hex characters for MD5 or 64 for SM3, and another length is refused.
  if (bPlainPasswd) {
    std::string a1 = d.m_strUserName + ":" + d.m_strRealm + ":" + d.m_achPassword;
    ha1 = hash(a1);
    RegCleanse(a1);
  } else {
    if (d.m_achPassword.size() != hex_len) {
      RtcLog(LOG_EXP, "[rtc_auth_create_digest] m_bPlainPasswd is false, bug length is error! "
             "strlen(m_achPassword) = %d\n", static_cast<int>(d.m_achPassword.size()));
      return -1;
    }
    ha1 = d.m_achPassword;
  }

  // Method and uri contain no secret, which is why this text and its hash may be logged while the
  // password part is not.
  const std::string a2 = std::string(method == nullptr ? "" : method) + ":" + d.m_strUri;
  const std::string ha2 = hash(a2);
  if (md5) {
    RtcLog(LOG_DETAIL, "[rtc_auth_create_digest] md5, pre_ha2_buf = %.32s \n", a2.c_str());
    RtcLog(LOG_DETAIL, "[rtc_auth_create_digest] md5, after_ha2_buf = %.32s \n", ha2.c_str());
  } else {
    RtcLog(LOG_DETAIL, "[rtc_auth_create_digest] sm3, pre_ha2_buf = %.32s \n", a2.c_str());
    RtcLog(LOG_DETAIL, "[rtc_auth_create_digest] sm3, after_ha2_buf = %.32s \n", ha2.c_str());
  }

  // With qop the input is ha1:nonce:nc:cnonce:qop:ha2, without it ha1:nonce:ha2. Both sides
  // compute the response here, so a change of order affects them alike but breaks other
  // implementations.
  std::string kd = ha1 + ":" + d.m_strNonce + ":";
  if (!d.m_strQop.empty()) kd += d.m_strNc + ":" + d.m_strCnonce + ":" + d.m_strQop + ":";
  kd += ha2;
  // A part of the wrong length means that its hash failed. Hashing on would still give a text of
  // the right length and hide the failure.
  std::string digest = (ha1.size() == hex_len && ha2.size() == hex_len) ? hash(kd) : std::string();
  RegCleanse(kd);
  // Wiped like a password, because it can stand in for one: with bPlainPasswd 0 this hash is all a
  // caller needs to compute a response.
  RegCleanse(ha1);
  if (digest.size() != hex_len) {
    RtcLog(LOG_EXP, "[rtc_auth_create_digest] %s hashing failed\n", alg);
    return -1;
  }
  // The response answers the challenge like a password: never in the log.
  if (md5) {
    RtcLog(LOG_DETAIL, "[rtc_auth_create_digest] md5, after_digest_buf = %.32s \n", RtcMasked());
  } else {
    RtcLog(LOG_DETAIL, "[rtc_auth_create_digest] sm3, after_digest_buf = %.64s \n", RtcMasked());
  }
  response = std::move(digest);
  return 0;
}

// ---------------------------------------------------------------- interfaces

int RtcGetIpListForReg(tagPFC_IPADDR* items, int capacity) {
  if (items == nullptr || capacity <= 0) return 0;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  int count = 0;
  for (ifaddrs* ifa = list; ifa != nullptr && count < capacity; ifa = ifa->ifa_next) {
    // getifaddrs may list an interface without an address.
    if (ifa->ifa_addr == nullptr) continue;
    // Filled in place, while count rises only for IPv4 and IPv6. An entry cleared for another
    // family is therefore used again by the next interface, and the results have no gaps.
    tagPFC_IPADDR& item = items[count];
    item = tagPFC_IPADDR{};
    if (ifa->ifa_addr->sa_family == AF_INET) {
      item.nFamily = kRtcAddrFamilyV4;
      std::memcpy(item.abyAddr, &reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr)->sin_addr, 4);
    } else if (ifa->ifa_addr->sa_family == AF_INET6) {
      item.nFamily = kRtcAddrFamilyV6;
      std::memcpy(item.abyAddr, &reinterpret_cast<const sockaddr_in6*>(ifa->ifa_addr)->sin6_addr, 16);
    } else {
      continue;
    }
    RtcLog(LOG_DETAIL, "[RtcGetIpListForReg] %d %s IP Address %s\n", count, ifa->ifa_name,
           RtcAddrText(item).c_str());
    ++count;
  }
  // getifaddrs allocates the list and the caller has to free it. The loop ends only through its
  // own condition, so this line is reached however many entries were taken.
  freeifaddrs(list);
  return 0;
}
