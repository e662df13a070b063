#pragma once
// The one data object of the XMPP client (g_cJingleData): login settings,
// interface state and flags, locks, folders, contacts and their presences,
// chat rooms, message-id rings, custom configuration, and the posts to the
// client application and to the worker thread.
//
// Locks: the data lock (recursive, JLock/JUnlock/JAutoLock) guards the lists
// and the fields named in its comment; a few fields have locks of their own.
// Nothing here is held across a wait but where the comment says so.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"  // TDmsGroup, TDmsMember (the DMS records)
#include "xmppengine/xmlelement.h"  // (before xmpptask.h, which names QName)
#include "xmppengine/xmpptask.h"

namespace talk_base {
class MessageData;
class MessageHandler;
}  // namespace talk_base
namespace buzz {
class XmlElement;
class XmppClientSettings;
}  // namespace buzz

class CXmppApp;
class CJingleMsgBuf;
class CCustomCfgList;
class FileShareClient;

// ---------------------------------------------------------------- contacts and presence

// One resource of a contact, as the worker's presence table keeps it.
struct TResourceEntry {
  char szResource[64] = {};
  int32_t nPresence = 0;
  uint32_t bShareV1 = 0;
  uint32_t bAudio = 0;
  uint32_t bVideo = 0;
  uint32_t bCall = 0;
  uint32_t bShareV2 = 0;
  uint32_t bUtf8 = 0;
  uint32_t bRoom = 0;
  uint64_t dwTick = 0;
  uint64_t dwVersion = 0;
  uint32_t bUnsubscribed = 0;
  uint32_t bTempSubscribed = 0;
};

// Roster subscription numbers (the member's and the contact's).
inline constexpr uint32_t ROSTER_SUB_NONE = 0;
inline constexpr uint32_t ROSTER_SUB_FROM = 1;
inline constexpr uint32_t ROSTER_SUB_TO = 2;
inline constexpr uint32_t ROSTER_SUB_BOTH = 3;

// A contact (bare JID) with its resources and chat states, and the roster
// fields of its item (name, subscription, ask, bitrate, type and the names
// of the groups that hold it). One per bare JID, in order of creation.
struct TMemberGroup {
  TJidRecord jid = {};  // resource empty
  std::vector<TResourceEntry*> resources;
  uint32_t dwChatStateFrom = 0;  // 0 active, 1 composing, 2 paused
  uint32_t dwChatStateTo = 0;    // the state last sent to the contact
  char szDisplayName[16] = {};
  // Roster item fields (the roster task fills them).
  char szName[64] = {};
  uint32_t dwSubscription = ROSTER_SUB_NONE;  // 0 none, 1 from, 2 to, 3 both
  uint32_t dwAsk = 0;                         // 1: "subscribe" pending
  uint64_t qwReserved = 0;
  char szBitrate[32] = {};
  uint32_t dwType = 0;  // 0 an ordinary contact
  std::vector<std::string> groupNames;  // by content, no duplicates
  ~TMemberGroup();
};
using TRosterContact = TMemberGroup;

// The presence table: one contact record per bare JID, in order of creation,
// indexed by bare JID. The table holds the pointers; whoever takes a record
// out (erase, clear) deletes it. Each record has the tick of the last time it
// was looked up with FindOrAdd (a presence, a message or a roster item of
// its JID), which orders the records of senders outside the roster for
// DropOldStrangers.
class CMemberTable {
 public:
  using iterator = std::vector<TMemberGroup*>::iterator;
  using const_iterator = std::vector<TMemberGroup*>::const_iterator;
  CMemberTable();
  ~CMemberTable();
  CMemberTable(const CMemberTable&) = delete;
  CMemberTable& operator=(const CMemberTable&) = delete;

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // Appends a record whose bare JID the table does not hold yet.
  void push_back(TMemberGroup* group);
  // Takes the record out of the table (it is not deleted: the caller deletes
  // it after the erase).
  iterator erase(iterator it);
  void clear();
  TMemberGroup* Find(const TJidRecord& jid) const;
  // Marks the record as seen now.
  void Touch(const TMemberGroup* group);
  // Removes and deletes the least recently seen of the records `removable`
  // accepts until at most `keep` of them are left; answers how many went.
  size_t DropLeastRecent(size_t keep, const std::function<bool(const TMemberGroup&)>& removable);

