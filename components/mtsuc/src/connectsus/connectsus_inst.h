#pragma once
// The ConnectSus application (286): its daemon does all the work of the
// connection to the upgrade server (connect, register, forward the requests,
// decide where the received files go, report through the user's callbacks).

#include <cstdint>
#include <string>

#include "connectsus/connectsus.h"
#include "zur/app.h"

// The start message of the daemon (ZUR_POWERON), exactly one record long.
struct CSusInitParam {
  TSusConnParam tConn;
  MsgTranFunc pfMsgTran;
  ConnectSusStateFunc pfState;
  TSusDevInfo tDev;
  char achSavePath[257];  // empty at start
  uint8_t abyReserved[63];
};

enum : uint32_t {
  STATE_IDLE = 0,
  STATE_CONNECT = 1,
  STATE_NORMAL = 2,
};

class CConnectSusInst : public CInstance {
 public:
  void DaemonInstanceEntry(CMessage* pcMsg, CApp* pcApp) override;
  void InstanceEntry(CMessage* pcMsg) override;
  void InstanceExit() override;

  // The kept start record and state, as after an accepted registration with
  // this node (the fuzz target drives the handlers from there).
  void Adopt(const CSusInitParam& tParam, uint32_t dwNode, uint32_t dwState);

 private:
  void DaemonProcPoweron(CMessage* pcMsg);
  void DaemonProcConnectSUS();
  void DaemonProcRegistReq();
  void DaemonProcRegistAck(CMessage* pcMsg);
  void DaemonProcRegistNack(CMessage* pcMsg);
  void DaemonProcRegistTimeOut();
  void DaemonProcDisconnect(CMessage* pcMsg);
  void DaemonProcSetDownLoadPath(CMessage* pcMsg);
  void DaemonProcGetRecommendReq(CMessage* pcMsg);
  void DaemonProcStartLoadVerReq(CMessage* pcMsg);
  void DaemonProcStartLoadModuleReq(CMessage* pcMsg);
  void DaemonProcGetRecommendAck(CMessage* pcMsg);
  void DaemonProcGetRecommendNack(CMessage* pcMsg);
  void DaemonProcStartLoadVerNack(CMessage* pcMsg);
  void DaemonProcStartLoadModuleNack(CMessage* pcMsg);
  void DaemonProcStartLoadVerAck();
  void DaemonProcStartLoadModuleAck();
  // The three refusals: the id read, logged with its text, handed to the user.
  void ProcNack(CMessage* pcMsg, const char* pchFunc, const char* pchWhat, uint32_t dwType);
  void DaemonProcLoadFileReq(CMessage* pcMsg);
  void DaemonProcLoadFileProgressNtf(CMessage* pcMsg);
  void DaemonProcLoadFileResultNtf(CMessage* pcMsg);

  bool InState(uint32_t dwState, const char* pchFunc);
  bool PostMsgToSus(uint16_t wEvent, const void* pContent, uint16_t wLen);
  bool PostMsgToSusDaemon(uint16_t wEvent, const void* pContent, uint16_t wLen);
  bool PostTo(const char* pchFunc, uint32_t dwIid, uint16_t wEvent, const void* pContent, uint16_t wLen);
  void MsgTran(uint32_t dwType, const void* pData, uint16_t wLen);
  void ResetConnect();

 public:
  void SetNode(uint32_t dwNode);

 private:
  CSusInitParam m_tParam{};
  uint32_t m_dwNode = 0;
  uint32_t m_dwSusIid = 0;
  // A download was asked for and its file has not ended yet: only then is
  // an incoming file accepted.
  bool m_bFileWanted = false;
};

struct CConnectSusData {};

// The daemon's node to the server (0: none).
uint32_t ConnectSusNodeId();
