#pragma once
// The adapters' output: console lines (CtrlPrint: the platform's console
// print, screen only), component-log warnings (CtrlWarn) and information
// lines (CtrlInfo); all go to the test hook when one is set
// (mtc::ctrl::SetPrintHookForTest).

#include "mtc/ctrl/mtapimsghandler.h"

namespace mtc::ctrl {

void CtrlPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void CtrlWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An information line of the component log (the hook too).
void CtrlInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace mtc::ctrl
