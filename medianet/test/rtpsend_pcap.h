#pragma once
// Wire checks of the RTP send side: packets saved as IPv4/UDP datagrams in a
// classic pcap file (link type 101, raw IP) and read back by tshark.
//
//   rtpsend_pcap::PcapWriter pcap;                 // collects datagrams
//   pcap.Add(packet, length, 5004);                // UDP 127.0.0.1:40000 -> :5004
//   rtpsend_pcap::TsharkRun run = rtpsend_pcap::RunTshark(pcap, {"-d", "udp.port==5004,rtp"});
//   EXPECT_TRUE(run.ok()) << run.stderr_text;       // tshark ran, no complaint
//   run.Packets()[0]                                // the -V text of the first packet
//
// tshark runs with a private HOME (and XDG_CONFIG_HOME) in a temporary
// directory, so it neither reads nor writes the user's profile.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zurtest/temp_dir.h"

extern char** environ;

namespace rtpsend_pcap {

constexpr uint16_t kSourcePort = 40000;

class PcapWriter {
 public:
  // One UDP datagram from 127.0.0.1:kSourcePort to 127.0.0.1:dst_port.
  void Add(const uint8_t* payload, size_t length, uint16_t dst_port) {
    std::vector<uint8_t> ip(28 + length);
    const size_t total = ip.size();
    ip[0] = 0x45;
    ip[2] = static_cast<uint8_t>(total >> 8);
    ip[3] = static_cast<uint8_t>(total);
    ip[6] = 0x40;  // don't fragment
    ip[8] = 64;    // TTL
    ip[9] = 17;    // UDP
    const uint8_t addr[4] = {127, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
      ip[12 + i] = addr[i];
      ip[16 + i] = addr[i];
    }
    uint32_t sum = 0;
    for (int i = 0; i < 20; i += 2) sum += static_cast<uint32_t>(ip[i] << 8 | ip[i + 1]);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    const uint16_t csum = static_cast<uint16_t>(~sum);
    ip[10] = static_cast<uint8_t>(csum >> 8);
    ip[11] = static_cast<uint8_t>(csum);
    const size_t udp_len = 8 + length;
    ip[20] = static_cast<uint8_t>(kSourcePort >> 8);
    ip[21] = static_cast<uint8_t>(kSourcePort);
    ip[22] = static_cast<uint8_t>(dst_port >> 8);
    ip[23] = static_cast<uint8_t>(dst_port);
    ip[24] = static_cast<uint8_t>(udp_len >> 8);
    ip[25] = static_cast<uint8_t>(udp_len);
    // UDP checksum 0: none (allowed over IPv4).
    for (size_t i = 0; i < length; ++i) ip[28 + i] = payload[i];
    records_.push_back(std::move(ip));
  }

  size_t size() const { return records_.size(); }

  // Writes the file; false when it cannot be written.
  bool Write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    u32(0xa1b2c3d4u);  // native byte order, microsecond stamps
    u16(2);
    u16(4);
    u32(0);      // thiszone
    u32(0);      // sigfigs
    u32(65535);  // snaplen
    u32(101);    // LINKTYPE_RAW
    uint32_t usec = 0;
    for (const std::vector<uint8_t>& r : records_) {
      u32(1700000000u);
      u32(usec);
      usec += 1000;
      u32(static_cast<uint32_t>(r.size()));
      u32(static_cast<uint32_t>(r.size()));
      out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
    }
    return static_cast<bool>(out);
  }

 private:
  std::vector<std::vector<uint8_t>> records_;
};

struct TsharkRun {
  int spawn_error = 0;  // errno of the start (ENOENT: no tshark)
  int exit_code = -1;
  std::string stdout_text;
  std::string stderr_text;  // with the tool's "Running as user" notice removed

  bool ok() const { return spawn_error == 0 && exit_code == 0 && stderr_text.empty(); }

  // The -V text of each frame, in order.
  std::vector<std::string> Packets() const {
    std::vector<std::string> out;
    size_t pos = 0;
    while ((pos = stdout_text.find("Frame ", pos)) != std::string::npos) {
      if (pos != 0 && stdout_text[pos - 1] != '\n') {
        ++pos;
        continue;
      }
      size_t next = pos + 1;
      while ((next = stdout_text.find("Frame ", next)) != std::string::npos && stdout_text[next - 1] != '\n') ++next;
      out.push_back(stdout_text.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
      if (next == std::string::npos) break;
      pos = next;
    }
    return out;
  }
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `tshark -n -r <file> -V <extra...>` over the datagrams, with a
// private HOME, and collects its output.
inline TsharkRun RunTshark(const PcapWriter& pcap, const std::vector<std::string>& extra) {
  TsharkRun run;
  zurtest::TempDir dir("rtpsend_tshark");
  const std::string file = dir.path() + "/packets.pcap";
  if (dir.path().empty() || !pcap.Write(file)) {
    run.spawn_error = EIO;
    return run;
  }
  std::vector<std::string> argv = {"tshark", "-n", "-r", file, "-V"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  // The environment with HOME and XDG_CONFIG_HOME moved into the directory.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0) continue;
    env_strings.push_back(entry);
  }
  env_strings.push_back("HOME=" + dir.path());
  env_strings.push_back("XDG_CONFIG_HOME=" + dir.path() + "/.config");
  std::vector<char*> env;
  for (std::string& e : env_strings) env.push_back(e.data());
  env.push_back(nullptr);

  const std::string out_path = dir.path() + "/stdout.txt";
  const std::string err_path = dir.path() + "/stderr.txt";
  const int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out_fd < 0 || err_fd < 0) {
    if (out_fd >= 0) ::close(out_fd);
    if (err_fd >= 0) ::close(err_fd);
    run.spawn_error = EIO;
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  pid_t pid = 0;
  run.spawn_error = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_fd);
  ::close(err_fd);
  if (run.spawn_error == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  }
  run.stdout_text = ReadWholeFile(out_path);
  // Keep every stderr line but the notice tshark prints when run as root.
  std::istringstream err(ReadWholeFile(err_path));
  std::string line;
  while (std::getline(err, line)) {
    if (line.rfind("Running as user", 0) == 0) continue;
    if (line.empty()) continue;
    run.stderr_text += line + "\n";
  }
  return run;
}

}  // namespace rtpsend_pcap
