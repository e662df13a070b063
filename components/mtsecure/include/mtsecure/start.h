#pragma once
// Start and stop of the security service "mtsec" (137): the application
// that keeps the terminal's certificates and key pairs through the security
// library and answers the terminal service's security requests. The service
// manager calls both in its own start and stop sequences.

// startParam: the component start parameter (its first u32 is the run mode;
// non-zero: first connect to the kernel at 127.0.0.1, the kernel port
// (MtKernelPort, 60001 by default)); may be null. 1 started; 0 when the
// platform, the kernel connection or the application could not be made.
// Reports no start result and no keep-alives.
[[nodiscard]] int MtSecureStart(void* startParam);
// Quits "mtsec" (its exit finishes the security library). 1; 0 when it did
// not end in time.
[[nodiscard]] int MtSecureStop();
