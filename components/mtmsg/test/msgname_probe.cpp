// Compile-only probe of the message-name constants (see CMakeLists.txt):
// MT_PROBE_NAME is given on the command line. A name of the table compiles,
// and its constant holds its own name; any other name must not compile.

#include <string_view>

#include "mtmsg/msgnames.h"

#define MT_PROBE_TEXT(x) MT_PROBE_TEXT2(x)
#define MT_PROBE_TEXT2(x) #x

static_assert(std::string_view(ev::MT_PROBE_NAME) == MT_PROBE_TEXT(MT_PROBE_NAME));
static_assert(sizeof(ev::MT_PROBE_NAME) == sizeof(MT_PROBE_TEXT(MT_PROBE_NAME)));

int main() { return 0; }
