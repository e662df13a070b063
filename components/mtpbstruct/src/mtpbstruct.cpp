#include "mtpbstruct/mtpbstruct.h"

#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_map>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/generated_message_reflection.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/common.h>

#include "schema_registration.h"

// The generated sources' descriptor tables (declared so in each
// "<file>.pb.h"; named here to keep those large headers out of this file).
#define MTPB_SCHEMA_TABLE(id) extern const ::google::protobuf::internal::DescriptorTable descriptor_table_##id##_2eproto;
MTPB_SCHEMA_TABLE(message)
MTPB_SCHEMA_TABLE(enum1)
MTPB_SCHEMA_TABLE(enum)
MTPB_SCHEMA_TABLE(structcommon)
MTPB_SCHEMA_TABLE(structbase)
MTPB_SCHEMA_TABLE(structconf)
MTPB_SCHEMA_TABLE(structcfg)
MTPB_SCHEMA_TABLE(structagent)
MTPB_SCHEMA_TABLE(structmp)
MTPB_SCHEMA_TABLE(port)
MTPB_SCHEMA_TABLE(structim)
MTPB_SCHEMA_TABLE(structnet)
MTPB_SCHEMA_TABLE(structcontacts)
MTPB_SCHEMA_TABLE(structdevice)
MTPB_SCHEMA_TABLE(structdcs)
MTPB_SCHEMA_TABLE(structkeydriver)
MTPB_SCHEMA_TABLE(structrest)
MTPB_SCHEMA_TABLE(structrtcui)
#undef MTPB_SCHEMA_TABLE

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

// The same files' descriptor tables, in the same order.
const google::protobuf::internal::DescriptorTable* const kSchemaTables[] = {
    &descriptor_table_message_2eproto,        &descriptor_table_enum1_2eproto,
    &descriptor_table_enum_2eproto,           &descriptor_table_structcommon_2eproto,
    &descriptor_table_structbase_2eproto,     &descriptor_table_structconf_2eproto,
    &descriptor_table_structcfg_2eproto,      &descriptor_table_structagent_2eproto,
    &descriptor_table_structmp_2eproto,       &descriptor_table_port_2eproto,
    &descriptor_table_structim_2eproto,       &descriptor_table_structnet_2eproto,
    &descriptor_table_structcontacts_2eproto, &descriptor_table_structdevice_2eproto,
    &descriptor_table_structdcs_2eproto,      &descriptor_table_structkeydriver_2eproto,
    &descriptor_table_structrest_2eproto,     &descriptor_table_structrtcui_2eproto,
};
static_assert(std::size(kSchemaTables) == std::size(kSchemaFiles));

}  // namespace

namespace mtpbstruct_schema {

std::atomic<bool> g_registered{false};

void RegisterSlow() {
  static std::once_flag once;
  std::call_once(once, [] {
    // AddDescriptorsRunner is what the generated sources ran while loading:
    // it adds the file (and first its imports) to the generated pool's
    // database and to the generated factory, without a lock. Safe here: no
    // schema descriptor exists before this call_once returns (see
    // schema_registration.h), and protobuf's own later call for each file
    // (AssignDescriptors) finds it done.
    for (size_t i = 0; i < std::size(kSchemaTables); ++i) {
      GOOGLE_CHECK(std::string_view(kSchemaTables[i]->filename) == kSchemaFiles[i])
          << "schema table " << i << " is " << kSchemaTables[i]->filename << ", not " << kSchemaFiles[i];
      google::protobuf::internal::AddDescriptorsRunner add(kSchemaTables[i]);
    }
    g_registered.store(true, std::memory_order_release);
  });
}

void AssignDescriptors(const google::protobuf::internal::DescriptorTable* table) {
  EnsureRegistered();
  google::protobuf::internal::AssignDescriptors(table);
}

}  // namespace mtpbstruct_schema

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
      MtSchemaPool()->FindMessageTypeByName(std::string(fullName));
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
      if (MtSchemaPool()->FindFileByName(file) == nullptr) {
        return false;
      }
    }
    return true;
  }();
  return complete;
}

const google::protobuf::DescriptorPool* MtSchemaPool() {
  mtpbstruct_schema::EnsureRegistered();
  return pb::DescriptorPool::generated_pool();
}

void MtSchemaRegister() {
  mtpbstruct_schema::EnsureRegistered();
}

std::span<const char* const> MtSchemaFiles() {
  return kSchemaFiles;
}
