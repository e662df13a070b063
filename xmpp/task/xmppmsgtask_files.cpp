// The message task's in-band files inside messages: room pictures
// ("groupchat") and offline files ("chat") arrive as `open`, `data` blocks
// and `close` of the in-band bytestream namespace. The blocks go to a
// temporary file in a private folder, which is moved into the picture
// folder or the save folder (under a free name: nothing is replaced) on
// `close`. Also the receipts that move the worker's own offline send on, and
// the bounced messages that end it.
//
// What a peer sends is bounded here: the name keeps its last path component
// (and refuses empty, ".", "..", control characters), the announced size is
// at most 4194304 bytes and the bytes received never go past it, a block
// decodes to at most 16384 bytes (pictures) or 196608 (offline files), at
// most kFilesMaxTransfers transfers are open per list, and one that gets no
// block for 60 s of the platform clock ends.
//
// Everything here runs under the client data lock (HandleStanza and
// OnSecondTick hold it) on the worker thread.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fileshare/fileShareClient.h"
#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "task/xmpptasks.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/constants.h"
#include "xmppengine/stream.h"
#include "xmppengine/xmlelement.h"

namespace buzz {

namespace xmppmsgfiles {

constexpr size_t kFilesPicBlock = 16384;
constexpr size_t kFilesOfflineBlock = 196608;
constexpr uint64_t kFilesStallMs = 60000;
constexpr size_t kFilesMaxTransfers = 32;
constexpr size_t kFilesMaxName = 255;
constexpr size_t kFilesMaxPath = 255;
constexpr size_t kFilesMaxIdLen = MAX_RAND_ID_LENGTH - 1;
constexpr int kFilesUniqueTries = 9999;

#pragma pack(push, 1)
// ON_FILE_OFFER (508 bytes): handle, sender, manifest, sender flag 0.
struct TFilesOfferInfo {
  uint64_t dwHandle;
  TJidRecord sender;
  TFileShareManifest manifest;
  uint32_t bSender;
};
// ON_FILE_FAILURE (16 bytes).
struct TFilesFailureInfo {
  uint64_t dwHandle;
  uint64_t dwReason;
};
// ON_OFFLINE_MSG_OVERFLOW (200 bytes).
struct TOfflineMsgOverflowInfo {
  TJidRecord sender;
  uint64_t dwContext;
};
#pragma pack(pop)
static_assert(sizeof(TFilesOfferInfo) == 508);
static_assert(sizeof(TFilesFailureInfo) == 16);
static_assert(sizeof(TOfflineMsgOverflowInfo) == 200);

QName FilesAttr(const char* name) { return QName("", name); }

void FilesNotify(uint32_t id, const void* data, uint32_t len) {
  PfnOnMessage notify = g_pfnOnMessage;
  if (notify == nullptr) return;
  notify(id, &g_cJingleData, g_cJingleData.GetAppHandle(), data, len);
}

std::string FilesField(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

bool FilesParseJid(const std::string& text, TJidRecord* out) {
  std::memset(out, 0, sizeof *out);
  if (text.empty() || Str2Jid(text.c_str(), out) != 0) {
    std::memset(out, 0, sizeof *out);
    return false;
  }
  return true;
}

CXmppApp* FilesWorker(XmppTask* task) {
  CXmppApp* worker = task->GetClient() != nullptr ? task->GetClient()->GetXmppApp() : nullptr;
  if (worker == nullptr) worker = g_cJingleData.GetXmppApp();
  return worker;
}

// The name of an `open` as a plain file name: its last path component, at
// most 255 bytes (cut on a character boundary); false for an empty name,
// ".", ".." and names with control characters.
bool FilesSafeName(const std::string& announced, std::string* out) {
  std::string name;
  if (!PeerFileName(announced, &name)) return false;
  if (name.size() > kFilesMaxName) {
    size_t cut = kFilesMaxName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  if (name.empty()) return false;
  *out = name;
  return true;
}

// A decimal size of at most 4194304 (the largest file or picture a sender
// may announce).
bool FilesParseSize(const std::string& text, uint64_t* out) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > MAX_TRANSFER_FILE_SIZE) return false;
  *out = value;
  return true;
}

bool FilesSidFits(const std::string& sid) { return !sid.empty() && sid.size() <= kFilesMaxIdLen; }


// A new temporary file named after `name`, created exclusively with mode
// 0600 in the private folder; the path into `path` (at most 255 bytes).
int FilesCreateTemp(const std::string& name, std::string* path) {
  std::string folder;
  if (!FileTransferTempFolder(&folder) || folder.size() + 16 > kFilesMaxPath) return -1;
  std::string stem = name.substr(0, kFilesMaxPath - folder.size() - 9);
  while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0x80) != 0) stem.pop_back();
  if (stem.empty()) stem = "ibb";
  std::string templ = folder + "/" + stem + ".XXXXXX";
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  const int fd = ::mkstemp(buffer.data());
  if (fd < 0) return -1;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  *path = buffer.data();
  return fd;
}

