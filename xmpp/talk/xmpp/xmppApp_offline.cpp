// The worker's offline files: files of at most 4194304 bytes sent in-band to
// a peer as chat messages through the server, which stores them for a peer
// that is not signed in. A file goes as one `open`, a `data` element per
// block of at most 196608 bytes and a `close`, each message asking for a
// receipt; each step is sent on the receipt of the one before (the message
// task calls SendOfflineFileStep with the receipt's id). Only the front of
// the queue moves; the others wait in order.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fileshare/fileShareClient.h"
#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "talk/xmpp/xmpppump.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"

namespace xmppapp_offline_cpp {

// Moves the queue of outgoing files forward one step at a time. OnSendOfflineFile turns a request
// into a heap-allocated task at the end of the queue, and SendOfflineFileStep works on the front:
// it opens the file and sends `open`, and on later calls hands over to SendOfflineBlock for a
// `data` or the `close`. All messages of a transfer carry the same id, kept in
// m_szLastSendOfflineFileId, against which receipts are checked. Calls with a null id, from a new
// request, the timer or a refusal, pass that check. A task owns its open file and its request, and
// both go when it leaves the queue.
constexpr size_t kOfflineBlock = 196608;
// Base64 makes 196608 / 3 * 4 = 262144 characters of a full block, so the encoded text fits. As
// 196608 is a multiple of 3, a full block needs no padding.
constexpr uint32_t kOfflineText = 393216;
// Used both by the timer and by the step itself, so a step the timer finds overdue is overdue for
// SendOfflineFileStep too.
constexpr uint64_t kOfflineStepTimeoutMs = 40000;
constexpr const char* kOfflineNsReceipts = "urn:xmpp:receipts";

#pragma pack(push, 1)
// ON_FILE_OFFER (508 bytes): handle, peer, manifest, sender flag.
struct TOfflineOfferInfo {
  uint64_t dwHandle;
  TJidRecord peer;
  TFileShareManifest manifest;
  uint32_t bSender;
};
#pragma pack(pop)
// The struct goes to the client application as raw bytes, so its packed size is part of the
// event's format.
static_assert(sizeof(TOfflineOfferInfo) == 508);

// Reads at most `width` bytes, so a field filled to its end without a terminator is no problem.
std::string OfflineText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Handle, then the text with its terminator (ON_P2P_OFFLINE_FILE_CLOSE).
std::vector<uint8_t> OfflineHandleAndText(uint64_t handle, const char* text, size_t width) {
  // The terminator is part of the body: a path of 4 characters gives 8 + 4 + 1 = 13 bytes.
  std::vector<uint8_t> out;
  AppendBytes(&out, &handle, sizeof handle);
  const std::string t = OfflineText(text, width);
  AppendBytes(&out, t.c_str(), t.size() + 1);
  return out;
}

// A peer text that does not parse gives a zeroed record, so the event can still be sent.
TJidRecord OfflinePeerJid(const char* peer) {
  TJidRecord jid = {};
  if (Str2Jid(peer, &jid) != 0) std::memset(&jid, 0, sizeof jid);
  return jid;
}

// The same bare JID (nodes and domains compared without case: the server
// gives them in their prepared form, the caller may not have).
bool OfflineSamePeer(const char* a, const char* b) {
  // Null matches nothing, not even another null. The resource is left out of the comparison, but
  // when either text does not parse, the two must be equal byte for byte.
  if (a == nullptr || b == nullptr) return false;
  TJidRecord x = {};
  TJidRecord y = {};
  if (Str2Jid(a, &x) != 0 || Str2Jid(b, &y) != 0) return std::strcmp(a, b) == 0;
  return JStrCaseCmp(x.node, y.node) == 0 && JStrCaseCmp(x.domain, y.domain) == 0;
}

// A regular file for binary reading; a FIFO or a device would stall or
// never end the worker's reads.
FILE* OfflineOpenFile(const char* path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. The type is then checked on the
  // descriptor rather than on the path, so the file checked is the file read.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Setting the flags to 0 takes O_NONBLOCK away again before stdio reads from the descriptor.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  // On success the FILE owns the descriptor and fclose closes it; on failure it must be closed
  // here.
  FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) ::close(fd);
  return file;
}

// Clearing m_fp makes a second call harmless.
void OfflineCloseFile(SendOfflineFileParam* task) {
  if (task->m_fp != nullptr) std::fclose(static_cast<FILE*>(task->m_fp));
  task->m_fp = nullptr;
}

