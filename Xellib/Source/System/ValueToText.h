#pragma once

#include "Xellib/Source/System/NumberFormat.h"

#include <cstddef>
#include <cstdint>

// Value-to-text converters with one shape, so tables can hold them as plain function pointers.
// Each writes into a buffer of kValueTextSize bytes through a stream with the default formatting and
// the classic locale; the text is cut to leave room for the terminator, which is always written. Widths
// and precisions larger than the buffer can show are cut to it before formatting.
inline constexpr std::size_t kValueTextSize = 32;

struct UIntFormatted {
    const std::uint32_t* value;
    FormatSpec spec;
};

struct FloatFormatted {
    const float* value;
    FormatSpec spec;
};

// The second argument is not read; the third points at the value (or at the record above).
void UIntToText(char* buffer, const void* unused, const void* value);
void BoolToText(char* buffer, const void* unused, const void* value);
void UIntToTextFormatted(char* buffer, const void* unused, const void* value);
void FloatToTextFormatted(char* buffer, const void* unused, const void* value);
