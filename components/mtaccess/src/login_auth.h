#pragma once
// Client applications and their authentication objects: which authentication
// types an application type may use, whether several of its sessions may be
// logged in at once, and whether a new login kicks the older session.
// The settings of the ten application types are one table (login_auth.cpp).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

namespace mt {
class TMtcLoginRet;
}

inline constexpr uint32_t kClientAppNum = 10;  // EmClientAppType 0..9
inline constexpr uint32_t kAuthTypeNum = 3;    // EmAuthType 0..2

enum : uint32_t { kAuthUserNamePwd = 0, kAuthInnerPwd = 1, kAuthDynamic = 2 };

// Tells the session of oldIdx that the session of newIdx replaced it and
// fills kickee with the old session's information.
using KickFn = std::function<void(int oldIdx, int newIdx, mt::TMtcLoginRet& ret)>;

class CAbstructAuth {
 public:
  virtual ~CAbstructAuth() = default;
  virtual void SetKickRule(uint32_t bySame, uint32_t byDif) { (void)bySame; (void)byDif; }
  virtual void SetKickedByLast(uint32_t flag) { (void)flag; }
  // Per-type rule of a multi-login application; 1 when it decided.
  virtual uint32_t HandleLogin(int idx, mt::TMtcLoginRet& ret) { (void)idx; (void)ret; return 0; }
  virtual void Print() const;

  std::set<uint16_t> m_setLogined;  // slot indices logged in with this app and auth type
  uint32_t bAllowed = 1;
  KickFn kick_;  // set by the owning CClientApp
};

class CUserNamePwdAuth : public CAbstructAuth {
 public:
  void SetKickRule(uint32_t bySame, uint32_t byDif) override {
    m_bKickedBySameUserName = bySame;
    m_bKickedByDifUserName = byDif;
  }
  uint32_t HandleLogin(int idx, mt::TMtcLoginRet& ret) override;
  void Print() const override;

  uint32_t m_bKickedByDifUserName = 0;
  uint32_t m_bKickedBySameUserName = 0;
};

// Inner and dynamic password: a login always succeeds, nobody is kicked.
class CKickByLastAuth : public CAbstructAuth {
 public:
  void SetKickedByLast(uint32_t flag) override { m_bKickedByLast = flag; }
  uint32_t HandleLogin(int idx, mt::TMtcLoginRet& ret) override;
  void Print() const override;

  uint32_t m_bKickedByLast = 0;
};
class CInnerPwdAuth : public CKickByLastAuth {};
class CDynamicPwdAuth : public CKickByLastAuth {};

class CClientApp {
 public:
  // Builds the authentication objects with the settings of the type's row.
  CClientApp(uint32_t appType, KickFn kick);

  // Decides a verified login of this application type for the session in
  // slot idx (the slot already holds the login's types and user name).
  // Sets ret.result; 1 when the login is accepted.
  uint32_t HandleMtcLogin(int idx, uint32_t authType, mt::TMtcLoginRet& ret);
  // Removes idx from the first set that holds it; true when one did.
  bool RemoveSdk(uint16_t idx);

  CAbstructAuth& Auth(uint32_t authType) { return *m_apcAuth[authType]; }
  const CAbstructAuth& Auth(uint32_t authType) const { return *m_apcAuth[authType]; }
  uint32_t AppType() const { return m_dwAppType; }
  uint32_t SingleLogin() const { return m_bSingleLogin; }
  uint32_t KickOld() const { return m_bKickOld; }

 private:
  std::array<std::unique_ptr<CAbstructAuth>, kAuthTypeNum> m_apcAuth;
  uint32_t m_dwAppType = 10;
  uint32_t m_bSingleLogin = 0;
  uint32_t m_bKickOld = 0;
  KickFn kick_;
};

// Names of the enumeration values (shell output).
const char* ClientAppTypeName(uint32_t appType);
const char* AuthTypeName(uint32_t authType);
