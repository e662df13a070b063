#pragma once
// ChatModel: the model behind the chat window. One instance, made with the
// window (ChatModel::create), serves whichever one-to-one chat or chat room
// the window shows: the two chat initialisers switch it, clearModel closes
// the chat. It sends texts (split into parts that fit the IM message body,
// each part after the previous one is answered), pictures and documents,
// follows the transfers, handles the message, transfer, presence and
// offline events of the IM adapter, translates messages into the records it
// stores and shows, keeps the conversation list current through the
// history model, and reports to the window only through its blocks.
//
// Threads: the model's one queue is its UserInformationModel's serial queue
// (perform). Every event observer and named-notification observer only
// enqueues its handler there, in arrival order; store completions and
// timers (orb::MainTimer on orb::Clock, main queue) hop onto it; the
// window's calls and the property setters enqueue too (run inline when
// already on the queue). Model state is written only on the queue, under
// the model's one leaf lock (stateLock_), which the readers take to return
// copies; the lock is never held while calling out or raising a block.
// Blocks are raised on the queue with snapshots (a ChatData copy, an
// index). Queued work, observers and timers reach the model weakly; the
// destructor removes the observers and cancels the timers, and no block
// runs after the model ends.
//
// Hold the model in a std::shared_ptr made by create().

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/chat/chatbody.h"
#include "orb/chat/chatlookups.h"
#include "orb/chat/chatports.h"
#include "orb/chat/chatrecords.h"
#include "orb/chat/chatrows.h"
#include "orb/meeting/meetingmodel.h"  // ModelBlock
#include "orb/meeting/meetingrecords.h"
#include "orb/modeldata.h"
#include "orb/modelqueue.h"
#include "orb/store/records.h"
#include "orb/userinformationmodel.h"

struct TImP2PChatMessage_Api;
struct TImMultiChatMessage_Api;

namespace orb {

class HistoryModel;
class MeetingNotifyData;

using MemberDetailDataPtr = std::shared_ptr<MemberDetailData>;
// Unsent texts by chat key; transfer sessions by message context id.
using ChatTextMap = std::map<std::string, std::string>;
using ChatFileSessions = std::map<uint32_t, uint64_t>;

// The model's state: X(type, name, Name) in declaration order. Each has a
// reader name() (a copy, under the leaf lock) and a writer setName(v)
// (enqueued; inline on the queue).
#define ORB_CHAT_MODEL_STATE(X)                                                                            \
  X(std::vector<std::string>, screenedChatroomArray, ScreenedChatroomArray)                                \
  X(int64_t, receiveTimeInterval, ReceiveTimeInterval)                                                     \
  X(OptText, sentMessage, SentMessage)                                                                     \
  X(OptText, remainMessage, RemainMessage)                                                                 \
  X(std::vector<ChatFileData>, transferPicArray, TransferPicArray)                                         \
  X(std::vector<ChatPictureAnnouncement>, receivePicContextIDDictionary, ReceivePicContextIDDictionary)     \
  X(std::optional<std::vector<ChatSendFile>>, sendFileArray, SendFileArray)                                \
  X(std::optional<std::vector<MemberDetailDataPtr>>, membersInformationArray, MembersInformationArray)     \
  X(OptText, lastVisibleTime, LastVisibleTime)                                                             \
  X(std::function<bool()>, meetingViewControllerIsFirstResponseBlock, MeetingViewControllerIsFirstResponseBlock) \
  X(std::shared_ptr<const ChatroomData>, chatroomData, ChatroomData)                                      \
  X(std::optional<ChatMembers>, membersDictionary, MembersDictionary)                                      \
  X(std::optional<std::vector<MemberDetailDataPtr>>, atMembersInformationArray, AtMembersInformationArray) \
  X(std::vector<MemberDetailDataPtr>, searchAtMembersArray, SearchAtMembersArray)                          \
  X(int32_t, chatType, ChatType)                                                                           \
  X(std::vector<ChatData>, selectedChatArray, SelectedChatArray)                                           \
  X(std::shared_ptr<const ContactData>, p2pContactData, P2pContactData)                                    \
  X(OptText, imServerTime, ImServerTime)                                                                   \
  X(ChatTextMap, notSendMessageDictionary, NotSendMessageDictionary)                \
  X(bool, isForwardMessage, IsForwardMessage)                                                              \
  X(OptText, p2pForwardJid, P2pForwardJid)                                                                 \
  X(OptText, multiForwardRoomId, MultiForwardRoomId)                                                       \
  X(bool, isP2pForward, IsP2pForward)                                                                      \
  X(bool, selectChatFinished, SelectChatFinished)                                                          \
  X(ChatFileSessions, receiveFileDictionary, ReceiveFileDictionary)                            \
  X(uint64_t, selectChatPages, SelectChatPages)                                                            \
  X(bool, isSupportFile, IsSupportFile)                                                                    \
  X(bool, isSupportPicture, IsSupportPicture)                                                              \
  X(bool, isFriend, IsFriend)

// The blocks: X(name, Name, signature). Each is raised only when set.
#define ORB_CHAT_MODEL_BLOCKS(X)                                                                           \
  X(messageSendStateBlock, MessageSendStateBlock, void(uint32_t contextId, int32_t sendState))             \
  X(selectChatResultBlock, SelectChatResultBlock, void())                                                  \
  X(newMessageBlock, NewMessageBlock, void(uint64_t count, ::orb::ChatData chat))                          \
  X(updateChatBlock, UpdateChatBlock, void())                                                              \
  X(updateP2pChatPortraitBlock, UpdateP2pChatPortraitBlock, void())                                        \
  X(updateP2pChatStateBlock, UpdateP2pChatStateBlock, void())                                              \
  X(updatePictureProgressBlock, UpdatePictureProgressBlock, void(int64_t index, ::orb::ChatData chat))     \
  X(offlineMessageOverflowBlock, OfflineMessageOverflowBlock, void())

class ChatModel : public UserInformationModel {
 public:
  // A one-to-one picture being sent whose transfer shows no progress for
  // this long is given up and sent once more; the second attempt that
  // stalls too leaves the message failed (the user may send it again).
  static constexpr int64_t kPictureStallMs = 30'000;
  static constexpr int kPictureSendAttempts = 2;
  // A one-to-one picture offered before the message that announces it waits
  // this long for the message, then it is declined; at most this many wait
  // at once (a further one declines the oldest).
  static constexpr int64_t kUnannouncedOfferMs = 30'000;
  static constexpr size_t kUnannouncedOffers = 16;