// Copies a file into a new file `to` (never an existing one).
bool FilesCopyExclusive(const std::string& from, const std::string& to, int* err) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) {
    *err = errno;
    return false;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (out < 0) {
    *err = errno;
    ::close(in);
    return false;
  }
  std::vector<char> buffer(65536);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0 || ::write(out, buffer.data(), static_cast<size_t>(n)) != n) {
      *err = errno != 0 ? errno : EIO;
      ok = false;
      break;
    }
  }
  ::close(in);
  if (::close(out) != 0) ok = false;
  if (!ok) ::unlink(to.c_str());
  return ok && ::unlink(from.c_str()) == 0;
}

// Moves `from` to `to` only when nothing is there; *err EEXIST when
// something is.
bool FilesMoveNoReplace(const std::string& from, const std::string& to, int* err) {
  *err = 0;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  *err = errno;
  if (*err == EINVAL || *err == ENOSYS) {
    // No such rename on this file system: a link fails the same way on an
    // existing target.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return true;
    }
    *err = errno;
  }
  if (*err == EXDEV || *err == EPERM) return FilesCopyExclusive(from, to, err);
  return false;
}

// The destination of `name` in `folder` (made when missing): the name
// itself when free, else "<stem>-<n><extension>"; the moved file's path
// into `final_path`.
bool FilesPlace(const std::string& temp, std::string folder, const std::string& name, std::string* final_path) {
  if (folder.empty()) return false;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!talk_base::Filesystem::IsFolder(folder) && !talk_base::Filesystem::CreateFolder(folder)) return false;
  const size_t dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && dot > 0;
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : std::string();
  for (int n = 0; n <= kFilesUniqueTries; ++n) {
    char suffix[16] = {};
    if (n > 0) std::snprintf(suffix, sizeof suffix, "-%u", static_cast<unsigned>(n));
    const std::string candidate = folder + "/" + stem + suffix + ext;
    if (candidate.size() > kFilesMaxPath) return false;
    int err = 0;
    if (FilesMoveNoReplace(temp, candidate, &err)) {
      *final_path = candidate;
      return true;
    }
    if (err != EEXIST && err != ENOTEMPTY) return false;
  }
  return false;
}

// Base64 of one block: false when it does not decode or decodes to more
// than `limit` bytes.
bool FilesDecode(const std::string& text, size_t limit, std::vector<uint8_t>* out) {
  if (text.size() > 4 * ((limit + 2) / 3)) return false;
  out->assign(limit, 0);
  uint32_t size = static_cast<uint32_t>(limit);
  if (LibJingleEx::DecodeBase64(out->data(), &size, text.c_str()) != 0) return false;
  out->resize(size);
  return true;
}

uint32_t FilesPercent(uint64_t received, uint64_t size) {
  return static_cast<uint32_t>(static_cast<float>(received) * 100.0f / static_cast<float>(size));
}

uint64_t FilesRandomHandle() {
  std::random_device device;
  uint64_t value = 0;
  while (value == 0) value = (static_cast<uint64_t>(device()) << 32) ^ device();
  return value;
}

void FilesClose(TPicTransfer* t) {
  if (t->pFile != nullptr) std::fclose(static_cast<FILE*>(t->pFile));
  t->pFile = nullptr;
}

// Closes the transfer, deletes it (its temporary file with it) and takes it
// out of its list.
void FilesDrop(std::vector<TPicTransfer*>* list, TPicTransfer* t) {
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (*it == t) {
      list->erase(it);
      break;
    }
  }
  FilesClose(t);
  delete t;
}

