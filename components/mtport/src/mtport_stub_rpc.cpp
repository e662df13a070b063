// Stand-in until the media methods land.

#include "mtport/mediarpc.h"

void MtPortUseRpcServer() {}
