// Stand-in for the platform file transfer while its sources are not in the
// tree: the receiving side "starts" and never receives, the sending side
// sends nothing. The build takes src/filetransfer/*.cpp instead as soon as
// they exist.

#include "filetransfer/filetransfer.h"

bool FileRcvAppInit(uint32_t dwFlag, const TFileRcvParam* ptParam) { return dwFlag == 1 && ptParam != nullptr; }
void FileRcvAppQuit() {}
bool FileSendAppInit(FileSendStateCallback pfCallback) { return pfCallback != nullptr; }
bool SendFileToDst(uint32_t, const char*, uint8_t, const char*, uint8_t) { return false; }
bool SendFileToDst(uint32_t, const std::string&, const std::string&) { return false; }
void FileSendAppQuit() {}