TPicTransfer* FilesFind(const std::vector<TPicTransfer*>& list, const char* nick, const std::string& sid) {
  for (TPicTransfer* t : list) {
    if (std::strncmp(t->szNick, nick, sizeof t->szNick) == 0 && sid == FilesField(t->szSid, sizeof t->szSid))
      return t;
  }
  return nullptr;
}

// An offline file is one sender's: the full JID and the sid name it.
TPicTransfer* FilesFindOffline(const TJidRecord& from, const std::string& sid) {
  for (TPicTransfer* t : g_cJingleData.m_vOfflineFiles) {
    if (IsSameJid(t->sender, from) && sid == FilesField(t->szSid, sizeof t->szSid)) return t;
  }
  return nullptr;
}

// A transfer with its temporary file open for writing; null (logged) when
// the file cannot be made.
std::unique_ptr<TPicTransfer> FilesOpenTransfer(const TJidRecord& sender, const char* nick, const std::string& sid,
                                                const std::string& name, uint64_t size, bool offline) {
  auto t = std::make_unique<TPicTransfer>();
  t->sender = sender;
  CopyXmppText(nick, t->szNick, sizeof t->szNick);
  CopyXmppText(sid.c_str(), t->szSid, sizeof t->szSid);
  CopyXmppText(name.c_str(), t->m_szPicName, sizeof t->m_szPicName);
  t->m_dwPicSize = size;
  t->m_dwLastTick = JGetTickCount();
  std::string temp;
  const int fd = FilesCreateTemp(name, &temp);
  if (fd < 0) {
    XmppErrorLog(__FILE__, __LINE__, "FAILED to talk_base::CreateUniqueFile()!");
    return nullptr;
  }
  CopyXmppText(temp.c_str(), t->m_szTempPath, sizeof t->m_szTempPath);
  if (offline) XmppLog(XLOG_FILE, 254, "offline pSes->m_szTempPath[%s] \n", t->m_szTempPath);
  FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    XmppLog(XLOG_FILE, 1, "FAILED to file->Open()! pathname[%s]!", t->m_szTempPath);
    return nullptr;  // the temporary file goes with the record
  }
  t->pFile = file;
  return t;
}

