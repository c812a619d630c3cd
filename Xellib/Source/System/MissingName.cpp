#include "Xellib/Source/System/MissingName.h"

#include <utility>

namespace Xellib {
namespace {

thread_local std::string t_missingName;

} // namespace

void noteMissingName(std::string what) {
    t_missingName = std::move(what);
}

std::string takeMissingName() {
    return std::exchange(t_missingName, std::string());
}

} // namespace Xellib
