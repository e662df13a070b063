#pragma once
// A console line whose text the caller has written already (a line printed
// on every call of a hot path, where formatting it through printf showed).

#include <cstddef>

// As mtPrintf("%s", text) for the first `length` characters of text (at
// most 2047 of them): the stamp, the thread and the text, no new line added.
void mtPrintText(const char* text, size_t length);

// Writes p as printf's "%p" does ("0x" and lowercase hex digits, "(nil)"
// for null) at out (room for 19 characters); the number written, no end.
size_t mtPutPointer(char* out, const void* p);
