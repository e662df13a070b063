// The probe library of the delay-load tests (lazyprobe.h). Built twice: the
// one the stubs are made from has LAZYPROBE_NEXT and one function more.
#include "lazyprobe.h"

#include <stdarg.h>
#include <stdio.h>

// Computes small results from arguments passed in different ways, weighted by position where there
// are many, so that a lost or swapped one changes what comes back; no state is kept between calls.
int probe_add(int a, int b) { return a + b; }

long probe_weighted(long a1, long a2, long a3, long a4, long a5, long a6, long a7, long a8, long a9, long a10) {
  // Distinct weights expose a swap: 1 to 10 in order give 385, with the last two exchanged 384.
  return a1 * 1 + a2 * 2 + a3 * 3 + a4 * 4 + a5 * 5 + a6 * 6 + a7 * 7 + a8 * 8 + a9 * 9 + a10 * 10;
}

double probe_mixed(int i1, double d1, int i2, double d2, int i3, double d3, int i4, double d4, int i5, double d5,
                   int i6, double d6, int i7, double d7, int i8, double d8, int i9, double d9, double d10) {
  // Single digits land in decimal places of their own: 1 to 9 in order give 987654321.
  long ints = i1 * 1 + i2 * 10 + i3 * 100 + i4 * 1000 + i5 * 10000 + i6 * 100000 + i7 * 1000000 + i8 * 10000000 +
              (long)i9 * 100000000;
  double doubles = d1 * 1 + d2 * 2 + d3 * 3 + d4 * 4 + d5 * 5 + d6 * 6 + d7 * 7 + d8 * 8 + d9 * 9 + d10 * 10;
  return (double)ints + doubles;
}

int probe_format(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsnprintf(out, size, format, args);
  va_end(args);
  return n;
}

struct ProbePair probe_turn(struct ProbePair p) {
  // {1, 2} becomes {-2, 1}, so exchanged members and a lost sign both show.
  struct ProbePair turned = {-p.y, p.x};
  return turned;
}

struct ProbeBlock probe_scale(struct ProbeBlock block, long factor) {
  struct ProbeBlock scaled = {block.a * factor, block.b * factor, block.c * factor, block.d * (double)factor};
  return scaled;
}

long probe_apply(long (*fn)(long, void*), long x, void* context) { return fn(fn(x, context), context); }

const char* probe_name(void) { return "lazyprobe"; }

#ifdef LAZYPROBE_NEXT
int probe_added_later(void) { return 1; }
#endif
