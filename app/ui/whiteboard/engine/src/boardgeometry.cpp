#include "wb/boardgeometry.h"
