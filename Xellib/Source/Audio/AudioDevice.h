#pragma once
// The audio wrapper over the sound kit: the kit's start-up and shut-down (context), a device of named
// tracks, tracks of voice slots (wavers) and the handle of a played sound (a waver pointer).
//
// Threads: track operations come from the Update thread and, for pause and resume at focus changes and
// stop at shut-down, from the main thread; they rely on the kit's own locking. The server thread (auto
// mode) only steps the kit. Devices are built and destroyed by their owner's thread.

#include "Xellib/Source/Audio/AudioSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace SoundKit {
struct Player;
struct VoicePool;
struct Source3d;
struct Listener;
} // namespace SoundKit

namespace perid {

class allocator_t;

namespace audio {

class bad_audio_initialize : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

enum thread_model : std::int32_t { auto_process = 0, manual_process = 1 };

// The whole configuration file in memory, or none.
struct config_image {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    bool owned = false;
};

struct device_config {
    std::int32_t threadModel = auto_process;
    std::uint32_t serverFrequency = 60;
    std::int32_t maxSources = 16;
    std::int32_t samplingRate = 48000;
    std::int32_t outputChannels = 2;
    config_image configImage;
    allocator_t* allocator = nullptr;
    bool flag = true;

    device_config() = default;
    // Moving takes the image with it and leaves the source record empty.
    device_config(device_config&& other) noexcept;
    device_config& operator=(device_config&& other) noexcept;
    device_config(const device_config&) = delete;
    device_config& operator=(const device_config&) = delete;
    ~device_config();
};

// 800000 / frequency, in microseconds: the server thread sleeps 80 % of a server period.
std::uint32_t server_period_microseconds(std::uint32_t serverFrequency);

class track;

struct vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The device's 3D listener: placed, then applied with update.
class listener {
public:
    explicit listener(SoundKit::Listener* native) : _native(native) {}
    void set_position(const vector3& position);
    void set_orientation(const vector3& front, const vector3& top);
    void update();
    SoundKit::Listener* native_handle() const { return _native; }

private:
    SoundKit::Listener* _native;
};

// The kit's life for one device: start-up in the constructor, shut-down in the destructor.
class context {
public:
    // Throws bad_audio_initialize (after logging it) on a start-up failure.
    explicit context(const device_config* config);
    ~context();
    context(const context&) = delete;
    context& operator=(const context&) = delete;

    const device_config& config() const { return *_config; }
    SoundKit::Listener* listener() const { return _listener; }
    bool busy() const { return _busy.load(); }
    std::uint32_t server_period() const { return _period; }

    // Kit memory requests; any thread.
    void* allocate(std::size_t size);
    void deallocate(void* block);

private:
    void start();
    void shutdown();
    void serverLoop();

    std::recursive_mutex _mutex;
    std::thread _server;
    std::atomic<bool> _busy{true};
    std::atomic<bool> _stopping{false};
    const device_config* _config;
    std::int32_t _streamReservation = -1;
    SoundKit::Listener* _listener = nullptr;
    std::uint32_t _period = 0;
    bool _kitStarted = false;
};

class device {
public:
    explicit device(device_config&& config);
    ~device();
    device(const device&) = delete;
    device& operator=(const device&) = delete;

    // Appends the track (not owned) and attaches it: player, voice pool and wavers.
    void add_track(track* t);
    // Exact name; null and a warning on a miss.
    track* find_track(std::string_view name) const;
    // Keeps nothing: a loaded cue sheet lives as long as some other handle holds its details.
    void associate_source(source s);

    const device_config& config() const { return _config; }
    context& get_context() { return *_context; }
    audio::listener get_listener() const { return audio::listener(_context->listener()); }
    const std::vector<track*>& tracks() const { return _tracks; }

private:
    device_config _config;
    std::unique_ptr<context> _context;
    std::vector<track*> _tracks;
};

enum track_kind : std::int32_t { positional = 0, flat = 1 };

struct track_setup {
    std::uint64_t waverCount = 1;
    float volume = 1.0f;
    std::int32_t kind = flat;
    std::int32_t maxSamplingRate = 48000;
    bool flag = true;
};

// Told about a player's events (the program installs none).
class track_listener {
public:
    virtual ~track_listener() = default;
    virtual void on_event(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) = 0;
};

// One voice slot of a track.
struct waver {
    struct source3d_holder {
        SoundKit::Source3d* handle = nullptr;
        ~source3d_holder();
    };
    struct parameter_entry {
        std::uint32_t id = 0;
        float value = 0;
    };
    struct parameter {
        std::atomic<std::int32_t> playbackId{-1};
        float value = 1.0f;
        std::vector<parameter_entry> entries;
    };

    track* owner = nullptr;
    std::unique_ptr<source3d_holder> source;
    std::unique_ptr<parameter> param;
};

class track {
public:
    track(std::string name, const track_setup& setup, std::vector<track_listener*> listeners = {});
    ~track();
    track(const track&) = delete;
    track& operator=(const track&) = delete;

    // The first free waver takes the cue; null when none is free, the kit refuses or not attached.
    waver* play(std::string_view cue);
    void pause();
    void resume();
    void stop();
    void volume(float value);
    SoundKit::Player* native_handle();

    const std::string& name() const { return _name; }
    float get_volume() const { return _volume; }
    std::int32_t kind() const { return _kind; }
    std::uint64_t waver_count() const { return _waverCount; }
    const std::vector<waver>& wavers() const { return _wavers; }
    bool attached() const { return _native != nullptr; }
    SoundKit::VoicePool* voice_pool() const;

private:
    friend class device;
    struct native_pair {
        SoundKit::Player* player = nullptr;
        SoundKit::VoicePool* pool = nullptr;
    };
    void attach(context& ctx);
    static void forwardEvent(void* object, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);

    std::string _name;
    std::vector<waver> _wavers;
    std::vector<track_listener*> _listeners;
    std::uint64_t _waverCount;
    float _volume;
    std::int32_t _kind;
    std::int32_t _maxSamplingRate;
    bool _flag;
    std::unique_ptr<native_pair> _native;
};

// Destroys the track a slot holds and clears the slot.
void delete_track(track*& slot);

// True only while the kit reports the sound preparing or playing and not paused.
bool is_playing(const waver* slot);
// Stops the sound, frees its voice slot and clears the handle.
void stop(waver*& slot);

} // namespace audio
} // namespace perid
