#include "mtpbstruct/mtpbstruct.h"

#include <functional>
#include <string>
#include <unordered_map>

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

namespace mtpbstruct_cpp {

// The pool lookup builds a std::string of the name and the factory takes its
// lock for every record made by name, and every body received is made by
// name. The schema's prototypes live as long as the process, so each thread
// keeps the ones it has asked for by their name: a repeated name costs one
// hash lookup without a lock or an allocation. Unknown names are not kept
// (each asks the pool again).
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};

using PrototypeCache = std::unordered_map<std::string, const pb::Message*, NameHash, std::equal_to<>>;

const pb::Message* PrototypeFromPool(std::string_view fullName) {
  const pb::Descriptor* descriptor =
      pb::DescriptorPool::generated_pool()->FindMessageTypeByName(std::string(fullName));
  if (descriptor == nullptr) {
    return nullptr;
  }
  return pb::MessageFactory::generated_factory()->GetPrototype(descriptor);
}

}  // namespace mtpbstruct_cpp

const google::protobuf::Message* MtMsgPrototypeByTypeName(std::string_view fullName) {
  if (fullName.empty()) {
    return nullptr;
  }
  thread_local mtpbstruct_cpp::PrototypeCache cache;
  if (auto it = cache.find(fullName); it != cache.end()) {
    return it->second;
  }
  const pb::Message* prototype = mtpbstruct_cpp::PrototypeFromPool(fullName);
  if (prototype != nullptr) {
    cache.emplace(std::string(fullName), prototype);
  }
  return prototype;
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
