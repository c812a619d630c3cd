#pragma once

#include <exception>
#include <string>

namespace TestSupport {

// The message of what f throws, or "no error".
template <typename F> std::string thrownText(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace TestSupport
