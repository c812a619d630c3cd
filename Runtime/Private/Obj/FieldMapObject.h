#pragma once

#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/GameObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Xellib {
class CQmd2;
class DataTexture;
} // namespace Xellib

namespace XelEngine {

namespace Component {
class CollisionBlock;
class FieldCollisionBlockTop;
class Model;
} // namespace Component

// A stage's field: the models that draw it and the static collision blocks (under one top block) that
// bodies stand on. The game's field derives from it and registers itself as the manager's field.
// Threads: loading, adding and look-ups on the Update thread; castRay from any thread (each block
// locks its polygon data).
class FieldMapObject : public GameObject {
public:
    struct FieldName {
        std::string name;
        std::uint32_t reserved[2] = {0, 0};
    };
    // A loaded model with its texture pack; their records and image live in the field's blocks.
    struct LoadedModel {
        LoadedModel();
        ~LoadedModel();
        std::unique_ptr<Xellib::DataTexture> textures;
        std::unique_ptr<Xellib::CQmd2> model;
    };
    struct Holder {
        Component::FieldCollisionBlockTop* top = nullptr;
        std::vector<FieldName> fieldNames;
        std::vector<std::unique_ptr<LoadedModel>> models;
    };

    FieldMapObject();
    ~FieldMapObject() override;

    void onTreeChanged() override;
    void registerClassNames() override;
    const char* getClassName() const override;

    // Names the model component, then reads the model and texture pack files and gives it both. A
    // missing, short or corrupt file, or a block that cannot be had, loads nothing.
    virtual void loadField(Component::Model* modelComponent, const std::string& modelPath,
                           const std::string& texturePath, const std::string& name);
    virtual void addModel(Component::Model* modelComponent, Xellib::CQmd2* model,
                          Xellib::DataTexture* textures, const std::string& name);
    Component::Model* createModel(Xellib::CQmd2* model, Xellib::DataTexture* textures,
                                  const std::string& name);

    // A named block holding a copy of the polygon data image, under the field's one top block (made by
    // the first call). Null, after the "colData" report, without an image.
    ComponentBase* addCollision(const void* image, std::size_t size, const std::string& name);
    Component::CollisionBlock* findCollisionBlock(const std::string& name);
    // Half-line test over the collision components among the field's children: without out true at
    // the first hit, with out the nearest hit.
    bool castRay(const Vector4& start, const Vector4& end, Component::HitList* out);

    // The field's top block, or none before the first addCollision.
    Component::FieldCollisionBlockTop* firstCollisionBlock() const { return _holder->top; }
    const std::vector<FieldName>& fieldNames() const { return _holder->fieldNames; }

protected:
    std::unique_ptr<Holder> _holder;
};

} // namespace XelEngine