// The request goes with the task; from then on its address, the handle, may be given to a new
// request.
void OfflineFree(SendOfflineFileParam* task) {
  OfflineCloseFile(task);
  delete task->m_pRequest;
  delete task;
}

// A chat message of the transfer to its peer; the receipt request is added
// last, after the payload.
std::unique_ptr<buzz::XmlElement> OfflineMessage(const SendOfflineFileParam& task, const char* id) {
  auto message = std::make_unique<buzz::XmlElement>(buzz::QN_MESSAGE);
  message->SetAttr(buzz::QN_TYPE, buzz::STR_CHAT);
  message->SetAttr(buzz::QN_ID, id);
  message->SetAttr(buzz::QN_TO, SafeUtf8Text(task.m_szPeer, sizeof task.m_szPeer));
  return message;
}

void OfflineAddRequest(buzz::XmlElement* message) {
  message->AddElement(new buzz::XmlElement(buzz::QName(kOfflineNsReceipts, "request")));
}

}  // namespace xmppapp_offline_cpp

using namespace xmppapp_offline_cpp;

// Takes over `data` on each path: it is deleted when it is refused, or else kept by the task. The
// cast gives null both for missing data and for data of another type, and deleting null does
// nothing.
void CXmppApp::OnSendOfflineFile(talk_base::MessageData* data) {
  auto* request = dynamic_cast<SendOfflineFileMsg*>(data);
  if (request == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnSendOfflineFile msg data is null !\n", StateName(m_dwState));
    delete data;
    return;
  }
  // An empty file is refused here, so a queued task has at least 1 byte to send and the percentage
  // has a divisor.
  if (request->dwSize == 0 || request->dwSize > MAX_TRANSFER_FILE_SIZE || request->szPeer[0] == '\0' ||
      request->szPath[0] == '\0') {
    XmppLog(XLOG_FILE, 100, "[CXmppApp::OnSendOfflineFile] request of %llu bytes refused \n",
            static_cast<unsigned long long>(request->dwSize));
    delete request;
    return;
  }
  auto* task = new SendOfflineFileParam();
  CopyXmppText(request->szPeer, task->m_szPeer, sizeof task->m_szPeer);
  CopyXmppText(request->szPath, task->m_szPath, sizeof task->m_szPath);
  task->m_dwFileSize = request->dwSize;
  CopyXmppText(request->szSessionId, task->m_szSid, sizeof task->m_szSid);
  task->m_dwHandle = reinterpret_cast<uintptr_t>(request->self);
  // From here on the task owns the request, and OfflineFree deletes it.
  task->m_pRequest = request;
  m_vSendOfflineFileParams.push_back(task);
  // When the queue was empty, the new file is now its front and its `open` goes out at once.
  SendOfflineFileStep(nullptr);
}

// The id is held twice, and both copies must go together. While the worker's copy is empty,
// SendOfflineFileStep accepts any receipt id.
void CXmppApp::ForgetOfflineFileId() {
  std::memset(m_szLastSendOfflineFileId, 0, sizeof m_szLastSendOfflineFileId);
  JAutoLock lock;
  std::memset(g_cJingleData.m_szLastOfflineFileId, 0, sizeof g_cJingleData.m_szLastOfflineFileId);
  std::memset(g_cJingleData.m_szLastOfflineFilePeer, 0, sizeof g_cJingleData.m_szLastOfflineFilePeer);
}

// The queue must not be empty. The caller's pointer to the front task is invalid afterwards.
void CXmppApp::DropFrontOfflineFile() {
  SendOfflineFileParam* task = m_vSendOfflineFileParams.front();
  m_vSendOfflineFileParams.erase(m_vSendOfflineFileParams.begin());
  if (task != nullptr) OfflineFree(task);
}

// Frees the files without telling the client application; the last id and the record of the last
// closed transfer stay as they are.
void CXmppApp::ReleaseOfflineFiles() {
  for (SendOfflineFileParam* task : m_vSendOfflineFileParams) {
    if (task != nullptr) OfflineFree(task);
  }
  m_vSendOfflineFileParams.clear();
}

