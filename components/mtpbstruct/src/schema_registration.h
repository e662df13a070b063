// Registration of the schema on first need. Included by the generated
// sources only (cmake/lazy_registration.cmake puts it there).
//
// Protobuf's generated sources register their file's descriptor while the
// program loads. The schema's sources do not (that costs about 2 ms of every
// program's start, most of which never look at a descriptor). Instead every
// descriptor assignment they make registers the whole schema first: a
// record's goes through the file's table getter, which protobuf calls once
// per file before it assigns the file (the getter calls EnsureRegistered());
// an enumeration's goes through AssignDescriptors below. Every lookup by name
// goes through MtSchemaPool(), which does the same.
//
// Why all files at once and before protobuf sees any of them: protobuf adds a
// file to its pool and to the generated factory without a lock of its own
// (the factory reads its file table without one, written, it assumes, before
// main). Registering everything inside one std::call_once, before any thread
// can hold a schema descriptor, keeps every such write ahead of every read:
// a thread that gets a schema descriptor, by a record or by name, has passed
// the call_once first. Protobuf's own later registration of each file (in
// AssignDescriptors, under its lock) finds the file done and writes nothing.
#pragma once

#include <atomic>

#include <google/protobuf/generated_message_reflection.h>

namespace mtpbstruct_schema {

// Set (release) once every schema file is registered.
extern std::atomic<bool> g_registered;

// Registers every schema file in the generated pool and factory, once;
// every caller returns after the registration is complete.
void RegisterSlow();

inline void EnsureRegistered() {
  if (!g_registered.load(std::memory_order_acquire)) {
    RegisterSlow();
  }
}

// protobuf's AssignDescriptors (the enumerations' descriptors), after the
// schema is registered. Out of line: the generated sources call it as often
// as they called protobuf's (one call per enumeration), with the same code
// size.
void AssignDescriptors(const ::google::protobuf::internal::DescriptorTable* table);

}  // namespace mtpbstruct_schema
