#pragma once

#include "Xellib/Source/Graphic/Qmd/MotionNodeRecord.h"
#include "Xellib/Source/Graphic/Qmd/QmoFormat.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <string_view>

namespace Xellib {

// A motion bound to a qmo1 image: evaluates, for a frame, one node matrix per motion node. It keeps no
// playing state; the key cursors live in the caller's node records.
// Threads: bound on a resource loader thread, then used by the one thread that plays it (Update).
class CQmo {
public:
    CQmo() = default;
    CQmo(const CQmo&) = delete;
    CQmo& operator=(const CQmo&) = delete;

    virtual ~CQmo();
    virtual int reset();
    virtual int release();
    // Binds a copy of the image in block (computeImageSize bytes), or the image in place when block is
    // null; in place the image is marked bound, so a second in-place bind is refused. Answers 0, or -1
    // with nothing bound (refusal() says why).
    virtual int construct(const std::uint8_t* image, std::uint64_t size, void* block);
    // Writes the matrix of each enabled, mapped node for the frame. Only the first min(node count,
    // recordCount) nodes are evaluated, so a short record array is never overrun.
    virtual void evaluate(MotionNodeRecord* records, std::int32_t recordCount, Matrix44* matrices,
                          float frame, bool interpolate, bool mapToModel);
    virtual void evaluateAtFrame(MotionNodeRecord* records, std::int32_t recordCount, Matrix44* matrices,
                                 std::int32_t frame);
    virtual std::int32_t findNodeByHash(std::uint32_t hash) const;
    virtual std::int32_t getNodeKeyCount(std::int32_t node) const;
    // (0, 0) for a node whose translation and rotation tracks hold no keys; nothing for an invalid node.
    virtual void getNodeKeyRange(std::int32_t node, std::uint16_t& first, std::uint16_t& last) const;
    virtual std::int32_t countRepeatedKeys(std::int32_t node, std::int32_t& rotation,
                                           std::int32_t& translation) const;
    virtual void findLastHold(std::int32_t node, std::uint16_t& from, std::uint16_t& to,
                              bool translation) const;
    virtual bool hasTracks() const;
    // Channel values at the whole frame, read with the image's own key kind and scaling; the group gives
    // the cursors (null: start from key 0). The fourth component is left as it was.
    virtual void getNodeTranslation(Vector4& out, ChannelGroup* group, std::int32_t node, float frame) const;
    virtual void getNodeRotation(Vector4& out, ChannelGroup* group, std::int32_t node, float frame) const;
    virtual void getNodeScale(Vector4& out, ChannelGroup* group, std::int32_t node, float frame) const;
    virtual void getNodeMatrix(Matrix44& out, ChannelGroup* translation, ChannelGroup* rotation,
                               ChannelGroup* scale, std::int32_t node, float frame) const;

    std::int32_t findNode(std::string_view name) const;
    // The size of the copy block construct fills; 0 when the head cannot be read.
    static std::uint64_t computeImageSize(const std::uint8_t* image, std::uint64_t size);

    bool isBound() const noexcept { return _image != nullptr; }
    std::int32_t getNodeCount() const noexcept { return _layout.nodeCount; }
    std::int32_t getFrameCount() const noexcept { return _layout.frameCount; }
    std::uint32_t getNodeHash(std::int32_t node) const;
    // The node's nine track records (translation x, y, z, rotation x, y, z, scale x, y, z); null for an
    // invalid node or a motion without tracks.
    const std::uint8_t* getNodeTracks(std::int32_t node) const;
    QmoFormat::KeyKind getKeyKind() const noexcept { return _layout.kind; }
    const std::uint8_t* image() const noexcept { return _image; }
    const std::uint8_t* subHeader() const noexcept { return _subHeader; }
    // The copy block given to construct (null when bound in place).
    void* block() const noexcept { return _block; }
    const char* refusal() const noexcept { return _refusal; }

protected:
    bool validNode(std::int32_t node) const noexcept { return node >= 0 && node < _layout.nodeCount; }
    // The image to bind: a copy of copySize bytes in block, or the image itself without a block; size
    // becomes the bound size. Null when the image is shorter than its copy would be.
    static std::uint8_t* takeImage(const std::uint8_t* image, void* block, std::uint64_t copySize,
                                   std::uint64_t& size);
    void bind(std::uint8_t* image, std::uint64_t subOffset, const QmoFormat::Layout& layout, void* block);
    void clearBinding();
    int refuse(const char* why);
    // The plain motion's evaluation, also used by camera motions where the virtual one would not do.
    void evaluateTracks(MotionNodeRecord* records, std::int32_t recordCount, Matrix44* matrices, float frame,
                        bool interpolate, bool mapToModel);

    std::uint8_t* _image = nullptr;
    const std::uint8_t* _subHeader = nullptr;
    QmoFormat::Layout _layout;
    void* _block = nullptr;
    const char* _refusal = nullptr;
};

} // namespace Xellib
