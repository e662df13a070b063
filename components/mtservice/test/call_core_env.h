#pragma once
// Test support for call control's object and capability tests: a call
// control object without a service, record comparison with a readable
// failure, capability documents in the configuration directory.

#include <sys/stat.h>

#include <fstream>
#include <string>

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "conf/mtcall.h"
#include "conf/mtcapfile.h"
#include "mtmsg/describe_record.h"
#include "mtxml/xml_doc.h"
#include "service_test_util.h"

namespace callcoretest {

// A call control object of its own (no service instance, no timers),
// deleted at the end of the scope. Not for tests that run the service: the
// service's object is the same singleton.
class CallObject {
 public:
  CallObject() : call_(CMtCall::GetInstance(nullptr)) {}
  ~CallObject() { CMtCall::DestroyInstance(); }
  CallObject(const CallObject&) = delete;
  CallObject& operator=(const CallObject&) = delete;
  CMtCall* operator->() const { return call_; }
  CMtCall& operator*() const { return *call_; }

 private:
  CMtCall* call_;
};

// gtest assertion: the two records are equal (both printed when not).
inline ::testing::AssertionResult SameRecord(const google::protobuf::Message& have,
                                             const google::protobuf::Message& want) {
  if (google::protobuf::util::MessageDifferencer::Equals(have, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\n have: " << DescribeRecord(have, {.single_line = true, .cut_over = 0})
                                       << "\n want: " << DescribeRecord(want, {.single_line = true, .cut_over = 0});
}
template <class T>
::testing::AssertionResult SameRecord(const T& have, const std::string& wantText) {
  return SameRecord(have, svctest::FromText<T>(wantText));
}

// Parses a document text into the call's records; false when the text is
// no XML document.
inline bool ParseDoc(CMtCall& call, const std::string& text) {
  CXmlDoc doc;
  if (!doc.Parse(text.c_str())) return false;
  return ParseCallCap(call, doc);
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace callcoretest
