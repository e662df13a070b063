// Small pieces every part of the adapter uses.

#include <cstring>

#include "dcsadp.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/mtmsg.h"

// Copies text into fixed, zero-padded fields and posts messages to the bus under the service's own
// instance id; the two helpers are independent and keep no state.
void DcsAdpCopyText(char* field, size_t width, const char* text) {
  if (field == nullptr || width == 0) return;
  std::memset(field, 0, width);
  if (text == nullptr) return;
  const size_t length = strnlen(text, width - 1);
  std::memcpy(field, text, length);
}

int DcsAdpPostToDispatch(const CMtMsg& msg) {
  return MtPostMsgToDispatch(msg, ZurMakeIID(kMtDcsApp, 1), 0, MtGetKernelNodeId());
}
