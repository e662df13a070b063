// A node peer's byte stream through the frame reassembly, read the way the
// post daemon reads its socket: never more than the assembler asks for, in
// reads of at most the size the first input byte picks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "node_wire.h"
#include "zur/message.h"
#include "zur/pool.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the post daemon
// "ZurPostDaemon".
MT_FUZZ_TASK_STACK(819200);

namespace {

// Every byte the message says it holds is read: a pointer or length past the
// received bytes shows under the sanitizer.
uint32_t Touch(const CMessage* m) {
  uint32_t sum = 0;
  if (m->type == ZUR_MSGTYPE_RAW) {
    if ((m->content == nullptr) != (m->srcnode == 0)) abort();
    for (uint32_t i = 0; i < m->srcnode; ++i) sum += m->content[i];
    return sum;
  }
  if ((m->content == nullptr) != (m->length == 0)) abort();
  if ((m->dstAlias == nullptr) != (m->dstAliasLen == 0)) abort();
  for (uint32_t i = 0; i < m->length; ++i) sum += m->content[i];
  for (uint32_t i = 0; i < m->dstAliasLen; ++i) sum += m->dstAlias[i];
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t chunk = data[0] == 0 ? 65536 : data[0];
  ++data;
  --size;
  NodeRx rx{};
  volatile uint32_t sink = 0;
  size_t pos = 0;
  while (pos < size) {
    const uint32_t want = NodeRxWant(&rx);
    if (want == 0) abort();  // the daemon would read nothing and spin
    size_t n = want;
    if (n > chunk) n = chunk;
    if (n > size - pos) n = size - pos;
    memcpy(NodeRxDst(&rx), data + pos, n);
    pos += n;
    CMessage* done = nullptr;
    const char* why = "";
    const RxStep step = NodeRxAdvance(&rx, static_cast<uint32_t>(n), &done, &why);
    if (step == RxStep::kDone) {
      if (done == nullptr) abort();
      sink = sink + Touch(done);
      ZurFreeMem(done);
      continue;
    }
    if (done != nullptr) abort();
    if (step != RxStep::kMore) break;  // the daemon closes the node here
  }
  NodeRxReset(&rx);
  // Every half-received frame's bytes leave the process budget again.
  if (NodeRxHeld() != 0) abort();
  return 0;
}
