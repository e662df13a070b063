// The IM service's shared parts: posting, the route snapshot, the
// conversions between bus records and the XMPP client's records, the
// switches and the client's two log outputs.

#include "im_common.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/libjingleex.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/post.h"

namespace {

constexpr size_t kCommonSlotText = 15;  // characters of one route slot

// Encodes msg and posts it from the working instance to (dstId, dstNode).
bool CommonPost(const CMtMsg& msg, uint32_t dstId, uint32_t dstNode, const char* caller) {
  std::string bytes;
  if (!msg.Encode(bytes)) {
    mtLogError(kImModule, "[%s] msg encode failed, msg=%s\n", caller, msg.GetMsgId().c_str());
    return false;
  }
  // A platform post carries a 16-bit length: a longer envelope cannot go.
  const int res = bytes.size() > kMtMsgMaxLen
                      ? -1
                      : ZurPost(dstId, EV_MTMSG, bytes.data(), static_cast<uint16_t>(bytes.size()), dstNode, kImInsId, 0,
                                MT_POST_TIMEOUT_MS);
  if (res != 0) {
    mtLogError(kImModule, "[%s] zurpost failed, msg=%s,res=%d\n", caller, msg.GetMsgId().c_str(), res);
    return false;
  }
  return true;
}

// Copies text into a fixed field of `size` bytes, cut to size - 1 and NUL
// terminated (the rest of the field zeroed).
void CommonCopyText(char* dst, size_t size, std::string_view text) {
  std::memset(dst, 0, size);
  std::memcpy(dst, text.data(), std::min(text.size(), size - 1));
}

std::string_view CommonFieldText(const char* field, size_t size) { return {field, strnlen(field, size)}; }

// The stanza-log semaphore of the two log outputs (made on first use).
ZurSemHandle CommonLogSem() {
  static ZurSemHandle sem = [] {
    ZurSemHandle s = nullptr;
    (void)ZurSemBCreate(&s);
    return s;
  }();
  return sem;
}

void CommonLogLocked(const char* text) {
  ZurSemHandle sem = CommonLogSem();
  if (sem != nullptr) (void)ZurSemTake(sem);
  mtLogInfoStr(kImJingleModule, text);
  if (sem != nullptr) (void)ZurSemGive(sem);
}

template <class T>
void CommonLe(std::string& out, size_t at, T v) {
  for (size_t i = 0; i < sizeof(T); ++i) out[at + i] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
}
template <class T>
T CommonReadLe(std::string_view in, size_t at) {
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
  return static_cast<T>(v);
}

// Offsets of the bus chat body TImChatContent.
constexpr size_t kCcFontAttrs = 20;
constexpr size_t kCcFaceName = 28;
constexpr size_t kCcColor = 60;
constexpr size_t kCcTime = 64;
constexpr size_t kCcHeader = 68;
constexpr size_t kCcHeaderLen = 64;
constexpr size_t kCcContent = 132;
constexpr size_t kCcContentLen = 1600;
constexpr size_t kCcChatType = 1732;
constexpr size_t kCcPicCount = 1736;
constexpr size_t kCcPics = 1740;
constexpr size_t kCcPicEntry = 260;
constexpr size_t kCcPicName = 256;
constexpr size_t kCcPictures = 3;

}  // namespace

std::atomic<uint8_t> g_byCurState{0};

// ---------------------------------------------------------------- bus

bool ImPostToDispatch(const CMtMsg& msg) {
  // The bus of this process, or the kernel's when im runs apart from it.
  return CommonPost(msg, MT_DISPATCH_IID, MtGetKernelNodeId(), "ImPostToDispatch");
}

bool ImPostToSelf(const CMtMsg& msg) {
  // After the stop (the client's teardown still reports) nobody takes it.
  if (!CAppRef(kImAppId)) {
    MT_LOG_DEBUG(kImModule, "[ImPostToSelf] im is not running, msg=%s dropped", msg.GetMsgId().c_str());
    return false;
  }
  return CommonPost(msg, kImInsId, 0, "ImPostToSelf");
}

