#pragma once
// Prints of the file transfer on the platform console: "hh:mm:ss " (local
// time) and the message, when the side's print level reaches the message's.
// Both levels start at 0, which prints nothing.

#include <atomic>
#include <cstdint>

namespace ft {

// Level of the receiving side ("setrcvloglevel") and of the sending side
// ("setsendloglevel").
extern std::atomic<uint8_t> g_rcvPrintLevel;
extern std::atomic<uint8_t> g_sendPrintLevel;

void Print(const std::atomic<uint8_t>& sideLevel, uint8_t level, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Registers the event names of the file transfer with the platform once.
void AddEventNamesOnce();

}  // namespace ft

#define FT_RCV_PRINT(level, ...) ::ft::Print(::ft::g_rcvPrintLevel, level, __VA_ARGS__)
#define FT_SEND_PRINT(level, ...) ::ft::Print(::ft::g_sendPrintLevel, level, __VA_ARGS__)
