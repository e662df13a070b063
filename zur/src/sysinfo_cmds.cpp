// Debug-shell commands of the system information: CPU figures, descriptor
// dumps, resource limits and the platform's feature list.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "log_strbuf.h"
#include "node_internal.h"
#include "sysinfo_internal.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zur/shell.h"
#include "zur/version.h"

namespace {

// " name:%s\n" with the descriptor's path, or the failure.
void AppendPath(CZurStrBuf& out, int fd) {
  char link[64];
  char path[1024];
  snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof(path) - 1);
  if (n < 0) {
    int err = errno;
    out.Append(" get name failed %d|%s\n", err, strerror(err));
    return;
  }
  path[n] = '\0';
  out.Append(" name:%s\n", path);
}

void AppendAddr(CZurStrBuf& out, int fd, bool local) {
  sockaddr_storage a{};
  socklen_t len = sizeof(a);
  const char* side = local ? "local" : "remote";
  int rc = local ? getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len)
                 : getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len);
  if (rc != 0) {
    int err = errno;
    out.Append("zurdumponefd(%4d)%s fail:%d(%s)\n", fd, local ? "getsockname" : "getpeername", err,
               strerror(err));
    return;
  }
  if (a.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(a);
    const auto* b = reinterpret_cast<const uint8_t*>(&in.sin_addr);
    out.Append("zurdumponefd(%4d)%s addr(%d):%hhu.%hhu.%hhu.%hhu@%hu\n", fd, side, a.ss_family, b[0],
               b[1], b[2], b[3], ntohs(in.sin_port));
  } else if (a.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a);
    const uint8_t* b = in6.sin6_addr.s6_addr;
    out.Append(
        "zurdumponefd(%4d)%s addr(%d):%hhu%hhu:%hhu%hhu:%hhu%hhu:%hhu%hhu:%hhu%hhu:%hhu%hhu:%hhu%hhu:"
        "%hhu%hhu@%hu\n",
        fd, side, a.ss_family, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10],
        b[11], b[12], b[13], b[14], b[15], ntohs(in6.sin6_port));
  } else {
    out.Append("zurdumponefd(%4d)%s unknow family %d\n", fd, side, a.ss_family);
  }
}

struct SockOpt {
  const char* name;
  int opt;
};
constexpr SockOpt kSockOpts[] = {
    {"SO_ACCEPTCONN", SO_ACCEPTCONN}, {"SO_BROADCAST", SO_BROADCAST}, {"SO_DEBUG", SO_DEBUG},
    {"SO_KEEPALIVE", SO_KEEPALIVE},   {"SO_OOBINLINE", SO_OOBINLINE}, {"SO_RCVBUF", SO_RCVBUF},
    {"SO_SNDBUF", SO_SNDBUF},         {"SO_RCVLOWAT", SO_RCVLOWAT},   {"SO_SNDLOWAT", SO_SNDLOWAT},
    {"SO_REUSEADDR", SO_REUSEADDR},   {"SO_REUSEPORT", SO_REUSEPORT}, {"SO_TIMESTAMP", SO_TIMESTAMP},
    {"SO_TYPE", SO_TYPE},
};

void AppendSocket(CZurStrBuf& out, int fd) {
  int unread = 0;
  int rc = ioctl(fd, FIONREAD, &unread);
  out.Append("zurdumponefd(%4d)socket(result:%d, errno:%d, unread:%d) ", fd, rc, rc != 0 ? errno : 0,
             unread);
  int type = 0;
  socklen_t len = sizeof(type);
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) {
    int err = errno;
    out.Append("get sock type fail:%d(%s)\n", err, strerror(err));
  } else if (type == SOCK_STREAM) {
    out.Append("SOCK_STREAM ");
  } else if (type == SOCK_DGRAM) {
    out.Append("SOCK_DGRAM ");
  } else if (type == SOCK_RAW) {
    out.Append("SOCK_RAW ");
  } else {
    out.Append("type : %d ", type);
  }
  AppendPath(out, fd);
  AppendAddr(out, fd, true);
  AppendAddr(out, fd, false);
  for (const SockOpt& o : kSockOpts) {
    int value = 0;
    socklen_t vlen = sizeof(value);
    if (getsockopt(fd, SOL_SOCKET, o.opt, &value, &vlen) != 0) {
      int err = errno;
      out.Append("zurdumponefd(%4d)%s(%d)", fd, o.name, o.opt);
      out.Append(" get failed %d|%s\n", err, strerror(err));
    } else {
      out.Append("zurdumponefd(%4d)%s(%d)", fd, o.name, value);
      out.Append(" : %d\n", value);
    }
  }
}

