#pragma once
// Records of the XMPP client API: what callers fill, what notifications
// carry, the notification ids and the result codes. Fixed layouts: texts are
// zero-terminated UTF-8 inside zero-filled arrays, cut to their field; the
// sizes below are part of the API (static_assert).

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- sizes

inline constexpr size_t JID_PART_LEN = 64;      // node, domain, resource
inline constexpr size_t MAX_RAND_ID_LENGTH = 32;
inline constexpr size_t ROOM_NAME_LEN = 132;
inline constexpr uint64_t MAX_TRANSFER_FILE_SIZE = 4194304;  // pictures and offline files

// ---------------------------------------------------------------- JID

struct TJidRecord {
  char node[JID_PART_LEN];
  char domain[JID_PART_LEN];
  char resource[JID_PART_LEN];
};
static_assert(sizeof(TJidRecord) == 192);

// Room id and service.
struct TRoomPair {
  char roomId[JID_PART_LEN];
  char service[JID_PART_LEN];
};
static_assert(sizeof(TRoomPair) == 128);

// ---------------------------------------------------------------- login

struct TLoginSettings {
  char szUserName[64];
  char szDomain[64];
  char szPassword[64];
  char szHost[64];
  char szResource[64];
  uint32_t bUseTls;
  uint32_t bUseCompression;
  uint16_t wPort;  // 0: 5222
  char szEnterpriseName[64];
  uint32_t bFileShare;
  char szStunHost[32];
  uint16_t wStunPort;
  char szRelayHost[32];
  char szDefaultSavePath[256];
  uint32_t bAudio;
  uint32_t bVideo;
  uint32_t bCall;
  uint32_t dwInitialPresence;  // below 2: keep the presence held
  char szGroupChatPicPath[256];
  uint32_t dwSpare;
  uint32_t bUseSocks5;
  char szProxyHost[64];
  uint16_t wProxyPort;  // 0: 1080
  char szProxyUser[64];
  char szProxyPassword[64];
  char szConfigPath[256];
};
static_assert(sizeof(TLoginSettings) == 1456);

// ---------------------------------------------------------------- chat

struct TFontInfo {
  int64_t lfHeight;
  int64_t lfWidth;
  int64_t lfEscapement;
  int64_t lfOrientation;
  int64_t lfWeight;
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  char lfFaceName[32];
};
static_assert(sizeof(TFontInfo) == 80);

struct TChatPicture {
  uint64_t dwIndex;
  char szPath[256];
};

inline constexpr size_t CHAT_HEADER_LEN = 68;
inline constexpr size_t CHAT_CONTENT_LEN = 2052;
inline constexpr size_t CHAT_MAX_PICTURES = 4;

struct TChatMessage {
  TFontInfo font;
  uint64_t dwColor;
  int64_t tTime;
  char szHeader[CHAT_HEADER_LEN];
  char szContent[CHAT_CONTENT_LEN];
  uint64_t dwChatType;
  uint64_t dwPicCount;
  TChatPicture pics[CHAT_MAX_PICTURES];
  uint64_t dwContext;
  // 0 none; 2011 enciphered, not deciphered here; 2015 deciphering failed;
  // 2020 deciphered.
  uint64_t dwSecurity;
};
static_assert(sizeof(TChatMessage) == 3304);
static_assert(offsetof(TChatMessage, szContent) == 164);
static_assert(offsetof(TChatMessage, pics) == 2232);

inline constexpr uint64_t CHAT_SECURITY_NONE = 0;
inline constexpr uint64_t CHAT_SECURITY_NOT_DECIPHERED = 2011;
inline constexpr uint64_t CHAT_SECURITY_FAILED = 2015;
inline constexpr uint64_t CHAT_SECURITY_DECIPHERED = 2020;
// The send refused because the content could not be enciphered.
inline constexpr uint32_t CHAT_SECURITY_ENCIPHER_FAILED = 2014;

