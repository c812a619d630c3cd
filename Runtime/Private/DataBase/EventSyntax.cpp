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

struct Span {
    std::uint64_t start;
    std::uint64_t end; // inclusive
};

void findOperators(std::string& work, EventSyntaxGroup& group, std::vector<Span>& spans) {
    std::size_t pos = group.open;
    for (;;) {
        const std::size_t andAt = work.find("&&", pos);
        const std::size_t orAt = work.find("||", pos);
        const std::size_t at = std::min(andAt, orAt);
        if (at == npos || at >= group.close) {
            return;
        }
        group.links.push_back({at == andAt ? 0 : 1, false, 0});
        spans.push_back({at, at + 1});
        work[at] = '_';
        work[at + 1] = '_';
        pos = at + 2;
    }
}

void findTermsAndOperands(const std::string& work, EventSyntaxGroup& group, std::vector<Span> spans) {
    for (const EventSyntaxGroup& child : group.groups) {
        spans.push_back({child.open, child.close});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    std::uint64_t from = group.open + 1;
    auto addTerm = [&](std::uint64_t begin, std::uint64_t end) {
        if (end > begin) {
            group.terms.push_back({begin, work.substr(begin, end - begin), false});
        }
    };
    for (const Span& span : spans) {
        addTerm(from, span.start);
        from = span.end + 1;
    }
    addTerm(from, group.close);

    struct Operand {
        std::uint64_t start;
        bool isGroup;
        std::int32_t index;
    };
    std::vector<Operand> operands;
    for (std::size_t i = 0; i < group.terms.size(); ++i) {
        operands.push_back({group.terms[i].start, false, static_cast<std::int32_t>(i)});
    }
    for (std::size_t i = 0; i < group.groups.size(); ++i) {
        operands.push_back({group.groups[i].open, true, static_cast<std::int32_t>(i)});
    }
    std::sort(operands.begin(), operands.end(),
              [](const Operand& a, const Operand& b) { return a.start < b.start; });
    for (std::size_t k = 0; k < group.links.size(); ++k) {
        if (k + 1 < operands.size()) {
            group.links[k].operandIsGroup = operands[k + 1].isGroup;
            group.links[k].operandIndex = operands[k + 1].index;
        } else {
            group.links[k].operandIndex = -1; // dangling operator: refused when evaluated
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
        group.text = work.substr(group.open, group.close - group.open + 1);
        std::vector<Span> spans;
        findOperators(work, group, spans);
        findTermsAndOperands(work, group, std::move(spans));
        const std::size_t next = group.close + 1;
        parent.groups.push_back(std::move(group));
        p = next;
    }
}

std::optional<EventSyntaxOperands> resolveEventSyntaxOperands(const std::string& left,
                                                              const std::string& right,
                                                              const EventSyntaxVariables& player) {
    EventSyntaxOperands out;
    bool named = false;
    for (const std::string* side : {&left, &right}) {
        const int type = player.getVariableType(*side);
        std::string& value = side == &left ? out.left : out.right;
        if (type != -1) {
            if (!named) {
                out.type = type;
            }
            named = true;
            value = player.getVariableText(*side);
        } else {
            value = *side;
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
        const std::string left = term.text.substr(0, at);
        const std::string right = term.text.substr(at + op.size());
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
    const std::string wrapped = "(" + condition + ")";
    std::string work = wrapped;
    EventSyntaxGroup root;
    root.open = 0;
    root.close = wrapped.size();
    root.text = wrapped;
    std::size_t closeAt = 0;
    switch (parseEventSyntaxGroups(work, 0, root, closeAt)) {
    case ParseResult::EndReached:
        break;
    case ParseResult::BracketsError:
        report("brackets error:", wrapped);
        return true;
    case ParseResult::CloseFound:
        return true; // a ")" more than the "(": no report
    }
    switch (evaluateEventSyntaxTerms(root, player, true)) {
    case SyntaxError::None:
        break;
    case SyntaxError::Operator:
        report("operator error:", wrapped);
        return true;
    case SyntaxError::Variable:
        report("variable error:", wrapped);
        return true;
    }
    return combineEventSyntaxGroup(root);
}

} // namespace XelEngine
