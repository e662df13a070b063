#pragma once
// Steps of the address-book tests: a request from the terminal service's
// place and everything the book sent back for it, in order; books made of
// groups and contacts; the book's state as short texts.
//
//   RecordFixture fx;
//   addrbooktest::InitBook(fx);
//   const auto got = addrbooktest::Ask(fx, ev::Ev_MT_AddrBookAddGroup_Req, {&group});
//   EXPECT_EQ(addrbooktest::Names(got), (std::vector<std::string>{ev::..._Ntf, ev::..._Rsp}));

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "local_roster_handler.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "record_fixture.h"
#include "structcontacts.pb.h"

namespace addrbooktest {

using recordtest::RecordFixture;

// Every address-book message the terminal service's fake holds, oldest
// first (taken); the call records' notices it subscribes are dropped.
using Got = std::vector<mtbustest::Expectation>;

inline constexpr const char* kCallRecordNotices[] = {
    ev::Ev_MT_RecordInit_Fin_Ntf, ev::Ev_MT_RecordInsert_Ntf, ev::Ev_MT_RecordModify_Ntf,
    ev::Ev_MT_RecordDelBySn_Ntf, ev::Ev_MT_RecordClearAll_Ntf,
};

inline Got TakeBookMessages(RecordFixture& fx) {
  fx.Bus().RunUntilIdle();
  Got out;
  while (fx.Svc().Pending() > 0) {
    const std::string name = fx.Svc().PendingNames().front();
    mtbustest::Expectation got = fx.Svc().Prepone(name);
    if (std::find(std::begin(kCallRecordNotices), std::end(kCallRecordNotices), name) == std::end(kCallRecordNotices)) {
      out.push_back(got);
    }
  }
  return out;
}

// Sends the request and returns what the book sent back for it.
inline Got Ask(RecordFixture& fx, std::string_view name,
                               std::initializer_list<const google::protobuf::Message*> bodies = {}) {
  (void)TakeBookMessages(fx);
  fx.Svc().Send(MtMakeMsg(name, bodies));
  return TakeBookMessages(fx);
}

inline std::vector<std::string> Names(const Got& msgs) {
  std::vector<std::string> out;
  for (const auto& m : msgs) out.push_back(m.Msg().GetMsgId());
  return out;
}

// The error of a message's first body (a TMTRecordErrInfo); -1 without one.
inline int Err(const mtbustest::Expectation& msg, uint32_t index = 0) {
  const auto* err = msg.Msg().GetBody<mt::TMTRecordErrInfo>(index);
  return err != nullptr ? static_cast<int>(err->error()) : -1;
}

// The one message of that name among msgs (a failure when not exactly one).
inline mtbustest::Expectation One(const Got& msgs, std::string_view name) {
  const mtbustest::Expectation* found = nullptr;
  size_t n = 0;
  for (const auto& m : msgs) {
    if (m.Msg().GetMsgId() == name) {
      found = &m;
      ++n;
    }
  }
  EXPECT_EQ(n, 1u) << name;
  return found != nullptr ? *found : mtbustest::Expectation();
}

inline mt::TAddrBookGroupInfo Group(const std::string& name, uint32_t parent, uint32_t sn = 0) {
  mt::TAddrBookGroupInfo g;
  g.set_groupsn(sn);
  g.set_groupname(name);
  g.set_parentgroupsn(parent);
  return g;
}

inline mt::TAddrBookRosterInfo Contact(const std::string& name, uint32_t group, const std::string& e164 = "",
                                       uint32_t sn = 0) {
  mt::TAddrBookRosterInfo r;
  r.set_parentgroupsn(group);
  r.set_sn(sn);
  r.set_name(name);
  r.set_e164(e164);
  return r;
}

// Ev_MT_AddrBookInit_Cmd with the name (below the base).
inline void InitBook(RecordFixture& fx, const std::string& name = "LocalRoster.xml") {
  fx.Svc().Send(ev::Ev_MT_AddrBookInit_Cmd, mtpbtest::Str(name));
  (void)TakeBookMessages(fx);
}

// Adds a group and returns its serial number (0 when refused: a failure).
inline uint32_t AddGroup(RecordFixture& fx, const std::string& name, uint32_t parent) {
  const mt::TAddrBookGroupInfo g = Group(name, parent);
  const auto got = Ask(fx, ev::Ev_MT_AddrBookAddGroup_Req, {&g});
  const mtbustest::Expectation rsp = One(got, ev::Ev_MT_AddrBookAddGroup_Rsp);
  if (!rsp.Found()) return 0;
  EXPECT_EQ(Err(rsp), 0) << name;
  const auto* added = rsp.Msg().GetBody<mt::TAddrBookGroupInfo>(1);
  return added != nullptr && Err(rsp) == 0 ? added->groupsn() : 0;
}

// Adds a contact and returns its serial number.
inline uint32_t AddContact(RecordFixture& fx, const mt::TAddrBookRosterInfo& contact) {
  const auto got = Ask(fx, ev::Ev_MT_AddrBookAddRoster_Req, {&contact});
  const mtbustest::Expectation rsp = One(got, ev::Ev_MT_AddrBookAddRoster_Rsp);
  if (!rsp.Found()) return 0;
  EXPECT_EQ(Err(rsp), 0) << contact.name();
  const auto* added = rsp.Msg().GetBody<mt::TAddrBookRosterInfo>(1);
  return added != nullptr ? added->sn() : 0;
}

// "name@parent" of every group (the root group "@99999"), "name@group" of
// every contact, in key order.
inline std::vector<std::string> GroupsOfBook() {
  std::vector<std::string> out;
  for (const auto& [key, g] : RecordFixture::Roster().m_mapGroup) {
    out.push_back(g.groupname() + "@" + std::to_string(g.parentgroupsn()));
  }
  return out;
}

inline std::vector<std::string> ContactsOfBook() {
  std::vector<std::string> out;
  for (const auto& [key, r] : RecordFixture::Roster().m_mapRoster) {
    out.push_back(r.name() + "@" + std::to_string(r.parentgroupsn()));
  }
  return out;
}

// Entries added by requests are keyed by their random serial numbers:
// compare them as sets.
inline std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// A book file with the given groups and contacts as the printer writes it
// (the tests' way to a book too large to build by requests).
inline std::string BookFile(const std::vector<mt::TAddrBookGroupInfo>& groups,
                            const std::vector<mt::TAddrBookRosterInfo>& contacts) {
  TAddrBookFileImage image;
  for (const auto& g : groups) {
    TAddrBookGroupEntry e{};
    e.groupsn = g.groupsn();
    (void)g.groupname().copy(e.groupname, sizeof e.groupname - 1);
    e.parentgroupsn = g.parentgroupsn();
    e.grouplevel = g.grouplevel();
    image.vecGroup.push_back(e);
  }
  for (const auto& r : contacts) {
    TAddrBookRosterEntry e{};
    e.parentgroupsn = r.parentgroupsn();
    e.sn = r.sn();
    (void)r.name().copy(e.name, sizeof e.name - 1);
    (void)r.e164().copy(e.e164, sizeof e.e164 - 1);
    (void)r.ip().copy(e.ip, sizeof e.ip - 1);
    (void)r.tele().copy(e.tele, sizeof e.tele - 1);
    (void)r.h323id().copy(e.h323id, sizeof e.h323id - 1);
    (void)r.describe().copy(e.describe, sizeof e.describe - 1);
    e.rate = r.rate();
    image.vecRoster.push_back(e);
  }
  return BuildLocalRosterXml(image);
}

inline mt::TAddrBookGroupInfo RootGroup() {
  mt::TAddrBookGroupInfo g = Group("", CMtLocalRosterHandler::kRootGroupParent, 0);
  g.set_grouplevel(0);
  return g;
}

}  // namespace addrbooktest
