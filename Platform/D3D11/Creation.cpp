/*
 * Lets tests make chosen kinds of device creation fail and count how often each kind was asked
 * for. The switches and counts are shared by the whole process, so they carry over between tests
 * until resetCreationControls runs.
 */
#include <array>
#include <atomic>

#include "Platform/D3D11/StandIn.h"

namespace {

// Texture3D must stay the last enumerator, or a later kind would index past both arrays.
constexpr std::size_t kCreationKinds =
    static_cast<std::size_t>(Platform::D3D11::Testing::Creation::Texture3D) + 1;

struct CreationControls {
    std::array<std::atomic<bool>, kCreationKinds> fails{};
    std::array<std::atomic<int>, kCreationKinds> counts{};
};

CreationControls& creationControls() {
    static CreationControls c;
    return c;
}

} // namespace

namespace Platform::D3D11 {

bool creationFails(Testing::Creation call) {
    const auto i = static_cast<std::size_t>(call);
    // Counted before the switch is read, so refused calls are included.
    creationControls().counts[i].fetch_add(1, std::memory_order_relaxed);
    return creationControls().fails[i].load(std::memory_order_relaxed);
}

void resetCreationControls() {
    for (std::size_t i = 0; i < kCreationKinds; ++i) {
        creationControls().fails[i].store(false, std::memory_order_relaxed);
        creationControls().counts[i].store(0, std::memory_order_relaxed);
    }
}

namespace Testing {

void setCreationFails(Creation call, bool fails) {
    creationControls().fails[static_cast<std::size_t>(call)].store(fails, std::memory_order_relaxed);
}

int creationCount(Creation call) {
    return creationControls().counts[static_cast<std::size_t>(call)].load(std::memory_order_relaxed);
}

} // namespace Testing

} // namespace Platform::D3D11
