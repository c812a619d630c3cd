#include "Runtime/Private/DataBase/EventSyntax.h"

#include "Runtime/Private/DataBase/TextConvert.h"
#include "Runtime/Private/System/EngineAlert.h"

#include <algorithm>
#include <optional>

namespace XelEngine {
namespace {

constexpr std::size_t npos = std::string::npos;

enum class ParseResult { CloseFound, EndReached, BracketsError };
enum class SyntaxError { None, Operator, Variable };

void findOperators(std::string& work, EventSyntaxGroup& group) {
    std::size_t pos = group.open;
    for (;;) {
        const std::size_t andAt = work.find("&&", pos);
        const std::size_t orAt = work.find("||", pos);
        const std::size_t at = std::min(andAt, orAt);
        if (at == npos || at >= group.close) {
            return;
        }
        if (group.links.empty()) {
            group.links.reserve(4);
        }
        group.links.push_back({at == andAt ? 0 : 1, false, 0, at});
        work[at] = '_';
        work[at + 1] = '_';
        pos = at + 2;
    }
}

// Operators and child groups are each found in text order, so one merge walk gives the stretches
// between them (the terms) and then the operands in text order.
void findTermsAndOperands(const std::string& work, EventSyntaxGroup& group) {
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

ParseResult parseEventSyntaxGroups(std::string& work, std::size_t p, EventSyntaxGroup& parent,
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
        EventSyntaxGroup group;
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
        findOperators(work, group);
        findTermsAndOperands(work, group);
        const std::size_t next = group.close + 1;
        parent.groups.push_back(std::move(group));
        p = next;
    }
}

std::optional<EventSyntaxOperands> resolveEventSyntaxOperands(std::string_view left, std::string_view right,
                                                              const EventSyntaxVariables& player) {
    EventSyntaxOperands out;
    bool named = false;
    for (const std::string_view* side : {&left, &right}) {
        const int type = player.getVariableType(*side);
        std::string& value = side == &left ? out.left : out.right;
        if (type != -1) {
            if (!named) {
                out.type = type;
            }
            named = true;
            value = player.getVariableText(*side);
        } else {
            value.assign(side->data(), side->size());
        }
    }
    if (!named) {
        return std::nullopt;
    }
    return out;
}

bool compareEventSyntaxValues(std::string_view op, const EventSyntaxOperands& values) {
    if (op == "==") {
        return values.left == values.right;
    }
    if (op == "!=") {
        return values.left != values.right;
    }
    const float l = stringToFloat(values.left);
    const float r = stringToFloat(values.right);
    if (op == ">=") {
        return l >= r;
    }
    if (op == "<=") {
        return l <= r;
    }
    if (op == ">") {
        return l > r;
    }
    return l < r;
}

SyntaxError evaluateTerm(EventSyntaxTerm& term, const EventSyntaxVariables& player) {
    static constexpr std::string_view kOperators[] = {"==", "!=", ">=", "<=", ">", "<"};
    for (std::string_view op : kOperators) {
        const std::size_t at = term.text.find(op);
        if (at == npos) {
            continue;
        }
        const std::string_view left = term.text.substr(0, at);
        const std::string_view right = term.text.substr(at + op.size());
        if (left.empty() || right.empty()) {
            return SyntaxError::Operator;
        }
        const auto values = resolveEventSyntaxOperands(left, right, player);
        if (!values) {
            return SyntaxError::Variable;
        }
        term.result = compareEventSyntaxValues(op, *values);
        return SyntaxError::None;
    }
    return SyntaxError::Operator;
}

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

bool combineEventSyntaxGroup(const EventSyntaxGroup& group) {
    if (group.links.empty()) {
        if (!group.groups.empty()) {
            return combineEventSyntaxGroup(group.groups.front());
        }
        return !group.terms.empty() && group.terms.front().result;
    }
    bool value;
    if (group.terms.empty()) {
        value = combineEventSyntaxGroup(group.groups.front());
    } else if (group.groups.empty() || group.terms.front().start < group.groups.front().open) {
        value = group.terms.front().result;
    } else {
        value = combineEventSyntaxGroup(group.groups.front());
    }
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

bool evaluateEventSyntax(std::string condition, const EventSyntaxVariables& player) {
    condition.erase(std::remove(condition.begin(), condition.end(), ' '), condition.end());
    if (condition.empty()) {
        return true;
    }
    std::string work;
    work.reserve(condition.size() + 2);
    work += '(';
    work += condition;
    work += ')';
    const auto wrapped = [&] { return "(" + condition + ")"; };
    EventSyntaxGroup root;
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
    return combineEventSyntaxGroup(root);
}

} // namespace XelEngine
