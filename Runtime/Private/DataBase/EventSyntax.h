#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace XelEngine {

// What a condition reads of the event player: a variable's type code (-1 when it has none of that
// name) and its value in the text forms of the converters.
class EventSyntaxVariables {
public:
    virtual ~EventSyntaxVariables() = default;
    virtual int getVariableType(std::string_view name) const = 0;
    virtual std::string getVariableText(std::string_view name) const = 0;
};

// Texts of terms and groups are views into the working text of the one evaluation that made them.
struct EventSyntaxTerm {
    std::uint64_t start = 0;
    std::string_view text;
    bool result = false;
};

struct EventSyntaxLink {
    std::int32_t kind = 0; // 0 "&&", 1 "||"
    bool operandIsGroup = false;
    std::int32_t operandIndex = 0;
    std::uint64_t position = 0; // of the operator in the working text
};

struct EventSyntaxGroup {
    std::uint64_t open = 0;
    std::uint64_t close = 0;
    std::vector<EventSyntaxGroup> groups;
    std::vector<EventSyntaxTerm> terms;
    std::vector<EventSyntaxLink> links;
    std::string_view text;
};

struct EventSyntaxOperands {
    std::int32_t type = -1;
    std::string left;
    std::string right;
};

// Whether a condition such as state==2&&(hp<0.5||guard!=1) holds for the player's variables. Empty,
// all-space and malformed conditions hold; malformed ones are reported as "event_syntax_error".
// Parsed afresh on every call. Threads: the caller's; it keeps no state.
bool evaluateEventSyntax(std::string condition, const EventSyntaxVariables& player);

} // namespace XelEngine
