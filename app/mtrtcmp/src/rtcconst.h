// The log writer of the engine's classes: every engine line (RtcLog) ends
// here.

#pragma once

#include <string>

namespace mtrtcmp {

class RtcConst {
 public:
  // Writes the text at INFO level into the terminal log under the module
  // "MDL_MTAPI_BS", tagged "(RtcConst:16)". The text is written as it
  // stands, never read as a format.
  static void saveLog(const std::string& text);
  static void saveLog(const char* text);
};

}  // namespace mtrtcmp
