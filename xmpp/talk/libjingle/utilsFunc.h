#pragma once
// Utilities of the XMPP client: log, ticks, stanza ids, texts, JIDs, Base64,
// presence names, XML files, SOCKS5 request builders, debug commands and
// event names.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "xmpp/jinglerecords.h"

namespace buzz {
class XmlElement;
}  // namespace buzz
struct TResourceEntry;
struct TMessageIdRing;
struct TRoomRecord;

// ---------------------------------------------------------------- log

enum XmppLogCategory : uint8_t {
  XLOG_JINGLE = 0,
  XLOG_XMPP = 1,
  XLOG_NET = 2,
  XLOG_FILE = 3,
  XLOG_P2P = 4,
  XLOG_CONF = 5,
  XLOG_ROSTER = 6,
  XLOG_IF = 7,
  XLOG_SYS = 8,
};
void XmppLog(uint8_t category, uint8_t level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void XmppTimedLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void XmppErrorLog(const char* file, uint64_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void XmppInitLogLevels();
void XmppSetLogLevel(uint8_t category, uint8_t level);
// The two text outputs of LibJingleEx::SetDebugInfoHandler.
using PfnXmppLogOutput = void (*)(const char* text, uint64_t a, uint64_t b, uint64_t c);
using PfnXmppPrintOutput = void (*)(const char* text);
void XmppSetOutputs(PfnXmppLogOutput log, PfnXmppPrintOutput print);
PfnXmppLogOutput XmppLogOutput();
PfnXmppPrintOutput XmppPrintOutput();

// ---------------------------------------------------------------- time and ids

// Milliseconds of the client's tick clock (the platform clock, so tests move it).
uint64_t JGetTickCount();
// The prefix (may be null) and 8 random characters of [0-9a-z] (RAND_bytes,
// drawn 256 bytes at a time and kept on the thread for its next ids).
char* GenerateRandomId(char* buffer, size_t size, const char* prefix);
// Replaces the generator's draws (RAND_bytes, or RAND_priv_bytes when
// `private_draw`; 1 on success) for a test; null restores them. Either way
// the bytes every thread kept are dropped.
using PfnRandomIdDraw = int (*)(unsigned char* bytes, int len, bool private_draw);
void SetRandomIdDrawForTest(PfnRandomIdDraw draw);
void GenerateRoomMsgId(const TRoomRecord* room, char* buffer, size_t size);

// ---------------------------------------------------------------- texts

char* CopyXmppText(const char* source, char* dest, size_t size);
char* ToSafeUtf8(const char* source, char* dest, size_t size);
// ToSafeUtf8 of at most `width` bytes of `text` (up to its terminator), with
// room for what the conversion adds; empty for null.
std::string SafeUtf8Text(const char* text, size_t width = static_cast<size_t>(-1));
inline std::string SafeUtf8Text(const std::string& text) { return SafeUtf8Text(text.c_str(), text.size()); }
bool IsUtf8Text(const char* text, size_t len);
void TrimSpace(char* text);
// (Named apart from the protocol library's StrToLower: both link into one program.)
void XmppStrToLower(char* text);
int JStrCaseCmp(const char* a, const char* b);
int JStrNCaseCmp(const char* a, const char* b, size_t n);
bool ContainsWord(const char* text, const char* word);
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);
std::string XmlEscape(const std::string& text);
char* GetFileNameFromPath(char* buffer, size_t size, const char* path);
// Appends `len` bytes to a notification record built end to end.
void AppendBytes(std::vector<uint8_t>* out, const void* data, size_t len);
// A file name a peer gave (an offered item, an in-band transfer, a save-as
// name) as a plain name: its last path component. False, with `out`
// untouched, for a text holding NUL or control characters anywhere, and for
// an empty last component, "." or "..".
bool PeerFileName(const std::string& text, std::string* out);
// The private folder of the file transfers' temporary files:
// "mtstack-fileshare-<uid>" in the client's temporary folder (the system's
// when none is set), made with mode 0700 and taken only when it is a folder
// of this user that no one else may enter and no link. False when none.
bool FileTransferTempFolder(std::string* folder);
// Calls `take` with each word of a text whose words are separated by one or
// more spaces.
void ForEachSpaceSeparatedWord(const char* text, const std::function<void(const std::string&)>& take);
void ParseScreenedChatrooms(std::vector<std::string>* list, const char* text);
std::string JoinScreenedChatrooms(const std::vector<std::string>& list);
void HexToBytes(const char* text, uint8_t* out, size_t len);

// ---------------------------------------------------------------- JIDs

// 0, 4 (a slash before the at sign) or 5 (a part longer than 63).
uint32_t Str2Jid(const char* text, TJidRecord* jid);
uint32_t Jid2Str(const TJidRecord* jid, char* buffer, size_t size);
char* FormatJid(const TJidRecord* jid, char* buffer, size_t size);
char* BareJidText(char* buffer, size_t size, const char* text);
void SplitRoomText(const char* text, char* room_id, char* service);
bool CheckMemberJid(const char* text);
bool IsSameJid(const TJidRecord& a, const TJidRecord& b);
bool IsSameBareJid(const TJidRecord& a, const TJidRecord& b);

// ---------------------------------------------------------------- presence and names

int32_t GetPresenceType(const char* show);
const char* GetPresenceShowName(int32_t presence);
int32_t GetAffiliationType(const char* text);
int32_t SwapDndOnline(int32_t presence);
int32_t GetBestPresence(const std::vector<TResourceEntry*>& resources, uint32_t* any_audio, uint32_t* any_video,
                        uint32_t* all_unsubscribed);
const char* GetPresenceName(int32_t presence);
const char* GetChatStateName(uint32_t state);
const char* GetRoomStateName(uint32_t state);
const char* GetAffiliationName(int32_t affiliation);
const char* GetSubscriptionName(uint32_t subscription);
const char* GetAskName(uint32_t ask);
const char* BoolText(bool flag);
int32_t GetFileShareSubType(const char* word);

// ---------------------------------------------------------------- message ids

void AddMessageId(TMessageIdRing* ring, const char* id);
int32_t FindMessageId(const TMessageIdRing* ring, const char* id);

// ---------------------------------------------------------------- time texts

uint32_t ParseDelayStamp(const char* text);
// Seconds since 1970 of a UTC calendar time (false for fields out of range).
bool UtcSecondsOf(int year, int month, int day, int hour, int minute, int second, uint32_t* out);
// The legacy 17-character UTC time "CCYYMMDDThh:mm:ss" (jabber:iq:time).
bool ParseUtcTime17(const char* text, uint32_t* out);
char* FormatUtcStamp(char* buffer, size_t size, uint64_t seconds);
char* IpToStr(char* buffer, size_t size, uint32_t value);
uint32_t StrToIp(const char* text);

// ---------------------------------------------------------------- XML files

buzz::XmlElement* ParseXmlFile(const char* path);
uint32_t ParseXmlBuf(buzz::XmlElement* root, const char* text, size_t len);
uint32_t WriteXmlFile(const buzz::XmlElement* root, const char* path);
void WriteXmlElement(const buzz::XmlElement* element, std::string* out);
void PrintXmlElement(const buzz::XmlElement* root);

// ---------------------------------------------------------------- SOCKS5

uint8_t* GetSs5ProxyUserPwdMethodQueryString(uint8_t* buffer, uint32_t* size, const char* user, const char* password);
uint8_t* GetSs5ProxyConnectQueryString(uint8_t* buffer, uint32_t* size, uint32_t ip_host_order, uint16_t port);

// ---------------------------------------------------------------- shell and trace

void XmppRegCommands();
void XmppRegEventNames();
void XmppPrintHelp(int fill);

namespace utils_func {
// Tests: the screen prints and the fallback print of XmppLog go to `hook`
// while it is set.
void SetPrintHookForTest(void (*hook)(const char* text));
// The number of event names XmppRegEventNames registers.
size_t RegisteredEventNameCount();
// The usage text of row 1..120 of the command usage table, or null.
const char* UsageText(size_t row);
}  // namespace utils_func