int CmdSetRlimit(intptr_t res, intptr_t soft, intptr_t hard) {
  return ZurSetRlimit(static_cast<uint32_t>(res), static_cast<uint32_t>(soft),
                      static_cast<uint32_t>(hard));
}

}  // namespace

int ZurCpuShow() {
  uint8_t idle = 0;
  if (ZurGetCpuInfo(&idle) != 0) ZurPrintf(1, 0, "Last Idle Cpu percent : %d\n", idle);
  zursys::CpuStats s = zursys::CpuStatsGet();
  ZurPrintf(1, 0, "g_dwZurGetCpuNum : %d\n", static_cast<int>(s.calls));
  ZurPrintf(1, 0, "g_dwZurGetCpuSuccessNum : %d\n", static_cast<int>(s.successes));
  ZurPrintf(1, 0, "g_dwZurGetCpuFailedNum : %d\n", static_cast<int>(s.failures));
  ZurPrintf(1, 0, "g_dwZurGetCpuReturnLittleInterval : %d\n", static_cast<int>(s.reserved));
  ZurPrintf(1, 0, "g_dwMinIdleCpu : %d\n", s.minIdle);
  ZurPrintf(1, 0, "g_dwMaxIdleCpu : %d\n", s.maxIdle);
  return 0;
}

int zurdumponefd(intptr_t fdArg) {
  int fd = static_cast<int>(fdArg);
  struct stat st{};
  if (fstat(fd, &st) != 0) {
    int err = errno;
    ZurPrintf(1, 0, "[zurdumponefd]fstat(%d) fail:%d(%s)\n", fd, err, strerror(err));
    return 1;
  }
  CZurStrBuf out;
  out.Reset();
  switch (st.st_mode & S_IFMT) {
    case S_IFIFO: {
      int unread = 0;
      int rc = ioctl(fd, FIONREAD, &unread);
      out.Append("zurdumponefd(%4d)type FIFO/pipe(result:%d, unreadnum:%d, size:%d) ", fd, rc, unread,
                 -1);
      AppendPath(out, fd);
      break;
    }
    case S_IFCHR: out.Append("zurdumponefd(%4d)type character device\n", fd); break;
    case S_IFDIR: out.Append("zurdumponefd(%4d)type directory\n", fd); break;
    case S_IFBLK: out.Append("zurdumponefd(%4d)type block device\n", fd); break;
    case S_IFREG:
      out.Append("zurdumponefd(%4d)type regular file ", fd);
      AppendPath(out, fd);
      break;
    case S_IFLNK: out.Append("zurdumponefd(%4d)type symlink\n", fd); break;
    case S_IFSOCK: AppendSocket(out, fd); break;
    default:
      out.Append("zurdumponefd(%4d)unknown?? ", fd);
      AppendPath(out, fd);
      break;
  }
  ZurPrintf(1, 0, "%s", out.Text());
  return 0;
}

int zurdumpfd(intptr_t nArg) {
  int n = static_cast<int>(nArg);
  ZurPrintf(1, 0, "[zurdumpfd]FD_SETSIZE:%d\n", FD_SETSIZE);
  ZurPrintf(1, 0, "[zurdumpfd]AF_INET:%d, AF_INET6:%d\n", AF_INET, AF_INET6);
  if (n <= 0) {
    ZurPrintf(1, 0, "[zurdumpfd]invalid maxnum :%d\n", n);
    return 1;
  }
  int valid = 0;
  for (int fd = 0; fd < n; ++fd) {
    if (zurdumponefd(fd) == 0) ++valid;
  }
  ZurPrintf(1, 0, "[zurdumpfd][summary]total valid fd nums:%d\n", valid);
  return 0;
}

int ZurShowRlimit(intptr_t resArg) {
  int res = static_cast<int>(resArg);
  rlimit lim{};
  if (getrlimit(res, &lim) != 0) {
    ZurPrintf(1, 0, "[ZurShowRlimit]get(%d) failed :%d\n", res, errno);
    return 0;
  }
  ZurPrintf(1, 0, "[ZurShowRlimit]get(%d) --> cur:%d, max:%d\n", res, static_cast<int>(lim.rlim_cur),
            static_cast<int>(lim.rlim_max));
  return 0;
}

int ZurShowRlimitDef() {
  ZurPrintf(1, 0, "[ZurShowRlimitDef]RLIMIT_NOFILE:%d\n", static_cast<int>(RLIMIT_NOFILE));
  ZurPrintf(1, 0, "[ZurShowRlimitDef]RLIMIT_CORE:%d\n", static_cast<int>(RLIMIT_CORE));
  return 1;
}

