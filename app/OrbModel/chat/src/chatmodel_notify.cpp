// ChatModel: the IM server's clock, the offline-store refusals and the open
// peer's presence (events 5154, 5114, 5161, 5149, 5106, 5109, 5103), the
// roster's and the login's named notifications, and the contact-information
// hooks. Every handler here runs on the model's queue (the observers only
// enqueue it).

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "chatmodel_internal.h"
#include "noterecords.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtxml/utf8_cut.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/historymodel.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"

namespace orb {

namespace {

using chatinternal::fieldText;
using chatinternal::imCtrl;
using chatinternal::readRecord;

// An absent text and an empty one both count as different, even when b is empty too, so a contact
// without a JID or number is not matched by a record whose field is blank.
bool cnSame(const OptText& a, std::string_view b) { return a && !a->empty() && *a == b; }

// A list of one JID (cut to 64 bytes at a character boundary).
TImNOList_Api cnOneJidList(const std::string& jid) {
  TImNOList_Api list{};
  list.dwArrayCount = 1;
  XmlUtf8CopyCut(jid.c_str(), list.atArray[0], sizeof list.atArray[0]);
  return list;
}

// The offline-file notice carries a transfer's handle in 32 bits; an entry
// keeps the 64-bit handle as decimal text: they match when the entry's
// whole text is a decimal number below 2^64 whose low 32 bits are the
// notice's (a room picture's session id text matches nothing).
bool cnTransferHandleMatches(const OptText& fileMsgId, uint32_t handle) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits, so a longer text is refused
  // before parsing, even one that is long only through leading zeros.
  if (!fileMsgId || fileMsgId->empty() || fileMsgId->size() > 20) return false;
  // strtoull would accept leading blanks and a sign ("-1" would wrap to a huge value), so each
  // character is checked to be a digit first.
  for (char c : *fileMsgId) {
    if (c < '0' || c > '9') return false;
  }
  // strtoull sets errno on overflow but does not clear it on success, so a value left by an
  // earlier call would look like a failure here. A text such as 99999999999999999999 passes the
  // length and digit tests and is refused through ERANGE.
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(fileMsgId->c_str(), &end, 10);
  if (errno == ERANGE || end == nullptr || *end != '\0') return false;
  // Example: the text "4294967301" is 2^32 + 5, its low 32 bits are 5, and so it matches a notice
  // with handle 5.
  return static_cast<uint32_t>(value & 0xFFFFFFFFull) == handle;
}

}  // namespace

// ---------------------------------------------------------------- the server's clock

void ChatModel::imGetServerTime(const Note& note) {
  // Keeps the server's clock as text in the state, where recordTimeText reads it for new records,
  // and as seconds and text in OrbModel. An unreadable note or a nonzero error code leaves the
  // previous clock standing.
  logLine("imGetServerTime");
  TImComm_Api comm{};
  if (!readRecord(note, "TImComm_Api", &comm)) return;
  if (comm.dwErrID != 0) return;
  const uint32_t seconds = comm.dwParam;
  const std::string text = TimeUtil::timeStringWithStamp(static_cast<double>(seconds), 4);
  write([&](State& s) { s.imServerTime = text; });
  OrbModel::setServerTime(seconds);
  OrbModel::setServerTimeString(text);
}

// ---------------------------------------------------------------- offline refusals

