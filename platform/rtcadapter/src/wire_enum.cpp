// Enumeration tables of the wire: {value, text} rows plus the text a value
// outside the table writes and the value a text outside it reads as.

#include "wire_enum.h"

#include <iterator>
#include <span>

#include "rtc_log.h"

namespace {

// One value and the text it travels as. The rows use string literals, so a text handed out by
// RtcEnumValueToText stays valid for the whole run and is not freed.
struct TWireEnumRow {
  int32_t value;
  const char* text;
};

// Binds the rows of one enumeration to its two fallbacks. The spans own nothing; they view the
// static arrays below, so an array put in here must live as long as the table. Both lookups walk
// the spans in order, which leaves the rows free to be unsorted.
struct TWireEnumTable {
  std::span<const TWireEnumRow> rows;     // both directions; the first row of a text wins
  const char* out_of_range;               // written for a value outside rows
  int32_t other_value;                    // read for a text outside rows and aliases
  std::span<const TWireEnumRow> aliases;  // read-only extra texts
};

// Texts are compared byte for byte, case and spaces included: "Need Auth" reads as 101, "need
// auth" as the default 0.
constexpr TWireEnumRow kWireAuthResult[] = {
    {1, "Success"}, {101, "Need Auth"}, {102, "Auth Type Error"},
    {103, "Auth Failed"}, {104, "Duplicated"}, {105, "Not Allowed"},
};
constexpr TWireEnumRow kWireAuthScheme[] = {{1, "digest"}, {2, "token"}};
constexpr TWireEnumRow kWireApplyResult[] = {{1, "granted"}, {2, "denied"}};
// Both fallbacks of this table are the success row: values 0 and 9 write "success", and an
// unlisted text reads as 1.
constexpr TWireEnumRow kWireServerResult[] = {
    {1, "success"}, {2, "unregistered"}, {3, "internal"}, {4, "invalid param"},
    {5, "invalid operation"}, {6, "timeout"}, {7, "operation fail"}, {8, "ras exception"},
};
constexpr TWireEnumRow kWireScreenPos[] = {{1, "leftscreen"}, {2, "centerscreen"}, {3, "rightscreen"}};
constexpr TWireEnumRow kWireVideoProfile[] = {
    {66, "h264bp"}, {77, "h264mp"}, {88, "h264ep"}, {100, "h264hp"},
    {1, "h265mp"}, {2, "h265m10p"}, {3, "h265msp"},
};
constexpr TWireEnumRow kWireMediaType[] = {
    {1, "audio"}, {2, "video"}, {3, "mixaudio"}, {4, "dualvideo"},
    {5, "confaudio"}, {6, "confvideo"}, {7, "confvmp"},
};
constexpr TWireEnumRow kWireMemberStatus[] = {{1, "connected"}, {2, "disconnected"}, {3, "deleted"}};
constexpr TWireEnumRow kWireHashAlg[] = {
    {1, "md2"}, {2, "md5"}, {3, "sm3"}, {4, "sm4"}, {5, "sha-1"},
    {6, "sha-224"}, {7, "sha-256"}, {8, "sha-384"}, {9, "sha-512"},
};
// The out-of-range text equals the text of row 0, so value 7 writes "emNone" and comes back as 0.
constexpr TWireEnumRow kWireRedirectResult[] = {
    {0, "emNone"}, {1, "Success"}, {2, "RedirectFailed_ConnectFailed"},
    {3, "RedirectFailed_CalleeNoRegisted"}, {4, "Facility_ForSetup"},
};
constexpr TWireEnumRow kWireDirection[] = {{1, "sendonly"}, {2, "recvonly"}, {3, "sendrecv"}, {4, "inactive"}};
// Accepted on reading and not produced on writing: "send" reads as 1, while 1 is written as
// "sendonly".
constexpr TWireEnumRow kWireDirectionAliases[] = {{1, "send"}, {2, "recv"}};
// Values in the gap from 4 to 9 write "unknown", which has no row and reads back as 0.
constexpr TWireEnumRow kWireTransportError[] = {
    {1, "timeout"}, {2, "no_worker_res"}, {3, "res_exception"}, {10, "unregistered"},
    {11, "producer_no_resolution"}, {12, "worker_full_load"}, {13, "invalid_param"},
    {14, "transport_not_exist"}, {15, "producer_not_exist"}, {16, "internal"},
    {17, "invalid_sdp"}, {18, "invalid_resolution"},
};
// Every value other than 1 and 2 writes "low"; "low" reads as the default 0.
constexpr TWireEnumRow kWireStreamPriority[] = {{1, "middle"}, {2, "high"}};
constexpr TWireEnumRow kWireSubscribeType[] = {{1, "change"}, {2, "pause"}, {3, "resume"}};
// Any value but 1 writes "Speaking"; that text has no row either and reads as 0.
constexpr TWireEnumRow kWireMeetingType[] = {{1, "Audience"}};
constexpr TWireEnumRow kWireSetupRole[] = {{1, "active"}, {2, "passive"}, {3, "actpass"}, {4, "holdconn"}};
constexpr TWireEnumRow kWireCandidateType[] = {{1, "host"}, {2, "srflx"}, {3, "prflx"}, {4, "relay"}};
constexpr TWireEnumRow kWireTransportProto[] = {{1, "tcp"}, {2, "udp"}};
// The whole identifier has to match. The two framemarking spellings have separate values, 6 and 7,
// so a value read from either one is written back in the same spelling.
constexpr TWireEnumRow kWireRtpHdrExt[] = {
    {1, "urn:ietf:params:rtp-hdrext:sdes:mid"},
    {2, "urn:ietf:params:rtp-hdrext:sdes:rtp-stream-id"},
    {3, "urn:ietf:params:rtp-hdrext:sdes:repaired-rtp-stream-id"},
    {4, "http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01"},
    {5, "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time"},
    {6, "http://tools.ietf.org/html/draft-ietf-avtext-framemarking-07"},
    {7, "urn:ietf:params:rtp-hdrext:framemarking"},
    {8, "urn:ietf:params:rtp-hdrext:ssrc-audio-level"},
    {9, "urn:3gpp:video-orientation"},
    {10, "urn:ietf:params:rtp-hdrext:toffset"},
};
// An unlisted vendor text reads as 21, which has no row itself: "abc" gives 21, and writing 21
// gives "Unkonwn".
constexpr TWireEnumRow kWireVendor[] = {{2, "Quor"}};
// One text per product model of the maker's terminal boards.
constexpr TWireEnumRow kWireTerminalType[] = {
    {160, "QT-160"}, {161, "QT-161"}, {162, "QT-162"}, {163, "QT-163"}, {164, "QT-164"}, {165, "QT-165"},
    {166, "QT-166"}, {167, "QT-167"}, {168, "QT-168"}, {169, "QT-169"}, {170, "QT-170"}, {171, "QT-171"},
    {172, "QT-172"}, {173, "QT-173"}, {174, "QT-174"}, {175, "QT-175"}, {176, "QT-176"}, {177, "QT-177"},
};
// 34..99 and 118 are reserved and write "Unknown" as values outside the table.
constexpr TWireEnumRow kWireCallReason[] = {
    {1, "Busy"},
    {2, "Normal"},
    {3, "Rejected"},
    {4, "Unreachable"},
    {5, "Local"},
    {6, "Unknown"},
    {7, "AlredayInDualStream"},
    {8, "Normal_Peer"},
    {9, "Abnormal"},
    {10, "Abnormal_Peer"},
    {11, "MultiConfOver"},
    {12, "ConfAlredayExit"},
    {13, "InvalidDestAddr"},
    {14, "CallFull"},
    {15, "MaxMtNum"},
    {16, "StreamEncryptKeyNotEqual"},
    {17, "NotAcceptCall"},
    {18, "SFUResourceDeplete"},
    {19, "ElseWhereConf"},
    {20, "MultiDeviceJoinConf"},
    {21, "ConfOpenModeClose"},
    {22, "PeerNotExist"},
    {23, "RoleChange"},
    {24, "PriorConfForceCall"},
    {25, "ChannelNoAuth"},
    {26, "CallProtocolNotMatch"},
    {27, "NotRegedForCall"},
    {28, "NotReadyForCall"},
    {29, "ConfPasswordEmpty"},
    {30, "NotAnswered"},
    {31, "ConfTypeQuantum"},
    {32, "PrivateMeetingNotStarted"},
    {33, "ChangeToWait"},
    {100, "RmtReconnect"},
    {101, "EncrypeErr"},
    {102, "AdaptBusy"},
    {103, "MccDrop"},
    {104, "ChairDrop"},
    {105, "MMcuDrop"},
    {106, "ConfReleaseNoMt"},
    {107, "ConfReleaseNoJoinedMt"},
    {108, "ConfReleaseOnlyOneMt"},
    {109, "Exception"},
    {110, "MpDisconnect"},
    {111, "DonotDisturb"},
    {112, "LoadTlsCertFailed"},
    {113, "AuthenticationErr"},
    {115, "Password Error"},
    {116, "NetworkConnectedFailed"},
    {117, "NetworkBroken"},
    {119, "AlreadyInThisConf"},
};

// Indexed by ERtcEnumTable, in its order.
const TWireEnumTable kWireEnumTables[] = {
    {kWireAuthResult, "Unkonwn", 0, {}},
    {kWireAuthScheme, "", 2, {}},  // any text but "digest" reads as token
    {kWireApplyResult, "error", 0, {}},
    {kWireServerResult, "success", 1, {}},
    {kWireScreenPos, "none", 0, {}},
    {kWireVideoProfile, "unknown", 0, {}},
    {kWireMediaType, "unknown", 0, {}},
    {kWireMemberStatus, "unknown", 0, {}},
    {kWireHashAlg, "none", 0, {}},
    {kWireRedirectResult, "emNone", 0, {}},
    {kWireDirection, "unknown", 0, kWireDirectionAliases},
    {kWireTransportError, "unknown", 0, {}},
    {kWireStreamPriority, "low", 0, {}},
    {kWireSubscribeType, "null", 0, {}},
    {kWireMeetingType, "Speaking", 0, {}},
    {kWireSetupRole, "unknown", 0, {}},
    {kWireCandidateType, "unknown", 0, {}},
    {kWireTransportProto, "unknown", 0, {}},
    {kWireRtpHdrExt, "none", 0, {}},
    {kWireVendor, "Unkonwn", 21, {}},
    {kWireTerminalType, "unknown", 0, {}},
    {kWireCallReason, "Unknown", 6, {}},
};
// Catches a missing or surplus table, but not two swapped ones, which would compile and translate
// with the wrong texts. A new enumerator goes before Count, with its table at the same position.
static_assert(std::size(kWireEnumTables) == static_cast<size_t>(ERtcEnumTable::Count),
              "one table per ERtcEnumTable entry, in its order");

// The cast to size_t turns a negative enumerator into a huge index, so one comparison refuses
// values on both sides of the range. Count equals the array size and gives nullptr too.
const TWireEnumTable* WireEnumTable(ERtcEnumTable table) {
  const auto index = static_cast<size_t>(table);
  return index < std::size(kWireEnumTables) ? &kWireEnumTables[index] : nullptr;
}

}  // namespace

