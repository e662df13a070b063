// The pcap writer and its observers against real files: the bytes of the
// file header and of each record for both link types, the directions of
// sent and received packets, records of several threads at once, and the
// files read back by tcpdump and python3-dpkt (as programs of their own).
// Refused: an overlong path, a link in place of the file, a writer without
// a file, an endpoint that is not IPv4.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mtlogtest/debug_log_capture.h"
#include "packetcapture.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace mtrtcmp {
namespace {

// Debian's interpreter, which has python3-dpkt.
constexpr const char* kPcapDebianPython = "/usr/bin/python3";

// The port is not passed through htons, because the header writer puts it in big-endian order
// itself: 5000 comes out as 13 88. Swapped here first, it would come out as 88 13 on a
// little-endian machine.
sockaddr_in PcapEndpoint(const char* address, uint16_t port) {
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_addr.s_addr = inet_addr(address);  // network order
  out.sin_port = port;                       // the plain number, host order
  return out;
}

// A file that cannot be opened gives an empty vector, so callers compare the size before they
// index into it.
std::vector<uint8_t> PcapReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads four bytes, lowest first: 8E 00 00 00 gives 142. There is no bounds check, so at + 3 must
// lie inside the vector. Each byte is widened before its shift, which keeps the top one out of a
// signed int's sign bit.
uint32_t PcapLe32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

// Consecutive values that wrap after 255, so a lost or shifted byte shows up in a comparison.
// Length 100 with seed 7 gives 7 to 106.
std::vector<uint8_t> PcapPayload(size_t length, uint8_t seed) {
  std::vector<uint8_t> out(length);
  for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(seed + i);
  return out;
}

std::string PcapText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The nanoseconds have digits below the millisecond, so a test can see that they are dropped:
// 987654321 becomes 987 ms, written as 987000 microseconds.
timespec PcapFixedClock() { return timespec{1700000000, 987654321}; }

class PcapWriterFile : public ::testing::Test {
 protected:
  // Builds the expected path from the directory and the writer's name instead of asking the
  // writer, so the naming is tested as well.
  std::string FileOf(const PcapFileWriter& writer) const { return dir_.path() + "/" + writer.name() + ".pcap"; }

  zurtest::TempDir dir_{"pcapwriter"};
};

// A 100-byte packet from 10.1.2.3:5000 to 192.168.0.9:6000, record by
// record, for both link types.
TEST_F(PcapWriterFile, RecordBytesForBothLinkTypes) {
  struct Case {
    PcapType link;
    uint32_t linkNumber;
    // For Ethernet 16 + 14 + 28 + 100 = 158, for the other link type 16 + 16 + 28 + 100 = 160. The
    // captured length below is the same sum without the 16 bytes of record header.
    size_t record;    // header, network headers and packet
    uint32_t caplen;  // network headers and packet
    std::vector<uint8_t> linkHeader;
  };
  const std::vector<Case> cases = {
      {PcapType::ethernet, 1, 158, 142,
       {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x08, 0x00}},
      {PcapType::sll, 113, 160, 144, {0x00, 0x00, 0x03, 0x04, 0x00, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x00}},
  };
  const std::vector<uint8_t> packet = PcapPayload(100, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linkNumber);
    // The two cases share a directory, so each link type needs a file name of its own.
    PcapFileWriter writer(c.link == PcapType::ethernet ? "eth" : "sll", c.link);
    writer.setClockForTesting(&PcapFixedClock);
    ASSERT_TRUE(writer.SetPath(dir_.path()));
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.WritePacket(PcapEndpoint("10.1.2.3", 5000), PcapEndpoint("192.168.0.9", 6000), packet.data(),
                                   packet.size()));
    ASSERT_TRUE(writer.Close());
    const std::vector<uint8_t> file = PcapReadFile(FileOf(writer));
    // Fatal on a mismatch, because the reads below take fixed positions without checking them.
    ASSERT_EQ(file.size(), kPcapFileHeaderSize + c.record);

    // File header: magic D4 C3 B2 A1, version 2.4, zone and accuracy 0,
    // snapshot 65535, the link type.
    const std::vector<uint8_t> head(file.begin(), file.begin() + 20);
    EXPECT_EQ(head, std::vector<uint8_t>({0xD4, 0xC3, 0xB2, 0xA1, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}));
    // The one field of the file header that differs between the cases, hence read apart from the
    // 20 bytes above.
    EXPECT_EQ(PcapLe32(file, 20), c.linkNumber);

