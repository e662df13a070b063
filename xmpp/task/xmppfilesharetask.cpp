// The in-band file-share task. A step ("set" from the peer's full JID, the
// transfer named by its session id) is answered with a "result" or an
// "error" that repeats its subtype and session id; answers to our own steps
// go to the pump's sending half. A received file is written into a file of
// its own in the user's private temporary folder, a folder is unpacked from
// its tar stream into a folder there; "end" moves the item into the save
// folder (XmppPump::OnFileShareComplete).

#include "task/xmppfilesharetask.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "fileshare/fileShareClient.h"
#include "talk/libjingle/clientTexts.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmpptasks.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/constants.h"
#include "xmppengine/stream.h"

namespace xmppfilesharetask_cpp {

constexpr const char* kSource = "talk/xmpp/task/xmppFileShareTask";
// The error codes of an answer: the destination could not be made, opened
// or finished (0); a block could not be written (9).
constexpr int kErrorDestination = 0;
constexpr int kErrorWrite = 9;
constexpr int kAnswerResult = -1;
// The Base64 text of one full block (16384 bytes, padded).
constexpr size_t kMaxBlockText = (FILESHARE_BLOCK_SIZE + 2) / 3 * 4;
constexpr size_t kSessionIdLen = 16;
constexpr size_t kPathLen = 256;
constexpr unsigned kUniqueTries = 1000;

const buzz::QName kQnFileShare(NS_QUORVAN_FILESHARE, "fileshare");
const buzz::QName kQnSubtype("", "subtype");
const buzz::QName kQnSessionId("", "session_id");
const buzz::QName kQnName("", "name");
const buzz::QName kQnMode("", "mode");
const buzz::QName kQnError("", "error");

constexpr size_t kTarBlock = 512;

// Follows the ustar headers of the archive bytes as they come and adds up
// the sizes the entries announce, so that a folder's unpacked total is
// known before its bytes are written. A size in base-256 (which no packer of
// ours writes) counts as more than any bound.
class TarSizeTracker {
 public:
  // False once the total exceeds `limit`.
  bool Feed(const uint8_t* data, size_t len, uint64_t limit) {
    size_t pos = 0;
    while (pos < len && !ended_) {
      if (skip_ > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(skip_, len - pos));
        skip_ -= n;
        pos += n;
        continue;
      }
      const size_t n = std::min(kTarBlock - fill_, len - pos);
      std::memcpy(header_ + fill_, data + pos, n);
      fill_ += n;
      pos += n;
      if (fill_ < kTarBlock) break;
      fill_ = 0;
      if (!OnHeader()) return false;
      if (total_ > limit) return false;
    }
    return true;
  }
  uint64_t total() const { return total_; }

 private:
  bool OnHeader() {
    bool zero = true;
    for (uint8_t b : header_) zero = zero && b == 0;
    if (zero) {
      // Two zero blocks end the archive; what follows is padding.
      if (++zero_blocks_ == 2) ended_ = true;
      return true;
    }
    zero_blocks_ = 0;
    const uint8_t* field = header_ + 124;
    if ((field[0] & 0x80) != 0) return false;
    // Octal digits after optional spaces, ended by a space or NUL.
    uint64_t size = 0;
    size_t i = 0;
    while (i < 12 && field[i] == ' ') ++i;
    for (; i < 12 && field[i] >= '0' && field[i] <= '7'; ++i) size = size * 8 + (field[i] - '0');
    if (i < 12 && field[i] != ' ' && field[i] != 0) return false;
    total_ += size;
    skip_ = (size + kTarBlock - 1) / kTarBlock * kTarBlock;
    return true;
  }

  uint8_t header_[kTarBlock] = {};
  size_t fill_ = 0;
  uint64_t skip_ = 0;
  uint64_t total_ = 0;
  int zero_blocks_ = 0;
  bool ended_ = false;
};

