#include "Platform/Sound/MovieKit.h"

#include "Platform/Sound/KitFiles.h"
#include "Platform/Sound/KitMemory.h"
#include "Platform/Sound/Testing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <string>

namespace MovieKit {

struct Player {
    void* block = nullptr;
    std::string file;
    Status status = Stop;
    bool paused = false;
    float volume = 1.0f;
    KitFiles::MovieHeader header;
    double time = 0;
    std::int32_t released = -1;
    std::int32_t shown = -1;
};

namespace {

// One game frame per clock step.
constexpr double kStep = 1.0 / 60.0;

struct State {
    std::recursive_mutex mutex;
    KitMemory::Heap heap;
    Testing::KitInfo info;
    void* workBlock = nullptr;
    std::set<Player*> players;
};

State& state() {
    static State s;
    return s;
}

std::int32_t dueFrame(const Player& p) {
    double frame = std::floor(p.time * p.header.framesPerSecond);
    // A header's frame count or rate may put the frame past what an int holds, or make it no number.
    if (!(frame >= 0.0)) {
        frame = 0.0;
    }
    frame = std::min<double>(frame, p.header.frameCount - 1.0);
    return static_cast<std::int32_t>(std::min<double>(frame, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

void setMemoryFunctions(AllocFunction allocate, FreeFunction release, void* object) {
    std::lock_guard lock(state().mutex);
    state().heap.allocate = allocate;
    state().heap.release = release;
    state().heap.object = object;
}

bool initialize(const LibraryConfig& config) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.info.initialized || config.maxDecoderHandles <= 0) {
        return false;
    }
    s.info.initialized = true;
    s.info.maxDecoders = config.maxDecoderHandles;
    s.info.version = config.version;
    s.workBlock = s.heap.take(2048);
    return true;
}

void setupFollowUp() {
    std::lock_guard lock(state().mutex);
    state().info.followUpDone = state().info.initialized;
}

void finalize() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.info.initialized) {
        return;
    }
    s.heap.give(s.workBlock);
    s.workBlock = nullptr;
    s.info.initialized = false;
    s.info.followUpDone = false;
}

Player* createPlayer() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.info.initialized || s.info.players >= s.info.maxDecoders) {
        return nullptr;
    }
    auto* player = new Player;
    player->block = s.heap.take(1024);
    s.players.insert(player);
    ++s.info.players;
    return player;
}

void destroyPlayer(Player* player) {
    if (player == nullptr) {
        return;
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    KitMemory::destroy(s.heap, s.players, s.info.players, player);
}

void setFile(Player* player, const char* path) {
    if (player == nullptr) {
        return;
    }
    std::lock_guard lock(state().mutex);
    player->file = path != nullptr ? path : "";
}

void start(Player* player) {
    if (player == nullptr) {
        return;
    }
    std::lock_guard lock(state().mutex);
    player->status = DecodeHeader;
    player->paused = false;
    player->time = 0;
    player->released = -1;
    player->shown = -1;
}

void stop(Player* player) {
    if (player == nullptr) {
        return;
    }
    std::lock_guard lock(state().mutex);
    if (player->status != Error) {
        player->status = Stop;
    }
}

void pause(Player* player, bool paused) {
    if (player == nullptr) {
        return;
    }
    std::lock_guard lock(state().mutex);
    player->paused = paused;
}

bool isPaused(const Player* player) {
    std::lock_guard lock(state().mutex);
    return player != nullptr && player->paused;
}

Status getStatus(const Player* player) {
    std::lock_guard lock(state().mutex);
    return player != nullptr ? player->status : Error;
}

void setVolume(Player* player, float volume) {
    if (player == nullptr) {
        return;
    }
    std::lock_guard lock(state().mutex);
    player->volume = volume;
}

void executeMain() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    ++s.info.executeCalls;
    for (Player* p : s.players) {
        if (p->status == DecodeHeader) {
            p->status = KitFiles::readMovieHeader(p->file, p->header) ? Prepare : Error;
        } else if (p->status == Prepare) {
            p->status = Playing;
        }
    }
}

void syncMasterTimer() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (Player* p : s.players) {
        if (p->status != Playing || p->paused) {
            continue;
        }
        p->time += kStep;
        if (p->time * p->header.framesPerSecond >= p->header.frameCount) {
            p->status = PlayEnd;
        }
    }
}

bool getFrameOnTime(Player* player, FrameInfo* frame) {
    if (player == nullptr || frame == nullptr) {
        return false;
    }
    std::lock_guard lock(state().mutex);
    if (player->status != Playing || player->header.frameCount == 0) {
        return false;
    }
    const std::int32_t due = dueFrame(*player);
    if (due <= player->released) {
        return false;
    }
    frame->frameNumber = due;
    frame->time = due / static_cast<double>(player->header.framesPerSecond);
    frame->width = player->header.width;
    frame->height = player->header.height;
    return true;
}

void copyFrameToArgb32(Player* player, const FrameInfo& frame, void* destination, std::uint32_t pitch,
                       std::uint32_t bufferSize) {
    if (player == nullptr || destination == nullptr || pitch == 0) {
        return;
    }
    std::lock_guard lock(state().mutex);
    auto* out = static_cast<std::uint8_t*>(destination);
    const std::uint64_t rowBytes = std::min<std::uint64_t>(std::uint64_t{frame.width} * 4, pitch);
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        const std::uint64_t rowStart = std::uint64_t{y} * pitch;
        if (rowStart + rowBytes > bufferSize) {
            break;
        }
        // Whole pixels only: a pitch that is no multiple of 4 leaves the row's last bytes alone.
        for (std::uint32_t x = 0; x * 4ull + 4 <= rowBytes; ++x) {
            const std::uint32_t pixel = Testing::pixelOf(frame.frameNumber, static_cast<std::int32_t>(x),
                                                         static_cast<std::int32_t>(y));
            std::memcpy(out + rowStart + x * 4ull, &pixel, 4);
        }
    }
    player->shown = frame.frameNumber;
}

void releaseFrame(Player* player, const FrameInfo& frame) {
    if (player == nullptr) {
        return;
    }
    std::lock_guard lock(state().mutex);
    player->released = std::max(player->released, frame.frameNumber);
}

namespace Testing {

void reset() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (Player* p : s.players) {
        delete p;
    }
    s.players.clear();
    s.info = KitInfo{};
    s.heap = KitMemory::Heap{};
    s.workBlock = nullptr;
}

KitInfo kit() {
    std::lock_guard lock(state().mutex);
    KitInfo info = state().info;
    info.outstandingBlocks = state().heap.outstanding;
    return info;
}

float volume(const Player* player) {
    std::lock_guard lock(state().mutex);
    return player != nullptr ? player->volume : 0.0f;
}

bool paused(const Player* player) {
    return isPaused(player);
}

std::string file(const Player* player) {
    std::lock_guard lock(state().mutex);
    return player != nullptr ? player->file : "";
}

std::int32_t frameShown(const Player* player) {
    std::lock_guard lock(state().mutex);
    return player != nullptr ? player->shown : -1;
}

std::uint32_t pixelOf(std::int32_t frame, std::int32_t x, std::int32_t y) {
    return 0xFF000000u | (static_cast<std::uint32_t>(frame & 0xFF) << 16) |
           (static_cast<std::uint32_t>(x & 0xFF) << 8) | static_cast<std::uint32_t>(y & 0xFF);
}

} // namespace Testing

} // namespace MovieKit
