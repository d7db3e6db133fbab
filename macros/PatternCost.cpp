#include "macros/PatternCost.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <limits>
#include <vector>

// The bound. Lua's matcher tries each start position in turn and, at each start, walks the items
// depth first; its state at an item is fixed by the start and by how many characters each earlier
// quantified item ('*', '+', '-', '?') took. So no item is visited more often than
//   P = min( S * product(1 + longest run of the item's class in the subject; 2 for '?'),
//            C(n + K, K) )
// with S start positions (1 when '^' anchors, else n + 1), n the subject length and K the number
// of quantified items (plus one for the start when unanchored): the lengths taken add up to at
// most n. A visit costs at most the item's weight: its class test (twice for a quantified item,
// counting and re-trying), n + 1 for "%b" and a back reference "%1", which scan, 1 for a capture or
// an anchor; "%f" tests its set once. The bound is P * (1 + sum of weights). A plain search (find's
// plain flag, or a pattern without special characters) is memchr and memcmp: (n + 1) * (1 + m / 16)
// for a pattern of m bytes.
//
// Ordinary parsing stays far below the budget: "G1 X10.5 Y20 F300" against
// "^G(%d+)%s+X([%-%d%.]+)%s+Y([%-%d%.]+)%s+F(%d+)" is a few thousand steps, because the runs of
// digits and spaces are short. What is refused is many '.'-like items over a long text, "%b" over
// a long text, or a chain of '?': the calls that backtrack for minutes.

namespace {

constexpr std::size_t kMalformed = std::numeric_limits<std::size_t>::max();
constexpr char kSpecials[] = "^$*+?.([%-";

bool MatchClass(int c, int cl) {
    bool res = false;
    switch (std::tolower(cl)) {
        case 'a':
            res = std::isalpha(c) != 0;
            break;
        case 'c':
            res = std::iscntrl(c) != 0;
            break;
        case 'd':
            res = std::isdigit(c) != 0;
            break;
        case 'g':
            res = std::isgraph(c) != 0;
            break;
        case 'l':
            res = std::islower(c) != 0;
            break;
        case 'p':
            res = std::ispunct(c) != 0;
            break;
        case 's':
            res = std::isspace(c) != 0;
            break;
        case 'u':
            res = std::isupper(c) != 0;
            break;
        case 'w':
            res = std::isalnum(c) != 0;
            break;
        case 'x':
            res = std::isxdigit(c) != 0;
            break;
        default:
            return cl == c;
    }
    return std::isupper(cl) ? !res : res;
}

// item is "[...]" with both brackets.
bool MatchBracketClass(int c, std::string_view item) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(item[i]); };
    const std::size_t close = item.size() - 1;
    bool sig = true;
    std::size_t i = 0;
    if (item[1] == '^') {
        sig = false;
        ++i;
    }
    while (++i < close) {
        if (item[i] == '%') {
            ++i;
            if (MatchClass(c, at(i))) return sig;
        } else if (item[i + 1] == '-' && i + 2 < close) {
            i += 2;
            if (at(i - 2) <= c && c <= at(i)) return sig;
        } else if (at(i) == c) {
            return sig;
        }
    }
    return !sig;
}

// End of the class item starting at i, or kMalformed where Lua would raise its error.
std::size_t ClassEnd(std::string_view p, std::size_t i) {
    const char first = p[i++];
    if (first == '%') return i < p.size() ? i + 1 : kMalformed;
    if (first != '[') return i;
    if (i < p.size() && p[i] == '^') ++i;
    do {
        if (i >= p.size()) return kMalformed;
        if (p[i++] == '%' && i < p.size()) ++i;
    } while (i >= p.size() || p[i] != ']');
    return i + 1;
}

