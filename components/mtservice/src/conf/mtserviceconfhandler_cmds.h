#pragma once
// The conference module's debug-shell commands, registered once per process
// by CMtServiceConfHandler::Init.
//
// Each runs on the shell's task. A command that reads or changes call
// control, registration control or conference control only posts a dump
// request to the service (CMtServiceConfHandler's dump table runs it on the
// service's task); the others post their message to the bus and return.
// Text arguments are read only when the shell passed a text (a bare number
// arrives as its value: "makecall 12345" calls the number 12345).

#include <cstdint>

// Registers the sixteen commands (with empty usage texts), in table order.
// Call once per process: the shell keeps every registration.
void MtConfRegCommands();

int mtconfver();
int mtconfhelp();
int mtconfcall();
int mtconfshreg();
int mtconfcap();
int mtconfctr();
int makecall(intptr_t address);
int release();
int mtconfvidsrc();
int setftp(intptr_t onOff);
int setssh(intptr_t onOff);
int osdlog(intptr_t value);
int setcodectos(intptr_t audioTos, intptr_t videoTos);
int seth323tos(intptr_t tos);
int setdatatos(intptr_t tos);
int mtconfdtmf(intptr_t password);
