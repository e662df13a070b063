// A SOCKS5 proxy's answers as the platform reads them: the method choice and
// the user name/password status, then the reply to CONNECT or to UDP
// ASSOCIATE. The proxy is the far end of a socket pair holding the input and
// then closed, so a reply that ends early is read to its end.
//
// The first input byte picks the dialogue:
//   bit 0  the user name/password method is offered (else only "no auth")
//   bit 1  the destination (or the UDP client) is IPv6
//   bits 2-3  0 authenticate, then CONNECT; 1 authenticate, then UDP
//             ASSOCIATE; 2 CONNECT alone; 3 UDP ASSOCIATE alone
// The rest is what the proxy sends.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "node_internal.h"
#include "zur/socks5.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: an application task
// (ZUR_APP_MIN_STACK, the least any gets).
MT_FUZZ_TASK_STACK(819200);

namespace {

TZurNetAddr Addr(bool v6) {
  TZurNetAddr a{};
  if (v6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&a);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr = in6addr_loopback;
    in6->sin6_port = htons(7000);
  } else {
    auto* in = reinterpret_cast<sockaddr_in*>(&a);
    in->sin_family = AF_INET;
    in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in->sin_port = htons(7000);
  }
  return a;
}

TZurNetSock5Proxy Proxy(bool userPass) {
  TZurNetSock5Proxy p{};
  p.tProxyAddr = Addr(false);
  p.byAuthNum = userPass ? 2 : 1;
  p.abyAuthMethod[0] = ZUR_SOCK5_NO_AUTH;
  p.abyAuthMethod[1] = ZUR_SOCK5_USER_PASS;
  std::strcpy(p.achUserName, "proxyuser");
  std::strcpy(p.achPassword, "proxypass");
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) abort();
  size_t put = 0;
  while (put < size) {
    const ssize_t n = send(fds[1], data + put, size - put, MSG_NOSIGNAL);
    if (n <= 0) abort();
    put += static_cast<size_t>(n);
  }
  shutdown(fds[1], SHUT_WR);

  const TZurNetSock5Proxy proxy = Proxy((mode & 1) != 0);
  const TZurNetAddr dest = Addr((mode & 2) != 0);
  const int step = (mode >> 2) & 3;
  bool ok = true;
  if (step == 0 || step == 1) ok = Sock5Authenticate(fds[0], &proxy, 0) == 1;
  if (ok) {
    if (step == 0 || step == 2) {
      (void)Sock5ConnectCommand(fds[0], dest, 0);
    } else {
      TZurNetAddr relay{};
      if (ZurNetUdpAssociateThroughSock5Proxy(fds[0], &relay, 0, dest) == 1 &&
          relay.ss_family != dest.ss_family) {
        abort();  // the relay is of the request's address type
      }
    }
  }
  close(fds[0]);
  close(fds[1]);
  return 0;
}
