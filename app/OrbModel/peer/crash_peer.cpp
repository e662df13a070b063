// The crash handler's test peer (filled in with the crash handler).
int main() { return 0; }
