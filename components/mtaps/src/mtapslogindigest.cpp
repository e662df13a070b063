// The digest login ("/v5/aps/gm/servers"): the bare request that draws the
// server's 401 challenge, the request with the digest answer (MD5, or SM3
// when the challenge names it), and the challenge itself. The address choice
// and the reply handling are shared with the normal login
// (mtapsloginnormal.cpp).

#include "mtapslogindigest.h"

#include <openssl/rand.h>

#include <cstring>
#include <string>

#include "mtaps.h"
#include "mtapscommon.h"
#include "mtapshttpadp.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structcfg.pb.h"

namespace {

constexpr char kDigestPath[] = "/v5/aps/gm/servers";
constexpr char kDigestMarker[] = "WWW-Authenticate: Digest";
constexpr size_t kDigestCnonceBytes = 16;

const TMtMsgRoute<CMtApsLoginDigest> kVariantDigestRoutes[] = {
    {ev::Ev_MT_ApsLogin_Digest_Ntf, &CMtApsLoginDigest::OnApsLoginDigestNtf},
};

// Copies text into a record field of `capacity` bytes (terminator
// included), cut to fit.
template <size_t N>
void DigestCopyField(char (&field)[N], const std::string& text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace

CMtApsLoginDigest::CMtApsLoginDigest(CInstance* owner) : CMtApsLoginBase(owner) {}

void CMtApsLoginDigest::BuildMsgMap() { (void)RegRoutes(kVariantDigestRoutes); }

void CMtApsLoginDigest::LoginAps(const mt::TMtApsLoginParam& param) { ApsVariantLoginAps(this, this, param); }

uint32_t CMtApsLoginDigest::OnApsLoginDigestNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return ApsVariantOnLoginReply(this, this, msg);
}

std::string CMtApsLoginDigest::BuildQuery(const std::string& host, const mt::TMtApsLoginParam& param) {
  return ApsVariantQuery(true, host, param);
}

int CMtApsLoginDigest::SendApsLoginReq(const mt::TMtAPSSvrAddr& addr, const mt::TMtApsLoginParam& param) {
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginDigest::SendApsLoginReq] m_bHasCheckApsServerAuth=%d ",
              m_bHasCheckApsServerAuth);
  std::string host;
  uint32_t isIpv4 = 0;
  (void)GetApsIpFromApsAddr(&host, &isIpv4, addr);
  m_tReqContext.req_sqn = ApsVariantReqSqn(this);
  m_tReqContext.change_aps = m_bChangeAps;
  const bool bare = m_bHasCheckApsServerAuth == 0;
  std::string query;
  if (bare) {
    // Only draws the challenge: no query, no Authorization. A challenge to
    // it is never a refusal.
    m_tReqContext.request_state = 0;
  } else {
    query = BuildQuery(host, param);
    std::string uri(kDigestPath);
    uri.append(1, '?').append(query);
    if (query.empty() || uri.size() >= sizeof(m_tDigestAuth.uri)) {
      MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginDigest::SendApsLoginReq] uri of %zu characters refused ", uri.size());
      ApsVariantFailedStart(m_tReqContext, false);
      return -1;
    }
    DigestCopyField(m_tDigestAuth.uri, uri);
    ++m_dwDigestNc;
    DigestCopyField(m_tDigestAuth.username, param.username());
    DigestCopyField(m_tDigestAuth.scheme, "Digest");
    m_tDigestAuth.stale = 0;
    std::memset(m_tDigestAuth.cnonce, 0, sizeof(m_tDigestAuth.cnonce));
    if (RAND_bytes(reinterpret_cast<unsigned char*>(m_tDigestAuth.cnonce), kDigestCnonceBytes) != 1) {
      MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginDigest::SendApsLoginReq] no random cnonce ");
      ApsVariantFailedStart(m_tReqContext, false);
      return -1;
    }
    loWeibo_digest_make_response(&m_tDigestAuth, param.password().c_str(), "GET", static_cast<int>(m_dwDigestNc),
                                 false);
    m_tReqContext.request_state = kApsRequestStart;
    MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginDigest::SendApsLoginReq] set digest mode");
  }
  const std::string url = ApsFormatUrl(LoginUsesHttps(), host, isIpv4, addr.aps_login_port(), kDigestPath);
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginDigest::SendApsLoginReq] request: %s", url.c_str());
  int ret = -1;
  if (!url.empty()) {
    ret = SendRequest(url, query, kWbMethodGet, &CMtApsHttpAdp::OnCBLoginApsByDigest, &m_tReqContext,
                      bare ? nullptr : &m_tDigestAuth);
  }
  // The bare request's address is still queued: a failed start drops it
  // with the attempt; the request with credentials took it already.
  if (ret != 0) ApsVariantFailedStart(m_tReqContext, bare);
  return ret;
}

bool CMtApsLoginDigest::HandleHttpCodeFor401(const std::string& header, const TApsReqContext* context) {
  std::memset(&m_tDigestAuth, 0, sizeof(m_tDigestAuth));
  (void)loWeibo_digest_parse_challenge(header.data(), header.size(), kDigestMarker, &m_tDigestAuth);
  m_bHasCheckApsServerAuth = 1;
  if (context != nullptr && context->request_state == kApsRequestStart) {
    // A stale nonce is answered once per attempt; a second stale challenge
    // to the same credentials counts as a refusal.
    if (m_tDigestAuth.stale == 0 || m_dwStaleRetries >= 1) {
      MT_LOG_INFO(kMdlMtAps, "[HandleHttpCodeFor401] account or pwd error, reset emRequestStart");
      m_tReqContext.request_state = 0;
      (void)PopApsLoginQueue();
      return false;
    }
    ++m_dwStaleRetries;
  }
  MT_LOG_DEBUG(kMdlMtAps, "[HandleHttpCodeFor401] realm:%s, opaque:%s ", m_tDigestAuth.realm, m_tDigestAuth.opaque);
  return true;
}