// Loops only to get past a front file that timed out or cannot be opened: with two missing files
// before a good one, a single call drops both and opens the third.
uint32_t CXmppApp::SendOfflineFileStep(const char* message_id) {
  for (;;) {
    XmppLog(XLOG_FILE, 254, "[CXmppApp::SendOfflineFileStep] start \n");
    if (m_vSendOfflineFileParams.empty()) {
      XmppLog(XLOG_FILE, 1, "[CXmppApp::SendOfflineFileStep] m_vSendOfflineFileParams is end \n");
      return 0;
    }
    SendOfflineFileParam* task = m_vSendOfflineFileParams.front();
    if (task == nullptr) {
      XmppLog(XLOG_FILE, 1, "[CXmppApp::SendOfflineFileStep] pParam is null \n");
      return 0;
    }
    // Without a client the queue stays as it is, and a later call takes up the same step.
    if (pump_->client() == nullptr) {
      XmppLog(XLOG_FILE, 1, "[CXmppApp::SendOfflineFileStep] client is null \n");
      return 0;
    }
    // A receipt for some other message must not move the transfer.
    if (message_id != nullptr && m_szLastSendOfflineFileId[0] != '\0' &&
        std::strncmp(message_id, m_szLastSendOfflineFileId, sizeof m_szLastSendOfflineFileId) != 0) {
      XmppLog(XLOG_FILE, 254, "消息id不匹配 szMessageId[%s] m_szLastSendOfflineFileId[%s]\n", message_id,
              m_szLastSendOfflineFileId);
      return 0;
    }
    const uint64_t now = JGetTickCount();
    if (task->m_dwStep == 1) {
      XmppLog(XLOG_FILE, 254, "[CXmppApp::SendOfflineFileStep] pParam=1 \n");
      if (task->m_fp == nullptr) {
        XmppLog(XLOG_FILE, 254, "[CXmppApp::SendOfflineFileStep] pParam pParam->m_fp is null \n");
        return 0;
      }
      // With the last step at tick 100000 the transfer goes on at 139999 and is dropped at 140000,
      // even if this call brings the matching receipt.
      if (now - m_dwLastOfflineStepTick >= kOfflineStepTimeoutMs) {
        DropFrontOfflineFile();
        XmppLog(XLOG_FILE, 1, "[SendOfflineFileStep] timeout] \n");
        // Besides ending the old transfer, this lets the next round pass the id check when
        // `message_id` belongs to the dropped file.
        ForgetOfflineFileId();
        continue;
      }
      SendOfflineBlock(task, now);
      return 0;
    }
    if (task->m_dwStep != 0) return 0;
    XmppLog(XLOG_FILE, 254, "[CXmppApp::SendOfflineFileStep] pParam=0 \n");
    // Files are opened only when they reach the front, so the waiting ones hold no descriptor.
    FILE* file = OfflineOpenFile(task->m_szPath);
    if (file == nullptr) {
      XmppLog(XLOG_FILE, 1, "[CXmppApp::SendOfflineFileStep open file error] \n");
      DropFrontOfflineFile();
      ForgetOfflineFileId();
      continue;
    }
    task->m_fp = file;
    char id[MAX_RAND_ID_LENGTH] = {};
    // This one id serves the `open`, every `data` and the `close` of the file.
    GenerateRandomId(id, sizeof id, nullptr);
    std::unique_ptr<buzz::XmlElement> message = OfflineMessage(*task, id);
    char name[256] = {};
    GetFileNameFromPath(name, sizeof name, task->m_szPath);
    auto* open = new buzz::XmlElement(buzz::QName(NS_IBB, "open"));
    // The attribute carries the size of the whole file, not that of a `data` block.
    open->SetAttr(buzz::QName("", "block-size"), std::to_string(task->m_dwFileSize));
    open->SetAttr(buzz::QName("", "sid"), OfflineText(task->m_szSid, sizeof task->m_szSid));
    open->SetAttr(buzz::QName("", "name"), SafeUtf8Text(name, sizeof name));
    message->AddElement(open);
    OfflineAddRequest(message.get());
    SendStanza(message.get());
    CopyXmppText(id, m_szLastSendOfflineFileId, sizeof m_szLastSendOfflineFileId);
    {
      // The worker's own copy above needs no lock; this one is shared and is kept together with
      // the peer it belongs to.
      JAutoLock lock;
      CopyXmppText(id, g_cJingleData.m_szLastOfflineFileId, sizeof g_cJingleData.m_szLastOfflineFileId);
      CopyXmppText(task->m_szPeer, g_cJingleData.m_szLastOfflineFilePeer,
                   sizeof g_cJingleData.m_szLastOfflineFilePeer);
    }
    // The next call reads from the file, and the 40 s for the receipt start now.
    task->m_dwStep = 1;
    m_dwLastOfflineStepTick = now;
    TOfflineOfferInfo offer = {};
    offer.dwHandle = task->m_dwHandle;
    offer.peer = OfflinePeerJid(task->m_szPeer);
    ManifestAddImage(&offer.manifest, task->m_szPath, task->m_dwFileSize, 0, 0);
    offer.bSender = 1;
    Notify(ON_FILE_OFFER, &offer, sizeof offer);
    return 0;
  }
}

