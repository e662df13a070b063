#include "sysctrl_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "zur/zur.h"

CMtMsg MakeMsg(const std::string& name, const std::vector<const google::protobuf::Message*>& bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const auto* b : bodies) msg.AddBody(*b);
  return msg;
}

std::string TestBinaryDir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

namespace {

bool g_started = false;

class DataStoreEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!g_started) return;
    mtDscQuit();
    QuitDSS();
    if (ZurIsInitialized()) ZurQuit();
  }
};

const bool kAdded = (::testing::AddGlobalTestEnvironment(new DataStoreEnvironment()), true);

}  // namespace

void StartDataStoreOnce() {
  if (g_started) return;
  g_started = true;
  if (!ZurIsInitialized()) {
    TZurInitParam param;
    ZurInitParamDefault(&param);
    param.dwTelnetOff = 1;
    ASSERT_EQ(0u, ZurInitEx(&param));
  }
  uint16_t port = 0;
  ASSERT_EQ(1, InitDSS(&port, nullptr));
  InitMtDsc(port);
}
