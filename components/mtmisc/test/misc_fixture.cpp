#include "misc_fixture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "misc_app.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/log_capture.h"
#include "mtmisc/start.h"
#include "mtmsg/msgnames.h"
#include "mtservicetest/service_fixture.h"
#include "structbase.pb.h"

namespace misctest {

namespace {

FakeClient* g_pClient = nullptr;  // the one installed

}  // namespace

// ---- fake client

FakeClient::FakeClient() {
  g_pClient = this;
  MtMiscSetBandwidthClient(&FakeClient::StartFn);
}

FakeClient::~FakeClient() {
  MtMiscSetBandwidthClient(nullptr);
  g_pClient = nullptr;
}

void FakeClient::Results(std::vector<int> results) {
  std::lock_guard<std::mutex> lock(mutex_);
  results_ = std::move(results);
  next_ = 0;
}

std::vector<FakeClient::Start> FakeClient::Starts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return starts_;
}

int FakeClient::StartFn(uint32_t ip, uint16_t port, MtNttResultCallback callback) {
  FakeClient* self = g_pClient;
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->starts_.push_back({ip, port, callback});
  const size_t at = std::min(self->next_, self->results_.size() - 1);
  ++self->next_;
  return self->results_[at];
}

// ---- records

mt::TMtNTSAddr Nts(const char* ip, uint32_t port) {
  mt::TMtNTSAddr nts;
  nts.set_ip(inet_addr(ip));
  nts.set_port(port);
  return nts;
}

mt::TMTNetStatus Status(bool timeout, uint32_t upBw, uint32_t upDrop, uint32_t downBw, uint32_t downDrop) {
  mt::TMTNetStatus status;
  status.set_is_timeout(timeout);
  status.mutable_up_bandwidth_info()->set_band_width(upBw);
  status.mutable_up_bandwidth_info()->set_drop_rate(upDrop);
  status.mutable_down_bandwidth_info()->set_band_width(downBw);
  status.mutable_down_bandwidth_info()->set_drop_rate(downDrop);
  return status;
}

// ---- fixture

MiscFixture::MiscFixture(const MiscOptions& options)
    : log_(std::make_unique<mtlogtest::DebugLogCapture>(
          ::testing::TempDir() + "/misc_test.log",
          std::initializer_list<mtlogtest::LogModule>{{kMiscModule, "misc"}})) {
  fx_ = std::make_unique<mtservicetest::ServiceFixture>(mtservicetest::ServiceOptions{.model = options.model});
  svc_ = Bus().Fake("mtservice");
  mgr_ = Bus().Fake("MtSysCtrl");
  svc_.Subscribe({ev::Ev_MT_BandwidthTestResult_Ntf});
  mgr_.Subscribe({ev::Ev_MT_SrvStartResult_Ntf});
  mgr_.Subscribe({ev::Ev_MT_SrvKeepAlive_Ntf});
  Bus().RunUntilIdle();
  if (options.realClient) MtMiscSetBandwidthClient(nullptr);
  Bus().Start("misc", &MiscStart, &MiscStop);
}

MiscFixture::~MiscFixture() {
  (void)fx_->StopNow("misc");
  log_->Stop();
  EXPECT_EQ(mtlogtest::RecordsWithout(log_->Errors(), expected_), "") << "ERROR lines no test expected";
  fx_.reset();
}

mtbustest::BusHarness& MiscFixture::Bus() { return fx_->Bus(); }

void MiscFixture::CallBack(const std::array<uint32_t, 4>& values, int32_t errCode) {
  const std::vector<FakeClient::Start> starts = client_.Starts();
  ASSERT_FALSE(starts.empty()) << "the client was never started";
  const FakeClient::Start last = starts.back();
  // The helper thread of Call plays the client's task.
  Bus().Call([&] { last.callback(last.ip, last.port, values.data(), errCode); });
}

void MiscFixture::Command(const char* ip, uint32_t port) {
  svc_.Send(ev::Ev_MT_BandwidthTest_Cmd, Nts(ip, port));
  Bus().RunUntilIdle();
}

std::vector<uint32_t> MiscFixture::KeepAlives() {
  Bus().RunUntilIdle();
  const std::string miscKey = std::to_string(kMiscIid) + "*0";
  std::vector<uint32_t> out;
  for (const std::string& name : mgr_.PendingNames()) {
    if (name != ev::Ev_MT_SrvKeepAlive_Ntf) continue;
    mtbustest::Expectation ka = mgr_.Prepone(ev::Ev_MT_SrvKeepAlive_Ntf);
    if (!ka.Found() || ka.Msg().GetSessionId() != miscKey) continue;
    const auto* value = ka.Msg().GetBody<mt::TU32>(0);
    EXPECT_EQ(ka.Msg().GetBodyCount(), 1u);
    out.push_back(value != nullptr ? value->value() : 0);
  }
  return out;
}

void MiscFixture::Write(const std::string& key, const google::protobuf::Message& record) {
  mtservicetest::WriteRecord(key, record);
}

void MiscFixture::ReadInto(const std::string& key, google::protobuf::Message* record) {
  (void)mtservicetest::ReadRecordInto(key, record);
}

size_t MiscFixture::LogCount(const std::string& part) const {
  size_t n = 0;
  for (const std::string& record : mtlogtest::Records(log_->Text())) n += record.find(part) != std::string::npos;
  return n;
}

}  // namespace misctest