  using Note = mtc::platform::Notification;

  // What the model needs of the desktop (null: the default).
  struct Deps {
    std::shared_ptr<ChatTextMeasure> textMeasure;    // null: ChatTextMeasure::defaultMeasure()
    std::shared_ptr<ChatPictureCodec> pictureCodec;  // null: ChatPictureCodec::defaultCodec()
    // Plays the reminder once (null: NDSoundAndVibrateUtil's player).
    std::function<void()> playReminder;
    // The roster used until initWithHistoryModel wires in the history
    // model's (null: NullContactsLookup).
    std::shared_ptr<ContactsLookup> contactsLookup;
  };

  // The numbered events the model observes, in registration order (29).
  static const std::vector<uint32_t>& observedEvents();
  // The named notifications it observes, in order (8).
  static const std::vector<std::string>& observedNotifications();

  // A new model: empty lists, the events and notifications registered, the
  // 10-s server-time timer and the 1-s reminder timer running, the clock
  // set to the local time.
  static std::shared_ptr<ChatModel> create(Deps deps = {});
  // Use create(): the constructor alone registers nothing.
  explicit ChatModel(Deps deps);
  ~ChatModel() override;

  // ---- state readers and writers (copies; writers enqueue)
#define ORB_CHAT_STATE_ACCESS(T, name, Name)            \
  T name() const {                                     \
    std::lock_guard<std::mutex> guard(stateLock_);     \
    return st_.name;                                   \
  }                                                    \
  void set##Name(T v);
  ORB_CHAT_MODEL_STATE(ORB_CHAT_STATE_ACCESS)
#undef ORB_CHAT_STATE_ACCESS