// The custom message (splash and others); also TCustomBody of the API.
struct TCustomMessage {
  int32_t nType;  // 1 splash
  uint32_t dwSelect;
  int32_t nParam[4];  // nParam[1]: the splash type
  char szText[4096];
};
using TCustomBody = TCustomMessage;
static_assert(sizeof(TCustomMessage) == 4120);

// ---------------------------------------------------------------- files, vCard

struct TFileShareEntry {
  uint32_t dwKind;  // 0 file, 1 image, 2 folder
  char szName[260];
  uint64_t dwSize;  // all ones when unknown
  uint64_t dwWidth;
  uint64_t dwHeight;
};
struct TFileShareManifest {
  TFileShareEntry entry;
  uint64_t dwCount;  // 0 or 1
  uint64_t dwLocal;
};
static_assert(sizeof(TFileShareManifest) == 304);

struct TVCard {
  char szName[32];
  uint32_t bCustomPortrait;
  int32_t nPortraitIndex;
  uint32_t dwImageType;
  uint8_t abyImage[4100];
  uint64_t dwImageLen;
};
static_assert(sizeof(TVCard) == 4152);

// An entry of LibJingleEx::GetFriendAllInfo.
struct TFriendResource {
  char szResource[64];
  uint32_t dwPresence;
  uint32_t bFileShare;
};

// ---------------------------------------------------------------- notification payloads

// ON_XMPP_STATE: engine state (3 open, 4 closed) and sub-code.
struct TXmppStateInfo {
  uint32_t dwState;
  uint32_t dwSubCode;
};
// Disconnect sub-codes.
inline constexpr uint32_t STATE_SUBCODE_NONE = 0;
inline constexpr uint32_t STATE_SUBCODE_UNAUTHORIZED = 1;
inline constexpr uint32_t STATE_SUBCODE_CONFLICT = 2;
inline constexpr uint32_t STATE_SUBCODE_DISCONECTED = 3;

// ON_FRIEND_PRESENCE (280 bytes).
struct TFriendPresenceInfo {
  TJidRecord jid;
  int32_t nPresence;
  char szStatus[32];
  uint32_t bShare;
  uint32_t bAudio;
  uint32_t bVideo;
  uint32_t bCall;
  uint32_t bSelf;       // another resource of the own account
  int32_t nBestPresence;
  uint32_t bNew;
  uint32_t bAnyAudio;
  uint32_t bAnyVideo;
  uint32_t bFromRoom;
  uint32_t bChanged;
  uint32_t bDelayed;
  uint32_t bDelayedNew;  // the delayed flag of a new entry (0 for an existing one)
};
static_assert(sizeof(TFriendPresenceInfo) == 280);

// ON_P2P_MESSAGE.
struct TP2PChatMessageInfo {
  TJidRecord sender;
  uint32_t bDelayed;
  char szMessageId[32];
  TChatMessage msg;
};

// ON_P2P_MESSAGE_ACK: result 1 receipt, 0 none in time.
struct TP2PChatAckInfo {
  uint64_t dwSerial;
  uint32_t dwResult;
  uint32_t dwError;
};

// ON_CHAR_STATE: 0 active, 1 composing, 2 paused.
struct TCharStateInfo {
  TJidRecord jid;
  uint32_t dwState;
};

// ON_SPLASH and ON_CUSTOM_MESSAGE.
struct TSplashInfo {
  TJidRecord jid;
  TCustomBody body;
};

// ---------------------------------------------------------------- room notification payloads
//
// Fields end to end as the notifications carry them (packed: a u64 may
// follow an odd text); the room handle is the address of the client's room
// record. Texts are zero-filled and cut to their field.

// One member of a room's member list (200 bytes): affiliation 0 none, 1
// owner, 2 member, 3 admin, -1 another text; self 1 for the own bare JID.
struct TRoomMemberItem {
  TJidRecord jid = {};
  int32_t nAffiliation = 0;
  int32_t bSelf = 0;
};
static_assert(sizeof(TRoomMemberItem) == 200);

