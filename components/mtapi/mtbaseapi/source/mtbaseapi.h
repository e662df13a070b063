#pragma once
// CMtBaseApi: the one base API object of the client API. It knows the
// application type, creates and destroys the sessions (each a base function
// set), gives them their ids and platform addresses, connects remote
// sessions, keeps the packages that want every incoming message and passes
// the observer to every session. It handles no bus message itself.
//
// No lock of its own: every caller holds the API lock.

#include <cstdint>
#include <map>
#include <vector>

#include "mtapi/mtapi.h"
#include "mtapi/mtapi_imtobject.h"

class IMtBaseFSet;

// A package's entry for every delivered message: (message, source id,
// source node, session id).
using MtApiPackageCallback = int (*)(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId);

class IMtBaseApi : public IMtApiIF {
 public:
  virtual void SetAppType(int type) = 0;
  virtual int GetAppType() const = 0;
  // 0 and the new id; 10100003 full, 10100011 type 1 without an address,
  // 1 when the remote terminal cannot be connected (id 0).
  virtual uint32_t CreateSession(uint32_t* sessionId, const TMtCreateSessionParam_Api* param) = 0;
  virtual uint32_t GetMtVersionInfoReq(const char* mtIp) = 0;
  // Disconnects (event 1026) and releases the session; 1 when unknown.
  virtual uint32_t DestroySession(uint32_t sessionId) = 0;
  // Releases the session without a disconnect (its node is gone); 0.
  virtual uint32_t ReleaseSession(uint32_t sessionId) = 0;
  // 1 for application type 0, else 128.
  virtual int GetMaxSessionNum() const = 0;
  virtual uint16_t GetSessionNum() const = 0;
  // 1 added; 0 when the class id is registered (the first callback stays).
  virtual int RegPackage(const TMtApiGuid& clsid, MtApiPackageCallback cb) = 0;
  // 1 removed; 0 when not registered.
  virtual int UnRegPackage(const TMtApiGuid& clsid) = 0;
  // Every package in registration order: 0 when each returned an odd value.
  virtual int DispatchToPackages(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId) = 0;
  // SetNotifyCallback (the session part's slot) passes the observer on to
  // every session.
};

class CMtBaseApi final : public IMtBaseApi {
 public:
  explicit CMtBaseApi(void* context);
  ~CMtBaseApi() override;

  uint32_t Init(void* context) override;
  uint32_t Exit() override;
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;

  void SetAppType(int type) override { m_nAppType = type; }
  int GetAppType() const override { return m_nAppType; }
  uint32_t CreateSession(uint32_t* sessionId, const TMtCreateSessionParam_Api* param) override;
  uint32_t GetMtVersionInfoReq(const char* mtIp) override;
  uint32_t DestroySession(uint32_t sessionId) override;
  uint32_t ReleaseSession(uint32_t sessionId) override;
  int GetMaxSessionNum() const override { return m_nAppType == 0 ? 1 : 128; }
  uint16_t GetSessionNum() const override { return uint16_t(m_mapSession.size()); }
  int RegPackage(const TMtApiGuid& clsid, MtApiPackageCallback cb) override;
  int UnRegPackage(const TMtApiGuid& clsid) override;
  int DispatchToPackages(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId) override;
  void SetNotifyCallback(MtApiNotifyCallback cb) override;

  // For the debug shell: the sessions in id order (no reference).
  const std::map<uint32_t, IMtBaseFSet*>& Sessions() const { return m_mapSession; }

 private:
  struct Package {
    TMtApiGuid clsid;
    MtApiPackageCallback cb;
  };
  // The lowest free id in 1..GetMaxSessionNum(); 0 when none is free.
  uint32_t AllocSessionId() const;
  // A new base function set (factory and query): the query's reference in
  // *set, the factory's returned; 0 or the failing result.
  uint32_t NewSessionSet(IMtApiIF** factoryRef, IMtBaseFSet** set);

  std::map<uint32_t, IMtBaseFSet*> m_mapSession;  // one reference per entry
  std::vector<Package> m_vecPackages;
  int m_nAppType = 0;
};
