#include "core_fixture.h"


namespace coretest {

void CoreTest::SetUp() {
  RestInitLock();
  ResetRestState();
  RestSetSettingsForTest(TRestSettings{});
  capture_.Install();
}

void CoreTest::TearDown() {
  capture_.Remove();
  RestSetSettingsForTest(TRestSettings{});
  ResetRestState();
}

void CoreTest::ResetRestState() { RestForgetSession(); }

CMtMsg CoreRequest(const std::string& name, const std::string& session, const std::vector<std::string>& path) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.SetSessionId(session);
  msg.SetReqPath(path);
  return msg;
}

}  // namespace coretest