 private:
  struct Index;
  std::vector<TMemberGroup*> items_;
  std::unique_ptr<Index> index_;
};

// ---------------------------------------------------------------- roster groups

// One group membership of a roster contact (a contact in two groups has two).
struct TRosterMember {
  TJidRecord jid = {};
  char szName[64] = {};
  uint32_t dwSubscription = ROSTER_SUB_NONE;
  uint32_t dwAsk = 0;
  uint64_t qwReserved = 0;
  char szBitrate[32] = {};
  uint32_t dwType = 0;
  uint32_t dwMemberId = 0;  // unique within the login
  TRosterMember* pNext = nullptr;
};

// A roster group: id 1 and the empty name for the default group.
struct TRosterGroup {
  uint32_t dwGroupId = 0;
  uint32_t bRemoved = 0;  // deleted from the DMS roster while members still used it
  char szName[68] = {};
  TRosterMember* pChild = nullptr;
  TRosterGroup* pNext = nullptr;
};

// A member is hidden when it is an ordinary contact (type 0) whose presence
// the user does not see (subscription "none" or "from") and that has no
// pending ask. Hidden members are left out of listings, counts and notices.
bool IsUnlinkedRosterItem(const TRosterMember& member);

// The notification records of groups (88 bytes: id, parent 0, name) and of
// members (280 bytes: JID text, member id, group id, name, type, bitrate in
// the second reserved text) have the layout of the DMS records.
using TRosterGroupInfo = TDmsGroup;
using TRosterMemberInfo = TDmsMember;
// The bitrate text of a member record (the second reserved text).
inline constexpr size_t DMS_MEMBER_NAME_OFFSET = 80;
inline constexpr size_t DMS_MEMBER_RESERVED_OFFSET = 152;  // four texts of 32
// The attribute names of the four reserved texts (as the stored blocks and
// the DMS pushes spell them).
// The longest roster group name kept (the record fields hold 68 bytes).
inline constexpr size_t ROSTER_GROUP_NAME_MAX = 67;
inline constexpr const char* DMS_MEMBER_RESERVED_NAMES[4] = {"reserverd1", "reserverd2", "reserverd3", "reserverd4"};
inline constexpr size_t DMS_MEMBER_BITRATE_OFFSET = 184;

// (TMemberCapability, the presence record of DmsGetPresenceByGroup2 and
// GetMemberCapabilities, is the flat API's: libjingleex.h.)

// DMS roster: ten member blocks of up to m_dwDmsBlockSize entries each (the
// last takes the rest).
inline constexpr uint32_t DMS_MEMBER_BLOCKS = 10;
inline constexpr uint64_t DMS_BLOCK_CAPACITY = 26;

// A peer with a count of pings or requests (status lists of the worker).
struct TPeerEntry {
  TJidRecord jid = {};
  uint32_t dwCount = 0;
};

// ---------------------------------------------------------------- rooms

// The message-id ring of a room: 201 slots of 32 bytes, at most 200 ids.
struct TMessageIdRing {
  char aszIds[201][32] = {};
  uint32_t dwHead = 0;
  uint32_t dwTail = 0;
};

struct TRoomParticipant {
  TJidRecord jid = {};
  char szNick[64] = {};
  int32_t nAffiliation = 0;
  uint32_t bSelf = 0;
  uint32_t dwPresence = 0;
  uint32_t bAudio = 0;
  uint32_t bVideo = 0;
  uint32_t bCall = 0;
  uint32_t bIgnore = 0;
  uint32_t bShareV1 = 0;
  uint32_t bShareV2 = 0;
  uint32_t bUtf8 = 0;
  uint32_t bNoCaps = 0;   // the presence carried no caps element
  char szVer[17] = {};    // the first 16 characters of the caps ver
};

