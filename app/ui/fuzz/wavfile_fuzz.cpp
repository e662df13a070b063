// Sound files as the reminder player reads them (a WAV file of 16-bit PCM):
// the whole input is the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/wavfile.h"
#include "zurtest/task_stack.h"

// The player reads the file on a worker of the dispatch pool (8 MiB stacks).
MT_FUZZ_TASK_STACK(8 * 1024 * 1024);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<orbui::SoundClip> clip = orbui::readWav(bytes);
  if (clip.has_value() && clip->samples.size() % clip->channels != 0) std::abort();
  return 0;
}
