// Regular expressions: a recursive-descent parser into nodes and a backtracking matcher with continuations.
#include "SqRegex.h"

#include <cctype>
#include <functional>

namespace sq {
namespace {

// These limits bound the work done on any pattern: the parser fails once Group nesting passes 100,
// each number inside {} is capped at 1000, and one Matcher allows 1000000 steps and 800 nested
// Node calls before it reports the match as too complex.
constexpr int MAX_PARSE_DEPTH = 100;
constexpr int MAX_REPEAT = 1000;
constexpr size_t MAX_STEPS = 1000000;
constexpr int MAX_MATCH_DEPTH = 800;

// Shared by \w and by the \b and \B boundary tests, so both agree on what a word byte is;
// std::isalnum follows the current C locale.
bool IsWordByte(unsigned char c) { return std::isalnum(c) || c == '_'; }

// The bytes of a class escape such as \d; false when `c` names no class.
bool ClassEscape(char c, std::bitset<256>& set) {
    // `c | 0x20` folds an uppercase letter onto its lowercase one, so \d and \D share one test and
    // the uppercase form is complemented below. For example, \D fills the set with '0' to '9' and
    // then flips it to every other byte.
    int (*test)(int) = nullptr;
    switch (c | 0x20) {
    case 'w': test = [](int b) { return int(IsWordByte((unsigned char)b)); }; break;
    case 's': test = [](int b) { return std::isspace(b); }; break;
    case 'd': test = [](int b) { return std::isdigit(b); }; break;
    case 'x': test = [](int b) { return std::isxdigit(b); }; break;
    case 'c': test = [](int b) { return std::iscntrl(b); }; break;
    case 'p': test = [](int b) { return std::ispunct(b); }; break;
    case 'l': test = [](int b) { return std::islower(b); }; break;
    case 'u': test = [](int b) { return std::isupper(b); }; break;
    case 'a': test = [](int b) { return std::isalpha(b); }; break;
    default: return false;
    }
    for (int b = 0; b < 256; ++b)
        set[size_t(b)] = test(b) != 0;
    if (c >= 'A' && c <= 'Z')
        set.flip();
    return true;
}

char PlainEscape(char c) {
    switch (c) {
    case 't': return '\t';
    case 'n': return '\n';
    case 'r': return '\r';
    case 'f': return '\f';
    case 'v': return '\v';
    default: return c;
    }
}

}  // namespace

// Appends nodes to the Regex as it parses, so each Group or Repeat node is added after its
// children and refers to them by index. Only the first error is kept.
class Regex::Parser {
public:
    Parser(Regex& re, std::string_view p) : m_re(re), m_p(p) {}

    // The whole pattern is the capture group with index 0, so its span is the whole match. Group
    // stops at a ')', so any unread input here is an unmatched ')'. For example, "a)b" stops at
    // position 1.
    bool Run(std::string& error) {
        m_re.m_root = Group(0, 0);
        if (m_error.empty() && m_pos < m_p.size())
            m_error = "unexpected ')'";
        error = m_error;
        return m_error.empty();
    }

private:
    // Nodes refer to one another by index, which stays valid when the vector reallocates.
    int Add(Node n) {
        m_re.m_nodes.push_back(std::move(n));
        return int(m_re.m_nodes.size() - 1);
    }
    // Returns false so that int-returning callers can write `return Fail(...), -1`.
    bool Fail(const char* message) {
        if (m_error.empty())
            m_error = message;
        return false;
    }
    bool AtEnd() const { return m_pos >= m_p.size(); }

    // Alternatives up to a ')' or the end.
    int Group(int index, int depth) {
        if (depth > MAX_PARSE_DEPTH) {
            Fail("the expression is nested too deeply");
            return -1;
        }
        Node group;
        group.kind = Kind::Group;
        group.group = index;
        // Starts with one empty alternative, so an empty pattern or a trailing '|' yields an empty
        // sequence that matches zero bytes.
        group.alts.emplace_back();
        while (!AtEnd() && m_p[m_pos] != ')' && m_error.empty()) {
            if (m_p[m_pos] == '|') {
                ++m_pos;
                group.alts.emplace_back();
                continue;
            }
            // Atom always consumes at least one byte, so the loop makes progress.
            int atom = Atom(depth);
            if (atom < 0)
                break;
            // Only one quantifier is taken per atom, so in "a**" the second '*' reaches Atom and
            // fails with "nothing to repeat". Likewise "a*?" is rejected rather than read as lazy.
            atom = Quantified(atom);
            if (atom >= 0)
                group.alts.back().push_back(atom);
        }
        return Add(std::move(group));
    }

