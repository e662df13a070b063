// Creation of schema records by their full type name, and the check that the
// schema is registered in this process.
//
// Every schema file (package `mt`, file port.proto in package `mt.port`)
// registers its records and enumerations while the program loads. A record's
// full type name is its package, a point and its name: "mt.TU32",
// "mt.port.TPort". The generated classes are in "<file>.pb.h".
#pragma once

#include <memory>
#include <span>
#include <string_view>

namespace google::protobuf {
class Message;
}

// A new, empty record of the type with the given full name, owned by the
// caller; null when no schema file registers that name.
std::unique_ptr<google::protobuf::Message> MtMsgCreateByTypeName(std::string_view fullName);

// The shared, read-only default instance of the named record type; null when
// the name is not registered. Never delete it.
const google::protobuf::Message* MtMsgPrototypeByTypeName(std::string_view fullName);

// Checks once per process that the protobuf library in use is the one the
// schema was generated against and that every schema file is in the
// generated pool. Returns true when both hold; a version mismatch stops the
// program (the library's own fatal check), as it would at load.
bool MtPbStructCheckRegistration();

// The names of the schema files ("message.proto", ...), in the order in which
// they register (imports first).
std::span<const char* const> MtSchemaFiles();
