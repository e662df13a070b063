#pragma once
// The base function set of one API session (CMtBaseFSet): the session's
// feature objects (entity, user, service control, server login, common,
// network, agent and the configuration data share) and the session's own
// protocol with the access gateway: the TCP node to a remote terminal, the
// handshake that agrees on a session key, the login, the reaction to being
// logged off by another client, the version request, the clean-up when the
// node goes, and the subscription of the session's broadcast names.
//
//   int appType = 1;                                  // 0: in the terminal's process
//   IMtApiIF* p = NewMtBaseFSet(&appType);            // members made here
//   p->Init(&appType);
//   set->SetSrcIID(0x6E0000 + id); set->SetDstIID(0x6A0001);
//   set->SetLoginParam(param);                        // password kept until the session ends
//   set->ConnectMt(param);                            // remote only
//   set->HandShakeReq();                              // 29512 runs for 4000 ms
//   ...  Ev_MT_BLL_HandShake_Rsp -> Ev_MT_BLL_NewMtcLogin_Req -> event 1025
//
// The password leaves the set only as the login's digest over the nonces;
// the password, the digest and the session key are wiped when the session
// ends and never logged. Handlers run on the API application's task with
// the API lock held.

#include <cstdint>
#include <string>

#include "mtapi/mtapi_basefset.h"
#include "mtapi/mtapi_imtobject.h"

class CMessage;

class IMtBaseFSet : public IMtFSet {
 public:
  // 0 connected; 1 already connected or the node cannot be made.
  virtual uint32_t ConnectMt(const TMtCreateSessionParam_Api& param) = 0;
  // check 1: only when connected (1 otherwise). Drops the node, clears the
  // login and the session information everywhere, raises event 1026. 0.
  virtual uint32_t DisConnectMt(int check) = 0;
  virtual std::string GetIp() const = 0;
  virtual bool IsIdle() const = 0;
  virtual uint32_t IsLogin() const = 0;
  virtual void HandShakeReq() = 0;
  virtual void SetLoginParam(const TMtCreateSessionParam_Api& param) = 0;
  virtual uint32_t GetMTInfoReq() = 0;
  virtual uint32_t SetLoginState(uint32_t state) = 0;
  virtual uint32_t RegMsgHandlers() = 0;
};

// Compatibility setting: after a handshake time-out a remote session may
// fall back to the older login, which sends the password as an unsalted
// MD5. Off by default: the time-out then fails the login (event 1025 with
// result 0, node dropped).
void MtBaseFSetAllowLegacyLogin(bool allow);
bool MtBaseFSetLegacyLoginAllowed();

class CMtBaseFSet : public IMtBaseFSet {
 public:
  // context: pointer to the application type (int; null counts as 0).
  explicit CMtBaseFSet(void* context);
  ~CMtBaseFSet() override;

  uint32_t Init(void* context) override;
  uint32_t Exit() override;
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;

  uint32_t SubscribeMsg() override;
  uint32_t ConnectMt(const TMtCreateSessionParam_Api& param) override;
  uint32_t DisConnectMt(int check) override;
  std::string GetIp() const override;
  bool IsIdle() const override;
  uint32_t IsLogin() const override { return m_dwLoginState; }
  void HandShakeReq() override;
  void SetLoginParam(const TMtCreateSessionParam_Api& param) override;
  uint32_t GetMTInfoReq() override;
  uint32_t SetLoginState(uint32_t state) override;
  uint32_t RegMsgHandlers() override;

  int AppType() const { return m_nAppType; }

 protected:
  const TMtApiGuid& OwnSetIID() const override { return IID_IMtBaseFSet; }

 private:
  uint32_t OnMTCLogin_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnHandShake_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnNewMtcLogin_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnHaveBeenKicked_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetMTVersionInfo_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnDisconnect_Ntf(CMessage* msg);
  int OnHandShakeTimeout(CMessage* msg);

  // The set's addressing and key to itself and every member.
  void SyncSessionInfo();
  // All zero, no key, for the set and every member.
  void ClearSessionInfo();
  // Ends a login that cannot go on: event 1025 with result 0, the node
  // dropped, the key forgotten.
  void FailLogin(const char* why);
  void ForgetKey();
  void WipeLoginParam();
  // Encodes and posts as 29302 to dstIID on DstNode from SrcIID: 0 posted.
  uint32_t PostPlain(const CMtMsg& msg, uint32_t dstIID) const;
  uint32_t PostToAccess(const CMtMsg& msg) const;

  // Where a remote session's login stands. A remote set takes a handshake
  // answer only after its request, a login answer only after the request
  // that answer let it send, and nothing of either once logged in.
  enum class LoginStep : uint8_t {
    kIdle,        // nothing asked
    kHandShake,   // handshake request sent
    kLogin,       // handshake answered, login request sent (key in place)
    kOlderLogin,  // no handshake answer: the older login sent
    kLoggedIn,
  };
  // A remote set's answer that its login step does not expect: logged and
  // dropped. True when the answer may go on.
  bool StepAllows(LoginStep expected, const char* handler) const;

  uint32_t m_dwRemoteIp = 0;  // network order; 0 when not connected
  uint32_t m_dwLoginState = 0;
  LoginStep m_eLoginStep = LoginStep::kIdle;
  TMtCreateSessionParam_Api m_tLoginParam{};
  int m_nAppType = 0;
};
