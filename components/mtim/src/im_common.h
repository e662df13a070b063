#pragma once
// Shared parts of the IM service "im" (123): its log modules and result
// codes, the one way onto the bus (ImPostToDispatch), the route snapshot
// that carries a request's way back through the XMPP client, the shared
// tables (sent-message cache, delayed rooms, pending account lookups), the
// conversions between bus records and the XMPP client's records, and the
// switches of the debug shell. Everything here except the caches is used on
// the im task only; the caches and the post are also used by the relay on
// the XMPP client's threads (each under its own semaphore).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xmpp/jinglerecords.h"

class CMtMsg;
namespace google::protobuf {
class Message;
}
struct TMemberCapability;  // xmpp/libjingleex.h
namespace mt {
class TImUserStateEx;
class TImMemberFullInfo;
}  // namespace mt

inline constexpr char kImModule[] = "MDL_IM";
inline constexpr char kImJingleModule[] = "MDL_JINGLE";
inline constexpr uint16_t kImAppId = 123;
inline constexpr uint32_t kImInsId = 0x7B0001;  // application 123, instance 1
inline constexpr char kImVersion[] = "mtim-1.1.20140317";

// Result codes of the IM service's own (the XMPP client's pass through).
enum EmImResult : uint32_t {
  kImErrOnlyPictures = 1009,     // only pictures can be sent into a room
  kImErrSentCacheFull = 1010,    // all 40 sent-message places wait for a receipt
  kImErrLookupBusy = 1011,       // all ten account-lookup places are waiting
  kImErrFriendConfHandle = 2002, // invalid client handle (friend-conference query)
  kImErrNoFreeHandle = 2003,     // a login was deferred more than ten times
  kImErrInvalidHandle = 2004,    // invalid client handle (every other request)
  kImErrInvalidParam = 2005,
  kImErrPeerNotOnline = 2006,
  kImErrNoDevice = 2007,
  kImErrNoDelayRoom = 2008,
  kImErrUnauthorized = 2009,     // the server refused the login as unauthorised
  kImErrNoReceipt = 2010,        // no receipt of a chat message within 180 s
};

// Most bytes of a payload or bus body the IM service reads; a longer one
// reads as empty.
inline constexpr uint32_t kImMaxPayload = 20000;

// ---------------------------------------------------------------- bus

// Encodes msg and posts it to the bus from the working instance (0x7B0001).
// False (logged) when it does not encode, is longer than 65535 bytes or the
// post fails; the message is then lost. Safe from any thread.
bool ImPostToDispatch(const CMtMsg& msg);
// The inner notices the relay posts for im itself (login done, disconnected,
// file-share steps) go straight to im's own instance, never through the bus
// subscription; a handler takes them only from that sender (ImFromSelf):
// im's working instance on the local node (node 0), never a peer node.
bool ImPostToSelf(const CMtMsg& msg);
inline bool ImFromSelf(uint32_t srcId, uint32_t srcNode) { return srcId == kImInsId && srcNode == 0; }

// The IM login state the login handler keeps; the relay sets it to 2 on a
// disconnection (defined with the shared parts, im_common.cpp).
extern std::atomic<uint8_t> g_byCurState;

// ---------------------------------------------------------------- route snapshot

// The way back to a requester: slot 0 the session id, slots 1..4 the hops
// of its request path, last hop first; each at most 15 characters.
struct TImRoute {
  char aszSlot[5][16];
  uint16_t wCount;
};
static_assert(offsetof(TImRoute, wCount) == 80);
inline constexpr size_t kImRouteBytes = 82;  // as stored and handed to the client
inline constexpr uint32_t kImRouteSlotBytes = 80;  // the hops alone, as the conference query names them

// 1 with the snapshot of msg in *route (count reset first); 0 without a record.
int ImSaveRoute(CMtMsg& msg, TImRoute* route);
// Extends msg's request path by the saved hops and makes slot 0 its session id.
void ImRestoreRoute(CMtMsg& msg, const TImRoute& route);
// The snapshot as the cache records keep it (80 bytes of slots in `session`,
// the count in `session_cnt`), and back.
std::string ImRouteBytes(const TImRoute& route);
TImRoute ImRouteFromBytes(std::string_view session, uint32_t count);

// ---------------------------------------------------------------- conversions

