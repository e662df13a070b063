/*
 * Converts a chat message between TImChatContent and a fixed-size byte body, in both directions.
 * Encoding zeroes the whole body first and then writes each field at its own offset, so unused
 * bytes read back as NULs that end the texts. Decoding starts from a zero-filled buffer of the
 * full size, so a short body still yields a complete struct. Numbers are stored least significant
 * byte first, whatever the host's byte order.
 */
#include "orb/chat/chatbody.h"

#include <algorithm>
#include <cstring>

#include "mtapi/apistruct_structim.h"
#include "mtxml/utf8_cut.h"

namespace orb {
namespace {

void putU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

uint32_t getU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The text cut to room bytes at a UTF-8 boundary, into the field.
void putText(uint8_t* field, const std::string& text, size_t room) {
  // No NUL is written here, so the field must be zeroed beforehand. Callers pass one byte less
  // than the width where a closing NUL must remain; the message text may fill its field whole.
  const size_t n = chatUtf8CutLength(text, room);
  std::memcpy(field, text.data(), n);
}

// The field's text: up to its first NUL or its width.
std::string getText(const uint8_t* field, size_t width) {
  const void* nul = std::memchr(field, 0, width);
  const size_t n = nul ? size_t(static_cast<const uint8_t*>(nul) - field) : width;
  return std::string(reinterpret_cast<const char*>(field), n);
}

}  // namespace

// The text ends at its first NUL, as in a field.
size_t chatUtf8CutLength(const std::string& text, size_t room) { return XmlUtf8CutLength(text.c_str(), room); }

void encodeChatContent(const TImChatContent& content, uint8_t* out) {
  std::memset(out, 0, kChatContentSize);
  putText(out + kChatHeaderOffset, content.msgheader, kChatHeaderWidth - 1);
  putText(out + kChatTextOffset, content.content, kChatTextWidth);
  putU32(out + kChatTypeOffset, static_cast<uint32_t>(content.chattype));
  out[kChatPicCountOffset] = content.piccount;
  for (size_t i = 0; i < kChatPicEntries; ++i) {
    uint8_t* entry = out + kChatPicTableOffset + i * kChatPicEntrySize;
    putU32(entry, content.picfileinfotable[i].index);
    putText(entry + 4, content.picfileinfotable[i].filename, kChatPicNameWidth - 1);
  }
}

void encodeChatContent(const TImChatContent& content, TImChatBuf_Api& buf) {
  static_assert(sizeof buf.achMgsbody == kChatBufBodySize, "the chat buffer's body is 3205 bytes");
  std::memset(static_cast<void*>(&buf), 0, sizeof buf);
  encodeChatContent(content, reinterpret_cast<uint8_t*>(buf.achMgsbody));
  buf.wMsglen = static_cast<uint16_t>(kChatContentSize);
}

TImChatContent decodeChatContent(const uint8_t* body, size_t size) {
  uint8_t raw[kChatContentSize] = {};
  // Bytes past kChatContentSize are dropped and missing ones stay zero; a null body therefore
  // decodes to empty texts and zero numbers.
  if (body != nullptr) std::memcpy(raw, body, std::min(size, kChatContentSize));
  TImChatContent c;
  c.msgheader = getText(raw + kChatHeaderOffset, kChatHeaderWidth);
  c.content = getText(raw + kChatTextOffset, kChatTextWidth);
  c.chattype = static_cast<int32_t>(getU32(raw + kChatTypeOffset));
  c.piccount = raw[kChatPicCountOffset];
  for (size_t i = 0; i < kChatPicEntries; ++i) {
    const uint8_t* entry = raw + kChatPicTableOffset + i * kChatPicEntrySize;
    c.picfileinfotable[i].index = getU32(entry);
    c.picfileinfotable[i].filename = getText(entry + 4, kChatPicNameWidth);
  }
  return c;
}

TImChatContent decodeChatContent(const TImChatBuf_Api& buf) {
  // wMsglen comes with the buffer and may exceed the array, so it is capped to keep the read
  // inside it.
  const size_t n = std::min<size_t>(buf.wMsglen, sizeof buf.achMgsbody);
  return decodeChatContent(reinterpret_cast<const uint8_t*>(buf.achMgsbody), n);
}

}  // namespace orb
