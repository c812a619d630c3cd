#pragma once

#include "PostEffect/YebisParameterBlock.h"
#include "Xellib/Source/System/HashWrap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The tables that bind the game's post-effect settings to the kit's dotted parameter names.
// Built during static initialisation and read-only afterwards.
namespace Yebis {

// One settings row: the value slot of the same index in a post-effect settings block.
struct ParameterEntry {
    static constexpr std::size_t kLabelWidth = 48;
    enum Type : std::int32_t { kInt = 0, kFloat = 1 };

    // The label is padded with blanks to the label width.
    ParameterEntry(CHashWrap updateEvent, CHashWrap kitName, const char* label, std::int32_t type);

    CHashWrap updateEvent;
    CHashWrap kitName;
    std::string label;
    std::int32_t type;
};

struct ParameterBinding {
    std::uint32_t kitName;
    ParameterField* field;
};

inline constexpr std::size_t kParameterEntryCount = 117;
inline constexpr std::size_t kParameterBindingCount = 152;

extern const std::array<ParameterEntry, kParameterEntryCount> parameterEntries;
extern const std::array<ParameterBinding, kParameterBindingCount> parameterBindings;

// Every binding of the name gets the value truncated toward zero; an unknown name changes nothing.
// Threads: Update thread.
void setParameterInt(std::uint32_t kitName, float value);
// Every binding of the name gets the value as it is. Threads: Update thread.
void setParameterFloat(std::uint32_t kitName, float value);

} // namespace Yebis