// A file or picture being received in-band inside messages (the message
// task's record): room pictures in their room's list, offline files in the
// client data's. The sender, its nickname (the stanza's `from` resource),
// the stream id, the name and total size the `open` announced, the
// temporary file being written and the bytes so far.
struct TPicTransfer {
  TJidRecord sender = {};
  char szNick[64] = {};
  char szSid[32] = {};
  void* pFile = nullptr;  // FILE*, open while receiving (closed with the room)
  char m_szPicName[256] = {};
  char m_szTempPath[256] = {};  // emptied once the file was moved into place
  uint64_t m_dwPicSize = 0;
  uint64_t m_dwReceived = 0;
  uint32_t bOverwrite = 0;
  uint64_t m_dwHandle = 0;      // offline files: the transfer handle; 0 for pictures
  uint64_t m_dwLastTick = 0;    // ms of the platform clock of the open or the last block
  TPicTransfer() = default;
  TPicTransfer(const TPicTransfer&) = delete;
  TPicTransfer& operator=(const TPicTransfer&) = delete;
  // Deletes the temporary file that was not moved into place (the holder
  // closes pFile first).
  ~TPicTransfer();
};
using TRoomPictureRecv = TPicTransfer;


struct TPendingRoomMsg {
  char szId[32] = {};
  uint64_t dwSerial = 0;
  uint64_t dwTick = 0;
};

struct THeldBackMessage {
  TJidRecord sender = {};
  uint32_t dwValue = 0;
  char szMessageId[32] = {};
  TChatMessage msg = {};
};

// One chat room; its address is the room handle of the API. States 0-10:
// unavailable, on query id, on presence, notified created, on config,
// available, on inviting, unknown, on accept inviting, entering persistent
// room, holding persistent room. Kinds: 0 chat room, 1 meeting room, 2
// status push room.
struct TRoomRecord {
  uint32_t dwState = 0;
  // (the handlers' fields follow the client data's)
  TJidRecord roomJid = {};  // room id (node), service (domain), query id (resource)
  char szRequestedService[64] = {};
  int32_t nAffiliation = 0;  // 0 none, 1 owner, 2 member, 3 admin
  char szRoomName[ROOM_NAME_LEN] = {};
  uint32_t bPersistent = 0;
  uint32_t dwKind = 0;
  uint32_t bOwnerMark = 0;
  std::vector<TRoomParticipant*> participants;
  std::vector<TRoomMemberItem*> members;
  std::vector<TJidRecord*> noReinvite;
  uint64_t dwDelivered = 0;
  std::vector<THeldBackMessage*> heldBack;
  uint32_t bReEnter = 0;
  uint32_t bLeft = 0;            // the own unavailable presence was sent
  uint32_t dwPresenceSent = 0;   // the presence last sent to the room
  std::vector<TPendingRoomMsg*> pendingMsgs;
  char szPendingRequestId[32] = {};   // unique-name query, then configuration form
  char szMemberQueryId[32] = {};      // id of the "owner" affiliation query; empty when none
  char szNick[64] = {};               // own nickname
  uint32_t bQuitByUser = 0;
  uint32_t bEnterReported = 0;
  std::vector<TRoomMemberItem*> receivedMembers;
  uint32_t bMembersKnown = 0;
  uint32_t bMembersAsked = 0;
  uint32_t bSubjectHandled = 0;
  uint32_t bOccupantsReported = 0;
  std::vector<TJidRecord*> departed;   // the leave list (JIDs a subject named as leaving)
  uint32_t bRejoinRequested = 0;
  char szSubjectId[32] = {};
  // The rooms' work of the worker and the stanza tasks.
  uint32_t bLeaving = 0;             // the user leaves a room he does not own
  uint32_t bDropHistory = 0;         // entered with a history request: delayed messages are dropped
  uint32_t bHistoryMark = 0;         // entering the held room also sets bDropHistory
  uint32_t bHeadlineInvite = 0;      // the invitation came as a headline
  uint32_t bLeftByOtherResource = 0; // another resource of the own account left the room
  uint32_t bCreatedHere = 0;         // the own presence created the room (status 201)
  uint32_t bEnterExReported = 0;     // ON_ENTER_PERSISTENT_ROOM_FOR_ANDROID raised
  uint64_t dwLastMsgTime = 0;        // seconds of the last room message (the join time); 0 none
  uint32_t bFromWeb = 0;             // a held room: its saved entry was saved from the web client
  std::vector<TRoomPictureRecv*> pictures;  // pictures being received, oldest first
  TMessageIdRing ring;               // the recent group-chat message ids seen in the room
  TRoomRecord() = default;
  TRoomRecord(const TRoomRecord&) = delete;
  TRoomRecord& operator=(const TRoomRecord&) = delete;
  ~TRoomRecord();  // frees its lists
};

