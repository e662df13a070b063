#pragma once
// Tests of the groups, tables and rules drive the task-side handlers directly
// on an instance record whose tables they allocate themselves (no task, no
// channel): this fixture owns that record, stand-ins for the two raw send
// sockets (a rule only needs them to exist) and the print capture.

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ds_internal.h"
#include "ds_kit_fixture.h"

namespace ds_rules_fixture {

// The instance slot these tests use: the last one, which API tests reach
// only when they fill the table (and then release it again).
inline constexpr int32_t kInstIdx = DS_MAX_INSTANCES - 1;

class RulesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dsLogMask = 2;
    print_ = std::make_unique<dskit::PrintLog>();
    inst_ = &DsInstances()[kInstIdx];
    inst_->m_Id = kInstIdx;
    ASSERT_EQ(dsInstAllocTables(inst_), 1);
    dsBuildMuteFrames(inst_);
    raw4_ = socket(AF_INET, SOCK_DGRAM, 0);
    raw6_ = socket(AF_INET6, SOCK_DGRAM, 0);
    ASSERT_GE(raw4_, 0);
    inst_->rawSock4 = raw4_;
    inst_->rawSock6 = raw6_;
  }

  void TearDown() override {
    dsInstReleaseTables(inst_);
    inst_->rawSock4 = -1;
    inst_->rawSock6 = -1;
    inst_->m_Id = -1;
    if (raw4_ >= 0) close(raw4_);
    if (raw6_ >= 0) close(raw6_);
    const auto errors = print_->ErrorLines();
    std::string text;
    for (const auto& e : errors) text += e;
    EXPECT_TRUE(errors.empty()) << "error lines the test did not expect:\n" << text;
    g_dsLogMask = 2;
    print_.reset();
  }

  // Shows the levels a test reads besides the errors.
  static void ShowLevels(std::initializer_list<int> levels) {
    uint32_t mask = 2;
    for (int l : levels) mask |= 1u << l;
    g_dsLogMask = mask;
  }

  dskit::PrintLog& print() { return *print_; }

  static TDSCommand Cmd(uint32_t code) {
    TDSCommand c;
    dsCmdInit(&c, code);
    c.DsId = kInstIdx + 1;
    return c;
  }

  uint32_t CreateRtp(const sockaddr_storage& local, uint32_t type = 0) {
    TDSCommand c = Cmd(DSCMD_CREATE_RTPSWITCH);
    c.Local = local;
    c.type = type;
    return dsCmdCreateRtpSwitch(inst_, &c, &views_);
  }
  uint32_t CreateSip(const sockaddr_storage& local) {
    TDSCommand c = Cmd(DSCMD_CREATE_SIPSWITCH);
    c.Local = local;
    return dsCmdCreateSipSwitch(inst_, &c, &views_);
  }
  // A group on 127.0.0.1 at a freshly picked port.
  uint32_t NewRtpGroup(sockaddr_storage* local = nullptr, uint32_t type = 0) {
    const sockaddr_storage a = dskit::Loopback4(dskit::PickUdpPort());
    if (local) *local = a;
    return CreateRtp(a, type);
  }

  uint32_t Add(uint32_t id, const TDSNetAddr& src, const TDSNetAddr& mod, const TDSNetAddr& dst, uint32_t prio,
               uint64_t ruleType) {
    TDSCommand c = Cmd(DSCMD_ADD_RTPSWITCH);
    c.RtpId = id;
    c.Priority = prio;
    c.ruleType = ruleType;
    TDSCmdViews v{src, mod, dst, None()};
    return dsCmdAddRtp(inst_, &c, &v);
  }
  uint32_t Del(uint32_t id, const TDSNetAddr& src, const TDSNetAddr& mod, const TDSNetAddr& dst, uint64_t ruleType) {
    TDSCommand c = Cmd(DSCMD_DEL_RTPSWITCH);
    c.RtpId = id;
    c.ruleType = ruleType;
    TDSCmdViews v{src, mod, dst, None()};
    return dsCmdDelRtp(inst_, &c, &v);
  }
  uint32_t DelAll(uint32_t id, const TDSNetAddr& src, uint64_t ruleType) {
    TDSCommand c = Cmd(DSCMD_DEL_ALLRTPSWITCHIN);
    c.RtpId = id;
    c.ruleType = ruleType;
    TDSCmdViews v{src, None(), None(), None()};
    return dsCmdDelAllRtpIn(inst_, &c, &v);
  }
  uint32_t AddSip(uint32_t id, const TDSSipAddr& src, const TDSSipAddr& mod, const TDSSipAddr& dst,
                  uint32_t prio = 0) {
    TDSCommand c = Cmd(DSCMD_ADD_SIPSWITCH);
    c.RtpId = id;
    c.SipSrc = src;
    c.SipMod = mod;
    c.SipDst = dst;
    c.Priority = prio;
    return dsCmdAddSip(inst_, &c, &views_);
  }
  uint32_t DelSip(uint32_t id, const TDSSipAddr& src, const TDSSipAddr& mod, const TDSSipAddr& dst) {
    TDSCommand c = Cmd(DSCMD_DEL_SIPSWITCH);
    c.RtpId = id;
    c.SipSrc = src;
    c.SipMod = mod;
    c.SipDst = dst;
    return dsCmdDelSip(inst_, &c, &views_);
  }

  static TDSNetAddr None() {
    TDSNetAddr e{};
    e.ifindex = -1;
    return e;
  }
  static TDSNetAddr Ep(const std::string& ip, uint16_t port, uint64_t id = 0) {
    TDSNetAddr e = None();
    e.addr = dskit::MakeAddr(ip, port);
    e.id = id;
    return e;
  }
  static TDSNetAddr Ep(const sockaddr_storage& a, uint64_t id = 0) {
    TDSNetAddr e = None();
    e.addr = a;
    e.id = id;
    return e;
  }
  static TDSNetAddr IdEp(uint64_t id) {
    TDSNetAddr e = None();
    e.id = id;
    e.addr = dskit::MakeAddr("0.0.0.0", 0);
    return e;
  }
  static TDSSipAddr SipNone() {
    TDSSipAddr s{};
    s.ifindex = -1;
    return s;
  }
  static TDSSipAddr SipE164(const char* e164, const char* callId) {
    TDSSipAddr s = SipNone();
    s.action = DS_SIP_BY_E164_CALLID;
    std::snprintf(s.e164, sizeof s.e164, "%s", e164);
    std::snprintf(s.callId, sizeof s.callId, "%s", callId);
    return s;
  }
  static TDSSipAddr SipAt(const std::string& ip, uint16_t port, uint16_t action = 0) {
    TDSSipAddr s = SipNone();
    s.action = action;
    s.addr = dskit::MakeAddr(ip, port);
    return s;
  }

  TDSRcvGrp* Grp(uint32_t id) { return dsFindGrp(inst_, id); }
  static std::vector<TDSRule*> Rules(TDSFwList* list) {
    std::vector<TDSRule*> out;
    for (DsList* l = list->rules.next; l != &list->rules; l = l->next)
      out.push_back(DsListEntry<TDSRule, &TDSRule::link>(l));
    return out;
  }

  CSockSwitch* inst_ = nullptr;
  TDSCmdViews views_{None(), None(), None(), None()};

 private:
  std::unique_ptr<dskit::PrintLog> print_;
  int raw4_ = -1;
  int raw6_ = -1;
};

}  // namespace ds_rules_fixture