    int Atom(int depth) {
        char c = m_p[m_pos++];
        Node n;
        switch (c) {
        case '(': {
            // Capture indices are assigned in order of each '(' before its contents are parsed.
            // For example, "(a(b))" gives the outer group 1 and the inner group 2.
            int index = -1;
            if (m_p.substr(m_pos, 2) == "?:")
                m_pos += 2;
            else
                index = ++m_re.m_groups;
            int g = Group(index, depth + 1);
            if (AtEnd() || m_p[m_pos] != ')')
                return Fail("expected ')'"), -1;
            ++m_pos;
            return g;
        }
        case '.': n.kind = Kind::Any; return Add(n);
        case '^': n.kind = Kind::Bol; return Add(n);
        case '$': n.kind = Kind::Eol; return Add(n);
        case '[': return SetAtom();
        case '*': case '+': case '?': case '{': return Fail("nothing to repeat"), -1;
        case '\\': return EscapeAtom();
        // Any other byte, including a stray ']' or '}', is a literal Char node.
        default: n.set.set(uint8_t(c)); return Add(n);
        }
    }

    int EscapeAtom() {
        if (AtEnd())
            return Fail("trailing '\\'"), -1;
        char c = m_p[m_pos++];
        Node n;
        // Outside a class, \b is a word boundary, not a backspace.
        if (c == 'b' || c == 'B') {
            n.kind = c == 'b' ? Kind::WordBoundary : Kind::NotWordBoundary;
            return Add(n);
        }
        if (ClassEscape(c, n.set)) {
            n.kind = Kind::Set;
            return Add(n);
        }
        n.set.set(uint8_t(PlainEscape(c)));
        return Add(n);
    }

    // One member of a [...] class: a byte, an escape or a class escape; `single` is -1 for a class escape.
    bool SetMember(std::bitset<256>& set, int& single) {
        // Callers check AtEnd first. Inside a class, \b goes through PlainEscape and so stands for
        // the byte 'b'.
        char c = m_p[m_pos++];
        if (c != '\\') {
            single = uint8_t(c);
            return true;
        }
        if (AtEnd())
            return Fail("trailing '\\'");
        c = m_p[m_pos++];
        std::bitset<256> cls;
        if (ClassEscape(c, cls)) {
            set |= cls;
            single = -1;
            return true;
        }
        single = uint8_t(PlainEscape(c));
        return true;
    }

    int SetAtom() {
        Node n;
        n.kind = Kind::Set;
        bool negate = !AtEnd() && m_p[m_pos] == '^';
        if (negate)
            ++m_pos;
        // A ']' right after '[' or '[^' counts as a member, so "[]a]" matches ']' or 'a'.
        bool first = true;
        while (!AtEnd() && (m_p[m_pos] != ']' || first)) {
            first = false;
            int low = 0;
            if (!SetMember(n.set, low))
                return -1;
            // A range needs a single byte on its left and a byte other than ']' after the '-'. So
            // in "[a-]" the '-' is a literal member, and so is the '-' in "[\d-z]", because \d
            // sets `low` to -1.
            if (low >= 0 && m_pos + 1 < m_p.size() && m_p[m_pos] == '-' && m_p[m_pos + 1] != ']') {
                ++m_pos;
                int high = 0;
                if (!SetMember(n.set, high))
                    return -1;
                // A class escape as the upper end, or a reversed range such as "[z-a]", is an
                // error.
                if (high < 0 || high < low)
                    return Fail("invalid range in a class"), -1;
                for (int b = low; b <= high; ++b)
                    n.set.set(size_t(b));
            } else if (low >= 0) {
                n.set.set(size_t(low));
            }
        }
        if (AtEnd())
            return Fail("expected ']'"), -1;
        ++m_pos;
        // The flip comes after all members, so "[^\d_]" excludes both digits and '_'.
        if (negate)
            n.set.flip();
        return Add(n);
    }

    bool Number(int& out) {
        size_t start = m_pos;
        out = 0;
        while (!AtEnd() && m_p[m_pos] >= '0' && m_p[m_pos] <= '9') {
            // The cap is checked after each digit, so the int cannot overflow: "1001" fails at its
            // fourth digit.
            out = out * 10 + (m_p[m_pos++] - '0');
            if (out > MAX_REPEAT)
                return Fail("repetition count too large");
        }
        // At least one digit is required, so "{,3}" fails.
        return m_pos > start || Fail("expected a number in '{}'");
    }

