// The local bind of client connections (CWSSClient::addBindOption) and the
// address a server context listens on.
//
// How a client socket gets its local port. libwebsockets 4.1 makes the socket
// of a client connection, and connects it, inside its own code, with no hook
// in between; the one step it takes there is bind(), through its
// lws_socket_bind(), when the connect request names a local interface
// ("iface"). So the wrapper names the option's address as iface, and this
// file defines `bind` itself: the program's own definition comes before the C
// library's for every caller in the process, libwebsockets included.
// - A bind on any thread but a context's worker, or on a worker for a socket
//   that is not the socket of a client attempt with a bind plan, goes
//   straight on to the next `bind` (the C library's, or a sanitizer's in
//   front of it): every other socket of the process is bound as it asked.
//   A worker knows its context through a thread-local pointer set for its
//   whole loop; the plan belongs to the link of the attempt, found as the
//   attempt inside the library's connect call or, for a later socket of
//   the same attempt (the next address of a host name), by its socket.
// - For a planned socket the address is the one the library resolved from
//   the option's text after it made the socket (the wildcard of the
//   socket's family when the option gives no address); the ports are the
//   preferred one, then the range from first to last, until one binds. A
//   bound socket gets SO_LINGER on with time 0, so that its close is a reset
//   and the port is free again at once (no TIME_WAIT). When none binds the
//   call fails: the library closes the socket and the attempt ends with
//   WSS_ERR_BIND.
// Everything here runs on the worker thread that owns the plan; nothing is
// shared with other threads but the C library's bind itself.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "wss_core.h"

namespace {

using WssBindFn = int (*)(int, const sockaddr*, socklen_t);

thread_local WssContextCore* t_wss_bind_core = nullptr;

WssBindFn WssNextBind() {
  static const WssBindFn next = reinterpret_cast<WssBindFn>(::dlsym(RTLD_NEXT, "bind"));
  return next;
}

void WssSetPort(sockaddr_storage* sa, uint16_t port) {
  if (sa->ss_family == AF_INET) {
    reinterpret_cast<sockaddr_in*>(sa)->sin_port = htons(port);
  } else {
    reinterpret_cast<sockaddr_in6*>(sa)->sin6_port = htons(port);
  }
}

void WssSetWildcard(sockaddr_storage* sa) {
  if (sa->ss_family == AF_INET) {
    reinterpret_cast<sockaddr_in*>(sa)->sin_addr.s_addr = htonl(INADDR_ANY);
  } else {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(sa);
    v6->sin6_addr = in6addr_any;
    v6->sin6_scope_id = 0;
  }
}

// A port taken by another socket (or one this process may not use): the
// next port may do. Any other failure is the address's or the socket's.
bool WssTryNextPort(int error) { return error == EADDRINUSE || error == EACCES; }

}  // namespace

extern "C" int bind(int fd, const sockaddr* addr, socklen_t len) noexcept {
  WssContextCore* core = t_wss_bind_core;
  if (core != nullptr) {
    WssLink* link = core->BindPlanOf(fd);
    if (link != nullptr) return WssBindByPlan(link->bind, fd, addr, len);
  }
  return WssSystemBind(fd, addr, len);
}

int WssSystemBind(int fd, const sockaddr* addr, socklen_t len) {
  const WssBindFn next = WssNextBind();
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(fd, addr, len);
}

WssBindThread::WssBindThread(WssContextCore* core) : prev_(t_wss_bind_core) { t_wss_bind_core = core; }

WssBindThread::~WssBindThread() { t_wss_bind_core = prev_; }

WssLink* WssContextCore::BindPlanOf(int fd) {
  if (connecting != nullptr) return connecting->bind.active ? connecting : nullptr;
  std::lock_guard<std::mutex> lock(mu);
  for (const auto& entry : links) {
    WssLink* link = entry.second;
    if (!link->client || !link->bind.active || link->wsiGone || link->anyWsi == nullptr) continue;
    if (lws_get_socket_fd(link->anyWsi) == fd) return link;
  }
  return nullptr;
}

int WssBindByPlan(WssBindPlan& plan, int fd, const sockaddr* addr, socklen_t len) {
  sockaddr_storage sa{};
  if (addr == nullptr || len > sizeof sa || (addr->sa_family != AF_INET && addr->sa_family != AF_INET6)) {
    return WssSystemBind(fd, addr, len);
  }
  int domain = addr->sa_family;
  socklen_t size = sizeof domain;
  ::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size);
  if (plan.anyAddress) {
    // The wildcard of the socket's own family (the library builds the
    // address by the context's family, which need not be the socket's).
    sa.ss_family = static_cast<sa_family_t>(domain);
    WssSetWildcard(&sa);
    len = domain == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  } else {
    std::memcpy(&sa, addr, len);
  }
  if (sa.ss_family != domain) {
    // An address of the other family than the socket's (a host name that
    // gave an address of the other family): no port of it can be bound.
    plan.failed = true;
    WssLog(LLL_ERR, "CWSSClient bind: the local address is not of the destination's family\n");
    errno = EAFNOSUPPORT;
    return -1;
  }
  const bool range = plan.firstPort != 0 && plan.lastPort >= plan.firstPort;
  int error = 0;
  const auto attempt = [&](uint16_t port) {
    WssSetPort(&sa, port);
    if (WssSystemBind(fd, reinterpret_cast<const sockaddr*>(&sa), len) == 0) return true;
    error = errno;
    return false;
  };
  bool bound = false;
  bool more = true;
  if (plan.preferPort != 0) {
    bound = attempt(plan.preferPort);
    more = !bound && WssTryNextPort(error);
  }
  if (!bound && more && range) {
    for (uint32_t port = plan.firstPort; port <= plan.lastPort; ++port) {
      if (port == plan.preferPort) continue;  // tried already
      bound = attempt(static_cast<uint16_t>(port));
      if (bound || !WssTryNextPort(error)) break;
    }
  }
  if (!bound && plan.preferPort == 0 && !range) bound = attempt(0);  // the address alone
  if (!bound) {
    plan.failed = true;
    WssLog(LLL_ERR, "CWSSClient bind: no local port (preferred %u, range %u-%u): %s\n",
           static_cast<unsigned>(plan.preferPort), static_cast<unsigned>(plan.firstPort),
           static_cast<unsigned>(plan.lastPort), std::strerror(error));
    errno = error != 0 ? error : EADDRINUSE;
    return -1;
  }
  // Closed abortively: a reset, and no TIME_WAIT holding the port.
  const linger abortive{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  // The flag tells of the attempt's last socket: an earlier one of a host
  // name's other address may have failed, this one is bound.
  plan.failed = false;
  return 0;
}

