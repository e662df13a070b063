// The fake NMS itself, against a raw loopback client and the platform's HTTP
// stack: registration answers, the NMS's requests with their members, a
// split frame, the frame faults, the links the peer ended, a given port, and
// the upload endpoint.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "httpstack/httpstack.h"
#include "nmstest/fake_nms.h"
#include "zurtest/loopback.h"
#include "zurtest/peer_process.h"
#include "zurtest/temp_dir.h"

namespace {

// A raw client of the fake's link on 127.0.0.1 or ::1; reads bounded (5 s).
class NmsTestClient {
 public:
  NmsTestClient(const std::string& host, uint16_t port) {
    sockaddr_storage a{};
    socklen_t len = 0;
    (void)zurtest::LoopbackAddress(host.c_str(), port, a, len);
    fd_ = ::socket(a.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval limit{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0;
  }
  ~NmsTestClient() { ::close(fd_); }
  NmsTestClient(const NmsTestClient&) = delete;
  NmsTestClient& operator=(const NmsTestClient&) = delete;

  bool connected() const { return connected_; }
  bool SendFrame(const std::string& text) {
    const std::string data = nmstest::FakeNms::Frame(text);
    return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }
  // Exactly n bytes, or what came before the end or the read limit.
  std::string Read(size_t n) {
    std::string in(n, '\0');
    size_t got = 0;
    while (got < n) {
      const ssize_t r = ::recv(fd_, in.data() + got, n - got, 0);
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    in.resize(got);
    return in;
  }
  // One frame's text; nullopt when none came whole.
  std::optional<std::string> ReadFrame() {
    const std::string head = Read(4);
    if (head.size() != 4) return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(head.data());
    const size_t n = (size_t{b[0]} << 24) | (size_t{b[1]} << 16) | (size_t{b[2]} << 8) | b[3];
    std::string text = Read(n);
    if (text.size() != n) return std::nullopt;
    return text;
  }
  void EndSending() { ::shutdown(fd_, SHUT_WR); }
  // The close (at the end of the object) resets the link.
  void ResetOnClose() {
    const linger hard{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  // Whether bytes are waiting now (no wait).
  bool HasPending() {
    char c;
    return ::recv(fd_, &c, 1, MSG_DONTWAIT | MSG_PEEK) > 0;
  }
  // The end of the stream: 0 orderly, -1 reset, 1 data or nothing within the limit.
  int End() {
    char c;
    const ssize_t r = ::recv(fd_, &c, 1, 0);
    if (r == 0) return 0;
    if (r < 0 && errno == ECONNRESET) return -1;
    return 1;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

Json::Value NmsTestParse(const std::string& text) {
  Json::Value v;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(text);
  if (!Json::parseFromStream(builder, in, &v, &errors)) ADD_FAILURE() << "no JSON: " << text;
  return v;
}

std::set<std::string> NmsTestMembers(const Json::Value& v) {
  const std::vector<std::string> names = v.getMemberNames();
  return {names.begin(), names.end()};
}

// Whether the fake's log lines (not its answers on the control channel,
// which share the output) show the upload key.
bool NmsTestLogShowsKey(const std::string& log) {
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("= ", 0) != 0 && line.find(nmstest::kFakeNmsUploadKey) != std::string::npos) return true;
  }
  return false;
}

constexpr char kNmsTestRegReq[] = R"({"eventid":"EV_REG_REQ","devid":"dev-7","devtype":"TrueSens"})";

// Registration answers by mode; the heartbeat after each tells a silent
// registration from a lost answer.
TEST(FakeNmsTest, RegistrationAnswersByMode) {
  struct Row {
    const char* name;
    const char* host;
    nmstest::NmsRegAnswer mode;
    uint32_t reasoncode;
    std::vector<std::string> answers;
  };
  const Row rows[] = {
      {"ack", "127.0.0.1", nmstest::NmsRegAnswer::kAck, 0, {R"({"eventid":"EV_REG_ACK"})"}},
      {"ack on ::1", "::1", nmstest::NmsRegAnswer::kAck, 0, {R"({"eventid":"EV_REG_ACK"})"}},
      {"nack", "127.0.0.1", nmstest::NmsRegAnswer::kNack, 17, {R"({"eventid":"EV_REG_NACK","reasoncode":17})"}},
      {"nack 0", "127.0.0.1", nmstest::NmsRegAnswer::kNack, 0, {R"({"eventid":"EV_REG_NACK","reasoncode":0})"}},
      {"silent", "127.0.0.1", nmstest::NmsRegAnswer::kSilent, 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    nmstest::FakeNms nms;
    ASSERT_TRUE(nms.Start(row.host));
    ASSERT_TRUE(nms.SetRegAnswer(row.mode, row.reasoncode));
    NmsTestClient client(row.host, nms.TcpPort());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.SendFrame(kNmsTestRegReq));
    ASSERT_TRUE(client.SendFrame(R"({"eventid":"EV_HEARTBEAT_REQ"})"));
    std::vector<std::string> want = row.answers;
    want.push_back(R"({"eventid":"EV_HEARTBEAT_ACK"})");
    for (const std::string& w : want) EXPECT_EQ(client.ReadFrame().value_or("(none)"), w);

    const std::optional<nmstest::NmsFrame> reg = nms.WaitFrame("EV_REG_REQ");
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->text, kNmsTestRegReq);
    EXPECT_EQ(reg->json["devid"].asString(), "dev-7");
    EXPECT_EQ(reg->conn, 1);
    ASSERT_TRUE(nms.WaitFrame("EV_HEARTBEAT_REQ"));
    EXPECT_FALSE(nms.WaitFrame("EV_REG_REQ", std::chrono::milliseconds(0)));  // each handed out once
    EXPECT_EQ(nms.Frames().size(), 2u);
    EXPECT_EQ(nms.Connections(), 1u);
  }
}

// A silent heartbeat answer: a later request shows nothing came before it.
TEST(FakeNmsTest, SilentHeartbeat) {
  nmstest::FakeNms nms;
  ASSERT_TRUE(nms.Start());
  ASSERT_TRUE(nms.SetHeartbeatAnswer(false));
  NmsTestClient client("127.0.0.1", nms.TcpPort());
  ASSERT_TRUE(client.SendFrame(kNmsTestRegReq));
  EXPECT_EQ(client.ReadFrame().value_or(""), R"({"eventid":"EV_REG_ACK"})");
  ASSERT_TRUE(client.SendFrame(R"({"eventid":"EV_HEARTBEAT_REQ"})"));
  ASSERT_TRUE(nms.WaitFrame("EV_HEARTBEAT_REQ"));
  ASSERT_TRUE(nms.SendRequest("EV_VOLUME_REQ"));
  EXPECT_EQ(client.ReadFrame().value_or(""), R"({"eventid":"EV_VOLUME_REQ"})");
}

// Each NMS message carries exactly its members, devid and devtype those of
// the registration; an overlay changes or removes members.
TEST(FakeNmsTest, RequestsCarryTheirMembers) {
  nmstest::FakeNms nms;
  ASSERT_TRUE(nms.Start());
  NmsTestClient client("127.0.0.1", nms.TcpPort());
  ASSERT_TRUE(client.SendFrame(kNmsTestRegReq));
  ASSERT_TRUE(client.ReadFrame());
  struct Row {
    const char* eventid;
    const char* overlay;
    std::set<std::string> members;
  };
  const Row rows[] = {
      {"EV_PFMINFO_REQ", "{}", {"eventid", "devid"}},
      {"EV_GETLOG_REQ", "{}", {"eventid", "devid", "devtype", "file_server_upload_dir", "key"}},
      {"EV_VOLUME_REQ", "{}", {"eventid"}},
      {"EV_CONFIG_1ST_VIDEO_FORMAT_CMD", "{}", {"eventid", "devid", "devtype", "cfg"}},
      {"EV_CONFIG_REG_ADDR_CMD", "{}", {"eventid", "devid", "devtype", "cfg"}},
      {"EV_CONFIG_NETWORK_CMD", "{}", {"eventid", "devid", "devtype", "cfg"}},
      {"EV_CONFIG_RESTART_CMD", "{}", {"eventid"}},
      {"EV_MEDIA_COLLECT_CONFIG_CMD", "{}", {"eventid", "operate", "config"}},
      {"EV_GETLOG_REQ", R"({"key":null,"file_server_upload_dir":"/other/"})",
       {"eventid", "devid", "devtype", "file_server_upload_dir"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.eventid) + " " + row.overlay);
    ASSERT_TRUE(nms.SendRequest(row.eventid, row.overlay));
    const Json::Value got = NmsTestParse(client.ReadFrame().value_or(""));
    EXPECT_EQ(NmsTestMembers(got), row.members);
    EXPECT_EQ(got["eventid"].asString(), row.eventid);
    if (got.isMember("devid")) {
      EXPECT_EQ(got["devid"].asString(), "dev-7");
    }
    if (got.isMember("devtype")) {
      EXPECT_EQ(got["devtype"].asString(), "TrueSens");
    }
  }
  ASSERT_TRUE(nms.SendRequest("EV_GETLOG_REQ"));
  const Json::Value getlog = NmsTestParse(client.ReadFrame().value_or(""));
  EXPECT_EQ(getlog["file_server_upload_dir"].asString(), nmstest::kFakeNmsUploadDir);
  EXPECT_EQ(getlog["key"].asString(), nmstest::kFakeNmsUploadKey);
  ASSERT_TRUE(nms.SendRequest("EV_CONFIG_NETWORK_CMD"));
  const Json::Value network = NmsTestParse(client.ReadFrame().value_or(""));
  EXPECT_EQ(NmsTestMembers(network["cfg"]),
            (std::set<std::string>{"pkt_loss_resend", "audio_first", "fec", "decode_payload_auto"}));
  // The key is never shown in the fake's log.
  EXPECT_FALSE(NmsTestLogShowsKey(nms.Log()));
}

// A frame in three writes: only the first piece is there until the next is
// asked for.
TEST(FakeNmsTest, SplitFrameGoesPieceByPiece) {
  nmstest::FakeNms nms;
  ASSERT_TRUE(nms.Start());
  NmsTestClient client("127.0.0.1", nms.TcpPort());
  ASSERT_TRUE(nms.WaitConnections(1));
  const std::string text = R"({"eventid":"EV_CONFIG_RESTART_CMD"})";
  const std::string frame = nmstest::FakeNms::Frame(text);
  const size_t piece = frame.size() / 3;
  EXPECT_EQ(nms.SendSplit(text, 3), 2);
  EXPECT_EQ(client.Read(piece), frame.substr(0, piece));
  EXPECT_FALSE(client.HasPending());
  EXPECT_EQ(nms.SendNextPiece(), 1);
  EXPECT_EQ(client.Read(piece), frame.substr(piece, piece));
  EXPECT_FALSE(client.HasPending());
  EXPECT_EQ(nms.SendRestPieces(), 0);
  EXPECT_EQ(client.Read(frame.size() - 2 * piece), frame.substr(2 * piece));
}

// The faults, as the bytes (or the end) the client sees.
TEST(FakeNmsTest, FaultsAsTheClientSeesThem) {
  struct Row {
    const char* name;
    nmstest::NmsFault fault;
    const char* arg;
    std::string bytes;  // what arrives first
    int end;            // then: 1 the link stays, 0 closed, -1 reset
  };
  const std::string volume = nmstest::FakeNms::Frame(R"({"eventid":"EV_VOLUME_REQ"})");
  const std::string restart = nmstest::FakeNms::Frame(R"({"eventid":"EV_CONFIG_RESTART_CMD"})");
  const Row rows[] = {
      {"two frames", nmstest::NmsFault::kTwoFrames, "", volume + restart, 1},
      {"two given frames", nmstest::NmsFault::kTwoFrames, R"([{"eventid":"EV_VOLUME_REQ"},"plain"])",
       volume + nmstest::FakeNms::Frame("plain"), 1},
      {"zero length", nmstest::NmsFault::kZeroLength, "", std::string(4, '\0'), 1},
      {"oversized", nmstest::NmsFault::kOversized, "40000 3", std::string("\x00\x00\x9c\x40xxx", 7), 1},
      {"no JSON", nmstest::NmsFault::kNonJson, "", nmstest::FakeNms::Frame("this is not json"), 1},
      {"numeric eventid", nmstest::NmsFault::kNumericEventId, "", nmstest::FakeNms::Frame(R"({"eventid":29004})"),
       1},
      {"close", nmstest::NmsFault::kClose, "", "", 0},
      {"reset", nmstest::NmsFault::kReset, "", "", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    nmstest::FakeNms nms;
    ASSERT_TRUE(nms.Start());
    NmsTestClient client("127.0.0.1", nms.TcpPort());
    ASSERT_TRUE(nms.WaitConnections(1));
    ASSERT_TRUE(nms.Fault(row.fault, row.arg));
    EXPECT_EQ(client.Read(row.bytes.size()), row.bytes);
    if (row.end == 1) {
      EXPECT_FALSE(client.HasPending());
      EXPECT_EQ(nms.OpenConnections(), 1u);
    } else {
      EXPECT_EQ(client.End(), row.end);
      EXPECT_EQ(nms.OpenConnections(), 0u);
    }
    EXPECT_EQ(nms.EndedByPeer(), 0u);  // the fake's own close is none of the peer's
  }
}

// Raw bytes and any text go out as given; the client's end of sending makes
// the fake close.
TEST(FakeNmsTest, RawBytesAndTextsAndThePeersEnd) {
  nmstest::FakeNms nms;
  ASSERT_TRUE(nms.Start());
  NmsTestClient client("127.0.0.1", nms.TcpPort());
  ASSERT_TRUE(nms.WaitConnections(1));
  const std::string raw("\x00\x01\xff\nz", 5);
  ASSERT_TRUE(nms.SendRaw(raw));
  EXPECT_EQ(client.Read(raw.size()), raw);
  const std::string styled = "{\n   \"eventid\" : \"EV_VOLUME_REQ\"\n}";
  ASSERT_TRUE(nms.Send(styled));
  EXPECT_EQ(client.ReadFrame().value_or(""), styled);
  client.EndSending();
  EXPECT_EQ(client.End(), 0);
  EXPECT_EQ(nms.OpenConnections(), 0u);
  EXPECT_EQ(nms.EndedByPeer(), 1u);
}

// The ends of the peer, each counted once (the fake's close after an end of
// sending among them); a link the peer keeps is not.
TEST(FakeNmsTest, LinksThePeerEndedAreCounted) {
  nmstest::FakeNms nms;
  ASSERT_TRUE(nms.Start());
  enum class End { kShutdown, kClose, kReset };
  const End ends[] = {End::kShutdown, End::kClose, End::kReset};
  NmsTestClient kept("127.0.0.1", nms.TcpPort());
  ASSERT_TRUE(nms.WaitConnections(1));
  size_t ended = 0;
  for (const End end : ends) {
    SCOPED_TRACE(static_cast<int>(end));
    auto client = std::make_unique<NmsTestClient>("127.0.0.1", nms.TcpPort());
    ASSERT_TRUE(client->SendFrame(R"({"eventid":"EV_VOLUME_ACK"})"));
    ASSERT_TRUE(nms.WaitFrame("EV_VOLUME_ACK"));
    switch (end) {
      case End::kShutdown:
        client->EndSending();
        EXPECT_EQ(client->End(), 0);
        break;
      case End::kClose:
        client.reset();
        break;
      case End::kReset:
        client->ResetOnClose();
        client.reset();
        break;
    }
    EXPECT_TRUE(nms.WaitEndedByPeer(++ended));
    EXPECT_EQ(nms.EndedByPeer(), ended);
  }
  EXPECT_EQ(nms.Connections(), 4u);
  EXPECT_EQ(nms.OpenConnections(), 1u);
}

// Started on a given port (one a test held until then), the link listens
// there; the upload endpoint takes a free one.
TEST(FakeNmsTest, LinkOnAGivenPort) {
  const uint16_t port = zurtest::PickFreeLoopbackPort();
  ASSERT_NE(port, 0);
  nmstest::FakeNms nms;
  ASSERT_TRUE(nms.Start("127.0.0.1", port));
  EXPECT_EQ(nms.TcpPort(), port);
  EXPECT_NE(nms.HttpPort(), port);
  NmsTestClient client("127.0.0.1", port);
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.SendFrame(kNmsTestRegReq));
  EXPECT_EQ(client.ReadFrame().value_or(""), R"({"eventid":"EV_REG_ACK"})");
}

// Started refusing, the link's port refuses every connect, and no other
// socket can bind it, until the fake listens there.
TEST(FakeNmsTest, RefusingLinkListensWhenTold) {
  nmstest::FakeNms nms;
  ASSERT_TRUE(nms.StartRefusing());
  const uint16_t port = nms.TcpPort();
  ASSERT_NE(port, 0);
  EXPECT_FALSE(NmsTestClient("127.0.0.1", port).connected());
  EXPECT_EQ(zurtest::HeldPort(zurtest::PortUse::kListening, port).port(), 0);
  EXPECT_EQ(nms.Connections(), 0u);
  ASSERT_TRUE(nms.Listen());
  NmsTestClient client("127.0.0.1", port);
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.SendFrame(kNmsTestRegReq));
  EXPECT_EQ(client.ReadFrame().value_or(""), R"({"eventid":"EV_REG_ACK"})");
  EXPECT_EQ(nms.Connections(), 1u);
}

// The HTTP stack's completion, kept for the test's thread.
class NmsTestCompletion {
 public:
  static void OnDone(int error, int status, const char* body, uint32_t len, uint32_t, uint32_t, void* user) {
    auto* self = static_cast<NmsTestCompletion*>(user);
    std::lock_guard<std::mutex> lock(self->mu_);
    self->error_ = error;
    self->status_ = status;
    self->body_.assign(body != nullptr ? body : "", len);
    self->done_ = true;
    self->cv_.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; });
  }
  int error() const { return error_; }
  int status() const { return status_; }
  const std::string& body() const { return body_; }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  int error_ = -1;
  int status_ = 0;
  std::string body_;
};

void NmsTestQuietHttpLog(uint32_t, const char*) {}

// A log upload through the platform's HTTP stack: the fake stores the form
// fields in order and the file's bytes, and answers as set.
TEST(FakeNmsTest, UploadThroughTheHttpStack) {
  ASSERT_GT(HttpStack_Start(), 0);
  HttpStack_SetLogCallback(&NmsTestQuietHttpLog);
  THttpStack* stack = HttpStack_Instance();
  const zurtest::TempDir tmp("fakenms");
  const std::string& dir = tmp.path();
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/mtlog.zip";
  std::string content;
  for (int i = 0; i < 20000; ++i) content += static_cast<char>(i * 31 % 251);
  std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));

