#pragma once
// The bookkeeping of a control object's whiteboard files: the element
// replay's pending URLs, its board and last sequence, the failed attempts
// of the current element file. The API task's retry timer and the HTTP
// stack's task share it: every access holds `lock`.

#include <cstdint>
#include <mutex>
#include <string>

struct DcsFileState {
  std::mutex lock;
  std::string pendingUrls;  // element files still to download, each followed by one space
  std::string elementTabId;
  int32_t lastSequence = -1;
  uint8_t retryCount = 0;
};
