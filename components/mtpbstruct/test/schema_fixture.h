// Helpers shared by the schema tests: protoc's view of the schema sources
// (and the record filler of mtpbtest).
#pragma once

#include <string>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>

#include "mtpbtest/fill_record.h"

namespace mtpbtest {

// The FileDescriptorSet that protoc wrote for every file in proto/ at build
// time (independent of the code linked into this test).
const google::protobuf::FileDescriptorSet& SchemaSources();

}  // namespace mtpbtest
