// Text from peers made safe for the console: no control characters, no broken UTF-8.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace Ferrox3D {

// A copy in which every C0 or C1 control character, DEL and every byte that is not part of a
// well-formed UTF-8 sequence is replaced by '?', so a peer cannot drive the operator's terminal.
std::string MakePrintable(const char* text, size_t length);
inline std::string MakePrintable(const std::string& text) { return MakePrintable(text.data(), text.size()); }

// The lines of a log message, each made printable as above except that tabs stay: split at line
// feeds (a carriage return before one goes with it), so a multi-line message becomes several
// lines that each get their own colour or log-file prefix.
std::vector<std::string> MakePrintableLines(const char* text);

}  // namespace Ferrox3D
