// mtc::platform: notifications, boxed values, dictionaries and dispatch
// queues of the adapters and models (standard C++ threads, no UI toolkit).
#pragma once

#include "mtc/platform/box.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
