#pragma once
// The controller of one file transfer (its address is the file-session handle
// of the API), as far as the pump's transfer list and the in-band sender
// need it.
// Every field is read and written under the client data's lock.

#include <cstddef>
#include <cstdint>
#include <string>

#include "xmpp/jinglerecords.h"
#include "xmppengine/sigslot.h"
#include "xmppengine/stream.h"

class CXmppApp;

class FileShareClient : public sigslot::has_slots<> {
 public:
  FileShareClient();
  ~FileShareClient() override;
  FileShareClient(const FileShareClient&) = delete;
  FileShareClient& operator=(const FileShareClient&) = delete;

  // The bytes moved so far (the byte counter's signal).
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

  void* m_pSession = nullptr;  // the peer-to-peer session; none in-band
  CXmppApp* m_pXmppApp = nullptr;
  uint64_t m_dwSessionTag = 0;
  TFileShareManifest m_Manifest = {};
  TJidRecord m_tPeerJid = {};
  char m_szLocalFolder[256] = {};
  char m_szSessionId[16] = {};
  char m_szSaveAsName[256] = {};
  char m_szCurFileName[256] = {};
  uint32_t m_bFallbackInBand = 0;
  int32_t m_nTarFlag = 0;
  char m_szAnnounceId[32] = {};
  talk_base::StreamInterface* m_stream = nullptr;  // owned; the counter when one wraps the source
  talk_base::StreamCounter* m_pCounter = nullptr;             // the same object as m_stream, or none
  uint32_t m_bDone = 0;
  uint32_t m_dwStatus[3] = {};
  char m_szFinalPath[256] = {};
  uint32_t m_bHasReceived = 0;

  // In-band transfer: the step that waits for the peer's answer (its
  // subtype number, -1 for none) and its iq id (sending side); whether a
  // destination was made by "start" and is not complete yet, and where it is
  // (receiving side); the platform time of the last step sent or received.
  int32_t m_nInBandAwait = -1;
  char m_szInBandStepId[32] = {};
  uint32_t m_bInBandReceiving = 0;
  char m_szRecvPath[256] = {};
  uint64_t m_dwInBandTick = 0;

  // Progress bookkeeping.
  uint64_t m_dwBytes = 0;
  uint64_t m_dwLastReportTick = 0;
  uint64_t m_dwLastReportBytes = 0;
  bool m_bReported = false;
};