// At most this many members in one ON_ROOM_ROSTER_ADDED / _DELETED.
inline constexpr uint32_t ROOM_ROSTER_PAGE = 20;

#pragma pack(push, 1)
// ON_CREATE_UNIQUE_CHATROOM: 0 created and configured, 1 entered an
// existing room, -1 failed.
struct TRoomResultInfo {
  uint64_t hRoom;
  int32_t nResult;
  char szRoomId[64];
  char szService[64];
};
static_assert(sizeof(TRoomResultInfo) == 140);

// ON_ACCEPT_INVITE_RESULT: the first two fields of TRoomResultInfo (1 the
// invited room was entered, 0 it no longer existed).
inline constexpr uint32_t kAcceptInviteResultLen = 12;

// ON_ROOM_INVITED: room type 0 ordinary, 1 conference, 2 enterprise.
struct TRoomInviteInfo {
  uint64_t hRoom;
  TJidRecord inviter;
  uint32_t bPersistent;
  uint32_t dwType;
  char szName[ROOM_NAME_LEN];
  char szRoomId[64];
  char szService[64];
};
static_assert(sizeof(TRoomInviteInfo) == 468);

// ON_PARTICIPANT_PRESENCE: kind 0 left, 1 joined, 2 changed, 3 removed. The
// two addresses are valid only during the callback.
struct TRoomParticipantInfo {
  uint64_t hRoom;
  TJidRecord jid;
  uint64_t pPresence;  // address of a u32 presence code
  uint64_t pStatus;    // address of the status text, 0 when none
  uint32_t dwAffiliation;
  uint32_t bSelf;
  int32_t nKind;
  uint32_t dwBestPresence;
  char szRoomId[64];
  char szService[64];
};
static_assert(sizeof(TRoomParticipantInfo) == 360);
inline constexpr int32_t ROOM_PRESENCE_LEFT = 0;
inline constexpr int32_t ROOM_PRESENCE_JOINED = 1;
inline constexpr int32_t ROOM_PRESENCE_CHANGED = 2;
inline constexpr int32_t ROOM_PRESENCE_KICKED = 3;

// ON_ROOM_DESTROYED.
struct TRoomIdInfo {
  uint64_t hRoom;
  char szRoomId[64];
  char szService[64];
};
static_assert(sizeof(TRoomIdInfo) == 136);

// ON_GROUPCHAT_MESSAGE.
struct TRoomMessageInfo {
  uint64_t hRoom;
  TJidRecord sender;
  uint32_t bDelayed;
  char szMessageId[32];
  TChatMessage msg;
  char szRoomId[64];
  char szService[64];
};
static_assert(sizeof(TRoomMessageInfo) == 3668);

// ON_GROUPCHAT_ACK: result 1 the room echoed the message, 0 no echo within
// 180000 ms (148 bytes); a refused send adds its error (152 bytes).
struct TRoomMessageAckInfo {
  uint64_t hRoom;
  uint64_t dwSerial;
  uint32_t dwResult;
  char szRoomId[64];
  char szService[64];
  uint32_t dwError;
};
static_assert(sizeof(TRoomMessageAckInfo) == 152);
inline constexpr uint32_t kRoomMessageAckLen = 148;

// ON_ROOM_CONFIG and ON_ENTER_PERSISTENT_ROOM_FOR_ANDROID.
struct TRoomNameInfo {
  uint64_t hRoom;
  char szName[ROOM_NAME_LEN];
  char szRoomId[64];
  char szService[64];
};
static_assert(sizeof(TRoomNameInfo) == 268);

