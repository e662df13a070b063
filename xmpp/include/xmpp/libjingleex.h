#pragma once
// The flat API of the XMPP client. Every call checks its arguments and the
// client's state, then posts the request to the client's platform
// application (or straight to its worker thread) and returns a result code
// (jinglerecords.h); results arrive later through the notification callback
// registered with Init, on the client's own threads, never on the caller's.

#include <cstddef>
#include <cstdint>

#include "xmpp/jinglerecords.h"

// (notification id, client handle, caller's user data from Login, data, length)
using PfnJingleNotify = void (*)(uint32_t id, void* client, uint64_t user, const void* data, uint32_t len);
// The raw stanza log and the client's log text outputs.
using PfnJingleLog = void (*)(const char* text, uint64_t a, uint64_t b, uint64_t c);
using PfnJinglePrint = void (*)(const char* text);
// Block notes around the calls that can wait (installed by the IM service;
// none by default): register returns a token given back to unregister.
using PfnJingleBlockRegister = uint64_t (*)(const char* note);
using PfnJingleBlockUnregister = void (*)(uint64_t token);

// DMS group record (88 bytes): groups are not nested, parent id 0.
struct TDmsGroup {
  uint64_t dwGroupId;
  uint64_t dwParentId;
  char szName[68];
  uint8_t abyReserved[4];
};
static_assert(sizeof(TDmsGroup) == 88);

// DMS member record (280 bytes): the member's JID text, its serial number,
// its group and its type (0 an account of the server, else an outside
// number); the other bytes belong to the roster storage.
struct TDmsMember {
  char szJid[64];
  uint64_t dwSerial;
  uint64_t dwGroupId;  // the low 32 bits carry the group
  uint8_t abyInfo[68];
  uint32_t dwType;
  uint8_t abyMore[128];
};
static_assert(sizeof(TDmsMember) == 280);
static_assert(offsetof(TDmsMember, dwType) == 148);

// DMS move record (264 bytes).
struct TDmsMove {
  uint32_t adwMemberIds[64];
  uint32_t dwCount;
  uint32_t dwTargetGroup;
};
static_assert(sizeof(TDmsMove) == 264);

// Presence entries of the DMS presence queries.
struct TDmsPresence {
  TJidRecord jid;
  int32_t nPresence;
  uint32_t dwSerial;
};
struct TDmsPresence2 {
  TJidRecord jid;
  int32_t nPresence;
  uint32_t dwSerial;
  uint32_t bAudio;
};
static_assert(sizeof(TDmsPresence2) == 204);

// The capabilities of a contact over the given resources (all when none).
struct TMemberCapabilities {
  uint32_t bShareV1;
  uint32_t bShareV2;
  uint32_t bAudio;
  uint32_t bVideo;
  uint32_t bCall;
  uint32_t bUtf8;
};

// The presence record of a member or contact (204 bytes): per requested
// resource name (up to 8, in the order given) its presence, audio, video and
// call flags; the best presence and the any-audio and any-video flags over
// all resources.
struct TMemberCapability {
  char szJid[64];
  uint32_t dwPresence;
  uint32_t adwPresence[8];
  uint32_t bAnyAudio;
  uint32_t bAnyVideo;
  uint32_t abAudio[8];
  uint32_t abVideo[8];
  uint32_t abCall[8];
};
static_assert(sizeof(TMemberCapability) == 204);

// Custom-configuration item (4128 bytes).
struct TCustomConfigItem {
  char szKey[32];
  char szValue[4096];
};
static_assert(sizeof(TCustomConfigItem) == 4128);

// Most items of one screened-room or custom-configuration request.
inline constexpr uint32_t MAX_SCREENED_ROOMS = 148;
inline constexpr uint32_t MAX_CUSTOM_CFG_ITEMS = 4;
inline constexpr uint32_t MAX_MOVE_MEMBERS = 64;