  // The links (weak): the conversation list, the room list, the roster.
  std::shared_ptr<HistoryModel> historyModel() const;
  void setHistoryModel(std::shared_ptr<HistoryModel> model);
  std::shared_ptr<ChatroomsLookup> chatroomsModel() const;
  void setChatroomsModel(std::shared_ptr<ChatroomsLookup> model);
  std::shared_ptr<ContactsLookup> contactsModel() const;  // never null (NullContactsLookup)
  void setContactsModel(std::shared_ptr<ContactsLookup> model);
  // The group a stranger is added to (weak).
  std::shared_ptr<ContactGroupData> defaultContactGroup() const;
  void setDefaultContactGroup(std::shared_ptr<ContactGroupData> group);
  // The timers (running from create() to the model's end).
  std::shared_ptr<MainTimer> getServerTimer() const;
  std::shared_ptr<MainTimer> receiveMessageTimer() const;
  // Read and written as one indivisible value, from any thread.
  bool isChatroomMembersInfoFinish() const { return isChatroomMembersInfoFinish_.load(); }
  void setIsChatroomMembersInfoFinish(bool v) { isChatroomMembersInfoFinish_.store(v); }

  // ---- blocks
#define ORB_CHAT_BLOCK_ACCESS(name, Name, Sig)                     \
  ModelBlock<Sig>::Fn name() const { return name##_.get(); }      \
  void set##Name(ModelBlock<Sig>::Fn fn) { name##_.set(std::move(fn)); }
  ORB_CHAT_MODEL_BLOCKS(ORB_CHAT_BLOCK_ACCESS)
#undef ORB_CHAT_BLOCK_ACCESS

  // ---- set-up, sending, forwarding, paging, presence requests, timers (core)

  // Keeps both models weakly and takes the history model's roster as
  // contactsModel. Called once after create().
  void initWithHistoryModel(std::shared_ptr<HistoryModel> history, std::shared_ptr<ChatroomsLookup> chatrooms);
  // Opens a one-to-one chat with the peer.
  void initP2pChatModel(std::shared_ptr<const ContactData> peer, std::shared_ptr<ContactGroupData> group,
                        bool isFriend);
  // Opens a room chat; the mention lists are rebuilt from the members.
  void initMultiChatModel(std::shared_ptr<const ChatroomData> room, ChatMembers members);
  // Closes the chat: no peer or room, no entries, chat type 0, paging and
  // peer flags back, isFriend true, the waiting contact queries dropped.
  // Unsent texts, transfers, forwarding and the member lists survive.
  void clearModel();

  // Sends a text: the first part now (split by analyzAndSendMsg), the rest
  // after this part is answered; the open chat's unsent text is dropped.
  void sendChatMessage(std::string text);
  // Splits text into sentMessage (fits 1023 GB 18030 bytes) and
  // remainMessage (the rest, empty when nothing remains).
  void analyzAndSendMsg(std::string text);
  // One message of the text with this context id: to the peer (or the
  // forward target), to the room (or the forward room).
  void sendP2pChatMessage(std::string text, uint32_t messageId);
  void sendMultiChatMessage(std::string text, uint32_t messageId);
  // The text typed but not sent in the open chat (under the peer's JID or
  // the room id).
  void saveNotSendMessage(std::string text);
  // "ImLogout": drops every unsent text, then fails every open transfer.
  void clearNotSendMessage();

  // The next sends go to the target (a peer's JID when toPeer, else a room
  // id) until a send result clears the forwarding.
  void forwardMessageInfo(std::string target, bool toPeer);
  void p2pForwardMessage(std::string jid);
  void multiForwardMessage(std::string roomId);
  // The text being forwarded: one process-wide value.
  static void setForwardMessage(std::string text);
  static std::string getForwardMessage();

  // "ScreenedChatroom": the screened rooms' ids from the notification.
  void screenedChatroom(const Note& note);
  // That notification's user information: the room ids under the key
  // "ScreenedChatroom", each ended by a NUL (encoding "[*]"); and back.
  static std::shared_ptr<const mtc::platform::UserInfo> screenedChatroomInfo(const std::vector<std::string>& roomIds);
  static std::vector<std::string> screenedChatroomIds(const Note& note);

  // Loads every stored entry of the conversation, oldest first.
  void selectChatByJid(std::string jid);
  // The newest 100 stored entries of the open chat; then 20 older ones per
  // call (from index 80 + 20 x selectChatPages; nothing before the first).
  void selectFirstPageChat();
  void selectMorePageChat();
  // The first position of selectedChatArray with the entry's strMsgInfo,
  // strLocalTime and strSourceJid; -1 when none.
  int64_t getIndexOfSelectedChatArray(const ChatData& chat) const;
  // The entries of the open chat without a copy of them: how many there
  // are; whether one of them carries the context id; and what changed in
  // them since a revision the reader holds (ChatRowsJournal::
  // kUnknownRevision: every entry).
  size_t selectedChatCount() const;
  bool selectedChatHasContextId(uint32_t contextId) const;
  ChatRowsDelta selectedChatArraySince(uint64_t revision) const;

  // Typing state to the one-to-one peer (0 active, 1 composing, 2 paused).
  void sendInputState(int32_t state);
  // 5136, 5137: logged only.
  void imSendCharStateResponse(const Note& note);
  void imReceiveCharStateNotify(const Note& note);
  // Asks the peer's extended presence (answer: 5109).
  void getP2pContactTerminalType();
  // A temporary subscription to a stranger's presence (answer: 5149).
  void subscribeStrangerStateByJid(std::string jid);
  // Adds the one-to-one peer to defaultContactGroup.
  void addStranger();
  // Calls the one-to-one peer.
  void makeP2pCall(int32_t callType);

  // The 10-s timer: asks the IM server's time while logged in.
  void getCurrentServerTime();
  // The 1-s timer: receiveTimeInterval + 1.
  void calculatedTimeInterval();
  // Plays the reminder when the last one is 2 s or more ago and
  // "chatMessageReminder" is on (then the counter restarts at 0).
  void playSoundAndVibrateReminder();

  // ---- one-to-one and room message events (receive)
  void imSendP2PMessage(const Note& note);          // 5060
  void imReceiveP2PMessage(const Note& note);       // 5061
  void imSendP2PMessageInstant(const Note& note);   // 5062
  void imSendMultiMessage(const Note& note);        // 5074
  void imReceiveMultiMessage(const Note& note);     // 5075
  void imSendMultiMessageInstance(const Note& note);  // 5076

  // ---- pictures and files (files)
  // Sends a picture file (a path or a file URL) as JPEG data under a
  // ".png" name (name: the forwarded picture's name, else a new UUID name).
  void sendPicturePath(std::string path, OptText name);
  // The picture message (the placeholder text) to the peer / the room.
  void sendP2pPictureMessage(std::string text, std::string pictureName, uint32_t pictureIndex, uint32_t messageId);
  void sendMultiPictureMessage(std::string text, std::string pictureName, uint32_t pictureIndex, uint32_t messageId);
  // Documents: each of the list in turn / one.
  void sendFileArray(std::vector<ChatSendFile> files);
  void sendFile(ChatSendFile file);
  void cancelSendFileWithFileContextId(uint32_t contextId);
  void acceptReceiveFileWithIsAccept(bool accept, uint32_t contextId);
  void downloadPictureWithPictureContextID(uint32_t contextId);
  // A running document transfer of the open peer / of this path.
  bool chatHaveTransferFileMessage() const;
  bool judgeTheFileIsTransferWithFilePath(const std::string& path) const;
  // The document's path under the user's Documents folder (depth 8, 10,000
  // entries, no symbolic links); nullopt when not found.
  OptText getSendFileMessagePathWithfileNamePath(const std::string& path) const;
  // "ImDisconnect": every open transfer failed and removed.
  void updateChatMessageStateWhenTerminate();
  // Moves a received picture into the account's picture folder / removes
  // a sent room picture's upload copy.
  void movePicturePathByChatData(ChatData& chat, bool isP2pChat);
  void removeChatroomPicturePathByChatData(const ChatData& chat);
  // A picture bubble's size (70 x 72 while it is received).
  ChatSize getPictureMessageSizeWithChatData(const ChatData& chat) const;
  // A byte count as "%.2f KB" / "%.2f MB".
  static std::string byteConversionMBKB(uint32_t bytes);
  void imFileShareOffer(const Note& note);             // 5081
  void imFileShareStart(const Note& note);             // 5082
  void imFileShareComplete(const Note& note);          // 5083
  void imFileShareCancel(const Note& note);            // 5084
  void imFileShareFailure(const Note& note);           // 5085
  void imFileShareProgress(const Note& note);          // 5086
  void imSendFileResponse(const Note& note);           // 5078
  void imCancelFileResponse(const Note& note);         // 5080
  void imAcceptFileResponse(const Note& note);         // 5079
  void imSendGroupChatFileResponse(const Note& note);  // 5099
  void imChatroomPictureOpen(const Note& note);        // 5123
  void imChatroomPictureData(const Note& note);        // 5124
  void imChatroomPictureClose(const Note& note);       // 5125
  void imChatroomPictureFail(const Note& note);        // 5126
  // The local file name of a picture a peer announces in a message (the
  // peer's name when it is a safe file name, else a new UUID name), filed in
  // receivePicContextIDDictionary under its sender (a room picture: under
  // the room, with its sender) until its transfer comes; on the queue.
  std::string announceReceivedPicture(const std::string& sender, const std::string& roomId,
                                      const std::string& name, uint32_t contextId);

  // ---- notifications, peer state and records (notify)
  void imGetServerTime(const Note& note);               // 5154
  void offlineMsgOverflowNotify(const Note& note);      // 5114
  void offlineFileMsgOverflowNotify(const Note& note);  // 5161
  void imTempSubscribeResponse(const Note& note);       // 5149
  void imGetUsersStateNotify(const Note& note);         // 5106
  void imGetUsersStateExNotify(const Note& note);       // 5109
  void imPushMemberStatusNotify(const Note& note);      // 5103
  // "RestPlatformApiLoginSuccess", "ContactsStateQueryFinish",
  // "StrangerStateChanged", "ContactOfflineChanged".
  void queryContactInP2pChat();
  void updateP2pChatData();
  void strangerStateChanged(const Note& note);
  void contactOfflineChanged(const Note& note);
  // The contact-information hooks.
  void querySingleContactWeiboInfoFinish(const ContactPtr& contact) override;
  void queryContactsWeiboInfoByJidResult(const ContactPtr& contact) override;
  void queryContactsWeiboInfoByJidFinish(int64_t remaining) override;
  // Records: an entry, a meeting's record, a call's record, a chat
  // notification, a call notice.
  void saveChat(ChatData chat);
  void saveMultiMeetingChat(int32_t result, std::shared_ptr<MeetingDetailData> meeting, bool read);
  void saveP2pMeetingHistory(int32_t result, std::shared_ptr<MeetingDetailData> call,
                             std::shared_ptr<const ContactData> peer);
  void saveChatNotifyData(ChatNotifyData notify);
  void saveP2pMeetingNotifyData(std::shared_ptr<const MeetingNotifyData> notify);
  // A room prompt (joined, left, removed, dissolved).
  void createChatroomPromptMessage(std::string text, std::string strType, std::string roomId, std::string memberJid,
                                   bool isNewChatroom);
  // Deletion: one entry of the open chat (an index past the end: nothing),
  // a conversation's entries, every entry ("ClearAllChatHistory").
  void deleteChatMessageByIndex(int64_t index);
  void deleteAllChatMessageWithChatId(std::string chatId);
  void deleteAllChat();

  // ---- translation, layout and storage (translate)
  // The body cut into text and picture pieces, in text order.
  std::vector<ChatMessageData> splitImChatContent(const TImChatContent& content) const;
  void translateImP2PChatMessage(const TImP2PChatMessage_Api& message, ChatData& chat, bool isSend);
  void translateImP2PChatMessage(const TImP2PChatMessage_Api& message, HistoryData& history, bool isSend);
  void translateImMultiChatMessage(const TImMultiChatMessage_Api& message, ChatData& chat, bool isSend);
  void translateImMultiChatMessage(const TImMultiChatMessage_Api& message, HistoryData& history, bool isSend);
  // The text with mentions rendered; *hasAt set when it held one.
  std::string transformAtMessage(const std::string& text, bool* hasAt = nullptr);
  // Both times at most 300 s apart.
  static bool showChatMessageTimeWithCurrentChatDataTime(const std::string& current, const std::string& lastVisible);
  // Sets the entry's isVisibleTime (and lastVisibleTime).
  void judgeNewChatDataIsShowTimeByChatData(ChatData& chat);
  // The login user's name, else the e-mail before "@", else the E.164.
  std::string getUserNickName() const;
  // A text bubble's size (460 wide in a one-to-one chat, else 310).
  ChatSize getMessageSizeWithChatDataStrMsgInfo(const OptText& text) const;
  std::string divisionAttrStringFromChatMessage(const std::string& text) const { return text; }
  ChatSize chatroomPromptMessageSizeWithMessage(const std::string&) const { return {}; }
  // Store operations (each starts a ChatOperation and returns at once; the
  // operation keeps its own copy).
  void saveChatInOperation(const ChatData& chat);
  void deleteChatInOperation(const ChatData& chat);
  void updateSendStateInOperation(const ChatData& chat);
  void deleteChatByJidInOperation(const std::string& jid);
  void deleteAllChatInOperation();
  void updatePictureChatStateInOperation(const ChatData& chat);
  void updateP2pMeetingChatInOperation(const ChatData& chat);
  void updateChatFileDataInOperation(const ChatData& chat);
  void updateMultiChatDataInOperation(const ChatData& chat);
  // Loads a conversation oldest first / a page newest first (its
  // completion fills selectedChatArray and raises selectChatResultBlock).
  void selectChatInOperationByJid(const std::string& jid);
  void selectChatInOperationByJid(const std::string& jid, uint64_t startIndex, uint64_t selectCount);

  // ---- room members, mentions and the room's meeting (rooms)
  // Rebuilds membersInformationArray and atMembersInformationArray from
  // membersDictionary / drops membersInformationArray.
  void createChatroomMembersInformation();
  void clearMembersInformation();
  // A member joined (add) or left.
  void updateChatroomMembersInformationArray(bool add, std::shared_ptr<const ContactData> contact);
  // searchAtMembersArray: the mention candidates matching the text (done
  // on the caller's thread over a copy of the candidates, so the view reads
  // the result as soon as the call returns).
  void searchAtMembersWithSearchString(std::string search);
  // 2 s later: a meeting with the room's members (at most 191 invited).
  void createChatroomMeeting(int32_t callProtocol, std::string name);

 private:
  struct State {
#define ORB_CHAT_STATE_MEMBER(T, name, Name) T name{};
    ORB_CHAT_MODEL_STATE(ORB_CHAT_STATE_MEMBER)
#undef ORB_CHAT_STATE_MEMBER
    // Every change of selectedChatArray, told where it is made.
    ChatRowsJournal selectedChatJournal;
  };

  // ---- core's helpers (every section may use them)
  // Runs fn on the model's queue (inline when already there).
  void onQueue(std::function<void(ChatModel&)> fn);
  // Writes the state under the leaf lock (on the queue only).
  template <class F>
  void write(F&& f) {
    std::lock_guard<std::mutex> guard(stateLock_);
    f(st_);
  }
  std::weak_ptr<ChatModel> weakChat();
  void registerNotifications();
  void startTimers();
  ChatTextMeasure& textMeasure() const { return *textMeasure_; }
  ChatPictureCodec& pictureCodec() const { return *pictureCodec_; }
  // The body of a text message (the nick name, the text cut to 1600 bytes).
  TImChatContent chatBodyForText(const std::string& text) const;
  // Where the next message goes: the forwarding target while forwarding,
  // else the open chat's peer or room ("" when there is none).
  std::string sendTargetJid() const;
  std::string sendTargetRoomId() const;
  // Sends one message with the body there (on the queue); a room message
  // carries the room's session id only when it goes to the open room.
  void sendP2pBody(const TImChatContent& body, uint32_t messageId);
  void sendMultiBody(const TImChatContent& body, uint32_t messageId);
  // Writes one log line to the console and the program log.
  static void logLine(std::string_view text);

  // State: read freely on the queue, written there under stateLock_.
  State st_;
  mutable std::mutex stateLock_;
  std::weak_ptr<HistoryModel> historyModel_;
  std::weak_ptr<ChatroomsLookup> chatroomsModel_;
  std::weak_ptr<ContactsLookup> contactsModel_;
  std::weak_ptr<ContactGroupData> defaultContactGroup_;
  std::shared_ptr<MainTimer> getServerTimer_;
  std::shared_ptr<MainTimer> receiveMessageTimer_;
  std::atomic<bool> isChatroomMembersInfoFinish_{false};
  std::atomic<bool> registered_{false};

  Deps deps_;
  std::shared_ptr<ChatTextMeasure> textMeasure_;
  std::shared_ptr<ChatPictureCodec> pictureCodec_;
  std::shared_ptr<ContactsLookup> nullContacts_;

#define ORB_CHAT_BLOCK_MEMBER(name, Name, Sig) ModelBlock<Sig> name##_;
  ORB_CHAT_MODEL_BLOCKS(ORB_CHAT_BLOCK_MEMBER)
#undef ORB_CHAT_BLOCK_MEMBER

  // ---- one-to-one and room message events (receive): private helpers
  // The event's result code (nothing, logged: missing or of another size).
  static std::optional<uint32_t> readImCommError(const Note& note);
  // A piece's text or picture name, kind and (text, sent picture) size.
  void fillPieceOfChat(ChatData& chat, const ChatMessageData& piece, bool isSend);
  // A received picture: announced under its local name, on its way, drawn
  // as the placeholder.
  void awaitReceivedPicture(ChatData& chat, const std::string& sender, const std::string& roomId);
  // Appends to the open chat (its time label decided) and raises
  // newMessageBlock; the new count.
  uint64_t appendToOpenChat(ChatData& chat);
  // The last shown record carries the context id.
  bool lastShownHasContextId(uint32_t contextId) const;
  // The shown records of the message take the state; messageSendStateBlock.
  void reportSendState(uint32_t contextId, int32_t state, bool logWithoutBlock);
  // A meeting runs and its window has the focus.
  bool receivedWhileMeetingWindowFocused() const;
  // After a send result for the conversation (a room's when isRoom): the
  // forward ends with its last part; the rest of a long text goes on to the
  // same conversation, or, when the sends go elsewhere now (the window
  // switched chats), waits as that conversation's unsent text.
  void finishSendResult(bool wasForwarding, const std::string& key, bool isRoom, bool ownChatOpen);
  // A sent message belongs to the open chat: its conversation is the open
  // one (so a forward to another peer or room, or a part of a long text
  // answered after the chat was switched, stays out of the view).
  bool sentP2pBelongsToOpenChat(const std::string& peer) const;
  bool sentRoomBelongsToOpenChat(const std::string& roomId) const;
  ChatData prepareP2pChat(const TImP2PChatMessage_Api& message, const ChatMessageData& piece, bool isSend);
  HistoryData p2pHistoryOfPiece(const TImP2PChatMessage_Api& message, const ChatMessageData& piece, bool isSend);
  ChatData prepareSentRoomChat(const TImMultiChatMessage_Api& message, const ChatMessageData& piece);
  HistoryData roomHistoryOfPiece(const TImMultiChatMessage_Api& message, const ChatMessageData& piece, bool isSend);

  // ---- pictures and files (files): private helpers
  // The local name filed for an announced picture (the name itself unless it
  // was replaced), taken out.
  std::string takePictureLocalName(uint32_t contextId, const std::string& name);
  // The first transfer of the session (documents only: fileOnly) / of the
  // room picture id; -1 when none.
  int64_t transferIndexBySession(uint64_t session, bool fileOnly) const;
  int64_t transferIndexByPictureId(const std::string& pictureId) const;
  // The transfer's message is on screen (its peer's chat shown) / its room
  // is open and shown / its room is open.
  bool transferOnScreen(const ChatFileData& file) const;
  bool roomTransferInView(const ChatFileData& file) const;
  bool roomTransferOpen(const ChatFileData& file) const;
  // The last loaded entry of the context id (-1: none); an entry replaced;
  // a transfer removed.
  int64_t transferShownIndex(uint32_t contextId) const;
  void transferReplaceShown(int64_t index, const ChatData& chat);
  void removeTransferAt(int64_t index);
  // Ends the transfer at `at`, whose message is shown at `index` (-1: not
  // shown, or shown but not loaded). `change` gives the message its end
  // state (shown: the shown copy, else a detached one). The shown message is
  // replaced, its send state stored and `shownChanged` raised; a detached
  // one is stored by body and kind. The transfer leaves the list; answers
  // the changed message.
  // A finished transfer's message: sent (2) at 100 %; a detached one (not
  // shown) takes the server time.
  void completeTransferMessage(ChatData& chat, bool shown) const;
  // The bubble size of a picture message.
  void measurePicture(ChatData& chat) const;
  ChatData endTransfer(int64_t at, int64_t index, const std::function<void(ChatData&, bool shown)>& change,
                       const std::function<void(int64_t index, const ChatData&)>& shownChanged);
  // Whether the transfer of this message ended lately: a picture's file can
  // end before the answer to its message, and that answer then leaves the
  // end state alone. The last kEndedTransfers ends are kept (on the queue).
  bool transferEnded(uint32_t contextId) const;
  static constexpr size_t kEndedTransfers = 64;
  std::deque<uint32_t> endedTransfers_;
  // The watch over a sent picture's transfer, by its session (queue only):
  // what its request held, which attempt it is, the timer of its stall.
  struct PictureStall {
    std::string destination;
    std::string path;
    uint32_t size = 0;
    uint32_t contextId = 0;
    int attempt = 1;
    uint64_t generation = 0;
    std::shared_ptr<MainTimer> timer;
  };
  std::map<uint64_t, PictureStall> pictureStalls_;
  // The attempt a re-sent picture's next request answer opens, by context id.
  std::map<uint32_t, int> pictureRetries_;
  uint64_t pictureStallGeneration_ = 0;
  void armPictureStall(uint64_t session);
  void dropPictureStall(uint64_t session);
  void pictureStalled(uint64_t session, uint64_t generation);
  // The received picture's offer taken (its announcement found): filed for
  // the transfer and accepted, or declined without a picture folder.
  void takeAnnouncedPicture(uint64_t session, const std::string& peer, const std::string& name,
                            const ChatPictureAnnouncement& announced);
  // One-to-one picture offers that came before their message (queue only).
  struct UnannouncedOffer {
    uint64_t session = 0;
    std::string peer;  // as the offer names it (with the device's resource)
    std::string name;
    std::shared_ptr<MainTimer> timer;
  };
  std::vector<UnannouncedOffer> unannouncedOffers_;
  void awaitAnnouncement(uint64_t session, const std::string& peer, const std::string& name);
  void declineUnannounced(uint64_t session);
  // The waiting offer of the sender (a bare JID) and name, taken now that
  // its message announced it.
  void takeWaitingOffer(const std::string& sender, const std::string& name);
  // Ends the transfer at `at` as failed with the stack's error id.
  void failTransferAt(int64_t at, uint32_t errId);
  // The transfer's state into its conversation of the list.
  void updateTransferConversation(const ChatFileData& file, const ChatData& chat, int32_t state);
  // Moves <pictures>/<sourceName> to <pictures>/<month of the entry>/<its name>.
  void fileReceivedPicture(const std::string& sourceName, const ChatData& chat, bool isP2pChat);
  // The body of a picture message: the text and one picture entry.
  TImChatContent chatBodyForPicture(const std::string& text, const std::string& pictureName,
                                    uint32_t pictureIndex) const;
  // The session of a sent document by its entry's context id.
  std::optional<uint64_t> documentSession(uint32_t contextId) const;
  // Local names of announced pictures that the peer named unsafely, by the
  // context id of their entry (on the queue).
  std::map<uint32_t, std::string> pictureLocalNames_;

  // ---- notifications, peer state and records (notify): private helpers
  // Marks the open one-to-one chat's last entry failed (3), stores it and
  // tells the list; the overflow notice only for the open peer. False when
  // nothing was marked (a room, no entries).
  bool failLastMessageForOverflow(const std::string& peerJid);
  // The open peer's presence code replaced when it differs (true then).
  bool setPeerStateIfChanged(int32_t code);
  std::string openPeerJid() const;
  // A one-to-one chat with a peer is open and in front (and the peer is a
  // friend, when asked).
  bool peerShownInOneToOne(bool friendOnly) const;
  // The time text of a record made here: the IM server's, or in the H.323
  // edition (when localInH323) the local time.
  std::string recordTimeText(bool localInH323) const;
  // A sender's display name: the user's own, a stored contact's, an
  // organization user's, else the JID itself.
  OptText senderNameOfJid(const OptText& jid) const;

  // ---- translation, layout and storage (translate): private helpers
  // The one-to-one peer's contact for a conversation record (the open
  // peer, none for the user, else the store's; an unknown one is asked of
  // the platform).
  std::shared_ptr<const ContactData> lookUpP2pPeer(const std::string& peer);
  // The open chat's key: the peer's JID or the room id ("" when none).
  std::string openChatKey() const;
  // Mentions rendered (in a room) and a text's bubble size.
  void prepareForDisplay(ChatData& chat);
  // The select completions, on the queue.
  void pageLoaded(const std::string& jid, std::vector<ChatData> page, uint64_t requested, uint64_t series);
  // Each first page (start 0) begins a new series of pages; a page of an
  // earlier series is not shown.
  std::atomic<uint64_t> pageSeries_{0};
  void conversationLoaded(std::vector<ChatData> records);

  // ---- room members, mentions and the room's meeting (rooms): private helpers
  // The meeting of a room's members (on the queue, when its timer fired).
  void startChatroomMeeting(int32_t callProtocol, const std::string& name, const std::string& roomId);
  // The meeting requests' timers (dropped with the model: cancelled).
  std::mutex chatroomMeetingTimersLock_;
  std::vector<std::shared_ptr<MainTimer>> chatroomMeetingTimers_;
};

}  // namespace orb
