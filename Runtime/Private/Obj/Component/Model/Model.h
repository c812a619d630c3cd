#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <cstdint>
#include <vector>

namespace Xellib {
class CQmd2;
class Texture;
namespace Resource {
struct QmvRecord;
}
} // namespace Xellib

namespace XelEngine::Component {

// Least form: a component with a visibility animation over a motion variant (one byte per frame for
// each mesh) that keeps the model and texture pack it is given; no joints or drawing yet.
class Model : public ComponentBase {
public:
    struct VisibleAnime {
        float speed = 0.0f;
        float frame = 0.0f;
        float loopStart = 0.0f;
        float end = 0.0f;
        const Xellib::Resource::QmvRecord* table = nullptr;
        std::uint8_t playing = 0;
        std::uint8_t loop = 0;
    };

    void registerClassNames() override;
    const char* getClassName() const override { return "Model"; }
    // Attaches a variant: the frame goes to the loop start and the animation plays. Update thread.
    virtual void setVisibleAnime(const Xellib::Resource::QmvRecord* table);
    virtual void updateVisibleAnime(float step);
    // Detaches the variant and its values; every mesh is visible again. Update thread.
    void clearVisibleAnime();

    // Keeps the model and its textures (not owned). Update thread.
    void setModelData(Xellib::CQmd2* model, Xellib::Texture* textures, int flags) {
        _modelData = model;
        _textureData = textures;
        static_cast<void>(flags);
    }
    Xellib::CQmd2* getModelData() const { return _modelData; }
    Xellib::Texture* getTextureData() const { return _textureData; }

    VisibleAnime& visibleAnime() { return _visible; }
    // The joint's world matrix; with no joints yet, every joint answers the model's own world matrix.
    // Update thread.
    Matrix44 getJointWorldMatrix(std::uint32_t jointHash);

    // Per mesh of the attached variant: 1 visible.
    const std::vector<std::uint8_t>& meshVisibility() const { return _meshVisible; }

private:
    Xellib::CQmd2* _modelData = nullptr;
    Xellib::Texture* _textureData = nullptr;
    VisibleAnime _visible;
    std::vector<std::uint8_t> _meshVisible;
};

} // namespace XelEngine::Component