    // Record header: seconds, milliseconds as microseconds, both lengths.
    const size_t r = kPcapFileHeaderSize;
    EXPECT_EQ(PcapLe32(file, r), 1700000000u);
    EXPECT_EQ(PcapLe32(file, r + 4), 987000u);
    EXPECT_EQ(PcapLe32(file, r + 8), c.caplen);
    // Captured and full length are equal, as the packet is stored uncut.
    EXPECT_EQ(PcapLe32(file, r + 12), c.caplen);

    size_t at = r + kPcapPacketHeaderSize;
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + at, file.begin() + at + c.linkHeader.size()), c.linkHeader);
    at += c.linkHeader.size();
    // IPv4: total length 128, TTL 64, UDP, checksum 0, the addresses as
    // sin_addr holds them.
    const std::vector<uint8_t> ip(file.begin() + at, file.begin() + at + 20);
    EXPECT_EQ(ip, std::vector<uint8_t>({0x45, 0x00, 0x00, 128, 0, 0, 0, 0, 64, 17, 0, 0, 10, 1, 2, 3, 192, 168, 0, 9}));
    at += 20;
    // UDP: ports 5000 (13 88) and 6000 (17 70), length 108, checksum 0.
    const std::vector<uint8_t> udp(file.begin() + at, file.begin() + at + 8);
    EXPECT_EQ(udp, std::vector<uint8_t>({0x13, 0x88, 0x17, 0x70, 0x00, 108, 0, 0}));
    at += 8;
    // The comparison runs to the end of the file, so padding or stray bytes after the packet would
    // fail it too.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + at, file.end()), packet);
  }
}

