// What the roads through the client API share: the text fields of the API's
// structs, and a component started through the service control's entry
// function, as the desktop starts them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "mtapi/mtapi_features.h"
#include "mtstacktest/whole_stack.h"

namespace mtstacktest {

// The start result of a component (a flag, then its keep-alive record).
inline constexpr uint32_t kEvSrvStartResult = 1175;

// A text field of an API struct, up to its NUL.
template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

// The alias a start result names (its keep-alive record, second payload).
inline std::string StartedAlias(const ApiEvent& e) {
  TSrvKeepLiveInfo_Api info{};
  return e.Second(&info) ? Text(info.achSysalias) : std::string();
}

// Starts a component through the service control's entry function and
// waits for its start result: true when it came, with success, naming it,
// laid out as the observer receives it.
inline bool StartComponent(WholeStack& stack, const char* alias) {
  if (ZrtMt_SrvStartCmd(alias, kApiSession) != 0) {
    ADD_FAILURE() << "the start of " << alias << " was not posted";
    return false;
  }
  const std::optional<ApiEvent> started =
      stack.AwaitEvent(kEvSrvStartResult, [&](const ApiEvent& e) { return StartedAlias(e) == alias; });
  if (!started) {
    ADD_FAILURE() << "no start result of " << alias;
    return false;
  }
  uint32_t ok = 0;
  EXPECT_TRUE(started->First(&ok)) << alias;
  EXPECT_EQ(ok, 1u) << alias;
  EXPECT_EQ(started->len1, sizeof(uint32_t));
  EXPECT_EQ(started->len2, sizeof(TSrvKeepLiveInfo_Api));
  EXPECT_EQ(started->session, kApiSession);
  return ok == 1;
}

}  // namespace mtstacktest
