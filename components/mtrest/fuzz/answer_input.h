#pragma once
// What the answer targets share: an input is one answer to one request kind.
//   byte 0: the kind (an index into the family's kinds, wrapping)
//   byte 1: the HTTP status (an index into kAnswerFuzzStatus, wrapping)
//   then the body, and after kAnswerFuzzSeparator the header block.
// The service is set up once: its lock, every post captured and encoded (as
// the bus would take it) but not sent, the retry-login post dropped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "rest_answer_feed.h"
#include "rest_common.h"
#include "rest_meeting_api.h"
#include "rest_org_task.h"
#include "rest_platform_callback.h"

namespace answerfuzz {

inline constexpr uint32_t kAnswerFuzzStatus[] = {200, 401, 0, 500, 404, 204, 302, 200};
inline constexpr std::string_view kAnswerFuzzSeparator = "\n--header--\n";

inline void SetUp() {
  RestInitLock();
  RestSetPostHookForTest([](const CMtMsg& msg) {
    std::string encoded;
    msg.Encode(encoded);
    return true;
  });
  RestPlatformSetRetryPostForTest([] {});
  lcprintfoff();
  RestOrgTaskStart();  // the organization downloads are parsed on their task
}

inline std::vector<TRestAnswerKind> Kinds(ERestAnswerFamily family) {
  std::vector<TRestAnswerKind> kinds;
  for (const TRestAnswerKind& kind : RestAnswerKinds()) {
    if (kind.family == family) kinds.push_back(kind);
  }
  return kinds;
}

// One input fed to the family's callback, from a fresh session.
inline void Feed(const std::vector<TRestAnswerKind>& kinds, const uint8_t* data, size_t size) {
  if (size < 2 || kinds.empty()) return;
  const TRestAnswerKind& kind = kinds[data[0] % kinds.size()];
  const uint32_t status = kAnswerFuzzStatus[data[1] % std::size(kAnswerFuzzStatus)];
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const size_t cut = rest.find(kAnswerFuzzSeparator);
  const std::string_view body = rest.substr(0, cut);
  const std::string_view header =
      cut == std::string_view::npos ? std::string_view() : rest.substr(cut + kAnswerFuzzSeparator.size());
  RestForgetSession();
  RestClearJoinConfList();
  RestFeedAnswer(kind, status, body, header);
  RestOrgTaskWaitIdleForTest();  // a queued download is parsed within the input
}

}  // namespace answerfuzz
