// The observer of the API's fuzz targets: it reads every byte it is handed,
// so that a payload cut short or laid out past its length shows under the
// sanitizers.
#pragma once

#include <cstdint>

namespace mtapitesting {

inline volatile uint8_t g_fuzzObserverSink = 0;

inline uint32_t ReadEveryByteObserver(uint32_t, const void* p1, const void* p2, uint32_t len1, uint32_t len2,
                                      uint16_t) {
  const auto* a = static_cast<const uint8_t*>(p1);
  const auto* b = static_cast<const uint8_t*>(p2);
  for (uint32_t i = 0; a && i < len1; ++i) g_fuzzObserverSink = g_fuzzObserverSink ^ a[i];
  for (uint32_t i = 0; b && i < len2; ++i) g_fuzzObserverSink = g_fuzzObserverSink ^ b[i];
  return 0;
}

}  // namespace mtapitesting