int zurfeatureshow() {
  // The lines describe this build on Linux: where the original list named
  // another system's features, the line states what this platform does.
  ZurPrintf(1, 0, "[zurfeatureshow]*unix version\n");
  ZurPrintf(1, 0, "[zurfeatureshow]linux version\n");
  ZurPrintf(1, 0, "[zurfeatureshow]platform build version : %s\n", zur::PlatformVersion());
#if defined(__clang__)
  ZurPrintf(1, 0, "[zurfeatureshow]compiler name : %s\n", "clang");
  ZurPrintf(1, 0, "[zurfeatureshow]compiler major : %d\n", __clang_major__);
  ZurPrintf(1, 0, "[zurfeatureshow]compiler minor : %d\n", __clang_minor__);
  ZurPrintf(1, 0, "[zurfeatureshow]compiler patchlevel : %d\n", __clang_patchlevel__);
#else
  ZurPrintf(1, 0, "[zurfeatureshow]compiler name : %s\n", "gcc");
  ZurPrintf(1, 0, "[zurfeatureshow]compiler major : %d\n", __GNUC__);
  ZurPrintf(1, 0, "[zurfeatureshow]compiler minor : %d\n", __GNUC_MINOR__);
  ZurPrintf(1, 0, "[zurfeatureshow]compiler patchlevel : %d\n", __GNUC_PATCHLEVEL__);
#endif
  ZurPrintf(1, 0, "[zurfeatureshow]compiler version : %s\n", __VERSION__);
  ZurPrintf(1, 0, "[zurfeatureshow]%dbit version\n", static_cast<int>(sizeof(void*) * 8));
  ZurPrintf(1, 0, "[zurfeatureshow]non-legacy version\n");
  ZurPrintf(1, 0, "[zurfeatureshow]use poll\n");
  ZurPrintf(1, 0, "[zurfeatureshow]    workaround\n");
  ZurPrintf(1, 0, "[zurfeatureshow]support adjust pipe size\n");
  ZurPrintf(1, 0, "[zurfeatureshow]APP queue limit : %u\n", ZUR_APP_QUEUE_LIMIT);
  ZurPrintf(1, 0, "[zurfeatureshow]support sendmsg api\n");
  ZurPrintf(1, 0, "[zurfeatureshow]max app:%hu, max inst:%hu, max timer:%hu\n",
            static_cast<uint16_t>(4096), static_cast<uint16_t>(65000),
            static_cast<uint16_t>(5000));
  ZurPrintf(1, 0, "[zurfeatureshow]max node:%hu\n", static_cast<uint16_t>(NodeNumGet()));
  ZurPrintf(1, 0, "[zurfeatureshow]multi listen version(max:%u)\n", 16u);
  ZurPrintf(1, 0, "[zurfeatureshow]support ipv6\n");
  ZurPrintf(1, 0, "[zurfeatureshow]has IPV6_V6ONLY\n");
  ZurPrintf(1, 0, "[zurfeatureshow]no SO_EXCLUSIVEADDRUSE\n");
  ZurPrintf(1, 0, "[zurfeatureshow]system support getifaddrs\n");
  ZurPrintf(1, 0, "[zurfeatureshow]telnet task stack size: %u\n", 2097152u);
  ZurPrintf(1, 0, "[zurfeatureshow]log length limit : %d\n", 16000);
  ZurPrintf(1, 0, "[zurfeatureshow]internal ipc : socket\n");
  return 0;
}

int zurnicdump() {
  ZurPrintf(1, 0, "[zurnicdump]get net adapter info fail\n");
  return 1;
}

void ZurSysInfoRegCommands() {
  ZurRegInnerCommand("ZurCpuShow", ZUR_CMD_FN(&ZurCpuShow), " - Show cpu information");
  ZurRegInnerCommand("zurfeatureshow", ZUR_CMD_FN(&zurfeatureshow), " - show feature");
  ZurRegInnerCommand("zurnicdump", ZUR_CMD_FN(&zurnicdump),
                     " - (getlocal, getlink) call get eth info");
  ZurRegInnerCommand("zurdumpfd", ZUR_CMD_FN(&zurdumpfd), " - Try to Show detail info of fd");
  ZurRegInnerCommand("zurdumponefd", ZUR_CMD_FN(&zurdumponefd), "- Try to show detail info of fd");
  ZurRegInnerCommand("ZurShowRlimit", ZUR_CMD_FN(&ZurShowRlimit),
                     " - Print out resource limit(re)");
  ZurRegInnerCommand("ZurSetRlimit", ZUR_CMD_FN(&CmdSetRlimit),
                     " - set resource limit(re, cur, max)");
  ZurRegInnerCommand("ZurShowRlimitDef", ZUR_CMD_FN(&ZurShowRlimitDef),
                     " - show resource definition");
}
