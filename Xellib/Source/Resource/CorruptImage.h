#pragma once

#include <stdexcept>
#include <string>

namespace Xellib::Resource {

// A data image whose offsets, sizes or counts do not fit inside it; raised before anything outside the
// image is read.
class CorruptImage : public std::runtime_error {
public:
    explicit CorruptImage(const std::string& what) : std::runtime_error(what) {}
};

} // namespace Xellib::Resource