// `task` must be the front of the queue with its file open, since the paths that end the transfer
// drop the front. After those paths `task` is freed and must not be touched.
void CXmppApp::SendOfflineBlock(SendOfflineFileParam* task, uint64_t now) {
  // Never more than the `open` announced: a file that grew meanwhile ends
  // at its announced size.
  const uint64_t left = task->m_dwFileSize > task->m_dwSent ? task->m_dwFileSize - task->m_dwSent : 0;
  // A file of 400000 bytes goes as blocks of 196608, 196608 and 6784 bytes; the fourth call has
  // nothing left, reads nothing and sends the `close`.
  const size_t want = left < kOfflineBlock ? static_cast<size_t>(left) : kOfflineBlock;
  auto* file = static_cast<FILE*>(task->m_fp);
  auto block = std::make_unique<uint8_t[]>(kOfflineBlock);
  const size_t got = want > 0 ? std::fread(block.get(), 1, want, file) : 0;
  const std::string sid = OfflineText(task->m_szSid, sizeof task->m_szSid);
  // Only a read that got nothing ends the send here. Bytes read before an error still go out, and
  // the error flag stays set for the next call.
  if (got == 0 && want > 0 && std::ferror(file) != 0) {
    // A file that cannot be read is no finished file: no close.
    XmppLog(XLOG_FILE, 100, "[CXmppApp::SendOfflineFileStep] file [%s] could not be read, send ended \n",
            task->m_szPath);
    DropFrontOfflineFile();
    ForgetOfflineFileId();
    return;
  }
  std::unique_ptr<buzz::XmlElement> message = OfflineMessage(*task, m_szLastSendOfflineFileId);
  if (got > 0) {
    auto text = std::make_unique<char[]>(kOfflineText);
    uint32_t size = kOfflineText;
    // `size` goes in as the room in the buffer and comes back as the length of the text.
    if (LibJingleEx::EncodeBase64(text.get(), &size, block.get(), static_cast<uint32_t>(got)) != 0) {
      XmppLog(XLOG_FILE, 1, "[CXmppApp::SendOfflineFileStep] a block could not be encoded, send ended \n");
      DropFrontOfflineFile();
      ForgetOfflineFileId();
      return;
    }
    // Once encoded, the raw block is freed so that it does not stay in memory beside the copies of
    // the text.
    block.reset();
    auto* data = new buzz::XmlElement(buzz::QName(NS_IBB, "data"));
    data->SetAttr(buzz::QName("", "seq"), std::to_string(task->m_dwSeq));
    data->SetAttr(buzz::QName("", "sid"), sid);
    data->SetBodyText(std::string(text.get(), size));
    message->AddElement(data);
    OfflineAddRequest(message.get());
    SendStanza(message.get());
    // Counted after the send, so the first block has number 0.
    ++task->m_dwSeq;
    task->m_dwSent += got;
    if (task->m_dwFileSize != 0) {
      // The fraction is cut off: 196608 of 400000 bytes are 49.152 percent and are reported as 49.
      const auto percent = static_cast<uint32_t>(static_cast<float>(task->m_dwSent) * 100.0f /
                                                 static_cast<float>(task->m_dwFileSize));
      const std::vector<uint8_t> info = FileProgressInfo(task->m_dwHandle, percent, task->m_dwSent, 0,
                                                         OfflineText(task->m_szPath, sizeof task->m_szPath));
      Notify(ON_FILE_PROGRESS, info.data(), static_cast<uint32_t>(info.size()));
    }
  } else {
    XmppLog(XLOG_FILE, 254, "[CXmppApp::SendOfflineFileStep] complete \n");
    message->SetAttr(buzz::QName("", "action"), "IBB_CLOSE");
    auto* close = new buzz::XmlElement(buzz::QName(NS_IBB, "close"));
    close->SetAttr(buzz::QName("", "sid"), sid);
    message->AddElement(close);
    OfflineAddRequest(message.get());
    SendStanza(message.get());
    // The server may still refuse the `close` after the task is gone; DeleteOfflineTask then
    // reports from this copy. Its pointers are cleared because the task owns what they point to
    // and frees it below.
    m_tLastOfflineFile = *task;
    m_tLastOfflineFile.m_fp = nullptr;
    m_tLastOfflineFile.m_pRequest = nullptr;
    m_bHasLastOfflineFile = 1;
    const std::vector<uint8_t> info = OfflineHandleAndText(task->m_dwHandle, task->m_szPath, sizeof task->m_szPath);
    Notify(ON_P2P_OFFLINE_FILE_CLOSE, info.data(), static_cast<uint32_t>(info.size()));
    // Unlike the failure paths, this one keeps the id: the receipt of the `close` must match it to
    // start the next file.
    DropFrontOfflineFile();
  }
  // After a `close` this starts the wait for its receipt, although the task is already gone.
  m_dwLastOfflineStepTick = now;
  XmppLog(XLOG_FILE, 254, "[CXmppApp::SendOfflineFileStep] end \n");
}

