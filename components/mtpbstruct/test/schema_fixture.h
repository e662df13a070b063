// Helpers shared by the schema tests: protoc's view of the schema sources and
// a filler that sets every field of a record by reflection.
#pragma once

#include <string>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>

namespace mtpbtest {

// The FileDescriptorSet that protoc wrote for every file in proto/ at build
// time (independent of the code linked into this test).
const google::protobuf::FileDescriptorSet& SchemaSources();

// Sets every field of `record` to a value that differs from its default:
// scalars from the field number and `seed`, enumerations to their last
// declared value, two entries in each repeated field, and nested records
// filled the same way down to `depth` levels.
void FillRecord(google::protobuf::Message& record, int seed = 1, int depth = 3);

}  // namespace mtpbtest
