#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/Graphic/PostEffectBase.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

class ColorTarget;
class DepthTarget;

// Mixes the frame with a blurred copy by depth, borrowing the Gaussian blur. Main (drawing) thread only.
class Dx11DepthOfField final : public PostEffectBase {
public:
    static Dx11DepthOfField* getInstance();
    ~Dx11DepthOfField() override;
    const char* getClassName() const override { return "Dx11DepthOfField"; }
    void setup(std::int32_t width, std::int32_t height) override;
    void release() override;
    void create() override;
    void resize(std::int32_t width, std::int32_t height) override;
    void apply(const ColorTarget* source, const DepthTarget* depth, const ColorTarget* destination);
    const ColorTarget* getTarget() const;

private:
    friend class Xellib::Singleton<Dx11DepthOfField>;
    Dx11DepthOfField();

    struct Work;
    std::unique_ptr<Work> _work; // made by setup
};

} // namespace Xellib
