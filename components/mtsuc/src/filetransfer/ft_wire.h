#pragma once
// The bytes of the file-transfer messages: the 52-byte head, the bodies the
// two sides exchange, and the checks of a received name. Every parser takes
// the whole message content and its length, bounds each length it reads
// against what is there, and returns false for a short or malformed message;
// nothing is read past the end.

#include <cstdint>
#include <string>

#include "filetransfer/filetransfer.h"

namespace ft {

inline constexpr uint32_t kNameMax = 127;      // characters of a base name kept
inline constexpr uint32_t kPathMax = 255;      // characters of a local path kept
inline constexpr uint32_t kFrameHeadSize = 137;
inline constexpr uint32_t kReqFrameNameField = 128;
inline constexpr uint32_t kReqFrameBody = 4 + kReqFrameNameField + 4;  // 136

void PutBe32(uint8_t* p, uint32_t v);
uint32_t GetBe32(const uint8_t* p);

// Writes the head (all zero, body length at bytes 36-37) for a body of
// bodyLen bytes at buf.
void PutHead(uint8_t* buf, uint32_t bodyLen);

// Body of a message with a head: content from byte 52 on (none when shorter).
struct Body {
  const uint8_t* data = nullptr;
  uint32_t len = 0;
};
Body BodyOf(const uint8_t* content, uint32_t len);

// Request of FT_SEND_FILE_REQ from a sending instance to the receiving side
// (after the head): u32 BE file size, u32 BE name length, name, optional tag.
struct SendFileReq {
  uint32_t fileSize = 0;
  std::string name;  // as received, cut to kNameMax characters
  std::string tag;   // empty without one
};
bool ParseSendFileReq(const uint8_t* body, uint32_t len, SendFileReq* out);
// The same request as the manager forwards it: u32 host node, u32 host
// instance id, then the body above.
bool ParseForwardedReq(const uint8_t* body, uint32_t len, uint32_t* node, uint32_t* iid, SendFileReq* out);

// Request given to the FileSend daemon: u32 host node, path length, path,
// optional tag length and tag.
struct SendCmd {
  uint32_t node = 0;
  std::string path;
  std::string tag;
};
bool ParseSendCmd(const uint8_t* body, uint32_t len, SendCmd* out);

// FT_REQ_FRAME_CMD: u32 BE 132, char[128] awaited name, u32 BE serial number.
struct ReqFrame {
  std::string name;
  uint32_t serial = 0;
};
bool ParseReqFrame(const uint8_t* body, uint32_t len, ReqFrame* out);

// FT_FRAME_CMD: u32 BE head length H, frame head (name, last flag, u32 BE
// serial, u32 BE data length D; bytes beyond H read as zero), D data bytes at
// body offset 4 + H. D must fit the message and a frame.
struct Frame {
  std::string name;
  bool last = false;
  uint32_t serial = 0;
  const uint8_t* data = nullptr;
  uint32_t dataLen = 0;
};
bool ParseFrame(const uint8_t* body, uint32_t len, Frame* out);

// FT_TRANS_RESULT_NTF: the result in the first four body bytes (host order),
// 0 when they are absent.
uint32_t ParseTransResult(const uint8_t* body, uint32_t len);

// FT_UPLOAD_FILE_ACK from the notify application: optional length byte and
// the full local path. False when the length goes past the message.
bool ParseUploadAck(const uint8_t* content, uint32_t len, std::string* path);

// A base name a peer may give: not empty, not "." or "..", no "/", no NUL
// or control character.
bool IsSafeBaseName(const std::string& name);

// Message builders; each returns the content length written into buf
// (kFtMessageMax bytes).
uint32_t BuildSendFileReq(uint8_t* buf, uint32_t fileSize, const std::string& name, const std::string& tag);
uint32_t BuildForwardedReq(uint8_t* buf, uint32_t node, uint32_t iid, const uint8_t* body, uint32_t bodyLen);
uint32_t BuildSendCmd(uint8_t* buf, uint32_t node, const std::string& path, const std::string& tag);
uint32_t BuildReqFrame(uint8_t* buf, const std::string& name, uint32_t serial);
// BuildFrame's data may already stand at its place in buf.
uint32_t BuildFrame(uint8_t* buf, const std::string& name, bool last, uint32_t serial, const uint8_t* data,
                    uint32_t dataLen);
uint32_t BuildHeadOnly(uint8_t* buf, const void* body, uint32_t bodyLen);

}  // namespace ft