// Gives a non-null text for any input. CallReason 114, for example, matches no row and writes
// "Unknown", which reads back as 6; a round trip therefore keeps only values that have a row.
const char* RtcEnumValueToText(ERtcEnumTable table, int32_t value) {
  const TWireEnumTable* t = WireEnumTable(table);
  // A bad table id gives an empty text, so callers can use the result as a string without a null
  // check.
  if (t == nullptr) return "";
  for (const TWireEnumRow& row : t->rows)
    if (row.value == value) return row.text;
  return t->out_of_range;
}

// The string_view carries its own length, so the text needs no terminating NUL. An empty text
// matches no row and takes the default: AuthScheme value 0 writes "", and "" reads back as 2.
int32_t RtcEnumTextToValue(ERtcEnumTable table, std::string_view text) {
  const TWireEnumTable* t = WireEnumTable(table);
  if (t == nullptr) return 0;
  for (const TWireEnumRow& row : t->rows)
    if (text == row.text) return row.value;
  // Reached only when no row matched, so an alias cannot override a regular text. "recv" misses
  // the four direction rows and gives 2 here.
  for (const TWireEnumRow& row : t->aliases)
    if (text == row.text) return row.value;
  return t->other_value;
}

// A value without a row, such as 0 or 11, gives "none".
const char* ExtType2Str(int32_t value) { return RtcEnumValueToText(ERtcEnumTable::RtpHdrExt, value); }

int32_t ExtType2Enum(std::string_view strExtType) {
  // The table lookup would return the same 0 for an empty text; this branch is there for the log
  // line.
  if (strExtType.empty()) {
    RtcLog(LOG_EXP, "ExtType2Enum strExtType.size() = %d\n", static_cast<int>(strExtType.size()));
    return 0;
  }
  return RtcEnumTextToValue(ERtcEnumTable::RtpHdrExt, strExtType);
}
