#pragma once

#include "Xellib/Source/Graphic/Qmd/Qmo.h"

#include <cstdint>

namespace Xellib {

// A motion whose node matrices are computed once for every node and whole frame; playing it is a table
// look-up. Its block holds the copied head, name-hash table and clip section, then the matrix table
// (node-major: node i at frame f is entry i x frames + f).
// Threads: built on a resource loader thread, then read by the thread that plays it (Update).
class QmoExpand : public CQmo {
public:
    QmoExpand() = default;
    ~QmoExpand() override;

    int reset() override;
    int release() override;
    // Builds the block from a qmo1 image; without a block it takes one from the memory registry and frees
    // it again on release. Answers -1 (nothing bound) for an image that does not hold together.
    int construct(const std::uint8_t* image, std::uint64_t size, void* block) override;
    void evaluate(MotionNodeRecord* records, std::int32_t recordCount, Matrix44* matrices, float frame,
                  bool interpolate, bool mapToModel) override;
    std::int32_t getNodeKeyCount(std::int32_t node) const override;
    void getNodeKeyRange(std::int32_t node, std::uint16_t& first, std::uint16_t& last) const override;
    std::int32_t countRepeatedKeys(std::int32_t node, std::int32_t& rotation,
                                   std::int32_t& translation) const override;
    void findLastHold(std::int32_t node, std::uint16_t& from, std::uint16_t& to,
                      bool translation) const override;
    bool hasTracks() const override;
    void getNodeTranslation(Vector4& out, ChannelGroup* group, std::int32_t node, float frame) const override;
    // The same Euler angles the plain motion's query answers for the pose (x, y, z applied in that order).
    void getNodeRotation(Vector4& out, ChannelGroup* group, std::int32_t node, float frame) const override;
    void getNodeScale(Vector4& out, ChannelGroup* group, std::int32_t node, float frame) const override;
    void getNodeMatrix(Matrix44& out, ChannelGroup* translation, ChannelGroup* rotation, ChannelGroup* scale,
                       std::int32_t node, float frame) const override;

    // up16(64 + 4 x nodes) + 16 x clip units + 64 x nodes x frames, in 64 bits; 0 when the head cannot
    // be read.
    static std::uint64_t computeBlockSize(const std::uint8_t* image, std::uint64_t size);

    const std::uint8_t* matrixTable() const noexcept { return _table; }

private:
    // Entry node x frames + min(trunc(frame), frames - 1), clamped at 0; null when there is none.
    const std::uint8_t* entry(std::int32_t node, float frame) const;
    void freeOwnedBlock();

    std::uint8_t* _table = nullptr;
    void* _ownedBlock = nullptr;
};

} // namespace Xellib