// A held persistent room (the list kept in the client data and in private
// storage), 144 bytes.
struct TPersistentRoom {
  char szRoomId[64] = {};
  char szService[64] = {};
  uint32_t bUnavailable = 0;  // the room could not be entered
  uint32_t bFromWeb = 0;
  uint64_t dwLastMsgTime = 0;
};
static_assert(sizeof(TPersistentRoom) == 144);

// A saved room asked for with disco#info (does it still exist?): the
// worker's pending list, filled by the private-storage task and emptied by
// the discovery task's answers.
struct TPersistentRoomQuery {
  char szId[32] = {};
  char szJid[128] = {};  // room id "@" service
};

// A member who declined an invitation into a room not yet entered: his
// membership is revoked once the user is the room's owner.
struct TDeclineRecord {
  char szRoomId[64] = {};
  char szService[64] = {};
  TJidRecord decliner = {};  // resource empty
};

// A room picture the worker sends (its queue, front first).
struct TRoomPictureSend {
  char szRoomId[64] = {};
  char szService[64] = {};
  char szPath[256] = {};
  uint64_t dwBlockSize = 0;
  void* pFile = nullptr;   // FILE*, open while sending
  uint32_t dwStep = 0;     // 0 not opened, 1 sending
  uint64_t dwSeq = 0;
  char szSid[32] = {};
  uint32_t bOverwrite = 0;
};

struct TRoomTalks {
  char szRoomId[64] = {};
  char szService[64] = {};
  TMessageIdRing ring;
};

// ---------------------------------------------------------------- the data object

class CJingleData;
void LoginInf2Xmpp(CJingleData* data, buzz::XmppClientSettings* settings);

class CJingleData {
 public:
  CJingleData();
  ~CJingleData();
  CJingleData(const CJingleData&) = delete;
  CJingleData& operator=(const CJingleData&) = delete;

  // Lifetime and login.
  void Init();
  // The teardown: the client may be initialised again afterwards.
  void Uninit();
  void SetLoginInfo(const TLoginSettings& login);
  void ResetSession();
  void ClearLists();
  // Stores the handle, starts the worker when there is none and takes the
  // start semaphore (waiting without the data lock).
  void SetAppHandle(uint64_t handle);
  // Takes the worker, joins and deletes it (without holding the data lock
  // while it waits). Session ends are serialised: a second one waits for the
  // first and then finds no worker.
  void SetLogoutOK();
  // The worker's connection closed / its queue emptied while the worker
  // cannot go away (under the data lock); false / nothing when there is none.
  bool ShutdownWorkerConnection();
  void ClearWorkerQueue();

  // Locks.
  void JLock();
  void JUnlock();
  // Takes the data lock only when no other thread holds it.
  bool JTryLock();
  std::recursive_mutex& DataLock();