bool ChatModel::failLastMessageForOverflow(const std::string& peerJid) {
  ChatData last;
  bool openPeer = false;
  {
    std::lock_guard<std::mutex> guard(stateLock_);
    // Leaves with nothing changed when no one-to-one chat is open or it has no entries; back()
    // below needs at least one.
    if (st_.chatType != 1 || st_.selectedChatArray.empty()) return false;
    ChatData& entry = st_.selectedChatArray.back();
    entry.nSendResult = 3;
    // The journal learns of the rewritten index under the same lock as the change, so array and
    // journal agree. With five entries the index is 4.
    st_.selectedChatJournal.rewrote(st_.selectedChatArray.size() - 1);
    // The copy lets the block, the chat store and the conversation list be told after the lock is
    // released. stateLock_ is a plain std::mutex, so a block that came back into a locking method
    // such as openPeerJid would hang if it were raised inside.
    last = entry;
    openPeer = st_.p2pContactData && cnSame(st_.p2pContactData->jid, peerJid);
  }
  if (openPeer) offlineMessageOverflowBlock_.raise();
  updateSendStateInOperation(last);
  if (auto history = historyModel()) {
    HistoryData record;
    record.nSendResult = 3;
    record.strPeerString = last.strChatJid;
    history->updateHistorySendState(std::move(record));
  }
  return true;
}

void ChatModel::offlineMsgOverflowNotify(const Note& note) {
  logLine("offlineMsgOverflowNotify");
  TImComm_Api comm{};
  (void)readRecord(note, "TImComm_Api", &comm);
  (void)failLastMessageForOverflow(fieldText(comm.achParam));
}

void ChatModel::offlineFileMsgOverflowNotify(const Note& note) {
  logLine("offlineFileMsgOverflowNotify");
  TImOfflineFileMsgOverflow_Api overflow{};
  if (!readRecord(note, "TImOfflineFileMsgOverflow_Api", &overflow)) return;
  (void)failLastMessageForOverflow(fieldText(overflow.achDestNO));
  const uint32_t handle = overflow.dwParam;
  write([&](State& s) {
    // The loop ends right after the erase, because the erase can invalidate the iterator; at most
    // one transfer is dropped for a notice.
    for (auto it = s.transferPicArray.begin(); it != s.transferPicArray.end(); ++it) {
      if (cnTransferHandleMatches(it->fileMsgId, handle)) {
        s.transferPicArray.erase(it);
        break;
      }
    }
  });
}

// ---------------------------------------------------------------- the peer's presence

bool ChatModel::setPeerStateIfChanged(int32_t code) {
  std::lock_guard<std::mutex> guard(stateLock_);
  const auto& peer = st_.p2pContactData;
  // False means there is no peer or the state is already this one, and callers then raise no
  // block. A peer whose state is still absent counts as changed.
  if (!peer || (peer->state && *peer->state == code)) return false;
  // The contact is replaced by an altered copy and not edited in place: code that took the shared
  // pointer under the lock goes on reading it after the lock is released, as saveP2pMeetingHistory
  // does.
  auto changed = std::make_shared<ContactData>(*peer);
  changed->state = code;
  st_.p2pContactData = std::move(changed);
  return true;
}

// Returns a copy taken under the lock, empty when there is no peer or it has no JID. Callers test
// for empty before comparing, since a blank field in a record would otherwise equal it.
std::string ChatModel::openPeerJid() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return st_.p2pContactData && st_.p2pContactData->jid ? *st_.p2pContactData->jid : std::string();
}

// Once a temporary subscription is answered, asks the server for that user's state. Nothing is
// asked while the chat view is not in front or when there is no IM control.
void ChatModel::imTempSubscribeResponse(const Note& note) {
  if (!viewControllerIsFirstResponse()) return;
  logLine("ChatModel:imTempSubscribeResponse");
  TImNO_Api no{};
  if (!readRecord(note, "TImNO_Api", &no)) return;
  TImNOList_Api list = cnOneJidList(fieldText(no.achNo));
  if (CImCtrl* im = imCtrl()) (void)im->ImGetUsersStateReq(OrbModel::getImHandle(), &list);
}

