#include "filetransfer/ft_wire.h"

#include <cstring>

namespace ft {

void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

uint32_t GetBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void PutHead(uint8_t* buf, uint32_t bodyLen) {
  memset(buf, 0, kFtHeadSize);
  buf[36] = static_cast<uint8_t>(bodyLen >> 8);
  buf[37] = static_cast<uint8_t>(bodyLen);
}

Body BodyOf(const uint8_t* content, uint32_t len) {
  Body b;
  if (content == nullptr || len <= kFtHeadSize) return b;
  if (len > kFtMessageMax) len = kFtMessageMax;  // a receiver reads at most this much
  b.data = content + kFtHeadSize;
  b.len = len - kFtHeadSize;
  return b;
}

namespace {

// A fixed character field: up to its first NUL, at most kNameMax characters.
std::string FixedName(const uint8_t* p, uint32_t width) {
  uint32_t n = 0;
  while (n < width && n < kNameMax && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

void PutFixedName(uint8_t* p, const std::string& name) {
  memset(p, 0, kReqFrameNameField);
  memcpy(p, name.data(), name.size() < kNameMax ? name.size() : kNameMax);
}

// Optional trailing tag: length byte, then that many bytes. An absent tag
// is fine; a length past the end is not.
bool ParseTag(const uint8_t* p, uint32_t left, std::string* tag) {
  tag->clear();
  if (left == 0) return true;
  const uint32_t t = p[0];
  if (t > left - 1) return false;
  tag->assign(reinterpret_cast<const char*>(p + 1), t);
  return true;
}

// The optional tag of a request: its length byte and bytes, nothing when
// empty. The bytes written.
uint32_t PutTag(uint8_t* at, const char* tag, uint32_t len) {
  if (len == 0) return 0;
  at[0] = static_cast<uint8_t>(len);
  memcpy(at + 1, tag, len);
  return 1 + len;
}

}  // namespace

bool ParseSendFileReq(const uint8_t* body, uint32_t len, SendFileReq* out) {
  if (body == nullptr || len < 8) return false;
  out->fileSize = GetBe32(body);
  const uint32_t nameLen = GetBe32(body + 4);
  if (nameLen > len - 8) return false;
  out->name.assign(reinterpret_cast<const char*>(body + 8), nameLen < kNameMax ? nameLen : kNameMax);
  return ParseTag(body + 8 + nameLen, len - 8 - nameLen, &out->tag);
}

bool ParseForwardedReq(const uint8_t* body, uint32_t len, uint32_t* node, uint32_t* iid, SendFileReq* out) {
  if (body == nullptr || len < 8) return false;
  memcpy(node, body, 4);
  memcpy(iid, body + 4, 4);
  return ParseSendFileReq(body + 8, len - 8, out);
}

bool ParseSendCmd(const uint8_t* body, uint32_t len, SendCmd* out) {
  if (body == nullptr || len < 5) return false;
  memcpy(&out->node, body, 4);
  const uint32_t p = body[4];
  if (p > len - 5) return false;
  out->path.assign(reinterpret_cast<const char*>(body + 5), p);
  return ParseTag(body + 5 + p, len - 5 - p, &out->tag);
}

bool ParseReqFrame(const uint8_t* body, uint32_t len, ReqFrame* out) {
  if (body == nullptr || len < kReqFrameBody) return false;
  if (GetBe32(body) != kReqFrameNameField + 4) return false;
  out->name = FixedName(body + 4, kReqFrameNameField);
  out->serial = GetBe32(body + 4 + kReqFrameNameField);
  return true;
}

bool ParseFrame(const uint8_t* body, uint32_t len, Frame* out) {
  if (body == nullptr || len < 4) return false;
  const uint32_t h = GetBe32(body);
  if (h > len - 4) return false;
  uint8_t head[kFrameHeadSize] = {};
  memcpy(head, body + 4, h < kFrameHeadSize ? h : kFrameHeadSize);
  out->name = FixedName(head, kReqFrameNameField);
  out->last = head[128] == 1;
  out->serial = GetBe32(head + 129);
  const uint32_t d = GetBe32(head + 133);
  if (d > kFtFrameSize || d > len - 4 - h) return false;
  out->data = body + 4 + h;
  out->dataLen = d;
  return true;
}

uint32_t ParseTransResult(const uint8_t* body, uint32_t len) {
  uint32_t r = 0;
  if (body != nullptr && len >= 4) memcpy(&r, body, 4);
  return r;
}

bool ParseUploadAck(const uint8_t* content, uint32_t len, std::string* path) {
  path->clear();
  if (content == nullptr || len == 0) return true;
  const uint32_t k = content[0];
  if (k > len - 1) return false;
  path->assign(reinterpret_cast<const char*>(content + 1), k);
  return true;
}

bool IsSafeBaseName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c == '/' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

uint32_t BuildSendFileReq(uint8_t* buf, uint32_t fileSize, const std::string& name, const std::string& tag) {
  const uint32_t n = name.size() < kNameMax ? static_cast<uint32_t>(name.size()) : kNameMax;
  const uint32_t t = tag.size() < 255 ? static_cast<uint32_t>(tag.size()) : 255;
  uint8_t* b = buf + kFtHeadSize;
  PutBe32(b, fileSize);
  PutBe32(b + 4, n);
  memcpy(b + 8, name.data(), n);
  const uint32_t body = 8 + n + PutTag(b + 8 + n, tag.data(), t);
  PutHead(buf, body);
  return kFtHeadSize + body;
}

uint32_t BuildForwardedReq(uint8_t* buf, uint32_t node, uint32_t iid, const uint8_t* body, uint32_t bodyLen) {
  if (bodyLen > kFtMessageMax - kFtHeadSize - 8) bodyLen = kFtMessageMax - kFtHeadSize - 8;
  uint8_t* b = buf + kFtHeadSize;
  memcpy(b, &node, 4);
  memcpy(b + 4, &iid, 4);
  if (bodyLen > 0) memcpy(b + 8, body, bodyLen);
  PutHead(buf, 8 + bodyLen);
  return kFtHeadSize + 8 + bodyLen;
}

uint32_t BuildSendCmd(uint8_t* buf, uint32_t node, const std::string& path, const std::string& tag) {
  const uint32_t p = path.size() < 255 ? static_cast<uint32_t>(path.size()) : 255;
  const uint32_t t = tag.size() < 255 ? static_cast<uint32_t>(tag.size()) : 255;
  uint8_t* b = buf + kFtHeadSize;
  memcpy(b, &node, 4);
  b[4] = static_cast<uint8_t>(p);
  memcpy(b + 5, path.data(), p);
  const uint32_t body = 5 + p + PutTag(b + 5 + p, tag.data(), t);
  PutHead(buf, body);
  return kFtHeadSize + body;
}

uint32_t BuildReqFrame(uint8_t* buf, const std::string& name, uint32_t serial) {
  uint8_t* b = buf + kFtHeadSize;
  PutBe32(b, kReqFrameNameField + 4);
  PutFixedName(b + 4, name);
  PutBe32(b + 4 + kReqFrameNameField, serial);
  PutHead(buf, kReqFrameBody);
  return kFtHeadSize + kReqFrameBody;
}

uint32_t BuildFrame(uint8_t* buf, const std::string& name, bool last, uint32_t serial, const uint8_t* data,
                    uint32_t dataLen) {
  if (dataLen > kFtFrameSize) dataLen = kFtFrameSize;
  uint8_t* b = buf + kFtHeadSize;
  PutBe32(b, kFrameHeadSize);
  PutFixedName(b + 4, name);
  b[4 + 128] = last ? 1 : 0;
  PutBe32(b + 4 + 129, serial);
  PutBe32(b + 4 + 133, dataLen);
  if (dataLen > 0 && data != b + 4 + kFrameHeadSize) memcpy(b + 4 + kFrameHeadSize, data, dataLen);
  const uint32_t body = 4 + kFrameHeadSize + dataLen;
  PutHead(buf, body);
  return kFtHeadSize + body;
}

uint32_t BuildHeadOnly(uint8_t* buf, const void* body, uint32_t bodyLen) {
  if (bodyLen > kFtMessageMax - kFtHeadSize) bodyLen = kFtMessageMax - kFtHeadSize;
  if (bodyLen > 0) memcpy(buf + kFtHeadSize, body, bodyLen);
  PutHead(buf, bodyLen);
  return kFtHeadSize + bodyLen;
}

}  // namespace ft
