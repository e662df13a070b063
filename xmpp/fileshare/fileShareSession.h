#pragma once
// One offer of files between two users over a peer-to-peer session of the
// share type. The side that initiates is the sender: it serves its item with
// an HTTP server; the receiver fetches the items one after the other with an
// HTTP client. Both HTTP ends run over pseudo-TCP channels that the session
// opens by name ("private-1", "private-2" ...); a folder travels as one tar
// archive. A received item is written to F/N.lk (a folder unpacked into
// F/N.lk/) and moved to F/N (made unique, except images, which replace) once
// complete.
//
// Everything runs on the XMPP worker thread, the signalling thread of the
// session layer.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "talk/http/http.h"
#include "talk/p2p/session.h"
#include "xmppengine/sigslot.h"
#include "xmppengine/thread.h"

namespace talk_base {
class StreamCounter;
class TarStream;
}  // namespace talk_base

namespace cricket {

enum FileShareState : int {
  FS_NONE = 0,           // created, nothing happened yet
  FS_OFFER = 1,          // the offer is known (sent or received)
  FS_TRANSFER = 2,       // accepted; items are being transferred
  FS_COMPLETE = 3,       // all items transferred
  FS_LOCAL_CANCEL = 4,   // ended by this side
  FS_REMOTE_CANCEL = 5,  // ended by the peer, a time-out or the session layer alone
  FS_FAILURE = 6,        // a transfer or file operation failed
};

// The offered items and the overwrite flag of an offer.
class ShareManifest {
 public:
  enum Kind : uint32_t { T_FILE = 0, T_IMAGE = 1, T_FOLDER = 2 };
  static constexpr uint64_t SIZE_UNKNOWN = ~uint64_t{0};
  struct Item {
    uint32_t type = T_FILE;
    std::string name;  // no path
    uint64_t size = SIZE_UNKNOWN;
    uint64_t width = 0;  // images only
    uint64_t height = 0;
  };

  void AddFile(const std::string& name, uint64_t size) { items_.push_back({T_FILE, name, size, 0, 0}); }
  void AddImage(const std::string& name, uint64_t size, uint64_t width, uint64_t height) {
    items_.push_back({T_IMAGE, name, size, width, height});
  }
  void AddFolder(const std::string& name, uint64_t size) { items_.push_back({T_FOLDER, name, size, 0, 0}); }
  // Any kind (a peer's description may hold others; they are skipped).
  void AddItem(const Item& item) { items_.push_back(item); }
  size_t GetItemCount(uint32_t type) const;
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const Item& item(size_t index) const { return items_[index]; }
  bool overwrite() const { return overwrite_; }
  void set_overwrite(bool overwrite) { overwrite_ = overwrite; }

