// The schema library's own functions are bound when it is linked: a program
// that loads it looks up by name only what lies outside it (the protobuf
// runtime's functions, the data), not the records' own methods. Read from
// the library as this program loaded it (its dynamic section in memory).
#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "mtpbstruct/mtpbstruct.h"

namespace load_binding_test {

struct Relocations {
  bool found = false;
  uint64_t plt = 0;       // entries of the procedure linkage table
  uint64_t symbolic = 0;  // other relocations that name a symbol
  uint64_t relative = 0;  // relocations by the load address alone
};

int Visit(dl_phdr_info* info, size_t, void* data) {
  auto* out = static_cast<Relocations*>(data);
  const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  if (name.find("libmtpbstruct.so") == std::string::npos) return 0;
  const ElfW(Dyn)* dyn = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_DYNAMIC) {
      dyn = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    }
  }
  if (dyn == nullptr) return 0;
  const ElfW(Rela)* rela = nullptr;
  uint64_t relaBytes = 0;
  for (; dyn->d_tag != DT_NULL; ++dyn) {
    // The loader has turned the addresses of these entries into pointers.
    if (dyn->d_tag == DT_RELA) rela = reinterpret_cast<const ElfW(Rela)*>(dyn->d_un.d_ptr);
    if (dyn->d_tag == DT_RELASZ) relaBytes = dyn->d_un.d_val;
    if (dyn->d_tag == DT_PLTRELSZ) out->plt = dyn->d_un.d_val / sizeof(ElfW(Rela));
  }
  for (uint64_t i = 0; rela != nullptr && i < relaBytes / sizeof(ElfW(Rela)); ++i) {
    if (ELF64_R_TYPE(rela[i].r_info) == R_X86_64_RELATIVE) {
      ++out->relative;
    } else if (ELF64_R_SYM(rela[i].r_info) != 0) {
      ++out->symbolic;
    }
  }
  out->found = true;
  return 1;
}

// Linked with its functions bound to itself the library had 92 PLT entries,
// 18,000 symbolic and 10,361 relative relocations; bound at load it had
// 5,578 PLT entries, 29,000 symbolic and 173 relative ones.
TEST(SchemaLibraryLoad, ItsOwnFunctionsAreBoundWhenItIsLinked) {
  // A call into the library, so that this program loads it.
  ASSERT_NE(MtSchemaPool(), nullptr);
  Relocations r;
  (void)dl_iterate_phdr(&Visit, &r);
  ASSERT_TRUE(r.found) << "libmtpbstruct.so is not loaded";
  EXPECT_LT(r.plt, 1000u);
  EXPECT_LT(r.symbolic, 24000u);
  EXPECT_GT(r.relative, 5000u);
}

}  // namespace load_binding_test
