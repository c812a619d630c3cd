#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/Graphic/PostEffectBase.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

class ColorTarget;
class DepthTarget;
class Texture;

// Lookup-texture grading; with no lookup indices it copies its source. Main (drawing) thread only.
class Dx11ColorGrading final : public PostEffectBase {
public:
    static Dx11ColorGrading* getInstance();
    ~Dx11ColorGrading() override;
    const char* getClassName() const override { return "Dx11ColorGrading"; }
    void setup(std::int32_t width, std::int32_t height) override;
    void release() override;
    void create() override;
    void resize(std::int32_t width, std::int32_t height) override;
    void apply(const ColorTarget* source, const ColorTarget* destination);
    // The grading texture pack, the lookup indices A to D (-1 none) and the blend value.
    void setLookup(const Texture* texture, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                   float blend);

private:
    friend class Xellib::Singleton<Dx11ColorGrading>;
    Dx11ColorGrading();

    struct Work;
    std::unique_ptr<Work> _work; // made by setup
};

} // namespace Xellib
