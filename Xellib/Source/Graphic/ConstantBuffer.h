#pragma once

#include <cstdint>
#include <vector>

namespace Xellib {

// One shader constant buffer and its CPU shadow copy. Main thread only.
class ConstantBuffer {
public:
    void initialize(std::uint32_t size);
    void release();

    std::uint32_t size() const { return static_cast<std::uint32_t>(_shadow.size()); }
    bool isInitialized() const { return !_shadow.empty(); }
    std::uint8_t* shadow() { return _shadow.data(); }

private:
    std::vector<std::uint8_t> _shadow;
};

} // namespace Xellib
