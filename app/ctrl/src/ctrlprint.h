#pragma once
// The adapters' output: console lines (CtrlPrint: the platform's console
// print, screen only), component-log warnings (CtrlWarn) and information
// lines (CtrlInfo); all go to the test hook when one is set
// (mtc::ctrl::SetPrintHookForTest).

#include "mtc/ctrl/mtapimsghandler.h"

namespace mtc::ctrl {

void CtrlPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The console line head + n (decimal) + tail, as CtrlPrint("<head>%d<tail>", n)
// prints it, for the lines of every event ("HandleMsg:%d\n"): formatted
// without printf, and only when someone would see it (the test hook, or a
// reader of the platform's screen: ZurLogScreenHasReader).
void CtrlPrintEvent(const char* head, int n, const char* tail);
void CtrlWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An information line of the component log (the hook too).
void CtrlInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace mtc::ctrl