std::size_t LongestRun(std::string_view subject, std::string_view item) {
    std::size_t longest = 0, run = 0;
    for (const char c : subject) {
        run = PatternClassMatches(static_cast<unsigned char>(c), item) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

struct QuantifiedItem {
    std::string_view item;
    char quantifier;
};

// One item of the pattern as the walk below follows it.
struct WalkItem {
    enum Kind { ZeroWidth, Single, Quantified } kind = ZeroWidth;
    std::string_view item;  // the class (Single, Quantified)
    char quantifier = 0;    // '*', '+', '-' or '?' (Quantified)
    double weight = 1;      // cost of one visit
};

struct ParsedPattern {
    bool anchored = false;
    double weight = 1;
    std::vector<QuantifiedItem> quantified;
    // The items in order; `walkable` is false when an item's length depends on more than the
    // subject at that point ("%b", back references) or the pattern is malformed.
    std::vector<WalkItem> walk;
    bool walkable = true;
};

// Walks the items as Lua's matcher reads them; stops at a malformed item, where Lua stops too.
ParsedPattern Parse(std::string_view p, PatternCall call, double n) {
    ParsedPattern parsed;
    std::size_t i = 0;
    if (call != PatternCall::Gmatch && !p.empty() && p[0] == '^') {
        parsed.anchored = true;
        i = 1;
    }
    while (i < p.size()) {
        const char c = p[i];
        if (c == '(') {
            i += i + 1 < p.size() && p[i + 1] == ')' ? 2 : 1;
            parsed.weight += 1;
            parsed.walk.push_back({WalkItem::ZeroWidth, {}, 0, 1});
            continue;
        }
        if (c == ')' || (c == '$' && i + 1 == p.size())) {
            ++i;
            parsed.weight += 1;
            // '$' passes only at the end; counted as passing everywhere, which only overestimates.
            parsed.walk.push_back({WalkItem::ZeroWidth, {}, 0, 1});
            continue;
        }
        if (c == '%' && i + 1 < p.size()) {
            const char d = p[i + 1];
            if (d == 'b') {
                parsed.walkable = false;
                if (i + 3 >= p.size()) break;
                parsed.weight += n + 1;
                i += 4;
                continue;
            }
            if (d == 'f') {
                i += 2;
                if (i >= p.size() || p[i] != '[') {
                    parsed.walkable = false;
                    break;
                }
                const std::size_t end = ClassEnd(p, i);
                if (end == kMalformed) {
                    parsed.walkable = false;
                    break;
                }
                parsed.weight += static_cast<double>(end - i);
                // A frontier takes no characters; counted as passing everywhere.
                parsed.walk.push_back({WalkItem::ZeroWidth, {}, 0, static_cast<double>(end - i)});
                i = end;
                continue;
            }
            if (d >= '0' && d <= '9') {
                parsed.walkable = false;
                parsed.weight += n + 1;
                i += 2;
                continue;
            }
        }
        const std::size_t end = ClassEnd(p, i);
        if (end == kMalformed) {
            parsed.walkable = false;
            break;
        }
        const std::string_view item = p.substr(i, end - i);
        const auto size = static_cast<double>(item.size());
        if (end < p.size() && std::string_view("?*+-").find(p[end]) != std::string_view::npos) {
            parsed.quantified.push_back({item, p[end]});
            parsed.weight += 2.0 * size;
            parsed.walk.push_back({WalkItem::Quantified, item, p[end], 2.0 * size + 1});
            i = end + 1;
        } else {
            parsed.weight += size;
            parsed.walk.push_back({WalkItem::Single, item, 0, size + 1});
            i = end;
        }
    }
    return parsed;
}

// C(n + k, k), saturating to infinity.
double Combinations(double n, std::size_t k) {
    double result = 1;
    for (std::size_t j = 1; j <= k && result < 1e300; ++j) result *= (n + static_cast<double>(j)) / j;
    return result < 1e300 ? result : std::numeric_limits<double>::infinity();
}

// The walk: how often Lua's matcher arrives at each item with each subject position, summed over
// every start, when no start matches (the worst case: a match only ends the search early). The
// matcher is memoryless, so an item is visited once per way of reaching it; with A_j(s) the
// arrivals at item j at position s:
//   a class item:   A_{j+1}(s + 1) = A_j(s) when the class matches subject[s];
//   '*' and '-':    A_{j+1}(s') = sum of A_j(s) over the s <= s' with subject[s, s') all in the
//                   class (max_expand and min_expand try each such length once);
//   '+':            the same with s < s';
//   '?':            A_{j+1}(s') = A_j(s') + A_j(s' - 1) when subject[s' - 1] is in the class;
//   captures, a frontier and the final '$' take no characters (counted as always passing).
// Every term is a sum of positive numbers, so no rounding can make it smaller than it is. The walk
// reads the subject once, position by position, keeping for each item only its running window,
// and costs about n times the pattern's length. Each arrival costs the item's weight, and each
// length a quantified item tries one more class test. The subject starts where the call starts
// (an anchored pattern is tried there only).
double WalkCost(std::string_view subject, const ParsedPattern& parsed) {
    const std::size_t items = parsed.walk.size();
    std::vector<double> window(items, 0.0);        // '*', '+', '-': sum over the current class run
    std::vector<double> previous(items + 1, 0.0);  // A_j(s - 1)
    std::vector<double> current(items + 1, 0.0);   // A_j(s)
    double total = 0;
    for (std::size_t s = 0; s <= subject.size(); ++s) {
        const bool hasPrevious = s > 0;
        const auto before = hasPrevious ? static_cast<unsigned char>(subject[s - 1]) : 0;
        current[0] = parsed.anchored && s > 0 ? 0.0 : 1.0;
        for (std::size_t j = 0; j < items; ++j) {
            const WalkItem& w = parsed.walk[j];
            const double here = current[j];
            total += here * w.weight;
            double next = 0;
            switch (w.kind) {
                case WalkItem::ZeroWidth:
                    next = here;
                    break;
                case WalkItem::Single:
                    next = hasPrevious && PatternClassMatches(before, w.item) ? previous[j] : 0.0;
                    break;
                case WalkItem::Quantified: {
                    const bool inClass = hasPrevious && PatternClassMatches(before, w.item);
                    if (w.quantifier == '?') {
                        next = here + (inClass ? previous[j] : 0.0);
                    } else {
                        // The window before this position: the starts whose run reaches s - 1.
                        const double reaching = inClass ? window[j] : 0.0;
                        window[j] = reaching + here;
                        next = w.quantifier == '+' ? reaching : window[j];
                    }
                    // Expanding tests the class once for each length it tries.
                    total += next * static_cast<double>(w.item.size());
                    break;
                }
            }
            current[j + 1] = next;
        }
        total += current[items];
        std::swap(previous, current);
        if (!(total <= 1e300)) return std::numeric_limits<double>::infinity();
    }
    return total;
}

}  // namespace

bool PatternClassMatches(unsigned char c, std::string_view item) {
    switch (item[0]) {
        case '.':
            return true;
        case '%':
            return MatchClass(c, static_cast<unsigned char>(item[1]));
        case '[':
            return MatchBracketClass(c, item);
        default:
            return static_cast<unsigned char>(item[0]) == c;
    }
}

double PatternCostBound(std::string_view subject, std::string_view pattern, PatternCall call, bool plain) {
    const double n = static_cast<double>(subject.size());
    const double m = static_cast<double>(pattern.size());
    if (call == PatternCall::Find && (plain || pattern.find_first_of(kSpecials) == std::string_view::npos))
        return (n + 1) * (1 + m / 16);

    const ParsedPattern parsed = Parse(pattern, call, n);
    const double starts = parsed.anchored ? 1 : n + 1;
    const double paths = Combinations(n, parsed.quantified.size() + (parsed.anchored ? 0 : 1));
    double rough = starts;
    double scanCost = 0;
    for (const auto& q : parsed.quantified) {
        rough *= q.quantifier == '?' ? 2 : n + 1;
        scanCost += n * static_cast<double>(q.item.size());
    }
    const double roughCost = std::min(rough, paths) * parsed.weight;
    // The subject is looked at only when the rough bound is over, and while looking costs less
    // than the budget itself.
    if (roughCost <= kPatternCostBudget || scanCost > kPatternCostBudget) return roughCost;
    double product = starts;
    for (const auto& q : parsed.quantified) {
        const double run = static_cast<double>(LongestRun(subject, q.item));
        product *= q.quantifier == '?' ? std::min(run, 1.0) + 1 : run + 1;
    }
    const double runCost = std::min(product, paths) * parsed.weight;
    if (runCost <= kPatternCostBudget || !parsed.walkable) return runCost;
    // The runs multiply as if each item could take its longest run wherever it stands; the walk
    // counts only the ways that the subject allows ("key = value" lines, "^(.*)=(.*)$").
    double walkScan = n + 1;
    for (const WalkItem& w : parsed.walk) walkScan += (n + 1) * (static_cast<double>(w.item.size()) + 1);
    if (walkScan > kPatternCostBudget) return runCost;
    return std::min(runCost, WalkCost(subject, parsed));
}
