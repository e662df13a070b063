// The relay of the XMPP client's notifications: any id with any payload
// through OnXmppNotify, as the client's threads would call it.
//   byte 0: the notification id (0-66: the known ones, the ignored ones and
//           one past the last), then the payload bytes.
// The platform runs without a bus: every post is encoded and then dropped
// (its failure is logged). Before each input a few sent-message places wait
// with the serials 1-4, so that the acknowledgements find one.
// A participant's presence (id 12) is handed over by address, as the client
// points at its own value: the input's 8 bytes at that field give the value
// of a local u32 and the field is set to its address, so that no input bytes
// become a pointer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "im_cache.h"
#include "im_relay.h"
#include "mtlogtest/fuzz_platform.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

namespace {

constexpr uint32_t kRelayFuzzIds = 67;
constexpr uint32_t kRelayFuzzWaiting = 4;
constexpr uint32_t kRelayFuzzParticipant = 12;
constexpr size_t kRelayFuzzPresenceAt = 200;  // after the room handle and the JID record

void RelayFuzzPrimeCache() {
  ImLockSentMsgCache();
  TImSentMsgCache& cache = ImSentMsgCacheUnlocked();
  for (uint32_t i = 0; i < kRelayFuzzWaiting; ++i) {
    cache.atP2P[i].set_used(true);
    cache.atP2P[i].set_contextid(i + 1);
    cache.atP2P[i].set_handle(0x1234);
    cache.atP2P[i].set_session(std::string(80, static_cast<char>('a' + i)));
    cache.atP2P[i].set_session_cnt(i + 2);  // one count above the slots the record has
    cache.atGroup[i].set_used(true);
    cache.atGroup[i].set_contextid(i + 1);
    cache.atGroup[i].set_session_cnt(i);
  }
  ImUnlockSentMsgCache();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  mtlogtest::FuzzPlatformUpQuietly();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  RelayFuzzPrimeCache();
  const uint32_t id = data[0] % kRelayFuzzIds;
  const uint8_t* payload = size > 1 ? data + 1 : nullptr;
  const size_t len = size - 1;
  std::vector<uint8_t> copy;
  uint32_t presence = 0;
  if (id == kRelayFuzzParticipant && len >= kRelayFuzzPresenceAt + sizeof(uint64_t)) {
    copy.assign(payload, payload + len);
    std::memcpy(&presence, copy.data() + kRelayFuzzPresenceAt, sizeof presence);
    const uint64_t address = reinterpret_cast<uintptr_t>(&presence);
    std::memcpy(copy.data() + kRelayFuzzPresenceAt, &address, sizeof address);
    payload = copy.data();
  }
  OnXmppNotify(id, reinterpret_cast<void*>(uintptr_t{0x7F0012345678}), 0, payload, static_cast<uint32_t>(len));
  return 0;
}