// Writes a block; false (errno in *err) when not all of it was written.
bool FilesWrite(TPicTransfer* t, const std::vector<uint8_t>& bytes, int* err) {
  *err = 0;
  if (bytes.empty()) return true;
  auto* file = static_cast<FILE*>(t->pFile);
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) {
    *err = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

// The bytes a transfer may take: the announced size, or the largest file
// when it announced none.
uint64_t FilesLimit(const TPicTransfer& t) { return t.m_dwPicSize != 0 ? t.m_dwPicSize : MAX_TRANSFER_FILE_SIZE; }

// ---------------------------------------------------------------- room pictures

template <class Info>
void FilesRoomFields(Info* info, const TRoomRecord* room, const TPicTransfer& t) {
  info->hRoom = reinterpret_cast<uint64_t>(room);
  info->sender = t.sender;
  std::memcpy(info->szSid, t.szSid, sizeof info->szSid);
  std::memcpy(info->szRoomId, room->roomJid.node, sizeof info->szRoomId);
  std::memcpy(info->szService, room->roomJid.domain, sizeof info->szService);
}

void FilesPicFail(TRoomRecord* room, TPicTransfer* t, uint64_t reason) {
  TRoomPictureFailInfo info = {};
  FilesRoomFields(&info, room, *t);
  info.dwReason = reason;
  // The partial file is gone before anyone hears of the failure.
  FilesDrop(&room->pictures, t);
  FilesNotify(ON_CHATROOM_PIC_FAIL, &info, sizeof info);
}

TRoomParticipant* FilesOccupant(const TRoomRecord& room, const char* nick) {
  for (TRoomParticipant* p : room.participants) {
    if (std::strncmp(p->szNick, nick, sizeof p->szNick) == 0) return p;
  }
  return nullptr;
}

// The room bookkeeping of a picture message, as for a room message: the id
// in the room's ring and (persistent rooms) in its talks; false for a
// delayed stanza already seen or older than the room's join time.
bool FilesRoomBookkeeping(XmppTask* task, TRoomRecord* room, const XmlElement* stanza, const XmlElement* delay) {
  const std::string& id = stanza->Attr(QN_ID);
  const bool fits = !id.empty() && id.size() <= kFilesMaxIdLen;
  if (fits) AddMessageId(&room->ring, id.c_str());
  TRoomTalks* talks = g_cJingleData.FindRoomMsgIds(room->roomJid.node, room->roomJid.domain);
  if (delay != nullptr && talks != nullptr && fits && FindMessageId(&talks->ring, id.c_str()) >= 0) return false;
  CXmppApp* worker = FilesWorker(task);
  if (room->bPersistent != 0 && room->dwKind != ROOM_KIND_ENTERPRISE && fits && worker != nullptr) {
    talks = g_cJingleData.FindOrAddRoomMsgIds(room->roomJid.node, room->roomJid.domain);
    if (talks != nullptr) {
      AddMessageId(&talks->ring, id.c_str());
      worker->m_bRoomHistoryChanged = 1;
      ++g_cJingleData.m_dwChatRoomHistoryVersion;
      g_cJingleData.PostToJingleApp(EV_XMPP_JINGLE_SAVE_ROOMS_TALKS_CMD);
    }
  }
  if (delay != nullptr) {
    const uint64_t t = ParseDelayStamp(delay->Attr(FilesAttr("stamp")).c_str());
    if (room->dwLastMsgTime != 0 && room->dwLastMsgTime > t) return false;
    if (room->dwLastMsgTime == 0 && room->bDropHistory != 0) return false;
  }
  return true;
}

// ---------------------------------------------------------------- offline files

void FilesOfflineFail(TPicTransfer* t) {
  const TFilesFailureInfo info = {t->m_dwHandle, 1};
  FilesDrop(&g_cJingleData.m_vOfflineFiles, t);
  FilesNotify(ON_FILE_FAILURE, &info, sizeof info);
}

// The stanza comes from the server, or from the bare JID `peer` (any of its
// resources).
bool FilesFromPeerOrServer(XmppTask* task, const XmlElement* stanza, const char* peer) {
  const std::string& text = stanza->Attr(QN_FROM);
  if (text.empty()) return true;
  const Jid from(text);
  if (!from.IsValid()) return false;
  if (from.node().empty() && from.resource().empty() && from.domain() == OwnJid(task).domain()) return true;
  TJidRecord a = {};
  TJidRecord b = {};
  if (Str2Jid(text.c_str(), &a) != 0 || Str2Jid(peer, &b) != 0 || b.domain[0] == '\0') return false;
  return JStrCaseCmp(a.node, b.node) == 0 && JStrCaseCmp(a.domain, b.domain) == 0;
}

}  // namespace xmppmsgfiles

using namespace xmppmsgfiles;

