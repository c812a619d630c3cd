#include "Xellib/Source/Audio/MoviePlayerPool.h"

#include "Platform/Sound/MovieKit.h"
#include "Xellib/Source/Audio/Allocator.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace perid::movie {
namespace {

constexpr std::uint32_t kDefaultFrameBytes = 1920u * 1080u * 4u;

void* kitAllocate(void* object, std::uint32_t size) {
    return static_cast<allocator_t*>(object)->allocate(size);
}

void kitFree(void* object, void* block) {
    static_cast<allocator_t*>(object)->deallocate(block);
}

} // namespace

player_pool::player_pool(std::int32_t playerCount, allocator_t* allocator)
    : _playerCount(playerCount), _allocator(allocator) {
    MovieKit::setMemoryFunctions(&kitAllocate, &kitFree, allocator);
    MovieKit::initialize({.maxDecoderHandles = playerCount, .threadModel = 0, .version = 0x02180000});
    MovieKit::setupFollowUp();
    for (std::int32_t i = 0; i < playerCount; ++i) {
        MovieKit::Player* handle = MovieKit::createPlayer();
        void* block = allocator->allocate(sizeof(player));
        std::memset(block, 0, sizeof(player));
        auto* entry = new (block) player;
        entry->handle = handle;
        entry->links[0] = entry;
        _entries.push_back(entry);
    }
}

player_pool::~player_pool() {
    for (player* entry : _entries) {
        if (entry->frameBuffer != nullptr && entry->allocator != nullptr) {
            entry->allocator->deallocate(entry->frameBuffer);
        }
        MovieKit::destroyPlayer(entry->handle);
        entry->~player();
        _allocator->deallocate(entry);
    }
    _entries.clear();
    MovieKit::finalize();
    MovieKit::setMemoryFunctions(nullptr, nullptr, nullptr);
}

player* player_pool::acquire(const char* path) {
    for (player* entry : _entries) {
        if (entry->references.load() != 0) {
            continue;
        }
        MovieKit::setFile(entry->handle, path);
        MovieKit::start(entry->handle);
        entry->references.fetch_add(1);
        entry->allocator = _allocator;
        return entry;
    }
    return nullptr;
}

void player::update(player* entry) {
    if (entry == nullptr || entry->destination == nullptr) {
        return;
    }
    MovieKit::FrameInfo frame;
    if (MovieKit::getFrameOnTime(entry->handle, &frame)) {
        if (entry->frameBuffer == nullptr) {
            if (entry->destinationSize == 0) {
                entry->destinationSize = kDefaultFrameBytes;
            }
            entry->frameBuffer =
                static_cast<std::uint8_t*>(entry->allocator->allocate(entry->destinationSize));
            entry->frameBufferSize = entry->destinationSize;
            std::memset(entry->frameBuffer, 0, entry->frameBufferSize);
        }
        MovieKit::copyFrameToArgb32(entry->handle, frame, entry->frameBuffer, entry->destinationPitch,
                                    entry->frameBufferSize);
        MovieKit::releaseFrame(entry->handle, frame);
        entry->lastFrame = frame.frameNumber;
        entry->lastFrameTime = frame.time;
    }
    if (entry->frameBuffer != nullptr) {
        std::memcpy(entry->destination, entry->frameBuffer,
                    std::min(entry->destinationSize, entry->frameBufferSize));
    }
}

void player::release(player* entry) {
    if (entry == nullptr || entry->references.fetch_sub(1) != 1) {
        return;
    }
    if (entry->frameBuffer != nullptr && entry->allocator != nullptr) {
        entry->allocator->deallocate(entry->frameBuffer);
    }
    entry->lastFrame = 0;
    entry->lastFrameTime = 0;
    entry->destination = nullptr;
    entry->destinationSize = 0;
    entry->destinationPitch = 0;
    entry->allocator = nullptr;
    entry->frameBuffer = nullptr;
    entry->frameBufferSize = 0;
}

void player::reset(player*& slot) {
    release(slot);
    slot = nullptr;
}

} // namespace perid::movie