// The body is the handle, the peer's record and the path with its terminator; a null path gives
// just the terminator.
void CXmppApp::NotifyOfflineOverflow(const SendOfflineFileParam& task, const char* path) {
  std::vector<uint8_t> info;
  AppendBytes(&info, &task.m_dwHandle, sizeof task.m_dwHandle);
  const TJidRecord peer = OfflinePeerJid(task.m_szPeer);
  AppendBytes(&info, &peer, sizeof peer);
  const std::string text = path != nullptr ? OfflineText(path, 256) : std::string();
  AppendBytes(&info, text.c_str(), text.size() + 1);
  Notify(ON_OFFLINE_FILE_MSG_OVERFLOW, info.data(), static_cast<uint32_t>(info.size()));
}

// The queue is emptied of the peer in three stages: sort the tasks, report them, then free them.
uint32_t CXmppApp::DeleteOfflineTask(const char* peer, uint32_t mode) {
  if (m_vSendOfflineFileParams.empty()) {
    XmppLog(XLOG_FILE, 254, "CXmppApp::DeleteOfflineTask m_vSendOfflineFileParams is null \n");
    if (mode != 2) return 0;
    // The refused step was the close of the last transfer: reported when it
    // went to that peer.
    if (m_bHasLastOfflineFile != 0 && OfflineSamePeer(m_tLastOfflineFile.m_szPeer, peer)) {
      NotifyOfflineOverflow(m_tLastOfflineFile, m_tLastOfflineFile.m_szPath);
      // Cleared so that the same transfer is reported only once.
      m_bHasLastOfflineFile = 0;
    }
    return 1;
  }
  // Kept as a pointer for comparison, because the loop has to tell whether the transfer in
  // progress is among those that end.
  const SendOfflineFileParam* front = m_vSendOfflineFileParams.front();
  bool front_gone = false;
  std::vector<SendOfflineFileParam*> kept;
  std::vector<SendOfflineFileParam*> gone;
  for (SendOfflineFileParam* task : m_vSendOfflineFileParams) {
    if (task != nullptr && OfflineSamePeer(task->m_szPeer, peer)) {
      gone.push_back(task);
      front_gone = front_gone || task == front;
    } else {
      kept.push_back(task);
    }
  }
  for (SendOfflineFileParam* task : gone) {
    // Looks through the queue, so it has to run before the queue is replaced. Of two files with
    // the same stream id, the path of the first is reported for both.
    const char* path = FindOfflineFilePath(task->m_szSid);
    NotifyOfflineOverflow(*task, path != nullptr ? path : task->m_szPath);
  }
  // The queue lets go of the ended tasks before they are freed, so it holds no dead pointers.
  m_vSendOfflineFileParams = kept;
  for (SendOfflineFileParam* task : gone) OfflineFree(task);
  // When only waiting files were removed, the id still belongs to the transfer in progress and
  // must stay.
  if (front_gone) {
    // The transfer in progress ended: the next queued file starts now
    // rather than waiting for a step that no receipt would bring.
    ForgetOfflineFileId();
    if (!m_vSendOfflineFileParams.empty()) SendOfflineFileStep(nullptr);
  }
  return 1;
}

// The result points into the task and is valid only until that task is freed.
const char* CXmppApp::FindOfflineFilePath(const char* sid) {
  if (sid == nullptr) return nullptr;
  for (const SendOfflineFileParam* task : m_vSendOfflineFileParams) {
    if (task != nullptr && std::strncmp(task->m_szSid, sid, sizeof task->m_szSid) == 0) return task->m_szPath;
  }
  return nullptr;
}

void CXmppApp::CheckOfflineFileTimeout() {
  // A file left waiting for want of a client is also started from here, once there is a client and
  // the last step is 40 s old.
  if (m_vSendOfflineFileParams.empty() || pump_->client() == nullptr) return;
  // A step 40 s without its receipt: the step call drops the transfer (or,
  // after a close whose receipt never came, opens the next file).
  if (JGetTickCount() - m_dwLastOfflineStepTick >= kOfflineStepTimeoutMs) SendOfflineFileStep(nullptr);
}
