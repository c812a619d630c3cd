#include "Pomlib/Audio/MoviePlayer.h"

#include "Platform/D3D11/D3D11.h"
#include "Platform/Sound/MovieKit.h"
#include "Xellib/Source/Audio/Allocator.h"
#include "Xellib/Source/Audio/MoviePlayerPool.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/Config.h"
#include "Xellib/Source/System/Singleton.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex g_hooksMutex;
CMoviePlayer::GameHooks g_hooks;

CMoviePlayer::GameHooks hooks() {
    std::lock_guard lock(g_hooksMutex);
    return g_hooks;
}

void resetHooks() {
    std::lock_guard lock(g_hooksMutex);
    g_hooks = {};
}
const Xellib::SingletonResetRegistration g_resetMoviePlayer(&resetHooks);

// The VSync value a movie overrides, put back when it ends.
std::atomic<std::int32_t> g_savedVSync{1};

// The texture's caller unmaps what lock mapped.
void unmapTexture(const Xellib::ProceduralTexture& texture) {
    Xellib::SwapChain* chain = Xellib::getCurrentSwapChain();
    ID3D11DeviceContext* context = chain != nullptr ? chain->getContext() : nullptr;
    const Xellib::TextureRecord* record = texture.getRecord(0);
    if (context != nullptr && record != nullptr && record->resource != nullptr) {
        context->Unmap(record->resource, 0);
    }
}

} // namespace

void CMoviePlayer::SetGameHooks(const GameHooks& newHooks) {
    std::lock_guard lock(g_hooksMutex);
    g_hooks = newHooks;
}

CMoviePlayer::CMoviePlayer() = default;

CMoviePlayer::~CMoviePlayer() {
    perid::movie::player* entry = _current.exchange(nullptr);
    perid::movie::player::reset(entry);
}

void CMoviePlayer::CreateTexture(std::uint32_t width, std::uint32_t height) {
    _texture.construct(width, height);
}

void CMoviePlayer::CreatePool() {
    _pool = std::make_unique<perid::movie::player_pool>(2, perid::default_allocator());
    _ready.store(_pool != nullptr, std::memory_order_relaxed);
}

void CMoviePlayer::Shutdown() {
    const std::lock_guard lock(_entryMutex);
    _ready.store(false, std::memory_order_relaxed);
    perid::movie::player* entry = _current.exchange(nullptr);
    perid::movie::player::reset(entry);
    _pool.reset();
    _stopped.store(true, std::memory_order_relaxed);
}

void CMoviePlayer::Clear() {
    _ready.store(false, std::memory_order_relaxed);
    _stopped.store(false, std::memory_order_relaxed);
}

void CMoviePlayer::clearTexture() {
    std::uint32_t pitch = 0;
    if (std::uint8_t* pixels = _texture.lock(&pitch)) {
        std::memset(pixels, 0, static_cast<std::size_t>(_texture.getHeight(0)) * pitch);
        unmapTexture(_texture);
        _texture.bind(0, 0);
    }
}

void CMoviePlayer::Play(const char* path, float volume) {
    std::int32_t vsync = 1;
    Xellib::Config::get("System", "VSync", vsync);
    g_savedVSync.store(vsync);
    // Outside the allowed list: readers get the default 1, so presentation waits for the sync.
    Xellib::Config::set("System", "VSync", 30);

    _clearPending.store(true, std::memory_order_relaxed);
    perid::movie::player* next = nullptr;
    {
        const std::lock_guard lock(_entryMutex);
        perid::movie::player* previous = _current.load(std::memory_order_acquire);
        if (previous != nullptr) {
            MovieKit::stop(previous->handle);
        }
        next = _pool ? _pool->acquire(path) : nullptr;
        perid::movie::player::release(previous);
        _current.store(next, std::memory_order_release);
    }

    float demo = 1.0f;
    float master = 1.0f;
    const GameHooks current = hooks();
    if (current.volumeScales != nullptr && current.volumeScales(demo, master)) {
        volume = volume * demo * master;
    }
    if (next != nullptr) {
        MovieKit::setVolume(next->handle, volume);
    }
    _stopped.store(false, std::memory_order_relaxed);
}

void CMoviePlayer::PlayLogoMovie() {
    const GameHooks current = hooks();
    const float volume = current.movieSoundVolume != nullptr ? current.movieSoundVolume("LicenseLogo") : 1.0f;
    Play("GameData/Movie/0126_Logo_Black_FIX_1920x1080.usm", volume);
}

void CMoviePlayer::RestoreVSync() {
    Xellib::Config::set("System", "VSync", g_savedVSync.load());
}

void CMoviePlayer::Update() {
    if (!_ready.load(std::memory_order_relaxed)) {
        return;
    }
    // The frame buffers are copied under the lock an ending movie releases its entry under.
    const std::lock_guard lock(_entryMutex);
    std::uint32_t pitch = 0;
    std::uint8_t* pixels = _texture.lock(&pitch);
    const std::uint32_t rows = _texture.getHeight(0);
    perid::movie::player* entry = _current.load(std::memory_order_acquire);
    const bool clear = _clearPending.exchange(false, std::memory_order_relaxed);
    if (_stopped.load(std::memory_order_relaxed) || clear) {
        if (pixels != nullptr) {
            std::memset(pixels, 0, static_cast<std::size_t>(rows) * pitch);
        }
    }
    if (!_stopped.load(std::memory_order_relaxed) && entry != nullptr) {
        entry->destination = pixels;
        entry->destinationSize = rows * pitch;
        entry->destinationPitch = pitch;
    }
    MovieKit::executeMain();
    MovieKit::syncMasterTimer();
    if (_pool && !_stopped.load(std::memory_order_relaxed)) {
        for (perid::movie::player* poolEntry : _pool->entries()) {
            perid::movie::player::update(poolEntry);
        }
    }
    unmapTexture(_texture);
    _texture.bind(0, 0);
}

bool CMoviePlayer::IsPlaying() {
    const std::lock_guard lock(_entryMutex);
    perid::movie::player* entry = _current.load(std::memory_order_acquire);
    if (entry == nullptr) {
        return false;
    }
    const MovieKit::Status status = MovieKit::getStatus(entry->handle);
    if (status >= MovieKit::DecodeHeader && status <= MovieKit::Playing) {
        return !_stopped.load(std::memory_order_relaxed);
    }
    _current.store(nullptr, std::memory_order_release);
    perid::movie::player::release(entry);
    return false;
}

void CMoviePlayer::Draw() {
    const bool playing = IsPlaying();
    if (!playing) {
        clearTexture();
        return;
    }
    if (!_ready.load(std::memory_order_relaxed)) {
        return;
    }
    // The picture covers the screen with its first row at the top.
    static constexpr float kCorners[4][3] = {
        {-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}};
    if (const GameHooks current = hooks(); current.drawScreenQuad != nullptr) {
        current.drawScreenQuad(&_texture, kCorners);
    }
}

void CMoviePlayer::Stop() {
    const std::lock_guard lock(_entryMutex);
    if (perid::movie::player* entry = _current.load(std::memory_order_acquire)) {
        MovieKit::stop(entry->handle);
    }
    _stopped.store(true, std::memory_order_relaxed);
}
