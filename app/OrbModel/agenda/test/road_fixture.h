#pragma once
// Test support for the roads of the meeting and scheduling models: the
// whole stack through the adapter owner, the media bridge as a child process
// with the desktop's facade bound to it, the fake RTC server's conference
// with two terminals in the room (192,3 sending from a media peer of its
// own, 192,4 listed only), the fake web API's meeting platform driving that
// room (calls, recordings), and the fake data-conference server. The real
// adapters post what the real models read; the test waits on conditions
// (bounded), never on time.
//
//   class MyRoad : public orbagendaroad::AgendaRoad {};
//   TEST_F(MyRoad, ...) {
//     ASSERT_NO_FATAL_FAILURE(SignIn());
//     MakeMeetingModels();
//     ASSERT_NO_FATAL_FAILURE(JoinMeeting(mtstacktest::kMeetingE164));
//     ...
//   }

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mtstacktest/whole_stack.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/meeting/meetingmodel.h"
#include "webapitest/fake_webapi.h"

namespace orbagendaroad {

using mtstacktest::ApiNote;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

// The room: this terminal's label, and the two others.
inline constexpr uint32_t kRoadMcu = 192;
inline constexpr uint32_t kRoadSelfTer = 2;
inline constexpr uint32_t kRoadMediaTer = 3;   // sends from its own media peer
inline constexpr uint32_t kRoadListedTer = 4;  // listed only
inline constexpr char kRoadMediaTerminal[] = "192,3";
inline constexpr char kRoadListedTerminal[] = "192,4";
// The REST answers' success.
inline constexpr uint32_t kRoadRestOk = 1000;

// The calls of one block, kept in order (blocks run on the models' threads).
template <class Call>
class BlockCalls {
 public:
  void Add(Call call) {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back(std::move(call));
  }
  std::vector<Call> Snapshot() const {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
  }
  size_t Size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_.size();
  }
  bool Has(const std::function<bool(const Call&)>& match) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const Call& c : calls_) {
      if (match(c)) return true;
    }
    return false;
  }

 private:
  mutable std::mutex lock_;
  std::vector<Call> calls_;
};

// (int, int, bool), (int, text, bool), (int, text) and (int, bool) calls.
struct KindFlag {
  int32_t type = 0;
  int32_t kind = 0;
  bool flag = false;
};
struct KindName {
  int32_t kind = 0;
  std::optional<std::string> name;
  bool added = false;
};
struct KindText {
  int32_t kind = 0;
  std::optional<std::string> text;
};
struct StepResult {
  int32_t step = 0;
  bool success = false;
  int64_t error = 0;
};

class AgendaRoad : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The stack's options of the road (the room's two terminals, the
  // data-conference server, the media bridge as a child process).
  static mtstacktest::WholeStackOptions RoadOptions();

  // The modules, the address server's login with the RTC registration, the
  // platform's account token and web API login, and the platform's state
  // the models read (RTC registration, platform login). The meeting
  // platform answers its paths from here on and drives the room. Failures
  // are fatal.
  void SignIn();
  // The data-conference service started and logged in at the fake
  // data-conference server (8032 with success), as the login model does it.
  // Failures are fatal.
  void SignInToDataConference();
  // The meeting model over the facade and the list model linked to it, the
  // blocks of the road recorded.
  void MakeMeetingModels();
  // The list model joins the meeting by number: calling, the conference
  // (2033), the members with both room terminals. Failures are fatal.
  void JoinMeeting(const std::string& e164);
  // The hang-up: the conference ends (2028) and the models clear.
  void LeaveMeeting();

  // Pumps the bus and the main queue until done() holds (bounded).
  bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = kWait);
  // A member of the meeting by its terminal id (null: none).
  orb::MeetingMemberDataPtr Member(uint32_t ter) const;

  // The meeting platform's control: GET (body null) or POST of
  // /__fake/platform/<what>; the answer (null with a test failure).
  Json::Value Platform(const std::string& what, const Json::Value& body = Json::Value());
  // The requests the meeting platform answered on a path (method and path).
  std::vector<webapitest::FakeRequest> PlatformRequests(const std::string& method, const std::string& path);
  // The "params" record of a request the REST service sent (parsed; null
  // when there is none).
  static Json::Value ParamsOf(const webapitest::FakeRequest& request);
  // The label of a received frame's "data" (e.g. {"mcu":192,"mt":4}).
  static bool FrameLabelIs(const Json::Value& frame, uint32_t mcu, uint32_t ter, const char* key = nullptr);

  // The REST answer's error id of a notification (0xFFFFFFFF: none).
  static uint32_t RestErrorOf(const ApiNote& note);

  std::unique_ptr<WholeStack> stack_;
  std::shared_ptr<orb::MeetingModel> meeting_;
  std::shared_ptr<orb::MeetingListModel> list_;

  // What the models told the view.
  BlockCalls<int32_t> states_;
  BlockCalls<KindFlag> detailChanges_;
  BlockCalls<KindName> applies_;
  BlockCalls<KindText> messages_;
  BlockCalls<std::pair<int32_t, bool>> recordStates_;
  BlockCalls<bool> recordInfos_;
  BlockCalls<int64_t> recordErrors_;
  BlockCalls<StepResult> dataMeeting_;
  BlockCalls<bool> microphone_;
  BlockCalls<bool> vmpMembers_;
  BlockCalls<bool> forceBroadcasts_;
};

}  // namespace orbagendaroad
