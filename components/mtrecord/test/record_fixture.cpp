#include "record_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "call_record_handler.h"
#include "local_roster_handler.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtrecord/start.h"
#include "mtservicetest/service_fixture.h"
#include "record_app.h"

namespace recordtest {

RecordFixture::RecordFixture(const RecordOptions& options)
    : log_(std::make_unique<mtlogtest::DebugLogCapture>(
          ::testing::TempDir() + "/record_test.log",
          std::initializer_list<mtlogtest::LogModule>{{kRecordModule, "record"}})) {
  CMtRecordMsgHandlerMgr::Release();
  fx_ = std::make_unique<mtservicetest::ServiceFixture>(mtservicetest::ServiceOptions{.base = options.base});
  svc_ = Bus().Fake("mtservice");
  mgr_ = Bus().Fake("MtSysCtrl");
  svc_.Subscribe({ev::Ev_MT_RecordInit_Fin_Ntf, ev::Ev_MT_RecordInsert_Ntf, ev::Ev_MT_RecordModify_Ntf,
                  ev::Ev_MT_RecordDelBySn_Ntf, ev::Ev_MT_RecordClearAll_Ntf, ev::Ev_MT_AddrBookAddGroup_Ntf,
                  ev::Ev_MT_AddrBookDelGroup_Ntf, ev::Ev_MT_AddrBookModifyGroup_Ntf, ev::Ev_MT_AddrBookAddRoster_Ntf,
                  ev::Ev_MT_AddrBookDelRoster_Ntf, ev::Ev_MT_AddrBookModifyRoster_Ntf,
                  ev::Ev_MT_AddrBookLoadLocalRosterInfo_Ntf});
  mgr_.Subscribe({ev::Ev_MT_SrvStartResult_Ntf, ev::Ev_MT_SrvKeepAlive_Ntf, ev::Ev_MT_SrvEndtResult_Ntf});
  Bus().RunUntilIdle();
  Bus().Start("record", &RecordStart, &RecordStop);
  Bus().RunUntilIdle();
}

RecordFixture::~RecordFixture() {
  (void)fx_->StopNow("record");
  CMtRecordMsgHandlerMgr::Release();
  log_->Stop();
  EXPECT_EQ(mtlogtest::RecordsWithout(log_->Errors(), expected_), "") << "ERROR lines no test expected";
  fx_.reset();
}

mtbustest::BusHarness& RecordFixture::Bus() { return fx_->Bus(); }

CMtLocalRosterHandler& RecordFixture::Roster() { return CMtRecordMsgHandlerMgr::GetInstance().Roster(); }

CMtCallRecordHandler& RecordFixture::CallRecords() { return CMtRecordMsgHandlerMgr::GetInstance().CallRecords(); }

void RecordFixture::Restart() {
  Bus().RunUntilIdle();
  ASSERT_EQ(fx_->StopNow("record"), 1);
  CMtRecordMsgHandlerMgr::Release();
  Bus().Start("record", &RecordStart, &RecordStop);
  Bus().RunUntilIdle();
}

const std::string& RecordFixture::Base() const { return fx_->Base(); }

std::string RecordFixture::ConfPath(const std::string& name) const { return fx_->Base() + "/conf/" + name; }

bool RecordFixture::Exists(const std::string& name) const {
  struct stat st {};
  return ::stat(ConfPath(name).c_str(), &st) == 0;
}

std::string RecordFixture::ReadFile(const std::string& name) const {
  std::ifstream in(ConfPath(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void RecordFixture::WriteFile(const std::string& name, const std::string& text) const {
  std::ofstream out(ConfPath(name), std::ios::binary | std::ios::trunc);
  out << text;
}

int RecordFixture::Mode(const std::string& name) const {
  struct stat st {};
  if (::stat(ConfPath(name).c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 0777);
}

std::string RecordFixture::Golden(const std::string& name) {
  std::ifstream in(std::string(MTRECORD_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "no golden file " << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t RecordFixture::LogCount(const std::string& part) const {
  size_t n = 0;
  for (const std::string& record : mtlogtest::Records(log_->Text())) n += record.find(part) != std::string::npos;
  return n;
}

}  // namespace recordtest
