/* The start benchmark's stamp (orbui_start_bench --split): preloaded into
 * the timed program, it notes two moments of its start on the steady clock
 * (CLOCK_MONOTONIC, as std::chrono::steady_clock): when the C library's start
 * is entered (every shared library loaded, relocated and initialised) and
 * when main is entered (the program's own static initialisers run). It
 * appends "<pid> <libc start ns> <main ns>" to the file named by
 * START_BENCH_STAMP_FILE and changes nothing else. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef int (*MainFn)(int, char**, char**);
typedef int (*StartFn)(MainFn, int, char**, void (*)(void), void (*)(void), void (*)(void), void*);

static long long g_libcStart;
static MainFn g_main;

static long long NowNs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int StampedMain(int argc, char** argv, char** envp) {
  const long long atMain = NowNs();
  const char* file = getenv("START_BENCH_STAMP_FILE");
  if (file != NULL) {
    const int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
      char line[96];
      const int n = snprintf(line, sizeof line, "%d %lld %lld\n", (int)getpid(), g_libcStart, atMain);
      if (n > 0) (void)!write(fd, line, (size_t)n);
      close(fd);
    }
  }
  return g_main(argc, argv, envp);
}

int __libc_start_main(MainFn main, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtldFini)(void), void* stackEnd) {
  g_libcStart = NowNs();
  g_main = main;
  const StartFn next = (StartFn)dlsym(RTLD_NEXT, "__libc_start_main");
  return next(StampedMain, argc, argv, init, fini, rtldFini, stackEnd);
}
