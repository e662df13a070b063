// Console redirect, stack dumps and the descriptor dump for the debug shell.
#include "orb/logutil.h"

namespace orb {

void NDLogUtil::startWork() {}
int NDLogUtil::ndlogstart(intptr_t) { return 0; }
int NDLogUtil::ndlogstop(intptr_t) { return 0; }
int NDLogUtil::ndmainthread(intptr_t) { return 0; }
int NDLogUtil::ndallthread(intptr_t) { return 0; }
int NDLogUtil::ndallfd(intptr_t) { return 0; }
void NDLogUtil::redirectNSLogToDocument(int) {}
void NDLogUtil::redirectDocumentToNSLog(int) {}
bool NDLogUtil::redirectStarted() { return false; }
int NDLogUtil::ndFdLog() { return 0; }
int NDLogUtil::fdDump(int) { return 0; }
void NDLogUtil::mainThreadStack(std::function<void(std::string)> done) {
  if (done) done({});
}
std::string NDLogUtil::allThreadStack() { return {}; }
std::string NDLogUtil::currentThreadStack() { return {}; }
void NDLogUtil::dumpMainThread() {}
void NDLogUtil::dumpAllThreads() {}
void NDLogUtil::setConsoleSink(ConsoleSink) {}

}  // namespace orb