  // State and flags.
  uint64_t GetAppHandle();
  bool IsInited();  // no lock taken (an atomic flag)
  void SetJingleIfState(uint32_t state);
  uint32_t GetJingleIfState();
  bool IsIdle();
  bool IsLogging();
  bool IsInService();
  void SetLoginOK();
  bool IsLoginReady();
  void SetPipeBroken(bool broken);
  bool IsPipeBroken();
  void SetEncryptEnable(const void* value);
  bool IsEncryptEnable();
  void SetReady(bool ready);
  bool IsReady();
  void SetSelfJid(const TJidRecord& jid);
  TJidRecord GetSelfJid();
  void SetServerTime(uint64_t seconds, uint64_t tick_ms);
  uint32_t GetServerTime();
  void ModifyTimeZone();
  // Seconds west of UTC of the zone last read (Init, ModifyTimeZone).
  int64_t TimeZoneOffset();
  uint64_t GetFileShareStreamBitRate();
  void SetEncryptLocalUser(const char* text);
  std::string GetEncryptLocalUser();
  void SetNotifyQuitChatroom(uint32_t value);
  uint32_t GetNotifyQuitChatroom();
  void SetFileShareStreamBitRate(uint32_t kbps);
  void TakeStartSem();
  // The same with a limit in ms of platform time; false when it ran out.
  bool TakeStartSemByTime(uint32_t ms);
  void GiveStartSem();
  bool IsGetConferenceJid();
  // The conference (MUC) service of the login, kept here under the data lock
  // for the threads that are not the worker.
  void SetConferenceJid(const char* jid);
  std::string GetConferenceJid();
  // JIDs a privacy list denies (node, domain), no duplicates; emptied by
  // ResetSession.
  void AddDenyJid(const char* node, const char* domain);
  std::vector<std::pair<std::string, std::string>> DenyList();
  void SetTempPath(const char* path);
  const char* GetTempPath();
  // The peer-to-peer settings of the file transfer: the login's STUN server
  // and file-share flag, and the local addresses (LibJingleEx::SetP2PLocalAddresses).
  void SetP2PLocalAddresses(const char* addresses);
  std::string GetP2PLocalAddresses();
  std::string GetStunHost();
  uint16_t GetStunPort();
  bool IsFileShareEnabled();
  // The group-chat picture folder of the login (empty: none received).
  std::string GetPicSavePath();
  void SetFileSavePath(const char* path);
  std::string GetFileSavePath();
  const TLoginSettings& Login() const;
  // Appends the caps ext words of the enabled capabilities ("share-v1
  // share-v2 audio video call utf8", each after one blank when the text is
  // not empty); nothing when file share, audio, video and call are all off
  // (then false).
  bool GetCapsExt(std::string* ext);

  // Posts.
  void PostToJingleApp(uint16_t event, const CJingleMsgBuf* buffer = nullptr);
  void PostToXmppApp(uint32_t message_id, talk_base::MessageData* data = nullptr);
  void PostDelayedToXmppApp(int delay_ms, uint32_t message_id, talk_base::MessageData* data = nullptr);
  void PostDelayed(int delay_ms, talk_base::MessageHandler* handler, uint32_t message_id,
                   talk_base::MessageData* data = nullptr);
  CXmppApp* GetXmppApp();

  // Contacts and presence (data lock held by the caller or taken here).
  TMemberGroup* FindMemberGroup(const TJidRecord& jid);        // bare JID match
  // The record of the bare JID, made when there is none; marked as seen.
  // Records of senders outside the roster are kept up to
  // kMaxStrangerContacts: past that the least recently seen go.
  TMemberGroup* FindOrAddMemberGroup(const TJidRecord& jid);
  static constexpr size_t kMaxStrangerContacts = 1000;
  // A record of a sender outside the roster (no group, subscription none, no
  // ask, not a temporary subscription, not the own account).
  bool IsStrangerContact(const TMemberGroup& group);
  // The best presence over the contact's resources (do not disturb outranks
  // online); 0 when the contact is unknown or has none. (locks)
  int32_t GetFriendPresence(const TJidRecord& jid);
  // Up to *count resources (name, presence, file share); *count := written.
  // Null, *count unchanged, when an argument is null or the contact is
  // unknown. (locks)
  TFriendResource* GetFriendAllInfo(const TJidRecord& jid, TFriendResource* out, uint32_t* count);
  // A copy of the contact's display name, empty when unknown or unset.
  // (locks)
  std::string GetDisplayName(const TJidRecord& jid);

