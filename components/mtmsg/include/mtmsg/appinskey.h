#pragma once
// Session keys of the bus: an application instance id and a node id written
// as "<instance>*<node>" (for example 7012353*0).

#include <string>

// Replaces out with "first*second" (each a signed decimal). Always true.
// The bus calls it with (source node, source instance id).
bool MtAppendAppInsKey(int second, int first, std::string& out);

// Reads "first*second": 3 to 21 characters in all, the first "*" at index 1
// to 10 with 1 to 10 characters after it; each part is read as a decimal
// number (leading sign and digits), and a part that reads as 0 must be
// exactly "0". On success second receives the number after the "*", first
// the number before it, and the result is true; otherwise false and both
// outputs are left as they were.
bool MtParseAppInsKey(const std::string& text, int& second, int& first);
