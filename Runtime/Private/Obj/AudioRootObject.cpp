#include "Runtime/Private/Obj/AudioRootObject.h"

#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Audio/Allocator.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/DevTool/DebugLog.h"

#include <atomic>
#include <chrono>

namespace XelEngine {

namespace {

perid::audio::device* newDefaultDevice() {
    perid::audio::device_config config;
    config.threadModel = perid::audio::auto_process;
    config.serverFrequency = 60;
    config.maxSources = 48;
    config.samplingRate = 48000;
    config.outputChannels = 2;
    config.allocator = perid::default_allocator();
    return new perid::audio::device(std::move(config));
}

// The world direction of local +Z: the third column of the world matrix.
Xellib::Vector4 forwardOf(Component::ComponentBase* component) {
    Xellib::Matrix44 world;
    component->getWorldMatrix(world);
    return {world.m[0][2], world.m[1][2], world.m[2][2], 0.0f};
}

// Loaders of sources whose data was there when they started, until they have told their listeners.
std::atomic<std::size_t> g_loadsAtWork{0};

} // namespace

// One source loader: waits for the source's data, attaches it and tells the listener. Cancelling makes
// it give up at its next look.
struct AudioRootObject::Loader {
    std::string key;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    // Counted in g_loadsAtWork: its source's data was there at the start.
    bool counted = false;
    std::thread thread;

