#include "Xellib/Source/System/ValueToText.h"

#include <algorithm>
#include <cstring>
#include <locale>
#include <sstream>

namespace {

template <typename Write> void writeText(char* buffer, Write write) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    write(stream);
    const std::string text = stream.str();
    const std::size_t length = std::min(text.size(), kValueTextSize - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

} // namespace

void UIntToText(char* buffer, const void*, const void* value) {
    writeText(buffer, [&](std::ostream& s) { s << *static_cast<const std::uint32_t*>(value); });
}

void BoolToText(char* buffer, const void*, const void* value) {
    writeText(buffer, [&](std::ostream& s) { s << (*static_cast<const bool*>(value) ? '1' : '0'); });
}

void UIntToTextFormatted(char* buffer, const void*, const void* value) {
    const auto* record = static_cast<const UIntFormatted*>(value);
    writeText(buffer, [&](std::ostream& s) { s << record->spec << *record->value; });
}

void FloatToTextFormatted(char* buffer, const void*, const void* value) {
    const auto* record = static_cast<const FloatFormatted*>(value);
    writeText(buffer, [&](std::ostream& s) { s << record->spec << *record->value; });
}
