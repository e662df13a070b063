#include "zur/version.h"

namespace zur {
const char* PlatformVersion() { return "zur-1.0"; }
}  // namespace zur
