// A board's element-cache index or one of its element files as the
// data-conference control object's replay takes them from the web server:
// the first byte picks the reader (even: the index, GetCacheElementUrlList
// with the index URL's prefix; odd: an element file, SendElementOperationList
// with every element decoded and posted), the rest is the text. The observer
// reads every byte it is handed; the inputs run on a stack as large as the
// HTTP stack's request task's, where the replay runs. The seeds are made by
// make_replay_corpus.py.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "httpstack/httpstack.h"
#include "mtapitesting/fuzz_frame.h"
#include "mtdcsapi.h"
#include "mtdcsctrl.h"
#include "mtdcsctrl_files.h"
#include "zurtest/task_stack.h"

MT_FUZZ_TASK_STACK(kHttpStackTaskStackBytes);

namespace {

IMtDcsCtrl* g_ctrl = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  IMtApiIF* obj = mtapitesting::MakeFuzzObject(&CreateDcsObject, CLSID_CMtDcsCtrl);
  if (obj == nullptr) return 1;
  g_ctrl = mtapitesting::QueryFuzzInterface<IMtDcsCtrl>(*obj, IID_IMtDcsCtrl);
  return g_ctrl != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    g_ctrl->GetCacheElementUrlList(text, "https://127.0.0.1:8443");
  } else {
    g_ctrl->SendElementOperationList(text);
  }
  // Nothing is downloaded here: the listed boards go, and the next input
  // starts a replay of its own.
  DcsFileState& files = g_ctrl->Files();
  std::lock_guard<std::mutex> g(files.lock);
  files.boards.clear();
  files.lastSequence = -1;
  return 0;
}
