#pragma once

#include <cstdint>
#include <memory_resource>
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

// Texts of terms and groups are views into the working text of the one evaluation that made them; the
// lists live in that evaluation's memory resource.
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
    explicit EventSyntaxGroup(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
        : groups(memory), terms(memory), links(memory) {}

    std::uint64_t open = 0;
    std::uint64_t close = 0;
    std::pmr::vector<EventSyntaxGroup> groups;
    std::pmr::vector<EventSyntaxTerm> terms;
    std::pmr::vector<EventSyntaxLink> links;
    std::string_view text;
};

// The two sides of a comparison: a variable's value text, or the side's own text. Views into the
// term and into the value texts held here, so a filled record is not copied or moved.
struct EventSyntaxOperands {
    std::int32_t type = -1;
    std::string_view left;
    std::string_view right;
    std::string leftValue;
    std::string rightValue;
};

// Whether a condition such as state==2&&(hp<0.5||guard!=1) holds for the player's variables. Empty,
// all-space and malformed conditions hold; malformed ones are reported as "event_syntax_error".
// Parsed afresh on every call. Threads: the caller's; it keeps no state.
bool evaluateEventSyntax(std::string_view condition, const EventSyntaxVariables& player);

} // namespace XelEngine