// The destination of a received item: refuses (writes nothing of) a block
// that would take the item beyond its announced size (the file's bytes, or
// the sizes the folder's archive entries announce).
class InBandSink : public talk_base::StreamAdapterInterface {
 public:
  InBandSink(talk_base::StreamInterface* destination, uint64_t limit, bool tar)
      : StreamAdapterInterface(destination, true), limit_(limit), tar_(tar) {}

  talk_base::StreamResult Write(const void* data, size_t len, size_t* written, int* error) override {
    if (written != nullptr) *written = 0;
    const bool admitted = tar_ ? tracker_.Feed(static_cast<const uint8_t*>(data), len, limit_)
                               : bytes_ + len <= limit_ && bytes_ + len >= bytes_;
    if (!admitted) {
      XmppLog(XLOG_FILE, 100, "[XmppFileShareTask]: the item grows beyond its announced size[%llu], refused \n",
              static_cast<unsigned long long>(limit_));
      if (error != nullptr) *error = EFBIG;
      return talk_base::SR_ERROR;
    }
    size_t done = 0;
    const talk_base::StreamResult result = StreamAdapterInterface::Write(data, len, &done, error);
    if (result == talk_base::SR_SUCCESS) bytes_ += done;
    if (written != nullptr) *written = done;
    return result;
  }
  uint64_t bytes() const { return bytes_; }

 private:
  uint64_t limit_;
  bool tar_;
  uint64_t bytes_ = 0;
  TarSizeTracker tracker_;
};

InBandSink* SinkOf(FileShareClient* client) {
  return client->m_pCounter != nullptr ? dynamic_cast<InBandSink*>(client->m_pCounter->stream()) : nullptr;
}

talk_base::TarStream* TarOf(FileShareClient* client) {
  InBandSink* sink = SinkOf(client);
  return sink != nullptr ? dynamic_cast<talk_base::TarStream*>(sink->stream()) : nullptr;
}