// ---------------------------------------------------------------- route snapshot

int ImSaveRoute(CMtMsg& msg, TImRoute* route) {
  if (route == nullptr) return 0;
  std::memset(route->aszSlot, 0, sizeof route->aszSlot);
  route->wCount = 0;
  CommonCopyText(route->aszSlot[0], sizeof route->aszSlot[0], msg.GetSessionId().substr(0, kCommonSlotText));
  route->wCount = 1;
  const std::vector<std::string> saved = msg.GetReqPath();
  while (true) {
    const std::string hop = msg.PopReqPath().substr(0, kCommonSlotText);
    if (hop.empty() || route->wCount >= 5) break;
    CommonCopyText(route->aszSlot[route->wCount], sizeof route->aszSlot[0], hop);
    ++route->wCount;
  }
  msg.SetReqPath(saved);
  return 1;
}

void ImRestoreRoute(CMtMsg& msg, const TImRoute& route) {
  const uint16_t count = std::min<uint16_t>(route.wCount, 5);
  if (count == 0) return;
  // Pushing slot 0 and popping it again leaves it as the session id; an
  // empty slot 0 must not push the message's own session id instead.
  for (int i = count - 1; i >= 1; --i) msg.PushReqPath(CommonFieldText(route.aszSlot[i], sizeof route.aszSlot[i]));
  msg.SetSessionId(CommonFieldText(route.aszSlot[0], sizeof route.aszSlot[0]));
}

std::string ImRouteBytes(const TImRoute& route) {
  return std::string(reinterpret_cast<const char*>(route.aszSlot), sizeof route.aszSlot);
}

TImRoute ImRouteFromBytes(std::string_view session, uint32_t count) {
  TImRoute route{};
  std::memcpy(route.aszSlot, session.data(), std::min(session.size(), sizeof route.aszSlot));
  for (auto& slot : route.aszSlot) slot[sizeof slot - 1] = '\0';
  route.wCount = static_cast<uint16_t>(std::min<uint32_t>(count, 5));
  return route;
}

// ---------------------------------------------------------------- conversions

const char* ImResourceTable() {
  static const auto* table = [] {
    static constexpr const char* kTags[kImResourceCount] = {"lk", "np", "nk", "ls", "npi", "nka", "wb", "tv"};
    static char slots[kImResourceCount][kImResourceSlot] = {};
    for (uint32_t i = 0; i < kImResourceCount; ++i) std::strncpy(slots[i], kTags[i], kImResourceSlot - 1);
    return &slots[0][0];
  }();
  return table;
}

uint32_t ImGetTerminalType(const char* resource) {
  if (resource == nullptr) return 0;
  for (uint32_t i = 0; i < kImResourceCount; ++i) {
    if (std::strcmp(resource, ImResourceTag(i)) == 0) return i + 1;
  }
  return 0;
}

uint32_t ImGetMemberCapability(void* client, const TJidRecord& jid, TMemberCapability* rec) {
  *rec = {};
  return LibJingleEx::GetMemberCapabilities(client, ImResourceTable(), kImResourceCount, &jid, rec);
}

namespace {
template <class Item>
void CommonFillCapability(const TMemberCapability& rec, Item* item) {
  item->set_maxaudio(rec.bAnyAudio != 0);
  item->set_maxvideo(rec.bAnyVideo != 0);
  for (uint32_t t = 0; t < kImResourceCount; ++t) {
    mt::TSubState* sub = item->add_mtstate();
    sub->set_emtype(static_cast<mt::EmMtImTerminalType>(t + 1));
    sub->set_emstate(static_cast<mt::EmMtOnlineState>(ImPresenceFromXmpp(static_cast<int32_t>(rec.adwPresence[t]))));
    sub->set_baudiocapability(rec.abAudio[t] != 0);
    sub->set_bvideocapability(rec.abVideo[t] != 0);
    sub->set_bgkconnected(rec.abCall[t] != 0);
  }
}
}  // namespace

