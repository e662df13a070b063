// The receive object's FEC switch: it reaches the packetizer of the
// object's handle (without it the repair packets of a sender whose
// EnableFEC is on are dropped on arrival), and a missing handle is refused.

#include <gtest/gtest.h>

#include "binding/zrtmedianetimpl.h"
#include "mnsend_test_util.h"
#include "source/packetizer/mnet_packetizer.h"

namespace mnbind_fec_test {

void Ignore(PFRAMEHDR, uintptr_t) {}

// The FEC switch of the handle's receive packetizer, as the shell's entry
// list reads it; -1 without one.
int RecvFecSwitch(MNET_HANDLE h) {
  mnet_entry_t* e = mnet_get_entry(h);
  if (e == nullptr) return -1;
  int on = -1;
  mnet_entry_rdlock(e);
  if (e->recv_packetizer != nullptr) on = e->recv_packetizer->cfg.fec_enable != 0 ? 1 : 0;
  mnet_entry_unlock(e);
  mnet_put_entry(e);
  return on;
}

}  // namespace mnbind_fec_test

TEST(MnbindFec, ReceiveSwitchReachesTheHandle) {
  using namespace mnbind_fec_test;
  mnsend_test_util::PrepareLibrary();
  CZrtMediaRcv* r = create_media_rcv();
  EXPECT_EQ(r->EnableFEC(TRUE), ZRT_MNET_ERR_RCV_PARAM);  // no handle yet
  ASSERT_EQ(r->Create(1 << 20, Ignore, 1, 0), 0);
  const MNET_HANDLE h = static_cast<CZrtMediaRcvImpl*>(r)->GetRcvHandle();
  EXPECT_EQ(RecvFecSwitch(h), 0);
  EXPECT_EQ(r->EnableFEC(TRUE), 0);
  EXPECT_EQ(RecvFecSwitch(h), 1);
  // The switch survives the start, where the stream's first packet picks the
  // packetizer's implementation.
  EXPECT_EQ(r->StartRcv(), 0);
  EXPECT_EQ(RecvFecSwitch(h), 1);
  EXPECT_EQ(r->EnableFEC(FALSE), 0);
  EXPECT_EQ(RecvFecSwitch(h), 0);
  destroy_media_rcv(r);
}
