// The SOCKS5 proxy's replies as the XMPP socket reads them: the first byte
// picks the handshake state, the rest is one reply of the proxy.

#include <cstddef>
#include <cstdint>

// The socket header is private to the library (beside this folder).
#include "talk/xmpp/xmppsocket.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int states[] = {XmppSocket::STATE_PROXY_METHOD, XmppSocket::STATE_PROXY_AUTH,
                        XmppSocket::STATE_PROXY_CONNECT, buzz::AsyncSocket::STATE_OPEN};
  const int state = states[data[0] % 4];
  const XmppSocket::ProxyStep step = XmppSocket::ParseProxyReply(state, data + 1, size - 1);
  if (step != XmppSocket::PROXY_FAIL && size < 3) __builtin_trap();  // a step needs two reply bytes
  // The connect reply opens only when it is whole: at least the IPv4 form.
  if (step == XmppSocket::PROXY_OPEN && size - 1 < 7) __builtin_trap();
  return 0;
}
