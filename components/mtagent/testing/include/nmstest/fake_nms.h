#pragma once
// Test support: the fake network-management server (testing/fake_nms.py) for
// one test: the NMS link (TCP, frames of a 4-byte big-endian length and a
// JSON text) and the log upload's file server (HTTP), both on free ports of
// one loopback address (127.0.0.1 or ::1).
//
//   nmstest::FakeNms nms;
//   ASSERT_TRUE(nms.Start());                       // or Start("::1")
//   ... the adapter connects to 127.0.0.1:nms.TcpPort(), uploads to
//   ... MTSTACK_NMS_UPLOAD_PORT = nms.HttpPort()
//   std::optional<nmstest::NmsFrame> reg = nms.WaitFrame("EV_REG_REQ");
//   ASSERT_TRUE(reg);                               // answered with EV_REG_ACK
//   EXPECT_EQ(reg->json["devid"].asString(), "...");
//   ASSERT_TRUE(nms.SendRequest("EV_GETLOG_REQ"));  // every member an NMS sends
//   std::optional<nmstest::NmsUpload> up = nms.WaitUpload();
//   EXPECT_EQ(up->Field("key"), nmstest::kFakeNmsUploadKey);
//
// What the fake answers and sends (members, defaults) is described at the
// top of fake_nms.py. Every wait is bounded in real time; a control call
// that the fake does not acknowledge fails the running test. WaitFrame and
// WaitUpload hand out each received frame (of an "eventid") and each upload
// once, oldest first; Frames() and Uploads() return everything. Start the
// fake from the test's thread (it dies with the thread that started it); the
// calls may come from any thread, one at a time for WaitFrame and WaitUpload
// (their cursors are the object's own).

#include <json/value.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zurtest {
class PeerProcess;
}

namespace nmstest {

// What "EV_GETLOG_REQ" carries unless the test says otherwise.
inline constexpr char kFakeNmsUploadDir[] = "/upload/";
inline constexpr char kFakeNmsUploadKey[] = "nms-upload-key-0001";

inline constexpr std::chrono::milliseconds kFakeNmsWait{5000};

// One frame the fake received.
struct NmsFrame {
  int conn = 0;         // the connection, 1 for the first accepted
  size_t len = 0;       // the declared length
  std::string text;     // the JSON text as received
  std::string eventid;  // "" when the text has no string "eventid"
  Json::Value json;     // the parsed text (null when it is no JSON)
};

// One request to the upload endpoint.
struct NmsUpload {
  std::string method;
  std::string path;
  std::string query;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> fields;  // form fields, in order
  std::string fileField;                                    // name of the file part ("" without one)
  std::string fileName;
  std::string file;     // the file part's bytes
  std::string verdict;  // "ok", or why the fake refused it
  // The value of a form field ("" when absent).
  std::string Field(const std::string& name) const;
};

enum class NmsRegAnswer { kAck, kNack, kSilent };

// The upload endpoint's answer.
struct NmsUploadAnswer {
  enum Kind { kOk, kErrno, kBody, kStatus } kind = kOk;
  int code = 0;      // kErrno: "errno"; kStatus: the HTTP status
  std::string text;  // kErrno: "errstr"; kBody, kStatus: the body
};

// Frame faults on the newest open connection.
enum class NmsFault {
  kTwoFrames,      // two frames in one write (arg: a JSON array of two objects or texts; default two requests)
  kZeroLength,     // a frame of length 0
  kOversized,      // a length field of 40000 and 40000 bytes (arg: "N [M]")
  kNonJson,        // a frame whose text is no JSON (arg: the text)
  kNumericEventId, // {"eventid": 29004}
  kClose,          // an orderly close
  kReset,          // a close with a reset
};

class FakeNms {
 public:
  FakeNms();
  ~FakeNms();
  FakeNms(const FakeNms&) = delete;
  FakeNms& operator=(const FakeNms&) = delete;

