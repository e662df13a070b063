#include "mtpbstruct/mtpbstruct.h"

#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/common.h>

namespace {

namespace pb = google::protobuf;

// Imports come before the files that import them.
constexpr const char* kSchemaFiles[] = {
    "message.proto",        "enum1.proto",        "enum.proto",         "structcommon.proto",
    "structbase.proto",     "structconf.proto",   "structcfg.proto",    "structagent.proto",
    "structmp.proto",       "port.proto",         "structim.proto",     "structnet.proto",
    "structcontacts.proto", "structdevice.proto", "structdcs.proto",    "structkeydriver.proto",
    "structrest.proto",     "structrtcui.proto",
};

}  // namespace

const google::protobuf::Message* MtMsgPrototypeByTypeName(std::string_view fullName) {
  if (fullName.empty()) {
    return nullptr;
  }
  const pb::Descriptor* descriptor =
      pb::DescriptorPool::generated_pool()->FindMessageTypeByName(std::string(fullName));
  if (descriptor == nullptr) {
    return nullptr;
  }
  return pb::MessageFactory::generated_factory()->GetPrototype(descriptor);
}

std::unique_ptr<google::protobuf::Message> MtMsgCreateByTypeName(std::string_view fullName) {
  const pb::Message* prototype = MtMsgPrototypeByTypeName(fullName);
  if (prototype == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<pb::Message>(prototype->New());
}

bool MtPbStructCheckRegistration() {
  GOOGLE_PROTOBUF_VERIFY_VERSION;
  static const bool complete = [] {
    for (const char* file : kSchemaFiles) {
      if (pb::DescriptorPool::generated_pool()->FindFileByName(file) == nullptr) {
        return false;
      }
    }
    return true;
  }();
  return complete;
}

std::span<const char* const> MtSchemaFiles() {
  return kSchemaFiles;
}
