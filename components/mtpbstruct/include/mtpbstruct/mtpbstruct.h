// Creation of schema records by their full type name, and the check that the
// schema is registered in this process.
//
// The schema files (package `mt`, file port.proto in package `mt.port`) are
// not registered while the program loads but on first need: the first use
// of a record's descriptor or reflection, or the first lookup by name through
// MtSchemaPool() (and the helpers below, which use it), registers every
// schema file in protobuf's generated pool, once per process. Until then
// DescriptorPool::generated_pool() does not know them by name: look types
// and files of the schema up in MtSchemaPool(), never in the generated pool
// directly (that would also race with a registration under way on another
// thread). A record's full type name is its package, a point and its name:
// "mt.TU32", "mt.port.TPort". The generated classes are in "<file>.pb.h".
#pragma once

#include <memory>
#include <span>
#include <string_view>

namespace google::protobuf {
class DescriptorPool;
class Message;
}  // namespace google::protobuf

// Protobuf's generated pool, with every schema file registered in it (done
// by the first call; thread-safe). Every lookup by name of the schema's
// files, records and enumerations goes through it; so does a
// DynamicMessageFactory or a TypeResolver over the generated pool.
const google::protobuf::DescriptorPool* MtSchemaPool();

// Registers every schema file now (once per process; thread-safe). For a
// program that wants the cost (about 2 ms) paid early, off its critical
// path; never needed for correctness.
void MtSchemaRegister();

// A new, empty record of the type with the given full name, owned by the
// caller; null when no schema file registers that name.
std::unique_ptr<google::protobuf::Message> MtMsgCreateByTypeName(std::string_view fullName);

// The shared, read-only default instance of the named record type; null when
// the name is not registered. Never delete it.
const google::protobuf::Message* MtMsgPrototypeByTypeName(std::string_view fullName);

// Checks once per process that the protobuf library in use is the one the
// schema was generated against and that every schema file is in the
// generated pool (registering the schema: MtSchemaPool()). Returns true when
// both hold; a version mismatch stops the program (the library's own fatal
// check).
bool MtPbStructCheckRegistration();

// The names of the schema files ("message.proto", ...), in the order in which
// they are registered (imports first).
std::span<const char* const> MtSchemaFiles();
