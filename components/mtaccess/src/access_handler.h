#pragma once
// The access gateway's instance handler (CMtAccessMsgHandler: routing up and
// down, the raw entry for enciphered messages and node disconnections, the
// gateway requests) and the subscription table of the sessions
// (CMsgSubAndDispatchMng). Everything here runs on the gateway's task.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "mtabstractinstance/mtabstractinstance.h"

class CConnectSdkMng;
struct TSdkInfo;
class CClientAppMng;

// True when the bytes parse completely as an envelope (a cut or padded
// envelope does not; CMtMsg::Decode would keep whatever it read).
bool AccessEnvelopeIsWhole(const void* data, uint32_t length);
// A session's message content (event EV_MTMSG_SECURE) as the gateway
// decodes it: deciphered with the slot's session key when the slot has one,
// then taken only when it is a whole envelope. false: undecodable (decoded
// then holds nothing to rely on). Gateway task only.
bool AccessDecodeSessionMsg(const TSdkInfo* slot, const uint8_t* content, uint32_t length, CMtMsg& decoded);
// A session's content that is not a whole envelope: logged and dropped.
void AccessRefuseUndecodable(uint32_t srcId, uint32_t srcNode, uint32_t length);
// A message handed over to the gateway's task by MtAccessPostToSdk or
// MtAccessPostDown on another task: 1 with the session's key and the
// message, 0 when the content is not such a hand-over.
int AccessTakeHandOver(const CMessage* msg, uint32_t& srcId, uint32_t& srcNode, CMtMsg& decoded);

// Names of the bus messages the sessions subscribe, each with the slot
// indices of its subscribers.
class CMsgSubAndDispatchMng : public CAbstractMsgHandler {
 public:
  explicit CMsgSubAndDispatchMng(CInstance* owner);
  ~CMsgSubAndDispatchMng() override;

  // Binds Ev_MT_Subscribe_Cmd and Ev_MT_UnSubscribe_Cmd.
  void Init();
  // A bus message down to the session of its last hop, or else to every
  // subscriber of its name. Always 1.
  uint32_t HandlerMsgFromDown(CMtMsg* msg);
  // The slot leaves every subscriber set (its node went down).
  void RemoveSdk(int idx);
  // The shell dump of the table (mtshowsub), a page of kShowSubPageNames
  // names at a time: first=true starts over with the table size and the
  // first page, first=false prints the page after the last one shown. True
  // while names remain for another page.
  static constexpr uint32_t kShowSubPageNames = 200;
  bool ShowSubTablePage(bool first);
  const std::map<std::string, std::set<int>>& Table() const { return m_mapSub; }

 private:
  uint32_t OnSubscribe(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUnSubscribe(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  static const TMtMsgRoute<CMsgSubAndDispatchMng> kRoutes[];

  std::map<std::string, std::set<int>> m_mapSub;
  // Last name of the page shown; empty when no dump is under way.
  std::string m_strShownUpTo;
  bool m_bShowing = false;
};

class CMtAccessMsgHandler : public CAbstractMsgHandler {
 public:
  static constexpr uint32_t kDcsDynamicPwdTimer = 29510;        // life of the data-conference password
  // Events of this process to the gateway's task (refused from other nodes):
  static constexpr uint32_t kShowSubPageTimer = 29512;  // the next page of the mtshowsub dump
  static constexpr uint32_t kShowSubPageMs = 300;       // pause between pages: the console keeps up
  static constexpr uint32_t kHandOverToSdkEvent = 29513;  // MtAccessPostToSdk from another task
  static constexpr uint32_t kHandOverDownEvent = 29514;   // MtAccessPostDown from another task
  static constexpr uint32_t kDcsPwdLifeMs = 62000;
  static constexpr uint32_t kDcsPwdSize = 9;

  // The process-wide handler: made by the gateway instance's init, gone at
  // its exit. Null outside that time.
  static CMtAccessMsgHandler* GetInstance();
  static CMtAccessMsgHandler* Create(CInstance* owner);
  static void Destroy();

  explicit CMtAccessMsgHandler(CInstance* owner);
  ~CMtAccessMsgHandler() override;

  // Managers, the handler's own routes, the slot table, the login side.
  void Init();

  // A decoded bus message: from the bus (node 0, application 107) it is
  // handled here or goes down; from anyone else it is a session's. 1.
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  // Enciphered session messages, node disconnections and timers.
  int HandleMsg(CMessage* msg) override;
  // A session's message: local handlers, else up to the bus.
  uint32_t HandleMsgFromUpper(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The own map, the subscription map, the login map in turn; 0 when none
  // takes it.
  uint32_t HandleLocal(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The session on slot idx is over: out of every subscriber set and of the
  // logged-in sets (the slot itself stays as it is).
  void ForgetSlot(int idx);

  CConnectSdkMng* SdkMng() const { return m_pcSdkMng; }
  CMsgSubAndDispatchMng* SubMng() const { return m_pcSubMng.get(); }
  CClientAppMng* AppMng() const { return m_pcAppMng.get(); }
  // The data-conference password (4 digits and a NUL; empty when none).
  char* DcsDynamicPwd() { return m_achDcsDynamicPwd; }

  // ---- gateway requests (defined with the gateway-request sources)
  uint32_t OnGetMTinfoReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSubMtList_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetTrueRandBytes(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetMtcInfoListReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetDcsDynamicPwdCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCheckDcsDynamicPwdCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCleanDcsDynamicPwdCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetHDMtStartSuccessNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfCallLinkStateNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnPcAssStream_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnPlayStream__Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnDcsDynamicPwdTimeout(CMessage* msg);

  // Dumps of the shell commands, run on the gateway's task.
  enum : uint32_t {
    kDumpSdk = 1,  // mtshowsdk: the connected sessions
    kDumpSub,      // mtshowsub: the subscription table, a page at a time
    kDumpLogInfo,  // mtshowloginfo
    kDumpSm4Key,   // mtshowsm4key
  };

 private:
  int OnZurDisconnect(CMessage* msg);
  void DumpSdk(const TMtDumpReq& req);
  void DumpSub(const TMtDumpReq& req);
  void DumpLogInfo(const TMtDumpReq& req);
  void DumpSm4Key(const TMtDumpReq& req);
  int OnShowSubPage(CMessage* msg);
  int OnHandOver(CMessage* msg);
  int OnSecureMsg(CMessage* msg);

  static const TMtMsgRoute<CMtAccessMsgHandler> kRoutes[];
  static const TMtTimerRoute<CMtAccessMsgHandler> kEvents[];
  static const TMtDumpRoute<CMtAccessMsgHandler> kDumps[];

  CConnectSdkMng* m_pcSdkMng = nullptr;
  std::unique_ptr<CMsgSubAndDispatchMng> m_pcSubMng;
  std::unique_ptr<CClientAppMng> m_pcAppMng;
  char m_achDcsDynamicPwd[kDcsPwdSize] = {};
};