int WssNumericFamily(const char* text) {
  in6_addr scratch{};
  if (text == nullptr) return 0;
  if (::inet_pton(AF_INET, text, &scratch) == 1) return AF_INET;
  if (::inet_pton(AF_INET6, text, &scratch) == 1) return AF_INET6;
  return 0;
}

namespace {

// The numeric text of an interface's address (the scope of a link-local
// IPv6 address left out: the library finds it from the address).
std::string WssAddressText(const sockaddr* sa) {
  char text[INET6_ADDRSTRLEN] = {};
  const void* bytes = sa->sa_family == AF_INET ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(sa)->sin_addr)
                                               : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr);
  if (::inet_ntop(sa->sa_family, bytes, text, sizeof text) == nullptr) return {};
  return text;
}

// The first address of `family` on the interface `name` (for IPv6 one that
// is not link-local when there is one); empty when it has none.
std::string WssInterfaceAddress(const std::string& name, int family) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::string found;
  std::string linkLocal;
  for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    if (it->ifa_addr == nullptr || it->ifa_name == nullptr || name != it->ifa_name) continue;
    if (it->ifa_addr->sa_family != family) continue;
    if (family == AF_INET6 && IN6_IS_ADDR_LINKLOCAL(&reinterpret_cast<const sockaddr_in6*>(it->ifa_addr)->sin6_addr)) {
      if (linkLocal.empty()) linkLocal = WssAddressText(it->ifa_addr);
      continue;
    }
    found = WssAddressText(it->ifa_addr);
    break;
  }
  ::freeifaddrs(list);
  return found.empty() ? linkLocal : found;
}

}  // namespace

// The library reads the interface text by the context's family alone: an
// IPv4 address given to a context with IPv6 on leaves its IPv6 socket on the
// wildcard (every interface), and an IPv6 address given to an IPv4 context
// is written past the IPv4 address it fills. So the text is made an address
// of the family the listening socket will have: an IPv4 address turns IPv6
// off for a context that allows both; anything else that does not fit is
// refused.
bool WssListenAddress(const std::string& text, uint32_t* options, std::string* numeric) {
  const bool ipv6Off = (*options & WSS_OPT_DISABLE_IPV6) != 0;
  const bool ipv6Only = !ipv6Off && (*options & WSS_OPTS_IPV6_ONLY) == WSS_OPTS_IPV6_ONLY;
  int family = WssNumericFamily(text.c_str());
  std::string address = text;
  if (family == 0) {
    address.clear();
    if (!ipv6Off) address = WssInterfaceAddress(text, AF_INET6);
    family = AF_INET6;
    if (address.empty() && !ipv6Only) {
      address = WssInterfaceAddress(text, AF_INET);
      family = AF_INET;
    }
    if (address.empty()) return false;
  }
  if (family == AF_INET6 && ipv6Off) return false;
  if (family == AF_INET) {
    if (ipv6Only) return false;
    *options |= WSS_OPT_DISABLE_IPV6;
  }
  *numeric = address;
  return true;
}

int WssBindProbe(const std::string& address, int family, uint16_t port, int v6Only, bool reuseAddr) {
  sockaddr_storage sa{};
  socklen_t len = 0;
  if (family == 0) family = WssNumericFamily(address.c_str());
  if (family == AF_INET6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&sa);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port);
    if (!address.empty() && ::inet_pton(AF_INET6, address.c_str(), &a->sin6_addr) != 1) return EINVAL;
    len = sizeof *a;
  } else if (family == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(&sa);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    if (!address.empty() && ::inet_pton(AF_INET, address.c_str(), &a->sin_addr) != 1) return EINVAL;
    len = sizeof *a;
  } else {
    return EINVAL;
  }
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  const int on = 1;
  if (reuseAddr) (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (family == AF_INET6 && v6Only >= 0) (void)::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, sizeof v6Only);
  const int rc = WssSystemBind(fd, reinterpret_cast<const sockaddr*>(&sa), len) == 0 ? 0 : errno;
  ::close(fd);
  return rc;
}

// Only a port that is taken (or not ours to take) is refused here; any other
// failure of the probe, e.g. a link-local address whose scope only the
// library looks up, goes on to the library, which finds out itself.
bool WssListenPortFree(const std::string& address, uint32_t options, int port) {
  const bool v6 = (options & WSS_OPT_DISABLE_IPV6) == 0;
  const int v6Only = (options & WSS_OPTS_IPV6_ONLY) == WSS_OPTS_IPV6_ONLY ? 1 : 0;
  // SO_REUSEADDR as the library's listener has it.
  const int rc = WssBindProbe(address, v6 ? AF_INET6 : AF_INET, static_cast<uint16_t>(port), v6Only, true);
  return rc != EADDRINUSE && rc != EACCES;
}
