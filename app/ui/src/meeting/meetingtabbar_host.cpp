// The toolbar's default host: the shared meeting view's answers.
#include <memory>

#include "meeting/meetingtabbarviewcontroller.h"

namespace orbui {

std::shared_ptr<MeetingTabBarHost> makeDefaultTabBarHost() { return nullptr; }

}  // namespace orbui
