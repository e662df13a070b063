#pragma once
// Owning pointers of the kit: plain std::unique_ptr under the names the
// media code uses.

#include <memory>

namespace webrtc {

template <typename T>
using scoped_ptr = std::unique_ptr<T>;

template <typename T>
using scoped_array = std::unique_ptr<T[]>;

}  // namespace webrtc
