#pragma once
// The tables of the configuration module (module 0): the change
// notifications it hands on to the desktop side, and the change commands of
// the desktop side with the key each writes and the announcement it posts to
// the configuration service. One generic handler reads a change row; rows
// that do more than the generic change have small handlers of their own.

#include <cstdint>
#include <span>
#include <string_view>

namespace google::protobuf {
class Message;
}

// How a change treats a missing or foreign first body.
enum class EmCfgSetVariant : uint8_t {
  kUntyped,  // no body: answered 1; a record of another type: ERROR line, answered 1
  kTyped,    // no body or a record of another type: answered 0, without a line
};

// The INFO line of a change ("[CMtServiceCfgHandler::<handler>]..." and then):
enum class EmCfgSetLog : uint8_t {
  kNone,
  kText,         // text
  kValue,        // text "->" the record's value, "\n"
  kRecord,       // text, the record's text form, tail
  kBitRates,     // the number of entries, then one line per entry
  kTextAccount,  // text, and after the write the account (user, version, model)
};

enum class EmCfgLogAt : uint8_t { kBeforeWrite, kAfterWrite };
// The answer of a change that ran: always 1, or the announcement's post result.
enum class EmCfgAnswer : uint8_t { kOne, kPosted };
// How the announcement leaves: PostMsgToDispatch or the handler base's PostTo
// (both in mode 2; the bus sees the same message).
enum class EmCfgPost : uint8_t { kDispatch, kPostTo };

struct TMtCfgSetRow {
  const char* cmd;       // received from the desktop side
  const char* handler;   // the handler's name in log lines ("" for none)
  const char* key;       // the data-store key written
  const char* type;      // full schema name of the key's record (the first body)
  const char* announce;  // posted with a copy of the body
  EmCfgSetVariant variant;
  EmCfgSetLog log;
  const char* logText;
  const char* logTail;
  EmCfgLogAt logAt;
  EmCfgAnswer answer;
  EmCfgPost post;
  // Run with the stored record after a successful write (null: nothing).
  void (*stored)(const google::protobuf::Message& record) = nullptr;

  constexpr TMtCfgSetRow Log(EmCfgSetLog kind, const char* text, const char* tail = "") const {
    TMtCfgSetRow r = *this;
    r.log = kind;
    r.logText = text;
    r.logTail = tail;
    return r;
  }
  constexpr TMtCfgSetRow NoLog() const {
    TMtCfgSetRow r = *this;
    r.handler = "";
    r.log = EmCfgSetLog::kNone;
    return r;
  }
  constexpr TMtCfgSetRow LogBeforeWrite() const {
    TMtCfgSetRow r = *this;
    r.logAt = EmCfgLogAt::kBeforeWrite;
    return r;
  }
  constexpr TMtCfgSetRow AnswerOne() const {
    TMtCfgSetRow r = *this;
    r.answer = EmCfgAnswer::kOne;
    return r;
  }
  constexpr TMtCfgSetRow AnswerPosted() const {
    TMtCfgSetRow r = *this;
    r.answer = EmCfgAnswer::kPosted;
    return r;
  }
  constexpr TMtCfgSetRow AfterStore(void (*fn)(const google::protobuf::Message&)) const {
    TMtCfgSetRow r = *this;
    r.stored = fn;
    return r;
  }
  constexpr TMtCfgSetRow ViaPostTo() const {
    TMtCfgSetRow r = *this;
    r.post = EmCfgPost::kPostTo;
    return r;
  }
};

// The untyped change: "...\n" before the write, answered 1.
constexpr TMtCfgSetRow Untyped(const char* cmd, const char* handler, const char* key, const char* type,
                               const char* announce) {
  return {cmd,      handler, key, type, announce, EmCfgSetVariant::kUntyped, EmCfgSetLog::kText, "...\n", "",
          EmCfgLogAt::kBeforeWrite, EmCfgAnswer::kOne, EmCfgPost::kDispatch};
}
// The typed change: " ... " after the write, answered with the post's result.
constexpr TMtCfgSetRow Typed(const char* cmd, const char* handler, const char* key, const char* type,
                             const char* announce) {
  return {cmd,     handler, key, type, announce, EmCfgSetVariant::kTyped, EmCfgSetLog::kText, " ... ", "",
          EmCfgLogAt::kAfterWrite, EmCfgAnswer::kPosted, EmCfgPost::kDispatch};
}

