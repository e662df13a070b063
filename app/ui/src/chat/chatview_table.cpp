// The chat view's message table: its rows, cells and heights, the older
// pages, the split view's limits, the message menus and the pictures.
#include "chat/chatviewcontroller.h"
