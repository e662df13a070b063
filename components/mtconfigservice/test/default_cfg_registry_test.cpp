// The registry as the program finds it after load: every default object
// registered in its fixed order, no default record built yet. Nothing in this
// program builds the defaults.

#include <cxxabi.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "default_cfg.h"
#include "default_cfg_cases.h"
#include "structbase.pb.h"

namespace {

// The class name of an object without its namespaces.
std::string ClassName(const CDefaultCfgFunc& func) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(func).name(), nullptr, nullptr, &status),
                                              &std::free);
  std::string text = (status == 0 && name != nullptr) ? name.get() : typeid(func).name();
  const size_t colon = text.rfind("::");
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

TEST(DefaultRegistration, EveryObjectRegisteredOnceInTableOrder) {
  std::vector<std::string> expected;
  for (const default_cases::Case& c : default_cases::kCases) {
    // One object stores both serial lists, the monitor list first.
    if (std::string(c.key) == "emHD_Cfg_SerialMonitorList") continue;
    expected.push_back(std::string("CCfg") + c.key);
  }
  ASSERT_EQ(expected.size(), 227u);

  const std::vector<CDefaultCfgFunc*>& funcs = CDefaultCfgMgr::GetInstance()->Funcs();
  std::vector<std::string> names;
  for (const CDefaultCfgFunc* func : funcs) names.push_back(ClassName(*func));
  EXPECT_EQ(names, expected);
  EXPECT_EQ(names.front(), "CCfgemMt_Cfg_IPQoS");
  EXPECT_EQ(names.back(), "CCfgemMt_Cfg_RtcCallid");

  // Registering again (the start-up path calls it) adds nothing.
  EXPECT_TRUE(RegisterDefaultCfgObjects());
  EXPECT_EQ(CDefaultCfgMgr::GetInstance()->Funcs().size(), 227u);
}

TEST(DefaultRegistration, NullObjectIsNotRegistered) {
  const size_t before = CDefaultCfgMgr::GetInstance()->Funcs().size();
  EXPECT_EQ(CDefaultCfgMgr::RegisterFunc(nullptr), nullptr);
  EXPECT_EQ(CDefaultCfgMgr::GetInstance()->Funcs().size(), before);
}

TEST(DefaultRegistration, NothingIsFoundBeforeTheDefaultsAreBuilt) {
  ASSERT_FALSE(CDefaultCfgMgr::IsLoaded());
  EXPECT_EQ(CDefaultCfgMgr::GetInstance()->Size(), 0u);
  for (const default_cases::Case& c : default_cases::kCases) {
    SCOPED_TRACE(c.key);
    google::protobuf::Message* out = nullptr;
    EXPECT_FALSE(CDefaultCfgMgr::NewDefaultCfg(c.key, out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CDefaultCfgMgr::FindDefaultCfg(c.key), nullptr);
  }
  mt::TU32 mtu;
  EXPECT_FALSE(CDefaultCfgMgr::GetDefaultCfg("emMt_Cfg_MTU", &mtu));
  EXPECT_FALSE(mtu.has_value());
}

}  // namespace