    int Quantified(int atom) {
        if (AtEnd())
            return atom;
        Node r;
        r.kind = Kind::Repeat;
        r.child = atom;
        switch (m_p[m_pos]) {
        case '*': r.min = 0; r.max = -1; break;
        case '+': r.min = 1; r.max = -1; break;
        case '?': r.min = 0; r.max = 1; break;
        case '{': {
            ++m_pos;
            if (!Number(r.min))
                return -1;
            r.max = r.min;
            if (!AtEnd() && m_p[m_pos] == ',') {
                ++m_pos;
                r.max = -1;
                // "{n,}" leaves `max` unbounded, while "{n,m}" reads m.
                if (!AtEnd() && m_p[m_pos] != '}' && !Number(r.max))
                    return -1;
            }
            if (AtEnd() || m_p[m_pos] != '}')
                return Fail("expected '}'"), -1;
            // Rejects ranges such as "{3,2}".
            if (r.max >= 0 && r.max < r.min)
                return Fail("invalid repetition range"), -1;
            break;
        }
        default: return atom;
        }
        ++m_pos;
        return Add(r);
    }

    Regex& m_re;
    std::string_view m_p;
    size_t m_pos = 0;
    std::string m_error;
};

// Matches in continuation-passing style: each node calls `k` with the position where its match
// ends, `k` returning true accepts the whole match, and false makes the node try its next choice.
// Capture spans are written in place and restored on backtracking.
class Regex::Matcher {
public:
    using K = std::function<bool(size_t)>;
    Matcher(const Regex& re, std::string_view text, std::vector<Span>& spans) : m_re(re), m_t(text), m_spans(spans) {}

    // Every node entry costs one step. Once a limit is hit, `m_exceeded` stays set, every later
    // call fails at once, and callers use it to stop trying alternatives. Continuations run inside
    // the Node call that invoked them, so depth grows with each atom in a sequence: "abc" nests
    // three Node calls.
    bool Node(int id, size_t pos, const K& k) {
        if (m_exceeded || ++m_steps > MAX_STEPS || m_depth >= MAX_MATCH_DEPTH) {
            m_exceeded = true;
            return false;
        }
        ++m_depth;
        bool ok = Dispatch(m_re.m_nodes[size_t(id)], pos, k);
        --m_depth;
        return ok;
    }
    bool exceeded() const { return m_exceeded; }
    size_t steps() const { return m_steps; }

private:
    // Any matches every byte, including '\n'. A position at or past the end never matches.
    bool Single(const Regex::Node& n, size_t pos) const {
        if (pos >= m_t.size())
            return false;
        return n.kind == Kind::Any || n.set.test(uint8_t(m_t[pos]));
    }
    // Out-of-range positions count as non-word, so the edges of the text act as non-word bytes.
    bool WordAt(size_t pos) const { return pos < m_t.size() && IsWordByte((unsigned char)m_t[pos]); }

    bool Dispatch(const Regex::Node& n, size_t pos, const K& k) {
        switch (n.kind) {
        case Kind::Char: case Kind::Any: case Kind::Set: return Single(n, pos) && k(pos + 1);
        // '^' and '$' test only the text's start and end, not line breaks. So '^' can match only
        // when Search begins at 0.
        case Kind::Bol: return pos == 0 && k(pos);
        case Kind::Eol: return pos == m_t.size() && k(pos);
        // A boundary is where word-ness differs on the two sides. For example, in "ab cd" position
        // 2 follows 'b' and precedes ' ', so it is a boundary.
        case Kind::WordBoundary: return (pos > 0 && WordAt(pos - 1)) != WordAt(pos) && k(pos);
        case Kind::NotWordBoundary: return (pos > 0 && WordAt(pos - 1)) == WordAt(pos) && k(pos);
        case Kind::Group: return GroupMatch(n, pos, k);
        case Kind::Repeat: return RepeatMatch(n, pos, k);
        }
        return false;
    }

    // An empty sequence calls `k` directly. Otherwise each element's continuation matches the
    // rest.
    bool SeqMatch(const Seq& s, size_t i, size_t pos, const K& k) {
        if (i == s.size())
            return k(pos);
        return Node(s[i], pos, [&](size_t p) { return SeqMatch(s, i + 1, p, k); });
    }

