#include "adp_fixture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <log4cplus/consoleappender.h>
#include <log4cplus/logger.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iomanip>

#include "adp/agentadp.h"
#include "adp/agentadp_ins.h"
#include "mtlogtest/debug_log_capture.h"

namespace adptest {

void PrintTo(const Posted& p, std::ostream* os) {
  *os << (p.toSelf ? "adapter " : "agent ") << p.event << " [" << p.content.size() << "]";
  for (size_t i = 0; i < p.content.size() && i < 16; ++i) {
    *os << ' ' << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(p.content[i]) << std::dec;
  }
}

PostSinks::PostSinks()
    : bus_(mtbustest::BusHarnessOptions{.startDispatch = false}),
      self_(bus_.Fake(kMtAgentAdpApp)),
      agent_(bus_.Fake(kMtAgentApp)) {}

PostSinks::~PostSinks() = default;

std::vector<Posted> PostSinks::Collect() {
  bus_.RunUntilIdle();
  std::vector<Posted> out;
  const auto self = self_.RawMessages();
  for (size_t i = selfSeen_; i < self.size(); ++i) out.push_back(Posted::Self(self[i].event, self[i].content));
  selfSeen_ = self.size();
  const auto agent = agent_.RawMessages();
  for (size_t i = agentSeen_; i < agent.size(); ++i) out.push_back(Posted::Agent(agent[i].event, agent[i].content));
  agentSeen_ = agent.size();
  return out;
}

AdpLog::AdpLog()
    : capture_(std::make_unique<mtlogtest::DebugLogCapture>(::testing::TempDir() + "/agentadp_test.log",
                                                            std::initializer_list<mtlogtest::LogModule>{
                                                                {kAgtAdpModule, "agentadp"}})) {
  // The records go to the capture only: a test asserts the ERROR lines it
  // expects there; the console would show them as faults.
  log4cplus::Logger root = log4cplus::Logger::getRoot();
  for (const log4cplus::SharedAppenderPtr& appender : root.getAllAppenders()) {
    if (dynamic_cast<log4cplus::ConsoleAppender*>(appender.get()) != nullptr) root.removeAppender(appender);
  }
}

AdpLog::~AdpLog() = default;

void AdpLog::Stop() { capture_->Stop(); }

size_t AdpLog::Count(const std::string& part) const {
  size_t n = 0;
  const std::string head = std::string(kAgtAdpModule) + " ";
  for (const std::string& record : mtlogtest::Records(capture_->Text())) {
    if (record.rfind(head, 0) == 0 && record.find(part) != std::string::npos) ++n;
  }
  return n;
}

std::string AdpLog::Text() const { return capture_->Text(); }

std::string AdpLog::Errors() const { return capture_->Errors(); }

std::vector<uint8_t> RegReq(const std::string& host, uint16_t port, const char* devid) {
  TAgtRegReq req{};
  if (host.find(':') != std::string::npos) {
    std::snprintf(req.m_tNmsAddr.m_achNmsIpv6, sizeof(req.m_tNmsAddr.m_achNmsIpv6), "%s", host.c_str());
    req.m_tNmsAddr.m_bIpv6 = 1;
  } else {
    req.m_tNmsAddr.m_dwNmsIp = inet_addr(host.c_str());
  }
  req.m_tNmsAddr.m_dwNmsPort = port;
  std::snprintf(req.m_tDevRegInfo.m_achDevId, sizeof(req.m_tDevRegInfo.m_achDevId), "%s", devid);
  std::snprintf(req.m_tDevRegInfo.m_achDevType, sizeof(req.m_tDevRegInfo.m_achDevType), "%s", "SKY");
  return RecordBytes(req);
}

AdpOnTheBus::AdpOnTheBus() = default;

AdpOnTheBus::~AdpOnTheBus() = default;

void AdpOnTheBus::StartAdapter(const mtbustest::BusHarnessOptions& options) {
  bus_ = std::make_unique<mtbustest::BusHarness>(options);
  agent_ = bus_->Fake(kMtAgentApp);
  bus_->Start("agentadp", [] { return AgentAdpStart(); }, [] { return AgentAdpStop(); });
}

uint32_t AdpOnTheBus::State() const { return g_cAgentAdpApp.insarray[0].CurState(); }

size_t AdpOnTheBus::AgentGot(uint16_t event) const {
  size_t n = 0;
  for (const auto& r : agent_.RawMessages()) n += r.event == event ? 1 : 0;
  return n;
}

std::vector<uint8_t> AdpOnTheBus::AgentContent(uint16_t event) const {
  for (const auto& r : agent_.RawMessages()) {
    if (r.event == event) return r.content;
  }
  return {};
}

bool AdpOnTheBus::WaitAgent(uint16_t event, size_t n) {
  return bus_->RunUntil([&] { return AgentGot(event) >= n; }, std::chrono::seconds(10));
}

bool AdpOnTheBus::WaitLog(const std::string& part, size_t n) {
  return bus_->RunUntil([&] { return log_.Count(part) >= n; }, std::chrono::seconds(10));
}

void AdpOnTheBus::PostToAdp(uint16_t event, const std::vector<uint8_t>& content) {
  ASSERT_EQ(agent_.PostRaw(kAgtAdpSelfIid, event, content.empty() ? nullptr : content.data(),
                           static_cast<uint16_t>(content.size())),
            0);
  bus_->RunUntilIdle();
}

void AdpOnTheBus::Mark() {
  PostToAdp(kMarkEvent);
  EXPECT_TRUE(nms_.WaitFrame(kMark)) << "the marker did not reach the NMS";
}

std::vector<std::string> AdpOnTheBus::NmsIds() {
  std::vector<std::string> ids;
  for (const nmstest::NmsFrame& f : nms_.Frames()) ids.push_back(f.eventid);
  return ids;
}

std::vector<std::string> AdpOnTheBus::NmsIdsAfterMark() {
  Mark();
  return NmsIds();
}

size_t AdpOnTheBus::NmsCount(const std::string& eventid) {
  size_t n = 0;
  for (const std::string& id : NmsIds()) n += id == eventid ? 1 : 0;
  return n;
}

}  // namespace adptest
