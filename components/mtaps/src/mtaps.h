#pragma once
// The APS login client's frame: the application "mtaps" (148) with its one
// instance, the handler manager that hands every bus message and timer to
// the login objects, the two post routines every part of the client sends
// through, and the configured address.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "mtabstractinstance/mtabstractinstance.h"

namespace mt {
class TMtAPSSvrAddr;
}
namespace google::protobuf {
class Message;
}
class CMtMsg;
class CMtApsLoginBase;

inline constexpr char kMdlMtAps[] = "MDL_MTAPS";
inline constexpr char kMdlMicroblog[] = "MDL_MICROBLOG";
inline constexpr uint16_t kMtApsAppId = 148;
inline constexpr uint32_t kMtApsInsId = 0x940001;  // instance 1 of application 148
inline constexpr char kMtApsVersion[] = "mtaps-1.1.20220706";

// Route modes of PostToDispatch.
inline constexpr uint32_t kApsRouteRequest = 0;  // own hop pushed onto the request path
inline constexpr uint32_t kApsRouteReply = 1;    // last hop popped into the session id
inline constexpr uint32_t kApsRouteNotify = 2;   // path left as it is (every post of this client)

// Dump ids of the instance (debug-shell commands run on the instance's task).
inline constexpr uint32_t kApsDumpUseHttp = 1;  // arg1: the InstanceDump parameter (0 sets, 1 clears)

// The redirect switch of the debug shell (1 at start; mtsetredirect). Read
// by the reply conversion on the client's task, written by the shell.
extern std::atomic<uint32_t> g_bApsRedirect;

// The instance: forwards everything to the handler manager.
class CMtApsIns : public CAbstractIns {
 public:
  CMtApsIns() = default;
  ~CMtApsIns() override = default;

  uint32_t InsInit(uint32_t initParam) override;
  void InsExit() override;
  using CAbstractIns::MessageProc;
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  uint32_t MessageProc(CMessage* msg) override;
  // Parameter 0 sets the use-HTTP switch of the main login object, 1 clears
  // it; other values do nothing. Runs on the instance's task (dump route).
  void InstanceDump(uint32_t param) override;
};

// The handler manager (a singleton bound to the instance).
class CMtApsMsgHandlerMgr : public CAbstractMsgHandler {
 public:
  static CMtApsMsgHandlerMgr* CreateInstance(CInstance* owner);
  static CMtApsMsgHandlerMgr* GetInstance();
  static void Release();

  // Creates the main login object, subscribes the three commands, then
  // initialises the main login object.
  void Init(CInstance* owner);
  int SubscribeMsg();
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  int HandleMsg(CMessage* msg) override;
  void SetUseHttp(uint32_t value);
  CMtApsLoginBase* LoginBase() const { return m_pcLoginBase; }

 private:
  explicit CMtApsMsgHandlerMgr(CInstance* owner) : CAbstractMsgHandler(owner) {}
  ~CMtApsMsgHandlerMgr() override;
  CMtApsLoginBase* m_pcLoginBase = nullptr;  // owned
};

// Posts msg to the bus (0x6B0001) from 0x940001 with the route mode applied.
// True when posted; encode and post failures are logged (ERROR) and false.
bool PostToDispatch(CMtMsg& msg, uint32_t routeMode = kApsRouteNotify);
// Posts msg to the client's own instance. True when posted.
bool PostToSelf(const CMtMsg& msg);
// A message of that name with the bodies in order, posted to the bus in
// notify mode, or to the client's own instance. True when posted.
bool ApsPostNotify(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies = {});
bool ApsPostSelf(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies = {});

// The configured APS address (emMt_Cfg_APSList): text and IPv4 flag. 1.
int GetApsIpFromApsListCfg(std::string* host, uint32_t* isIpv4);
// The same for one address record; both outputs untouched when the record
// has neither an IPv4 address nor an IPv6 text. 1.
int GetApsIpFromApsAddr(std::string* host, uint32_t* isIpv4, const mt::TMtAPSSvrAddr& addr);

// Debug-shell commands.
int mtapsver();
int mtapiusehttp(int n);
int mtsetredirect(int n);
