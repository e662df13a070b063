#include "wb/boardpainter.h"
