#pragma once
// Effect models: a qmd2 model and one instance of it that draw through the effect shader parameters and
// texture stages instead of the regular model renderer. Built when their effect data set registers;
// drawn on the main thread inside the effect draw pass.

#include <cstdint>

#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Instance.h"

namespace Fx {

class fxShaderAccessor;

// The model's per-node set-up binds the shader its shader set names and the effect texture stages.
class fxQmd2 : public Xellib::CQmd2 {
public:
    const char* getClassName() const override;
    void bindBuffersDefault() override;
    void bindMaterial(const Attachment* attachment, const Xellib::CQmd2Instance* argument) override;
    void setShaderSet(const fxShaderAccessor* set) { _shaderSet = set; }

private:
    const fxShaderAccessor* _shaderSet = nullptr;
};

// Draws only visible nodes of its object animation, each with "Local" = the starting "Local" times the
// node's animated matrix.
class fxQmd2Instance : public Xellib::CQmd2Instance {
public:
    void begin(const void* argument) override;
    void drawNode(std::int32_t node) override;
    void drawNodes() override;
    void end(const void* argument) override;
    // Data a draw kind attaches to the instance; kept as given.
    void setData(const void* data) { _data = data; }
    const void* data() const { return _data; }

private:
    void drawEffectNode(std::int32_t node, const Xellib::Matrix44& start);

    const void* _data = nullptr;
};

class fxModel {
public:
    fxModel();
    fxModel(const fxModel&) = delete;
    fxModel& operator=(const fxModel&) = delete;
    virtual ~fxModel();

    void reset() { _built = 0; }
    // Builds the model from the image (none builds an empty model) and the instance for it; the model is
    // built afterwards either way. A corrupt image leaves the model empty, with a log line.
    void build(const std::uint8_t* image, std::uint64_t size);
    bool isBuilt() const { return _built != 0; }
    void setShaderSet(const fxShaderAccessor* set) { _model.setShaderSet(set); }
    // Attaches *data to the instance; the two numbers are not used.
    void setInstanceData(const void* const* data, std::int32_t, std::int32_t) { _instance.setData(*data); }
    // Sets or clears the per-node flag of every node of the model.
    void setNodeFlag(bool on) { _model.setNodeFlag(on); }
    void setLocal(const Xellib::Matrix44& m);
    void setColor(const Xellib::Vector4& rgba);
    void setTime(float frame);
    std::int32_t getPartCount() const { return _model.getNodeCount(); }
    void begin();
    // Node i modulo the node count; nothing for a model without nodes.
    void drawPart(std::int32_t i);
    void drawAll();
    void end();

    const fxQmd2& model() const { return _model; }
    fxQmd2Instance& instance() { return _instance; }

private:
    fxQmd2 _model;
    fxQmd2Instance _instance;
    std::uint8_t _built = 0;
};

} // namespace Fx
