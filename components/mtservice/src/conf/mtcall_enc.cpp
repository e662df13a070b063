// Call control: the conference's encryption state and the QT key exchange.

#include "conf/mtcall.h"

void CMtCall::RegEncryptRoutes() {}