    // Alternatives are tried left to right, and the first one whose continuation accepts wins, not
    // the longest.
    bool GroupMatch(const Regex::Node& n, size_t pos, const K& k) {
        for (const Seq& alt : n.alts) {
            bool ok = SeqMatch(alt, 0, pos, [&](size_t end) {
                if (n.group < 0)
                    return k(end);
                // The previous span is saved so it can be restored if the rest of the match fails.
                // In a repeated group, the last successful iteration's span remains.
                Span saved = m_spans[size_t(n.group)];
                m_spans[size_t(n.group)] = Span{long(pos), long(end)};
                if (k(end))
                    return true;
                m_spans[size_t(n.group)] = saved;
                return false;
            });
            if (ok || m_exceeded)
                return ok;
        }
        return false;
    }

    bool RepeatMatch(const Regex::Node& n, size_t pos, const K& k) {
        const Regex::Node& child = m_re.m_nodes[size_t(n.child)];
        // The single-byte fast path counts a run without nesting Node calls, so long runs do not
        // hit the depth limit.
        if (child.kind == Kind::Char || child.kind == Kind::Any || child.kind == Kind::Set) {
            // single bytes: count greedily, then give back one at a time, without recursing per byte
            size_t count = 0;
            while ((n.max < 0 || count < size_t(n.max)) && Single(child, pos + count))
                ++count;
            // Tries ends from the longest run down to `min`. For min=1 and count=3 it tries 3, 2
            // and 1; when count < min the body never runs. Each try costs a step.
            for (size_t c = count + 1; c-- > size_t(n.min);) {
                if (m_exceeded || ++m_steps > MAX_STEPS)
                    return m_exceeded = true, false;
                if (k(pos + c))
                    return true;
            }
            return false;
        }
        return RepeatFrom(n, 0, pos, k);
    }

    // Greedy: it tries one more iteration first and only then stops at this count.
    bool RepeatFrom(const Regex::Node& n, int count, size_t pos, const K& k) {
        if (n.max < 0 || count < n.max) {
            bool ok = Node(n.child, pos, [&](size_t p) {
                // Rejecting an empty iteration once `min` is met stops endless recursion on
                // patterns such as "(a*)*". Below `min`, empty iterations are allowed, so
                // "(a?){3}" can match an empty string.
                if (p == pos && count >= n.min)  // an empty iteration cannot make progress
                    return false;
                return RepeatFrom(n, count + 1, p, k);
            });
            if (ok || m_exceeded)
                return ok;
        }
        return count >= n.min && k(pos);
    }

    const Regex& m_re;
    std::string_view m_t;
    std::vector<Span>& m_spans;
    size_t m_steps = 0;
    int m_depth = 0;
    bool m_exceeded = false;
};

// Resetting nodes and the group count lets a Regex be compiled again. Run sets m_root.
bool Regex::Compile(std::string_view pattern, std::string& error) {
    m_nodes.clear();
    m_groups = 0;
    return Parser(*this, pattern).Run(error);
}

Regex::Result Regex::Search(std::string_view text, size_t start, std::vector<Span>& spans, size_t& steps) const {
    // Sized as groups + 1, with every entry at -1.
    spans.assign(SpanCount(), Span{});
    Matcher m(*this, text, spans);
    Result result = Result::NoMatch;
    // The start runs up to text.size() inclusive, so a pattern that can match empty matches at the
    // end. The one Matcher carries its step count across all starts, so the budget covers the
    // whole search.
    for (size_t from = start; from <= text.size(); ++from) {
        bool found = m.Node(m_root, from, [&](size_t end) {
            spans[0] = Span{long(from), long(end)};
            return true;
        });
        if (found || m.exceeded()) {
            result = found ? Result::Match : Result::TooComplex;
            break;
        }
        // Each new start begins with every span at -1.
        spans.assign(SpanCount(), Span{});
    }
    steps = m.steps();
    return result;
}

Regex::Result Regex::MatchWhole(std::string_view text, std::vector<Span>& spans, size_t& steps) const {
    spans.assign(SpanCount(), Span{});
    Matcher m(*this, text, spans);
    // Rejecting any end short of the text's end forces backtracking into later choices. For
    // example, "a|ab" on "ab" rejects the end at 1 and accepts "ab", while Search would return 0
    // to 1.
    bool found = m.Node(m_root, 0, [&](size_t end) {
        if (end != text.size())
            return false;
        spans[0] = Span{0, long(end)};
        return true;
    });
    steps = m.steps();
    if (found)
        return Result::Match;
    return m.exceeded() ? Result::TooComplex : Result::NoMatch;
}

}  // namespace sq
