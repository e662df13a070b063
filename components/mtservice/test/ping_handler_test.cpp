// The ping handler of "pingtest": its lock lives with the handler.

#include <gtest/gtest.h>

#include "ping/mtservicepinghandler.h"
#include "zur/os.h"

namespace {

TEST(PingHandler, InitMakesOneSemaphoreAndReleaseFreesIt) {
  const int32_t before = ZurSemGetStats().existing;
  CMtServicePingHandler* handler = CMtServicePingHandler::GetInstance();
  ASSERT_EQ(handler->Init(), 1);
  ASSERT_NE(handler->GetSem(), nullptr);
  EXPECT_EQ(ZurSemTakeByTime(handler->GetSem(), 0), 1);  // a usable binary semaphore
  EXPECT_EQ(ZurSemGive(handler->GetSem()), 1);
  ZurSemHandle sem = handler->GetSem();
  EXPECT_EQ(handler->Init(), 1);  // once made, kept
  EXPECT_EQ(handler->GetSem(), sem);
  EXPECT_EQ(ZurSemGetStats().existing, before + 1);
  CMtServicePingHandler::Release();
  EXPECT_FALSE(CMtServicePingHandler::Exists());
  EXPECT_EQ(ZurSemGetStats().existing, before);
}

}  // namespace
