#pragma once
// The fake data-conference server (fake_dcs_server.py) for one test: ws and
// wss (the run's test CA) on free loopback ports, sub-protocol
// "lws-mirror-protocol". It answers the terminal's requests as the server
// does, logs every frame, and takes commands:
//
//   mtdcstest::FakeDcs dcs;
//   ASSERT_TRUE(dcs.Start());
//   ... the adapter connects to 127.0.0.1:dcs.TlsPort() (or Port() for ws)
//   ASSERT_TRUE(dcs.Script("MT_DCS_USER_REGIST_REQ", R"({"success":false,"error_code":25552})"));
//   std::vector<mtdcstest::DcsFrame> got = dcs.WaitFrames(2);   // what it received, oldest first
//   ASSERT_TRUE(dcs.Send("conf", R"({"msgtype":"DCS_MT_USERJOIN_CONF_NTF",...})"));
//
// Connections are named by what they sent first: "login" (a registration,
// keep-alive, unregistration, create or address request) or "conf" (a join
// or anything inside a conference); "all" names every open connection.
//
// What the fake answers (every member a server sends; its own error codes
// 25556 unknown token, 25602 unknown conference, 25603 unknown board, 25604
// not joined) is described at the top of fake_dcs_server.py. A registered
// user's number is 1000000000001 for the first user name, then ...002 and so
// on; a create without a number gets 8800000000001, ...002.
//
// The received texts are kept in a file of the fake's temporary directory,
// not in its log: the log (Log(), and the output printed when a test fails)
// shows "userpwd" and "account_token" only masked.
//
// Its web server (WebPort(), HTTPS with the test CA; HTTP with
// FakeDcsOptions::webPlainHttp) holds the boards' files. The boards' URLs in
// its answers point there:
//   https://127.0.0.1:<web port>/dcs/<conference>/<tab>/element   (element-cache index)
//   https://127.0.0.1:<web port>/dcs/<conference>/<tab>/download
//   https://127.0.0.1:<web port>/dcs/<conference>/<tab>/upload
//   https://127.0.0.1:<web port>/dcs/<conference>/<tab>/<page>/<picture>/{upload,download}
// A GET answers the file the test put at that path (404 without one); a POST
// (multipart: "size" and "file") is recorded and answered {"success":1}:
//   ASSERT_TRUE(dcs.PutWebFile("/dcs/5550001/tab-1/element", indexJson));
//   ASSERT_TRUE(dcs.ScriptWeb("/dcs/5550001/tab-1/f1", "500"));   // the next GET of it fails
//   std::vector<mtdcstest::FakeDcsUpload> ups = dcs.Uploads();
// The web log masks the Cookie header's values.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Json {
class Value;
}
namespace zurtest {
class PeerProcess;
}

namespace mtdcstest {

// The other conference member that the fake's notices tell of.
inline constexpr char kFakeDcsGuestE164[] = "1000000000900";
inline constexpr char kFakeDcsGuestName[] = "dcs-guest";

// One text the fake received: the connection's name and the exact text.
struct DcsFrame {
  std::string conn;
  std::string text;
};

// What the registration accepts: with a user name only that user with that
// password (others are refused with 25552); without one any user.
struct FakeDcsOptions {
  std::string user;
  std::string password;
  bool webPlainHttp = false;  // the web server speaks HTTP (default HTTPS with the test CA)
};

// One request the web server answered, in arrival order.
struct FakeDcsWebRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // without the query
  std::string query;   // the raw text after "?"
  std::string cookie;  // the Cookie header as it came ("" without one)
  int status = 0;      // what the fake answered
};

// One upload (a multipart POST) the web server took.
struct FakeDcsUpload {
  std::string path;
  std::string cookie;    // the Cookie header as it came ("" without one)
  std::string size;      // the "size" field ("" without one)
  std::string filename;  // the "file" part's file name
  std::string bytes;     // the "file" part's content
};

class FakeDcs {
 public:
  FakeDcs();
  ~FakeDcs();
  FakeDcs(const FakeDcs&) = delete;
  FakeDcs& operator=(const FakeDcs&) = delete;

  // Starts the fake; false (with a test failure) when it could not.
  bool Start();
  bool Start(const FakeDcsOptions& options);
  void Stop();
  uint16_t Port() const;     // plain ws
  uint16_t TlsPort() const;  // wss, certificate of 127.0.0.1 and localhost from the test CA
  // The test CA's certificate file (PEM), for MTSTACK_DCS_CA_FILE.
  std::string CaFile() const;
  // The web server's port (HTTPS with the test CA, or HTTP, see
  // FakeDcsOptions::webPlainHttp) and its base URL ("https://127.0.0.1:PORT").
  uint16_t WebPort() const;
  std::string WebBaseUrl() const;

