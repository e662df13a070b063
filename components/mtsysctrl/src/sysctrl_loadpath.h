#pragma once
// Checks of the paths that the start modes "by shared library" and "as a
// process" may load (the load directory set by MtSysCtrlSetLoadDir).

#include <string>

// True when a load directory is set.
bool SysCtrlLoadDirEnabled();
// True when a load directory is set and path resolves (symbolic links and
// ".." followed) to an existing file inside it; *resolved gets that path.
bool SysCtrlResolveLoadPath(const std::string& path, std::string* resolved);