void XmppMsgTask::HandleRoomPicture(const XmlElement* stanza, const XmlElement* open, const XmlElement* data,
                                    const XmlElement* close, const XmlElement* delay) {
  TJidRecord from = {};
  if (!FilesParseJid(stanza->Attr(QN_FROM), &from)) return;
  TRoomRecord* room = g_cJingleData.FindRoomByJid(from.node, from.domain);
  if (room == nullptr || room->dwState == ROOM_STATE_ON_INVITING) return;
  if (!FilesRoomBookkeeping(this, room, stanza, delay)) return;
  const std::string folder = g_cJingleData.GetPicSavePath();
  if (folder.empty()) return;
  TJidRecord sender = {};
  if (const TRoomParticipant* occupant = FilesOccupant(*room, from.resource)) {
    sender = occupant->jid;
  } else {
    FilesParseJid(from.resource, &sender);
  }
  const char* nick = from.resource;

  if (open != nullptr) {
    const std::string sid = open->Attr(FilesAttr("sid"));
    if (!FilesSidFits(sid)) return;
    if (FilesFind(room->pictures, nick, sid) != nullptr) {
      XmppLog(XLOG_FILE, 254, "[XmppMsgTask] second open of picture [%s] from [%s], ignored\n", sid.c_str(), nick);
      return;
    }
    std::string name;
    uint64_t size = 0;
    if (!FilesSafeName(open->Attr(FilesAttr("name")), &name) ||
        !FilesParseSize(open->Attr(FilesAttr("block-size")), &size) || room->pictures.size() >= kFilesMaxTransfers) {
      XmppLog(XLOG_FILE, 100, "[XmppMsgTask] picture [%s] from [%s]: name, size or count refused\n", sid.c_str(),
              nick);
      return;
    }
    std::unique_ptr<TPicTransfer> t = FilesOpenTransfer(sender, nick, sid, name, size, false);
    if (t == nullptr) return;
    t->bOverwrite = open->Attr(FilesAttr("overwrite")) == "true" ? 1 : 0;
    TPicTransfer* added = t.release();
    room->pictures.push_back(added);
    TRoomPictureOpenInfo info = {};
    FilesRoomFields(&info, room, *added);
    info.dwSize = added->m_dwPicSize;
    std::memcpy(info.szFileName, added->m_szPicName, sizeof info.szFileName);
    FilesNotify(ON_CHATROOM_PIC_OPEN, &info, sizeof info);
  } else if (data != nullptr) {
    TPicTransfer* t = FilesFind(room->pictures, nick, data->Attr(FilesAttr("sid")));
    if (t == nullptr) return;
    std::vector<uint8_t> bytes;
    int err = 0;
    if (!FilesDecode(data->BodyText(), kFilesPicBlock, &bytes) || t->m_dwReceived + bytes.size() > FilesLimit(*t)) {
      XmppLog(XLOG_FILE, 100, "[XmppMsgTask] picture [%s] from [%s]: block refused, transfer ended\n", t->szSid,
              nick);
      FilesPicFail(room, t, 1);
      return;
    }
    if (!FilesWrite(t, bytes, &err)) {
      XmppLog(XLOG_FILE, 1, "Failed to pSes->m_stream.Write()");
      FilesPicFail(room, t, 1);
      return;
    }
    t->m_dwReceived += bytes.size();
    t->m_dwLastTick = JGetTickCount();
    if (t->m_dwPicSize != 0) {
      TRoomPictureDataInfo info = {};
      FilesRoomFields(&info, room, *t);
      info.dwPercent = FilesPercent(t->m_dwReceived, t->m_dwPicSize);
      FilesNotify(ON_CHATROOM_PIC_DATA, &info, sizeof info);
    }
  } else if (close != nullptr) {
    TPicTransfer* t = FilesFind(room->pictures, nick, close->Attr(FilesAttr("sid")));
    if (t == nullptr) return;
    FilesClose(t);
    std::string final_path;
    // A picture cut short is no picture.
    if ((t->m_dwPicSize != 0 && t->m_dwReceived != t->m_dwPicSize) ||
        !FilesPlace(t->m_szTempPath, folder, FilesField(t->m_szPicName, sizeof t->m_szPicName), &final_path)) {
      XmppLog(XLOG_FILE, 100, "[XmppMsgTask] picture [%s] from [%s] (%llu of %llu bytes) not placed\n", t->szSid,
              nick, static_cast<unsigned long long>(t->m_dwReceived),
              static_cast<unsigned long long>(t->m_dwPicSize));
      FilesPicFail(room, t, 1);
      return;
    }
    t->m_szTempPath[0] = '\0';
    for (int i = 0; i < 16 && !talk_base::Filesystem::IsFile(final_path); ++i) ::usleep(100);
    TRoomPictureCloseInfo info = {};
    FilesRoomFields(&info, room, *t);
    CopyXmppText(final_path.c_str(), info.szFilePath, sizeof info.szFilePath);
    FilesNotify(ON_CHATROOM_PIC_CLOSE, &info, sizeof info);
    FilesDrop(&room->pictures, t);
  }
}

