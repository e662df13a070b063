// The fake RTC signalling server's driver (see fake_rtc_server.h).

#include "rtcadaptertest/fake_rtc_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "zurtest/test_ca.h"

#ifndef RTCADAPTER_TESTING_DIR
#error "RTCADAPTER_TESTING_DIR (the folder of the fake RTC server) is defined by the library target"
#endif

namespace rtcadaptertest {

namespace {

// Drives a fake signalling server that runs as a Python child process, so tests can inspect what
// it received and make it send messages or drop connections. Start launches the script, learns its
// signalling and control ports and opens a control connection. The other operations build a JSON
// command and pass it through Cmd, which writes one line and waits for one line in reply. Commands
// and answers are paired only by their order on that connection, so a server object handles one
// command at a time.
std::string FakeLine(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  // An empty indentation keeps the JSON on one line, and line feeds inside strings are escaped, so
  // the line feed added by Cmd is the only one in a command.
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

}  // namespace

Json::Value ParseJson(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  // Text that doesn't parse gives a null value and the error text is dropped, so callers test the
  // type of the result.
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return Json::Value();
  return root;
}

std::string FakeRtcServerScript() { return std::string(RTCADAPTER_TESTING_DIR) + "/fake_rtc_server.py"; }

FakeRtcServer::~FakeRtcServer() { Stop(); }

bool FakeRtcServer::Start(std::vector<std::string> args, FakeTls tls) {
  std::vector<std::string> argv = {zurtest::kPeerPython, FakeRtcServerScript()};
  if (tls.on) {
    // The key is filled in only together with the certificate, so a caller that names its own
    // certificate must supply the key too. tls is a copy, so the caller's settings don't change.
    if (tls.cert.empty()) {
      const zurtest::TestCa& ca = zurtest::TestCa::Get();
      if (!ca.ok()) return false;
      tls.cert = ca.cert_file();
      tls.key = ca.key_file();
    }
    argv.insert(argv.end(), {"--tls-cert", tls.cert, "--tls-key", tls.key});
  }
  // The caller's arguments come last, after the script and the TLS options.
  argv.insert(argv.end(), args.begin(), args.end());
  if (!peer_.Start(argv)) return false;
  port_ = peer_.Port();
  control_port_ = peer_.Port("control");
  // Connects only when both ports are known. After a failure here the process isn't stopped at
  // once; Stop or the destructor does that.
  return port_ != 0 && control_port_ != 0 && Connect();
}

void FakeRtcServer::Stop() {
  if (fd_ >= 0) ::close(fd_);
  // Resetting the descriptor lets Stop run again, for instance from the destructor, without
  // closing a number that may have been reused. Clearing the buffer keeps old answers away from a
  // later Start.
  fd_ = -1;
  buffer_.clear();
  peer_.Stop();
}

bool FakeRtcServer::Connect() {
  // SOCK_CLOEXEC keeps child processes started later from inheriting the control connection.
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(control_port_);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
    ADD_FAILURE() << "cannot reach the fake's control port " << control_port_;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

// Sends a command and returns its answer, or null on failure. On a null value jsoncpp reads
// members as null, which convert to false, 0 or an empty string, so callers can look at "ok" or
// "count" without checking first.
Json::Value FakeRtcServer::Cmd(const Json::Value& cmd, std::chrono::milliseconds within) {
  if (fd_ < 0) return Json::Value();
  const std::string line = FakeLine(cmd) + "\n";
  size_t sent = 0;
  while (sent < line.size()) {
    // send may accept only part of the line, hence the loop. MSG_NOSIGNAL turns a closed
    // connection into an error return; otherwise SIGPIPE would end the test process.
    const ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return Json::Value();
    sent += static_cast<size_t>(n);
  }
  // A fixed point in time, so an answer that arrives in pieces doesn't extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (buffer_.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      ADD_FAILURE() << "the fake did not answer " << line;
      return Json::Value();
    }
    pollfd pfd{fd_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the top, where the remaining time is worked
    // out again.
    if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
    if (n <= 0) return Json::Value();
    buffer_.append(chunk, static_cast<size_t>(n));
  }
  const size_t eol = buffer_.find('\n');
  const std::string answer = buffer_.substr(0, eol);
  // Removes only the answer and its line feed; bytes after it stay for the next command.
  buffer_.erase(0, eol + 1);
  return ParseJson(answer);
}

namespace {

// The fake's frames as messages, each with "_conn"; a text that is no JSON
// object stands as {"_text": ...}.
std::vector<Json::Value> FakeParseFrames(const Json::Value& frames) {
  std::vector<Json::Value> out;
  for (const Json::Value& frame : frames) {
    const std::string text = frame["text"].asString();
    Json::Value msg = ParseJson(text);
    // Only an object can take the "_conn" key, so other text is wrapped first. A frame "hello"
    // from connection 2 becomes {"_conn":2,"_text":"hello"}.
    if (!msg.isObject()) {
      msg = Json::Value(Json::objectValue);
      msg["_text"] = text;
    }
    msg["_conn"] = frame["conn"];
    out.push_back(msg);
  }
  return out;
}

}  // namespace

std::vector<Json::Value> FakeRtcServer::Wait(const std::string& msgid, size_t count, double timeout_s) {
  Json::Value cmd;
  cmd["cmd"] = "wait";
  cmd["msgid"] = msgid;
  cmd["count"] = static_cast<Json::UInt>(count);
  const Json::Value rsp = WaitCmd(cmd, timeout_s);
  // The failure is recorded but the test goes on, and the list may be shorter than count, so check
  // its size before indexing.
  if (!rsp["ok"].asBool()) ADD_FAILURE() << "fake: waiting for " << count << " " << msgid << ": " << rsp;
  return FakeParseFrames(rsp["frames"]);
}

Json::Value FakeRtcServer::FramesCmd(const std::string& msgid) {
  Json::Value cmd;
  cmd["cmd"] = "frames";
  cmd["msgid"] = msgid;
  return Cmd(cmd);
}

// Adds "_conn" to each message and keeps text that is no object under "_text"; a refused command
// just gives an empty list.
std::vector<Json::Value> FakeRtcServer::Messages(const std::string& msgid) {
  return FakeParseFrames(FramesCmd(msgid)["frames"]);
}

// Returns the frames as parsed, without "_conn", so they can be compared with an expected message.
// Text that isn't JSON becomes null here, and a refused command is recorded as a test failure.
std::vector<Json::Value> FakeRtcServer::Frames(const std::string& msgid) {
  const Json::Value rsp = FramesCmd(msgid);
  if (!rsp["ok"].asBool()) ADD_FAILURE() << "fake: frames of " << msgid << ": " << rsp;
  std::vector<Json::Value> out;
  for (const Json::Value& frame : rsp["frames"]) out.push_back(ParseJson(frame["text"].asString()));
  return out;
}

size_t FakeRtcServer::Count(const std::string& msgid) {
  Json::Value cmd;
  cmd["cmd"] = "count";
  cmd["msgid"] = msgid;
  return Cmd(cmd)["count"].asUInt();
}

std::string FakeRtcServer::Send(const Json::Value& msg, int conn, int repeat, int fragments, bool background) {
  Json::Value cmd;
  cmd["cmd"] = "send";
  cmd["msg"] = msg;
  // A negative number names no connection: the key is left out and the choice is up to the fake.
  if (conn >= 0) cmd["conn"] = conn;
  cmd["repeat"] = repeat;
  cmd["fragments"] = fragments;
  cmd["background"] = background;
  const Json::Value rsp = Cmd(cmd);
  if (!rsp["ok"].asBool()) {
    ADD_FAILURE() << "fake: send " << msg << ": " << rsp;
    return "";
  }
  return rsp["text"].asString();
}

std::string FakeRtcServer::CallTerminal(const std::string& from, const std::string& conference,
                                        const std::string& name, uint32_t rate) {
  Json::Value cmd;
  cmd["cmd"] = "call";
  // Empty arguments are left out of the command rather than sent as empty strings; the rate is
  // sent in any case.
  if (!from.empty()) cmd["number"] = from;
  if (!conference.empty()) cmd["conference"] = conference;
  if (!name.empty()) cmd["name"] = name;
  cmd["rate"] = rate;
  const Json::Value rsp = Cmd(cmd);
  if (!rsp["ok"].asBool()) {
    ADD_FAILURE() << "fake: call " << cmd << ": " << rsp;
    return "";
  }
  return rsp["callid"].asString();
}

bool FakeRtcServer::SendRaw(const std::string& text, int conn) {
  Json::Value cmd;
  cmd["cmd"] = "send";
  // Passes the text as a string under "text", where Send puts a JSON value under "msg", so it may
  // be something that isn't valid JSON. A refusal is only returned, not recorded as a failure.
  cmd["text"] = text;
  if (conn >= 0) cmd["conn"] = conn;
  return Cmd(cmd)["ok"].asBool();
}

bool FakeRtcServer::ConnCmd(const char* name, int conn) {
  Json::Value cmd;
  cmd["cmd"] = name;
  if (conn >= 0) cmd["conn"] = conn;
  return Cmd(cmd)["ok"].asBool();
}

bool FakeRtcServer::Close(int conn) { return ConnCmd("close", conn); }

bool FakeRtcServer::Abort(int conn) { return ConnCmd("abort", conn); }

int FakeRtcServer::TotalConns() {
  Json::Value cmd;
  cmd["cmd"] = "conns";
  return Cmd(cmd)["total"].asInt();
}

std::vector<int> FakeRtcServer::OpenConns() {
  Json::Value cmd;
  cmd["cmd"] = "conns";
  const Json::Value rsp = Cmd(cmd);
  std::vector<int> out;
  for (const Json::Value& id : rsp["open"]) out.push_back(id.asInt());
  return out;
}

Json::Value FakeRtcServer::WaitCmd(Json::Value cmd, double timeout_s) {
  cmd["timeout"] = timeout_s;
  // Waits ten seconds longer than the fake is told to, so that its own timeout answer arrives
  // first: 2.5 seconds become 12500 ms. If Cmd gave up earlier, the late line would be taken as
  // the answer to the next command.
  return Cmd(cmd, std::chrono::milliseconds(static_cast<int64_t>(timeout_s * 1000) + 10000));
}

bool FakeRtcServer::WaitClosed(int conn, double timeout_s) {
  Json::Value cmd;
  cmd["cmd"] = "wait_closed";
  cmd["conn"] = conn;
  // Running out of time gives false without a recorded failure, so the calling test has to check
  // the result.
  return WaitCmd(cmd, timeout_s)["ok"].asBool();
}

bool FakeRtcServer::WaitConns(int total, double timeout_s) {
  Json::Value cmd;
  cmd["cmd"] = "wait_conns";
  cmd["total"] = total;
  return WaitCmd(cmd, timeout_s)["ok"].asBool();
}

Json::Value FakeRtcServer::Peer(const Json::Value& request, std::chrono::milliseconds within) {
  Json::Value cmd;
  cmd["cmd"] = "peer";
  cmd["request"] = request;
  // The fake takes seconds and Cmd milliseconds: 1500 ms are sent as 1.5, while Cmd waits 6500 ms
  // so that the fake can report its own timeout.
  cmd["timeout"] = static_cast<double>(within.count()) / 1000.0;
  return Cmd(cmd, within + std::chrono::seconds(5))["reply"];
}

Json::Value FakeRtcServer::RoomPeer(const std::string& label, const Json::Value& request,
                                    std::chrono::milliseconds within) {
  Json::Value cmd;
  cmd["cmd"] = "peer";
  // The label picks which room peer gets the request; the timing is the same as in Peer.
  cmd["label"] = label;
  cmd["request"] = request;
  cmd["timeout"] = static_cast<double>(within.count()) / 1000.0;
  return Cmd(cmd, within + std::chrono::seconds(5))["reply"];
}

Json::Value FakeRtcServer::SlidesPeer(const Json::Value& request, std::chrono::milliseconds within) {
  Json::Value cmd;
  cmd["cmd"] = "peer";
  cmd["role"] = "slides";
  cmd["request"] = request;
  cmd["timeout"] = static_cast<double>(within.count()) / 1000.0;
  return Cmd(cmd, within + std::chrono::seconds(5))["reply"];
}

bool FakeRtcServer::RoomJoin(const std::string& label) {
  Json::Value cmd;
  cmd["cmd"] = "join";
  cmd["label"] = label;
  const Json::Value rsp = Cmd(cmd);
  if (!rsp["ok"].asBool()) ADD_FAILURE() << "fake: join " << label << ": " << rsp;
  return rsp["ok"].asBool();
}

bool FakeRtcServer::RoomLeave(const std::string& label, int reason) {
  Json::Value cmd;
  cmd["cmd"] = "leave";
  cmd["label"] = label;
  cmd["reason"] = reason;
  const Json::Value rsp = Cmd(cmd);
  if (!rsp["ok"].asBool()) ADD_FAILURE() << "fake: leave " << label << ": " << rsp;
  return rsp["ok"].asBool();
}

std::string FakeRtcServer::Play(const std::string& msgid, const Json::Value& options) {
  // Works on a copy of the options, or on an empty object when they are something else. The
  // command and message name are set afterwards, so options with the same keys can't replace them.
  Json::Value cmd = options.isObject() ? options : Json::Value(Json::objectValue);
  cmd["cmd"] = "play";
  cmd["msg"] = msgid;
  const Json::Value rsp = Cmd(cmd);
  if (!rsp["ok"].asBool()) {
    ADD_FAILURE() << "fake: play " << msgid << ": " << rsp;
    return "";
  }
  return rsp["text"].asString();
}

bool FakeRtcServer::RefuseSubscription(const std::string& streamid, const std::string& reason) {
  Json::Value cmd;
  cmd["cmd"] = "sub_error";
  cmd["streamid"] = streamid;
  cmd["reason"] = reason;
  // Tells only whether the fake accepted the order, not whether a subscription has been refused
  // yet.
  return Cmd(cmd)["ok"].asBool();
}

}  // namespace rtcadaptertest
