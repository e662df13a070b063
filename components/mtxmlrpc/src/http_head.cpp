// The HTTP head of a request or response: its end and its fields.

#include "http_head.h"

#include <strings.h>

#include <cstring>

namespace mtxmlrpc::detail {

bool HeadComplete(const std::string& head) {
  return head.find("\r\n\r\n") != std::string::npos || head.find("\n\n") != std::string::npos;
}

// Length of the head including its blank line (the head must be complete).
size_t HeadLength(const std::string& text) {
  const size_t crlf = text.find("\r\n\r\n");
  const size_t lf = text.find("\n\n");
  if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) return crlf + 4;
  return lf + 2;
}

// The value of a header field (name without ":", any case); "" when absent.
std::string HeaderValue(const std::string& head, const char* name) {
  const size_t nameLen = std::strlen(name);
  size_t pos = 0;
  while (pos < head.size()) {
    size_t eol = head.find('\n', pos);
    if (eol == std::string::npos) eol = head.size();
    const std::string line = head.substr(pos, eol - pos);
    if (line.size() > nameLen && line[nameLen] == ':' && strncasecmp(line.c_str(), name, nameLen) == 0) {
      size_t b = nameLen + 1;
      size_t e = line.size();
      while (b < e && (line[b] == ' ' || line[b] == '\t')) ++b;
      while (e > b && (line[e - 1] == '\r' || line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
      return line.substr(b, e - b);
    }
    pos = eol + 1;
  }
  return {};
}

// The body length the head announces; -1 when missing or not a number.
long ContentLength(const std::string& head) {
  const std::string value = HeaderValue(head, "Content-length");
  if (value.empty() || value.size() > 9) return -1;
  long n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace mtxmlrpc::detail