// ON_ROOM_ROSTER_ADDED and ON_ROOM_ROSTER_DELETED: 1 to 20 members; the
// length given is 144 + 200 * count.
struct TRoomRosterInfo {
  uint64_t hRoom;
  char szRoomId[64];
  char szService[64];
  uint64_t dwCount;
  TRoomMemberItem items[ROOM_ROSTER_PAGE];
};
static_assert(sizeof(TRoomRosterInfo) == 4144);
inline constexpr uint32_t kRoomRosterHeadLen = 144;

// ON_CHATROOM_MEMBER_ADD.
struct TRoomMemberAddInfo {
  uint64_t hRoom;
  TJidRecord member;
  char szRoomId[64];
  char szService[64];
};
static_assert(sizeof(TRoomMemberAddInfo) == 328);

// ON_DECLINE: reason 1 "persistent chatroom count limited", 2 "temp
// chatroom count limited", 3 "weibo declined", 0 another reason.
struct TDeclineNotice {
  char szRoomId[64];
  char szService[64];
  char szName[ROOM_NAME_LEN];
  uint32_t dwReason;
  TJidRecord decliner;
};
static_assert(sizeof(TDeclineNotice) == 456);

// ON_ENTER_PERSISTENT_ROOM.
struct TRoomEnterInfo {
  uint64_t hRoom;
  uint32_t dwAffiliation;
  char szName[ROOM_NAME_LEN];
  char szRoomId[64];
  char szService[64];
  uint32_t bPersistent;
};
static_assert(sizeof(TRoomEnterInfo) == 276);

// ON_ENTER_PERSISTENT_ROOM_FAIL.
struct TPersistentRoomFailInfo {
  char szName[ROOM_NAME_LEN];
  char szRoomId[64];
  char szService[64];
};
static_assert(sizeof(TPersistentRoomFailInfo) == 260);

// ON_ROOM_AFFILIATION_CHANGED.
struct TRoomAffiliationInfo {
  uint64_t hRoom;
  int32_t nPrevious;
  int32_t nNew;
};
static_assert(sizeof(TRoomAffiliationInfo) == 16);

// ON_CHATROOM_PIC_OPEN.
struct TRoomPictureOpenInfo {
  uint64_t hRoom;
  TJidRecord sender;
  char szSid[32];
  uint64_t dwSize;
  char szFileName[256];
  char szRoomId[64];
  char szService[64];
};
static_assert(sizeof(TRoomPictureOpenInfo) == 624);

// ON_CHATROOM_PIC_DATA: percentage received 0-100.
struct TRoomPictureDataInfo {
  uint64_t hRoom;
  TJidRecord sender;
  char szSid[32];
  uint64_t dwPercent;
  char szRoomId[64];
  char szService[64];
};
static_assert(sizeof(TRoomPictureDataInfo) == 368);

// ON_CHATROOM_PIC_CLOSE.
struct TRoomPictureCloseInfo {
  uint64_t hRoom;
  TJidRecord sender;
  char szSid[32];
  char szFilePath[256];
  char szRoomId[64];
  char szService[64];
};
static_assert(sizeof(TRoomPictureCloseInfo) == 616);

// ON_CHATROOM_PIC_FAIL: reason 2 the own leave, 3 the sender left.
struct TRoomPictureFailInfo {
  uint64_t hRoom;
  TJidRecord sender;
  char szSid[32];
  uint64_t dwReason;
  char szRoomId[64];
  char szService[64];
};
static_assert(sizeof(TRoomPictureFailInfo) == 368);
#pragma pack(pop)

// ON_PERSISTENT_CHATROOMS: a u32 count, then count entries (at most 61 in
// one notification); ON_PERSISTENT_CHATROOMS_FIN ends the series.
struct TPersistentRoomEntry {
  TJidRecord room;  // room id, service, empty resource
  char szName[ROOM_NAME_LEN];
};
static_assert(sizeof(TPersistentRoomEntry) == 324);

// ---------------------------------------------------------------- notification ids

