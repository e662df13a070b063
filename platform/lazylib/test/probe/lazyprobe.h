// The probe library of the delay-load tests: functions of every calling
// shape the stubs must pass through untouched.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct ProbePair {  // returned in xmm0:xmm1
  double x;
  double y;
};
struct ProbeBlock {  // passed on the stack, returned through a hidden pointer
  long a;
  long b;
  long c;
  double d;
};

int probe_add(int a, int b);
// Ten integers: four of them on the stack.
long probe_weighted(long a1, long a2, long a3, long a4, long a5, long a6, long a7, long a8, long a9, long a10);
// Integers and doubles mixed, past both register files.
double probe_mixed(int i1, double d1, int i2, double d2, int i3, double d3, int i4, double d4, int i5, double d5,
                   int i6, double d6, int i7, double d7, int i8, double d8, int i9, double d9, double d10);
// printf-like: writes into out, returns the length.
int probe_format(char* out, size_t size, const char* format, ...);
struct ProbePair probe_turn(struct ProbePair p);
struct ProbeBlock probe_scale(struct ProbeBlock block, long factor);
// Calls fn(x, context) twice, feeding the first result back.
long probe_apply(long (*fn)(long, void*), long x, void* context);
const char* probe_name(void);
// Only in the probe the stubs were made from: the probe the tests load
// lacks it.
int probe_added_later(void);

#ifdef __cplusplus
}
#endif
