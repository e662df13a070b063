// Stand-ins until the pool lands.

#include "mtport/mtport.h"

int mtPortInit(int, uint16_t, uint16_t) { return 1; }
int mtGetPort(const char*, mt::port::TPort*, int) { return 0; }
void mtPortRegCmd() {}
void mtPortShowUsed(uint16_t, int, int) {}
int mtportshowrecord() { return 0; }
int mtportshowpool() { return 0; }
int mtportver() { return 0; }
int mtporthelp() { return 0; }