  // The web server answers GET `path` (beginning with "/") with `body` (any
  // bytes) from now on.
  bool PutWebFile(const std::string& path, const std::string& body);
  // The next request of `path` is answered by `action` instead (each call
  // queues one answer; with `always` every later request): "500" (status
  // 500, a short body), "empty" (200, no body), "slow" (the answer waits
  // until the client gives up, at most 30 s), "status:N" (status N, empty
  // body) or "body:TEXT" (200 with TEXT, for an upload's answer).
  bool ScriptWeb(const std::string& path, const std::string& action, bool always = false);
  // The requests the web server answered so far, oldest first; the wait
  // variant waits (bounded in real time) until at least `count` came.
  std::vector<FakeDcsWebRequest> WebRequests();
  std::vector<FakeDcsWebRequest> WaitWebRequests(size_t count,
                                                 std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The uploads taken so far, oldest first.
  std::vector<FakeDcsUpload> Uploads();

  // Each command returns true when the fake acknowledged it.
  // The next answer to `request` (its "msgtype") has these members put over
  // the normal answer; with `always` every later answer does. The action may
  // also be "drop" (no answer), "close" (close the connection instead of
  // answering) or "raw:TEXT" (send TEXT as it stands).
  bool Script(const std::string& request, const std::string& overlayOrAction, bool always = false);
  // Sends a text (a JSON object; a line feed is added) on the named
  // connections.
  bool Send(const std::string& conn, const std::string& json);
  // Sends the server message `msgtype` (a "DCS_MT_..._NTF" or
  // "DCS_MT_INVITE_CONF_CMD") on the named connections, every member filled
  // as a server fills it from the fake's state: the conference is the
  // overlay's "confE164", else the one the first named connection joined,
  // else the only one; the member it tells of is another one ("dcs-guest",
  // kFakeDcsGuestE164); an invitation's "confaddr" is the fake itself;
  // "DCS_MT_DRAWENTITY_NTF" is another member's drawing with the
  // conference's next "msgid" and "msgsequence". The overlay's members go
  // over it (objects merged, null removes one):
  //   dcs.Notify("conf", "DCS_MT_DRAWENTITY_NTF", R"({"entity":{"data":"eJ..."}})");
  //   dcs.Notify("login", "DCS_MT_INVITE_CONF_CMD", R"({"confE164":"5550001"})");
  // Besides, the fake sends by itself what a server sends: the notices to
  // the other members of a conference (join, quit, a dropped member's
  // connection, release, whiteboards, switch and current whiteboard, image
  // requests, another member's drawing), DCS_MT_ADDUSER_FAIL_NTF /
  // DCS_MT_DELUSER_FAIL_NTF to the asker for users it does not know, and
  // DCS_MT_REJECT_OPER_NTF to the applicants of a rejected application.
  bool Notify(const std::string& conn, const std::string& msgtype, const std::string& overlay = std::string());
  // Closes the named connections from the server's side.
  bool Close(const std::string& conn);
  // Refuses (on) or accepts (off) new WebSocket handshakes.
  bool Refuse(bool on);

  // The frames received so far, oldest first.
  std::vector<DcsFrame> Frames();
  // Waits (bounded in real time) until at least `count` frames came; the
  // frames so far (fewer when the limit passed).
  std::vector<DcsFrame> WaitFrames(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The same for the frames whose "msgtype" is `msgtype` (others are passed
  // over): the wait is the fake's own ("waitframes N MS MSGTYPE"), no polling.
  std::vector<DcsFrame> FramesOf(const std::string& msgtype);
  std::vector<DcsFrame> WaitFramesOf(const std::string& msgtype, size_t count,
                                     std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Open connections the fake holds now.
  size_t OpenConnections();
  // The fake's process id (its process group), -1 when it does not run.
  int Pid() const;
  // The fake's log (every frame in and out, every command). While the fake
  // runs, everything it wrote before the call is in it.
  std::string Log();

 private:
  // Sends one command; its output lines ("= " lines) before "OK" in *lines. False (and
  // the test failed) on "ERR ..." or no answer within `within`.
  bool Command(const std::string& line, std::vector<std::string>* lines = nullptr,
               std::chrono::milliseconds within = std::chrono::seconds(10));
  // The first `count` frames of the frames file (only those of `msgtype`
  // when it is not empty).
  std::vector<DcsFrame> ReadFrames(size_t count, const std::string& msgtype = std::string()) const;
  std::vector<FakeDcsWebRequest> ReadWebRequests(size_t count) const;
  // The first `count` JSON objects of a JSON-lines file of the fake's.
  std::vector<Json::Value> ReadJsonLines(const std::string& file, size_t count) const;
  // A "frames"/"waitframes" command's count.
  bool CountCommand(const std::string& line, size_t* count, std::chrono::milliseconds within);

  std::unique_ptr<zurtest::PeerProcess> peer_;
  std::string dir_;  // the fake's temporary directory (password and frames files)
  std::string caFile_;
  uint16_t port_ = 0;
  uint16_t tlsPort_ = 0;
  uint16_t webPort_ = 0;
  bool webTls_ = true;
  std::mutex commandMutex_;  // one command at a time (any thread)
};

}  // namespace mtdcstest
