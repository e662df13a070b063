#pragma once
// Test support: a bandwidth-test server of our own on loopback, the peer of
// the bandwidth-test client (bwtest/mnet_bwtest.h). One test at a time: it
// accepts the control connection, opens the test with START_TEST (IPv4) or
// START_TEST_V6C (IPv6), answers the client's uplink rounds with RECV_REPORT
// messages, runs its own downlink rounds on the client's reports, sends its
// FINISH_SEND and answers the client's FINISH_TEST with the final figures.
//
//   bwt::Options options;
//   options.throttleKbps = 2048;      // a token bucket on receive and send
//   bwt::Server server(options);
//   ASSERT_TRUE(server.Start());      // kernel-chosen ports on 127.0.0.1
//   NttStartBandwidthTest(inet_addr("127.0.0.1"), server.CtrlPort(), &OnResult);
//
// Rates are kbps (1024 bit/s) with 42 bytes charged per packet, as the client
// counts them. The throttle drops what exceeds its rate (a policer: its
// bucket holds 20 ms or three packets, whichever is more); the loss option
// drops evenly spread packets (per mille) on each path. The throttle and the
// uplink figures go by when each uplink packet arrived (the kernel's receive
// stamp) and by each downlink packet's time on its round's schedule, never by
// when the server's thread got a core to read or send it (its trace tells
// how late that was). Datagrams from any address but the control
// connection's peer are dropped and counted.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace bwt {

enum class Mode {
  kNormal,
  kSilent,              // accepts and never answers
  kCloseMidTest,        // closes the connection at the client's first data packet
  kTruncatedStart,      // sends the first 20 bytes of START_TEST and closes
  kTruncatedStartOpen,  // sends the first 20 bytes of START_TEST and keeps the connection
  kBadMarker,           // a whole START_TEST whose bytes 4-7 are not 01 00 00 00
  kWrongFamilyStart,    // START_TEST_V6C in an IPv4 test (START_TEST in an IPv6 one)
  // Servers that hold a test open: each sends its START_TEST and then never
  // reports the client's rounds, never finishes, never closes.
  kStartThenSilent,     // nothing after START_TEST
  kReportsAnotherRound, // at each Chatter(), a RECV_REPORT for a round the client never ran
  kEndlessDownlink,     // at each Chatter(), one more downlink packet of round 1 (once the client's
                        // data address is known from its uplink)
};

struct Options {
  bool ipv6 = false;           // ::1 in place of 127.0.0.1
  uint32_t throttleKbps = 0;   // 0: none
  uint32_t lossPermille = 0;   // 0: none
  uint32_t startRate = 0;      // the client's first rate; 0: the client's default (768)
  uint16_t maxRate = 11999;    // the client's highest rate
  uint16_t testSeconds = 1;    // the test's time limit
  uint32_t downStartRate = 768;
  uint32_t downMaxRate = 65535;
  Mode mode = Mode::kNormal;
  // The data address START_TEST names (IPv4, network order); 0: the
  // address the client connected to.
  uint32_t announcedDataIp = 0;
};

// The figures of the last finished test, as the server sent them.
struct Figures {
  uint32_t upBandwidth = 0;
  uint32_t upDropRate = 0;
  uint32_t downBandwidth = 0;
  uint32_t downDropRate = 0;
};

class Server {
 public:
  explicit Server(const Options& options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the control (TCP) and data (UDP) sockets on kernel-chosen ports
  // and starts the server's thread.
  bool Start();
  void Stop();
  uint16_t CtrlPort() const { return ctrlPort_; }
  uint16_t DataPort() const { return dataPort_; }

  uint32_t Accepted() const { return accepted_.load(); }
  uint32_t Finished() const { return finished_.load(); }
  // Uplink datagrams taken, and those from a foreign address dropped.
  uint32_t UpPackets() const { return upPackets_.load(); }
  uint32_t ForeignDropped() const { return foreignDropped_.load(); }
  uint32_t DownPackets() const { return downPackets_.load(); }
  // The START_TEST (or START_TEST_V6C) messages sent.
  uint32_t StartsSent() const { return startsSent_.load(); }
  // The port of the client's data socket, once its first datagram came (0
  // before).
  uint16_t ClientDataPort() const { return clientDataPort_.load(); }
  // One step of the holding modes' chatter, sent by the server's thread:
  // true once it has been handled (at most 10 s).
  bool Chatter();
  Figures LastFigures() const;
  // The server's own trace of its rounds (for a failing test's message).
  std::string Log() const;

 private:
  struct Session;
  void Run();
  void Trace(const std::string& line);

  Options options_;
  int listenSock_ = -1;
  int dataSock_ = -1;
  uint16_t ctrlPort_ = 0;
  uint16_t dataPort_ = 0;
  int wakeFds_[2] = {-1, -1};
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> accepted_{0};
  std::atomic<uint32_t> finished_{0};
  std::atomic<uint32_t> upPackets_{0};
  std::atomic<uint32_t> foreignDropped_{0};
  std::atomic<uint32_t> downPackets_{0};
  std::atomic<uint32_t> startsSent_{0};
  std::atomic<uint16_t> clientDataPort_{0};
  std::mutex chatterMutex_;
  std::condition_variable chatterCv_;
  uint64_t chatterAsked_ = 0;
  uint64_t chatterDone_ = 0;
  mutable std::mutex mutex_;
  Figures last_;
  std::string log_;
};

// A loopback TCP port that refuses connections (bound, never listening):
// a test started against it ends at once with the connection's error.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  uint16_t Port() const { return port_; }

 private:
  int sock_ = -1;
  uint16_t port_ = 0;
};

}  // namespace bwt
