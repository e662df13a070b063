#pragma once
// Test support: what /proc tells about processes and sockets: the processes
// with their parent and group, the kernel's table of TCP sockets (and of the
// listening ones), and the sockets a process holds; for tests that check what
// a program left running, where a server listens or how a connection ended.
//
//   for (const zurtest::ProcEntry& p : zurtest::Processes())
//     if (p.pgrp == peerGroup) ADD_FAILURE() << p.stat;               // left behind
//   for (const zurtest::TcpListener& l : zurtest::TcpListeners())
//     if (l.port == port && !l.v6) EXPECT_EQ(l.address, "0100007F");   // 127.0.0.1
//   const std::set<std::string> ours = zurtest::SocketInodes();        // this process

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zurtest {

// One process of the host, from its /proc/PID/stat.
struct ProcEntry {
  pid_t pid = 0;
  pid_t ppid = 0;
  pid_t pgrp = 0;
  std::string stat;  // the whole line
};

// Every process now (those that end while they are read are left out).
inline std::vector<ProcEntry> Processes() {
  std::vector<ProcEntry> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    ProcEntry p;
    if (!std::getline(in, p.stat)) continue;
    // After the command in parentheses: state, parent, process group.
    const size_t close = p.stat.rfind(')');
    char state = 0;
    int ppid = 0;
    int pgrp = 0;
    if (close == std::string::npos || std::sscanf(p.stat.c_str() + close + 1, " %c %d %d", &state, &ppid, &pgrp) != 3) {
      continue;
    }
    p.pid = static_cast<pid_t>(std::stol(name));
    p.ppid = ppid;
    p.pgrp = pgrp;
    out.push_back(std::move(p));
  }
  return out;
}

// One TCP socket of the host, as /proc/net/tcp and tcp6 list it.
struct TcpSocket {
  bool v6 = false;
  std::string local;   // address:port in hex as the kernel writes them: "0100007F:1F90" is 127.0.0.1:8080
  std::string remote;  // the same for the other end
  std::string state;   // hex: "01" established, "06" TIME_WAIT, "0A" listening
  std::string inode;
};

// Every TCP socket, IPv4 first.
inline std::vector<TcpSocket> TcpSockets() {
  std::vector<TcpSocket> out;
  for (const bool v6 : {false, true}) {
    std::ifstream in(v6 ? "/proc/net/tcp6" : "/proc/net/tcp");
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
      // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
      std::istringstream fields(line);
      std::string slot, queues, timer, retransmits, uid, timeout;
      TcpSocket s;
      s.v6 = v6;
      fields >> slot >> s.local >> s.remote >> s.state >> queues >> timer >> retransmits >> uid >> timeout >> s.inode;
      out.push_back(std::move(s));
    }
  }
  return out;
}

// One listening TCP socket of the host.
struct TcpListener {
  bool v6 = false;
  std::string address;  // hex as the kernel writes it: "0100007F" is 127.0.0.1
  uint16_t port = 0;
  std::string inode;
};

// Every listening TCP socket, IPv4 first.
inline std::vector<TcpListener> TcpListeners() {
  std::vector<TcpListener> out;
  for (const TcpSocket& s : TcpSockets()) {
    const size_t colon = s.local.rfind(':');
    if (s.state != "0A" || colon == std::string::npos) continue;  // 0A: listening
    TcpListener l;
    l.v6 = s.v6;
    l.address = s.local.substr(0, colon);
    l.port = static_cast<uint16_t>(std::stoul(s.local.substr(colon + 1), nullptr, 16));
    l.inode = s.inode;
    out.push_back(l);
  }
  return out;
}

// The socket inodes a process holds (its /proc/PID/fd); pid 0: this process.
inline std::set<std::string> SocketInodes(pid_t pid = 0) {
  std::set<std::string> out;
  const std::string fds = pid == 0 ? "/proc/self/fd" : "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
    std::error_code linkEc;
    const std::string target = std::filesystem::read_symlink(fd.path(), linkEc).string();
    if (!linkEc && target.rfind("socket:[", 0) == 0) out.insert(target.substr(8, target.size() - 9));
  }
  return out;
}

}  // namespace zurtest