    void run(perid::audio::source details, AudioSourceDescription description,
             IConstructedAudioSourceListener* listener, perid::audio::device* device) {
        bool ready = false;
        while (!cancel.load(std::memory_order_acquire)) {
            if (details.get()->loaded() && details.get()->native_handle() != nullptr) {
                ready = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (ready && device != nullptr) {
            device->associate_source(details);
        }
        details.reset();
        if (listener != nullptr) {
            if (ready) {
                listener->onSourceConstructed(AudioSourceDescription(description));
            }
            // An auto-delete listener was handed over: it goes even when the load was given up.
            if (listener->isAutoDelete()) {
                delete listener;
            }
        }
        if (counted) {
            g_loadsAtWork.fetch_sub(1, std::memory_order_acq_rel);
        }
        done.store(true, std::memory_order_release);
    }
};

std::size_t AudioRootObject::loadsAtWork() {
    return g_loadsAtWork.load(std::memory_order_acquire);
}

AudioRootObject::AudioRootObject() : _device(newDefaultDevice()), _ownsDevice(1) {}

AudioRootObject::AudioRootObject(perid::audio::device* device) : _device(device), _ownsDevice(0) {}

AudioRootObject* AudioRootObject::createWithDefaultDevice() {
    auto* root = new AudioRootObject();
    root->initializeOnce();
    return root;
}

AudioRootObject::~AudioRootObject() {
    releaseAudio();
}

void AudioRootObject::releaseAudio() {
    reapLoaders(true, nullptr);
    // The sound components below go with the game object, after the tracks: silence them first.
    for (Component::ComponentBase* child : getChildren()) {
        if (auto* play = dynamic_cast<Component::AudioPlay*>(child)) {
            play->stopSound();
        }
    }
    // Tracks and sources go before an owned device: their players must not outlive the kit.
    _tracks.clear();
    _sources.clear();
    if (_ownsDevice != 0) {
        delete _device;
        _ownsDevice = 0;
    }
    _device = nullptr;
}

void AudioRootObject::release() {
    if (--_references != 0) {
        return;
    }
    if (getAudioRoot() == this) {
        setAudioRoot(nullptr);
    }
    // The sound goes at once: a device lent by the application audio goes right after this call.
    releaseAudio();
    // The game object waits for the sync phase's deletion: the last reference goes on the Update
    // thread while the main thread may be drawing this root.
    ComponentManager* manager = findComponentManager();
    if (manager != nullptr && manager->isRunning()) {
        manager->deleteComponent(this);
        return;
    }
    delete this;
}

perid::audio::track* AudioRootObject::addTrack(perid::audio::track* track) {
    _tracks.emplace_back(track);
    if (_device != nullptr) {
        _device->add_track(track);
    }
    return _tracks.back().get();
}

perid::audio::track* AudioRootObject::createTrack3d(const std::string& name, std::uint64_t wavers) {
    return addTrack(new perid::audio::track(
        name,
        {.waverCount = wavers, .volume = 1.0f, .kind = perid::audio::positional, .maxSamplingRate = 48000}));
}

perid::audio::track* AudioRootObject::createTrack2d(const std::string& name, std::uint64_t wavers) {
    return addTrack(new perid::audio::track(
        name, {.waverCount = wavers, .volume = 1.0f, .kind = perid::audio::flat, .maxSamplingRate = 48000}));
}

void AudioRootObject::reapLoaders(bool all, const std::string* key) {
    for (auto it = _loaders.begin(); it != _loaders.end();) {
        Loader& loader = **it;
        const bool named = key != nullptr && loader.key == *key;
        if (all || named) {
            loader.cancel.store(true, std::memory_order_release);
        }
        if (all || named || loader.done.load(std::memory_order_acquire)) {
            loader.thread.join();
            it = _loaders.erase(it);
        } else {
            ++it;
        }
    }
}

bool AudioRootObject::loadSource(const AudioSourceDescription& description, const std::string& key,
                                 IConstructedAudioSourceListener* listener) {
    perid::audio::source details(new perid::audio::source::details(description.fileName));
    if (!details.get()->exists()) {
        return false;
    }
    // The data loads before this returns (see below): a bank whose cue list is missing or unreadable
    // never becomes a source, and a loader waiting for it would wait for ever.
    if (!details.get()->loaded() || details.get()->native_handle() == nullptr) {
        Xellib::DebugLog::getInstance().printError(tsd::string(
            ("sound bank " + description.fileName + " refused: its cue list is missing or unreadable")
                .c_str()));
        return false;
    }
    reapLoaders(false, nullptr);
    auto loader = std::make_unique<Loader>();
    loader->key = key;
    Loader* raw = loader.get();
    // The data loaded before this returns: the loader only attaches it and tells the listener, which
    // scripted play waits for before the next frame.
    raw->counted = true;
    g_loadsAtWork.fetch_add(1, std::memory_order_acq_rel);
    raw->thread = std::thread(&Loader::run, raw, details, description, listener, _device);
    _loaders.push_back(std::move(loader));
    _sources.push_back({key, std::move(details)});
    return true;
}

bool AudioRootObject::removeSource(const std::string& key) {
    for (auto it = _sources.begin(); it != _sources.end(); ++it) {
        if (it->key.size() == key.size() && it->key == key) {
            // Its loader may still hold the listener, which the caller is about to drop.
            reapLoaders(false, &key);
            _sources.erase(it);
            return true;
        }
    }
    return false;
}

void AudioRootObject::forEachSource(const std::function<void(std::string)>& function) const {
    for (const SourceEntry& entry : _sources) {
        function(entry.key);
    }
}

bool AudioRootObject::registerCueSheet(const char* path, const char* name,
                                       IConstructedAudioSourceListener* listener) {
    if (path == nullptr || name == nullptr) {
        return false;
    }
    return loadSource({path}, name, listener);
}

void AudioRootObject::releaseCueSheet(const char* name) {
    if (name != nullptr) {
        removeSource(name);
    }
}

void AudioRootObject::setListener(Component::ComponentBase* component) {
    _listener = makeWeakComponent(component);
}

void AudioRootObject::setListenerTarget(Component::ComponentBase* target) {
    _listenerTarget = makeWeakComponent(target);
}

void AudioRootObject::setFollowFactors(float position, float direction) {
    _positionFactor = position;
    _directionFactor = direction;
}

void AudioRootObject::update(float step) {
    GameObject::update(step);
    Component::ComponentBase* component = getWeakComponent(_listener);
    if (component == nullptr || _device == nullptr) {
        return;
    }
    Xellib::Vector4 p;
    component->getWorldPosition(p);
    Xellib::Vector4 f = forwardOf(component);
    if (Component::ComponentBase* target = getWeakComponent(_listenerTarget)) {
        Xellib::Vector4 q;
        target->getWorldPosition(q);
        const Xellib::Vector4 g = forwardOf(target);
        p = {p.x + (q.x - p.x) * _positionFactor, p.y + (q.y - p.y) * _positionFactor,
             p.z + (q.z - p.z) * _positionFactor, p.w};
        f = {f.x + (g.x - f.x) * _directionFactor, f.y + (g.y - f.y) * _directionFactor,
             f.z + (g.z - f.z) * _directionFactor, 0.0f};
    }
    perid::audio::listener listener = _device->get_listener();
    listener.set_position({p.x, p.y, p.z});
    listener.update();
    listener.set_orientation({f.x, f.y, f.z}, {0.0f, 1.0f, 0.0f});
    listener.update();
}

void AudioRootObject::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName("AudioRootObject");
}

AudioRootObject* getAudioRootObject() {
    return dynamic_cast<AudioRootObject*>(getAudioRoot());
}

} // namespace XelEngine
