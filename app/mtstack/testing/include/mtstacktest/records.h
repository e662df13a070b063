#pragma once
// Test support: the small record steps of the whole-stack tests: a body of a
// message that arrived, the data store's record of a key, a record as one
// line of text, the forms of a secret a log search looks for.
//
//   const auto* code = mtstacktest::Body<mt::TMtApsLoginErrcode>(got, 0);
//   mt::TU16 total;
//   EXPECT_TRUE(mtstacktest::Stored("emMt_Rt_TotalSndBitrate", &total)) << mtstacktest::OneLine(total);
//   EXPECT_TRUE(mtstacktest::Stored<mt::TBOOL32>("emMt_Rt_IsRtcRigisted").value());

#include <cstdint>
#include <string>

#include "mtbustest/bus_harness.h"

namespace google::protobuf {
class Message;
class MessageLite;
}  // namespace google::protobuf

namespace mtstacktest {

// Body `index` of a message that arrived, as T; null when none arrived or the
// body is not there.
template <class T>
const T* Body(const mtbustest::Expectation& got, uint32_t index) {
  return got.Found() ? got.Msg().GetBody<T>(index) : nullptr;
}

// The data store's record of `key` in *record; false when it cannot be read.
bool Stored(const std::string& key, google::protobuf::MessageLite* record);

// The data store's record of `key`; an empty record when it cannot be read.
template <class T>
T Stored(const std::string& key) {
  T record;
  if (!Stored(key, &record)) record.Clear();
  return record;
}

// True when the data store holds the RTC registration as done
// ("emMt_Rt_IsRtcRigisted" readable and true).
bool RtcRegistered();

// A record as one line of text (secret fields masked).
std::string OneLine(const google::protobuf::Message& record);

// The forms a secret may take in a log: its MD5 as 32 hex digits (lower
// case), a text in upper case.
std::string Md5Hex(const std::string& text);
std::string Upper(std::string text);

}  // namespace mtstacktest