  // Roster groups and members (the caller holds the data lock).
  // The group of that name, appended when absent; the default group name
  // and the empty name give the default group (id 1, empty name).
  TRosterGroup* AddGroup(const char* name, uint32_t* created = nullptr);
  TRosterGroup* FindGroup(uint32_t group_id);
  TRosterGroup* FindGroupByName(const char* name);  // the default group name finds ""
  // Unlinks the group and frees it with its members: 1 when it was listed.
  uint32_t RemoveGroup(TRosterGroup* group);
  // 1: a copy of `member` (pNext null) appended with a new member id; 0: the
  // entry of the same bare JID updated (old copy, changed = name, bitrate or
  // type differ, became visible / hidden). `member->dwMemberId` := the id.
  uint32_t AddMember(TRosterGroup* group, TRosterMember* member, TRosterMember* old_copy = nullptr,
                     uint32_t* changed = nullptr, uint32_t* became_visible = nullptr,
                     uint32_t* became_hidden = nullptr);
  TRosterMember* FindMemberById(uint32_t member_id, TRosterGroup** group = nullptr);
  // The server's roster removed the contact: its first entry (full JID
  // equal) leaves every group (notice 28 when shown); removed groups left
  // empty go (notice 24, the delete-group headline); the contact record
  // keeps its resources and loses its roster fields and group names.
  void RemoveContact(const TJidRecord& jid);
  // The member of that full JID leaves the group (notice 28 when shown).
  void LeaveGroup(TRosterGroup* group, const TJidRecord& jid);
  // A removed group left empty goes (notice 24, the delete-group headline).
  void DeleteGroupIfEmpty(TRosterGroup* group);
  // The contact loses its roster fields and group names (not its resources).
  static void ClearContactRoster(TMemberGroup* contact);
  // The "delete group" headline to the own bare JID (all own resources).
  void SendDeleteGroupNotify(const char* group_name);
  uint32_t CountVisibleMembers();
  uint32_t CountDmsGroups();  // groups whose removed flag is 0
  // Raises a notification through g_pfnOnMessage (client: this object, user
  // data: the caller's handle); nothing when none is registered.
  void Notify(uint32_t id, const void* data, uint32_t len);

  // Queries of the flat API (result codes of jinglerecords.h).
  // Groups of parent 0 (removed ones left out) from *start on; 28 with
  // *start := the next index when more remain, else 0 with *start := the
  // number of listed groups. Another parent: 0 items, 0.
  uint32_t DmsQuerySubGroups(uint64_t parent_id, TDmsGroup* items, uint32_t* count, uint32_t* start);
  // The group's visible members from *start on; 28 with *next := the next
  // index when more remain. (locks)
  uint32_t DmsQueryMembers(uint32_t group_id, TDmsMember* items, uint32_t* count, const uint32_t* start,
                           uint32_t* next);
  // JID record and best presence (1 for a member of type not 0) per visible
  // member from *position on; 37 with *position := the next index. (locks)
  uint32_t DmsGetPresenceByGroup(TDmsPresence* items, uint32_t* count, uint32_t group_id, uint32_t* position);
  // The same with the presence record of `resource_count` (1..8) names of 64
  // characters (only the JID text for a member of type not 0). (locks)
  uint32_t DmsGetPresenceByGroup2(const char* resources, uint32_t resource_count, TMemberCapability* items,
                                  uint32_t* count, uint32_t group_id, uint32_t* position);
  // 3 bad arguments, 9 contact unknown, 0 filled. (locks)
  uint32_t GetMemberCapabilities(const char* resources, uint32_t resource_count, const TJidRecord& jid,
                                 TMemberCapability* out);
  // DMS groups, DMS members and the roster received. (locks)
  bool IsDmsReady();

  // DMS members (the caller holds the data lock).
  TDmsMember* FindDmsMember(uint64_t serial, int32_t* block = nullptr);
  // Appends a copy to the first of blocks 0-8 below capacity (else block 9);
  // every entry of the same JID text takes its name. Returns the block and
  // sets in *mask the bits of the blocks changed.
  int32_t AddDmsMember(const TDmsMember& member, uint32_t* mask);
  // Deletes the first entry with that serial: its block, or -1.
  int32_t DelDmsMember(uint64_t serial);
  // Every entry of the record's JID text takes its name and reserved texts;
  // the mask of the blocks changed.
  uint32_t ModifyDmsMember(const TDmsMember& member);
  bool IsDmsMemberInGroup(uint64_t group_serial, const TDmsMember& member);
  // Per block in order, the serial of its first entry of that JID text.
  void GetDmsMemberIds(const char* jid_text, std::vector<uint32_t>* ids);
  TDmsGroup* FindDmsGroup(uint64_t serial);

  // Roster file "<config path>[/]<own bare JID>.xml".
  // Loads it as the roster document and copies its version: 1, or 0 when
  // there is no config path or file, or the file does not parse.
  uint32_t GetRosterData(char* version, uint32_t size);
  // Writes the roster file when the roster changed (data lock held).
  void SaveRoster2File();

