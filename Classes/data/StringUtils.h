#pragma once
// Text helpers for stored numbers and server replies.

#include <string>
#include <vector>

// Decimal text of `value`.
std::string unsignedLong2Str(unsigned value);

// Reads a decimal number: skips leading white space, then takes digits up to the first
// character that is not one. No digits gives 0; a number beyond 32 bits gives 4294967295.
unsigned str2UnsignedLong(const std::string& text);

// True when the text, after leading white space, starts with a digit.
bool startsWithUnsigned(const std::string& text);

// The bytes in order; when there is at least one, a zero character is appended (and counts
// in the length).
std::string chars2String(const std::vector<char>& bytes);

// Splits at every occurrence of `delimiter`, found left to right without overlaps: "a\nb" gives
// a, b; "a\n\nb" gives a, "", b; a text ending with the delimiter gives an empty last piece; ""
// gives one empty piece. The pieces joined with the delimiter always give the text back. An
// empty delimiter gives the whole text as one piece.
std::vector<std::string> splitString(const std::string& text, const std::string& delimiter);