void ChatModel::imGetUsersStateNotify(const Note& note) {
  if (!viewControllerIsFirstResponse()) return;
  logLine("ChatModel:imGetUsersStateNotify");
  TImUserStateList_Api states{};
  // A list without entries is refused here because atArray[0] is read below.
  if (!readRecord(note, "TImUserStateList_Api", &states) || states.dwArrayNum == 0) return;
  const std::string jid = openPeerJid();
  if (jid.empty() || fieldText(states.atArray[0].achNo) != jid) return;
  if (setPeerStateIfChanged(translateContactState(states.atArray[0].emState))) updateP2pChatPortraitBlock_.raise();
}

// Takes the peer's state from the first entry of the list and works out from that user's devices
// whether pictures and files can be sent.
void ChatModel::imGetUsersStateExNotify(const Note& note) {
  logLine("imGetUsersStateExNotify");
  TImUserStateListEx_Api states{};
  if (!readRecord(note, "TImUserStateListEx_Api", &states) || states.dwArrayNum == 0) return;
  const TImUserStateEx_Api& first = states.atArray[0];
  const std::string jid = openPeerJid();
  if (jid.empty() || fieldText(first.achNo) != jid) return;
  // These values stand when no device is online: pictures allowed, files not. The loop below
  // overwrites both at the first online device it meets.
  write([](State& s) {
    s.isSupportPicture = true;
    s.isSupportFile = false;
  });
  if (setPeerStateIfChanged(translateContactState(first.emState))) updateP2pChatPortraitBlock_.raise();
  // The first online device of a type that takes pictures and documents
  // decides; any other online device clears both until one does.
  for (const TSubState_Api& device : first.atMtstate) {
    // A device state below 2 is passed over, so such a device neither grants nor clears anything.
    if (device.emState < 2) continue;
    const int32_t type = device.emEmtype;
    const bool takesFiles = type == 1 || type == 2 || type == 3 || type == 5 || type == 6;
    write([takesFiles](State& s) {
      s.isSupportFile = takesFiles;
      s.isSupportPicture = takesFiles;
    });
    // Example: online devices of types 4 and then 1 first clear both flags, then set both and end
    // the loop. Type 4 alone leaves both cleared.
    if (takesFiles) break;
  }
}

void ChatModel::imPushMemberStatusNotify(const Note& note) {
  logLine("imPushMemberStatusNotify");
  TDeviceOnlineStateCacheList_Api list{};
  if (!readRecord(note, "TDeviceOnlineStateCacheList_Api", &list)) return;
  constexpr uint32_t kCapacity = sizeof list.atArray / sizeof list.atArray[0];
  // The count comes from the record, so it is cut to the array's capacity to keep the loop inside
  // atArray.
  const uint32_t count = list.dwArrayNum < kCapacity ? list.dwArrayNum : kCapacity;
  const std::string peerJid = openPeerJid();
  auto history = historyModel();
  bool peerChanged = false;
  for (uint32_t i = 0; i < count; ++i) {
    const TDeviceOnlineState_Api& status = list.atArray[i].tStatus;
    if (status.bSelf != 0) continue;  // one of the user's own devices
    const int32_t code = translateContactState(status.emState);
    const std::string jid = fieldText(status.achNo);
    // The conversation list hears of every entry that is not an own device, whether or not it
    // concerns the open peer.
    if (history) history->updateP2pHistoryContactStateWithJid(jid, code);
    // setPeerStateIfChanged writes the state, so it stands last in the condition and runs for the
    // open peer alone. The flag gathers the result and the block is raised once after the loop,
    // even if the peer appears several times.
    if (!peerJid.empty() && jid == peerJid && setPeerStateIfChanged(code)) peerChanged = true;
  }
  if (peerChanged) updateP2pChatStateBlock_.raise();
}

bool ChatModel::peerShownInOneToOne(bool friendOnly) const {
  // The view is asked before stateLock_ is taken, so its answer is worked out outside the lock.
  if (!viewControllerIsFirstResponse()) return false;
  std::lock_guard<std::mutex> guard(stateLock_);
  if (st_.chatType != 1 || !st_.p2pContactData) return false;
  return !friendOnly || st_.isFriend;
}