uint32_t ImGetTerminalType(const char* resource);           // EmMtImTerminalType
// The resource tags of the terminal types 1..8 ("lk" ... "tv"), each in a
// 64-byte slot, in the order the capabilities record gives them back.
inline constexpr uint32_t kImResourceCount = 8;
inline constexpr size_t kImResourceSlot = 64;
const char* ImResourceTable();
// The tag of terminal type i + 1 (i < kImResourceCount).
inline const char* ImResourceTag(uint32_t i) { return ImResourceTable() + static_cast<size_t>(i) * kImResourceSlot; }
// One LibJingleEx::GetMemberCapabilities call with the eight tags into a
// zeroed record; its result (0, 3, 9 not known, 11).
uint32_t ImGetMemberCapability(void* client, const TJidRecord& jid, TMemberCapability* rec);
// The overall audio and video flags and one TSubState per terminal type
// (emtype i + 1 from entry i) of a capabilities record; the state item also
// takes its best presence.
void ImFillCapability(const TMemberCapability& rec, mt::TImUserStateEx* item);
void ImFillCapability(const TMemberCapability& rec, mt::TImMemberFullInfo* full);
uint32_t ImPresenceFromXmpp(int32_t presence);              // EmMtOnlineState
int32_t ImPresenceToXmpp(uint32_t state);                   // client presence value
int32_t ImMemberTypeToXmpp(uint32_t type);                  // -1 for an unknown type
uint32_t ImMemberTypeFromXmpp(int32_t type);                // EmMtMemberType
inline uint32_t ImCharStateToXmpp(uint32_t s) { return s; }
inline uint32_t ImCharStateFromXmpp(uint32_t s) { return s; }
// JID record → text with LibJingleEx::Jid2Str: bare (resource emptied) or
// full. The text is whole: the bus records' fields are strings, and a cut
// JID would address someone else.
std::string ImJidText(const TJidRecord& jid, bool bare);
// "a@b/c" → record (LibJingleEx::Str2Jid); false when it is no JID.
bool ImJidFromText(std::string_view text, TJidRecord* jid);

// The bus chat body (TImChatContent, 2520 bytes little-endian, read as if
// zero-padded) ⇄ the client's TChatMessage.
inline constexpr size_t kImChatContentLen = 2520;
void ImChatContentToXmppMsg(std::string_view content, uint64_t context, TChatMessage* out);
std::string ImXmppMsgToChatContent(const TChatMessage& msg);

// Screened-room words: at most 32 of at most 127 characters.
struct TImScreenedRooms {
  uint32_t dwCount;
  char aszRoom[32][128];
};
void ParseScreenedChatrooms(TImScreenedRooms* table, const char* text);

// Room handle from a handle or, with 0, from the room id text "node@service"
// (out: node and service, 64 bytes each, when given).
void* ImGetRoomHandle(void* client, void* room, const std::string& roomId, char* out128);

void ImIpToStr(char* buf, uint32_t ip);
void ImIpToStrN(char* buf, size_t size, uint32_t ip);
void ImPrintLongText(const char* text, size_t len, bool print);

// New messages without a route: [TU32 first, TU32 second, TU64 session, record].
void ImPostWithSession(std::string_view name, uint32_t first, uint32_t second, uint64_t session,
                       const google::protobuf::Message& record);
// [TU32, then each record given].
void ImPostWithU32(std::string_view name, uint32_t value, const google::protobuf::Message* r1 = nullptr,
                   const google::protobuf::Message* r2 = nullptr);
// [TU32, record, then each record given].
void ImPostWithU32AndRecord(std::string_view name, uint32_t value, const google::protobuf::Message& record,
                            const google::protobuf::Message* r1 = nullptr,
                            const google::protobuf::Message* r2 = nullptr);

// ---------------------------------------------------------------- debug shell

// Registers the service's shell commands (ImStart).
void ImRegisterShellCommands();
// Prints on the platform console (the shell's screen); what the shell
// commands and the history dump print.
void ImPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
namespace im_internal {
// Test hook: every ImPrintf text goes to hook instead (null: the console).
void SetPrintHookForTest(void (*hook)(const char* text));
}  // namespace im_internal
// The history dump the shell posts to the instance (EV_MTINS_DUMP).
inline constexpr uint32_t kImDumpHistory = 1;

// ---------------------------------------------------------------- switches (debug shell)

inline constexpr uint32_t kImSwitchStanza = 1u;  // bit 0 of the switch word
inline constexpr uint32_t kImSwitchDebug = 2u;   // bit 1
// Set by the shell's task, read by the client's log outputs on its threads.
struct TImSwitches {
  std::atomic<uint32_t> dwWord{0};  // bit 0 stanzas, bit 1 debug texts
  std::atomic<bool> bPrint{false};
  std::atomic<uint32_t> dwTls{1};
  std::atomic<uint32_t> dwUserType{0};
};
TImSwitches& ImSwitches();

// The XMPP client's two log outputs (registered by the instance's start,
// which makes their semaphore first with ImInitLogOutputs).
void ImInitLogOutputs();
void ImOnXmppStanzaLog(const char* text, uint64_t a, uint64_t b, uint64_t c);
void ImOnXmppDebugLog(const char* text);
