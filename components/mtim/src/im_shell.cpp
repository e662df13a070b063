// The IM service's debug-shell commands.

#include "im_common.h"

void ImRegisterShellCommands() {}
