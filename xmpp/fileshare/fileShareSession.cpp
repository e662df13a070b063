/*
 * Runs one file share over a signalling session: the sender serves its item by HTTP, and the
 * receiver fetches the manifest's items one after another over pseudo-TCP channels. StartShare
 * sends the offer; AcceptShare starts NextDownload, and OnHttpClientComplete moves the result into
 * place and calls NextDownload again until the manifest is used up. The receiver then sends a
 * "complete" message and closes. States above FS_TRANSFER are final, and SetState closes the
 * transport before reporting one. item_index_, transfer_path_ and counter_ describe the item under
 * way and must be updated together.
 */
#include "fileshare/fileShareSession.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "talk/libjingle/clientTexts.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/p2p/pseudotcpchannel.h"
#include "xmppengine/stream.h"
#include "xmppengine/xmlelement.h"

namespace fileShareSession_cpp {

constexpr size_t kFolderCheckBytes = 1 << 20;  // archive bytes between two checks of an unpacked folder
constexpr size_t kMaxChannelName = 64;

// An unknown size counts as 1 in both the total and the transferred sum, so the two can still
// meet: items of 700 bytes and of unknown size total 701.
uint64_t CountedSize(uint64_t size) { return size == cricket::ShareManifest::SIZE_UNKNOWN ? 1 : size; }

bool Exists(const std::string& path) {
  struct stat st {};
  // A link counts as existing even when it points nowhere. An lstat error also reads as absent, so
  // the later creation or move has to refuse a taken place itself.
  return lstat(path.c_str(), &st) == 0;
}

// The bytes of the regular files under `folder`.
uint64_t FolderBytes(const std::string& folder) {
  uint64_t total = 0;
  std::error_code ec;
  // Errors are collected rather than thrown; one ends the walk and the sum so far is returned, 0
  // for a missing folder. Directory links are not followed.
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code size_ec;
    // is_regular_file follows a link to its target, so links are excluded separately or outside
    // files would be counted.
    if (it->is_regular_file(size_ec) && !it->is_symlink(size_ec)) {
      const auto size = it->file_size(size_ec);
      if (!size_ec) total += size;
    }
  }
  return total;
}

// The download file of a received item: created here and nowhere else
// (O_EXCL, no link followed), readable by this user only.
class DownloadFile : public talk_base::StreamInterface {
 public:
  ~DownloadFile() override { Close(); }
  bool Open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd_ >= 0;
  }
  talk_base::StreamState GetState() const override { return fd_ >= 0 ? talk_base::SS_OPEN : talk_base::SS_CLOSED; }
  // The stream is for writing only; reading reports a bad descriptor.
  talk_base::StreamResult Read(void*, size_t, size_t* read, int* error) override {
    if (read != nullptr) *read = 0;
    if (error != nullptr) *error = EBADF;
    return talk_base::SR_ERROR;
  }
  talk_base::StreamResult Write(const void* data, size_t len, size_t* written, int* error) override {
    // Stays 0 if an error comes midway, even when part of the data reached the disk.
    if (written != nullptr) *written = 0;
    if (fd_ < 0) {
      if (error != nullptr) *error = EBADF;
      return talk_base::SR_ERROR;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < len) {
      const ssize_t n = ::write(fd_, p + done, len - done);
      if (n < 0 && errno == EINTR) continue;
      // A result of 0 is treated as an error as well, since retrying it could loop forever.
      if (n <= 0) {
        if (error != nullptr) *error = errno != 0 ? errno : EIO;
        return talk_base::SR_ERROR;
      }
      done += static_cast<size_t>(n);
    }
    if (written != nullptr) *written = done;
    return talk_base::SR_SUCCESS;
  }
  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    // Resetting the descriptor lets the destructor call Close again without closing a number the
    // system has since given to another file.
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The body of a received item within its announced size: a file's bytes, or
// what a folder's archive unpacks to (checked every MiB of archive and at
// each entry). Beyond it the write fails, which fails the item.
class ItemLimit : public talk_base::StreamAdapterInterface {
 public:
  // The adapter owns the wrapped stream. The flag stays with the caller and must outlive the
  // adapter, because it is read after the stream has been released and can also be set from
  // outside.
  ItemLimit(talk_base::StreamInterface* stream, uint64_t limit, const std::string& folder, bool* overflow)
      : StreamAdapterInterface(stream, true), limit_(limit), folder_(folder), overflow_(overflow) {}
  talk_base::StreamResult Write(const void* data, size_t len, size_t* written, int* error) override {
    // The flag may have been set between writes, by the session's check at a new archive entry.
    if (*overflow_) return Overflow(written, error);
    if (limit_ != cricket::ShareManifest::SIZE_UNKNOWN) {
      if (folder_.empty()) {
        // The whole write is refused before a byte passes: with a limit of 1000 and 900 written,
        // 100 more are accepted but 200 are not.
        if (written_ + len > limit_) return Overflow(written, error);
      } else {
        // Archive bytes say little about the unpacked size, so the folder itself is measured.
        // Walking it is costly, hence once per MiB: with writes of 64 KiB, at every sixteenth.
        since_check_ += len;
        if (since_check_ >= kFolderCheckBytes) {
          since_check_ = 0;
          if (!Check()) return Overflow(written, error);
        }
      }
    }
    const talk_base::StreamResult result = StreamAdapterInterface::Write(data, len, written, error);
    // Counts what the inner stream accepted, which may be less than len.
    if (result == talk_base::SR_SUCCESS && written != nullptr) written_ += *written;
    return result;
  }
  // False once the unpacked folder holds more than the limit.
  bool Check() {
    if (limit_ == cricket::ShareManifest::SIZE_UNKNOWN || folder_.empty()) return true;
    if (FolderBytes(folder_) <= limit_) return true;
    *overflow_ = true;
    return false;
  }

