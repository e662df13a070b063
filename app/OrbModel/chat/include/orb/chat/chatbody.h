#pragma once
// The chat message body exchanged with other clients inside IM messages:
// one 2520-byte record (TImChatContent, little-endian) carried raw in the
// chat buffer (TImChatBuf_Api: a 16-bit msglen and a 3205-byte body), with
// msglen always 2520. Layout:
//   0-59 font, 60-63 color, 64-67 time (zero when sent, never read),
//   68-131 msgheader (UTF-8, NUL within the field), 132-1731 content (UTF-8,
//   NUL-terminated unless it fills the field), 1732-1735 chattype (signed),
//   1736 piccount (one byte), 1737-1739 padding, 1740-2519 three picture
//   entries of 260 bytes (index: unsigned 32-bit, filename: 256 bytes).
//
// Encoding cuts every text at a UTF-8 character boundary to fit its field
// (msgheader 63 bytes, content 1600, a file name 255). Decoding never reads
// past the delivered length or the buffer: a short body reads as zero
// beyond its end; texts end at their first NUL or the field's end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct TImChatBuf_Api;

namespace orb {

inline constexpr size_t kChatContentSize = 2520;
inline constexpr size_t kChatBufBodySize = 3205;
inline constexpr size_t kChatHeaderOffset = 68, kChatHeaderWidth = 64;
inline constexpr size_t kChatTextOffset = 132, kChatTextWidth = 1600;
inline constexpr size_t kChatTypeOffset = 1732;
inline constexpr size_t kChatPicCountOffset = 1736;
inline constexpr size_t kChatPicTableOffset = 1740, kChatPicEntrySize = 260, kChatPicNameWidth = 256;
inline constexpr size_t kChatPicEntries = 3;
// The placeholder index of the one picture of a picture message.
inline constexpr uint32_t kChatPictureIndex = 501;

struct TImChatPicInfo {
  uint32_t index = 0;
  std::string filename;
};

struct TImChatContent {
  std::string msgheader;  // the sender's nick name
  std::string content;    // the text, with its picture, emoticon and mention tokens
  int32_t chattype = 0;   // 0 emChatNormal, 1 emChatAuto
  uint8_t piccount = 0;   // the used entries of picfileinfotable as sent (may claim more than 3)
  std::array<TImChatPicInfo, kChatPicEntries> picfileinfotable{};
};

// The record into its 2520 bytes (out must hold kChatContentSize bytes).
void encodeChatContent(const TImChatContent& content, uint8_t* out);
// Into a chat buffer: the body zeroed, the record in front, msglen 2520.
void encodeChatContent(const TImChatContent& content, TImChatBuf_Api& buf);
// From size bytes of a body (bytes beyond size read as zero).
TImChatContent decodeChatContent(const uint8_t* body, size_t size);
// From a chat buffer: at most min(msglen, the body's size) bytes.
TImChatContent decodeChatContent(const TImChatBuf_Api& buf);

// The length of the longest prefix of text that fits room bytes without
// ending inside a UTF-8 character (as mtxml's XmlUtf8CutLength).
size_t chatUtf8CutLength(const std::string& text, size_t room);

}  // namespace orb
