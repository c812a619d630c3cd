#pragma once

#include <cstdint>

#include "Xellib/Source/Graphic/ShaderCode.h"

namespace Xellib {

// A model shader set: what the model draw asks, per mesh, to bind one family of model shaders.
// Every set is a single static object; its record's word is 1 once the set is registered.
// Render side (main thread) only after start-up.
class CQmd2Shader {
public:
    struct Impl {
        void* vertexShader = nullptr;
        void* pixelShader = nullptr;
        std::uint32_t inUse = 0;
    };

    CQmd2Shader();
    CQmd2Shader(const CQmd2Shader&) = delete;
    CQmd2Shader& operator=(const CQmd2Shader&) = delete;

    virtual ~CQmd2Shader();
    virtual const char* getClassName() const;
    // False when the set refuses the material; a set not in use makes no shader current.
    virtual bool bind(const void* material, std::uint32_t code, bool applyStates);
    virtual void setMeshConstants(const void* mesh);
    virtual std::uint32_t mapShaderId(std::uint32_t code);
    virtual void setupState(std::uint32_t code);
    virtual void setupMaterial(std::uint32_t code);
    virtual void setupDrawState(std::uint32_t code);
    virtual void setupSampler(std::uint32_t slot);

    Impl* impl() const { return _impl; }
    bool isInUse() const { return _impl->inUse != 0; }
    void setInUse(bool inUse) { _impl->inUse = inUse ? 1u : 0u; }

private:
    Impl* _impl;
};

} // namespace Xellib
