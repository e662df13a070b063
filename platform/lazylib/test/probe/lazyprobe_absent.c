// A library the delay-load tests' program cannot find when it runs.
int probe_absent(void);
int probe_absent(void) { return 7; }
