#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/Graphic/Qmd/Qmd2Anime.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2Format.h"
#include "Xellib/Source/System/VectorMath.h"

class ID3D11Buffer;

namespace Xellib {

class Texture;
class CQmd2Instance;
namespace Resource {
class Handle;
}

// Called for each material attachment while a model draws: (material index, user data, attachment,
// draw argument); a non-null answer is the material record to draw with instead.
using Qmd2MaterialCallback = const void* (*)(std::int32_t material, void* user, const void* attachment,
                                             const void* drawArgument);

// A model built from a qmd2 image: one memory block holding the header and the sections it keeps, a
// GPU vertex buffer and one index buffer per mesh. It draws its nodes through the model shader table,
// skins its skeleton from a pose and carries the object and material animations instances play.
// Threads: built on the loading thread that calls construct; drawn on the main thread's draw pass.
// The material callback and pass flags are set around draws: one model is not drawn concurrently.
class CQmd2 {
public:
    using Sections = Qmd2::Sections;

    // The in-memory mesh table entry (16 bytes) and attachment (32 bytes).
    struct MeshEntry {
        ID3D11Buffer* indexBuffer;
        std::uint32_t indexCount;
        std::uint32_t reserved;
    };
    enum AttachmentKind : std::uint32_t { kNone = 1, kMaterial = 2, kMesh = 3, kPalette = 4 };
    struct Attachment {
        std::uint32_t kind;
        std::uint32_t index;
        const void* target;
        std::uint8_t reserved[16];
    };
    // Model pass flags: 0x1-0x8 select pass variants 0-3; 0x10 is carried, not consulted.
    enum PassFlag : std::uint32_t {
        kPass0 = 0x1,
        kPass1 = 0x2,
        kPass2 = 0x4,
        kPass3 = 0x8,
        kPassExtra = 0x10
    };
    // Joint records (24 bytes each, beginning with the joint's name hash), as motions map them.
    struct NodeTable {
        const std::uint8_t* entries = nullptr;
        std::int32_t count = 0;
    };

    CQmd2();
    CQmd2(const CQmd2&) = delete;
    CQmd2& operator=(const CQmd2&) = delete;

    virtual ~CQmd2();
    virtual const char* getClassName() const;
    // Builds the model; 1 on success, 0 when a block could not be had or a GPU buffer could not be
    // created. Without blocks it allocates and owns them. Throws Resource::CorruptImage (nothing built)
    // for an image whose offsets, counts or indices do not fit it.
    virtual std::int32_t construct(const std::uint8_t* image, std::uint64_t size, void* cpuBlock,
                                   void* gpuBlock);
    virtual void useTextureHandle(const Resource::Handle& handle);
    virtual void useTexture(const Texture* container);
    virtual const Texture* queryTexture() const;
    virtual void copyTextureHandle(Resource::Handle& out) const;
    virtual void setJointPalette(const Matrix44* palette);
    virtual void computeSkinMatricesMapped(Matrix44* out, Matrix44* work, const Matrix44* poses,
                                           const std::int32_t* map) const;
    virtual void computeSkinMatrices(Matrix44* out, Matrix44* work, const Matrix44* poses) const;
    virtual void updateHeldSkin(const Matrix44* poses);
    virtual void bindJointsByHash(const std::uint32_t* hashes, std::int32_t count);
    virtual void bindBuffers(bool reset);
    virtual void bindBuffersDefault();
    virtual void drawNode(const CQmd2Instance* argument, std::int32_t node);
    virtual void drawNodes(const CQmd2Instance* argument);
    virtual void drawNodePlain(std::int32_t node);
    virtual void drawNodesPlain();
    virtual void drawNodeOutline(std::int32_t node);
    virtual void drawNodesOutline();
    virtual void drawNodeFirstPass(std::int32_t node);
    virtual void drawNodesFirstPass();
    virtual void drawNodeExtra(std::int32_t node);
    virtual void drawNodesExtra();
    virtual void endDraw();
    // Variants: the index convention is 0-based everywhere; the selection is kept 1-based (0 = none).
    virtual std::int32_t addVariant(std::uint32_t code, std::uint32_t attributeMask);
    virtual void addAndSelectVariant(std::uint32_t code);
    virtual std::int32_t reservedQuery() const;
    virtual void clearVariant();
    virtual bool selectVariant(std::uint32_t code, std::uint32_t attributeMask);
    virtual bool selectVariantIndex(std::int32_t index);
    virtual void setMaterialCallback(Qmd2MaterialCallback callback, void* user);
    virtual bool usesShaderCode(std::uint32_t code) const;
    virtual void replaceShaderCode(std::uint32_t oldCode, std::uint32_t newCode);
    virtual void getHeldJointMatrix(Matrix44& out, std::int32_t joint) const;
    virtual void setHeldJointMatrix(const Matrix44& matrix, std::int32_t joint);
    virtual std::int32_t findJointByHash(std::uint32_t hash) const;
    virtual std::int32_t findJointByName(const char* name) const;
    virtual void bindMaterial(const Attachment* attachment, const CQmd2Instance* argument);

    // Size query of the loader: the CPU block and GPU staging block a model of this image needs.
    // Throw Resource::CorruptImage like parseSections.
    static std::uint32_t computeImageSize(const std::uint8_t* image, std::uint64_t size);
    static std::uint32_t computeStagingSize(const std::uint8_t* image, std::uint64_t size);
    static void parseSections(Sections& out, const std::uint8_t* image, std::uint64_t size);

    std::int32_t getNodeCount() const;
    std::int32_t getJointCount() const;
    std::int32_t getMeshCount() const;
    std::int32_t getVertexCount() const;
    std::uint32_t getAttributeMask() const;
    std::uint32_t getPassFlags() const;
    void setPassFlags(std::uint32_t flags);
    const CQmd2ObjAnime& getObjAnime() const;
    const CQmd2MatAnime& getMatAnime() const;
    const Matrix44* getInverseBindMatrices() const;
    const MeshEntry* getMeshEntry(std::int32_t mesh) const;
    const Attachment* getAttachment(std::int32_t index) const;
    // The material record (20 bytes) in the model's block, or null.
    const std::uint8_t* getMaterial(std::int32_t index) const;
    NodeTable getNodeTable() const;
    // The texture number of the first texture reference of the node's first material; -1 for an unknown
    // node, a node without material or a material without texture.
    std::int32_t getNodeTexture(std::int32_t node) const;
    // Bit 0 of the first byte of every node record: a per-node flag the model keeps for its users.
    void setNodeFlag(bool on);
    bool getNodeFlag(std::int32_t node) const;
    // The bounding box corners of the header (w = 1); zero before construct.
    void getBoundingBox(Vector4& minimum, Vector4& maximum) const;
    // The block construct filled; the loader frees a block it supplied after the model is gone.
    void* getBlock() const;

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

} // namespace Xellib