void ImFillCapability(const TMemberCapability& rec, mt::TImUserStateEx* item) {
  item->set_state(static_cast<mt::EmMtOnlineState>(ImPresenceFromXmpp(static_cast<int32_t>(rec.dwPresence))));
  CommonFillCapability(rec, item);
}

void ImFillCapability(const TMemberCapability& rec, mt::TImMemberFullInfo* full) { CommonFillCapability(rec, full); }

uint32_t ImPresenceFromXmpp(int32_t presence) {
  switch (presence) {
    case 2:
    case 3: return 2;  // em_state_leave
    case 4: return 4;  // em_state_no_disturb
    case 5: return 3;  // em_state_online
    case 6: return 5;  // em_state_conference
    default: return 1; // em_state_offline
  }
}

int32_t ImPresenceToXmpp(uint32_t state) {
  switch (state) {
    case 2: return 3;  // leave
    case 3: return 5;  // online
    case 4: return 4;  // no disturb
    case 5: return 6;  // conference
    default: return 1;
  }
}

int32_t ImMemberTypeToXmpp(uint32_t type) { return type >= 1 && type <= 3 ? static_cast<int32_t>(type) - 1 : -1; }

uint32_t ImMemberTypeFromXmpp(int32_t type) { return type >= 0 && type <= 2 ? static_cast<uint32_t>(type) + 1 : 0; }

std::string ImJidText(const TJidRecord& jid, bool bare) {
  TJidRecord copy = jid;
  if (bare) copy.resource[0] = '\0';
  copy.node[sizeof copy.node - 1] = copy.domain[sizeof copy.domain - 1] = copy.resource[sizeof copy.resource - 1] = '\0';
  char text[3 * JID_PART_LEN + 4] = {};
  if (LibJingleEx::Jid2Str(&copy, text, sizeof text) != 0) return {};
  return std::string(text, strnlen(text, sizeof text));
}

bool ImJidFromText(std::string_view text, TJidRecord* jid) {
  if (jid == nullptr) return false;
  *jid = TJidRecord{};
  const std::string copy(text);
  return LibJingleEx::Str2Jid(copy.c_str(), jid) == 0;
}

void ImChatContentToXmppMsg(std::string_view content, uint64_t context, TChatMessage* out) {
  if (out == nullptr) return;
  std::string c(content.substr(0, kImChatContentLen));
  c.resize(kImChatContentLen, '\0');
  TFontInfo& f = out->font;
  f.lfHeight = CommonReadLe<uint32_t>(c, 0);
  f.lfWidth = CommonReadLe<uint32_t>(c, 4);
  f.lfEscapement = CommonReadLe<uint32_t>(c, 8);
  f.lfOrientation = CommonReadLe<uint32_t>(c, 12);
  f.lfWeight = CommonReadLe<uint32_t>(c, 16);
  const auto* attrs = reinterpret_cast<const uint8_t*>(c.data() + kCcFontAttrs);
  f.lfItalic = attrs[0];
  f.lfUnderline = attrs[1];
  f.lfStrikeOut = attrs[2];
  f.lfCharSet = attrs[3];
  f.lfOutPrecision = attrs[4];
  f.lfClipPrecision = attrs[5];
  f.lfQuality = 0;  // not carried
  f.lfPitchAndFamily = attrs[7];
  CommonCopyText(f.lfFaceName, sizeof f.lfFaceName, CommonFieldText(c.data() + kCcFaceName, 32));
  out->dwColor = CommonReadLe<uint32_t>(c, kCcColor);
  out->tTime = CommonReadLe<uint32_t>(c, kCcTime);
  CommonCopyText(out->szHeader, sizeof out->szHeader, CommonFieldText(c.data() + kCcHeader, kCcHeaderLen));
  CommonCopyText(out->szContent, sizeof out->szContent, CommonFieldText(c.data() + kCcContent, kCcContentLen));
  out->dwChatType = static_cast<uint64_t>(static_cast<int64_t>(CommonReadLe<int32_t>(c, kCcChatType)));
  out->dwPicCount = static_cast<uint8_t>(c[kCcPicCount]);
  for (size_t i = 0; i < kCcPictures; ++i) {
    const size_t at = kCcPics + i * kCcPicEntry;
    out->pics[i].dwIndex = CommonReadLe<uint32_t>(c, at);
    CommonCopyText(out->pics[i].szPath, sizeof out->pics[i].szPath, CommonFieldText(c.data() + at + 4, kCcPicName));
  }
  out->dwContext = context;
}

