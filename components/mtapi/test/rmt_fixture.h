#pragma once
// Tests of the remote data share: the real object as the factory makes it
// (NewMtRmtDataShare, Init, QueryInterface), fed real CMtMsg messages with
// real schema records; the observer keeps a copy of every event it gets.
//
//   TEST_F(RmtShareTest, Mtu) {
//     mt::TU32 v; v.set_value(1500);
//     EXPECT_EQ(Feed(ev::Ev_MT_BLL_SetMTUCfg_Ntf, {&v}), 0u);  // the observer's result
//     EXPECT_EQ(events()[0].event, 1061u);
//     EXPECT_EQ(Payload<uint32_t>(), 1500u);
//     EXPECT_EQ(share()->GetMTUCfg(), 1500u);
//   }

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mtrmtdatashare.h"

namespace google::protobuf {
class Message;
}
namespace mtlogtest {
class ErrorLogCapture;
}

class RmtShareTest : public ::testing::Test {
 public:
  struct RmtEvent {
    uint32_t event;
    std::vector<uint8_t> p1, p2;
    uint32_t len1, len2;
  };

 protected:
  RmtShareTest();
  ~RmtShareTest() override;

  CMtRmtDataShare* share() { return share_; }
  // A message of the name with copies of the bodies, handed to the share
  // (HandleMsg's result).
  uint32_t Feed(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies = {});
  const std::vector<RmtEvent>& events() const { return events_; }
  void ClearEvents() { events_.clear(); }
  // Event i's first payload as T; fails the test when its length is not
  // sizeof(T) (and gives a zeroed T).
  template <class T>
  T Payload(size_t i = 0) {
    T out;
    std::memset(static_cast<void*>(&out), 0, sizeof out);
    if (i >= events_.size()) {
      ADD_FAILURE() << "no event " << i << " (" << events_.size() << " events)";
      return out;
    }
    const RmtEvent& e = events_[i];
    if (e.len1 != sizeof(T) || e.p1.size() != sizeof(T)) {
      ADD_FAILURE() << "event " << e.event << ": payload of " << e.len1 << " bytes, not " << sizeof(T);
      return out;
    }
    std::memcpy(static_cast<void*>(&out), e.p1.data(), sizeof out);
    return out;
  }
  // Runs inside the observer call, after the event is recorded.
  void OnEvent(std::function<void(const RmtEvent&)> fn) { onEvent_ = std::move(fn); }
  // Takes the observer away (a post then fails and logs its ERROR line,
  // which goes to a capture: NoCallbackErrors()).
  void NoCallback();
  // The ERROR lines of the module "MDL_MTAPI_BS" since NoCallback() or the
  // last call.
  std::string NoCallbackErrors();
  // The observer's result for every event.
  void SetObserverResult(uint32_t r) { result_ = r; }

 private:
  static uint32_t Observer(uint32_t event, const void* p1, const void* p2, uint32_t len1, uint32_t len2,
                           uint16_t session);
  CMtRmtDataShare* share_ = nullptr;
  std::vector<RmtEvent> events_;
  std::function<void(const RmtEvent&)> onEvent_;
  uint32_t result_ = 0;
  std::unique_ptr<mtlogtest::ErrorLogCapture> errors_;
};
