// ChatModel: pictures and documents. Sending a picture (its JPEG data under
// a ".png" name in the account's picture folder, the picture message, then
// the transfer), sending, cancelling and accepting documents, the transfer
// events of one-to-one transfers (offer, start, progress, completion,
// cancellation, failure and the answers to our requests) and of room
// pictures, ending every transfer when the IM connection drops, and the
// picture files and sizes.
//
// A picture a peer offers is taken only when the same peer announced it in
// a message (room pictures: the same sender in the same room); one-to-one
// offers above 16 MiB are refused, documents are always refused.

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "chatmodel_internal.h"
#include "chatpictures.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/historymodel.h"
#include "orb/configfile.h"
#include "orb/modelqueue.h"
#include "orb/netutil.h"
#include "orb/timeutil.h"

namespace orb {
namespace chatfiles {

using chatinternal::copyField;
using chatinternal::fieldText;
using chatinternal::format;
using chatinternal::imCtrl;
using chatinternal::logLine;

// The largest one-to-one picture we accept.
constexpr uint64_t kMaxOfferedPictureBytes = 16u * 1024u * 1024u;
// The picture placeholder of a picture message and its index.
constexpr const char* kPicturePlaceholder = "<\\501>";
// These values travel in dwFiletype of requests, offers and answers. An incoming offer with a
// value other than 2 is refused in imFileShareOffer.
constexpr uint32_t kFileTypeDocument = 1;
constexpr uint32_t kFileTypePicture = 2;

// A missing id reads as 0. The message's id is narrowed to 32 bits so that it compares directly
// with the ids the transfers carry.
uint32_t ContextOf(const ChatData& chat) { return static_cast<uint32_t>(chat.nContextID.value_or(0)); }
uint32_t ContextOf(const ChatFileData& file) { return file.fileContextId.value_or(0); }
bool Is(const OptText& text, std::string_view value) { return text && *text == value; }

// A transfer's session handle from its decimal text (nothing when it is not
// a number: a room picture's id).
std::optional<uint64_t> SessionOf(const ChatFileData& file) {
  // A missing or empty id gives nothing, so a search by session passes such an entry over.
  if (!file.fileMsgId || file.fileMsgId->empty()) return std::nullopt;
  const std::string& t = *file.fileMsgId;
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text has to be the number: "123" gives 123, while "12ab", a signed text or a value
  // beyond 64 bits gives nothing. This keeps a room picture's id from being taken for a session
  // because it begins with digits.
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

// The record under key into *out when the notification carries it; *out
// keeps what the caller preset otherwise.
template <class T>
void ReadPreset(const mtc::platform::Notification& note, const char* key, T* out) {
  // A notification without user info, or without the key, leaves *out untouched. Callers therefore
  // fill the record first, usually with zeros and in places with a preset dwFiletype, and then
  // read it without asking whether it came.
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find(key) : nullptr;
  if (box != nullptr) (void)box->get(out);
}

// The received file's path of 5083 (up to its first NUL; never past the box).
std::string FileSharePath(const mtc::platform::Notification& note) {
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find("FileShare") : nullptr;
  if (box == nullptr || box->data() == nullptr) return {};
  const char* p = reinterpret_cast<const char*>(box->data());
  return std::string(p, strnlen(p, box->size()));
}

// The message a transfer shows, as stored when it is not among the loaded
// entries: the conversation, the file name, the context id and the kind.
ChatData Detached(const ChatFileData& file) {
  ChatData chat;
  chat.strChatJid = file.fileStrJid;
  chat.strMsgInfo = file.fileName;
  chat.nContextID = ContextOf(file);
  chat.strType = std::string(file.isFile ? "File" : "Picture");
  return chat;
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape needs two characters after the '%', so a '%' among the last two characters is
    // copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      int v = 0;
      const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, v, 16);
      // Both digits must be hexadecimal. "%20" becomes a space (32); "%zz" fails here and its '%'
      // is copied literally, with the two letters following on the next rounds.
      if (ec == std::errc() && end == text.data() + i + 3) {
        out.push_back(static_cast<char>(v));
        // The loop's own increment steps past one more character, so the three characters of the
        // escape are used up together.
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// A picture path or a "file://" URL as a local path.
std::string LocalPathOf(const std::string& pathOrUrl) {
  constexpr std::string_view kScheme = "file://";
  // A plain path is returned unchanged, without percent decoding, because a '%' in it is part of
  // the file's name.
  if (pathOrUrl.compare(0, kScheme.size(), kScheme) != 0) return pathOrUrl;
  std::string rest = pathOrUrl.substr(kScheme.size());
  if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
  return PercentDecoded(rest);
}

}  // namespace chatfiles

namespace cf = chatfiles;

// ---------------------------------------------------------------- helpers

std::string ChatModel::announceReceivedPicture(const std::string& sender, const std::string& roomId,
                                               const std::string& name, uint32_t contextId) {
  // Two names are in play: the announcement keeps the name as sent, because the offer is matched
  // by it later, while the caller gets back the name the picture is filed under here.
  std::string local = chatpictures::LocalPictureName(name);
  ChatPictureAnnouncement a;
  // The keys must be built as the lookups build theirs. imFileShareOffer asks for the peer's bare
  // JID and an empty member; imChatroomPictureOpen asks for the room id and the sender's bare JID.
  // An announcement filed otherwise would not be found.
  if (roomId.empty()) {
    a.sender = chatpictures::BareJid(sender);
  } else {
    a.sender = roomId;
    a.member = chatpictures::BareJid(sender);
  }
  a.name = name;
  a.contextId = contextId;
  std::vector<uint32_t> left;
  // The announcement is moved away in the write below, so the sender that takeWaitingOffer needs
  // further down is copied first.
  const std::string announcer = a.sender;
  write([&](State& s) { chatpictures::AddAnnouncement(s.receivePicContextIDDictionary, std::move(a), &left); });
  // The ids AddAnnouncement reports in left lose their local names as well, so that
  // pictureLocalNames_ doesn't keep names for them. This comes before the new name is stored; the
  // other way round, an id that is both reported and announced again would lose its new name.
  for (uint32_t id : left) pictureLocalNames_.erase(id);
  // A local name is remembered just when it differs from the sent one; takePictureLocalName falls
  // back to the sent name otherwise. It has to be in place before the waiting offer is taken
  // below, since takeAnnouncedPicture picks it up on the way.
  if (local != name) {
    cf::logLine(cf::format("announceReceivedPicture: the name is not a safe file name, filed as %s", local.c_str()));
    pictureLocalNames_[contextId] = local;
  }
  // A one-to-one picture whose offer came first is taken now.
  if (roomId.empty()) takeWaitingOffer(announcer, name);
  return local;
}

// Hands out the replacement name once and forgets it. An id without an entry means the announced
// name could be used as it was, and that name comes back. A second call for the same id therefore
// returns the caller's name.
std::string ChatModel::takePictureLocalName(uint32_t contextId, const std::string& name) {
  auto it = pictureLocalNames_.find(contextId);
  if (it == pictureLocalNames_.end()) return name;
  std::string local = std::move(it->second);
  pictureLocalNames_.erase(it);
  return local;
}

// Gives the index of the first transfer with this session, or -1. With fileOnly set, pictures are
// passed over. A room picture whose id isn't a number has no session and cannot match. The index
// holds until transferPicArray next changes, so use it before removing an entry.
int64_t ChatModel::transferIndexBySession(uint64_t session, bool fileOnly) const {
  for (size_t i = 0; i < st_.transferPicArray.size(); ++i) {
    const ChatFileData& f = st_.transferPicArray[i];
    if (fileOnly && !f.isFile) continue;
    if (cf::SessionOf(f) == session) return static_cast<int64_t>(i);
  }
  return -1;
}

// Room pictures are found by comparing the id as text, since it need not be a number.
int64_t ChatModel::transferIndexByPictureId(const std::string& pictureId) const {
  for (size_t i = 0; i < st_.transferPicArray.size(); ++i) {
    if (cf::Is(st_.transferPicArray[i].fileMsgId, pictureId)) return static_cast<int64_t>(i);
  }
  return -1;
}

// Both JIDs must be present and equal character for character. For received pictures this works
// because takeAnnouncedPicture cuts the device's resource off the peer before storing it.
bool ChatModel::transferOnScreen(const ChatFileData& file) const {
  return viewControllerIsFirstResponse() && st_.p2pContactData && st_.p2pContactData->jid && file.fileStrJid &&
         *st_.p2pContactData->jid == *file.fileStrJid;
}

// Stricter than roomTransferOpen: the room must be open and the window must be the first responder
// too. Progress and completion ask this question, while failure and the dropped connection are
// content with the open room.
bool ChatModel::roomTransferInView(const ChatFileData& file) const {
  return viewControllerIsFirstResponse() && roomTransferOpen(file);
}

bool ChatModel::roomTransferOpen(const ChatFileData& file) const {
  return st_.chatroomData && st_.chatroomData->roomId && file.fileStrJid &&
         *st_.chatroomData->roomId == *file.fileStrJid;
}

// Searches from the end, so the last loaded entry wins if an id occurs twice. The result is -1
// when the message isn't among the loaded entries; callers then turn to the stored one or leave
// the window alone.
int64_t ChatModel::transferShownIndex(uint32_t contextId) const {
  for (size_t i = st_.selectedChatArray.size(); i-- > 0;) {
    if (cf::ContextOf(st_.selectedChatArray[i]) == contextId) return static_cast<int64_t>(i);
  }
  return -1;
}

// The entry and its note in selectedChatJournal change in one write, so the journal cannot miss a
// rewritten row. An index outside the array, -1 included, changes nothing.
void ChatModel::transferReplaceShown(int64_t index, const ChatData& chat) {
  write([&](State& s) {
    if (index >= 0 && static_cast<size_t>(index) < s.selectedChatArray.size()) {
      s.selectedChatArray[static_cast<size_t>(index)] = chat;
      s.selectedChatJournal.rewrote(static_cast<size_t>(index));
    }
  });
}

// Takes a transfer off the list together with what hangs on it. The session and the context id are
// read from the entry first, because the erase at the end destroys it. An index outside the list
// is ignored.
void ChatModel::removeTransferAt(int64_t index) {
  if (index < 0 || static_cast<size_t>(index) >= st_.transferPicArray.size()) return;
  // The stall watch has to go with the transfer, or its timer would still be running for a picture
  // that has ended. For a session without a watch the call does nothing.
  if (const std::optional<uint64_t> session = cf::SessionOf(st_.transferPicArray[static_cast<size_t>(index)])) {
    dropPictureStall(*session);
  }
  if (const auto& id = st_.transferPicArray[static_cast<size_t>(index)].fileContextId) {
    // The id is added first and the oldest dropped after, so the list settles at kEndedTransfers
    // ids at most. transferEnded answers from it.
    endedTransfers_.push_back(static_cast<uint32_t>(*id));
    if (endedTransfers_.size() > kEndedTransfers) endedTransfers_.pop_front();
  }
  write([&](State& s) { s.transferPicArray.erase(s.transferPicArray.begin() + index); });
}

// Marks the message as finished: state 2 and "100" in strRemoteTime, the field that carries the
// percentage during the transfer.
void ChatModel::completeTransferMessage(ChatData& chat, bool shown) const {
  chat.nSendResult = 2;
  chat.strRemoteTime = std::string("100");
  // A shown entry keeps its own time. One built by Detached has none and takes the server's time,
  // which fileReceivedPicture then needs to choose the month folder.
  if (!shown) chat.strLocalTime = st_.imServerTime;
}

// Depends on the file's place and the message's state: the size is read from the stored picture,
// and a received picture that isn't in state 2 yet gets a fixed size instead. Call it after
// completeTransferMessage and after the file was moved.
void ChatModel::measurePicture(ChatData& chat) const {
  const ChatSize size = getPictureMessageSizeWithChatData(chat);
  chat.messageWidth = size.width;
  chat.messageHeight = size.height;
}

// The common end of a transfer. The change is applied to the shown entry when index is not -1, and
// otherwise to a message rebuilt from the transfer; the result is stored, and a shown entry is
// also put back and reported through shownChanged. The caller guarantees that at is a valid
// transfer index and that index is -1 or a loaded entry. The changed message is returned for the
// conversation list.
ChatData ChatModel::endTransfer(int64_t at, int64_t index, const std::function<void(ChatData&, bool shown)>& change,
                                const std::function<void(int64_t index, const ChatData&)>& shownChanged) {
  ChatData chat;
  if (index >= 0) {
    chat = st_.selectedChatArray[static_cast<size_t>(index)];
    change(chat, true);
    updateSendStateInOperation(chat);
    transferReplaceShown(index, chat);
    if (shownChanged) shownChanged(index, chat);
  } else {
    // Reads the transfer at this index, which is one reason why the removal waits until the end.
    chat = cf::Detached(st_.transferPicArray[static_cast<size_t>(at)]);
    change(chat, false);
    updatePictureChatStateInOperation(chat);
  }
  // Erasing shifts the later transfers down by one, so indexes the caller found before no longer
  // hold. Handlers copy the ChatFileData before they call here and go on with the copy.
  removeTransferAt(at);
  return chat;
}

// Knows the last kEndedTransfers removed ids; an older one reads as not ended. A picture that is
// sent again after a stall isn't recorded either, because its message is still under way.
bool ChatModel::transferEnded(uint32_t contextId) const {
  return std::find(endedTransfers_.begin(), endedTransfers_.end(), contextId) != endedTransfers_.end();
}

// Carries a transfer's outcome into the conversation list. A document also updates the line shown
// there, a picture just the state. Without a history model nothing happens.
void ChatModel::updateTransferConversation(const ChatFileData& file, const ChatData& chat, int32_t state) {
  std::shared_ptr<HistoryModel> history = historyModel();
  if (!history) return;
  HistoryData h;
  h.nSendResult = state;
  h.strPeerString = chat.strChatJid;
  if (file.isFile) {
    const std::string info = chat.strMsgInfo.value_or("");
    // A sent document's message holds the full local path, so the list gets its last component:
    // "/home/u/a.pdf" is listed as "a.pdf". A received one is listed as the message has it.
    h.strMsg = cf::Is(file.fileDirection, "Send") ? chatpictures::LastPathComponent(info) : info;
    history->updateChatFileHistory(std::move(h), false);
  } else {
    history->updateHistorySendState(std::move(h));
  }
}

// Moves a finished picture from the account's picture folder into its month and gives it the name
// the message uses. The source name may differ from that name. Failures, a missing folder among
// them, are logged and not reported to the caller.
void ChatModel::fileReceivedPicture(const std::string& sourceName, const ChatData& chat, bool isP2pChat) {
  const std::string account = OrbModel::getLoginUserNiid();
  const std::string folder = isP2pChat ? DataFolders::getP2pChatPicturesPathByAccount(account)
                                       : DataFolders::getChatroomPicturesPathByAccount(account);
  const std::string name = chat.strMsgInfo.value_or("");
  // The month comes from the message's own time. getPictureMessageSizeWithChatData derives it the
  // same way, so the picture is looked for where it was put; both need strLocalTime to be set
  // beforehand.
  const std::string month = TimeUtil::getYYYYMMDateTypeWithChatTime(chat.strLocalTime.value_or(""));
  std::string error;
  if (folder.empty()) {
    error = "no picture folder";
  } else if (chatpictures::MovePictureIntoMonth(folder, sourceName, month, name, &error)) {
    cf::logLine("movePicturePathByChatData:success");
    return;
  }
  cf::logLine(cf::format("movePicturePathByChatData:error: %s", error.c_str()));
}

// ---------------------------------------------------------------- sending

void ChatModel::sendPicturePath(std::string path, OptText name) {
  onQueue([path = std::move(path), name = std::move(name)](ChatModel& m) {
    cf::logLine("sendPicturePath");
    const bool forwarding = m.st_.isForwardMessage;
    // A forwarded picture keeps the given name, so "cat" becomes "cat.png"; a new one, or a
    // forward without a name, gets a fresh UUID.
    std::string fileName = (forwarding && name && !name->empty() ? *name : chatpictures::NewUuidText()) + ".png";
    // The name becomes part of a path in the picture folder, so a forwarded name that isn't
    // acceptable as a file name is replaced by a UUID.
    if (!chatpictures::IsAcceptablePictureName(fileName)) fileName = chatpictures::NewUuidText() + ".png";
    const std::string local = cf::LocalPathOf(path);
    // The picture is encoded and stored before a message goes out. If either step fails we return
    // here or below with nothing sent, so the peer gets no announcement of a picture that cannot
    // follow.
    std::optional<std::vector<uint8_t>> jpeg = m.pictureCodec().jpegDataOfFile(local);
    if (!jpeg || jpeg->empty()) {
      cf::logLine("sendPicturePath: the picture cannot be read or encoded, nothing sent");
      return;
    }
    const uint32_t contextId = OrbModel::getChatContextID(true);
    // A forward goes where the forward was aimed, which may be another kind of conversation than
    // the open one. Without a forward, chat type 1 means the peer and other values the room.
    const bool toPeer = forwarding ? m.st_.isP2pForward : m.st_.chatType == 1;
    const std::string account = OrbModel::getLoginUserNiid();
    const std::string month = TimeUtil::getYYYYMMDateTypeWithChatTime(m.st_.imServerTime.value_or(""));
    const std::string stored =
        toPeer ? DataFolders::saveP2pChatPictureData(*jpeg, fileName, account.c_str(), month)
               : DataFolders::saveChatroomPictureData(*jpeg, fileName, account.c_str(), month);
    if (stored.empty()) {
      cf::logLine(cf::format("sendPicturePath: the picture cannot be stored under account \"%s\", month \"%s\"; "
                             "nothing sent",
                             account.c_str(), month.c_str()));
      return;
    }
    CImCtrl* im = cf::imCtrl();
    if (toPeer) {
      // The message goes out under the same context id as the transfer request. That id is how
      // later transfer events find this message among the loaded entries, so the two must not be
      // given separate ids.
      m.sendP2pPictureMessage(cf::kPicturePlaceholder, fileName, kChatPictureIndex, contextId);
      TImFileShareReq_Api req;
      // Clearing the record first makes the fields not set below, and the rest of the text
      // buffers, go out as zeros.
      std::memset(static_cast<void*>(&req), 0, sizeof req);
      cf::copyField(req.achDestno, m.sendTargetJid());
      cf::copyField(req.achFilepath, stored);
      req.dwFiletype = cf::kFileTypePicture;
      // This is the size of the encoded JPEG data just stored, not that of the file the user
      // picked.
      req.dwFilesize = static_cast<uint32_t>(jpeg->size());
      req.dwContextid = contextId;
      req.bOverwrite = 1;
      if (im != nullptr) (void)im->ImSendFileReq(OrbModel::getImHandle(), &req);
    } else {
      m.sendMultiPictureMessage(cf::kPicturePlaceholder, fileName, kChatPictureIndex, contextId);
      TImGroupChatFileShareReq_Api req;
      std::memset(static_cast<void*>(&req), 0, sizeof req);
      cf::copyField(req.achFilepath, stored);
      // Without an open room the session id is 0. The room id is set separately, from
      // sendTargetRoomId.
      req.dwSessionid = m.st_.chatroomData ? m.st_.chatroomData->sessionId : 0;
      req.dwFiletype = cf::kFileTypePicture;
      req.dwFilesize = static_cast<uint32_t>(jpeg->size());
      req.dwContextid = contextId;
      cf::copyField(req.tRoomid, m.sendTargetRoomId());
      if (im != nullptr) (void)im->ImSendGroupChatFileReq(OrbModel::getImHandle(), &req);
    }
  });
}

// Builds on the plain text body and adds one picture. The index in the table belongs to the
// placeholder in the text, so a caller that changes one has to change the other.
TImChatContent ChatModel::chatBodyForPicture(const std::string& text, const std::string& pictureName,
                                             uint32_t pictureIndex) const {
  TImChatContent body = chatBodyForText(text);
  body.piccount = 1;
  body.picfileinfotable[0].index = pictureIndex;
  body.picfileinfotable[0].filename = pictureName;
  return body;
}

void ChatModel::sendP2pPictureMessage(std::string text, std::string pictureName, uint32_t pictureIndex,
                                      uint32_t messageId) {
  onQueue([text = std::move(text), pictureName = std::move(pictureName), pictureIndex, messageId](ChatModel& m) {
    m.sendP2pBody(m.chatBodyForPicture(text, pictureName, pictureIndex), messageId);
  });
}

void ChatModel::sendMultiPictureMessage(std::string text, std::string pictureName, uint32_t pictureIndex,
                                        uint32_t messageId) {
  onQueue([text = std::move(text), pictureName = std::move(pictureName), pictureIndex, messageId](ChatModel& m) {
    m.sendMultiBody(m.chatBodyForPicture(text, pictureName, pictureIndex), messageId);
  });
}

void ChatModel::sendFileArray(std::vector<ChatSendFile> files) {
  onQueue([files = std::move(files)](ChatModel& m) {
    // The list is cleared before the check, so an empty call leaves an empty list and not the
    // files of the previous one.
    m.write([&](State& s) { s.sendFileArray = std::vector<ChatSendFile>(); });
    if (files.empty()) return;
    m.write([&](State& s) { s.sendFileArray = files; });
    for (const ChatSendFile& f : files) m.sendFile(f);
  });
}

// Asks for a document's transfer and nothing more. In contrast to a picture, no message exists
// yet: imSendFileResponse creates the chat entry, the conversation entry and the transfer once the
// request was answered without an error.
void ChatModel::sendFile(ChatSendFile file) {
  onQueue([file = std::move(file)](ChatModel& m) {
    TImFileShareReq_Api req;
    std::memset(static_cast<void*>(&req), 0, sizeof req);
    const std::string dest = m.st_.p2pContactData && m.st_.p2pContactData->jid ? *m.st_.p2pContactData->jid : "";
    cf::copyField(req.achDestno, dest);
    cf::copyField(req.achFilepath, file.directory);
    req.dwFiletype = cf::kFileTypeDocument;
    req.dwFilesize = file.size;
    // A fresh id is drawn for each document, so files sent together stay apart in
    // receiveFileDictionary and among the shown entries.
    req.dwContextid = OrbModel::getChatContextID(true);
    req.bOverwrite = 0;
    if (CImCtrl* im = cf::imCtrl()) (void)im->ImSendFileReq(OrbModel::getImHandle(), &req);
  });
}

// The session of a sent document by its entry's context id (nothing: none).
std::optional<uint64_t> ChatModel::documentSession(uint32_t contextId) const {
  // imSendFileResponse fills this dictionary. An id that isn't in it was cancelled, refused,
  // finished or not a document we sent.
  auto it = st_.receiveFileDictionary.find(contextId);
  if (it == st_.receiveFileDictionary.end()) return std::nullopt;
  return it->second;
}

// Sends the cancel request and forgets the session, so a second cancel for the same message finds
// nothing and is just logged. The transfer itself stays listed until imCancelFileResponse or
// another closing event ends it.
void ChatModel::cancelSendFileWithFileContextId(uint32_t contextId) {
  onQueue([contextId](ChatModel& m) {
    const std::optional<uint64_t> session = m.documentSession(contextId);
    if (!session) {
      cf::logLine(cf::format("cancelSendFileWithFileContextId: no transfer for %u", contextId));
      return;
    }
    if (CImCtrl* im = cf::imCtrl()) (void)im->ImCancelFileReq(OrbModel::getImHandle(), *session);
    m.write([&](State& s) { s.receiveFileDictionary.erase(contextId); });
  });
}

// Answers for a transfer found by its message. The session was copied out of the dictionary, so it
// can still be used for the request after the entry is erased. Accepting leaves the entry in
// place, which keeps the document cancellable by its id.
void ChatModel::acceptReceiveFileWithIsAccept(bool accept, uint32_t contextId) {
  onQueue([accept, contextId](ChatModel& m) {
    const std::optional<uint64_t> session = m.documentSession(contextId);
    if (!session) {
      cf::logLine(cf::format("acceptReceiveFileWithIsAccept: no transfer for %u", contextId));
      return;
    }
    // Refusing drops the session and marks the document as refused, but leaves the transfer on the
    // list. Both changes sit in one write.
    if (!accept) {
      m.write([&](State& s) {
        s.receiveFileDictionary.erase(contextId);
        for (ChatFileData& f : s.transferPicArray) {
          if (cf::SessionOf(f) == *session) {
            if (f.isFile) f.fileRefused = true;
            break;
          }
        }
      });
    }
    if (CImCtrl* im = cf::imCtrl()) (void)im->ImAcceptFileReq(OrbModel::getImHandle(), *session, accept ? 1 : 0, 0, "");
  });
}

// Accepts the transfer and then forgets its session, so a second call for the same id is logged
// and does nothing. The window is refreshed in one-to-one chats.
void ChatModel::downloadPictureWithPictureContextID(uint32_t contextId) {
  onQueue([contextId](ChatModel& m) {
    const std::optional<uint64_t> session = m.documentSession(contextId);
    if (!session) {
      cf::logLine(cf::format("downloadPictureWithPictureContextID: no transfer for %u", contextId));
      return;
    }
    if (CImCtrl* im = cf::imCtrl()) (void)im->ImAcceptFileReq(OrbModel::getImHandle(), *session, 1, 0, "");
    m.write([&](State& s) { s.receiveFileDictionary.erase(contextId); });
    if (m.st_.chatType == 1) m.updateChatBlock_.raise();
  });
}

// ---------------------------------------------------------------- questions

bool ChatModel::chatHaveTransferFileMessage() const {
  // The questions in this section lock the state themselves, where the event handlers read st_
  // directly. Documents count here and pictures don't, and without a selected contact the answer
  // is no.
  std::lock_guard<std::mutex> guard(stateLock_);
  if (!st_.p2pContactData || !st_.p2pContactData->jid) return false;
  for (const ChatFileData& f : st_.transferPicArray) {
    if (f.isFile && cf::Is(f.fileStrJid, *st_.p2pContactData->jid)) return true;
  }
  return false;
}

// A sent document is listed under its full path, so the path must be given in full and equal it
// exactly; a bare file name doesn't match one.
bool ChatModel::judgeTheFileIsTransferWithFilePath(const std::string& path) const {
  std::lock_guard<std::mutex> guard(stateLock_);
  for (const ChatFileData& f : st_.transferPicArray) {
    if (f.isFile && cf::Is(f.fileName, path)) return true;
  }
  return false;
}

OptText ChatModel::getSendFileMessagePathWithfileNamePath(const std::string& path) const {
  // A path that mentions this folder gets no answer, and no search is made.
  if (path.find("P2pChatFiles") != std::string::npos) return std::nullopt;
  const std::string name = chatpictures::LastPathComponent(path);
  const std::string documents = ConfigFileController::documentDirectory();
  std::string error;
  // The search goes by the last component of the path, below the document directory. What it finds
  // is relative to that directory, so the directory is put back in front of it. An error is logged
  // and answered like a file that wasn't found.
  const std::optional<std::string> found = chatpictures::FindFileByName(documents, name, &error);
  if (!error.empty()) {
    cf::logLine(error);
    return std::nullopt;
  }
  if (!found) return std::nullopt;
  return documents + "/" + *found;
}

// ---------------------------------------------------------------- picture files and sizes

void ChatModel::movePicturePathByChatData(ChatData& chat, bool isP2pChat) {
  // Source and target name are the same here, so the picture changes its folder and keeps its
  // name.
  fileReceivedPicture(chat.strMsgInfo.value_or(""), chat, isP2pChat);
}

// Used when a room picture we sent has closed: the copy stored for sending is removed from the
// room folder. A failure is logged and has no other effect.
void ChatModel::removeChatroomPicturePathByChatData(const ChatData& chat) {
  const std::string folder = DataFolders::getChatroomPicturesPathByAccount(OrbModel::getLoginUserNiid());
  std::string error;
  if (folder.empty()) {
    error = "no picture folder";
  } else if (chatpictures::RemovePictureInFolder(folder, chat.strMsgInfo.value_or(""), &error)) {
    cf::logLine("removeChatroomPicturePathByChatData:success");
    return;
  }
  cf::logLine(cf::format("removeChatroomPicturePathByChatData:error: %s", error.c_str()));
}

ChatSize ChatModel::getPictureMessageSizeWithChatData(const ChatData& chat) const {
  // A received picture that isn't complete has no finished file to measure, so it gets a fixed
  // size of 70 by 72 until its state is 2.
  if (cf::Is(chat.strMsgDirection, "Receive") && chat.nSendResult.value_or(0) != 2) return ChatSize{70, 72};
  const std::string account = OrbModel::getLoginUserNiid();
  const std::string name = chat.strMsgInfo.value_or("");
  const std::string month = TimeUtil::getYYYYMMDateTypeWithChatTime(chat.strLocalTime.value_or(""));
  // The chat type decides which of the two picture folders is read. On the model queue it is taken
  // straight from the state, elsewhere through chatType().
  const std::optional<ImageBytes> bytes =
      (isOnModelQueue() ? st_.chatType : chatType()) == 1 ? DataFolders::readP2pChatPictureByName(name, account.c_str(), month)
                      : DataFolders::readChatroomPictureByName(name, account.c_str(), month);
  // A picture that cannot be read, or whose size isn't positive, gives a default ChatSize. The
  // check below also keeps the scaling from dividing by zero.
  if (!bytes) return {};
  const std::optional<ChatSize> size = pictureCodec().pictureSize(*bytes);
  if (!size || size->width <= 0 || size->height <= 0) return {};
  const double w = size->width, h = size->height;
  // Scaling keeps the proportions: 620 by 400 becomes 310 by 200, and 200 by 740 becomes 100 by
  // 370. The height is looked at when the width is at most 310. Smaller pictures are not enlarged.
  if (w > 310) return ChatSize{310, h * 310 / w};
  if (h > 370) return ChatSize{w * 370 / h, 370};
  return ChatSize{w, h};
}

// There is no plain byte form: 512 gives "0.50KB" and 1536 gives "1.50KB". The switch comes at
// 1048576, which gives "1.00MB".
std::string ChatModel::byteConversionMBKB(uint32_t bytes) {
  const float count = static_cast<float>(bytes);
  if (bytes < 0x100000u) return cf::format("%.2fKB", static_cast<double>(count * (1.0f / 1024.0f)));
  return cf::format("%.2fMB", static_cast<double>(count * (1.0f / 1048576.0f)));
}

// ---------------------------------------------------------------- offers and starts

void ChatModel::imFileShareOffer(const Note& note) {
  cf::logLine("imFileShareOffer");
  TImComm_Api comm;
  TImFileShareOfferInfo_Api offer;
  (void)chatinternal::readRecord(note, "TImComm_Api", &comm);
  (void)chatinternal::readRecord(note, "TImFileShareOfferInfo_Api", &offer);
  const uint64_t session = comm.qwParam;
  cf::logLine(cf::format("imFileShareOffer:tImComm.hFileSessionID=%llu", static_cast<unsigned long long>(session)));
  // An offer with bSender set is left alone: it gets neither an answer nor an entry.
  if (offer.bSender != 0) return;
  CImCtrl* im = cf::imCtrl();
  const uint32_t handle = OrbModel::getImHandle();
  // The 0 after the session declines the offer; takeAnnouncedPicture passes 1 there to accept.
  // Documents end here and leave no trace in the chat.
  if (offer.dwFiletype != cf::kFileTypePicture) {
    if (im != nullptr) (void)im->ImAcceptFileReq(handle, session, 0, 0, "");
    return;
  }
  const std::string peer = cf::fieldText(offer.achPeerno);
  const std::string name = cf::fieldText(offer.achFilename);
  // Exactly 16777216 bytes still pass. The check stands before the offer may be put on hold, so
  // takeWaitingOffer doesn't have to repeat it.
  if (offer.dwFilesize > cf::kMaxOfferedPictureBytes) {
    cf::logLine(cf::format("imFileShareOffer: a picture of %u bytes refused", offer.dwFilesize));
    if (im != nullptr) (void)im->ImAcceptFileReq(handle, session, 0, 0, "");
    return;
  }
  std::optional<ChatPictureAnnouncement> announced;
  write([&](State& s) {
    announced = chatpictures::TakeAnnouncement(s.receivePicContextIDDictionary, chatpictures::BareJid(peer), "", name);
  });
  if (!announced) {
    // The offer and the message that announces it travel apart, and the
    // offer may come first: it waits for its message.
    awaitAnnouncement(session, peer, name);
    return;
  }
  takeAnnouncedPicture(session, peer, name, *announced);
}

// Shared by an offer that finds its announcement at once and by one that had to wait. Its callers
// have checked the kind and size and have taken the announcement.
void ChatModel::takeAnnouncedPicture(uint64_t session, const std::string& peer, const std::string& name,
                                     const ChatPictureAnnouncement& announced) {
  CImCtrl* im = cf::imCtrl();
  const uint32_t handle = OrbModel::getImHandle();
  // Without the account's picture folder there is nowhere to keep the picture:
  // decline it rather than let it land in the working directory.
  const std::string folder = DataFolders::getP2pChatPicturesPathByAccount(OrbModel::getLoginUserNiid());
  if (folder.empty()) {
    cf::logLine("imFileShareOffer: no picture folder for this account, the picture is declined");
    if (im != nullptr) (void)im->ImAcceptFileReq(handle, session, 0, 0, "");
    return;
  }
  ChatFileData entry;
  // The session is kept as decimal text, the form SessionOf reads back when later events look for
  // this transfer.
  entry.fileMsgId = cf::format("%llu", static_cast<unsigned long long>(session));
  // The conversation's key: the peer's JID without the device's resource.
  entry.fileStrJid = peer.substr(0, peer.find('/'));
  entry.fileName = takePictureLocalName(announced.contextId, name);
  entry.fileContextId = announced.contextId;
  entry.fileDirection = std::string("Receive");
  // The entry is listed before the acceptance goes out, so that the answer and the progress events
  // for this session find it.
  write([&](State& s) { s.transferPicArray.push_back(entry); });
  // The save folder is set before the offer is accepted, so it is in force when the data starts to
  // arrive.
  if (im != nullptr) {
    (void)im->ImSetFileSavePathReq(handle, folder.c_str());
    (void)im->ImAcceptFileReq(handle, session, 1, 0, "");
  }
}

// ---- a picture offered before its message

void ChatModel::awaitAnnouncement(uint64_t session, const std::string& peer, const std::string& name) {
  cf::logLine(cf::format("imFileShareOffer: the picture %s of %s is not announced yet: it waits for its message",
                         name.c_str(), peer.c_str()));
  // The list is bounded. New offers are appended, so the front is the one that has waited longest,
  // and it is declined to make room.
  if (unannouncedOffers_.size() >= kUnannouncedOffers) declineUnannounced(unannouncedOffers_.front().session);
  UnannouncedOffer waiting;
  waiting.session = session;
  waiting.peer = peer;
  waiting.name = name;
  // The timer holds a weak pointer, so a waiting offer doesn't keep the chat model alive. When it
  // fires, the work is handed to the model queue, where the list is used.
  std::weak_ptr<ChatModel> weak = weakChat();
  waiting.timer = MainTimer::once(Clock::Ms(kUnannouncedOfferMs), [weak, session] {
    if (auto self = weak.lock()) self->onQueue([session](ChatModel& m) { m.declineUnannounced(session); });
  });
  unannouncedOffers_.push_back(std::move(waiting));
}

// The session is taken by value because awaitAnnouncement passes a field of the very element
// erased here.
void ChatModel::declineUnannounced(uint64_t session) {
  auto it = std::find_if(unannouncedOffers_.begin(), unannouncedOffers_.end(),
                         [session](const UnannouncedOffer& o) { return o.session == session; });
  // The timer may already have queued this call when the message arrived and took the offer. It
  // then finds nothing, and the accepted picture isn't declined afterwards.
  if (it == unannouncedOffers_.end()) return;
  cf::logLine(cf::format("imFileShareOffer: no message announced the picture %s of %s: it is declined",
                         it->name.c_str(), it->peer.c_str()));
  if (it->timer) it->timer->cancel();
  unannouncedOffers_.erase(it);
  if (CImCtrl* im = cf::imCtrl()) (void)im->ImAcceptFileReq(OrbModel::getImHandle(), session, 0, 0, "");
}

// The counterpart of awaitAnnouncement, called when a one-to-one announcement has just been filed.
// The sender is a bare JID, so the offer's peer is reduced to one for the comparison; the name
// must be the one that was sent.
void ChatModel::takeWaitingOffer(const std::string& sender, const std::string& name) {
  auto it = std::find_if(unannouncedOffers_.begin(), unannouncedOffers_.end(), [&](const UnannouncedOffer& o) {
    return chatpictures::BareJid(o.peer) == sender && o.name == name;
  });
  if (it == unannouncedOffers_.end()) return;
  // The erase below invalidates the iterator, so the offer is copied while it is still there.
  const UnannouncedOffer offer = *it;
  if (it->timer) it->timer->cancel();
  unannouncedOffers_.erase(it);
  std::optional<ChatPictureAnnouncement> announced;
  write([&](State& s) {
    announced = chatpictures::TakeAnnouncement(s.receivePicContextIDDictionary, sender, "", name);
  });
  if (announced) takeAnnouncedPicture(offer.session, offer.peer, offer.name, *announced);
}

void ChatModel::imFileShareStart(const Note& note) {
  cf::logLine("imFileShareStart");
  TImComm_Api comm;
  (void)chatinternal::readRecord(note, "TImComm_Api", &comm);
  cf::logLine(cf::format("imFileShareStart:tImComm.hFileSessionID=%llu", static_cast<unsigned long long>(comm.qwParam)));
  // Asks for documents alone; the start of a picture changes nothing here.
  const int64_t at = transferIndexBySession(comm.qwParam, true);
  if (at < 0) return;
  // imFileShareCancel looks at this flag later to tell a document cancelled before its start (13)
  // from one cancelled during the transfer (14).
  write([&](State& s) { s.transferPicArray[static_cast<size_t>(at)].fileStart = true; });
  const ChatFileData file = st_.transferPicArray[static_cast<size_t>(at)];
  if (!transferOnScreen(file)) return;
  const int64_t index = transferShownIndex(cf::ContextOf(file));
  if (index < 0) return;
  ChatData chat = st_.selectedChatArray[static_cast<size_t>(index)];
  // State 1 means the transfer is running. During it strRemoteTime holds the percentage and
  // strName the rate, and both start at zero. This touches the loaded entry; the stored one
  // follows with the next answer or progress event.
  chat.nSendResult = 1;
  chat.strRemoteTime = std::string("0");
  chat.strName = std::string("0.0");
  transferReplaceShown(index, chat);
  updatePictureProgressBlock_.raise(index, chat);
}

// ---------------------------------------------------------------- one-to-one transfer events

void ChatModel::imSendFileResponse(const Note& note) {
  cf::logLine("imSendFileResponse");
  TImComm_Api comm;
  (void)chatinternal::readRecord(note, "TImComm_Api", &comm);
  const uint64_t session = comm.qwParam;
  cf::logLine(cf::format("imSendFileResponse:tImComm.hFileSessionID=%llu", static_cast<unsigned long long>(session)));
  // A failed request leaves no transfer behind and ends here.
  if (comm.dwErrID != 0) {
    cf::logLine(cf::format("imSendFileResponse:fail=%d", static_cast<int>(comm.dwErrID)));
    return;
  }
  cf::logLine("imSendFileResponse:success");
  TImFileShareReq_Api req;
  std::memset(static_cast<void*>(&req), 0, sizeof req);
  // If the notification carries no request record, the answer is treated as that of a document.
  req.dwFiletype = cf::kFileTypeDocument;
  cf::ReadPreset(note, "TImFileShareReq_Api", &req);
  const std::string dest = cf::fieldText(req.achDestno);
  const std::string path = cf::fieldText(req.achFilepath);
  if (req.dwFiletype == cf::kFileTypeDocument) {
    ChatData chat;
    chat.strChatJid = dest;
    chat.strSourceJid = OrbModel::getLoginUserJid();
    chat.strMsgDirection = std::string("Send");
    chat.strMsgInfo = path;
    chat.nContextID = req.dwContextid;
    chat.strLocalTime = st_.imServerTime;
    chat.strType = std::string("File");
    chat.strGroupId = byteConversionMBKB(req.dwFilesize);
    chat.nSendResult = 11;
    // This entry is what lets the user cancel the document by its message from now on.
    write([&](State& s) { s.receiveFileDictionary[req.dwContextid] = session; });
    // The entry joins the window only while its peer's chat is open; it is
    // stored and listed all the same.
    const std::shared_ptr<const ContactData> peer = st_.p2pContactData;
    if (st_.chatType == 1 && peer && cf::Is(peer->jid, dest)) appendToOpenChat(chat);
    saveChatInOperation(chat);
    if (std::shared_ptr<HistoryModel> history = historyModel()) {
      HistoryData h;
      // Portrait, number and name are known for the selected contact alone. If the user has moved
      // on to another chat they stay unset, so that the wrong person's data isn't listed under
      // this JID.
      if (peer && cf::Is(peer->jid, dest)) {
        h.portrait = peer->portrait64;
        h.strPeerE164 = peer->e164;
        h.strName = peer->sort;
        h.strSendName = peer->sort;
      }
      h.strPeerString = dest;
      h.strTime = st_.imServerTime;
      h.strType = std::string("P2PChat");
      h.messageType = 2;
      h.strMsg = chatpictures::LastPathComponent(path);
      h.nUnread = 0;
      history->saveHistory(std::move(h));
    }
  }
  // Documents and pictures both get a transfer entry. For a picture that is all that is added here
  // besides its stall watch, since its message went out with the request.
  ChatFileData entry;
  entry.fileMsgId = cf::format("%llu", static_cast<unsigned long long>(session));
  entry.fileStrJid = dest;
  entry.fileContextId = req.dwContextid;
  entry.fileDirection = std::string("Send");
  entry.isFile = req.dwFiletype == cf::kFileTypeDocument;
  // The name must be what the message holds, because Detached copies it into strMsgInfo: the full
  // path for a document, the bare file name for a picture.
  if (entry.isFile) {
    entry.fileName = path;
  } else if (req.dwFiletype == cf::kFileTypePicture) {
    entry.fileName = chatpictures::LastPathComponent(path);
  } else {
    entry.fileName = std::string();
  }
  write([&](State& s) { s.transferPicArray.push_back(std::move(entry)); });
  if (req.dwFiletype == cf::kFileTypePicture) {
    PictureStall stall;
    stall.destination = dest;
    stall.path = path;
    stall.size = req.dwFilesize;
    stall.contextId = req.dwContextid;
    // Attempts are counted by context id, since a repeated picture gets a new session while its
    // message stays the same. The count is taken out once used; without one the attempt keeps its
    // initial value.
    if (auto retry = pictureRetries_.find(req.dwContextid); retry != pictureRetries_.end()) {
      stall.attempt = retry->second;
      pictureRetries_.erase(retry);
    }
    // Should the session already have a watch, its timer is cancelled before the record is
    // replaced.
    dropPictureStall(session);
    pictureStalls_[session] = std::move(stall);
    armPictureStall(session);
  }
}

// ---- a sent picture's stalled transfer

void ChatModel::armPictureStall(uint64_t session) {
  // Starts or restarts the watch on a sent one-to-one picture. Progress events call this for
  // documents and received pictures too; these have no record here, so the call returns at once.
  auto it = pictureStalls_.find(session);
  if (it == pictureStalls_.end()) return;
  if (it->second.timer) it->second.timer->cancel();
  // Cancelling a timer doesn't recall a call it has already put on the queue. If a watch with
  // generation 4 is restarted as 5, a late call still carrying 4 is recognised in pictureStalled
  // and ignored.
  const uint64_t generation = ++pictureStallGeneration_;
  it->second.generation = generation;
  std::weak_ptr<ChatModel> weak = weakChat();
  it->second.timer = MainTimer::once(Clock::Ms(kPictureStallMs), [weak, session, generation] {
    if (auto self = weak.lock()) {
      self->onQueue([session, generation](ChatModel& m) { m.pictureStalled(session, generation); });
    }
  });
}

void ChatModel::dropPictureStall(uint64_t session) {
  auto it = pictureStalls_.find(session);
  if (it == pictureStalls_.end()) return;
  if (it->second.timer) it->second.timer->cancel();
  pictureStalls_.erase(it);
}

void ChatModel::pictureStalled(uint64_t session, uint64_t generation) {
  auto it = pictureStalls_.find(session);
  if (it == pictureStalls_.end() || it->second.generation != generation) return;
  // A copy, because the record is erased before its path, size and destination go into the new
  // request.
  const PictureStall stall = it->second;
  const int64_t at = transferIndexBySession(session, false);
  // The transfer has ended in the meantime, so there is nothing to cancel or repeat and just the
  // watch is cleared.
  if (at < 0) {
    dropPictureStall(session);
    return;
  }
  cf::logLine(cf::format("imFileShare: the picture of %u made no progress in %lld ms (attempt %d)", stall.contextId,
                         static_cast<long long>(kPictureStallMs), stall.attempt));
  CImCtrl* im = cf::imCtrl();
  if (im != nullptr) (void)im->ImCancelFileReq(OrbModel::getImHandle(), session);
  if (stall.attempt < kPictureSendAttempts && im != nullptr) {
    // Sent once more: the message stays on its way; the new request's answer
    // opens the next attempt's entry.
    dropPictureStall(session);
    // Erased directly and not through removeTransferAt, which would record the context id as ended
    // although the message is about to be sent again. Late events of the old session find no entry
    // from here on and are ignored.
    write([&](State& s) { s.transferPicArray.erase(s.transferPicArray.begin() + at); });
    if (pictureRetries_.size() >= kEndedTransfers) pictureRetries_.erase(pictureRetries_.begin());
    // Stored before the request goes out, so that its answer finds the new count: after attempt 1
    // fails, 2 waits here for imSendFileResponse.
    pictureRetries_[stall.contextId] = stall.attempt + 1;
    TImFileShareReq_Api req;
    std::memset(static_cast<void*>(&req), 0, sizeof req);
    cf::copyField(req.achDestno, stall.destination);
    cf::copyField(req.achFilepath, stall.path);
    req.dwFiletype = cf::kFileTypePicture;
    req.dwFilesize = stall.size;
    req.dwContextid = stall.contextId;
    req.bOverwrite = 1;
    (void)im->ImSendFileReq(OrbModel::getImHandle(), &req);
    return;
  }
  // The attempts are used up, or there is no IM control to send with. Error 0 makes this an
  // ordinary failure with state 3, and the removal inside also drops the watch.
  failTransferAt(at, 0);
}

void ChatModel::imAcceptFileResponse(const Note& note) {
  cf::logLine("imAcceptFileResponse");
  TImComm_Api comm;
  TImAcceptFile_Api accept;
  (void)chatinternal::readRecord(note, "TImComm_Api", &comm);
  cf::logLine(cf::format("imAcceptFileResponse:tImComm.hFileSessionID=%llu",
                     static_cast<unsigned long long>(comm.qwParam)));
  std::memset(static_cast<void*>(&accept), 0, sizeof accept);
  cf::ReadPreset(note, "TImAcceptFile_Api", &accept);
  // A failed answer, a refusal or a missing accept record changes nothing: the record was zeroed,
  // so its absence reads as bRecv 0.
  if (comm.dwErrID != 0 || accept.bRecv == 0) return;
  const int64_t at = transferIndexBySession(comm.qwParam, false);
  if (at < 0) return;
  const ChatFileData file = st_.transferPicArray[static_cast<size_t>(at)];
  if (transferOnScreen(file)) {
    const int64_t index = transferShownIndex(cf::ContextOf(file));
    if (index < 0) return;
    ChatData chat = st_.selectedChatArray[static_cast<size_t>(index)];
    // The answer may come after the transfer has finished. A message in state 2 must not fall back
    // to a running transfer at 0 percent.
    if (chat.nSendResult.value_or(0) == 2) return;
    chat.nSendResult = 1;
    chat.strRemoteTime = std::string("0");
    updatePictureChatStateInOperation(chat);
    transferReplaceShown(index, chat);
    updatePictureProgressBlock_.raise(index, chat);
    return;
  }
  // The chat isn't on screen, so the change goes to the stored entry alone, through a message
  // rebuilt from the transfer.
  ChatData chat = cf::Detached(file);
  chat.nSendResult = 1;
  chat.strRemoteTime = std::string("0");
  updatePictureChatStateInOperation(chat);
}

void ChatModel::imFileShareProgress(const Note& note) {
  cf::logLine("imFileShareProgress");
  TImComm_Api comm;
  TImFileShareProgress_Api progress;
  (void)chatinternal::readRecord(note, "TImComm_Api", &comm);
  cf::logLine(cf::format("imFileShareProgress:tImComm.hFileSessionID=%llu",
                     static_cast<unsigned long long>(comm.qwParam)));
  const int64_t at = transferIndexBySession(comm.qwParam, false);
  if (at < 0) return;
  std::memset(static_cast<void*>(&progress), 0, sizeof progress);
  cf::ReadPreset(note, "TImFileShareProgress_Api", &progress);
  const std::string percent = cf::format("%u", progress.dwPercent);
  // The rate is divided by 1024 and shown with one decimal: 1536 becomes "1.5".
  const float kb = static_cast<float>(progress.dwTrasferrate) / 1024.0f;
  const std::string rate = cf::format("%.1f", static_cast<double>(kb));
  const ChatFileData file = st_.transferPicArray[static_cast<size_t>(at)];
  armPictureStall(comm.qwParam);  // it moves: the stall's watch starts again
  if (transferOnScreen(file)) {
    const int64_t index = transferShownIndex(cf::ContextOf(file));
    if (index < 0) return;
    ChatData chat = st_.selectedChatArray[static_cast<size_t>(index)];
    chat.nSendResult = 1;
    chat.strRemoteTime = percent;
    chat.strName = rate;
    updatePictureChatStateInOperation(chat);
    transferReplaceShown(index, chat);
    updatePictureProgressBlock_.raise(index, chat);
    return;
  }
  ChatData chat = cf::Detached(file);
  chat.nSendResult = 1;
  chat.strRemoteTime = percent;
  chat.strName = rate;
  updatePictureChatStateInOperation(chat);
}

// Ends a one-to-one transfer as successful: the session is forgotten, a received picture is filed
// under its month, the message is marked as done and the conversation list is told.
void ChatModel::imFileShareComplete(const Note& note) {
  cf::logLine("imFileShareComplete");
  TImComm_Api comm;
  (void)chatinternal::readRecord(note, "TImComm_Api", &comm);
  cf::logLine(cf::format("imFileShareComplete:tImComm.hFileSessionID=%llu",
                     static_cast<unsigned long long>(comm.qwParam)));
  const int64_t at = transferIndexBySession(comm.qwParam, false);
  if (at < 0) return;
  const ChatFileData file = st_.transferPicArray[static_cast<size_t>(at)];
  const uint32_t contextId = cf::ContextOf(file);
  write([&](State& s) { s.receiveFileDictionary.erase(contextId); });
  // What isn't marked "Send" counts as received. Documents and sent pictures are left where they
  // lie.
  const bool receivedPicture = !file.isFile && !cf::Is(file.fileDirection, "Send");
  // The file as the transfer left it: under the name the path ends in when
  // that is one safe component, else nothing is moved.
  std::string source = chatpictures::LastPathComponent(cf::FileSharePath(note));
  // Without a usable path in the notification, the name the transfer was listed under serves
  // instead.
  if (source.empty()) source = file.fileName.value_or("");
  // Checked because the name is joined to the picture folder. If it fails, the move is skipped,
  // but the message is still marked as complete.
  const bool sourceOk = chatpictures::IsAcceptablePictureName(source);
  auto fileIt = [&](const ChatData& chat) {
    if (!receivedPicture) return;
    if (!sourceOk) {
      cf::logLine("movePicturePathByChatData:error: the received file's name is not a safe file name");
      return;
    }
    fileReceivedPicture(source, chat, true);
  };
  const int64_t index = transferOnScreen(file) ? transferShownIndex(contextId) : -1;
  // Not shown, or shown but not loaded: the stored entry takes the state,
  // so the next page shows it finished.
  const ChatData chat = endTransfer(
      at, index,
      [&](ChatData& c, bool shown) {
        // The order of these three steps matters. The first sets state 2 and, for an entry not
        // shown, the time that picks the month folder; the second moves the file there; the third
        // reads it from there. Measured earlier, the picture would be sought before it is in
        // place, or get the fixed size of an unfinished one.
        completeTransferMessage(c, shown);
        fileIt(c);
        if (shown && receivedPicture) measurePicture(c);
      },
      [&](int64_t, const ChatData&) {
        if (st_.p2pContactData) updateChatBlock_.raise();
      });
  updateTransferConversation(file, chat, 2);
}

void ChatModel::imFileShareCancel(const Note& note) {
  cf::logLine("imFileShareCancel");
  TImComm_Api comm;
  (void)chatinternal::readRecord(note, "TImComm_Api", &comm);
  cf::logLine(cf::format("imFileShareCancel:tImComm.hFileSessionID=%llu", static_cast<unsigned long long>(comm.qwParam)));
  const int64_t at = transferIndexBySession(comm.qwParam, false);
  if (at < 0) return;
  const ChatFileData file = st_.transferPicArray[static_cast<size_t>(at)];
  const uint32_t contextId = cf::ContextOf(file);
  write([&](State& s) { s.receiveFileDictionary.erase(contextId); });
  int32_t code = 3;
  // A document cancelled while the network is up gets 14 if it had started and 13 if not.
  // Pictures, and documents cancelled without a network, get 3.
  if (file.isFile && NetworkStatesUtil::isEnableNetwork()) code = file.fileStart ? 14 : 13;
  const int32_t state = file.isFile ? code : 3;
  // The conversation list has its own codes: 3 for something we sent, 10 for something we were
  // receiving.
  const int32_t listState = cf::Is(file.fileDirection, "Send") ? 3 : 10;
  const int64_t index = transferOnScreen(file) ? transferShownIndex(contextId) : -1;
  const ChatData chat = endTransfer(
      at, index, [&](ChatData& c, bool) { c.nSendResult = state; },
      [&](int64_t shownAt, const ChatData& c) {
        if (!st_.p2pContactData) return;
        // A document's change is reported with its row, while a picture causes a refresh of the
        // chat.
        if (file.isFile) {
          updatePictureProgressBlock_.raise(shownAt, c);
        } else {
          updateChatBlock_.raise();
        }
      });
  updateTransferConversation(file, chat, listState);
}

void ChatModel::imFileShareFailure(const Note& note) {
  cf::logLine("imFileShareFailure");
  TImComm_Api comm;
  (void)chatinternal::readRecord(note, "TImComm_Api", &comm);
  cf::logLine(cf::format("imFileShareFailure faile id %d", static_cast<int>(comm.dwErrID)));
  const int64_t at = transferIndexBySession(comm.qwParam, false);
  if (at < 0) return;
  failTransferAt(at, comm.dwErrID);
}

// Used for failures reported by the transfer and for a sent picture that has stalled for good. The
// index must be valid, and it no longer holds afterwards because the transfer is removed.
void ChatModel::failTransferAt(int64_t at, uint32_t errId) {
  const ChatFileData file = st_.transferPicArray[static_cast<size_t>(at)];
  const uint32_t contextId = cf::ContextOf(file);
  const bool sent = cf::Is(file.fileDirection, "Send");
  const int32_t listState = sent ? 3 : 10;
  const int64_t index = transferOnScreen(file) ? transferShownIndex(contextId) : -1;
  // Error 1015 on a received transfer whose message is loaded gives state 15; other failures give
  // 3. With error 1011 the entry is still changed and stored, but the window isn't asked to
  // refresh.
  const ChatData chat = endTransfer(
      at, index, [&](ChatData& c, bool shown) { c.nSendResult = shown && errId == 1015 && !sent ? 15 : 3; },
      [&](int64_t, const ChatData&) {
        if (errId != 1011 && st_.p2pContactData) updateChatBlock_.raise();
      });
  updateTransferConversation(file, chat, listState);
}

void ChatModel::imCancelFileResponse(const Note& note) {
  cf::logLine("imCancelFileResponse");
  TImComm_Api comm;
  (void)chatinternal::readRecord(note, "TImComm_Api", &comm);
  cf::logLine(cf::format("imCancelFileResponse:tImComm.hFileSessionID=%llu",
                     static_cast<unsigned long long>(comm.qwParam)));
  if (comm.dwErrID != 0) return;
  // A stalled picture's cancel is answered here as well. By then pictureStalled has removed the
  // transfer, so nothing is found and its message keeps its state.
  const int64_t at = transferIndexBySession(comm.qwParam, false);
  if (at < 0) return;
  const ChatFileData file = st_.transferPicArray[static_cast<size_t>(at)];
  const int64_t index = transferOnScreen(file) ? transferShownIndex(cf::ContextOf(file)) : -1;
  // A transfer we cancelled ourselves goes back to state 0 at "0" percent, and the conversation
  // list gets 0 too, unlike a cancel event, which leaves codes such as 3 or 10.
  const ChatData chat = endTransfer(
      at, index,
      [](ChatData& c, bool) {
        c.nSendResult = 0;
        c.strRemoteTime = std::string("0");
      },
      [&](int64_t shownAt, const ChatData& c) {
        if (st_.p2pContactData) updatePictureProgressBlock_.raise(shownAt, c);
      });
  updateTransferConversation(file, chat, 0);
}

// ---------------------------------------------------------------- room pictures

void ChatModel::imSendGroupChatFileResponse(const Note& note) {
  cf::logLine("imSendGroupFileResponse");
  TImComm_Api comm;
  (void)chatinternal::readRecord(note, "TImComm_Api", &comm);
  TImGroupChatFileShareReq_Api req;
  std::memset(static_cast<void*>(&req), 0, sizeof req);
  req.dwFiletype = cf::kFileTypeDocument;
  cf::ReadPreset(note, "TImGroupChatFileShareReq_Api", &req);
  const std::string roomId = cf::fieldText(req.tRoomid);
  const std::string name = chatpictures::LastPathComponent(cf::fieldText(req.achFilepath));
  if (comm.dwErrID == 0) {
    cf::logLine("imSendGroupFileResponse:success");
    ChatFileData entry;
    // The id is kept as the text the answer gives, and the room events look the picture up by that
    // text through transferIndexByPictureId.
    entry.fileMsgId = cf::fieldText(req.achPicsessionid);
    entry.fileStrJid = roomId;
    entry.fileName = name;
    entry.fileContextId = req.dwContextid;
    entry.fileDirection = std::string("Send");
    write([&](State& s) { s.transferPicArray.push_back(std::move(entry)); });
    return;
  }
  cf::logLine(cf::format("imSendGroupFileResponse:fail=%d", static_cast<int>(comm.dwErrID)));
  // The room need not be in front for this; it is enough that it is the open one, so the loaded
  // entry doesn't keep a stale state.
  const bool open = st_.chatroomData && cf::Is(st_.chatroomData->roomId, roomId);
  const int64_t index = open ? transferShownIndex(req.dwContextid) : -1;
  if (index >= 0) {
    ChatData chat = st_.selectedChatArray[static_cast<size_t>(index)];
    chat.nSendResult = 3;
    transferReplaceShown(index, chat);
    updateChatBlock_.raise();
    updateSendStateInOperation(chat);
  } else {
    // The stored entry is found by its picture's name.
    ChatData chat;
    chat.strChatJid = roomId;
    chat.strMsgInfo = name;
    chat.strLocalTime = st_.imServerTime;
    chat.strType = std::string("Picture");
    chat.nContextID = req.dwContextid;
    chat.nSendResult = 3;
    updatePictureChatStateInOperation(chat);
  }
  // The room's line in the conversation list is marked as failed in both cases, whether the
  // message is loaded or not.
  if (std::shared_ptr<HistoryModel> history = historyModel()) {
    HistoryData h;
    h.nSendResult = 3;
    h.strPeerString = roomId;
    history->updateHistorySendState(std::move(h));
  }
}

// Begins a room picture: it is listed when the same sender announced that name in that room, and
// the data and closing events then find it by its id.
void ChatModel::imChatroomPictureOpen(const Note& note) {
  cf::logLine("imChatroomPictureOpen");
  TImComm_Api comm;
  TMultiChatPicId_Api pic;
  (void)chatinternal::readRecord(note, "TImComm_Api", &comm);
  if (!chatinternal::readRecord(note, "TMultiChatPicId_Api", &pic)) return;
  const std::string sender = chatpictures::BareJid(cf::fieldText(pic.achNo));
  // The room's events also cover pictures we sent ourselves. Those are listed by
  // imSendGroupChatFileResponse, and a second entry here would show them as received.
  if (sender.empty() || sender == chatpictures::BareJid(OrbModel::getLoginUserJid())) return;
  const std::string name = cf::fieldText(comm.achParam);
  const std::string roomId = cf::fieldText(pic.tRoomid);
  std::optional<ChatPictureAnnouncement> announced;
  write([&](State& s) {
    announced = chatpictures::TakeAnnouncement(s.receivePicContextIDDictionary, roomId, sender, name);
  });
  // A room picture without an announcement is dropped at once; the waiting list serves one-to-one
  // offers.
  if (!announced) return;
  ChatFileData entry;
  entry.fileMsgId = cf::fieldText(pic.achSid);
  entry.fileStrJid = roomId;
  entry.fileName = takePictureLocalName(announced->contextId, name);
  entry.fileContextId = announced->contextId;
  entry.fileDirection = std::string("Receive");
  write([&](State& s) { s.transferPicArray.push_back(std::move(entry)); });
}

// Passes on a room picture's percentage, which arrives in dwParam.
void ChatModel::imChatroomPictureData(const Note& note) {
  cf::logLine("imChatroomPictureData");
  TImComm_Api comm;
  TMultiChatPicId_Api pic;
  (void)chatinternal::readRecord(note, "TImComm_Api", &comm);
  if (!chatinternal::readRecord(note, "TMultiChatPicId_Api", &pic)) return;
  const int64_t at = transferIndexByPictureId(cf::fieldText(pic.achSid));
  if (at < 0) return;
  const ChatFileData file = st_.transferPicArray[static_cast<size_t>(at)];
  if (roomTransferInView(file)) {
    const int64_t index = transferShownIndex(cf::ContextOf(file));
    if (index < 0) return;
    ChatData chat = st_.selectedChatArray[static_cast<size_t>(index)];
    chat.nSendResult = 1;
    chat.strRemoteTime = cf::format("%d", static_cast<int>(comm.dwParam));
    // A shown entry is updated in the window alone, in contrast to imFileShareProgress, which
    // stores each step as well. The stored entry gets its final state when the transfer ends.
    transferReplaceShown(index, chat);
    updatePictureProgressBlock_.raise(index, chat);
    return;
  }
  ChatData chat = cf::Detached(file);
  chat.strRemoteTime = cf::format("%u", comm.dwParam);
  chat.nSendResult = 1;
  updatePictureChatStateInOperation(chat);
}

// Ends a room picture as successful. It follows imFileShareComplete, with two differences: the
// picture is found by its text id, and the copy of a sent picture is removed from the folder where
// a received one is moved into its month.
void ChatModel::imChatroomPictureClose(const Note& note) {
  cf::logLine("imChatroomPictureClose");
  TImComm_Api comm;
  TImChatroomPicture_Api pic;
  (void)chatinternal::readRecord(note, "TImComm_Api", &comm);
  if (!chatinternal::readRecord(note, "TImChatroomPicture_Api", &pic)) return;
  const int64_t at = transferIndexByPictureId(cf::fieldText(pic.tPicId.achSid));
  if (at < 0) return;
  const ChatFileData file = st_.transferPicArray[static_cast<size_t>(at)];
  const bool received = !cf::Is(file.fileDirection, "Send");
  // A received picture lies in the room pictures folder under the name its
  // path ends in (the transfer may have changed it to keep an older file).
  std::string source = chatpictures::LastPathComponent(cf::fieldText(pic.achText));
  if (source.empty()) source = file.fileName.value_or("");
  auto fileIt = [&](const ChatData& chat) {
    if (!received) {
      removeChatroomPicturePathByChatData(chat);
    } else if (!chatpictures::IsAcceptablePictureName(source)) {
      cf::logLine("movePicturePathByChatData:error: the received file's name is not a safe file name");
    } else {
      fileReceivedPicture(source, chat, false);
    }
  };
  auto tellHistory = [&](const ChatData& chat) {
    if (std::shared_ptr<HistoryModel> history = historyModel()) {
      HistoryData h;
      h.nSendResult = 2;
      h.strPeerString = chat.strChatJid;
      history->updateHistorySendState(std::move(h));
    }
  };
  const int64_t index = roomTransferInView(file) ? transferShownIndex(cf::ContextOf(file)) : -1;
  const ChatData chat = endTransfer(
      at, index,
      [&](ChatData& c, bool shown) {
        // As with one-to-one pictures, the state and time come first, then the move into the month
        // folder, then the measuring, since each step relies on the one before.
        completeTransferMessage(c, shown);
        fileIt(c);
        if (shown && received) measurePicture(c);
      },
      [&](int64_t, const ChatData&) {
        if (st_.chatroomData) updateChatBlock_.raise();
      });
  tellHistory(chat);
}

void ChatModel::imChatroomPictureFail(const Note& note) {
  cf::logLine("imChatroomPictureFail");
  TImComm_Api comm;
  TMultiChatPicId_Api pic;
  (void)chatinternal::readRecord(note, "TImComm_Api", &comm);
  if (!chatinternal::readRecord(note, "TMultiChatPicId_Api", &pic)) return;
  const int64_t at = transferIndexByPictureId(cf::fieldText(pic.achSid));
  if (at < 0) return;
  const ChatFileData file = st_.transferPicArray[static_cast<size_t>(at)];
  // These codes go to the conversation list. The message itself gets 3 in either direction.
  const int32_t listState = cf::Is(file.fileDirection, "Send") ? 3 : 10;
  // Asks whether the room is open and not whether it is in front, so the loaded entry shows the
  // failure when the user comes back to the window.
  const int64_t index = roomTransferOpen(file) ? transferShownIndex(cf::ContextOf(file)) : -1;
  const ChatData chat = endTransfer(
      at, index, [](ChatData& c, bool) { c.nSendResult = 3; },
      [&](int64_t, const ChatData&) {
        if (st_.chatroomData) updateChatBlock_.raise();
      });
  if (std::shared_ptr<HistoryModel> history = historyModel()) {
    HistoryData h;
    h.nSendResult = listState;
    h.strPeerString = chat.strChatJid;
    history->updateHistorySendState(std::move(h));
  }
}

// ---------------------------------------------------------------- the connection drops

void ChatModel::updateChatMessageStateWhenTerminate() {
  onQueue([](ChatModel& m) {
    cf::logLine("updateChatMessageStateWhenTerminate");
    // Runs from the last transfer to the first because endTransfer erases the one at i. Going
    // down, the erase moves entries that were already handled and the remaining indexes stay
    // right.
    for (size_t i = m.st_.transferPicArray.size(); i-- > 0;) {
      // A copy, since the direction is still needed for the conversation list after the entry is
      // gone.
      const ChatFileData file = m.st_.transferPicArray[i];
      // Type 2 is compared with the open room and type 1 with the selected contact. The window
      // need not be in front, so the loaded entries of the open chat are marked as failed even
      // while it is hidden.
      const bool open = (m.st_.chatType == 2 && m.roomTransferOpen(file)) ||
                        (m.st_.chatType == 1 && m.st_.p2pContactData && m.st_.p2pContactData->jid &&
                         cf::Is(file.fileStrJid, *m.st_.p2pContactData->jid));
      const int64_t index = open ? m.transferShownIndex(cf::ContextOf(file)) : -1;
      // Another conversation, or an entry not loaded: the stored one fails.
      const ChatData chat = m.endTransfer(
          static_cast<int64_t>(i), index, [](ChatData& c, bool) { c.nSendResult = 3; },
          [&m](int64_t, const ChatData&) { m.updateChatBlock_.raise(); });
      if (std::shared_ptr<HistoryModel> history = m.historyModel()) {
        HistoryData h;
        h.nSendResult = cf::Is(file.fileDirection, "Send") ? 3 : 10;
        h.strPeerString = chat.strChatJid;
        history->updateHistorySendState(std::move(h));
      }
    }
  });
}

}  // namespace orb