TEST(PcapHeaders, LengthsFollowThePacket) {
  struct Case {
    PcapType link;
    uint32_t length;
    size_t headers;
    std::vector<uint8_t> lengths;  // IP total length, UDP length (big-endian)
  };
  // The IP length is the packet plus 28, the UDP length the packet plus 8. For 1200 that is 1228
  // (04 CC) and 1208 (04 B8). 65507 is the largest packet that fits, since 65507 + 28 is 65535,
  // the most that 16 bits hold.
  const std::vector<Case> cases = {
      {PcapType::ethernet, 0, 42, {0x00, 28, 0x00, 8}},
      {PcapType::ethernet, 100, 42, {0x00, 128, 0x00, 108}},
      {PcapType::sll, 100, 44, {0x00, 128, 0x00, 108}},
      {PcapType::sll, 1200, 44, {0x04, 0xCC, 0x04, 0xB8}},
      {PcapType::ethernet, 65507, 42, {0xFF, 0xFF, 0xFF, 0xEB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(PcapNetworkHeadersSize(c.link), c.headers);
    // Filled with a value that differs from the zeros expected in the high bytes, so a length byte
    // that is never written is noticed.
    std::vector<uint8_t> out(c.headers, 0xEE);
    PcapWriteNetworkHeaders(c.link, PcapEndpoint("1.2.3.4", 1), PcapEndpoint("5.6.7.8", 65535), c.length, out.data());
    // IPv4 and UDP headers take the last 20 + 8 bytes whatever the link type, so this gives 14 or
    // 16. Offsets from here: 2 is the IP length, 20 the two ports, 24 the UDP length.
    const size_t ip = c.headers - 28;
    EXPECT_EQ(std::vector<uint8_t>({out[ip + 2], out[ip + 3], out[ip + 24], out[ip + 25]}), c.lengths);
    EXPECT_EQ(std::vector<uint8_t>({out[ip + 20], out[ip + 21], out[ip + 22], out[ip + 23]}),
              std::vector<uint8_t>({0, 1, 0xFF, 0xFF}));
  }
}

TEST_F(PcapWriterFile, SentAndReceivedPacketsSwapTheEndpoints) {
  PcapFileWriter writer("dirs", PcapType::ethernet);
  ASSERT_TRUE(writer.SetPath(dir_.path()));
  ASSERT_TRUE(writer.Open());
  // The observer works on this writer through a pointer, so the writer is declared first and
  // outlives it.
  RtcPacketObserver observer(&writer);
  observer.setLocalAddress(PcapEndpoint("127.0.0.1", 5000));
  observer.setRemoteAddress(PcapEndpoint("10.0.0.2", 40000));
  const std::vector<uint8_t> packet = PcapPayload(100, 1);
  observer.onRtpPacket(true, rtcf::MediaType::kVideo, "1", 1234, packet.data(), packet.size());
  observer.onRtpPacket(false, rtcf::MediaType::kAudio, "0", 5678, packet.data(), packet.size());
  ASSERT_TRUE(writer.Close());
  const std::vector<uint8_t> file = PcapReadFile(FileOf(writer));
  ASSERT_EQ(file.size(), kPcapFileHeaderSize + 2 * 158);
  // Takes 12 bytes in one piece: source and destination address from the end of the IP header,
  // then both ports from the start of the UDP header. The step of 158 holds because both packets
  // have 100 bytes.
  const auto addresses = [&](size_t record) {
    const size_t ip = kPcapFileHeaderSize + record * 158 + kPcapPacketHeaderSize + kPcapEthernetHeaderSize;
    return std::vector<uint8_t>(file.begin() + ip + 12, file.begin() + ip + 24);
  };
  // Sent: local 127.0.0.1:5000 (13 88) to remote 10.0.0.2:40000 (9C 40).
  EXPECT_EQ(addresses(0), std::vector<uint8_t>({127, 0, 0, 1, 10, 0, 0, 2, 0x13, 0x88, 0x9C, 0x40}));
  // Received: the other way round.
  EXPECT_EQ(addresses(1), std::vector<uint8_t>({10, 0, 0, 2, 127, 0, 0, 1, 0x9C, 0x40, 0x13, 0x88}));
  // The swap for a received packet happens per record; the stored endpoints stay as they were set.
  EXPECT_EQ(observer.localAddress().sin_port, 5000);
  EXPECT_EQ(observer.remoteAddress().sin_addr.s_addr, inet_addr("10.0.0.2"));
}

TEST_F(PcapWriterFile, NothingIsWrittenUntilTheEndpointsAreKnown) {
  mtlogtest::DebugLogCapture log(dir_.path() + "/log.txt", {{kMdlRtcMp, "MtRtcMp"}});
  PcapFileWriter writer("unset", PcapType::ethernet);
  ASSERT_TRUE(writer.SetPath(dir_.path()));
  ASSERT_TRUE(writer.Open());
  RtcPacketObserver observer(&writer);
  EXPECT_EQ(observer.localAddress().sin_family, 0);
  const std::vector<uint8_t> packet = PcapPayload(60, 3);
  // Even rounds are sent and odd ones received, so both directions are tried with neither endpoint
  // set.
  for (int i = 0; i < 50; ++i) observer.onRtpPacket(i % 2 == 0, rtcf::MediaType::kAudio, "0", 1, packet.data(), 60);
  // Only the local side known: a received packet (its source the remote
  // side) is still skipped.
  observer.setLocalAddress(PcapEndpoint("127.0.0.1", 5000));
  observer.onRtpPacket(false, rtcf::MediaType::kAudio, "0", 1, packet.data(), 60);
  observer.setRemoteAddress(PcapEndpoint("127.0.0.1", 6000));
  observer.onRtpPacket(false, rtcf::MediaType::kAudio, "0", 1, packet.data(), 60);
  ASSERT_TRUE(writer.Close());
  // Of the 52 packets only the last is in the file: 16 + 42 + 60 = 118 bytes after the file
  // header.
  EXPECT_EQ(PcapReadFile(FileOf(writer)).size(), kPcapFileHeaderSize + 16 + 42 + 60);
  log.Stop();
  EXPECT_EQ(log.Errors(), "");  // an endpoint not yet known is no error
}

TEST_F(PcapWriterFile, RefusedWithoutAFileAndForAnEndpointNotIpv4) {
  mtlogtest::DebugLogCapture log(dir_.path() + "/log.txt", {{kMdlRtcMp, "MtRtcMp"}});
  PcapFileWriter writer("refused", PcapType::ethernet);
  const std::vector<uint8_t> packet = PcapPayload(10, 0);
  const sockaddr_in v4 = PcapEndpoint("127.0.0.1", 1);
  EXPECT_FALSE(writer.WritePacket(v4, v4, packet.data(), packet.size()));  // never opened
  ASSERT_TRUE(writer.SetPath(dir_.path()));
  ASSERT_TRUE(writer.Open());
  // A copy with only the family changed, so nothing but the family can be the cause of the
  // refusal.
  sockaddr_in v6 = v4;
  v6.sin_family = AF_INET6;
  EXPECT_FALSE(writer.WritePacket(v6, v4, packet.data(), packet.size()));
  EXPECT_TRUE(writer.WritePacket(v4, v6, packet.data(), packet.size()));  // the destination's family is not read
  EXPECT_TRUE(writer.Close());
  EXPECT_FALSE(writer.isOpen());
  EXPECT_FALSE(writer.WritePacket(v4, v4, packet.data(), packet.size()));  // closed
  EXPECT_TRUE(writer.Close());                                              // twice is fine
  // One record of 10 bytes, so the refused calls left nothing behind, not even a record header.
  EXPECT_EQ(PcapReadFile(FileOf(writer)).size(), kPcapFileHeaderSize + 16 + 42 + 10);
  log.Stop();
  EXPECT_NE(log.Errors().find("Do not support IPv6 currently"), std::string::npos) << log.Errors();
}

TEST_F(PcapWriterFile, OpenAgainTruncatesToOneFileHeader) {
  PcapFileWriter writer("twice", PcapType::ethernet);
  ASSERT_TRUE(writer.SetPath(dir_.path()));
  ASSERT_TRUE(writer.Open());
  const std::vector<uint8_t> packet = PcapPayload(100, 0);
  const sockaddr_in a = PcapEndpoint("127.0.0.1", 1);
  ASSERT_TRUE(writer.WritePacket(a, a, packet.data(), packet.size()));
  // Opened again without a Close in between: the file starts over, and the 158 bytes already
  // written are gone.
  ASSERT_TRUE(writer.Open());
  EXPECT_TRUE(writer.isOpen());
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(PcapReadFile(FileOf(writer)).size(), kPcapFileHeaderSize);
}

TEST_F(PcapWriterFile, TimeStampOfOneClockReading) {
  // Right before a second ends: the record keeps that second with its own
  // milliseconds (read apart, the next second's 0 ms could follow).
  static int readings = 0;
  PcapFileWriter writer("clock", PcapType::ethernet);
  // The first reading is the last nanosecond of second 41, later ones are in second 42. Taking
  // seconds and milliseconds from separate readings would give 41 with 0 ms, a time almost a
  // second too early. The counter is static, so the lambda reaches it without a capture.
  writer.setClockForTesting([]() -> timespec {
    ++readings;
    return readings == 1 ? timespec{41, 999999999} : timespec{42, 0};
  });
  ASSERT_TRUE(writer.SetPath(dir_.path()));
  ASSERT_TRUE(writer.Open());
  const sockaddr_in a = PcapEndpoint("127.0.0.1", 1);
  const uint8_t byte = 0;
  ASSERT_TRUE(writer.WritePacket(a, a, &byte, 1));
  ASSERT_TRUE(writer.Close());
  // Also shows that neither Open nor Close reads the clock.
  EXPECT_EQ(readings, 1);
  const std::vector<uint8_t> file = PcapReadFile(FileOf(writer));
  EXPECT_EQ(PcapLe32(file, kPcapFileHeaderSize), 41u);
  // Rounded down: 999999999 ns is 999 ms, so the field stays below a full second.
  EXPECT_EQ(PcapLe32(file, kPcapFileHeaderSize + 4), 999000u);
}

TEST_F(PcapWriterFile, APathLongerThanItsBufferIsRefused) {
  mtlogtest::DebugLogCapture log(dir_.path() + "/log.txt", {{kMdlRtcMp, "MtRtcMp"}});
  // "<dir>/RtcNetCapture.pcap" with its zero must fit 255 bytes: a
  // directory of 235 bytes fits exactly, one of 236 does not.
  PcapFileWriter writer("RtcNetCapture", PcapType::ethernet);
  // The name with its slash takes 19 bytes and the closing zero one, which leaves 235 of the 255.
  const size_t fits = PcapFileWriter::kPathBufferSize - 1 - std::strlen("/RtcNetCapture.pcap");
  ASSERT_EQ(fits, 235u);
  // Grown in steps of 51 bytes, a slash and 50 letters, to keep each directory name short. From a
  // base of 40 bytes the loop stops at 193; a slash and 41 letters then make 235, a slash and 42
  // letters 236. The temporary directory itself has to be shorter than 235 bytes.
  std::string base = dir_.path();
  while (base.size() + 51 < fits) base += "/" + std::string(50, 'd');
  const std::string exact = base + "/" + std::string(fits - base.size() - 1, 'e');
  const std::string over = base + "/" + std::string(fits - base.size(), 'o');
  ASSERT_EQ(exact.size(), fits);
  ASSERT_EQ(over.size(), fits + 1);
  std::filesystem::create_directories(exact);
  // The longer directory exists as well, so the refusal below comes from the length and not from a
  // missing directory.
  std::filesystem::create_directories(over);

  ASSERT_TRUE(writer.SetPath(exact));
  EXPECT_EQ(writer.filePath().size(), PcapFileWriter::kPathBufferSize - 1);
  EXPECT_TRUE(writer.Open());
  EXPECT_TRUE(std::filesystem::exists(exact + "/RtcNetCapture.pcap"));
  ASSERT_TRUE(writer.Close());

  // SetPath returns true here too; the refusal shows in the empty filePath, which also replaces
  // the path set before, and in Open.
  ASSERT_TRUE(writer.SetPath(over));
  EXPECT_EQ(writer.filePath(), "");
  EXPECT_FALSE(writer.Open());
  EXPECT_FALSE(writer.isOpen());
  // Nothing under a cut name either.
  EXPECT_TRUE(std::filesystem::is_empty(over));
  const sockaddr_in a = PcapEndpoint("127.0.0.1", 1);
  const uint8_t byte = 0;
  EXPECT_FALSE(writer.WritePacket(a, a, &byte, 1));
  log.Stop();
  EXPECT_NE(log.Errors().find("fopen fail"), std::string::npos) << log.Errors();
}

TEST_F(PcapWriterFile, TheFileIsTheUsersAloneAndNoLinkIsFollowed) {
  mtlogtest::DebugLogCapture log(dir_.path() + "/log.txt", {{kMdlRtcMp, "MtRtcMp"}});
  PcapFileWriter writer("RtcNetCapture", PcapType::ethernet);
  ASSERT_TRUE(writer.SetPath(dir_.path()));
  const std::string path = FileOf(writer);

  // New, under a permissive umask: 0600.
  const mode_t old_mask = ::umask(0);
  // With a umask of 0 nothing is masked out, so the 0600 must come from the writer. The result is
  // kept and tested only after the old mask is back, as a fatal failure in between would leave the
  // whole process with mask 0.
  const bool opened = writer.Open();
  ::umask(old_mask);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(writer.Close());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // An earlier file readable by others: 0600 again.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  // A mode given when opening applies only to a file that is newly created, so an existing one has
  // to be tightened separately.
  ASSERT_TRUE(writer.Open());
  ASSERT_TRUE(writer.Close());
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A link in its place (to a file elsewhere): refused, the target untouched.
  const std::string target = dir_.path() + "/elsewhere";
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the writer tries the link.
  std::ofstream(target) << "keep";
  std::filesystem::remove(path);
  std::filesystem::create_symlink(target, path);
  EXPECT_FALSE(writer.Open());
  // Following the link would have truncated the target and lost this text.
  EXPECT_EQ(PcapText(target), "keep");

  // A FIFO in its place: refused at once, not waited on.
  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Opening a FIFO for writing normally blocks until a reader comes, and there is none here, so a
  // plain open would hang the test.
  EXPECT_FALSE(writer.Open());
  log.Stop();
  EXPECT_NE(log.Errors().find("fopen fail ,szFileName = " + path), std::string::npos) << log.Errors();
}

// Four threads write at once: every record whole and in one piece, as the
// readers see them.
TEST_F(PcapWriterFile, RecordsOfSeveralThreadsStayWhole) {
  PcapFileWriter writer("threads", PcapType::sll);
  ASSERT_TRUE(writer.SetPath(dir_.path()));
  ASSERT_TRUE(writer.Open());
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread has its own observer on the one shared writer. The writer is taken by reference,
    // so the threads must be joined before it is closed; t is copied, because the loop goes on
    // changing it.
    threads.emplace_back([&writer, t] {
      RtcPacketObserver observer(&writer);
      // The source port tells the reader below which thread wrote a record.
      observer.setLocalAddress(PcapEndpoint("127.0.0.1", static_cast<uint16_t>(5000 + t)));
      observer.setRemoteAddress(PcapEndpoint("127.0.0.2", 6000));
      for (int i = 0; i < kEach; ++i) {
        // Each packet: its thread in every byte, a length of its own.
        const std::vector<uint8_t> packet(static_cast<size_t>(20 + (i * 37 + t) % 1200), static_cast<uint8_t>(t));
        observer.onRtpPacket(true, rtcf::MediaType::kVideo, "1", 1, packet.data(), packet.size());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(writer.Close());

  const std::vector<uint8_t> file = PcapReadFile(FileOf(writer));
  size_t at = kPcapFileHeaderSize;
  int records = 0;
  int per_thread[kThreads] = {};
  while (at + kPcapPacketHeaderSize <= file.size()) {
    // Records are found only by adding up these lengths, so one torn record would throw off the
    // rest of the walk.
    const uint32_t caplen = PcapLe32(file, at + 8);
    ASSERT_LE(at + kPcapPacketHeaderSize + caplen, file.size());
    // Skips the 16 bytes of link header and the 20 of IPv4.
    const size_t udp = at + kPcapPacketHeaderSize + 16 + 20;
    // The port is big-endian: 13 8B is 5003, thread 3.
    const int t = ((file[udp] << 8) | file[udp + 1]) - 5000;
    ASSERT_TRUE(t >= 0 && t < kThreads);
    const size_t length = caplen - 44;
    // The count of the thread's records so far serves as its packet number. This works because one
    // thread's packets keep their order, however the threads mix: packet 1 of thread 2 has 20 + 39
    // = 59 bytes.
    EXPECT_EQ(length, static_cast<size_t>(20 + (per_thread[t] * 37 + t) % 1200));
    for (size_t i = 0; i < length; ++i) ASSERT_EQ(file[udp + 8 + i], t) << "record " << records;
    ++per_thread[t];
    ++records;
    at += kPcapPacketHeaderSize + caplen;
  }
  // No partial record is left after the last whole one.
  EXPECT_EQ(at, file.size());
  EXPECT_EQ(records, kThreads * kEach);

  // python3-dpkt reads every record: IPv4, UDP, lengths that agree.
  const std::string script =
      "import sys, dpkt\n"
      "n = 0\n"
      "with open(sys.argv[1], 'rb') as f:\n"
      "    r = dpkt.pcap.Reader(f)\n"
      "    assert r.datalink() == 113, r.datalink()\n"
      "    for ts, buf in r:\n"
      "        ip = dpkt.sll.SLL(buf).data\n"
      "        assert isinstance(ip, dpkt.ip.IP) and ip.p == 17\n"
      "        udp = ip.data\n"
      "        assert ip.len == len(buf) - 16 and udp.ulen == ip.len - 20, (ip.len, udp.ulen, len(buf))\n"
      "        assert udp.dport == 6000 and 5000 <= udp.sport < 5004\n"
      "        assert set(udp.data) == {udp.sport - 5000}\n"
      "        n += 1\n"
      "print('records', n)\n";
  const std::string log = dir_.path() + "/dpkt.log";
  const zurtest::ProgramRun run = zurtest::RunProgram({kPcapDebianPython, "-c", script, FileOf(writer)}, log);
  ASSERT_TRUE(run.ok()) << PcapText(log);
  // The script prints its count only after the loop, once its assertions have held for each
  // record.
  EXPECT_NE(PcapText(log).find("records 2000"), std::string::npos) << PcapText(log);
}

TEST_F(PcapWriterFile, TcpdumpReadsBothLinkTypes) {
  for (PcapType link : {PcapType::ethernet, PcapType::sll}) {
    const std::string name = link == PcapType::ethernet ? "eth" : "sll";
    PcapFileWriter writer(name, link);
    ASSERT_TRUE(writer.SetPath(dir_.path()));
    ASSERT_TRUE(writer.Open());
    const std::vector<uint8_t> packet = PcapPayload(100, 9);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(writer.WritePacket(PcapEndpoint("10.1.2.3", 5000), PcapEndpoint("192.168.0.9", 6000), packet.data(),
                                     packet.size()));
    }
    ASSERT_TRUE(writer.Close());
    const std::string log = dir_.path() + "/tcpdump_" + name + ".log";
    // With -nn addresses and ports stay numbers, which the search below relies on.
    const zurtest::ProgramRun run = zurtest::RunProgram({"tcpdump", "-nn", "-r", FileOf(writer)}, log);
    ASSERT_TRUE(run.ok()) << PcapText(log);
    const std::string text = PcapText(log);
    EXPECT_NE(text.find(link == PcapType::ethernet ? "EN10MB" : "LINUX_SLL"), std::string::npos) << text;
    size_t lines = 0;
    // The length in the line is the UDP length without its 8-byte header, so 100 also confirms the
    // header fields.
    for (size_t at = text.find("IP 10.1.2.3.5000 > 192.168.0.9.6000: UDP, length 100"); at != std::string::npos;
         at = text.find("IP 10.1.2.3.5000 > 192.168.0.9.6000: UDP, length 100", at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, 3u) << text;
  }
}

}  // namespace
}  // namespace mtrtcmp
