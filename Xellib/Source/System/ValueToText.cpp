#include "Xellib/Source/System/ValueToText.h"

#include <algorithm>
#include <cstring>
#include <locale>
#include <ostream>
#include <streambuf>

namespace {

constexpr std::size_t kVisible = kValueTextSize - 1;

// Keeps the first kVisible characters and only counts the rest, so no text grows without bound.
class BoundedBuffer : public std::streambuf {
public:
    BoundedBuffer() { setp(_text, _text + kVisible); }
    std::size_t length() const { return static_cast<std::size_t>(pptr() - pbase()) + _dropped; }
    std::size_t kept() const { return static_cast<std::size_t>(pptr() - pbase()); }
    const char* text() const { return _text; }

protected:
    int_type overflow(int_type ch) override {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            ++_dropped;
        }
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* s, std::streamsize count) override {
        const std::streamsize room = epptr() - pptr();
        const std::streamsize taken = std::min(room, count);
        std::memcpy(pptr(), s, static_cast<std::size_t>(taken));
        pbump(static_cast<int>(taken));
        _dropped += static_cast<std::size_t>(count - taken);
        return count;
    }

private:
    char _text[kVisible] = {};
    std::size_t _dropped = 0;
};

// The stream never sees a width: a width of millions pads inside the library on the stack. The padding
// is written here instead, cut at the buffer like the text behind it. Precisions beyond what the buffer
// can show are cut for the same reason.
template <typename Write> void writeText(char* buffer, const FormatSpec& spec, Write write) {
    FormatSpec bounded = spec;
    bounded.width = -1;
    bounded.precision = std::min(spec.precision, static_cast<int>(kVisible));
    BoundedBuffer text;
    std::ostream stream(&text);
    stream.imbue(std::locale::classic());
    stream << bounded;
    write(stream);

    std::size_t pad = 0;
    if (spec.width > 0 && static_cast<std::size_t>(spec.width) > text.length()) {
        pad = std::min(static_cast<std::size_t>(spec.width) - text.length(), kVisible);
    }
    std::memset(buffer, spec.fill, pad);
    const std::size_t length = std::min(text.kept(), kVisible - pad);
    std::memcpy(buffer + pad, text.text(), length);
    buffer[pad + length] = '\0';
}

} // namespace

void UIntToText(char* buffer, const void*, const void* value) {
    writeText(buffer, FormatSpec{}, [&](std::ostream& s) { s << *static_cast<const std::uint32_t*>(value); });
}

void BoolToText(char* buffer, const void*, const void* value) {
    writeText(buffer, FormatSpec{},
              [&](std::ostream& s) { s << (*static_cast<const bool*>(value) ? '1' : '0'); });
}

void UIntToTextFormatted(char* buffer, const void*, const void* value) {
    const auto* record = static_cast<const UIntFormatted*>(value);
    writeText(buffer, record->spec, [&](std::ostream& s) { s << *record->value; });
}

void FloatToTextFormatted(char* buffer, const void*, const void* value) {
    const auto* record = static_cast<const FloatFormatted*>(value);
    writeText(buffer, record->spec, [&](std::ostream& s) { s << *record->value; });
}
