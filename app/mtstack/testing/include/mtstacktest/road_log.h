// What the roads read of the component log of a run: the media bridge's own
// lines, and the check that the log keeps no secret and no error line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mtstacktest {

class WholeStack;

// The texts of the media bridge's own lines (module MDL_MTRTCMP) after the
// first `from` characters of the component log `log` that begin with
// `handler` (e.g. "mtrtcmp OnCodecMute_Cmd", the text of a mute command it
// carried out in the call), in their order.
std::vector<std::string> BridgeLines(const std::string& log, size_t from, std::string_view handler);

// The component log holds neither the run's inner password nor the
// account's, and no ERROR line.
void ExpectCleanLog(const WholeStack& stack);

}  // namespace mtstacktest
