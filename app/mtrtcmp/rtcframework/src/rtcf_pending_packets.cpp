// Stand-in of the layer's packet observer until its own source holds it.

#include "rtcf_internal.h"

namespace rtcf {

PacketObserver::~PacketObserver() = default;

}  // namespace rtcf