  // Starts the fake on host ("127.0.0.1" or "::1"), its link on tcpPort (0:
  // a free port); false (and the test failed) when it does not come up.
  bool Start(const std::string& host = "127.0.0.1", uint16_t tcpPort = 0);
  // Starts the fake with its link's port (a free one) bound but not
  // listening: every connect there is refused until Listen(), and no other
  // socket can take the port meanwhile.
  bool StartRefusing(const std::string& host = "127.0.0.1");
  // The link of a fake started refusing listens from now on.
  bool Listen();
  void Stop();

  uint16_t TcpPort() const { return tcpPort_; }
  uint16_t HttpPort() const { return httpPort_; }
  // What the fake wrote on stdout and stderr so far (its log among it).
  std::string Log() const;

  // Answers from now on.
  bool SetRegAnswer(NmsRegAnswer answer, uint32_t reasoncode = 0);
  bool SetHeartbeatAnswer(bool ack);
  bool SetUploadAnswer(const NmsUploadAnswer& answer);

  // Frames on the newest open connection.
  // Any text (a JSON object or not) as one frame.
  bool Send(const std::string& text);
  // The NMS message eventid with every member an NMS sends; overlay's members
  // (a JSON object) go over them, null removes one.
  bool SendRequest(const std::string& eventid, const std::string& overlay = "{}");
  // Bytes as they stand, in one write.
  bool SendRaw(const std::string& bytes);
  // The frame of text cut into `pieces` writes: the first goes now, the
  // others with SendNextPiece() (one each) or SendRestPieces(). The pieces
  // still waiting, -1 when the call fails.
  int SendSplit(const std::string& text, int pieces);
  int SendNextPiece();
  int SendRestPieces();
  bool Fault(NmsFault fault, const std::string& arg = "");
  // Closes every open connection (an orderly end).
  bool Close();

  // The next frame with that "eventid" ("*": any) not handed out yet by an
  // earlier WaitFrame for it, waiting up to `within`; nullopt when none came
  // (no test failure: the caller says what it expected).
  std::optional<NmsFrame> WaitFrame(const std::string& eventid, std::chrono::milliseconds within = kFakeNmsWait);
  // Every frame received so far, oldest first.
  std::vector<NmsFrame> Frames();
  // The next upload request not handed out yet, waiting up to `within`.
  std::optional<NmsUpload> WaitUpload(std::chrono::milliseconds within = kFakeNmsWait);
  std::vector<NmsUpload> Uploads();
  // Connections accepted in all, those open now, and those the peer (the
  // terminal) ended: an end of its sending, a close or a reset, not a close
  // of the fake's.
  size_t Connections();
  size_t OpenConnections();
  size_t EndedByPeer();
  // Waits until `count` connections were accepted in all.
  bool WaitConnections(size_t count, std::chrono::milliseconds within = kFakeNmsWait);
  // Waits until the peer ended `count` connections.
  bool WaitEndedByPeer(size_t count, std::chrono::milliseconds within = kFakeNmsWait);

  // The frame of a text: its 4-byte big-endian length and the text.
  static std::string Frame(const std::string& text);

 private:
  static std::string ScriptPath();
  bool Launch(const std::string& host, uint16_t tcpPort, bool refuse);
  // Sends one control line; true on "OK" (output lines collected), false
  // with a test failure on "ERR" (unless quietErr), or no answer.
  bool Command(const std::string& line, std::vector<std::string>* lines = nullptr,
               std::chrono::milliseconds within = kFakeNmsWait, bool quietErr = false);
  int PiecesLeft(const std::vector<std::string>& lines);
  struct ConnCounts {
    size_t open = 0;
    size_t total = 0;
    size_t ended = 0;
  };
  std::optional<ConnCounts> Counts(const std::string& line, std::chrono::milliseconds within);

  std::unique_ptr<zurtest::PeerProcess> peer_;
  std::mutex commandMutex_;
  uint16_t tcpPort_ = 0;
  uint16_t httpPort_ = 0;
  std::map<std::string, size_t> nextFrame_;  // per "eventid": the next occurrence WaitFrame hands out
  size_t nextUpload_ = 0;
};

}  // namespace nmstest
