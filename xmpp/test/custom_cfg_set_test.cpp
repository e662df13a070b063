// A custom configuration item set through the flat API is in the client's
// copy when the call returns: a read right after it (the screened rooms are
// read, changed and written back one room at a time) sees the new value even
// while the client's application has not yet handled the request, and the
// application's later handling only sends the items to the server.

#include "fileshare/innerTypes.h"
#include "jingle_fixture.h"
#include "zur/step.h"

namespace {

using namespace jingletest;

// The client's application holds every message at its gate while this
// lives (stepping on, nobody steps); released at its end.
struct CustomCfgSetHold {
  CustomCfgSetHold() { ZurStepEnable(true); }
  ~CustomCfgSetHold() { ZurStepEnable(false); }
};

TCustomConfigItem CustomCfgSetItem(const char* key, const char* value) {
  TCustomConfigItem item = {};
  CopyXmppText(key, item.szKey, sizeof item.szKey);
  CopyXmppText(value, item.szValue, sizeof item.szValue);
  return item;
}

std::string CustomCfgSetRead(void* handle, const char* key) {
  TCustomConfigItem item = CustomCfgSetItem(key, "");
  if (LibJingleEx::GetCustomCfg(handle, &item) != 0) return "<unreadable>";
  item.szValue[sizeof item.szValue - 1] = '\0';
  return item.szValue;
}

class CustomCfgSetTest : public JingleTest {};

TEST_F(CustomCfgSetTest, EachSetIsReadBackAtOnceAndTheApplicationOnlySendsIt) {
  SignIn();
  {
    JAutoLock lock;
    g_cJingleData.m_bCustomCfgAvailable = 1;
  }
  {
    CustomCfgSetHold hold;
    // A read, change and write twice over, as two rooms screened in a row.
    const TCustomConfigItem first = CustomCfgSetItem("Rooms", "a@conf.localhost");
    ASSERT_EQ(LibJingleEx::SetCustomCfg(handle_, &first, 1), 0u);
    const std::string read = CustomCfgSetRead(handle_, "rooms");
    EXPECT_EQ(read, "a@conf.localhost");
    const TCustomConfigItem second = CustomCfgSetItem("Rooms", (read + " b@conf.localhost").c_str());
    ASSERT_EQ(LibJingleEx::SetCustomCfg(handle_, &second, 1), 0u);
    EXPECT_EQ(CustomCfgSetRead(handle_, "rooms"), "a@conf.localhost b@conf.localhost");
    EXPECT_EQ(Stage::Get().forwarded.Count(IsForward(EV_JINGLE_XMPP_SETCUSTOMCFG_CMD)), 0u);
  }
  // Released: both requests go to the worker, in order, and the copy keeps
  // the last value (the first request does not put its value back).
  ASSERT_TRUE(Stage::Get().forwarded.WaitCount(IsForward(EV_JINGLE_XMPP_SETCUSTOMCFG_CMD), 2));
  Settle();
  Forwarded f;
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_SETCUSTOMCFG_CMD), &f));
  EXPECT_EQ(TextAt(f.Bytes(), 32, 4096), "a@conf.localhost");
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_SETCUSTOMCFG_CMD), &f));
  EXPECT_EQ(TextAt(f.Bytes(), 32, 4096), "a@conf.localhost b@conf.localhost");
  EXPECT_EQ(CustomCfgSetRead(handle_, "rooms"), "a@conf.localhost b@conf.localhost");
}

TEST_F(CustomCfgSetTest, ASetBeforeTheServersConfigurationChangesNothing) {
  SignIn();
  const TCustomConfigItem item = CustomCfgSetItem("Rooms", "a@conf.localhost");
  EXPECT_EQ(LibJingleEx::SetCustomCfg(handle_, &item, 1), static_cast<uint32_t>(JINGLE_ERR_NO_CUSTOM_CONFIG));
  Settle();
  EXPECT_EQ(Stage::Get().forwarded.Count(IsForward(EV_JINGLE_XMPP_SETCUSTOMCFG_CMD)), 0u);
  JAutoLock lock;
  EXPECT_STREQ(g_cJingleData.m_pCustomCfg->Get("rooms"), "");
}

}  // namespace
