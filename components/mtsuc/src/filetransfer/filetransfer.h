#pragma once
// The platform file transfer: one file moves from a sending node to a
// receiving node over platform messages. The receiver asks for the file in
// frames of kFtFrameSize bytes by serial number; the sender answers each
// request with a burst of up to ten frames. Both sides guard every wait with
// a timer, and the receiver resumes an interrupted transfer from a small
// resume file beside the data.
//
// Sending side: the application FileSend (433, 100 instances).
// Receiving side: FileRcvThreadMgr (434), which hands each incoming file to
// one of its receive threads FileRcvThreadApp (435..444). The receiving side
// reports to a notify application, which decides where a file is stored and
// receives progress and the result.

#include <cstdint>
#include <string>

// ---- events (numbers fixed by the protocol)
enum : uint16_t {
  FT_SEND_FILE_REQ = 40601,
  FT_SEND_FILE_ACK = 40602,
  FT_SEND_FILE_NACK = 40603,
  FT_REQ_FRAME_CMD = 40604,
  FT_FRAME_CMD = 40605,
  FT_TRANS_RESULT_NTF = 40606,
  FT_SEND_WAIT_TIMER = 40607,
  FT_RCV_WAIT_TIMER = 40608,
  FT_SEND_RESULT_NTF = 40621,
  FT_SEND_PROGRESS_NTF = 40622,
  FT_UPLOAD_FILE_REQ = 40623,
  FT_UPLOAD_FILE_ACK = 40624,
  FT_UPLOAD_FILE_NACK = 40625,
  FT_RCV_PROGRESS_NTF = 40626,
  FT_RCV_RESULT_NTF = 40627,
};

inline constexpr uint32_t kFtFrameSize = 10240;    // file bytes of a full frame
inline constexpr uint32_t kFtHeadSize = 52;        // message head before every body between the sides
inline constexpr uint32_t kFtMessageMax = 28672;   // largest message built or read
inline constexpr uint32_t kFtBurstFrames = 10;     // frames sent per request

// Results in TTransFileState.dwResult.
enum : uint32_t {
  FT_RESULT_OK = 0,
  FT_RESULT_DISCONNECTED = 1,  // peer node lost, a post failed, too many mismatched frames
  FT_RESULT_NO_FILE = 3,       // nothing to request, or the source file is missing
  FT_RESULT_REFUSED = 4,       // refused by the receiver
  FT_RESULT_TIMEOUT = 5,       // no decision, acceptance, request or frame in time
  FT_RESULT_DISK_FULL = 6,     // the receiver's disk is full
};

// The state of one transfer, as reported to the notify application (and to
// the sender's callback). Numbers in host byte order.
struct TTransFileState {
  uint32_t dwFileSize;
  uint32_t dwTransSize;  // receiver: bytes written; sender: offset of the frame being sent
  uint32_t dwPeerNode;   // receiver: the sender's node; sender: the destination node
  uint32_t dwResult;     // 0 while running
  char achFilePath[256];
};
static_assert(sizeof(TTransFileState) == 272);

// Start parameters of the receiving side.
struct TFileRcvParam {
  uint8_t byThreadNum;     // receive threads; 0 means 3, above 10 means 10
  uint32_t dwNotifyAppId;  // instance id of the notify application; 0: none
  uint32_t dwResume;       // non-zero: keep a resume file and resume interrupted transfers
  char achRcvDir[256];     // empty: "/opt/mcu/download"
};
static_assert(sizeof(TFileRcvParam) == 268);

// ---- receiving side

// Starts the receiving side (flag must be 1). True at once when it runs already.
[[nodiscard]] bool FileRcvAppInit(uint32_t dwFlag, const TFileRcvParam* ptParam);
// Quits the receive threads and the manager.
void FileRcvAppQuit();

// ---- sending side

// Called with FT_SEND_PROGRESS_NTF during a transfer and FT_SEND_RESULT_NTF
// once at its end, on the sending instance's task.
using FileSendStateCallback = void (*)(uint16_t wEvent, const TTransFileState* ptState, uint32_t dwLen);

// Starts the sending side; true at once when it runs already, false without a callback.
[[nodiscard]] bool FileSendAppInit(FileSendStateCallback pfCallback);
// Offers the file at the path to the receiving side on the node; the tag
// (may be empty) travels with the request and keys the receiver's resume.
[[nodiscard]] bool SendFileToDst(uint32_t dwNode, const char* pchPath, uint8_t byPathLen, const char* pchTag,
                                 uint8_t byTagLen);
[[nodiscard]] bool SendFileToDst(uint32_t dwNode, const std::string& path, const std::string& tag);
void FileSendAppQuit();
// The sender pauses 1 ms before each frame (on by default); the pause paces
// the receiver. Off only for measurements.
void FileSendSetFramePause(bool on);
