#pragma once
// The digest login ("/v5/aps/gm/servers") of a business-security terminal
// on the business platform: a bare request that draws the 401 challenge,
// then the request with an HTTP digest answer (MD5 or SM3), and its reply.

#include <cstdint>
#include <string>

#include "mtapsloginbase.h"
#include "webapi/loweibo.h"

class CMtApsLoginDigest : public CMtApsLoginBase {
 public:
  explicit CMtApsLoginDigest(CInstance* owner);
  void LoginAps(const mt::TMtApsLoginParam& param) override;
  void BuildMsgMap() override;
  uint32_t OnApsLoginDigestNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int SendApsLoginReq(const mt::TMtAPSSvrAddr& addr, const mt::TMtApsLoginParam& param);
  // Takes the challenge of a 401 header block. False when the credentials
  // that were sent are refused (the queue head is dropped).
  bool HandleHttpCodeFor401(const std::string& header, const TApsReqContext* context);
  static std::string BuildQuery(const std::string& host, const mt::TMtApsLoginParam& param);

  uint32_t m_bHasCheckApsServerAuth = 0;
  uint32_t m_dwDigestNc = 0;
  // Stale challenges answered in this attempt (one is allowed).
  uint32_t m_dwStaleRetries = 0;
  t_wbDigestAuth m_tDigestAuth{};
};
