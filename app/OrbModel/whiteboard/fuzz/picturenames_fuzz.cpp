// The local file of a picture as the model names it from a peer's records:
// the entity id of a download address (TDCSImageUrl_Api, 65 bytes), of an
// insertion report (TDCSWbInsertPicOperInfo_Api, 129 bytes) and of a
// finished transfer (TDCSFileLoadResult_Api), terminated or not.
//
// Input: byte 0 picks the field's width (65 or 129) and whether the data
// folder ends in "/"; the rest fills the field (zero beyond).
//
// Checked: the name is one safe path component "<id>.png" for an id of 1-64
// of [0-9A-Za-z-], else 64 lower-case hex digits + ".png", the same every
// time for the same id and different for different ids of the hashed kind;
// the path is the folder, one "/" and that name; nothing past the field is
// read (the sanitizers see it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "datameeting_picturenames.h"
#include "orb/safename.h"
#include "zurtest/task_stack.h"

// Read on the whiteboard adapter's queues (dispatch pool threads).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace picturenamesfuzz {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool PlainId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-')) return false;
  }
  return true;
}

void CheckName(std::string_view id, const std::string& name) {
  Check(orb::IsSafeName(name));
  Check(name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0);
  const std::string_view stem(name.data(), name.size() - 4);
  if (PlainId(id)) {
    Check(stem == id);
  } else {
    Check(stem.size() == 64);
    for (const char c : stem) Check((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  }
}

}  // namespace picturenamesfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace picturenamesfuzz;  // NOLINT
  if (size == 0) return 0;
  const size_t width = (data[0] & 1) ? 129 : 65;
  const std::string folder = (data[0] & 2) ? "/data/DataMettingFiles/a/m/" : "/data/DataMettingFiles/a/m";
  // The field as the struct holds it: exactly width bytes on the heap, so a
  // read past it is seen.
  std::vector<char> field(width, '\0');
  std::memcpy(field.data(), data + 1, std::min(size - 1, width));
  const std::string id(field.data(), strnlen(field.data(), width));

  const std::string name = orb::picturenames::pictureFileName(id);
  CheckName(id, name);
  Check(orb::picturenames::pictureFileName(id) == name);
  const std::string path = orb::picturenames::picturePath(folder, id);
  const std::string base = "/data/DataMettingFiles/a/m/";
  Check(path == base + name);
  Check(orb::picturenames::picturePath("", id).empty());

  // A second id of the hashed kind (the first with one byte more) gets another name.
  if (!PlainId(id) && id.size() < 200) {
    const std::string other = id + "x";
    if (!PlainId(other)) Check(orb::picturenames::pictureFileName(other) != name);
  }
  return 0;
}