void XmppMsgTask::HandleOfflineFile(const XmlElement* stanza, const XmlElement* open, const XmlElement* data,
                                    const XmlElement* close) {
  if (g_cJingleData.GetPicSavePath().empty()) return;
  TJidRecord from = {};
  if (!FilesParseJid(stanza->Attr(QN_FROM), &from)) return;
  std::vector<TPicTransfer*>& list = g_cJingleData.m_vOfflineFiles;

  if (open != nullptr) {
    const std::string sid = open->Attr(FilesAttr("sid"));
    if (!FilesSidFits(sid)) return;
    if (FilesFindOffline(from, sid) != nullptr) {
      XmppLog(XLOG_FILE, 254, "[XmppMsgTask] second open of offline file [%s] from [%s], ignored\n", sid.c_str(),
              stanza->Attr(QN_FROM).c_str());
      return;
    }
    std::string name;
    uint64_t size = 0;
    if (!FilesSafeName(open->Attr(FilesAttr("name")), &name) ||
        !FilesParseSize(open->Attr(FilesAttr("block-size")), &size) || list.size() >= kFilesMaxTransfers) {
      XmppLog(XLOG_FILE, 100, "[XmppMsgTask] offline file [%s] from [%s]: name, size or count refused\n",
              sid.c_str(), stanza->Attr(QN_FROM).c_str());
      return;
    }
    std::unique_ptr<TPicTransfer> t = FilesOpenTransfer(from, from.resource, sid, name, size, true);
    if (t == nullptr) return;
    t->m_dwHandle = FilesRandomHandle();
    TPicTransfer* added = t.release();
    list.push_back(added);
    TFilesOfferInfo info = {};
    info.dwHandle = added->m_dwHandle;
    info.sender = from;
    ManifestAddImage(&info.manifest, added->m_szPicName, added->m_dwPicSize, 0, 0);
    info.bSender = 0;
    FilesNotify(ON_FILE_OFFER, &info, sizeof info);
  } else if (data != nullptr) {
    TPicTransfer* t = FilesFindOffline(from, data->Attr(FilesAttr("sid")));
    if (t == nullptr) return;
    std::vector<uint8_t> bytes;
    int err = 0;
    if (!FilesDecode(data->BodyText(), kFilesOfflineBlock, &bytes) ||
        t->m_dwReceived + bytes.size() > FilesLimit(*t)) {
      XmppLog(XLOG_FILE, 100, "[XmppMsgTask] offline file [%s] from [%s]: block refused, transfer ended\n",
              t->szSid, stanza->Attr(QN_FROM).c_str());
      FilesOfflineFail(t);
      return;
    }
    if (!FilesWrite(t, bytes, &err)) {
      XmppLog(XLOG_FILE, 1, "Failed to pSes->m_stream.Write() err_[%d] \n ", err);
      FilesOfflineFail(t);
      return;
    }
    t->m_dwReceived += bytes.size();
    t->m_dwLastTick = JGetTickCount();
    if (t->m_dwPicSize != 0) {
      const uint32_t percent = FilesPercent(t->m_dwReceived, t->m_dwPicSize);
      XmppLog(XLOG_FILE, 254, "OfflineFile dwProgress[%d] nPercent[%d]m_szPicName[%s] \n",
              static_cast<int>(t->m_dwReceived), static_cast<int>(percent), t->m_szPicName);
      const std::vector<uint8_t> info =
          FileProgressInfo(t->m_dwHandle, percent, t->m_dwReceived, 0, FilesField(t->m_szPicName, sizeof t->m_szPicName));
      FilesNotify(ON_FILE_PROGRESS, info.data(), static_cast<uint32_t>(info.size()));
    }
  } else if (close != nullptr) {
    TPicTransfer* t = FilesFindOffline(from, close->Attr(FilesAttr("sid")));
    if (t == nullptr) return;
    FilesClose(t);
    const std::string folder = g_cJingleData.GetFileSavePath();
    const std::string name = FilesField(t->m_szPicName, sizeof t->m_szPicName);
    if (t->m_dwPicSize != 0 && t->m_dwReceived != t->m_dwPicSize) {
      // A file cut short is no file.
      XmppLog(XLOG_FILE, 100, "[XmppMsgTask] offline file [%s] closed at %llu of %llu bytes, transfer ended\n",
              t->szSid, static_cast<unsigned long long>(t->m_dwReceived),
              static_cast<unsigned long long>(t->m_dwPicSize));
      FilesOfflineFail(t);
      return;
    }
    std::string final_path;
    if (!FilesPlace(t->m_szTempPath, folder, name, &final_path)) {
      XmppLog(XLOG_FILE, 1, "MoveFile fail old[%s]new[%s] \n", t->m_szTempPath, (folder + "/" + name).c_str());
      FilesOfflineFail(t);
      return;
    }
    t->m_szTempPath[0] = '\0';
    for (int i = 0; i < 16 && !talk_base::Filesystem::IsFile(final_path); ++i) ::usleep(100);
    std::vector<uint8_t> info;
    AppendBytes(&info, &t->m_dwHandle, sizeof t->m_dwHandle);
    AppendBytes(&info, final_path.c_str(), final_path.size() + 1);
    FilesNotify(ON_FILE_COMPLETE, info.data(), static_cast<uint32_t>(info.size()));
    FilesDrop(&list, t);
  } else {
    return;
  }
  // A step of the worker's own offline send to this peer, echoed: its next
  // step (the worker checks the id).
  CXmppApp* worker = FilesWorker(this);
  if (worker != nullptr && FilesFromPeerOrServer(this, stanza, g_cJingleData.m_szLastOfflineFilePeer)) {
    const std::string& id = stanza->Attr(QN_ID);
    worker->SendOfflineFileStep(id.c_str());
  }
}