enum EmJingleNotify : uint32_t {
  ON_XMPP_STATE = 1,
  ON_ROSTER_LOADED = 2,  // the roster applied: the address of the client's group list (8 bytes)
  ON_FRIEND_PRESENCE = 6,
  ON_P2P_MESSAGE = 7,
  ON_SUBSCRIBE_REQUEST = 8,
  ON_CHATROOM_SERVICE_AVAILABLE = 9,
  ON_CREATE_UNIQUE_CHATROOM = 10,
  ON_MULTICHAT_CREATE = 11,
  ON_PARTICIPANT_PRESENCE = 12,
  ON_ROOM_AFFILIATION_CHANGED = 13,
  ON_CHATROOM_DESTROYED = 14,
  ON_GROUPCHAT_MESSAGE = 15,
  ON_FILE_OFFER = 16,
  ON_FILE_TRANSFER = 17,
  ON_FILE_COMPLETE = 18,
  ON_FILE_CANCEL = 19,
  ON_FILE_FAILURE = 20,
  ON_FILE_PROGRESS = 21,
  ON_VCARD = 22,
  ON_DMS_GROUP_ADD = 23,
  ON_DMS_GROUP_DEL = 24,
  ON_DMS_GROUP_MODIFY = 25,
  ON_DMS_MEMBER_ADD = 27,
  ON_DMS_MEMBER_DEL = 28,
  ON_DMS_MEMBER_MODIFY = 29,
  ON_DMS_MEMBER_MOVE = 30,
  ON_CUSTOM_MESSAGE = 35,
  ON_ENTER_PERSISTENT_ROOM = 36,
  ON_ENTER_PERSISTENT_ROOM_EX = 37,
  ON_ROOM_CONFIG = 38,
  ON_ACCEPT_INVITE = 39,
  ON_MEMBERS_DATA_READY = 40,
  ON_SECURITY_NOTIFY = 41,
  ON_DECLINE = 42,
  ON_OFFLINE_MSG_OVERFLOW = 43,
  ON_ROOM_ROSTER_ADDED = 44,
  ON_ROOM_ROSTER_DELETED = 45,
  ON_CHATROOM_PIC_OPEN = 46,
  ON_CHATROOM_PIC_DATA = 47,
  ON_CHATROOM_PIC_CLOSE = 48,
  ON_CHATROOM_PIC_FAIL = 49,
  ON_CHATROOM_MEMBER_ADD = 50,
  ON_PERSISTENT_CHATROOMS = 51,
  ON_PERSISTENT_CHATROOMS_FIN = 52,
  ON_ENTER_PERSISTENT_ROOM_FAIL = 53,
  ON_CHAR_STATE = 54,
  ON_SPLASH = 55,
  ON_CONFIG_DATA_READY = 56,
  ON_CONFIG_ITEM_CHANGE = 57,
  ON_P2P_MESSAGE_ACK = 58,
  ON_GROUPCHAT_MESSAGE_ACK = 59,
  ON_FRIEND_CONFERENCE = 60,
  ON_ROOM_MESSAGE_RECEIPT = 61,  // raised by the message task, taken by nobody
  ON_OFFLINE_FILE_MSG_OVERFLOW = 62,
  ON_P2P_OFFLINE_FILE_OPEN = 63,
  ON_P2P_OFFLINE_FILE_CLOSE = 65,
};

