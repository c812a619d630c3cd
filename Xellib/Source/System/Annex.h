#pragma once

#include <cstdint>

namespace Xellib {

// A published piece of application state, kept under the name hash of its listener kind.
class Annex {
public:
    virtual ~Annex() = default;
};

// The application's background state; non-zero while the application is in the background.
class AnnexBackground : public Annex {
public:
    explicit AnnexBackground(std::uint8_t background = 0) : _background(background) {}

    std::uint8_t background() const noexcept { return _background; }
    void setBackground(std::uint8_t background) noexcept { _background = background; }

private:
    std::uint8_t _background;
};

} // namespace Xellib