namespace LibJingleEx {

inline constexpr int32_t CHATROOM_PRESENCE_FLAG_KICKED = 3;

// Session and general.
uint32_t Init(PfnJingleNotify callback);
// Ends the client for good: a session still in place is logged out (the
// bounded wait of Logout) and stopped, then the client application and the
// client data go, so that a later Init in the process starts afresh. Nothing
// to do before Init.
void Uninit();
void SetDebugInfoHandler(PfnJingleLog log, PfnJinglePrint print);
void SetBlockNoteHooks(PfnJingleBlockRegister reg, PfnJingleBlockUnregister unreg);
uint32_t Login(void** handle, const TLoginSettings* settings, uint64_t user_data);
uint32_t SetReady(void* handle);
uint32_t Logout(void* handle);
uint32_t SetJingleIfState(uint32_t state);
uint32_t GetJingleIfState();
const char* GetVersion();
const char* GetCompileTime();
void SetTempPath(const char* folder);
// The local addresses the file transfer's peer-to-peer transport gathers its
// candidates on: empty (the default) for every interface, a comma-separated
// list of IPv4 addresses, or "none" for no candidate at all (every transfer
// then moves in-band). Kept across logins.
void SetP2PLocalAddresses(const char* addresses);
void ModifyTimeZone(uint32_t ignored);
uint32_t GetServerTime(void* handle, uint32_t* out);
void PrintDebugInfo(void* handle, uint64_t selector);
uint32_t SendPing(void* handle);
uint32_t Str2Jid(const char* text, TJidRecord* jid);
uint32_t Jid2Str(const TJidRecord* jid, char* buffer, uint32_t size);
void SetEncryptEnable(const void* handle);
void SetEncryptLocalUser(const char* text);
void SetClearAllFileShareSessions(uint32_t value);
uint32_t EncodeBase64(char* out, uint32_t* size, const uint8_t* in, uint32_t len);
uint32_t DecodeBase64(uint8_t* out, uint32_t* size, const char* text);

// One-to-one chat, presence and contacts.
uint32_t SendMsg(void* handle, const TJidRecord* peer, const TChatMessage* msg, uint32_t* server_time, uint32_t serial);
uint32_t SendCharState(void* handle, const TJidRecord* peer, uint32_t state);
uint32_t AcceptFriend(void* handle, const TJidRecord* jid, uint32_t accept);
uint32_t SetStatus(void* handle, uint32_t status, uint32_t ignored, uint32_t second, uint32_t mask);
uint32_t TempSubscribe(void* handle, const TJidRecord* jid);
uint32_t UnTempSubscribe(void* handle, const TJidRecord* jid);
int32_t GetFriendPresence(void* handle, const TJidRecord* jid);
TFriendResource* GetFriendAllInfo(void* handle, const TJidRecord* jid, TFriendResource* out, uint32_t* count);
uint32_t GetMemberCapabilities(void* handle, const char* resources, uint32_t count, const TJidRecord* jid,
                               TMemberCapabilities* out);
// The presence record for 1 to 8 resource names of 64 bytes (in the order
// given): 0, 3 bad arguments, 9 the contact is unknown, 11 not logged in.
uint32_t GetMemberCapabilities(void* handle, const char* resources, uint32_t count, const TJidRecord* jid,
                               TMemberCapability* out);
uint32_t GetVCard(void* handle, const TJidRecord* jid);
uint32_t SetVCard(void* handle, const TVCard* vcard);
uint32_t SendCustomMsg(void* handle, const TJidRecord* peer, const TCustomBody* body);
void SetLumasocialName(const char* jid, const char* name, uint32_t converted);

// Chat rooms.
uint32_t CreateUniqueRoom(void* handle, void** room, const char* name, uint32_t persistent);
uint32_t CreateOrEnterRoom(void* handle, void** room, const char* room_id, const char* name, const char* service);
uint32_t EnterPersistentRoom(void* handle, const TJidRecord* room);
uint32_t InviteParticipant(const char* room, const TJidRecord* member);
uint32_t AcceptInvite(const char* room, uint32_t accept);
uint32_t QuitRoom(const char* room);
uint32_t DestroyRoom(const char* room);
uint32_t SendRoomMessage(const char* room, const TChatMessage* msg, uint32_t* server_time, uint32_t serial);
uint32_t KickRoomMember(const char* room, const TJidRecord* member);
uint32_t SetRoomName(const char* room, const char* name);
uint32_t SendRoomPicture(const char* room, const char* path, uint64_t size, char* id, uint32_t id_size,
                         uint32_t extra);
uint32_t NotifyInviterDeclineMsg(void* handle, const char* room_id, const char* service, const TJidRecord* inviter,
                                 uint32_t reason, const char* name);
uint32_t ScreenChatroomsMsg(void* handle, const TRoomPair* rooms, uint32_t count);
uint32_t UnScreenChatroomsMsg(void* handle, const TRoomPair* rooms, uint32_t count);
uint32_t IsScreenedChatroom(void* handle, const TRoomPair* room, uint32_t* out);
uint32_t GetChatRoomMembers(const char* room);
uint32_t GetRoomId(void* room, TRoomPair* out);
void* GetRoomHandle(void* handle, const TRoomPair* room);
// The friend's conference room; the caller's route snapshot (its bytes,
// length and count) is taken but not passed on: the answer
// (ON_FRIEND_CONFERENCE) comes with a zero request record.
uint32_t QueryConferenceRoom(void* handle, const TJidRecord* jid, const void* route, uint32_t route_len,
                             uint32_t route_count);
uint32_t EnterEnterpriseStatusRoom(void* handle, const char* name);
uint32_t TryEnterAllPersistentChatrooms(void* handle);
uint32_t GetHoldPersistentRoom(void* handle);

// DMS roster groups and members.
uint32_t DmsAddGroup(void* handle, const TDmsGroup* group);
uint32_t DmsDelGroup(void* handle, uint32_t group_id, uint32_t option);
uint32_t DmsModifyGroup(void* handle, const TDmsGroup* group);
uint32_t DmsQuerySubGroups(void* handle, uint32_t flag, TDmsGroup* groups, uint32_t* count, uint32_t* position);
uint32_t DmsQueryGroupDepth(void* handle, void* unused, uint32_t* out);
uint32_t DmsAddMember(void* handle, const TDmsMember* member);
uint32_t DmsDelMember(void* handle, uint32_t member_id);
uint32_t DmsModifyMember(void* handle, const TDmsMember* member);
uint32_t DmsMoveMember(void* handle, uint32_t member_id, uint32_t group_id);
uint32_t DmsQueryMembers(void* handle, uint32_t group_id, TDmsMember* members, uint32_t* count, uint32_t* position,
                         uint32_t* total);
uint32_t DmsGetPresenceByGroup(void* handle, TDmsPresence* out, uint32_t* count, uint32_t group_id,
                               uint32_t* position);
uint32_t DmsGetPresenceByGroup2(void* handle, const char* resources, uint32_t resource_count, TDmsPresence2* out,
                                uint32_t* count, uint32_t group_id, uint32_t* position);
// The same with the presence record of each visible member (only the JID
// text for a member whose type is not 0); 1 to 8 resource names.
uint32_t DmsGetPresenceByGroup2(void* handle, const char* resources, uint32_t resource_count, TMemberCapability* out,
                                uint32_t* count, uint32_t group_id, uint32_t* position);
uint32_t DmsBatchAddMembers(void* handle, TDmsMember* members, uint32_t count, uint32_t group_id);
uint32_t DmsBatchDelMembers(void* handle, const uint32_t* ids, uint32_t count);
uint32_t DmsBatchMoveMembers(void* handle, const uint32_t* ids, uint32_t count, uint32_t group_id);

// Custom configuration and files.
uint32_t SetCustomCfg(void* handle, const TCustomConfigItem* items, uint32_t count);
uint32_t GetCustomCfg(void* handle, TCustomConfigItem* item);
uint32_t SetFileSavePath(void* handle, const char* folder);
void SetFileShareStreamBitRate(uint32_t kbps);
// The session handle stays the worker's: the request owns the client until
// the worker takes it, and a dropped request frees it (the handle is then no
// longer valid; the calls below check it against the worker's list).
uint32_t CreateSession(void* handle, void** session, const TJidRecord* peer, const TFileShareManifest* manifest,
                       const char* folder);
uint32_t AcceptSession(void* session, const char* folder);
uint32_t DeclineSession(void* session);
uint32_t CancelSession(void* session, uint32_t has_received);
// *handle is an identity of the transfer only (the worker frees the record
// behind it): compare it with the handles of later notifications, never
// dereference it.
uint32_t SendOfflineFile(const char* peer, const char* path, uint64_t size, void** handle);


// The conference service the client found on its server (its domain, as
// "conference.localhost"), NUL-terminated into out: 0; 12 while none is known
// (out empty); 3 without a buffer or when the domain does not fit.
uint32_t GetConferenceService(char* out, uint32_t size);

}  // namespace LibJingleEx
