#pragma once

namespace zur {
// Version text of the platform layer.
const char* PlatformVersion();
}  // namespace zur
