#pragma once
// The terminal service's debug-shell commands (registered by
// MtServiceStart). Each runs on the shell's task and only posts its request
// to the service, which carries it out on its own task. 0.

#include <cstdint>

int mtservicehelp();
int mtservicelastevent();
int mtservicever();
int mtservicemsgtrace(intptr_t byTrace);
int mtservicediagnosedebug(intptr_t bDebug);
int mtqtlogon();
int mtqtlogoff();
int mtSetBackUp(intptr_t ignored);
int mtSetPlatform(intptr_t bTest);
