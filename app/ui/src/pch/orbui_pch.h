// The precompiled header of app/ui (the library, the programs and the
// tests): Qt's widget, GUI and core headers and the standard library. None
// of our own headers belong here: a change to one of them would rebuild
// the header and every object.
#pragma once

#ifdef __cplusplus
#include <QtCore/QtCore>
#include <QtGui/QtGui>
#include <QtWidgets/QtWidgets>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>
#endif
