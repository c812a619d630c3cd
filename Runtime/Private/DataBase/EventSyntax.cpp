/*
 * Evaluates a text condition, comparisons joined by && and || with optional brackets, against
 * variables the caller supplies. The condition is copied without spaces, wrapped in one more pair
 * of brackets and parsed into a tree of groups. Terms are views into that copy, so it must keep
 * its size and place once parsing starts. A second pass then computes the comparisons, and only a
 * tree that passes without error is combined into the result. Empty conditions and those that
 * cannot be evaluated count as true.
 */
#include "Runtime/Private/DataBase/EventSyntax.h"

#include "Runtime/Private/DataBase/TextConvert.h"
#include "Runtime/Private/System/EngineAlert.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace XelEngine {
namespace {

constexpr std::size_t npos = std::string::npos;

// CloseFound is the good result for a nested call, whose parent group needs that bracket, but at
// the top level it means a ")" too many. EndReached is the reverse: it finishes the top level and
// leaves a nested group unclosed.
enum class ParseResult { CloseFound, EndReached, BracketsError };
enum class SyntaxError { None, Operator, Variable };

// One pass over the group's own stretch; operators of child groups were already blanked out.
void findOperators(std::pmr::string& work, EventSyntaxGroup& group) {
    char* text = work.data();
    // Stopping before group.close keeps text[at + 1] in range. A single & or | is no operator and
    // stays in the term text.
    for (std::size_t at = group.open; at < group.close; ++at) {
        const char c = text[at];
        if ((c != '&' && c != '|') || text[at + 1] != c) {
            continue;
        }
        if (group.links.empty()) {
            group.links.reserve(4);
        }
        // Kind 0 is && and kind 1 is ||. The operand fields are placeholders until
        // findTermsAndOperands sets them.
        group.links.push_back({c == '&' ? 0 : 1, false, 0, at});
        // Overwritten so that the enclosing group, which scans this stretch again later, does not
        // take the operator as its own. The length stays the same, so stored positions and views
        // remain valid.
        text[at] = '_';
        text[at + 1] = '_';
        ++at;
    }
}

// Operators and child groups are each found in text order, so one merge walk gives the stretches
// between them (the terms) and then the operands in text order.
void findTermsAndOperands(const std::pmr::string& work, EventSyntaxGroup& group) {
    // In "(a==1&&(b==2)||c==3)" the links stand at 5 and 13 and the child group spans 7 to 12. The
    // walk yields the terms "a==1" from 1 and "c==3" from 15; the empty stretches beside the child
    // are dropped.
    std::uint64_t from = group.open + 1;
    auto addTerm = [&](std::uint64_t begin, std::uint64_t end) {
        if (end > begin) {
            if (group.terms.empty()) {
                group.terms.reserve(group.links.size() + 1);
            }
            group.terms.push_back({begin, std::string_view(work).substr(begin, end - begin), false});
        }
    };
    std::size_t l = 0;
    std::size_t g = 0;
    while (l < group.links.size() || g < group.groups.size()) {
        const bool takeLink = g == group.groups.size() ||
                              (l < group.links.size() && group.links[l].position < group.groups[g].open);
        const std::uint64_t start = takeLink ? group.links[l].position : group.groups[g].open;
        const std::uint64_t last = takeLink ? start + 1 : group.groups[g].close;
        addTerm(from, start);
        from = last + 1;
        (takeLink ? l : g)++;
    }
    addTerm(from, group.close);

    std::size_t t = 0;
    g = 0;
    // Operand 0 is the starting value and has no link; operand k goes to link k - 1. In the
    // example above, link 0 gets group 0 and link 1 gets term 1. A leading operator, as in
    // "(&&a==1)", leaves the last link without an operand just as a trailing one does.
    for (std::size_t k = 0; k <= group.links.size(); ++k) {
        const bool haveTerm = t < group.terms.size();
        const bool haveGroup = g < group.groups.size();
        if (!haveTerm && !haveGroup) {
            for (std::size_t rest = k; rest <= group.links.size(); ++rest) {
                if (rest > 0) {
                    group.links[rest - 1].operandIndex = -1; // dangling operator: refused when evaluated
                }
            }
            return;
        }
        const bool isGroup = !haveTerm || (haveGroup && group.groups[g].open < group.terms[t].start);
        const auto index = static_cast<std::int32_t>(isGroup ? g++ : t++);
        if (k > 0) {
            group.links[k - 1].operandIsGroup = isGroup;
            group.links[k - 1].operandIndex = index;
        }
    }
}

// Adds sibling groups from p onwards to parent until it meets a ")" that belongs to the caller, or
// the end. In "((a==1)&&(b==2))" the second "(" at 1 comes before the first ")" at 6, so a nested
// call from 1 reads the groups 1 to 6 and 9 to 14 and returns 15 in closeAt as the outer group's
// end. closeAt is set only with CloseFound.
ParseResult parseEventSyntaxGroups(std::pmr::string& work, std::size_t p, EventSyntaxGroup& parent,
                                   std::size_t& closeAt) {
    for (;;) {
        const std::size_t e = work.find('(', p);
        const std::size_t f = work.find(')', p);
        if (f != npos && (e == npos || e > f)) {
            closeAt = f;
            return ParseResult::CloseFound;
        }
        if (e == npos && f == npos) {
            return ParseResult::EndReached;
        }
        if (f == npos) {
            return ParseResult::BracketsError;
        }
        // Built in place: a child group is complete before its parent's operators are looked for.
        EventSyntaxGroup& group = parent.groups.emplace_back(parent.groups.get_allocator().resource());
        group.open = e;
        const std::size_t g = work.find('(', e + 1);
        if (g != npos && g < f) {
            std::size_t nestedClose = 0;
            if (parseEventSyntaxGroups(work, g, group, nestedClose) != ParseResult::CloseFound) {
                return ParseResult::BracketsError;
            }
            group.close = nestedClose;
        } else {
            group.close = f;
        }
        group.text = std::string_view(work).substr(group.open, group.close - group.open + 1);
        // Operators come first because the term walk uses their positions; both steps need
        // group.close and finished children.
        findOperators(work, group);
        findTermsAndOperands(work, group);
        p = group.close + 1;
    }
}

// False when neither side names a variable.
bool resolveEventSyntaxOperands(std::string_view left, std::string_view right,
                                const EventSyntaxVariables& player, EventSyntaxOperands& out) {
    bool named = false;
    // Type -1 marks a side that is not a variable, which is then used as literal text. For a
    // variable the view points into out's own string, so out must stay in place while its views
    // are read.
    const auto resolve = [&](std::string_view side, std::string_view& view, std::string& value) {
        const int type = player.getVariableType(side);
        if (type == -1) {
            view = side;
            return;
        }
        // With variables on both sides, the left one's type is kept.
        if (!named) {
            out.type = type;
        }
        named = true;
        value = player.getVariableText(side);
        view = value;
    };
    resolve(left, out.left, out.leftValue);
    resolve(right, out.right, out.rightValue);
    return named;
}

// The first operator of this list that occurs anywhere in the term wins, wherever it stands.
enum TermOperator : std::size_t {
    // The two-character forms must come before > and <: in "a>=1" both kGreaterEqual and kGreater
    // are noted at 1, and the lower value wins. kOperatorSize follows the same order.
    kEqual,
    kNotEqual,
    kGreaterEqual,
    kLessEqual,
    kGreater,
    kLess,
    kOperatorCount
};
constexpr std::size_t kOperatorSize[kOperatorCount] = {2, 2, 2, 2, 1, 1};

// Equality compares text, so "1" and "1.0" differ; the ordering tests convert both sides with
// stringToFloat.
bool compareEventSyntaxValues(std::size_t op, const EventSyntaxOperands& values) {
    if (op == kEqual) {
        return values.left == values.right;
    }
    if (op == kNotEqual) {
        return values.left != values.right;
    }
    const float l = stringToFloat(values.left);
    const float r = stringToFloat(values.right);
    switch (op) {
    case kGreaterEqual:
        return l >= r;
    case kLessEqual:
        return l <= r;
    case kGreater:
        return l > r;
    default:
        return l < r;
    }
}

constexpr bool isOperatorCharacter(char c) noexcept {
    return c == '=' || c == '!' || c == '>' || c == '<';
}

// Returns the operator and puts its first position in at, or returns npos. "==" ranks highest, so
// the scan can stop there, while the others must wait for the whole text: "a>b==c" is split at 3
// into "a>b" and "c".
std::size_t findTermOperator(std::string_view text, std::size_t& at) {
    std::size_t first[kOperatorCount];
    std::fill(std::begin(first), std::end(first), npos);
    const auto note = [&](std::size_t op, std::size_t i) {
        if (first[op] == npos) {
            first[op] = i;
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!isOperatorCharacter(c)) {
            continue;
        }
        const bool equalsNext = i + 1 < text.size() && text[i + 1] == '=';
        switch (c) {
        case '=':
            if (equalsNext) {
                at = i;
                return kEqual;
            }
            break;
        case '!':
            if (equalsNext) {
                note(kNotEqual, i);
            }
            break;
        case '>':
            if (equalsNext) {
                note(kGreaterEqual, i);
            }
            note(kGreater, i);
            break;
        default: // '<'
            if (equalsNext) {
                note(kLessEqual, i);
            }
            note(kLess, i);
            break;
        }
    }
    for (std::size_t op = kNotEqual; op < kOperatorCount; ++op) {
        if (first[op] != npos) {
            at = first[op];
            return op;
        }
    }
    return npos;
}

SyntaxError evaluateTerm(EventSyntaxTerm& term, const EventSyntaxVariables& player) {
    std::size_t at = 0;
    const std::size_t op = findTermOperator(term.text, at);
    if (op == npos) {
        return SyntaxError::Operator;
    }
    const std::string_view left = term.text.substr(0, at);
    const std::string_view right = term.text.substr(at + kOperatorSize[op]);
    if (left.empty() || right.empty()) {
        return SyntaxError::Operator;
    }
    EventSyntaxOperands values;
    if (!resolveEventSyntaxOperands(left, right, player, values)) {
        return SyntaxError::Variable;
    }
    term.result = compareEventSyntaxValues(op, values);
    return SyntaxError::None;
}

// Fills in the term results depth first and stops at the first error. Terms are computed even
// where combining would skip them, so a bad term behind a true || still counts as an error. The
// root holds only groups, since findTermsAndOperands is not run on it.
SyntaxError evaluateEventSyntaxTerms(EventSyntaxGroup& group, const EventSyntaxVariables& player,
                                     bool isRoot) {
    // An empty pair of brackets or an operator without a right operand has nothing to combine.
    if (!isRoot && group.terms.empty() && group.groups.empty()) {
        return SyntaxError::Operator;
    }
    for (const EventSyntaxLink& link : group.links) {
        if (link.operandIndex < 0) {
            return SyntaxError::Operator;
        }
    }
    for (EventSyntaxTerm& term : group.terms) {
        if (SyntaxError error = evaluateTerm(term, player); error != SyntaxError::None) {
            return error;
        }
    }
    for (EventSyntaxGroup& child : group.groups) {
        if (SyntaxError error = evaluateEventSyntaxTerms(child, player, false); error != SyntaxError::None) {
            return error;
        }
    }
    return SyntaxError::None;
}

// Needs a tree that evaluateEventSyntaxTerms accepted: the results are set and no operandIndex is
// -1, which the cast below relies on.
bool combineEventSyntaxGroup(const EventSyntaxGroup& group) {
    if (group.links.empty()) {
        if (!group.groups.empty()) {
            return combineEventSyntaxGroup(group.groups.front());
        }
        return !group.terms.empty() && group.terms.front().result;
    }
    bool value;
    // Links without a missing operand imply at least two operands, so if one list is empty the
    // other holds the first. Otherwise the one that stands earlier in the text starts.
    if (group.terms.empty()) {
        value = combineEventSyntaxGroup(group.groups.front());
    } else if (group.groups.empty() || group.terms.front().start < group.groups.front().open) {
        value = group.terms.front().result;
    } else {
        value = combineEventSyntaxGroup(group.groups.front());
    }
    // Links apply left to right, with no precedence for &&. A true value skips the operand of ||
    // and goes on; a false value before && ends the whole group, later || links included. With a
    // true and c false, "a||b&&c" skips b and gives false; with a false, "a&&b||c" is false
    // whatever c is.
    for (const EventSyntaxLink& link : group.links) {
        if (value && link.kind == 1) {
            continue;
        }
        if (!value && link.kind == 0) {
            return false;
        }
        const auto index = static_cast<std::size_t>(link.operandIndex);
        value =
            link.operandIsGroup ? combineEventSyntaxGroup(group.groups[index]) : group.terms[index].result;
    }
    return value;
}

void report(const char* what, const std::string& wrapped) {
    engineAlert("event_syntax_error", what + wrapped);
}

} // namespace