std::string ImXmppMsgToChatContent(const TChatMessage& msg) {
  std::string c(kImChatContentLen, '\0');
  const TFontInfo& f = msg.font;
  CommonLe<uint32_t>(c, 0, static_cast<uint32_t>(f.lfHeight));
  CommonLe<uint32_t>(c, 4, static_cast<uint32_t>(f.lfWidth));
  CommonLe<uint32_t>(c, 8, static_cast<uint32_t>(f.lfEscapement));
  CommonLe<uint32_t>(c, 12, static_cast<uint32_t>(f.lfOrientation));
  CommonLe<uint32_t>(c, 16, static_cast<uint32_t>(f.lfWeight));
  const uint8_t attrs[8] = {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet,
                            f.lfOutPrecision, f.lfClipPrecision, 0, f.lfPitchAndFamily};
  std::memcpy(c.data() + kCcFontAttrs, attrs, sizeof attrs);
  auto put = [&c](size_t at, size_t width, const char* field, size_t fieldSize) {
    const std::string_view text = CommonFieldText(field, fieldSize);
    std::memcpy(c.data() + at, text.data(), std::min(text.size(), width - 1));
  };
  put(kCcFaceName, 32, f.lfFaceName, sizeof f.lfFaceName);
  CommonLe<uint32_t>(c, kCcColor, static_cast<uint32_t>(msg.dwColor));
  CommonLe<uint32_t>(c, kCcTime, static_cast<uint32_t>(msg.tTime));
  put(kCcHeader, kCcHeaderLen, msg.szHeader, sizeof msg.szHeader);
  put(kCcContent, kCcContentLen, msg.szContent, sizeof msg.szContent);
  CommonLe<int32_t>(c, kCcChatType, static_cast<int32_t>(msg.dwChatType));
  c[kCcPicCount] = static_cast<char>(static_cast<uint8_t>(msg.dwPicCount));
  for (size_t i = 0; i < kCcPictures; ++i) {
    const size_t at = kCcPics + i * kCcPicEntry;
    CommonLe<uint32_t>(c, at, static_cast<uint32_t>(msg.pics[i].dwIndex));
    put(at + 4, kCcPicName, msg.pics[i].szPath, sizeof msg.pics[i].szPath);
  }
  return c;
}

void ParseScreenedChatrooms(TImScreenedRooms* table, const char* text) {
  if (table == nullptr) return;
  table->dwCount = 0;
  if (text == nullptr) return;
  std::string_view rest(text);
  while (!rest.empty() && table->dwCount < std::size(table->aszRoom)) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find(' '), rest.size());
    CommonCopyText(table->aszRoom[table->dwCount], sizeof table->aszRoom[0], rest.substr(0, end));
    ++table->dwCount;
    rest.remove_prefix(end);
  }
}

