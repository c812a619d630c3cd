#pragma once

#include <cstdint>

#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

// The shader registry. Main thread only. Loading the shader catalogues is not built yet: the
// registry starts empty.
class Shader {
public:
    static Shader* getInstance();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    virtual ~Shader();
    virtual const char* getClassName() const { return "Shader"; }

    void initialize();
    void release();
    // Start of each draw pass: forgets which constant buffers the bound shaders use.
    void clearCurrentIndexLists();

    bool isInitialized() const { return _initialized; }
    const std::uint8_t* currentIndexLists() const { return _currentIndexLists; }

private:
    friend class Xellib::Singleton<Shader>;
    Shader() = default;

    bool _initialized = false;
    std::uint8_t _currentIndexLists[64] = {};
};

} // namespace Xellib
