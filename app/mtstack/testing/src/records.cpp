// The small record steps of the whole-stack tests (see records.h).

#include "mtstacktest/records.h"

#include <algorithm>
#include <cctype>

#include "mtdsc/mtdsc.h"
#include "mtmsg/describe_record.h"
#include "mtutils/mtcrypto.h"
#include "structbase.pb.h"

namespace mtstacktest {

// The store's call returns 0 on success; any other code becomes false.
bool Stored(const std::string& key, google::protobuf::MessageLite* record) { return mtDscGetData(key, record) == 0; }

bool RtcRegistered() {
  mt::TBOOL32 registered;
  // Short-circuiting means the value counts only after a successful read, so an unreadable key
  // gives false.
  return Stored("emMt_Rt_IsRtcRigisted", &registered) && registered.value();
}

std::string OneLine(const google::protobuf::Message& record) { return DescribeRecord(record, {.single_line = true}); }

std::string Md5Hex(const std::string& text) {
  // 32 digits plus the terminating zero; zero-filled, so it reads as an empty string if nothing
  // gets written.
  char hex[33] = {};
  (void)mtMd5HexStr(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), hex);
  return hex;
}

std::string Upper(std::string text) {
  // Taking unsigned char keeps bytes above 0x7F from reaching toupper as negative values, which is
  // undefined.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

}  // namespace mtstacktest
