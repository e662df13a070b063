#include "wb/boardpath.h"