bool evaluateEventSyntax(std::string_view condition, const EventSyntaxVariables& player) {
    // The working text and the lists of one evaluation fit in this block; longer conditions spill
    // to the heap.
    alignas(std::max_align_t) std::byte scratch[2048];
    // Declared before work and root so that it outlives them, as both allocate from it.
    std::pmr::monotonic_buffer_resource memory(scratch, sizeof scratch);
    std::pmr::string work(condition.size() + 2, '(', &memory);
    if (condition.find(' ') == std::string_view::npos) {
        std::copy(condition.begin(), condition.end(), work.begin() + 1);
        work.back() = ')';
    } else {
        char* out = work.data() + 1;
        for (const char c : condition) {
            *out = c;
            // The position advances only past non-spaces, so the next character overwrites a
            // space.
            out += c != ' ' ? 1 : 0;
        }
        *out++ = ')';
        work.resize(static_cast<std::size_t>(out - work.data()));
    }
    // Only the added brackets are left: an empty or all-space condition holds.
    if (work.size() == 2) {
        return true;
    }
    // Rebuilt from condition because parsing has overwritten operators in work with '_'.
    const auto wrapped = [&] {
        std::string out = "(";
        std::remove_copy(condition.begin(), condition.end(), std::back_inserter(out), ' ');
        return out + ")";
    };
    EventSyntaxGroup root(&memory);
    root.open = 0;
    root.close = work.size();
    root.groups.reserve(2);
    std::size_t closeAt = 0;
    switch (parseEventSyntaxGroups(work, 0, root, closeAt)) {
    case ParseResult::EndReached:
        break;
    case ParseResult::BracketsError:
        report("brackets error:", wrapped());
        return true;
    case ParseResult::CloseFound:
        return true; // a ")" more than the "(": no report
    }
    switch (evaluateEventSyntaxTerms(root, player, true)) {
    case SyntaxError::None:
        break;
    case SyntaxError::Operator:
        report("operator error:", wrapped());
        return true;
    case SyntaxError::Variable:
        report("variable error:", wrapped());
        return true;
    }
    // The root has no links, so this is the value of its first group, the one the added bracket
    // opens.
    return combineEventSyntaxGroup(root);
}

} // namespace XelEngine
