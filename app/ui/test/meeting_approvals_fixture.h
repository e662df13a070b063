#pragma once
// The approval tests' meeting on the real meeting model and window: this
// terminal the chair of "7000" (register protocol 2), Bob, Carol and Dave
// (terminals 2, 3 and 4 on MCU 1, numbers 2002..2004) and any more members
// a test names, the set-up's delayed steps done and the calls and posts so
// far cleared; the requests fed by number as the conference sends them.
//
//   class PanelApproveTest : public orbuitest::MeetingApprovalsFixture {
//    protected:
//     void SetUp() override { SetUpApprovals({{5, "Eve"}}); }
//   };

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "meeting_window_fixture.h"
#include "meetingpanels/meetingpanel.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"

namespace orbuitest {

namespace approvals_steps {

template <size_t N>
void ApprovalsStepsSetText(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The cooperation request's body: an online member of "7000".
inline TDCSUserInfo_Api CooperationRequester(const std::string& e164, const std::string& name) {
  TDCSUserInfo_Api u;
  std::memset(&u, 0, sizeof u);
  ApprovalsStepsSetText(u.achConfe164, "7000");
  ApprovalsStepsSetText(u.tUserinfo.achE164, e164);
  ApprovalsStepsSetText(u.tUserinfo.achName, name);
  u.tUserinfo.emMttype = 1;
  u.tUserinfo.bOnline = 1;
  return u;
}

}  // namespace approvals_steps

class MeetingApprovalsFixture : public MeetingWindowFixture {
 protected:
  void SetUp() override { SetUpApprovals({}); }
  void TearDown() override { TearDownMeetingPage(); }

  // The chair's meeting open with Bob, Carol, Dave and these more members
  // (terminal on MCU 1, name; the number is "200" and the terminal).
  void SetUpApprovals(const std::vector<std::pair<uint32_t, std::string>>& more) {
    SetUpMeetingPageOn(2);
    if (HasFatalFailure()) return;
    model->meetingDetailData()->setIsManager(true);
    model->meetingDetailData()->setE164(std::string("7000"));
    MeetingWindowFixture::OpenMeeting();
    if (HasFatalFailure()) return;
    RoomInformation();
    AddMember(1, 2, "2002", "Bob");
    AddMember(1, 3, "2003", "Carol");
    AddMember(1, 4, "2004", "Dave");
    for (const auto& [ter, name] : more) AddMember(1, ter, "200" + std::to_string(ter), name);
    // The set-up's delayed steps are done.
    advance(500);
    ClearPosted();
  }
  void AddMember(uint32_t mcu, uint32_t ter, const std::string& e164, const std::string& name) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    m->setMcuId(mcu);
    m->setTerminalId(ter);
    m->setE164(e164);
    m->setName(name);
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_.push_back(m);
  }
  // The requests of terminal (1, ter) to speak and for the chair, and of a
  // user to cooperate.
  void AskToSpeak(uint32_t ter) {
    Feed(2069, TMtId_Api{1, ter});
    drain();
  }
  void AskForTheChair(uint32_t ter) {
    Feed(2080, TMtId_Api{1, ter});
    drain();
  }
  void AskToCooperate(const std::string& e164, const std::string& name) {
    Feed(8061, approvals_steps::CooperationRequester(e164, name));
    drain();
  }
};

}  // namespace orbuitest
