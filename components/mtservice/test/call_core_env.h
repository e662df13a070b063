#pragma once
// Test support for call control's object and capability tests: a call
// control object without a service, records from their text form, record
// comparison with a readable failure, capability documents in the
// configuration directory.

#include <sys/stat.h>

#include <fstream>
#include <string>

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "conf/mtcall.h"
#include "conf/mtcapfile.h"
#include "mtmsg/describe_record.h"
#include "mtdsc/mtdsc.h"
#include "mtxml/xml_doc.h"
#include "structcfg.pb.h"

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

// The automatic call setting (emMt_Cfg_AutoCall, enabled) and, when given,
// the preferred protocol (emMt_Cfg_CallProtocol) in the data store.
inline void SetAutoCall(const std::string& name, uint32_t rate, const char* protocolText = nullptr) {
  mt::TMTAutoCall autoCall;
  autoCall.set_enable(true);
  autoCall.set_called_ter_name(name);
  if (rate != 0) autoCall.set_callrate(rate);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_AutoCall", &autoCall), 0);
  if (protocolText == nullptr) return;
  mt::TMTCallerProtocol protocol;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(protocolText, &protocol));
  ASSERT_EQ(mtDscSetData("emMt_Cfg_CallProtocol", &protocol), 0);
}

template <class T>
T Rec(const std::string& text) {
  T record;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &record)) << text;
  return record;
}

// gtest assertion: the two records are equal (both printed when not).
inline ::testing::AssertionResult SameRecord(const google::protobuf::Message& have,
                                             const google::protobuf::Message& want) {
  if (google::protobuf::util::MessageDifferencer::Equals(have, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\n have: " << DescribeRecord(have, {.single_line = true, .cut_over = 0})
                                       << "\n want: " << DescribeRecord(want, {.single_line = true, .cut_over = 0});
}
template <class T>
::testing::AssertionResult SameRecord(const T& have, const std::string& wantText) {
  return SameRecord(have, Rec<T>(wantText));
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
