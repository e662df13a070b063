// Serial ports 0..9 (/dev/ttyS0..9): open, close, timed reads, writes,
// time-outs and line settings.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sysinfo_internal.h"
#include "zur/clock.h"
#include "zur/log.h"
#include "zur/os.h"

namespace {

struct SerialPort {
  uint32_t fd;  // 0 when closed
  TZurCommTimeouts timeouts;
};

// A port is meant to be used by one task; the table has no lock.
SerialPort g_ports[kZurSerialPortNum];

SerialPort* FindPort(int fd) {
  if (fd <= 0) return nullptr;
  for (SerialPort& p : g_ports) {
    if (p.fd == static_cast<uint32_t>(fd)) return &p;
  }
  return nullptr;
}

}  // namespace

namespace zursys {

int SerialAdopt(uint8_t port, int fd) {
  if (port >= kZurSerialPortNum || fd <= 0 || g_ports[port].fd != 0) return 0;
  g_ports[port].fd = static_cast<uint32_t>(fd);
  memset(&g_ports[port].timeouts, 0, sizeof(TZurCommTimeouts));
  return 1;
}

}  // namespace zursys

int ZurSerialOpen(uint8_t port) {
  if (port >= kZurSerialPortNum) return 0;
  if (g_ports[port].fd != 0) return static_cast<int>(g_ports[port].fd);
  char path[32];
  snprintf(path, sizeof(path), "/dev/ttyS%d", port);
  int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd <= 0) {
    if (fd == 0) close(fd);
    printf("open file %s error\r\n", path);
    return 0;
  }
  g_ports[port].fd = static_cast<uint32_t>(fd);
  memset(&g_ports[port].timeouts, 0, sizeof(TZurCommTimeouts));
  return fd;
}

int ZurSerialClose(int fd) {
  if (fd == 0) return 0;
  SerialPort* p = FindPort(fd);
  if (p == nullptr) return 0;
  p->fd = 0;
  memset(&p->timeouts, 0, sizeof(TZurCommTimeouts));
  return close(fd) == 0 ? 1 : 0;
}

int ZurSerialRead(int fd, void* buf, uint32_t len, uint32_t* countOut) {
  if (buf == nullptr || len == 0) return 0;
  SerialPort* p = FindPort(fd);
  if (p == nullptr) return 0;
  const TZurCommTimeouts& t = p->timeouts;
  uint64_t total = static_cast<uint64_t>(t.dwReadTotalMultiplier) * len + t.dwReadTotalConstant;
  uint32_t interval = t.dwReadIntervalTimeout;
  int64_t wait = -1;  // both 0: every byte is awaited without limit
  if (total != 0 || interval != 0) wait = interval != 0 ? interval : static_cast<int64_t>(total);
  uint64_t startTick = ZurTickGet();
  auto* out = static_cast<uint8_t*>(buf);
  uint32_t count = 0;
  while (count < len) {
    // Bytes already there are taken without waiting, even when the time is up.
    pollfd pfd{fd, POLLIN, 0};
    int rc = poll(&pfd, 1, 0);
    if (rc == 0) rc = ZurClockPoll(&pfd, 1, wait);
    if (rc < 0) return 0;
    if (rc == 0) break;
    ssize_t n = read(fd, out + count, 1);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return 0;
    }
    if (n == 0) break;  // the line hung up
    ++count;
    uint64_t elapsed = (ZurTickGet() - startTick) * 10;
    if (total != 0 && elapsed >= total) break;
    if (interval == 0 && total != 0) wait = static_cast<int64_t>(total - elapsed);
  }
  if (countOut != nullptr) *countOut = count;
  return 1;
}

int ZurSerialWrite(int fd, const void* data, uint32_t len, uint32_t* countOut) {
  if (countOut == nullptr) return 0;
  *countOut = 0;
  ssize_t n = write(fd, data, len);
  if (n < 0) return 0;
  *countOut = static_cast<uint32_t>(n);
  return 1;
}

int ZurGetCommTimeouts(int fd, TZurCommTimeouts* t) {
  SerialPort* p = FindPort(fd);
  if (p == nullptr || t == nullptr) return 0;
  *t = p->timeouts;
  return 1;
}

int ZurSetCommTimeouts(int fd, const TZurCommTimeouts* t) {
  SerialPort* p = FindPort(fd);
  if (p == nullptr || t == nullptr) return 0;
  p->timeouts = *t;
  return 1;
}

namespace {

speed_t BaudToSpeed(uint32_t baud) {
  switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return static_cast<speed_t>(baud);  // a speed constant given as is
  }
}

}  // namespace

int ZurSetCommState(int fd, const TZurCommState* st) {
  if (fd == 0 || st == nullptr) return 0;
  tcflush(fd, TCIOFLUSH);
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return 0;
  speed_t speed = BaudToSpeed(st->dwBaudRate);
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  if (st->byByteSize < 5 || st->byByteSize > 8) return 0;
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  tio.c_cflag = (tio.c_cflag & ~CSIZE) | kSizes[st->byByteSize - 5];
  switch (st->byParity) {
    case ZUR_PARITY_NONE:
      tio.c_cflag &= ~(PARENB | CMSPAR);
      tio.c_iflag &= ~INPCK;
      break;
    case ZUR_PARITY_ODD:
      tio.c_cflag = (tio.c_cflag | PARENB | PARODD) & ~CMSPAR;
      tio.c_iflag |= INPCK;
      break;
    case ZUR_PARITY_EVEN:
      tio.c_cflag = (tio.c_cflag | PARENB) & ~(PARODD | CMSPAR);
      tio.c_iflag |= INPCK;
      break;
    case ZUR_PARITY_MARK:
      tio.c_cflag |= PARENB | PARODD | CMSPAR;
      tio.c_iflag |= INPCK;
      break;
    case ZUR_PARITY_SPACE:
      tio.c_cflag = (tio.c_cflag | PARENB | CMSPAR) & ~PARODD;
      tio.c_iflag |= INPCK;
      break;
    default:
      ZUR_LOG("HINT", "ZurSetCommState", ZUR_LOG_ERROR, "unknown parity %hhu from [%hhu, %hhu]\n",
              st->byParity, static_cast<uint8_t>(ZUR_PARITY_NONE),
              static_cast<uint8_t>(ZUR_PARITY_SPACE));
      return 0;
  }
  if (st->byStopBits == 1) {
    tio.c_cflag &= ~CSTOPB;
  } else if (st->byStopBits == 2) {
    tio.c_cflag |= CSTOPB;
  } else {
    return 0;
  }
  return tcsetattr(fd, TCSANOW, &tio) == 0 ? 1 : 0;
}