 private:
  std::vector<Item> items_;
  bool overwrite_ = false;
};

// A name a peer gave (an item's name, the save-as part of an accept path)
// made a plain name: its last path component, or false for an empty one,
// ".", "..", or one with a control character (NUL included, up to `len`).
bool SafeShareName(const std::string& name, std::string* out);
// The item's network name: bytes below 0x80 that are control characters,
// space, DEL or one of "`@#$%&+,/:;<=>?[\]^{|} become "%xx" (lowercase);
// every other byte is kept.
std::string EncodeShareName(const std::string& name);
// While `path` exists, its base name becomes "<base>-1", "<base>-2" ... (the
// extension, from the last dot unless the name starts with it, kept; a folder
// keeps its name whole). False when no free name is found.
bool CreateUniqueFile(std::string* path, bool folder);
// Moves a file or folder to a place where nothing is: never replaces what is
// at `to` (false then).
bool MoveItemNoReplace(const std::string& from, const std::string& to, bool folder);
// "/temporary/" + 32 lowercase hex digits (MD5 of 32 random characters) + "/".
std::string NewTemporaryPrefix();

class FileShareSession : public talk_base::StreamPool,
                         public talk_base::MessageHandler,
                         public sigslot::has_slots<> {
 public:
  // The description of an offer (and of its answer).
  class FileShareDescription : public SessionDescription {
   public:
    ShareManifest manifest;
    bool supports_http = false;
    std::string source_path;
    std::string preview_path;
  };

  // `folder`: the local folder (null or empty: chosen at the offer).
  FileShareSession(Session* session, const std::string& user_agent, uint64_t client_id, const char* folder);
  ~FileShareSession() override;
  FileShareSession(const FileShareSession&) = delete;
  FileShareSession& operator=(const FileShareSession&) = delete;

  // Sender: sends the offer to `peer_jid` (a full JID).
  bool StartShare(const std::string& peer_jid, const ShareManifest& manifest);
  // Receiver: accepts and fetches the items (after the local folder and the
  // save-as name are set). False, nothing done, without a session.
  bool AcceptShare();
  void DeclineShare();
  // Ends the session with the reason "Received" (`received`) or "Common";
  // LocalCancel follows the peer's answer.
  void TerminateSession(bool received);

  bool IsSender() const { return is_sender_; }
  bool IsClosed() const { return is_closed_; }
  FileShareState state() const { return state_; }
  uint64_t client_id() const { return client_id_; }
  const std::string& jid() const { return jid_; }
  const ShareManifest* manifest() const { return manifest_.get(); }
  const std::string& local_folder() const { return local_folder_; }
  void SetLocalFolder(const std::string& folder) { local_folder_ = folder; }
  const std::string& save_as() const { return save_as_; }
  void SetSaveAs(const std::string& name) { save_as_ = name; }
  int error_code() const { return error_code_; }
  // The session layer's session (null once it went away).
  Session* session() const { return session_; }
  // The session id (empty without a session).
  std::string session_id() const;
  // The stored location of each received item, by index.
  const std::map<size_t, std::string>& stored_locations() const { return stored_location_; }
  // The last move of a received item.
  const std::string& moved_to() const { return moved_to_; }
  const std::string& moved_from() const { return moved_from_; }
  const std::string& moved_temp() const { return moved_temp_; }
  bool moved_folder() const { return moved_folder_; }

  bool GetTotalBytes(uint64_t* total) const;
  bool GetTransferredBytes(uint64_t* bytes) const;
  bool GetCurrentItem(std::string* name) const;

  // The sender's HTTP pacing (the wait before each 16384-byte block, ms).
  void SetPacing(std::function<uint32_t()> delay_before_block_ms);

  // StreamPool.
  talk_base::StreamInterface* RequestConnectedStream(const std::string& remote, int* error) override;
  void ReturnConnectedStream(talk_base::StreamInterface* stream) override;
  // MessageHandler (nothing is posted to it).
  void OnMessage(talk_base::Message* msg) override {}

  // 0 until a remote cancel is decided; then 1 (a time-out, or the session
  // layer alone) or 2 (the peer declined or terminated).
  uint64_t m_dwCancelFlag = 0;

  sigslot::signal1<FileShareState> SignalShareState;
  sigslot::signal1<FileShareSession*> SignalItemStarted;
  sigslot::signal1<FileShareSession*> SignalBytesUpdated;

 private:
  void SetState(FileShareState state, bool close);
  void SetStateDirect(FileShareState state);
  void DoClose(bool terminate);
  void OnSessionState(Session* session, Session::State state);
  void OnSessionInfoMessage(Session* session, const std::vector<const buzz::XmlElement*>& elements);
  void OnSessionChannelGone(Session* session, const std::string& name);
  void OnTerminateReason(Session* session, const std::string& reason);
  void OnInitiate();
  void NextDownload();
  bool OpenDownload(const ShareManifest::Item& item, talk_base::StreamInterface** stream);
  void OnHttpClientComplete(talk_base::HttpClient* client, int error);
  void OnHttpRequest(talk_base::HttpServer* server, talk_base::HttpTransaction* transaction);
  void OnHttpRequestComplete(talk_base::HttpServer* server, int connection_id, int error);
  void OnHttpConnectionClosed(talk_base::HttpServer* server, talk_base::StreamInterface* stream);
  void OnUpdateBytes(size_t count);
  void OnNextEntry(const std::string& name);
  void CreateServer();
  std::string ItemName(const ShareManifest::Item& item) const;
  talk_base::Thread* Worker() const;

  uint64_t client_id_;
  std::string moved_to_;
  std::string save_as_;
  std::string moved_from_;
  std::string moved_temp_;
  bool moved_folder_ = false;
  Session* session_;
  FileShareState state_ = FS_NONE;
  bool is_closed_ = false;
  bool is_sender_ = false;
  bool destructor_failure_ = false;
  std::string jid_;
  std::unique_ptr<ShareManifest> manifest_;
  std::string source_path_;
  std::string preview_path_;
  std::string local_folder_;
  std::unique_ptr<talk_base::StreamCache> pool_;
  std::unique_ptr<talk_base::HttpClient> http_client_;
  std::unique_ptr<talk_base::HttpServer> http_server_;
  std::function<uint32_t()> pacing_;
  int transfer_connection_id_ = 0;
  talk_base::StreamCounter* counter_ = nullptr;  // owned by the document it counts
  size_t item_index_ = 0;
  uint64_t item_transferred_ = 0;
  std::string transfer_path_;
  std::string transfer_name_;
  std::map<size_t, std::string> stored_location_;
  bool local_cancel_ = false;
  unsigned next_channel_id_ = 1;
  std::string user_agent_;
  int error_code_ = 0;
  // The receiving item's limits: a body beyond the announced size fails it.
  bool item_overflow_ = false;
  talk_base::TarStream* unpacking_ = nullptr;  // the folder being unpacked (inside the document)
};

}  // namespace cricket
