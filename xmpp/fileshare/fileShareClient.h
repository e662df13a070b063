#pragma once
// The controller of one file transfer (its address is the file-session handle
// of the API), as far as the pump's transfer list and the in-band sender
// need it; and the stream adapter that counts the bytes read through it.
// Every field is read and written under the client data's lock.

#include <cstddef>
#include <cstdint>
#include <string>

#include "xmpp/jinglerecords.h"
#include "xmppengine/sigslot.h"
#include "xmppengine/stream.h"

class CXmppApp;

// Counts the bytes read (and written) through it and reports the running
// total with SignalBytes.
class StreamCounter : public talk_base::StreamAdapterInterface {
 public:
  explicit StreamCounter(talk_base::StreamInterface* stream, bool owned = true);
  talk_base::StreamResult Read(void* buffer, size_t len, size_t* read, int* error) override;
  talk_base::StreamResult Write(const void* data, size_t len, size_t* written, int* error) override;
  uint64_t Count() const { return count_; }
  sigslot::signal1<uint64_t> SignalBytes;

 private:
  uint64_t count_ = 0;
};

class FileShareClient : public sigslot::has_slots<> {
 public:
  FileShareClient();
  ~FileShareClient() override;
  FileShareClient(const FileShareClient&) = delete;
  FileShareClient& operator=(const FileShareClient&) = delete;

  // The bytes moved so far (the byte counter's signal).
  void OnUpdateBytes(uint64_t bytes);
  // Raises ON_FILE_PROGRESS with the bytes counted against `total` and the
  // current entry, at most once per 1000 ms of the platform clock.
  void OnUpdateProgress(uint64_t total, const char* current_file);
  // The entry the tar stream starts (its next-entry signal).
  void OnNextEntry(const std::string& name);
  // Closes and drops the open stream.
  void CloseStream();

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
  StreamCounter* m_pCounter = nullptr;             // the same object as m_stream, or none
  uint32_t m_bDone = 0;
  uint32_t m_dwStatus[3] = {};
  char m_szFinalPath[256] = {};
  uint32_t m_bHasReceived = 0;

  // Progress bookkeeping.
  uint64_t m_dwBytes = 0;
  uint64_t m_dwLastReportTick = 0;
  uint64_t m_dwLastReportBytes = 0;
  bool m_bReported = false;
};
