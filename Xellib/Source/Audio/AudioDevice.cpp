/*
 * Runs the sound kit for one device and plays cues through named tracks. A device holds its
 * configuration and a context, which starts the kit, steps it from a server thread in auto mode
 * and shuts it down. Adding a track attaches it to that context and gives it a player, a voice
 * pool and its wavers; until then play, pause, resume, stop and volume only log an error. play
 * hands out a pointer to a free waver and the free function stop gives it back; the waver's
 * playback id, -1 when free, is the state they share.
 */
#include "Xellib/Source/Audio/AudioDevice.h"

#include "Platform/Sound/SoundKit.h"
#include "Xellib/Source/Audio/Allocator.h"
#include "Xellib/Source/Audio/Log.h"

#include <chrono>
#include <cstdlib>
#include <utility>

namespace perid::audio {
namespace {

// Voice pools are numbered program-wide, in a byte.
std::atomic<std::uint8_t> g_nextPoolId{0};

void kitError(const char* text, void*) {
    errorOnce(text != nullptr ? text : "");
}

// The kit asks for memory without a context pointer of its own: the one running context answers.
std::atomic<context*> g_memoryContext{nullptr};

// Answers null while no context is registered, otherwise goes through the context's lock to the
// configured allocator.
void* kitAllocate(void*, std::uint32_t size) {
    context* ctx = g_memoryContext.load();
    return ctx != nullptr ? ctx->allocate(size) : nullptr;
}

void kitFree(void*, void* block) {
    context* ctx = g_memoryContext.load();
    if (ctx != nullptr) {
        ctx->deallocate(block);
    }
}

// Deletes the bytes only when the record owns them. Resetting the record makes a second call
// harmless.
void freeImage(config_image& image) {
    if (image.owned) {
        delete[] image.data;
    }
    image = config_image{};
}

} // namespace

// The member initialisers have already run, so the assignment finds an empty image to free here.
device_config::device_config(device_config&& other) noexcept {
    *this = std::move(other);
}

device_config& device_config::operator=(device_config&& other) noexcept {
    // Without this test a self-move would free the image before taking it.
    if (this != &other) {
        freeImage(configImage);
        threadModel = other.threadModel;
        serverFrequency = other.serverFrequency;
        maxSources = other.maxSources;
        samplingRate = other.samplingRate;
        outputChannels = other.outputChannels;
        // The source is left with no data and owned false, so its destructor cannot delete the
        // image a second time.
        configImage = std::exchange(other.configImage, config_image{});
        allocator = std::exchange(other.allocator, nullptr);
        flag = other.flag;
        other.threadModel = 0;
        other.serverFrequency = 0;
        other.maxSources = 0;
        other.samplingRate = 0;
        other.outputChannels = 0;
    }
    return *this;
}

device_config::~device_config() {
    freeImage(configImage);
}

// Integer division: 60 gives 13333 microseconds, against a full period of about 16667. Zero gives
// 0 instead of dividing.
std::uint32_t server_period_microseconds(std::uint32_t serverFrequency) {
    return serverFrequency == 0 ? 0 : 800000u / serverFrequency;
}

// ---- context ----

context::context(const device_config* config) : _config(config) {
    try {
        start();
    } catch (const bad_audio_initialize& e) {
        error(e.what());
        // The destructor does not run when a constructor throws, so the clean-up happens here. It
        // also joins the server thread, since destroying a joinable std::thread ends the program.
        shutdown();
        throw;
    }
}

void context::start() {
    if (_config->allocator == nullptr) {
        throw bad_audio_initialize("Tried to initialized, but allocator is nullptr.");
    }
    SoundKit::setErrorCallback(&kitError, nullptr);
    message("===== Start initialize context in perid::audio::device =====");

    std::string style = "using process style : ";
    if (_config->threadModel == auto_process) {
        style += "auto process.";
    } else if (_config->threadModel == manual_process) {
        style += "manual process.";
    } else {
        throw bad_audio_initialize("Tried to initialized, but unknown thread model.");
    }
    // A zero frequency would divide by zero in the server period.
    if (_config->serverFrequency == 0) {
        throw bad_audio_initialize("Tried to initialized, but server frequency is zero.");
    }
    _period = server_period_microseconds(_config->serverFrequency);
    if (_config->threadModel == auto_process) {
        // The thread starts before the kit does, but serverLoop waits while _busy is true, which
        // lasts until the end of start. _period has to be set before this line because the thread
        // reads it without a lock.
        _server = std::thread([this] { serverLoop(); });
    }
    message(style);

    message("maximum cooperation source : " + std::to_string(_config->maxSources));
    message("output channel : " + std::to_string(_config->outputChannels));
    message("sampling rate  : " + std::to_string(_config->samplingRate));
    message("base system update frequency : " + std::to_string(_config->serverFrequency));
    message(std::string("config file are ") +
            (_config->configImage.data != nullptr ? "available." : "unavailable."));
    message(std::string("allocator using ") +
            (_config->allocator == default_allocator() ? "default." : "user definition."));

    SoundKit::Config kit = SoundKit::defaultConfig();
    // In auto mode serverLoop supplies the kit's steps through executeServer; in manual mode no
    // thread is started here.
    kit.threadModel = SoundKit::UserMultiThread;
    kit.serverFrequency = static_cast<float>(_config->serverFrequency);
    kit.maxVirtualVoices = _config->maxSources;
    if (_config->configImage.data != nullptr) {
        kit.acfData = _config->configImage.data;
        kit.acfSize = _config->configImage.size;
    }
    kit.outputChannels = _config->outputChannels;
    kit.outputSamplingRate = _config->samplingRate;
    kit.file = SoundKit::FileSettings{.threadModel = 0,
                                      .maxBinders = 32,
                                      .maxLoaders = 512,
                                      .maxGroupLoaders = 2,
                                      .maxStandardHandles = 16,
                                      .maxInstallers = 0,
                                      .maxBinds = 32,
                                      .maxFiles = 32,
                                      .maxPath = 256,
                                      .version = 0x02780500};

    // Registered before the memory functions are installed and the kit starts, so requests made
    // during initialize already find this context.
    g_memoryContext.store(this);
    SoundKit::setMemoryFunctions(&kitAllocate, &kitFree, nullptr);
    if (!SoundKit::initialize(kit)) {
        // Carrying on would report a device that plays nothing as started.
        throw bad_audio_initialize("Tried to initialized, but the sound kit refused to start.");
    }
    // From here on shutdown has a kit to take down; a failure before this line skips that part.
    _kitStarted = true;

    const std::int32_t buses = SoundKit::getNumDspBusSettings();
    for (std::int32_t i = 0; i < buses; ++i) {
        if (const char* name = SoundKit::getDspBusSettingName(i)) {
            SoundKit::attachDspBusSetting(name);
        }
    }

    SoundKit::StreamReservation reservation;
    reservation.identifier = 0;
    reservation.maxStreams = 8;
    // Budgets all eight streams at the bit rate of two channels at 48000.
    reservation.maxBps = 8 * SoundKit::calculateBitRate(2, 48000);
    reservation.maxMovieStreams = 0;
    reservation.numSecurementBuffers = 4;
    _streamReservation = SoundKit::reserveStreams(reservation);

    _listener = SoundKit::createListener();
    SoundKit::setDefaultAttenuation(0.0f, 100.0f);

    message("====== End initialize context in perid::audio::device ======");
    // Comes last because it lets the waiting server thread begin stepping the kit, which must be
    // fully set up by then.
    _busy.store(false);
}

// Body of the auto-mode thread: waits for start-up to finish, then repeats wait for work, sleep
// one period, step the kit, until shutdown raises the flags.
void context::serverLoop() {
    // Start-up may still be running, or may have failed (then shut-down stops the wait).
    while (_busy.load() && !_stopping.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    while (!_stopping.load()) {
        // Nothing playing needs no steps: the thread sleeps until the first play instead of waking
        // every period for nothing.
        SoundKit::awaitServerWork(_stopping);
        std::this_thread::sleep_for(std::chrono::microseconds(_period));
        // Shut-down may have begun during the sleep; leaving here avoids one more step.
        if (_busy.load()) {
            break;
        }
        SoundKit::executeServer();
    }
}

// Undoes start as far as it got, for both the destructor and a failed constructor. The thread goes
// first, then the kit's objects, then the kit, then the memory hooks.
void context::shutdown() {
    if (_server.joinable()) {
        _busy.store(true);
        _stopping.store(true);
        // The flags alone do not end a wait inside awaitServerWork, so the thread is woken after
        // they are set. The join then guarantees that no step overlaps the teardown below.
        SoundKit::wakeServer();
        _server.join();
    }
    if (_kitStarted) {
        SoundKit::unregisterAcf();
        SoundKit::destroyListener(_listener);
        _listener = nullptr;
        if (_streamReservation != -1) {
            SoundKit::releaseStreams(_streamReservation);
            _streamReservation = -1;
        }
        SoundKit::detachDspBusSetting();
        SoundKit::finalize();
        _kitStarted = false;
    }
    // Removed only after finalize, so that blocks the kit frees while closing still reach the
    // allocator.
    SoundKit::setMemoryFunctions(nullptr, nullptr, nullptr);
    context* self = this;
    // Clears the registration only if it is still this context, leaving one made by another
    // context in place.
    g_memoryContext.compare_exchange_strong(self, nullptr);
}

context::~context() {
    shutdown();
}

// Requests through this context are serialised, so the allocator sees them one at a time. The
// mutex is recursive, so a nested request on the same thread does not deadlock.
void* context::allocate(std::size_t size) {
    std::lock_guard lock(_mutex);
    return _config->allocator->allocate(size);
}

void context::deallocate(void* block) {
    std::lock_guard lock(_mutex);
    _config->allocator->deallocate(block);
}

// ---- device ----

void listener::set_position(const vector3& position) {
    SoundKit::setListenerPosition(_native, {position.x, position.y, position.z});
}

void listener::set_orientation(const vector3& front, const vector3& top) {
    SoundKit::setListenerOrientation(_native, {front.x, front.y, front.z}, {top.x, top.y, top.z});
}

void listener::update() {
    SoundKit::updateListener(_native);
}

device::device(device_config&& config) : _config(std::move(config)) {
    // The context keeps a pointer to _config, so the configuration is moved into the member first
    // and must outlive the context.
    _context = std::make_unique<context>(&_config);
}

device::~device() {
    // Shuts the kit down. Tracks are not owned and their destructors still call the kit, so
    // attached tracks have to be deleted before this.
    _context.reset();
}

void device::add_track(track* t) {
    _tracks.push_back(t);
    t->attach(*_context);
}

// Searches in the order of adding, so the first of two tracks with the same name wins. It reads
// through the stored pointers, so a listed track must still exist.
track* device::find_track(std::string_view name) const {
    for (track* t : _tracks) {
        if (t->name() == name) {
            return t;
        }
    }
    warning("track name [" + std::string(name) + "] was not found...");
    return nullptr;
}

void device::associate_source(source s) {
    if (!s || !s.get()->exists()) {
        warning("In function perid::audio::device::associate_source(). will associating source object, but "
                "source file is not exists.");
    }
    // Drops only this by-value handle, and does so even after the warning.
    s.reset();
}

// ---- track ----

waver::source3d_holder::~source3d_holder() {
    SoundKit::destroySource3d(handle);
}

// Only records the setup and touches no kit object; attach creates those later from the stored
// values.
track::track(std::string name, const track_setup& setup, std::vector<track_listener*> listeners)
    : _name(std::move(name)), _listeners(std::move(listeners)), _waverCount(setup.waverCount),
      _volume(setup.volume), _kind(setup.kind), _maxSamplingRate(setup.maxSamplingRate), _flag(setup.flag) {
    message("make audio track [" + _name + "]. number of waver is " + std::to_string(_waverCount));
}

void track::attach(context& ctx) {
    SoundKit::VoicePoolConfig poolConfig;
    // The identifier ties this track's player to its own pool further down. Numbers are handed out
    // in attach order across all devices.
    poolConfig.identifier = g_nextPoolId.fetch_add(1);
    // One voice per waver: a track of 4 wavers gets a pool of 4 voices.
    poolConfig.numVoices = static_cast<std::int32_t>(_waverCount);
    poolConfig.maxChannels = ctx.config().outputChannels;
    poolConfig.maxSamplingRate = _maxSamplingRate;
    poolConfig.streaming = true;
    poolConfig.rendererType = 2;
    poolConfig.decodeLatency = 0;
    SoundKit::VoicePool* pool = SoundKit::createStandardVoicePool(poolConfig);

    SoundKit::PlayerConfig playerConfig;
    playerConfig.voiceAllocationMethod = 0;
    playerConfig.maxPathStrings = 1;
    playerConfig.maxPath = 0;
    playerConfig.maxAisacs = 8;
    playerConfig.updatesTime = true;
    playerConfig.syncedTimer = false;
    SoundKit::Player* player = SoundKit::createPlayer(playerConfig);
    SoundKit::setVoicePoolIdentifier(player, poolConfig.identifier);
    SoundKit::setListener(player, ctx.listener());

    _native = std::make_unique<native_pair>(native_pair{player, pool});
    // A starting level only: play sets _volume before each start, and get_volume reports _volume,
    // not this value.
    SoundKit::setVolume(player, 0.02f);
    SoundKit::updateAll(player);

    // play returns pointers into this vector, so it must not grow or be reordered once attach has
    // filled it.
    _wavers.reserve(_waverCount);
    for (std::uint64_t i = 0; i < _waverCount; ++i) {
        waver w;
        w.owner = this;
        // Held by pointer so that moving the waver into the vector passes the handle on without
        // destroying the source.
        w.source = std::make_unique<waver::source3d_holder>();
        w.source->handle = SoundKit::createSource3d();
        w.param = std::make_unique<waver::parameter>();
        _wavers.push_back(std::move(w));
    }
    SoundKit::setPanType(player, _kind == positional ? 1 : 0);
    if (!_listeners.empty()) {
        // The kit receives the bare track pointer, so the track must stay at its address until the
        // destructor removes the callback.
        SoundKit::setPlayerCallback(player, &track::forwardEvent, this);
    }
}

// object is the track given at registration. The listener list is set in the constructor and
// cleared only after the callback is removed, so it is read without a lock.
void track::forwardEvent(void* object, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    for (track_listener* listener : static_cast<track*>(object)->_listeners) {
        listener->on_event(a, b, c, d);
    }
}

// Takes the first waver whose id is -1: with ids 7, -1, -1 the second one is used. Here an id
// returns to -1 only through the free function stop, so a sound that ends by itself keeps its
// waver until its handle is stopped.
waver* track::play(std::string_view cue) {
    if (!_native) {
        error("In function perid::audio::track::play(). play new sound [" + std::string(cue) +
              "], but did not attach context.");
        return nullptr;
    }
    SoundKit::Player* player = _native->player;
    SoundKit::setVolume(player, _volume);
    for (waver& w : _wavers) {
        if (w.param->playbackId.load() != -1) {
            continue;
        }
        w.param->entries.clear();
        // All wavers share one player, so the source, cue and start time are set anew before each
        // start.
        SoundKit::setSource(player, w.source->handle);
        // A string_view need not end in a zero byte, so the cue is copied to get a C string.
        const std::string name(cue);
        SoundKit::setCueName(player, name.c_str());
        SoundKit::setStartTime(player, 0);
        const SoundKit::PlaybackId id = SoundKit::start(player);
        // A refused start stores -1 again, so the waver stays free while the caller gets null.
        w.param->playbackId.store(id);
        return id == -1 ? nullptr : &w;
    }
    return nullptr;
}

void track::pause() {
    if (!_native) {
        error(
            "In function perid::audio::track::pause(). pause all playing sound, but did not attach context.");
        return;
    }
    SoundKit::pauseAll(_native->player, true);
}

void track::resume() {
    if (!_native) {
        error("In function perid::audio::track::resume(). resume all pausing sound, but did not attach "
              "context.");
        return;
    }
    SoundKit::resumeAll(_native->player);
}

void track::stop() {
    if (!_native) {
        error("In function perid::audio::track::stop(). stop all playing sound, but did not attach context.");
        return;
    }
    // Stops the sounds but leaves the wavers' ids as they are; handles still have to be given back
    // one by one.
    SoundKit::stopAll(_native->player);
}

// On an unattached track the value is dropped and _volume keeps its earlier setting.
void track::volume(float value) {
    if (!_native) {
        error("In function perid::audio::track::volume( float32_t ). set track volume, but did not attach "
              "context.");
        return;
    }
    _volume = value;
    SoundKit::setVolume(_native->player, value);
    SoundKit::updateAll(_native->player);
}

SoundKit::Player* track::native_handle() {
    if (!_native) {
        error("In function perid::audio::track::native_handle(). get native handle, but did not attach "
              "context.");
        return nullptr;
    }
    return _native->player;
}

// Unlike native_handle, an unattached track gives null here without logging an error.
SoundKit::VoicePool* track::voice_pool() const {
    return _native ? _native->pool : nullptr;
}

track::~track() {
    if (_native) {
        // The callback goes first so that no event reaches a track being torn down. The 3D sources
        // are destroyed with the wavers, after the player that used them.
        SoundKit::setPlayerCallback(_native->player, nullptr, nullptr);
        SoundKit::destroyVoicePool(_native->pool);
        SoundKit::destroyPlayer(_native->player);
        _native.reset();
    }
    _wavers.clear();
    _listeners.clear();
}

// A null slot is fine. Waver handles from this track become invalid, because the wavers are
// destroyed with it.
void delete_track(track*& slot) {
    delete slot;
    slot = nullptr;
}

// A sound still preparing counts as playing, so the answer is already true just after a start; a
// paused one gives false although its waver is still taken.
bool is_playing(const waver* slot) {
    if (slot == nullptr) {
        return false;
    }
    const SoundKit::PlaybackId id = slot->param->playbackId.load();
    const SoundKit::Status status = SoundKit::getStatus(id);
    return (status == SoundKit::Prep || status == SoundKit::Playing) && !SoundKit::isPaused(id);
}

void stop(waver*& slot) {
    if (slot != nullptr) {
        SoundKit::stop(slot->param->playbackId.load());
        // The kit is stopped before the waver is marked free, since the next play may take it and
        // overwrite the id. Other copies of the handle are not cleared and would then refer to the
        // new sound.
        slot->param->playbackId.store(-1);
    }
    slot = nullptr;
}

} // namespace perid::audio
