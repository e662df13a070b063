#pragma once
// The HTTP head of a request or response as the loopback server and client
// read it: where the head ends and the fields they look at.

#include <cstddef>
#include <string>

namespace mtxmlrpc::detail {

// True when the text holds the head's blank line (CRLF CRLF or LF LF).
bool HeadComplete(const std::string& text);
// Length of the head including its blank line (the head must be complete).
size_t HeadLength(const std::string& text);
// The value of a header field (name without ":", any case); "" when absent.
std::string HeaderValue(const std::string& head, const char* name);
// The body length the head announces; -1 when missing or not a number.
long ContentLength(const std::string& head);

}  // namespace mtxmlrpc::detail
