#pragma once
// The receiving side: the manager FileRcvThreadMgr (434) and its receive
// threads FileRcvThreadApp (435..444). Each manager instance owns the
// application object of one receive thread; the daemon instance of a receive
// thread does all of its work.

#include <cstdint>
#include <cstdio>
#include <string>

#include "filetransfer/filetransfer.h"
#include "mtabstractinstance/mtapps.h"
#include "zur/app.h"

class CFileRcvInst : public CInstance {
 public:
  enum : uint32_t { kIdle = 0, kWaitDecision = 1, kReceiving = 2 };

  void InstanceEntry(CMessage* /*msg*/) override {}
  void DaemonInstanceEntry(CMessage* msg, CApp* app) override;
  void InstanceExit() override;

  // The handling of one message; the entry above calls it.
  void Handle(const CMessage* msg);

 private:
  struct UploadInfo {
    char achWaitFileName[128] = {};  // awaited name; empty while no transfer is prepared
    uint32_t dwWaitFrameSn = 0;
    TTransFileState tState = {};
    std::string rcvName;             // as received, at most 127 characters
    uint8_t byRetry = 0;             // expiries of the frame wait
    uint8_t byNack = 0;              // mismatched frames
    FILE* hUpdateFile = nullptr;
  };

  void PowerOn();
  void UploadFileReq(const CMessage* msg);
  void RcvFileRsp(const CMessage* msg);
  void Accept(const std::string& path);
  void ReqNextFrame(bool repeat, bool force = false);
  uint32_t GetCacheFrameSN();
  void FrameCmd(const CMessage* msg);
  void UploadFileEndResponse(uint32_t result);
  void WaitTimer();
  void Disconnect(const CMessage* msg);

  void ClearRecord();
  // Frames that came back to back are held in memory and written together
  // (and the resume line after them) once nothing else waits in this
  // thread's queue, before anything else is handled, and before a report or
  // the end. False when the write failed (errno kept).
  bool WritePending();
  // A frame that cannot join the held ones; the held write failed.
  void PendingWriteFailed(int err);
  // Drops the watch on the sender's node. Done before the outcome goes out:
  // whoever learns it may close that node at once.
  void ReleaseNode();
  void CloseFiles();
  void WriteCacheLine();
  bool OpenFiles(uint32_t serial);
  void PostToSender(uint16_t event, const void* body, uint32_t bodyLen, bool checkNode);
  void PostToNotify(uint16_t event, const void* content, uint32_t len);
  void Percent(uint32_t written, uint32_t* pct) const;

  UploadInfo m_tUploadInfo;
  uint32_t m_dwLastReqSn = 0;
  std::string m_tag;
  char m_achCacheFileName[256] = {};
  FILE* m_hCacheFile = nullptr;
  uint32_t m_dwSenderNode = 0;
  uint32_t m_dwSenderIid = 0;
  uint32_t m_dwLastPercent = 0;
  uint64_t m_qwLastReportMs = 0;
  bool m_bDiscReg = false;
  uint8_t m_abyBuf[kFtMessageMax] = {};
  CApp* m_pApp = nullptr;          // the application whose queue is looked at (none: write at once)
  uint8_t* m_pPending = nullptr;   // kFtBurstFrames frames, allocated on the first frame
  uint64_t m_qwPendingOffset = 0;  // file offset of the held bytes
  uint32_t m_dwPendingLen = 0;
  uint32_t m_dwPendingSerial = 0;  // serial number of the first held frame
  uint32_t m_dwWrittenSize = 0;    // bytes on disk the resume line names
};

using CFileRcvThreadApp = zTemplate<CFileRcvInst, 1>;

struct CFileRcvMgrData {
  TFileRcvParam tParam = {};
  bool bInited = false;
};

class CFileRcvMgrInst : public CInstance {
 public:
  void InstanceEntry(CMessage* /*msg*/) override {}
  void DaemonInstanceEntry(CMessage* msg, CApp* app) override;

  CFileRcvThreadApp& ThreadApp() { return m_threadApp; }
  // Creates this instance's receive thread and posts its power-on.
  void ProcPowerOn();

 private:
  void DaemonProcPowerOn();
  void DaemonProcUploadFileReq(const CMessage* msg);
  void DaemonProcQuitThreads();

  CFileRcvThreadApp m_threadApp;
  uint8_t m_abyBuf[kFtMessageMax] = {};
};

using CFileRcvMgrApp = zTemplate<CFileRcvMgrInst, kMtFileRcvThreadAppCount, CFileRcvMgrData>;
