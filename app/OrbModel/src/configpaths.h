// The base folders of the configuration files and data folders, computed
// afresh from the environment on every call (XDG, with the defaults under HOME).
#pragma once

#include <string>
#include <string_view>

namespace orb::configpaths {

std::string DataBase();    // $XDG_DATA_HOME or ~/.local/share
std::string CacheBase();   // $XDG_CACHE_HOME or ~/.cache
std::string StateBase();   // $XDG_STATE_HOME or ~/.local/state

std::string ApplicationSupport();  // DataBase()/orb
std::string ConfigFolder();        // <C>: ApplicationSupport()/Config
std::string LegacyConfigFolder();  // CacheBase()/orb/Config
std::string Documents();           // StateBase()/orb
std::string DocumentConfig();      // <D>: Documents()/Config
std::string DocumentLog();         // Documents()/Log

// Makes `folder` (which lies under `base`) with every missing level, 0700;
// `folder` when it is a folder afterwards, else an empty text.
std::string Folder(const std::string& base, const std::string& folder);
// `folder` + "/" + `name`, or an empty text when either is empty.
std::string Join(const std::string& folder, std::string_view name);

// One line of the desktop layer's log (INFO of "MDL_MTAPI_BS").
void Log(const std::string& text);

}  // namespace orb::configpaths
