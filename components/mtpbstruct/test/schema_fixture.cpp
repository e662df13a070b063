#include "schema_fixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mtpbtest {

namespace pb = google::protobuf;

const pb::FileDescriptorSet& SchemaSources() {
  static const pb::FileDescriptorSet set = [] {
    std::ifstream in(MTPB_DESCRIPTOR_SET, std::ios::binary);
    if (!in) {
      throw std::runtime_error("cannot open " MTPB_DESCRIPTOR_SET);
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    pb::FileDescriptorSet parsed;
    if (!parsed.ParseFromString(bytes.str())) {
      throw std::runtime_error("cannot parse " MTPB_DESCRIPTOR_SET);
    }
    return parsed;
  }();
  return set;
}

}  // namespace mtpbtest