  // Rooms.
  TRoomRecord* AddRoom(const char* name, uint32_t persistent, uint32_t state, uint32_t kind, uint32_t owner);
  uint32_t CountRooms(uint32_t kind, uint32_t persistent);
  TRoomRecord* FindRoom(const char* service, const char* room_id);
  TRoomRecord* FindRoomByJid(const char* room_id, const char* service);
  TRoomRecord* GetRoomHandle(const TJidRecord& room);
  bool IsRoomHandleValid(const void* room);
  void DeleteRoom(TRoomRecord* room);
  TRoomRecord* RemoveRoom(const char* room_id, const char* service);
  bool IsScreenedChatroom(const char* room_id, const char* service);
  void AddScreenedChatroom(const char* room_id, const char* service);
  void DelScreenedChatroom(const char* room_id, const char* service);
  uint32_t GetCustomCfg(char* key_value_item);
  bool IsFileSessionValid(const void* handle);
  void PrintDebugInfo(uint64_t sections, const TJidRecord* filter = nullptr);
  // Copies at most 148 screened pairs into `out` and returns their number.
  uint32_t GetScreenedChatrooms(TRoomPair* out, uint32_t capacity = 148);
  void RemoveRoomMsgIds(const char* room_id, const char* service);
  TRoomTalks* FindRoomMsgIds(const char* room_id, const char* service);
  TRoomTalks* FindOrAddRoomMsgIds(const char* room_id, const char* service);
  void NotifyBufferedChatRoomMsgs(TRoomRecord* room, bool check_ids);
  void NotifyAllBufferedChatRoomMsgs(bool check_ids);
  // Loads "<config path>/<own bare JID>.chatroom_history.xml"; 1 loaded.
  uint32_t LoadChatRoomHistory(uint64_t* version);
  // The same for the bare JID text given.
  uint32_t LoadChatRoomHistoryOf(const std::string& bare_jid, uint64_t* version);
  // 0: no pending conference request is recorded by the client.
  uint32_t IfExistIqId(const char* id, bool remove, void* out);

  // Shared lists and fields the worker, the pump and the tasks use under the
  // data lock.
  CMemberTable m_vMemberGroups;   // presence table
  std::vector<TRoomRecord*> m_Rooms;
  std::vector<TRoomTalks*> m_vRoomTalks;
  std::vector<TPeerEntry> m_vStatusRequesters;  // sent "get status" to us
  std::vector<TPeerEntry> m_vTempSubscriptions; // we sent "get status" to them
  std::vector<TPeerEntry> m_vStatusPeers;       // "info status" arrived; count = unanswered pings
  std::vector<TJidRecord> m_vStatusWatchers;
  CCustomCfgList* m_pCustomCfg = nullptr;
  uint32_t m_dwPresence = PRESENCE_ONLINE;  // own presence
  uint32_t m_bSecurityNotified = 0;
  uint32_t m_bClearAllFileShareSessions = 0;
  uint64_t m_dwActiveTransfers = 0;
  uint32_t m_bPersistentRoomsLoaded = 0;
  uint32_t m_bCustomCfgAvailable = 0;
  uint64_t m_dwStreamStartTick = 0;
  std::vector<TPersistentRoom> m_vPersistentRooms;  // held persistent rooms
  // Offline files being received (the message task's), and the worker's
  // offline file in progress: the id of its steps and its peer text (the
  // message task advances the worker on a receipt of that id).
  std::vector<TPicTransfer*> m_vOfflineFiles;
  char m_szLastOfflineFileId[32] = {};
  char m_szLastOfflineFilePeer[64] = {};
  uint32_t m_bPersistentRoomsChanged = 0;
  uint32_t m_bScreenedRoomsLoaded = 0;
  buzz::XmlElement* m_pChatRoomHistory = nullptr;  // the loaded history document
  uint64_t m_dwChatRoomHistoryVersion = 0;
  uint32_t m_bDiscoPending = 0;
  char m_szDefaultGroupName[64] = {};

