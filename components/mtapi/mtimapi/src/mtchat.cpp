// IMtChat: the object's constructor for the package's factory.

#include "mtchat.h"

#include "mtim_factory.h"

IMtApiIF* NewImChat(void*) { return new CMtChat; }
