#pragma once
// Debug-shell commands of the configuration service. All print through the
// platform print (screen on, file off) and return 0.

#include <cstdint>

// Registers the six commands (mtconfighelp, mtconfigver, mtconfigshowkey,
// mtconfigshowallkey, mtconfigfile, mtcfgisreadonly), each with an empty
// usage text.
void RegisterCfgCommands();

int mtconfighelp();
int mtconfigver();
// "configFile:<database path>".
int mtconfigfile();
// Write test of the configuration database. It never touches a setting:
// it hands the service's task a probe number (0..254, different from the
// previous one), which the task stores under its own probe row of the live
// database and reads back, then prints whether the database is writable.
int mtcfgisreadonly();
// The shell's entries of the key display: they ask the service's task for
// the dump (mtconfigshowkey / mtconfigshowallkey print from there). An
// argument the shell passes as a number (not a text) names no key and is
// never read as an address; no argument prints the null-key notice.
int MtCfgShowKeyShellCmd(intptr_t key);
int MtCfgShowAllKeyShellCmd();
// The database row the probe writes; not a configuration key (the load and
// the set commands never read it).
inline constexpr char kCfgSrvWriteProbeKey[] = "mtcfg_write_probe";