  // Roster groups (a list in creation order), DMS roster and roster file;
  // all under the data lock. The counters and flags belong to one login
  // (cleared by ResetSession).
  TRosterGroup* m_pRosterGroups = nullptr;
  std::vector<TDmsGroup*> m_vDmsGroups;
  std::vector<TDmsMember*> m_vDmsMembers[DMS_MEMBER_BLOCKS];
  uint64_t m_dwDmsGroupSerial = 0;   // highest DMS group serial seen
  uint64_t m_dwDmsMemberSerial = 0;  // highest DMS member serial seen
  uint32_t m_bDmsGroupsReceived = 0;
  uint32_t m_bDmsMembersReceived = 0;
  uint64_t m_dwDmsBlockSize = DMS_BLOCK_CAPACITY;
  buzz::XmlElement* m_pRosterDoc = nullptr;  // the roster file read or being written
  uint32_t m_bRosterChanged = 0;
  uint32_t m_dwLastGroupId = 0;
  uint32_t m_dwLastMemberId = 0;
  uint32_t m_bRosterReceived = 0;
  char m_szRosterVersion[64] = {};

 private:
  // The roster parts of ClearLists and ResetSession.
  void ClearRosterLists();
  void ResetRosterSession();
  friend void LoginInf2Xmpp(CJingleData* data, buzz::XmppClientSettings* settings);
  struct Impl;
  Impl* impl_;
};

extern CJingleData g_cJingleData;

namespace jingle_data_rooms {
// "<node>@<domain>" of the own JID (the session's copy, GetSelfJid), or
// empty when either part is empty. The history file's writer and reader
// both name the file from it.
std::string OwnBareJid(const TJidRecord& self);
// "<config path>[/]<bare JID>.chatroom_history.xml", or empty when the JID
// text is empty or holds "/" or "..".
std::string HistoryFileName(const char* config_path, const std::string& bare_jid);
}  // namespace jingle_data_rooms

namespace jingle_data_roster {
// "<config path>[/]<bare JID>.xml", or empty when the config path or the
// JID text is empty, or the JID text holds "/" or "..".
std::string RosterFileName(const char* config_path, const std::string& bare_jid);
// The roster file's document of the data's groups and contacts (data lock
// held): root "roster" (ver), "groups" and "contacts"; the caller frees it.
buzz::XmlElement* BuildRosterDocument(CJingleData* data);
// Whether the JID's text fits a 64-byte record field (logged when not:
// the member is left out rather than cut to someone else's JID).
bool RosterJidFits(const TJidRecord& jid, const char* where);
// A member as the flat API and the member notifications carry it; false
// (logged) when its JID does not fit.
bool RosterMemberRecord(const TRosterMember& member, uint32_t group_id, TDmsMember* out);
// A group as the group notifications carry it (parent 0; the default
// group under its shown name).
TDmsGroup RosterGroupRecord(const CJingleData* data, const TRosterGroup& group);
// The "delete group" headline to the own bare JID (a new "green" id).
buzz::XmlElement* BuildDeleteGroupNotice(const std::string& own_bare_jid, const char* group_name);
// The empty name, "未分组联系人" or the name Init keeps name the default group.
bool IsDefaultGroupName(const CJingleData* data, const char* name);
const char* DefaultGroupName(const CJingleData* data);
}  // namespace jingle_data_roster

// The XMPP client settings of the stored login (the application's login
// step); a login with bUseTls requires TLS (no compression). Also reads
// MTSTACK_IM_CA_FILE, MTSTACK_IM_REQUIRE_TLS=1 and
// MTSTACK_IM_ALLOW_PLAIN=1; the stored passwords are wiped once copied into
// the settings' secrets.
void LoginInf2Xmpp(CJingleData* data, buzz::XmppClientSettings* settings);

// Scope guard of the data lock.
class JAutoLock {
 public:
  JAutoLock() { g_cJingleData.JLock(); }
  ~JAutoLock() { g_cJingleData.JUnlock(); }
  JAutoLock(const JAutoLock&) = delete;
  JAutoLock& operator=(const JAutoLock&) = delete;
};

// The notification relay every piece of the client raises through.
using PfnOnMessage = void (*)(uint32_t id, void* client, uint64_t user, const void* data, uint32_t len);
extern PfnOnMessage g_pfnOnMessage;
