#pragma once
// The steps that start a share, for the sharing tests' fixtures on the
// meeting model (the offscreen ones and those on Xvfb): the sharing meeting
// "Weekly" (7000), its members, the conference's report of this terminal's
// content stream (2040) and the share as the user starts it (the share
// button, the prompt's "共享", the conference's yes). Light on purpose: the
// X11 program has no offscreen fixtures.
//
//   void SharingReport(bool sending) { Feed(2040, sharingsteps::SendingStatus(sending)); drain(); }
//   void StartSharing() {
//     ASSERT_NO_FATAL_FAILURE(sharingsteps::StartShare(*view, *model, [this] { drain(); },
//                                                      [this](bool s) { SharingReport(s); }));
//   }

#include <gtest/gtest.h>

#include <QPushButton>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "mtapi/apistruct_structconf.h"
#include "orb/meeting/meetingmodel.h"

namespace orbuitest::sharingsteps {

// The meeting's detail: "Weekly" (7000), this terminal its speaker, the
// content stream's mode 1.
template <class Model>
void SetSharingMeeting(Model& model) {
  auto detail = model.meetingDetailData();
  detail->setE164(std::string("7000"));
  detail->setName(std::string("Weekly"));
  detail->setIsSpeaker(true);
  detail->setAssistantStreamMode(1);
}

// n members "member 0".. (terminals 2.. on MCU 1) in place of the model's.
template <class Model>
void SetSharingMembers(Model& model, int n) {
  std::lock_guard<std::mutex> guard(model.meetingMemberCondition_);
  model.meetingMemberArray_.clear();
  for (int i = 0; i < n; ++i) {
    auto m = std::make_shared<orb::MeetingMemberData>();
    m->setMcuId(1);
    m->setTerminalId(static_cast<uint32_t>(2 + i));
    m->setName("member " + std::to_string(i));
    model.meetingMemberArray_.push_back(m);
  }
}

// The body of the conference's report (2040): this terminal's content
// stream goes out or not.
inline TMtAssVidStatusList_Api SendingStatus(bool sending) {
  TMtAssVidStatusList_Api list;
  std::memset(&list, 0, sizeof list);
  list.byAssVidStatusNum = 1;
  list.atAssVidStatus[0].emChanState = sending ? 1 : 0;
  return list;
}

// The share button, the prompt's confirm and the conference's yes: pump()
// runs the queues after each press, report(true) feeds the report.
template <class Model, class Pump, class Report>
void StartShare(orbui::MeetingViewController& view, Model& model, Pump pump, Report report) {
  view.meetingTabBarViewController(view.meetingTabbarViewController, 0, orbui::kTabBarTagShare);
  pump();
  ASSERT_FALSE(view.confirmShareScreenAlertView->isHidden());
  view.confirmShareScreenButton->click();
  pump();
  report(true);
  ASSERT_TRUE(model.meetingDetailData()->isSharing());
}

}  // namespace orbuitest::sharingsteps
