#pragma once
// Small text routines beside the JSON bodies: the header peek of a received
// message (no full parse), the call key, and the address split.
//
// The peek reads the TOP LEVEL of the JSON object only: a key of the same
// name inside "data" (or inside any nested value, or in a string) is never
// taken, so a body cannot reroute a message. It never reads past length.

#include <cstddef>
#include <cstdint>
#include <string>

#include "rtcadapter/rtcwire.h"

// Fills header from the top-level members msgid, callid, from, to (texts),
// tsxver, cseq (integers) and branch (text). A member that is missing or of
// another JSON type leaves its field unchanged. False when the text is not
// a JSON object (nothing usable was read); fields read before a later
// syntax error are kept.
bool RtcPeekHeader(const char* text, size_t length, TMsgHeader& header);

// Top-level member key (its bare name, or the name in double quotes) as
// text / integer. Unchanged output and false when missing or of another type.
bool RtcPeekString(const char* text, size_t length, const char* key, std::string& out);
bool RtcPeekInt(const char* text, size_t length, const char* key, int32_t& out);

// First position where key begins in text (a key that would end exactly at
// the end of the text is not found); -1 when none. An empty key matches at 0.
long RtcFindInBuf(const char* text, size_t length, const char* key);

// User part of an address: the text before the first '@', or the whole text
// without '@'. False (output unchanged) for an empty address.
bool RtcGetUserPart(const std::string& address, std::string& user);

// The key a received message's call is looked up by.
struct TRtcCallKey {
  std::string m_strCallId;  // the header's callid
  std::string m_strLocal;   // user part of "to"
  std::string m_strRemote;  // user part of "from"
  bool operator==(const TRtcCallKey&) const = default;
};
void RtcGetCallKey(const TMsgHeader& header, TRtcCallKey& key);

// Splits user@host:port, user@[v6]:port, host:port, user@a.b.c.d, a bare
// name... Each output is assigned only when found; callers start them empty.
void RtcParseAddr(const std::string& address, std::string& user, std::string& host, std::string& port);