// A command handed on as a notification of its own (the received message
// relabelled, bodies unchanged, to every subscriber).
struct TMtCfgRelabelRow {
  const char* cmd;
  const char* ntf;
  const char* handler;  // the handler's name in its INFO line ("" for none)
};

// The change notifications of the configuration service (and the module's
// own agent-information notice): renamed for the desktop side.
std::span<const char* const> CfgNtfNames();
// The regular changes: the generic change and nothing more.
std::span<const TMtCfgSetRow> CfgRegularSetRows();
// Changes with more to them: their handler reads the row for the generic part.
std::span<const TMtCfgSetRow> CfgTellingSetRows();
// The relabelled commands.
std::span<const TMtCfgRelabelRow> CfgRelabelRows();
// The exception-time change that the agent module hands over (bound to no name).
const TMtCfgSetRow& CfgNewExceptionTimeRow();
// The hardware changes whose handlers no command is bound to (cmd null).
std::span<const TMtCfgSetRow> CfgUnboundSetRows();

// The change row of a received command (regular or telling); null when none.
const TMtCfgSetRow* FindCfgSetRow(std::string_view cmd);
const TMtCfgRelabelRow* FindCfgRelabelRow(std::string_view cmd);

// ---- queries

// What a query does beyond the generic read-and-answer.
enum class EmCfgGetKind : uint8_t {
  kGeneric,        // read the key, answer the record
  kAudVolOut,      // the request's flag chooses the soft or the plain output volume
  kAiCamera,       // generic, and a line per camera entry
  kTerlInfo,       // generic, and the record's text form in the log
  kDcsRegistered,  // the server-state table read, the first DCS entry answered as a flag
  kTelnetAccount,  // the telnet/FTP account answered as two Base64 texts
  kZurTelnet,      // answered from the module's platform-telnet flag, no read
  kAccepted,       // taken, never answered
  kRfMatch,        // a console line, then generic
};

// The INFO line of a query ("[CMtServiceCfgHandler::<handler>]" and then):
enum class EmCfgGetLog : uint8_t {
  kNone,
  kText,  // logText
  kFlag,  // logText, the flag read (0 or 1), logTail
  kTag,   // the request's name and the map's tag number
};

struct TMtCfgGetRow {
  const char* req;      // received from the desktop side
  const char* rsp;      // the answer's name (null for the two never answered)
  const char* key;      // the data-store key read (null: none)
  const char* type;     // full schema name of the key's record (null: none)
  EmCfgGetKind kind;
  const char* handler;  // the handler's name in its log line ("" for none)
  EmCfgGetLog log;
  const char* logText;
  const char* logTail;
  EmCfgAnswer answer;   // 1, or the post's result

  constexpr TMtCfgGetRow Kind(EmCfgGetKind k) const {
    TMtCfgGetRow r = *this;
    r.kind = k;
    return r;
  }
  // A named handler with its text line (" ...\n" unless given).
  constexpr TMtCfgGetRow Named(const char* name, const char* text = " ...\n") const {
    TMtCfgGetRow r = *this;
    r.handler = name;
    r.log = EmCfgGetLog::kText;
    r.logText = text;
    return r;
  }
  constexpr TMtCfgGetRow Flag(const char* name, const char* text, const char* tail) const {
    TMtCfgGetRow r = *this;
    r.handler = name;
    r.log = EmCfgGetLog::kFlag;
    r.logText = text;
    r.logTail = tail;
    return r;
  }
  constexpr TMtCfgGetRow Tag(const char* name) const {
    TMtCfgGetRow r = *this;
    r.handler = name;
    r.log = EmCfgGetLog::kTag;
    return r;
  }
  constexpr TMtCfgGetRow AnswerPosted() const {
    TMtCfgGetRow r = *this;
    r.answer = EmCfgAnswer::kPosted;
    return r;
  }
};

// A generic query without a log line, answered 1.
constexpr TMtCfgGetRow Q(const char* req, const char* rsp, const char* key, const char* type) {
  return {req, rsp, key, type, EmCfgGetKind::kGeneric, "", EmCfgGetLog::kNone, "", "", EmCfgAnswer::kOne};
}

// The tag number that the Ethernet query's lines carry.
inline constexpr int kCfgEthnetQueryTag = 466164;
// The output-volume query's soft key (its row names the plain one).
inline constexpr char kCfgAudVolOutSoftKey[] = "emMt_Cfg_AudVolOutSoft";

// Every query, in table order.
std::span<const TMtCfgGetRow> CfgGetRows();
// The row of a received request; null when none.
const TMtCfgGetRow* FindCfgGetRow(std::string_view req);
