#pragma once
// The TCP port check on a table of the caller's choice, for the tests: the
// system's tables are "/proc/net/tcp" and "/proc/net/tcp6".

#include <cstdint>

int mtCheckTcpPortUsedIn(const char* table, uint16_t port, int ipv4);
