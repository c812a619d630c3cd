#pragma once

#include <cstdint>
#include <vector>

namespace Xellib {

// One shader constant buffer and its CPU shadow copy. Main thread only.
class ConstantBuffer {
public:
    void initialize(std::uint32_t size);
    void release();

    std::uint32_t size() const { return static_cast<std::uint32_t>(shadow_.size()); }
    bool isInitialized() const { return !shadow_.empty(); }
    std::uint8_t* shadow() { return shadow_.data(); }

private:
    std::vector<std::uint8_t> shadow_;
};

} // namespace Xellib