void* ImGetRoomHandle(void* client, void* room, const std::string& roomId, char* out128) {
  if (room != nullptr) {
    if (out128 != nullptr) {
      TRoomPair pair{};
      (void)LibJingleEx::GetRoomId(room, &pair);
      std::memcpy(out128, pair.roomId, JID_PART_LEN);
      std::memcpy(out128 + JID_PART_LEN, pair.service, JID_PART_LEN);
    }
    return room;
  }
  TJidRecord jid{};
  (void)LibJingleEx::Str2Jid(roomId.c_str(), &jid);
  TRoomPair pair{};
  CommonCopyText(pair.roomId, sizeof pair.roomId, CommonFieldText(jid.node, sizeof jid.node));
  CommonCopyText(pair.service, sizeof pair.service, CommonFieldText(jid.domain, sizeof jid.domain));
  if (out128 != nullptr) {
    std::memcpy(out128, pair.roomId, JID_PART_LEN);
    std::memcpy(out128 + JID_PART_LEN, pair.service, JID_PART_LEN);
  }
  return LibJingleEx::GetRoomHandle(client, &pair);
}

void ImIpToStr(char* buf, uint32_t ip) {
  if (buf == nullptr) return;
  std::sprintf(buf, "%d.%d.%d.%d", static_cast<int>(ip & 0xFF), static_cast<int>((ip >> 8) & 0xFF),
               static_cast<int>((ip >> 16) & 0xFF), static_cast<int>((ip >> 24) & 0xFF));
}

void ImIpToStrN(char* buf, size_t size, uint32_t ip) {
  if (buf == nullptr || size == 0) return;
  std::snprintf(buf, size, "%u.%u.%u.%u", ip & 0xFF, (ip >> 8) & 0xFF, (ip >> 16) & 0xFF, (ip >> 24) & 0xFF);
}

void ImPrintLongText(const char* text, size_t len, bool print) {
  if (!print || text == nullptr) return;
  constexpr size_t kPiece = 4095;
  for (size_t at = 0; at < len; at += kPiece) {
    ZurDelay(20);
    const std::string piece(text + at, std::min(kPiece, len - at));
    ImPrintf("%s", piece.c_str());
  }
}

void ImPostWithSession(std::string_view name, uint32_t first, uint32_t second, uint64_t session,
                       const google::protobuf::Message& record) {
  CMtMsg msg;
  msg.SetMsgId(name);
  mt::TU32 a;
  a.set_value(first);
  mt::TU32 b;
  b.set_value(second);
  mt::TU64 s;
  s.set_value(session);
  msg.AddBody(a);
  msg.AddBody(b);
  msg.AddBody(s);
  msg.AddBody(record);
  (void)ImPostToDispatch(msg);
}

void ImPostWithU32(std::string_view name, uint32_t value, const google::protobuf::Message* r1,
                   const google::protobuf::Message* r2) {
  CMtMsg msg;
  msg.SetMsgId(name);
  mt::TU32 v;
  v.set_value(value);
  msg.AddBody(v);
  if (r1 != nullptr) msg.AddBody(*r1);
  if (r2 != nullptr) msg.AddBody(*r2);
  (void)ImPostToDispatch(msg);
}

void ImPostWithU32AndRecord(std::string_view name, uint32_t value, const google::protobuf::Message& record,
                            const google::protobuf::Message* r1, const google::protobuf::Message* r2) {
  CMtMsg msg;
  msg.SetMsgId(name);
  mt::TU32 v;
  v.set_value(value);
  msg.AddBody(v);
  msg.AddBody(record);
  if (r1 != nullptr) msg.AddBody(*r1);
  if (r2 != nullptr) msg.AddBody(*r2);
  (void)ImPostToDispatch(msg);
}

// ---------------------------------------------------------------- switches and log outputs

TImSwitches& ImSwitches() {
  static TImSwitches switches;
  return switches;
}

void ImInitLogOutputs() { (void)CommonLogSem(); }

void ImOnXmppStanzaLog(const char* text, uint64_t /*a*/, uint64_t /*b*/, uint64_t /*c*/) {
  if (text == nullptr || (ImSwitches().dwWord.load() & 1u) == 0) return;
  CommonLogLocked(text);
}

void ImOnXmppDebugLog(const char* text) {
  if (text == nullptr) return;
  CommonLogLocked(text);
  if (ImSwitches().bPrint.load()) ImPrintLongText(text, std::strlen(text), true);
}
