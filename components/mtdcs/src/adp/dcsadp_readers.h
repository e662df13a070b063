#pragma once
// The server's messages in: the dispatcher picks one reader by "msgtype";
// the reader fills the result records and calls the result callback once.

#include <cstddef>
#include <string>
#include <string_view>

#include <json/value.h>

// Calls the reader whose msgtype equals `msgtype` (case-sensitive); an
// unknown one is dropped after the log line.
void MtDcsCallBackMsgHandle(const std::string& msgtype, const Json::Value& root);

// A server's text as a log line may show it: every control character
// (below 0x20, and 0x7f) replaced by '?', so a line feed or carriage return
// from the server cannot start a line of its own; cut to `limit` bytes (not
// inside a UTF-8 sequence).
inline constexpr size_t kDcsLogTextCut = 256;
std::string DcsLogText(std::string_view text, size_t limit = kDcsLogTextCut);
