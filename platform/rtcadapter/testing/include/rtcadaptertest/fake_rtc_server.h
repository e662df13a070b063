#pragma once
// Test support: the fake RTC signalling server (testing/fake_rtc_server.py)
// started on a free loopback port by zurtest's peer helper and driven
// through its control channel (one JSON line per command and answer).
//
//   rtcadaptertest::FakeRtcServer fake;
//   ASSERT_TRUE(fake.Start({"--scenario", "conference"}, rtcadaptertest::Plain()));
//   ... the adapter connects to 127.0.0.1:fake.port() ...
//   auto regs = fake.Wait("register_req");        // blocks in the fake, bounded
//   fake.Send(msg);                                 // a message to the client
//   fake.RoomJoin("192,3");                         // a terminal joins the meeting
//   fake.Play("makeTerMute_cmd");                   // a server message, every field
//
// The commands block (bounded in real time) and fail the running test when
// the fake does not answer them; nothing sleeps.

#include <json/json.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zurtest/peer_process.h"

namespace rtcadaptertest {

// How the fake serves.
struct FakeTls {
  bool on = true;
  std::string cert;  // empty: zurtest's test CA certificate for 127.0.0.1
  std::string key;
};
inline FakeTls Plain() { return FakeTls{false, {}, {}}; }

// A JSON text parsed (null when it is not JSON).
Json::Value ParseJson(const std::string& text);

// The fake's script (for a run of its own, e.g. its self-test).
std::string FakeRtcServerScript();

class FakeRtcServer {
 public:
  FakeRtcServer() = default;
  ~FakeRtcServer();
  FakeRtcServer(const FakeRtcServer&) = delete;
  FakeRtcServer& operator=(const FakeRtcServer&) = delete;

  // Starts the fake with its options (after the script); false (test
  // failed) when it did not.
  bool Start(std::vector<std::string> args = {}, FakeTls tls = {});
  // Ends the fake and whatever it runs (its process group) and reaps them.
  void Stop();
  uint16_t port() const { return port_; }
  // The control channel's port on 127.0.0.1 (another fake that drives the
  // room, e.g. the meeting platform's --rtc-control).
  uint16_t controlPort() const { return control_port_; }
  // The fake's process id (its process group's too); 0 when not running.
  int pid() const { return peer_.pid() > 0 ? peer_.pid() : 0; }
  std::string Log() const { return peer_.Log(); }

  // One control command and its answer (null when the channel broke or no
  // answer came in time, the latter with a test failure).
  Json::Value Cmd(const Json::Value& cmd, std::chrono::milliseconds within = std::chrono::seconds(30));
  // Waits for count received frames of msgid; their parsed messages (each
  // with "_conn" added), or fewer with a test failure on time-out.
  std::vector<Json::Value> Wait(const std::string& msgid, size_t count = 1, double timeout_s = 10);
  // The received frames of msgid so far (parsed, with "_conn"; a text that
  // is no JSON object as {"_text": ...}).
  std::vector<Json::Value> Messages(const std::string& msgid);
  // The same frames as bare parsed messages (null for a text that is no
  // JSON); a test failure when the fake refuses.
  std::vector<Json::Value> Frames(const std::string& msgid);
  // The number of received frames of msgid so far.
  size_t Count(const std::string& msgid);
  // Sends a message object (the fake fills from/to of a known call, "branch":
  // "new", "cseq": "next"); the text sent, or "" on failure. In the
  // background the fake answers at once while the copies go out.
  std::string Send(const Json::Value& msg, int conn = -1, int repeat = 1, int fragments = 1,
                   bool background = false);
  // Sends a raw text.
  bool SendRaw(const std::string& text, int conn = -1);
  bool Close(int conn = -1);
  bool Abort(int conn = -1);
  int TotalConns();
  std::vector<int> OpenConns();
  bool WaitClosed(int conn, double timeout_s = 10);
  bool WaitConns(int total, double timeout_s = 10);
  // The server calls the terminal that registered last ("call" command):
  // from a number, or into the conference `conference` (its id, the setup's
  // main_conf_id) when `from` is empty; `name` is the caller's alias (empty:
  // the number or id). The call id, or "" with a test failure.
  std::string CallTerminal(const std::string& from, const std::string& conference = "",
                           const std::string& name = "", uint32_t rate = 1024);
  // A command relayed to the media peer the fake runs (--media-peer); the
  // peer's reply (null when none).
  Json::Value Peer(const Json::Value& request, std::chrono::milliseconds within = std::chrono::seconds(30));
  // The same to the media peer of one room terminal (label "MCU,MT",
  // --room-peer).
  Json::Value RoomPeer(const std::string& label, const Json::Value& request,
                       std::chrono::milliseconds within = std::chrono::seconds(30));
  // The same to the peer of the slides publish (the terminal's content, on
  // a second process of --media-peer from the first slides offer on); null
  // when there is none yet.
  Json::Value SlidesPeer(const Json::Value& request, std::chrono::milliseconds within = std::chrono::seconds(30));

  // The room of the meeting (scenario conference): a --room-peer terminal
  // ("MCU,MT") joins (terminallist_notify, streamlist_notify connected) or
  // leaves (the same, disconnected, with its left reason); false with a
  // test failure when the fake could not send them.
  bool RoomJoin(const std::string& label);
  bool RoomLeave(const std::string& label, int reason = 1);
  // A server message of the meeting by its wire name, with the body the
  // fake writes for it (applyChair_rsp, makeTerMute_cmd, makeTerQuiet_cmd,
  // confinfo_ind, simpleConfInfo_ind, subscribe_error, flowctrl_cmd,
  // fecc_msg, custom_msg); `options` are the command's (e.g. "label",
  // "on", "forbid", "result", "kind", "value"; "data" overrides body keys).
  // The text sent, or "" with a test failure.
  std::string Play(const std::string& msgid, const Json::Value& options = Json::Value(Json::objectValue));
  // The next subscription of the stream is answered with subscribe_error.
  bool RefuseSubscription(const std::string& streamid, const std::string& reason);

 private:
  bool Connect();
  // A command on one connection (all when conn < 0); its "ok".
  bool ConnCmd(const char* name, int conn);
  // A command the fake runs up to timeout_s; the answer is awaited a little longer.
  Json::Value WaitCmd(Json::Value cmd, double timeout_s);
  // The "frames" command for msgid: its answer ("frames": {"conn", "text"} each).
  Json::Value FramesCmd(const std::string& msgid);

  zurtest::PeerProcess peer_;
  uint16_t port_ = 0;
  uint16_t control_port_ = 0;
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace rtcadaptertest
