#pragma once
// The controller of one file transfer (its address is the file-session handle
// of the API): it listens to its peer-to-peer share session and turns what
// happens into the ON_FILE_* notifications, asks the pump to remove it when
// the transfer ends (3101), to go on in-band when the session timed out
// before any byte went through (3102), and waits for a received item to be
// in place before it reports it complete (3105). The in-band transfer uses
// the same client and its progress operations.
// Every field is read and written under the client data's lock.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xmpp/jinglerecords.h"
#include "xmppengine/sigslot.h"
#include "xmppengine/stream.h"

class CXmppApp;
class XmppPump;
namespace cricket {
class FileShareSession;
enum FileShareState : int;
}
namespace talk_base {
class Thread;
}

// The ON_FILE_PROGRESS record of every kind of transfer (TFileProgressInfo,
// packed): handle, percent, bytes, rate, then the entry name with its
// terminator, left out when longer than 19971 bytes.
std::vector<uint8_t> FileProgressInfo(uint64_t handle, uint32_t percent, uint64_t bytes, uint64_t rate,
                                      const std::string& name);

class FileShareClient : public sigslot::has_slots<> {
 public:
  FileShareClient();
  ~FileShareClient() override;
  FileShareClient(const FileShareClient&) = delete;
  FileShareClient& operator=(const FileShareClient&) = delete;

  // The session's share state (cricket::FileShareState; also the pump's
  // re-check of a completed item, 3105).
  void OnSessionState(cricket::FileShareState state);
  // The session's item and byte signals: progress.
  void OnSessionProgress(cricket::FileShareSession* session);
  // The bytes moved so far (an in-band byte counter's signal).
  void OnUpdateBytes(size_t bytes);
  // Raises ON_FILE_PROGRESS with the bytes counted against `total` and the
  // current entry, at most once per 1000 ms of the platform clock.
  void OnUpdateProgress(uint64_t total, const char* current_file);
  // The entry the tar stream starts (its next-entry signal).
  void OnNextEntry(const std::string& name);
  // Closes and drops the open stream.
  void CloseStream();
  // An in-band receiving transfer that did not complete: its stream is
  // closed and what it wrote into the private temporary folder deleted.
  void DiscardInBandDestination();

  // Indices of m_dwStatus.
  enum : size_t { STATUS_POST_TO_PUMP = 0, STATUS_PEER_OFFLINE = 1, STATUS_FAILURE_REASON = 2 };
  // Checks of a received item's final place (one a second) before the
  // transfer is reported failed.
  static constexpr uint32_t kMaxCompleteChecks = 10;

  cricket::FileShareSession* m_pSession = nullptr;  // owned; none in-band
  talk_base::Thread* m_pWorker = nullptr;           // posts to the pump go through it
  XmppPump* m_pPump = nullptr;
  CXmppApp* m_pXmppApp = nullptr;
  uint64_t m_dwClientId = 0;  // one more than the clients made before (the first is 1)
  uint64_t m_dwSessionTag = 0;
  TFileShareManifest m_Manifest = {};
  TJidRecord m_tPeerJid = {};
  char m_szLocalFolder[256] = {};
  uint32_t m_bSender = 0;
  char m_szSessionId[16] = {};
  char m_szSaveAsName[256] = {};
  char m_szCurFileName[256] = {};
  int32_t m_nTarFlag = 0;
  char m_szAnnounceId[32] = {};
  talk_base::StreamInterface* m_stream = nullptr;  // owned; the counter when one wraps the source
  talk_base::StreamCounter* m_pCounter = nullptr;             // the same object as m_stream, or none
  uint32_t m_bDone = 0;
  // bPost2Pump (1 at construction), the peer-offline flag and the local
  // failure reason (the last two set by the pump before it ends a session).
  uint32_t m_dwStatus[3] = {1, 0, 0};
  uint32_t m_bComplete = 0;
  char m_szFinalPath[256] = {};
  uint32_t m_bTransferStarted = 0;
  uint32_t m_bHasReceived = 0;
  uint32_t m_dwCompleteChecks = 0;
  // Whether the session gave up before any byte went through and its end
  // is posted: the transfer goes on in-band.
  uint32_t m_bFallingBack = 0;

  // In-band transfer: the step that waits for the peer's answer (its
  // subtype number, -1 for none) and its iq id (sending side); whether a
  // destination was made by "start" and is not complete yet, and where it is
  // (receiving side); the platform time of the last step sent or received.
  int32_t m_nInBandAwait = -1;
  char m_szInBandStepId[32] = {};
  uint32_t m_bInBandReceiving = 0;
  char m_szRecvPath[256] = {};
  uint64_t m_dwInBandTick = 0;

  // Progress: the bytes moved, the last computation (time, bytes) and what
  // accumulated since the last report.
  uint64_t m_dwBytes = 0;
  uint64_t m_dwLastTick = 0;
  uint64_t m_dwLastBytes = 0;
  uint64_t m_dwAccTime = 0;
  uint64_t m_dwAccBytes = 0;

 private:
  void OnOffer();
  void OnComplete();
  void EndCount();
  void Post(uint32_t id, int delay_ms = 0);
  void Raise(uint32_t id, const void* data, uint32_t len);
  void RaiseEnd(uint32_t id, uint32_t reason);
};
