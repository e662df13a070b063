// The small record steps of the whole-stack tests (see records.h).

#include "mtstacktest/records.h"

#include "mtdsc/mtdsc.h"
#include "mtmsg/describe_record.h"
#include "structbase.pb.h"

namespace mtstacktest {

bool Stored(const std::string& key, google::protobuf::MessageLite* record) { return mtDscGetData(key, record) == 0; }

bool RtcRegistered() {
  mt::TBOOL32 registered;
  return Stored("emMt_Rt_IsRtcRigisted", &registered) && registered.value();
}

std::string OneLine(const google::protobuf::Message& record) { return DescribeRecord(record, {.single_line = true}); }

}  // namespace mtstacktest