  struct Row {
    const char* name;
    const char* host;
    nmstest::NmsUploadAnswer answer;
    int status;
    std::string body;
  };
  const Row rows[] = {
      {"success", "127.0.0.1", {}, 200, R"({"errno":0,"errstr":""})"},
      {"success on ::1", "::1", {}, 200, R"({"errno":0,"errstr":""})"},
      {"errno", "127.0.0.1", {nmstest::NmsUploadAnswer::kErrno, 3, "disk full"}, 200,
       R"({"errno":3,"errstr":"disk full"})"},
      {"no JSON", "127.0.0.1", {nmstest::NmsUploadAnswer::kBody, 0, "<html>busy</html>"}, 200, "<html>busy</html>"},
      {"status", "127.0.0.1", {nmstest::NmsUploadAnswer::kStatus, 503, "later"}, 503, "later"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    nmstest::FakeNms nms;
    ASSERT_TRUE(nms.Start(row.host));
    ASSERT_TRUE(nms.SetUploadAnswer(row.answer));
    char form[1025] = "";
    const std::string size = std::to_string(content.size());
    for (const auto& [name, value] : std::vector<std::pair<const char*, std::string>>{
             {"key", nmstest::kFakeNmsUploadKey}, {"size", size}, {"devid", "dev-7"}, {"devtype", "TrueSens"},
             {"file", path}}) {
      ASSERT_EQ(HttpStack_AppendParam(stack, form, sizeof form, name, value.c_str(), 0), 0);
    }
    const std::string host = std::string(row.host) == "::1" ? "[::1]" : row.host;
    const std::string url = "http://" + host + ":" + std::to_string(nms.HttpPort()) + "/upload/mtlog.zip";
    NmsTestCompletion done;
    HttpStack_PostRequest(stack, url.c_str(), form, kHttpStackPost, &NmsTestCompletion::OnDone, &done, nullptr, 0, 1);
    ASSERT_TRUE(done.Wait());
    EXPECT_EQ(done.error(), kHttpStackOk);
    EXPECT_EQ(done.status(), row.status);
    EXPECT_EQ(done.body(), row.body);

    const std::optional<nmstest::NmsUpload> up = nms.WaitUpload();
    ASSERT_TRUE(up);
    EXPECT_EQ(up->method, "POST");
    EXPECT_EQ(up->path, "/upload/mtlog.zip");
    EXPECT_EQ(up->contentType, "multipart/form-data");
    EXPECT_EQ(up->verdict, "ok");
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"key", nmstest::kFakeNmsUploadKey}, {"size", size}, {"devid", "dev-7"}, {"devtype", "TrueSens"}};
    EXPECT_EQ(up->fields, fields);
    EXPECT_EQ(up->Field("devtype"), "TrueSens");
    EXPECT_EQ(up->fileField, "file");
    EXPECT_EQ(up->fileName, "mtlog.zip");
    EXPECT_TRUE(up->file == content);
    EXPECT_FALSE(nms.WaitUpload(std::chrono::milliseconds(0)));
    EXPECT_FALSE(NmsTestLogShowsKey(nms.Log()));
  }
  HttpStack_SetLogCallback(nullptr);
}

}  // namespace