// Makes `folder`/`name`, else "%s-%u" of the name with 1, 2 ... exclusively:
// a file of mode 0600, or a folder of mode 0700. False when none can be
// made or the path would not fit the client's 256-byte field.
bool CreateUniqueFile(const std::string& folder, const std::string& name, bool as_folder, std::string* path) {
  for (unsigned i = 0; i < kUniqueTries; ++i) {
    std::string leaf = name;
    if (i > 0) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "-%u", i);
      leaf += suffix;
    }
    const std::string candidate = folder + "/" + leaf;
    if (candidate.size() >= kPathLen) return false;
    if (as_folder) {
      if (mkdir(candidate.c_str(), 0700) == 0) {
        *path = candidate;
        return true;
      }
    } else {
      const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        close(fd);
        *path = candidate;
        return true;
      }
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The item a folder's archive unpacked into `staging`: its one entry when
// that is a folder (the archive's root, the sender's folder), else the
// staging folder itself.
std::string ReceivedFolderItem(const std::string& staging) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(staging.c_str())) {
    while (dirent* e = readdir(dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      names.emplace_back(e->d_name);
    }
    closedir(dir);
  }
  if (names.size() == 1) {
    const std::string only = staging + "/" + names[0];
    struct stat st {};
    if (lstat(only.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return only;
  }
  return staging;
}

uint64_t ManifestTotal(const FileShareClient* client) {
  return client->m_Manifest.dwCount == 1 ? client->m_Manifest.entry.dwSize : 0;
}

}  // namespace xmppfilesharetask_cpp

using namespace xmppfilesharetask_cpp;

void FileShareClient::DiscardInBandDestination() {
  if (m_bInBandReceiving == 0) return;
  m_bInBandReceiving = 0;
  CloseStream();
  const std::string path(m_szRecvPath, strnlen(m_szRecvPath, sizeof m_szRecvPath));
  if (path.empty()) return;
  if (talk_base::Filesystem::IsFolder(path)) {
    talk_base::Filesystem::DeleteFolderAndContents(path);
  } else {
    talk_base::Filesystem::DeleteFile(path);
  }
  XmppLog(XLOG_FILE, 254, "[FileShareClient]: unfinished in-band item[%s] deleted \n", path.c_str());
}

namespace buzz {

int GetFileShareSubType(const std::string& subtype) {
  if (subtype == "start") return 0;
  if (subtype == "end") return 1;
  if (subtype == "cancel") return 2;
  if (subtype == "fail") return 3;
  if (subtype == "transfer") return 4;
  return -1;
}



XmppFileShareTask::XmppFileShareTask(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}

XmppFileShareTask::~XmppFileShareTask() = default;

XmppPump* XmppFileShareTask::Pump() {
  CXmppApp* worker = GetClient() != nullptr ? GetClient()->GetXmppApp() : nullptr;
  if (worker == nullptr) worker = g_cJingleData.GetXmppApp();
  return worker != nullptr ? worker->GetPump() : nullptr;
}

bool XmppFileShareTask::HandleStanza(const XmlElement* stanza) {
  if (stanza == nullptr || stanza->Name() != QN_IQ) return false;
  const XmlElement* share = stanza->FirstElement();
  if (share == nullptr || share->Name() != kQnFileShare) return HandleBounce(stanza);
  const std::string& type = stanza->Attr(QN_TYPE);
  const std::string& from = stanza->Attr(QN_FROM);
  const std::string& subtype = share->Attr(kQnSubtype);
  const std::string& session_id = share->Attr(kQnSessionId);
  const int kind = GetFileShareSubType(subtype);

  JAutoLock lock;
  XmppPump* pump = Pump();
  // No transfer has a longer session id: nothing to find.
  if (pump == nullptr || session_id.size() > kSessionIdLen) return true;

  if (type == STR_RESULT || type == STR_ERROR) {
    TFileShareResult result;
    result.nType = type == STR_RESULT ? kind : 3;
    const std::string& id = stanza->Attr(QN_ID);
    if (from.size() >= sizeof result.szPeerJid || id.size() >= sizeof result.szStepId) return true;
    std::memcpy(result.szPeerJid, from.data(), from.size());
    std::memcpy(result.szSessionId, session_id.data(), session_id.size());
    std::memcpy(result.szStepId, id.data(), id.size());
    const std::string& code = share->Attr(kQnError);
    if (type == STR_ERROR && !code.empty() && std::sscanf(code.c_str(), "%d", &result.nErrorCode) != 1) {
      result.nErrorCode = 0;
    }
    pump->OnFileShareResult(result);
    return true;
  }

  FileShareClient* client = pump->FindInBandReceiver(from.c_str(), session_id.c_str());
  if (client == nullptr) return true;

  int error = kAnswerResult;
  if (type != STR_SET) {
    XmppLog(XLOG_FILE, 100, "[XmppFileShareTask]: step of type[%s] for session[%s] refused \n", type.c_str(),
            session_id.c_str());
    error = kErrorWrite;
  } else {
    switch (kind) {
      case 0:
        error = OnStart(client, share);
        break;
      case 4:
        error = OnTransfer(client, share);
        break;
      case 1:
        error = OnEnd(client, from, session_id);
        break;
      case 2:
        // Cancelled by the peer: ON_FILE_CANCEL with reason 0.
        pump->EndFileShareClient(client, false, false, 0);
        Answer(stanza, subtype, session_id, kAnswerResult);
        return true;
      default:
        XmppLog(XLOG_FILE, 100, "[XmppFileShareTask]: step[%s] for session[%s] refused \n", subtype.c_str(),
                session_id.c_str());
        error = kErrorWrite;
        break;
    }
  }
  Answer(stanza, subtype, session_id, error);
  if (error != kAnswerResult) pump->EndFileShareClient(client, true, false, error);
  return true;
}

bool XmppFileShareTask::HandleBounce(const XmlElement* stanza) {
  // The server's error for a step it could not deliver (the peer's resource
  // is gone) carries the step's id, but not its fileshare element.
  if (stanza->Attr(QN_TYPE) != STR_ERROR || !stanza->HasAttr(QN_FROM)) return false;
  JAutoLock lock;
  XmppPump* pump = Pump();
  const std::string& from = stanza->Attr(QN_FROM);
  const std::string& id = stanza->Attr(QN_ID);
  FileShareClient* client = pump != nullptr ? pump->FindInBandStep(from.c_str(), id.c_str()) : nullptr;
  if (client == nullptr) return false;
  TFileShareResult result;
  result.nType = 3;
  if (from.size() >= sizeof result.szPeerJid || id.size() >= sizeof result.szStepId) return false;
  std::memcpy(result.szPeerJid, from.data(), from.size());
  std::memcpy(result.szSessionId, client->m_szSessionId, sizeof result.szSessionId);
  std::memcpy(result.szStepId, id.data(), id.size());
  // Not delivered: as a peer gone offline (ON_FILE_FAILURE, reason 2).
  result.nErrorCode = 2;
  XmppLog(XLOG_FILE, 100, "[XmppFileShareTask]: step[%s] to [%s] not delivered \n", id.c_str(), from.c_str());
  pump->OnFileShareResult(result);
  return true;
}

int XmppFileShareTask::OnStart(FileShareClient* client, const XmlElement* share) {
  if (client->m_bInBandReceiving != 0 || client->m_stream != nullptr || client->m_nInBandAwait >= 0) {
    XmppLog(XLOG_FILE, 100, "[XmppFileShareTask]: start for a transfer under way refused \n");
    return kErrorWrite;
  }
  char text[8192] = {};
  CopyXmppText(share->Attr(kQnName).c_str(), text, sizeof text);
  std::string name;
  if (!PeerFileName(text, &name)) {
    XmppLog(XLOG_FILE, 100, "[XmppFileShareTask]: start with no plain name refused \n");
    return kErrorDestination;
  }
  const bool folder = share->Attr(kQnMode) != "file";
  if (client->m_Manifest.dwCount == 1 && (client->m_Manifest.entry.dwKind == 2) != folder) {
    XmppLog(XLOG_FILE, 100, "[XmppFileShareTask]: start mode[%s] does not fit the offer, refused \n",
            share->Attr(kQnMode).c_str());
    return kErrorDestination;
  }
  std::string temp;
  std::string path;
  if (!FileTransferTempFolder(&temp) || !CreateUniqueFile(temp, name, folder, &path)) {
    XmppErrorLog(kSource, __LINE__, "FAILED to talk_base::CreateUniqueFile()!");
    return kErrorDestination;
  }
  talk_base::StreamInterface* destination = nullptr;
  if (!folder) {
    auto file = std::make_unique<talk_base::FileStream>();
    if (!file->Open(path, "wb")) {
      XmppErrorLog(kSource, __LINE__, "FAILED to file->Open()! pathname[%s]!", path.c_str());
      talk_base::Filesystem::DeleteFile(path);
      return kErrorDestination;
    }
    client->OnNextEntry(path);
    destination = file.release();
  } else {
    auto tar = std::make_unique<talk_base::TarStream>();
    if (!tar->Open(path, false, client->m_nTarFlag)) {
      XmppErrorLog(kSource, __LINE__, "FAILED to tar->Open()! pathname[%s]!", path.c_str());
      talk_base::Filesystem::DeleteFolderAndContents(path);
      return kErrorDestination;
    }
    tar->SignalNextEntry.connect(client, &FileShareClient::OnNextEntry);
    destination = tar.release();
  }
  // No announced item, nothing to receive; an unknown size (all ones) bounds
  // nothing.
  const uint64_t limit = client->m_Manifest.dwCount == 1 ? client->m_Manifest.entry.dwSize : 0;
  auto* counter = new talk_base::StreamCounter(new InBandSink(destination, limit, folder), true);
  counter->SignalUpdateByteCount.connect(client, &FileShareClient::OnUpdateBytes);
  client->m_stream = counter;
  client->m_pCounter = counter;
  std::memset(client->m_szRecvPath, 0, sizeof client->m_szRecvPath);
  std::memcpy(client->m_szRecvPath, path.data(), path.size());
  client->m_bInBandReceiving = 1;
  client->m_dwInBandTick = JGetTickCount();
  return kAnswerResult;
}

int XmppFileShareTask::OnTransfer(FileShareClient* client, const XmlElement* share) {
  if (client->m_bInBandReceiving == 0 || client->m_pCounter == nullptr) {
    XmppLog(XLOG_FILE, 100, "[XmppFileShareTask]: transfer before a start refused \n");
    return kErrorWrite;
  }
  const std::string text = share->BodyText();
  std::vector<uint8_t> block(FILESHARE_BLOCK_SIZE);
  uint32_t size = static_cast<uint32_t>(block.size());
  if (text.size() > kMaxBlockText || LibJingleEx::DecodeBase64(block.data(), &size, text.c_str()) != 0 ||
      size > FILESHARE_BLOCK_SIZE) {
    XmppLog(XLOG_FILE, 100, "[XmppFileShareTask]: block of %zu characters is no Base64 of at most %zu bytes \n",
            text.size(), FILESHARE_BLOCK_SIZE);
    return kErrorWrite;
  }
  client->m_dwInBandTick = JGetTickCount();
  if (size > 0) {
    size_t written = 0;
    int error = 0;
    const talk_base::StreamResult result = client->m_pCounter->Write(block.data(), size, &written, &error);
    if (result != talk_base::SR_SUCCESS || written != size) {
      XmppErrorLog(kSource, __LINE__, "Failed to p->m_counter->Write()");
      return kErrorWrite;
    }
  }
  client->OnUpdateProgress(ManifestTotal(client), client->m_szCurFileName);
  return kAnswerResult;
}

int XmppFileShareTask::OnEnd(FileShareClient* client, const std::string& from, const std::string& session_id) {
  if (client->m_bInBandReceiving == 0 || client->m_pCounter == nullptr) {
    XmppLog(XLOG_FILE, 100, "[XmppFileShareTask]: end before a start refused \n");
    return kErrorWrite;
  }
  const std::string path(client->m_szRecvPath, strnlen(client->m_szRecvPath, sizeof client->m_szRecvPath));
  InBandSink* sink = SinkOf(client);
  const uint64_t written = sink != nullptr ? sink->bytes() : 0;
  int archive_error = 0;
  const bool folder = TarOf(client) != nullptr;
  if (talk_base::TarStream* tar = TarOf(client)) {
    tar->Close();  // waits for the unpacking
    archive_error = tar->GetError();
  }
  client->CloseStream();
  size_t on_disk = 0;
  if (folder ? archive_error != 0
             : !talk_base::Filesystem::GetFileSize(path, &on_disk) || on_disk != written) {
    XmppLog(XLOG_FILE, 100, "[XmppFileShareTask]: received item[%s] is not whole (error %d), not kept \n",
            path.c_str(), archive_error);
    return kErrorWrite;
  }
  const std::string item = folder ? ReceivedFolderItem(path) : path;
  bool done = false;
  if (!Pump()->OnFileShareComplete(from.c_str(), session_id.c_str(), item.c_str(), &done)) {
    return kErrorDestination;
  }
  // The item is in the save folder (or on its way there): nothing of it
  // is deleted any more.
  client->m_bInBandReceiving = 0;
  if (folder && item != path) rmdir(path.c_str());
  if (done) Pump()->RemoveFileShareClient(client);
  return kAnswerResult;
}

void XmppFileShareTask::Answer(const XmlElement* stanza, const std::string& subtype, const std::string& session_id,
                               int error) {
  XmlElement iq(QN_IQ);
  if (stanza->HasAttr(QN_FROM)) iq.SetAttr(QN_TO, stanza->Attr(QN_FROM));
  iq.SetAttr(QN_ID, stanza->Attr(QN_ID));
  iq.SetAttr(QN_TYPE, error == kAnswerResult ? STR_RESULT : STR_ERROR);
  auto* share = new XmlElement(kQnFileShare);
  share->SetAttr(kQnSubtype, subtype);
  share->SetAttr(kQnSessionId, session_id);
  if (error != kAnswerResult) share->SetAttr(kQnError, std::to_string(error));
  iq.AddElement(share);
  SendTaskStanza(this, &iq);
}

}  // namespace buzz