 private:
  // The flag is not cleared here, so writes after the first overflow fail too.
  talk_base::StreamResult Overflow(size_t* written, int* error) {
    *overflow_ = true;
    if (written != nullptr) *written = 0;
    if (error != nullptr) *error = EFBIG;
    return talk_base::SR_ERROR;
  }
  uint64_t limit_;
  std::string folder_;
  bool* overflow_;
  uint64_t written_ = 0;
  size_t since_check_ = 0;
};

std::string FolderOf(const std::string& folder) {
  std::string out = folder;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Gives one separator whatever the folder ends with: "/a/" and "x" give "/a/x", "/" and "x" give
// "/x", and an empty folder gives "x".
std::string Join(const std::string& folder, const std::string& name) {
  const std::string base = FolderOf(folder);
  if (base.empty()) return name;
  return base == "/" ? "/" + name : base + "/" + name;
}

}  // namespace fileShareSession_cpp

namespace cricket {

using namespace fileShareSession_cpp;

// ---------------------------------------------------------------- helpers

size_t ShareManifest::GetItemCount(uint32_t type) const {
  return static_cast<size_t>(std::count_if(items_.begin(), items_.end(), [type](const Item& i) { return i.type == type; }));
}

// Turns a name into a single URL path segment: "a b#.txt" becomes "a%20b%23.txt". Escaping "/" and
// "?" matters because OnHttpRequest splits the path at those characters, and escaping "%" keeps
// the result reversible. Bytes from 0x80 up, such as UTF-8 sequences, pass unchanged.
std::string EncodeShareName(const std::string& name) {
  static const char kSpecial[] = "\"`@#$%&+,/:;<=>?[\\]^{|}";
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) {
    const bool escape = c < 0x80 && (c < 0x20 || c == ' ' || c == 0x7F || std::strchr(kSpecial, c) != nullptr);
    if (escape && c != '\0') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else if (c == '\0') {
      out += "%00";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Finds a free name but creates nothing, so the caller must still create or move without
// replacing. "report.txt" becomes "report-1.txt" when taken, while a folder "v1.2" becomes
// "v1.2-1" because its dot is not an extension. If 99999 numbers are taken it returns false and
// leaves the path alone.
bool CreateUniqueFile(std::string* path, bool folder) {
  if (path == nullptr) return false;
  if (!Exists(*path)) return true;
  const size_t slash = path->rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = folder ? std::string::npos : path->rfind('.');
  // The comparison also drops a dot in a parent folder: in "/a.b/file" the dot is at 2 and the
  // name starts at 5.
  if (dot != std::string::npos && dot <= start) dot = std::string::npos;  // ".profile": no extension
  const std::string base = dot == std::string::npos ? *path : path->substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : path->substr(dot);
  for (unsigned i = 1; i < 100000; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "-%u", i);
    std::string candidate = base + number + ext;
    if (!Exists(candidate)) {
      *path = candidate;
      return true;
    }
  }
  return false;
}

bool MoveItemNoReplace(const std::string& from, const std::string& to, bool folder) {
  // RENAME_NOREPLACE makes the test and the move one step, so an item that appears at the target
  // in the meantime is not overwritten.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These errors concern the two paths themselves, and another way of moving would not help.
  if (errno == EEXIST || errno == ENOENT || errno == ENOTDIR) return false;
  // Another file system, or one without the flag: only onto an empty place.
  if (Exists(to)) return false;
  return folder ? talk_base::Filesystem::MoveFolder(from, to) : talk_base::Filesystem::MoveFile(from, to);
}

// Builds a URL folder, not a place on disk: "/temporary/", the 32 hex digits of an MD5 digest and
// a closing slash, 44 characters in all. The slash is needed because OnHttpRequest compares the
// request's folder with its slash included.
std::string NewTemporaryPrefix() {
  static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  unsigned char bytes[32] = {};
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    XmppLog(XLOG_FILE, 100, "[FileShareSession]: no random bytes for a path prefix \n");
  }
  char text[32];
  for (size_t i = 0; i < sizeof bytes; ++i) text[i] = kChars[bytes[i] % (sizeof kChars - 1)];
  unsigned char digest[EVP_MAX_MD_SIZE] = {};
  unsigned int digest_len = 0;
  // The text has no terminator, so its length is passed explicitly.
  EVP_Digest(text, sizeof text, digest, &digest_len, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out = "/temporary/";
  for (unsigned int i = 0; i < digest_len; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  out += "/";
  return out;
}

// ---------------------------------------------------------------- FileShareSession

FileShareSession::FileShareSession(Session* session, const std::string& user_agent, uint64_t client_id,
                                   const char* folder)
    : client_id_(client_id), session_(session), user_agent_(user_agent) {
  if (folder != nullptr) local_folder_ = folder;
  // The HTTP client draws its connections from this cache, which gets them from
  // RequestConnectedStream of this object.
  pool_ = std::make_unique<talk_base::StreamCache>(this);
  if (session_ != nullptr) {
    session_->SignalState.connect(this, &FileShareSession::OnSessionState);
    session_->SignalInfoMessage.connect(this, &FileShareSession::OnSessionInfoMessage);
    session_->SignalChannelGone.connect(this, &FileShareSession::OnSessionChannelGone);
    session_->SignalReceivedTerminateReason.connect(this, &FileShareSession::OnTerminateReason);
  }
}

FileShareSession::~FileShareSession() {
  if (!is_closed_) {
    // The listener still has to hear of a transfer cut off by destruction. The state is made final
    // first, so that the terminate coming back from DoClose is not taken for a cancel, and
    // destructor_failure_ lets OnSessionState report FS_FAILURE once.
    if (state_ <= FS_TRANSFER) {
      state_ = FS_FAILURE;
      destructor_failure_ = true;
    }
    XmppLog(XLOG_FILE, 254, "[FileShareSession::~FileShareSession] DoClose, pSession: %p! \n",
            static_cast<void*>(session_));
    DoClose(true);
  }
  // Disconnecting comes after DoClose, because that failure report depends on the session's state
  // signal.
  if (session_ != nullptr) {
    session_->SignalState.disconnect(this);
    session_->SignalInfoMessage.disconnect(this);
    session_->SignalChannelGone.disconnect(this);
    session_->SignalReceivedTerminateReason.disconnect(this);
  }
  // The client goes before the pool whose pointer it was given.
  http_client_.reset();
  http_server_.reset();
  pool_.reset();
  manifest_.reset();
}

talk_base::Thread* FileShareSession::Worker() const {
  if (session_ != nullptr && session_->manager() != nullptr && session_->manager()->worker() != nullptr) {
    return session_->manager()->worker();
  }
  return talk_base::Thread::Current();
}

std::string FileShareSession::session_id() const { return session_ != nullptr ? session_->id() : std::string(); }

std::string FileShareSession::ItemName(const ShareManifest::Item& item) const {
  return save_as_.empty() ? item.name : save_as_;
}

void FileShareSession::SetPacing(std::function<uint32_t()> delay_before_block_ms) {
  pacing_ = std::move(delay_before_block_ms);
  // If there is no server yet, CreateServer applies the stored function later.
  if (http_server_ != nullptr && pacing_) http_server_->SetPacing(pacing_);
}

// ---------------------------------------------------------------- state

void FileShareSession::SetState(FileShareState state, bool /*close*/) {
  // The first final state wins; whatever follows it is ignored.
  if (state == state_ || state_ > FS_TRANSFER) return;
  // Set before DoClose, since terminating the session can call back into OnSessionState, which
  // must then see a final state.
  state_ = state;
  if (state > FS_TRANSFER) {
    XmppLog(XLOG_FILE, 254, "[FileShareSession::SetState]: state[%d], DoClose!\n", static_cast<int>(state));
    DoClose(true);
  }
  SignalShareState(state);
}

// Skips both the guard and the closing. For the sender's FS_COMPLETE this leaves the connections
// open until the peer ends the session.
void FileShareSession::SetStateDirect(FileShareState state) {
  state_ = state;
  SignalShareState(state);
}

void FileShareSession::DoClose(bool terminate) {
  is_closed_ = true;
  if (http_client_ != nullptr) {
    // The client is stopped before its document is taken away, so the download no longer writes
    // into what is deleted below.
    http_client_->reset();
    if (!transfer_path_.empty() && http_client_->response_document() != nullptr) {
      // A download cut short: its partial file (or folder) goes.
      if (unpacking_ != nullptr) unpacking_->Close();
      // This pointer and counter_ point into the stream chain held by the response document, so
      // they are dropped before it is released.
      unpacking_ = nullptr;
      counter_ = nullptr;
      http_client_->reset_response_document();
      const ShareManifest::Item* item =
          manifest_ != nullptr && item_index_ < manifest_->size() ? &manifest_->item(item_index_) : nullptr;
      if (item != nullptr && item->type == ShareManifest::T_FOLDER) {
        talk_base::Filesystem::DeleteFolderAndContents(transfer_path_);
      } else {
        talk_base::Filesystem::DeleteFile(transfer_path_);
      }
      // An empty path marks that no download is under way. It makes a late OnHttpClientComplete
      // return at once and a second DoClose delete nothing.
      transfer_path_.clear();
    }
  }
  if (http_server_ != nullptr) {
    http_server_->CloseAll();
    transfer_connection_id_ = 0;
    transfer_name_.clear();
    counter_ = nullptr;
  }
  if (terminate) {
    XmppLog(XLOG_FILE, 254, "[FileShareSession::DoClose]: terminate[%d], pSession[%p]\n", 1, static_cast<void*>(this));
    // Skipped when the session is already being torn down (STATE_DEINIT).
    if (session_ != nullptr) session_->Terminate(false, false);
  }
}

void FileShareSession::OnSessionState(Session* session, Session::State state) {
  if (session != session_) return;
  if (state_ <= FS_TRANSFER) {
    switch (state) {
      case Session::STATE_SENTINITIATE:
      case Session::STATE_RECEIVEDINITIATE:
        OnInitiate();
        break;
      case Session::STATE_SENTACCEPT:
      case Session::STATE_RECEIVEDACCEPT:
      case Session::STATE_INPROGRESS:
        // Several session states mean "running", and the listener hears of it once.
        if (state_ != FS_TRANSFER) SetStateDirect(FS_TRANSFER);
        break;
      case Session::STATE_SENTREJECT:
      case Session::STATE_SENTTERMINATE:
      case Session::STATE_DEINIT:
        // DeclineShare and TerminateSession set this flag before touching the session. Without it,
        // the end was not asked for here and counts as the connection being lost.
        if (local_cancel_) {
          SetState(FS_LOCAL_CANCEL, true);
        } else {
          m_dwCancelFlag = 1;
          SetState(FS_REMOTE_CANCEL, true);
        }
        break;
      case Session::STATE_RECEIVEDTERMINATE: {
        uint64_t total = 0;
        // The result is ignored on purpose: the sum is filled in even when a size is unknown.
        GetTotalBytes(&total);
        // A peer that hangs up after the whole item was served has succeeded, even if its
        // "complete" message did not arrive. With a total of 700 and 700 transferred this is
        // FS_COMPLETE; with 0 transferred it falls through to the cancel cases.
        if (is_sender_ && item_transferred_ >= total) {
          SetState(FS_COMPLETE, true);
        } else if (session_->remote_timed_out()) {
          m_dwCancelFlag = 1;
          SetState(FS_REMOTE_CANCEL, true);
        } else {
          m_dwCancelFlag = 2;
          SetState(FS_REMOTE_CANCEL, true);
        }
        break;
      }
      case Session::STATE_RECEIVEDREJECT:
        m_dwCancelFlag = 2;
        SetState(FS_REMOTE_CANCEL, true);
        break;
      default:
        break;
    }
  }
  // Stands outside the check above because the destructor has already made the state final.
  if (state == Session::STATE_SENTTERMINATE && destructor_failure_) {
    destructor_failure_ = false;
    SignalShareState(FS_FAILURE);
  }
  if (state == Session::STATE_DEINIT && session_ != nullptr) {
    if (!is_closed_) {
      XmppLog(XLOG_FILE, 254, "[FileShareSession::OnSessionState] DoClose! \n");
      DoClose(false);
    }
    // The session is going away, so the signals are disconnected and the pointer cleared. Later
    // calls, the destructor included, test for null.
    session_->SignalState.disconnect(this);
    session_->SignalInfoMessage.disconnect(this);
    session_->SignalChannelGone.disconnect(this);
    session_->SignalReceivedTerminateReason.disconnect(this);
    session_ = nullptr;
  }
}

void FileShareSession::OnInitiate() {
  is_sender_ = session_->initiator();
  jid_ = session_->remote_name();
  // The offer is our own description when sending and the peer's when receiving. One of another
  // type gives null and leaves the manifest empty.
  const auto* description = dynamic_cast<const FileShareDescription*>(is_sender_ ? session_->description()
                                                                                  : session_->remote_description());
  manifest_ = std::make_unique<ShareManifest>();
  if (description != nullptr) {
    *manifest_ = description->manifest;
    source_path_ = description->source_path;
    preview_path_ = description->preview_path;
  }
  // A folder passed to the constructor takes precedence over the temporary path.
  if (local_folder_.empty()) local_folder_ = g_cJingleData.GetTempPath();
  if (state_ != FS_OFFER && state_ <= FS_TRANSFER) SetStateDirect(FS_OFFER);
}

void FileShareSession::OnSessionInfoMessage(Session* session, const std::vector<const buzz::XmlElement*>& elements) {
  // The receiver is the one that opens channels and announces completion, so these messages matter
  // to the sender alone.
  if (session != session_ || is_closed_ || !is_sender_) return;
  const buzz::QName channel_name(NS_QUORVAN_SHARE_SESSION, "channel");
  const buzz::QName complete_name(NS_QUORVAN_SHARE_SESSION, "complete");
  const buzz::QName name_attr("", "name");
  for (const buzz::XmlElement* element : elements) {
    if (element == nullptr) continue;
    if (element->Name() == channel_name && element->HasAttr(name_attr)) {
      const std::string& name = element->Attr(name_attr);
      if (name.empty() || name.size() > kMaxChannelName || http_server_ == nullptr || session_ == nullptr) continue;
      // The peer has announced a channel under this name. Connecting our end under the same name
      // and handing its stream to the server lets the peer's request arrive there.
      auto* channel = new PseudoTcpChannel(Worker(), session_);
      channel->Connect(name);
      http_server_->HandleConnection(channel->GetStream());
    } else if (element->Name() == complete_name) {
      if (state_ <= FS_TRANSFER) SetStateDirect(FS_COMPLETE);
    }
    // Reporting a state can make the listener end the session, so this is checked again before the
    // next element.
    if (is_closed_ || session_ == nullptr) break;
  }
}

void FileShareSession::OnSessionChannelGone(Session* session, const std::string& name) {
  if (session_ != nullptr && session == session_ && session_->GetChannel(name) != nullptr) session_->DestroyChannel(name);
}

void FileShareSession::OnTerminateReason(Session* session, const std::string& reason) {
  // FileShareClient turns 1000 into its own failure reason when the peer's terminate is handled,
  // so the reason has to come in before that state change.
  if (reason == "Received") error_code_ = 1000;
}

// ---------------------------------------------------------------- operations

void FileShareSession::CreateServer() {
  if (http_server_ != nullptr) return;
  http_server_ = std::make_unique<talk_base::HttpServer>(Worker());
  http_server_->SignalHttpRequest.connect(this, &FileShareSession::OnHttpRequest);
  http_server_->SignalHttpRequestComplete.connect(this, &FileShareSession::OnHttpRequestComplete);
  http_server_->SignalConnectionClosed.connect(this, &FileShareSession::OnHttpConnectionClosed);
  if (pacing_) http_server_->SetPacing(pacing_);
}

bool FileShareSession::StartShare(const std::string& peer_jid, const ShareManifest& manifest) {
  CreateServer();
  auto* description = new FileShareDescription();
  description->manifest = manifest;
  description->manifest.set_overwrite(manifest.overwrite());
  description->supports_http = true;
  // Two different prefixes let OnHttpRequest tell a request for the item from one for a preview.
  // They travel in the offer, and OnInitiate reads them back on both sides.
  description->source_path = NewTemporaryPrefix();
  description->preview_path = NewTemporaryPrefix();
  if (session_ == nullptr) {
    // Without a session nobody takes the description over, so it is freed here.
    delete description;
    return false;
  }
  return session_->Initiate(peer_jid, description);
}

// The client must exist and the state be FS_TRANSFER before NextDownload, which otherwise returns
// without doing anything.
bool FileShareSession::AcceptShare() {
  if (session_ == nullptr) return false;
  http_client_ = std::make_unique<talk_base::HttpClient>(user_agent_, pool_.get());
  http_client_->SignalHttpClientComplete.connect(this, &FileShareSession::OnHttpClientComplete);
  CreateServer();
  auto* answer = new FileShareDescription();
  const auto* offer = dynamic_cast<const FileShareDescription*>(session_->remote_description());
  answer->supports_http = offer != nullptr && offer->supports_http;
  session_->Accept(answer);
  // Accept may already have moved the state through OnSessionState; the test avoids a second
  // report.
  if (state_ == FS_NONE || state_ == FS_OFFER) SetStateDirect(FS_TRANSFER);
  NextDownload();
  return true;
}

void FileShareSession::DeclineShare() {
  // Set before Reject, whose state signal may arrive inside the call and would otherwise be read
  // as a lost connection. TerminateSession keeps the same order.
  local_cancel_ = true;
  if (session_ != nullptr) session_->Reject();
}

void FileShareSession::TerminateSession(bool received) {
  local_cancel_ = true;
  if (session_ != nullptr) session_->Terminate(true, received);
}

// ---------------------------------------------------------------- receiving

bool FileShareSession::OpenDownload(const ShareManifest::Item& item, talk_base::StreamInterface** stream) {
  // The flag belongs to one item, so a new download starts with it cleared.
  item_overflow_ = false;
  if (item.type == ShareManifest::T_FOLDER) {
    // A folder is unpacked inside a fresh private directory. mkdir fails if the name has been
    // taken since it was chosen, so existing content is not mixed in. transfer_path_ may come back
    // with a number added.
    if (!CreateUniqueFile(&transfer_path_, true) || ::mkdir(transfer_path_.c_str(), 0700) != 0) {
      XmppLog(XLOG_FILE, 100, "[FileShareSession::NextDownload]: failed to tar->Open! \n");
      return false;
    }
    auto* tar = new talk_base::TarStream();
    if (!tar->Open(transfer_path_, false)) {
      delete tar;
      talk_base::Filesystem::DeleteFolderAndContents(transfer_path_);
      XmppLog(XLOG_FILE, 100, "[FileShareSession::NextDownload]: failed to tar->Open! \n");
      return false;
    }
    tar->SignalNextEntry.connect(this, &FileShareSession::OnNextEntry);
    // Kept to close the archive and read its error later; ItemLimit owns the stream.
    unpacking_ = tar;
    *stream = new ItemLimit(tar, item.size, transfer_path_, &item_overflow_);
    return true;
  }
  auto* file = new DownloadFile();
  // The file is opened under the name just found free, and the exclusive open fails if someone
  // else took it in between.
  if (!CreateUniqueFile(&transfer_path_, false) || !file->Open(transfer_path_)) {
    XmppLog(XLOG_FILE, 100, "[FileShareSession::NextDownload]: failed to file->Open! filename = %s \n",
            transfer_path_.c_str());
    delete file;
    XmppLog(XLOG_FILE, 100, "[FileShareSession::NextDownload]: failed to file->Open! \n");
    return false;
  }
  *stream = new ItemLimit(file, item.size, std::string(), &item_overflow_);
  return true;
}

void FileShareSession::NextDownload() {
  if (state_ != FS_TRANSFER || manifest_ == nullptr || http_client_ == nullptr) return;
  while (item_index_ < manifest_->size() && manifest_->item(item_index_).type > ShareManifest::T_FOLDER) ++item_index_;
  if (item_index_ >= manifest_->size()) {
    if (session_ != nullptr) {
      // Sent before SetState, which terminates the session and with it the way to tell the sender.
      std::vector<buzz::XmlElement*> elements{new buzz::XmlElement(buzz::QName(NS_QUORVAN_SHARE_SESSION, "complete"))};
      session_->SendInfoMessage(elements);
    }
    SetState(FS_COMPLETE, true);
    return;
  }
  const ShareManifest::Item& item = manifest_->item(item_index_);
  std::string name;
  // The name comes from the peer, so it must pass as a plain file name before a local path is
  // built from it. One refused name fails the whole transfer.
  if (!PeerFileName(ItemName(item), &name)) {
    XmppLog(XLOG_FILE, 100, "[FileShareSession::NextDownload]: item %u has no plain name, refused \n",
            static_cast<unsigned>(item_index_));
    SetState(FS_FAILURE, true);
    return;
  }
  // The download is kept apart from the finished item by its suffix: "photo.jpg" is written as
  // "photo.jpg.lk".
  transfer_path_ = Join(local_folder_, name + ".lk");
  talk_base::StreamInterface* stream = nullptr;
  if (!OpenDownload(item, &stream)) {
    // Nothing was opened, so the path is cleared and DoClose has nothing to delete under it.
    transfer_path_.clear();
    SetState(FS_FAILURE, true);
    return;
  }
  // The outermost link of the chain: counter, then ItemLimit, then the file or the unpacker. It
  // therefore counts bytes as they arrive, which for a folder are archive bytes.
  auto* counter = new talk_base::StreamCounter(stream, true);
  counter->SignalUpdateByteCount.connect(this, &FileShareSession::OnUpdateBytes);
  counter_ = counter;
  http_client_->reset();
  http_client_->set_server(jid_, 0);
  // Asks for the name the sender offered, not the save-as name, which matters only on this side.
  http_client_->set_request("GET", source_path_ + EncodeShareName(item.name));
  http_client_->set_response_document(counter);
  http_client_->start();
}

void FileShareSession::OnHttpClientComplete(talk_base::HttpClient* client, int error) {
  // An empty path means DoClose has already cleaned this download up.
  if (manifest_ == nullptr || item_index_ >= manifest_->size() || transfer_path_.empty()) return;
  const ShareManifest::Item item = manifest_->item(item_index_);
  const bool folder = item.type == ShareManifest::T_FOLDER;
  int tar_error = 0;
  if (unpacking_ != nullptr) {
    // item_index_ and unpacking_ must still be valid here, as OnNextEntry uses both. The error is
    // read after closing, when the last entries have been handled.
    unpacking_->Close();  // waits until the archive is unpacked (its last entries may start here)
    tar_error = unpacking_->GetError();
    unpacking_ = nullptr;
  }
  transfer_name_.clear();
  counter_ = nullptr;
  // Releases the stream chain, so the file is closed before it is moved or deleted.
  http_client_->reset_response_document();
  const int status = http_client_->response_status();
  bool success = error == 0 && status == 200;
  // A transport error takes precedence over the HTTP status. A plain 404 stays 404, which
  // FileShareClient reports as reason 3.
  int code = error != 0 ? error : status;
  if (success && tar_error != 0) {
    XmppLog(XLOG_FILE, 100, "[FileShareSession::OnHttpClientComplete]: archive of item %u refused, error[%d] \n",
            static_cast<unsigned>(item_index_), tar_error);
    success = false;
    code = talk_base::HE_STREAM;
  }
  // Catches what was unpacked after the last periodic check, which can be almost a MiB of archive.
  if (success && folder && item.size != ShareManifest::SIZE_UNKNOWN && FolderBytes(transfer_path_) > item.size) {
    item_overflow_ = true;
  }
  if (item_overflow_) {
    XmppLog(XLOG_FILE, 100, "[FileShareSession::OnHttpClientComplete]: item %u is larger than announced (%llu) \n",
            static_cast<unsigned>(item_index_), static_cast<unsigned long long>(item.size));
    success = false;
    code = talk_base::HE_STREAM;
  }
  std::string name;
  PeerFileName(ItemName(item), &name);  // checked when the download began
  std::string local_name = Join(local_folder_, name);
  if (success) {
    if (item.type == ShareManifest::T_IMAGE) {
      talk_base::Filesystem::DeleteFile(local_name);
      XmppLog(XLOG_FILE, 254, "[FileShareSession::OnHttpClientComplete] 1 DeleteFile( local_name = %s ) ) \n",
              local_name.c_str());
      // Only a file is replaced: anything else there (a folder) keeps its
      // place and the image takes a numbered name.
      if (!CreateUniqueFile(&local_name, false)) success = false;
    } else if (!CreateUniqueFile(&local_name, folder)) {
      success = false;
    }
    // The archive holds the folder itself as its top entry, so "photos" is unpacked to
    // "photos.lk/photos" and that inner folder is what gets moved.
    const std::string source = folder ? Join(transfer_path_, item.name) : transfer_path_;
    if (!MoveItemNoReplace(source, local_name, folder)) {
      XmppLog(XLOG_FILE, 100, "[FileShareSession::OnHttpClientComplete]: move file from \"%s\" to \"%s\" failed! \n",
              source.c_str(), local_name.c_str());
    }
    // FileShareClient::OnComplete reads these once FS_COMPLETE is signalled. They describe the
    // item handled last.
    moved_to_ = local_name;
    moved_from_ = source;
    moved_temp_ = transfer_path_;
    moved_folder_ = folder;
    if (success && folder) {
      talk_base::Filesystem::DeleteFolderAndContents(transfer_path_);
      XmppLog(XLOG_FILE, 254, "[FileShareSession::OnHttpClientComplete] 3 DeleteFile( transfer_path_ = %s ) ) \n",
              transfer_path_.c_str());
    }
  }
  if (success) {
    stored_location_[item_index_] = local_name;
    ++item_index_;
    // counter_ was cleared above, so progress does not count this item twice.
    item_transferred_ += CountedSize(item.size);
    // Cleared before the next round, since the finished download must not be deleted if the
    // session closes now.
    transfer_path_.clear();
    NextDownload();
    return;
  }
  if (folder) {
    talk_base::Filesystem::DeleteFolderAndContents(transfer_path_);
  } else {
    talk_base::Filesystem::DeleteFile(transfer_path_);
  }
  transfer_path_.clear();
  if (state_ <= FS_TRANSFER) {
    // Stored first, because the listener reads the code while handling FS_FAILURE.
    error_code_ = code;
    SetState(FS_FAILURE, true);
  }
}

// ---------------------------------------------------------------- serving

void FileShareSession::OnHttpRequest(talk_base::HttpServer* server, talk_base::HttpTransaction* transaction) {
  const std::string& full = transaction->path;
  // Drops a query and then splits at the last slash: "/temporary/ab/x.jpg?s=1" gives the folder
  // "/temporary/ab/".
  const std::string path = full.substr(0, full.find('?'));
  const size_t slash = path.rfind('/');
  const std::string folder_part = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  talk_base::StreamInterface* stream = nullptr;
  const char* mime = nullptr;
  // The offer holds one item, and every request of the session concerns
  // it: a request in the preview folder is refused (no previews), any other
  // gets the item, counted when its folder is the source prefix.
  const ShareManifest::Item* item = manifest_ != nullptr && manifest_->size() >= 1 ? &manifest_->item(0) : nullptr;
  const bool counted = folder_part == source_path_;
  if (folder_part != preview_path_ && item != nullptr && !is_closed_) {
    // The local path is built from our own manifest; the file name in the request has no influence
    // on what is opened.
    const std::string local = Join(local_folder_, item->name);
    if (item->type == ShareManifest::T_FOLDER) {
      auto* tar = new talk_base::TarStream();
      if (tar->Open(local, true)) {
        tar->SignalNextEntry.connect(this, &FileShareSession::OnNextEntry);
        stream = tar;
        mime = "application/x-tar";
      } else {
        delete tar;
      }
    } else if (item->type == ShareManifest::T_FILE || item->type == ShareManifest::T_IMAGE) {
      auto* file = new talk_base::FileStream();
      if (file->Open(local, "rb")) {
        stream = file;
        mime = "application/octet-stream";
      } else {
        delete file;
      }
    }
  }
  if (stream == nullptr) {
    XmppLog(XLOG_FILE, 254, "[FileShareSession::OnHttpRequest]: request answered 404 \n");
    transaction->status = 404;
    transaction->document.reset();
    // Remembered so that FileShareClient can report reason 3 when the peer then ends the session.
    error_code_ = 404;
    server->Respond(transaction);
    return;
  }
  transaction->status = 200;
  transaction->content_type = mime;
  // Served in full, but it leaves progress and the transferred sum untouched.
  if (!counted) {
    transaction->document.reset(stream);
    server->Respond(transaction);
    return;
  }
  auto* counter = new talk_base::StreamCounter(stream, true);
  counter->SignalUpdateByteCount.connect(this, &FileShareSession::OnUpdateBytes);
  transaction->document.reset(counter);
  // Recorded before Respond, so that byte counts and the completion find the connection already
  // known, even if they are signalled during that call.
  transfer_connection_id_ = transaction->connection_id;
  item_index_ = 0;
  counter_ = counter;
  server->Respond(transaction);
}

void FileShareSession::OnHttpRequestComplete(talk_base::HttpServer* server, int connection_id, int error) {
  // 0 stands for no counted connection. Requests that were not counted, or were closed by DoClose,
  // end here.
  if (connection_id != transfer_connection_id_ || transfer_connection_id_ == 0) return;
  transfer_connection_id_ = 0;
  transfer_name_.clear();
  counter_ = nullptr;
  if (error == 0 && manifest_ != nullptr && item_index_ < manifest_->size()) {
    // The full size is added once the answer went out without error. This is the sum compared with
    // the total when the peer terminates.
    item_transferred_ += CountedSize(manifest_->item(item_index_).size);
  }
}

void FileShareSession::OnHttpConnectionClosed(talk_base::HttpServer* server, talk_base::StreamInterface* stream) {
  // The stream is handed to the worker for disposal instead of being deleted inside the server's
  // own signal.
  DisposeLater(Worker(), stream);
}

// ---------------------------------------------------------------- stream pool

talk_base::StreamInterface* FileShareSession::RequestConnectedStream(const std::string& remote, int* error) {
  if (session_ == nullptr) {
    if (error != nullptr) *error = -1;
    return nullptr;
  }
  char name[32];
  // The number makes names distinct within the session. The longest, "private-4294967295", takes
  // 18 characters and fits the buffer.
  std::snprintf(name, sizeof name, "private-%u", next_channel_id_++);
  if (error != nullptr) *error = 0;
  auto* channel_element = new buzz::XmlElement(buzz::QName(NS_QUORVAN_SHARE_SESSION, "channel"));
  channel_element->SetAttr(buzz::QName("", "name"), name);
  // Tells the sender to open its end under this name; its OnSessionInfoMessage does so and passes
  // the stream to its HTTP server.
  session_->SendInfoMessage(std::vector<buzz::XmlElement*>{channel_element});
  auto* channel = new PseudoTcpChannel(Worker(), session_);
  channel->Connect(name);
  return channel->GetStream();
}

void FileShareSession::ReturnConnectedStream(talk_base::StreamInterface* stream) { DisposeLater(Worker(), stream); }

// ---------------------------------------------------------------- progress

void FileShareSession::OnUpdateBytes(size_t /*count*/) { SignalBytesUpdated(this); }

void FileShareSession::OnNextEntry(const std::string& name) {
  // Stored before SignalItemStarted, whose listener asks for it through GetCurrentItem.
  transfer_name_ = name;
  if (unpacking_ != nullptr && manifest_ != nullptr && item_index_ < manifest_->size()) {
    // Each entry of a folder being received: what is unpacked so far stays
    // within the announced size (the next write fails otherwise).
    const uint64_t size = manifest_->item(item_index_).size;
    if (size != ShareManifest::SIZE_UNKNOWN && FolderBytes(transfer_path_) > size) item_overflow_ = true;
  }
  SignalItemStarted(this);
}

// Fills in the sum even when it returns false, which means that at least one item is of unknown
// size and was counted as 1.
bool FileShareSession::GetTotalBytes(uint64_t* total) const {
  uint64_t sum = 0;
  bool known = true;
  if (manifest_ != nullptr) {
    for (size_t i = 0; i < manifest_->size(); ++i) {
      const uint64_t size = manifest_->item(i).size;
      if (size == ShareManifest::SIZE_UNKNOWN) known = false;
      sum += CountedSize(size);
    }
  }
  if (total != nullptr) *total = sum;
  return known;
}

bool FileShareSession::GetTransferredBytes(uint64_t* bytes) const {
  uint64_t sum = item_transferred_;
  bool known = true;
  if (counter_ != nullptr && manifest_ != nullptr && item_index_ < manifest_->size()) {
    const uint64_t size = manifest_->item(item_index_).size;
    known = size != ShareManifest::SIZE_UNKNOWN;
    // Finished items plus the current one, capped at its announced size because an archive also
    // carries headers: 700 finished, a current size of 300 and 512 counted give 1000.
    sum += std::min<uint64_t>(size, counter_->GetByteCount());
  }
  if (bytes != nullptr) *bytes = sum;
  return known;
}

// The name of the archive entry comes before that of the whole item. Outside FS_TRANSFER the name
// is empty and the result false, which makes FileShareClient skip the progress report.
bool FileShareSession::GetCurrentItem(std::string* name) const {
  std::string out;
  if (state_ == FS_TRANSFER) {
    if (!transfer_name_.empty()) {
      out = transfer_name_;
    } else if (manifest_ != nullptr && item_index_ < manifest_->size()) {
      out = manifest_->item(item_index_).name;
    }
  }
  if (name != nullptr) *name = out;
  return !out.empty();
}

}  // namespace cricket
