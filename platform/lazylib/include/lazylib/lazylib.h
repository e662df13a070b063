// Delay-loaded shared libraries: a program links a library's stubs
// (tools/gen/gen_lazy_stubs.py, lazylib_add_stubs() of this folder's
// CMakeLists.txt) in place of the library, which is then loaded on the first
// call of one of its functions instead of at the program's start.
//
// Each stub jumps through its slot; a slot first points at the library's
// resolver (in the generated assembly), which saves the argument registers
// and calls lazylib_resolve(). That loads the library once (dlopen with
// RTLD_NOW, under a std::once_flag of the library's own), looks the
// function's name up (dlsym), stores its address in the slot with one
// aligned 8-byte store (threads resolving the same slot at once store the
// same address) and returns it; the resolver then jumps to it with the
// caller's registers and stack. Later calls go straight through the slot.
// A library that cannot be loaded, or a name it lacks, ends the program
// (abort) after a line on stderr naming it, as the loader would have
// refused to start it.
//
// Limits, none of which the stubbed C libraries meet: the resolver keeps the
// 16-byte xmm registers, not wider vector arguments (__m256); a first call
// runs dlopen(), so it must not be made from a signal handler; a library's
// data symbols have no stubs (a program using one fails to link).
#pragma once

#include <cstddef>

extern "C" {

// One delay-loaded library, laid down by its generated assembly.
struct LazyLibrary {
  const char* soname;        // what dlopen() loads, e.g. "libcurl.so.4"
  const char* const* names;  // the functions' names, in the slots' order
  void** slots;              // the functions' addresses (their resolver's entries at first)
  std::size_t count;
};

// The function `index` of `library`: loads the library on its first call,
// resolves the name, stores it in its slot. Called by the generated
// resolvers only; never returns on a failure.
void* lazylib_resolve(const LazyLibrary* library, std::size_t index);
}
