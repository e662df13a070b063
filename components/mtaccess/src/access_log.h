#pragma once
// Log module of the access gateway and the one-line text form of records
// for its log lines.

#include <string>

namespace google::protobuf {
class Message;
}

inline constexpr const char* kMdlAccess = "MDL_MTACCESS";
inline constexpr const char* kMdlService = "MDL_MTSERVICE";

// The record in protobuf text form on one line (DescribeRecord: secret
// fields masked, strings and bytes longer than 256 bytes cut).
std::string AccessRecordText(const google::protobuf::Message& record);
