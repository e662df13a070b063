#pragma once
// Sets every field of a record by reflection, for tests that need a record
// whose every field travels (round trips, stores, copies).

namespace google::protobuf {
class Message;
}

namespace mtpbtest {

// Sets every field of `record` to a value that differs from its default:
// scalars from the field number and `seed`, enumerations to their last
// declared value, two entries in each repeated field, and nested records
// filled the same way down to `depth` levels.
void FillRecord(google::protobuf::Message& record, int seed = 1, int depth = 3);

}  // namespace mtpbtest
