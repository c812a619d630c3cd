#include "Xellib/Source/Audio/AudioSource.h"

#include "Platform/Sound/SoundKit.h"
#include "Xellib/Source/Audio/Log.h"
#include "Xellib/Source/System/File.h"

#include <thread>
#include <utility>

namespace perid::audio {

std::string awb_path_of(const std::string& acbPath) {
    const std::size_t dot = acbPath.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    return acbPath.substr(0, dot) + ".awb";
}

source::details::details(std::string path) : _path(std::move(path)) {
    if (!Xellib::File::canOpen(_path)) {
        warningOnce("you specify file [" + _path + "] is not exist.");
        return;
    }
    _exists = true;
    // The kit loads on a thread of its own; the caller waits for it.
    std::thread loader([this] { load(); });
    loader.join();
}

void source::details::load() {
    const std::string awb = awb_path_of(_path);
    const bool useAwb = !awb.empty() && Xellib::File::canOpen(awb);
    SoundKit::CueSheet* sheet = SoundKit::loadCueSheet(_path.c_str(), useAwb ? awb.c_str() : nullptr);
    if (sheet != nullptr) {
        _loaded = std::make_unique<loaded_pair>(loaded_pair{sheet, _path});
    }
}

source::details::~details() {
    if (_loaded) {
        SoundKit::releaseCueSheet(_loaded->handle);
    }
}

source::source(const source& other) : _details(other._details) {
    if (_details != nullptr) {
        _details->_references.fetch_add(1);
    }
}

source& source::operator=(source other) noexcept {
    std::swap(_details, other._details);
    return *this;
}

source::~source() {
    reset();
}

void source::reset() {
    details* d = std::exchange(_details, nullptr);
    if (d != nullptr && d->_references.fetch_sub(1) == 1) {
        delete d;
    }
}

} // namespace perid::audio
