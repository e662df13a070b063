#include "rmt_fixture.h"

#include <google/protobuf/message.h>

#include "mtapi_factory.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/mtmsg.h"

namespace {
// The fixture whose share the observer serves (one test at a time).
RmtShareTest* g_rmtFixtureCurrent = nullptr;
}  // namespace

RmtShareTest::RmtShareTest() {
  int appType = 1;
  IMtApiIF* obj = nullptr;
  EXPECT_EQ(CreateBaseObject(CLSID_CMtRmtDataShare, &obj, &appType), 0u);
  share_ = static_cast<CMtRmtDataShare*>(static_cast<IMtRmtDataShare*>(static_cast<void*>(obj)));
  if (share_ != nullptr) {
    share_->SetSessionInfo(0, 0x6E0001, 0, 0x830001, nullptr, nullptr, 0);
    share_->SetNotifyCallback(&RmtShareTest::Observer);
  }
  g_rmtFixtureCurrent = this;
}

RmtShareTest::~RmtShareTest() {
  g_rmtFixtureCurrent = nullptr;
  if (share_ != nullptr) {
    (void)share_->Exit();
    EXPECT_EQ(share_->Release(), 0);
  }
}

uint32_t RmtShareTest::Feed(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(std::string(name));
  for (const google::protobuf::Message* b : bodies) msg.AddBody(*b);
  return share_->HandleMsg(&msg, 0, 0);
}

void RmtShareTest::NoCallback() {
  share_->SetNotifyCallback(nullptr);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  errors_ = std::make_unique<mtlogtest::ErrorLogCapture>(::testing::TempDir() + "/rmt_" + info->test_suite_name() +
                                                         "_" + info->name() + ".log");
  EXPECT_TRUE(errors_->started());
  (void)mtLogRegModule("MDL_MTAPI_BS", "mtapi", 0);
}

std::string RmtShareTest::NoCallbackErrors() { return errors_ ? errors_->NewLines("MDL_MTAPI_BS") : std::string(); }

uint32_t RmtShareTest::Observer(uint32_t event, const void* p1, const void* p2, uint32_t len1, uint32_t len2,
                                uint16_t /*session*/) {
  RmtShareTest* t = g_rmtFixtureCurrent;
  if (t == nullptr) return 0;
  RmtEvent e{event, {}, {}, len1, len2};
  if (p1 != nullptr) e.p1.assign(static_cast<const uint8_t*>(p1), static_cast<const uint8_t*>(p1) + len1);
  if (p2 != nullptr) e.p2.assign(static_cast<const uint8_t*>(p2), static_cast<const uint8_t*>(p2) + len2);
  t->events_.push_back(e);
  if (t->onEvent_) t->onEvent_(t->events_.back());
  return t->result_;
}