// Stores the state from emMaxstate even when it equals the old one, and then refreshes the
// terminal type and the portrait in either case.
void ChatModel::strangerStateChanged(const Note& note) {
  logLine("strangerStateChanged");
  if (!peerShownInOneToOne(false)) return;
  TDeviceOnlineState_Api state{};
  (void)noterecords::ReadDeviceState(note, &state);
  const std::string jid = openPeerJid();
  if (jid.empty() || fieldText(state.achNo) != jid) return;
  const int32_t code = translateContactState(state.emMaxstate);
  {
    std::lock_guard<std::mutex> guard(stateLock_);
    // openPeerJid released the lock in between, so the peer is tested again before it is copied.
    if (st_.p2pContactData) {
      auto changed = std::make_shared<ContactData>(*st_.p2pContactData);
      changed->state = code;
      st_.p2pContactData = std::move(changed);
    }
  }
  getP2pContactTerminalType();
  updateP2pChatPortraitBlock_.raise();
}

// Handles a friend's device change without writing the contact's state itself: it asks for the
// terminal type again and has the portrait redrawn.
void ChatModel::contactOfflineChanged(const Note& note) {
  logLine("contactOfflineChanged");
  if (!peerShownInOneToOne(true)) return;
  // Without an object (the IM connection lost) the zeroed record matches
  // no peer.
  TDeviceOnlineState_Api state{};
  (void)noterecords::ReadDeviceState(note, &state);
  const std::string jid = openPeerJid();
  if (jid.empty() || fieldText(state.achNo) != jid) return;
  getP2pContactTerminalType();
  updateP2pChatPortraitBlock_.raise();
}

void ChatModel::queryContactInP2pChat() {
  logLine("queryContactInP2pChat");
  queryContactsWeiboInfoByJid();
}

void ChatModel::updateP2pChatData() { logLine("ChatModel updateP2pChatData"); }

// ---------------------------------------------------------------- contact information

void ChatModel::querySingleContactWeiboInfoFinish(const ContactPtr& contact) {
  // Receives a contact's full data, from a single query or through
  // queryContactsWeiboInfoByJidResult. The open peer is replaced only on a match, while the call
  // records and the conversation list are updated for any contact.
  logLine("ChatModel querySingleContactWeiboInfoFinish");
  if (!contact) return;
  bool replaced = false;
  {
    std::lock_guard<std::mutex> guard(stateLock_);
    const auto& peer = st_.p2pContactData;
    // Equal texts only: an absent or empty JID or number matches nobody.
    const bool samePeer = peer && ((contact->jid && cnSame(peer->jid, *contact->jid)) ||
                                   (contact->e164 && cnSame(peer->e164, *contact->e164)));
    if (st_.chatType == 1 && samePeer) {
      // peer is a reference to the very pointer assigned here, so samePeer has to be worked out
      // before this line.
      st_.p2pContactData = std::make_shared<const ContactData>(*contact);
      replaced = true;
    }
  }
  if (replaced) updateChatBlock_.raise();
  // This entry is a carrier for the contact's JID and number, the two values handed to the call
  // records' update.
  ChatData calls;
  calls.strChatJid = contact->jid;
  calls.strSourceJid = contact->e164;
  updateP2pMeetingChatInOperation(calls);
  if (auto history = historyModel()) history->updateReceiveHistoryData(*contact);
}

void ChatModel::queryContactsWeiboInfoByJidResult(const ContactPtr& contact) {
  querySingleContactWeiboInfoFinish(contact);
}

void ChatModel::queryContactsWeiboInfoByJidFinish(int64_t remaining) {
  logLine("ChatModel queryContactsWeiboInfoByJidFinish");
  // Earlier calls with a remainder, say 2 and then 1, change nothing; the members' information
  // counts as complete at 0.
  if (remaining == 0) setIsChatroomMembersInfoFinish(true);
}

}  // namespace orb
