#include "adp_fixture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <log4cplus/consoleappender.h>
#include <log4cplus/logger.h>

#include <cstdio>
#include <cstring>
#include <iomanip>

#include "adp/agentadp_ins.h"
#include "mtlogtest/debug_log_capture.h"

namespace adptest {

std::string Frame(const std::string& text) {
  const uint32_t n = static_cast<uint32_t>(text.size());
  std::string out;
  out.push_back(static_cast<char>(n >> 24));
  out.push_back(static_cast<char>(n >> 16));
  out.push_back(static_cast<char>(n >> 8));
  out.push_back(static_cast<char>(n));
  return out + text;
}

void PrintTo(const Posted& p, std::ostream* os) {
  *os << (p.toSelf ? "adapter " : "agent ") << p.event << " [" << p.content.size() << "]";
  for (size_t i = 0; i < p.content.size() && i < 16; ++i) {
    *os << ' ' << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(p.content[i]) << std::dec;
  }
}

namespace {
mtbustest::BusHarnessOptions NoBus() {
  mtbustest::BusHarnessOptions o;
  o.startDispatch = false;
  return o;
}
}  // namespace

PostSinks::PostSinks()
    : bus_(NoBus()), self_(bus_.Fake(kMtAgentAdpApp)), agent_(bus_.Fake(kMtAgentApp)) {}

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
  const auto* p = reinterpret_cast<const uint8_t*>(&req);
  return {p, p + sizeof(req)};
}

}  // namespace adptest