// The names the IM relay and the stanza tasks use for the same ids.
inline constexpr uint32_t ON_CHAT_MESSAGE = ON_P2P_MESSAGE;
inline constexpr uint32_t ON_P2P_CHAT_ACK = ON_P2P_MESSAGE_ACK;
inline constexpr uint32_t ON_GROUPCHAT_ACK = ON_GROUPCHAT_MESSAGE_ACK;
inline constexpr uint32_t ON_ROOM_INVITED = ON_MULTICHAT_CREATE;
inline constexpr uint32_t ON_ROOM_DESTROYED = ON_CHATROOM_DESTROYED;
inline constexpr uint32_t ON_GROUP_ADDED = ON_DMS_GROUP_ADD;
inline constexpr uint32_t ON_GROUP_DELETED = ON_DMS_GROUP_DEL;
inline constexpr uint32_t ON_GROUP_MODIFIED = ON_DMS_GROUP_MODIFY;
inline constexpr uint32_t ON_MEMBER_ADDED = ON_DMS_MEMBER_ADD;
inline constexpr uint32_t ON_MEMBER_DELETED = ON_DMS_MEMBER_DEL;
inline constexpr uint32_t ON_MEMBER_MODIFIED = ON_DMS_MEMBER_MODIFY;
inline constexpr uint32_t ON_MEMBER_MOVED = ON_DMS_MEMBER_MOVE;
inline constexpr uint32_t ON_MEETING_NOTIFY = ON_CUSTOM_MESSAGE;
inline constexpr uint32_t ON_ENTER_PERSISTENT_ROOM_FOR_ANDROID = ON_ENTER_PERSISTENT_ROOM_EX;
inline constexpr uint32_t ON_ACCEPT_INVITE_RESULT = ON_ACCEPT_INVITE;

// ---------------------------------------------------------------- result codes

enum EmJingleResult : uint32_t {
  JINGLE_OK = 0,
  JINGLE_ERR_ALREADY_INITED = 1,
  JINGLE_ERR_NOT_INITED = 2,  // also: a logout is already running
  JINGLE_ERR_INVALID_ARG = 3,
  JINGLE_ERR_INVALID_JID = 4,
  JINGLE_ERR_NOT_IN_ROSTER = 9,
  JINGLE_ERR_ROOM_NOT_FOUND = 10,
  JINGLE_ERR_NOT_LOGIN = 11,
  JINGLE_ERR_NO_CONFERENCE_SERVICE = 12,
  JINGLE_ERR_ROOM_NOT_READY = 13,
  JINGLE_ERR_MAX_GROUPS = 24,
  JINGLE_ERR_MORE_ITEMS = 28,
  JINGLE_ERR_SELF_MEMBER = 30,
  JINGLE_ERR_MAX_MEMBERS = 35,
  JINGLE_ERR_PAGE_FULL = 37,
  JINGLE_ERR_INVITE_SELF = 38,
  err_invalid_handle = 39,
  JINGLE_ERR_MAX_TEMP_ROOMS = 41,
  JINGLE_ERR_MAX_PERSISTENT_ROOMS = 42,
  JINGLE_ERR_NOT_IN_ROOM_LIST = 47,
  JINGLE_ERR_NO_CUSTOM_CONFIG = 50,
  JINGLE_ERR_NESTED_GROUP = 53,
  JINGLE_ERR_NO_SUCH_GROUP = 55,
  JINGLE_ERR_GROUP_REMOVED = 56,
  JINGLE_ERR_MEMBER_EXISTS = 57,
  JINGLE_ERR_DMS_NOT_READY = 59,
  JINGLE_ERR_DEFAULT_GROUP = 61,
  JINGLE_ERR_GROUP_NAME_TAKEN = 62,
  JINGLE_ERR_ROOM_EXISTS = 63,
  JINGLE_ERR_MEMBERS_LEFT_OUT = 64,
  JINGLE_ERR_NOT_IDLE = 65,
};

// Interface states.
enum EmJingleIfState : uint32_t { STATE_IDLE = 0, STATE_LOGGING = 1, STATE_LOGOUTING = 2, STATE_SERVICE = 3 };

// Presence numbers.
enum EmJinglePresence : int32_t {
  PRESENCE_NONE = 0,
  PRESENCE_OFFLINE = 1,
  PRESENCE_XA = 2,
  PRESENCE_AWAY = 3,
  PRESENCE_DND = 4,
  PRESENCE_ONLINE = 5,
  PRESENCE_CHAT = 6,
};