bool XmppMsgTask::TakeOfflineStepReceipt(const XmlElement* stanza, const std::string& id) {
  JAutoLock lock;
  if (id.empty() || id != FilesField(g_cJingleData.m_szLastOfflineFileId, sizeof g_cJingleData.m_szLastOfflineFileId))
    return false;
  if (!FilesFromPeerOrServer(this, stanza, g_cJingleData.m_szLastOfflineFilePeer)) {
    XmppLog(XLOG_FILE, 100, "[XmppMsgTask] receipt [%s] of the offline file from [%s], not its peer, ignored\n",
            id.c_str(), stanza->Attr(QN_FROM).c_str());
    return true;
  }
  CXmppApp* worker = FilesWorker(this);
  if (worker != nullptr) worker->SendOfflineFileStep(id.c_str());
  return true;
}

void XmppMsgTask::HandleBounce(const XmlElement* stanza, const XmlElement* chat_body, const XmlElement* error,
                               const XmlElement* open, const XmlElement* data, const XmlElement* close) {
  const bool refused = error != nullptr && error->Attr(FilesAttr("code")) == "500";
  if (!refused) return;
  CXmppApp* worker = FilesWorker(this);
  const std::string& from = stanza->Attr(QN_FROM);
  if (chat_body != nullptr) {
    if (worker == nullptr) return;
    XmppLog(XLOG_FILE, 254, "xmppMsgTask DeleteOfflineTask body is not null\n");
    worker->DeleteOfflineTask(from.c_str(), 0);
    auto msg = std::make_unique<TChatMessage>();
    std::memset(msg.get(), 0, sizeof *msg);
    ParseChatMessage(chat_body, msg.get());
    if (msg->dwPicCount == 0) {
      TOfflineMsgOverflowInfo info = {};
      FilesParseJid(from, &info.sender);
      info.dwContext = msg->dwContext;
      FilesNotify(ON_OFFLINE_MSG_OVERFLOW, &info, sizeof info);
    }
    return;
  }
  const XmlElement* ibb = open != nullptr ? open : data != nullptr ? data : close;
  if (ibb == nullptr) return;
  XmppLog(XLOG_FILE, 254, "xmppMsgTask DeleteOfflineTask ibb\n");
  if (worker != nullptr) worker->DeleteOfflineTask(from.c_str(), open != nullptr || data != nullptr ? 0 : 2);
  TJidRecord jid = {};
  if (!FilesParseJid(from, &jid)) return;
  if (TPicTransfer* t = FilesFindOffline(jid, ibb->Attr(FilesAttr("sid")))) {
    XmppLog(XLOG_FILE, 254, "ON_OFFLINE_FILE_MSG_OVERFLOW delete cPicSession \n");
    FilesDrop(&g_cJingleData.m_vOfflineFiles, t);
  }
}

void XmppMsgTask::OnSecondTick() {
  {
    JAutoLock lock;
    const uint64_t now = JGetTickCount();
    std::vector<TPicTransfer*> stalled;
    for (TPicTransfer* t : g_cJingleData.m_vOfflineFiles) {
      if (now - t->m_dwLastTick >= kFilesStallMs) stalled.push_back(t);
    }
    for (TPicTransfer* t : stalled) {
      XmppLog(XLOG_FILE, 100, "[XmppMsgTask] offline file [%s] got no block for 60 s, transfer ended\n", t->szSid);
      FilesOfflineFail(t);
    }
    for (TRoomRecord* room : g_cJingleData.m_Rooms) {
      stalled.clear();
      for (TPicTransfer* t : room->pictures) {
        if (now - t->m_dwLastTick >= kFilesStallMs) stalled.push_back(t);
      }
      for (TPicTransfer* t : stalled) {
        XmppLog(XLOG_FILE, 100, "[XmppMsgTask] picture [%s] got no block for 60 s, transfer ended\n", t->szSid);
        FilesPicFail(room, t, 1);
      }
    }
  }
  CheckAckTimeouts();
}

}  // namespace buzz
