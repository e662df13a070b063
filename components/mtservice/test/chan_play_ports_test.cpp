// Playing a PC assistant's stream against the real port pool and media RPC
// server started in the test process: the decoder's local pair is the one
// the pool reserves for the key, and a pool that cannot give it refuses the
// play.

#include <gtest/gtest.h>

#include "chan_fixture.h"
#include "chan_rpc_fixture.h"

namespace {

using chantest::ChanFixture;
using chantest::MediaRpc;

// The pool's fixed slice for the key: 57 UDP ports of the keys before it.
TEST(ChanPlayPorts, ThePoolInTheTestProcessHandsOutTheDisplayPair) {
  ChanFixture f;
  MediaRpc rpc;
  ASSERT_TRUE(rpc.Started());
  const mt::port::TPort ports = MediaRpc::Ports("PORTS_DisplayToRecvAss");
  EXPECT_EQ(ports.udp_start(), 60040u + 57u);
  EXPECT_EQ(ports.udp_count(), 2u);
}

}  // namespace
