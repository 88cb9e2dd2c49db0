// A backtracking regular-expression matcher for the string library's regexp class. Every match runs under
// a step budget and a nesting limit, so no pattern can take exponential time or exhaust the C++ stack.
#pragma once

#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sq {

class Regex {
public:
    struct Span {
        long begin = -1;
        long end = -1;
    };
    enum class Result { Match, NoMatch, TooComplex };

    // False with `error` set when the pattern is malformed.
    bool Compile(std::string_view pattern, std::string& error);
    // Spans of the whole match and of each capturing group (unset groups stay -1).
    // `steps` gets the matcher steps taken, a measure of the work done.
    Result Search(std::string_view text, size_t start, std::vector<Span>& spans, size_t& steps) const;
    Result MatchWhole(std::string_view text, std::vector<Span>& spans, size_t& steps) const;
    size_t SpanCount() const { return size_t(m_groups) + 1; }

private:
    enum class Kind { Char, Any, Set, Bol, Eol, WordBoundary, NotWordBoundary, Group, Repeat };
    using Seq = std::vector<int>;
    struct Node {
        Kind kind = Kind::Char;
        std::bitset<256> set;       // Char and Set: the bytes that match
        int group = -1;             // Group: capture index, -1 for (?:...)
        std::vector<Seq> alts;      // Group
        int child = -1;             // Repeat
        int min = 0, max = 0;       // Repeat; max < 0: unbounded
    };
    class Parser;
    class Matcher;

    std::vector<Node> m_nodes;
    int m_root = -1;  // a Group node
    int m_groups = 0;
};

}  // namespace sq
