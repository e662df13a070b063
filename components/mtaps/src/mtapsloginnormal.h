#pragma once
// The normal login ("/v5/aps/login"): one request with the user's name and
// password (as a form body over HTTPS; the GET query only under the
// compatibility setting), and its reply.

#include <string>

#include "mtapsloginbase.h"

class CMtApsLoginDigest;

class CMtApsLoginNormal : public CMtApsLoginBase {
 public:
  using CMtApsLoginBase::CMtApsLoginBase;
  void LoginAps(const mt::TMtApsLoginParam& param) override;
  void BuildMsgMap() override;
  uint32_t OnApsLoginNormalNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Builds and sends the login request to addr. 0 sent; otherwise the
  // attempt has been reported failed (http_errcode 0).
  int SendApsLoginReq(const mt::TMtAPSSvrAddr& addr, const mt::TMtApsLoginParam& param);
  // The "PassWord" value (at most 32 characters) of the parameters.
  static std::string PasswordValue(const mt::TMtApsLoginParam& param);
  // The query (or form body) of the request, fields in their order.
  static std::string BuildQuery(const mt::TMtAPSSvrAddr& addr, const std::string& host,
                                const mt::TMtApsLoginParam& param);
};

// What the normal and the digest login share (mtapsloginnormal.cpp); digest
// is null for the normal login.
// One attempt: picks the address (queue first, then the supplied list) and
// sends the variant's request.
void ApsVariantLoginAps(CMtApsLoginBase* self, CMtApsLoginDigest* digest, const mt::TMtApsLoginParam& param);
// A login reply (Ev_MT_ApsLogin_Normal_Ntf / Ev_MT_ApsLogin_Digest_Ntf). 1.
uint32_t ApsVariantOnLoginReply(CMtApsLoginBase* self, CMtApsLoginDigest* digest, CMtMsg* msg);
// The query of the normal login (digest false) or the digest login's nine fields.
std::string ApsVariantQuery(bool digest, const std::string& host, const mt::TMtApsLoginParam& param);
// An attempt whose request could not start: reported failed (http_errcode 0);
// dropHead drops the queue head the attempt still holds.
void ApsVariantFailedStart(const TApsReqContext& context, bool dropHead);
// The request sequence number of the login (the main object's).
uint32_t ApsVariantReqSqn(const CMtApsLoginBase* self);
