/*
 * Puts an attachment on a pawn by sending events addressed to the attachment's name. ApplyToPawn
 * adds the models first, then PlaceAttachment binds and positions them, so the name is known to
 * the parts before it is used. Scripts can draw that name from a counter, which keeps attachments
 * of different pawns apart.
 */
#include "Game/Pawn/PawnCache.h"

#include "Common/NameHashConstants.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Presentation/ModelSetting.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/DataPack.h"

#include <algorithm>
#include <exception>

namespace {

// Generated names count on across every script of the process and never repeat.
std::uint32_t g_uniqueNameCounter = 0;

} // namespace

CPawnCache::CPawnCache() = default;

void CPawnCache::ApplyToPawn(TPawn* pawn) const {
    // Keeps the index inside the models array: a count of 7 becomes 5 and a negative one becomes
    // 0.
    const std::int32_t count = std::clamp(modelCount, 0, kModelCapacity);
    for (std::int32_t i = 0; i < count; ++i) {
        CModelSetting setting;
        try {
            setting.Init(models[static_cast<std::size_t>(i)], name, cacheResource);
        } catch (const std::exception& error) {
            // A model the data lacks is left out; the pawn goes on with the others.
            Xellib::DebugLog::getInstance().printError(
                tsd::string((std::string("AddModel refused: ") + error.what()).c_str()));
            continue;
        }
        pawn->Send(NameHashConstants::AddModel, &setting);
    }
    PlaceAttachment(pawn, name, bind, position, rotation, scale);
}

void PlaceAttachment(TPawn* pawn, const CStringHash& partName, const CBindChildSetting& bind,
                     const Xellib::Vector4& position, const Xellib::Vector4& rotation,
                     const Xellib::Vector4& scale) {
    pawn->RequestBindChild(partName, bind);
    // Local copies, because the block needs non-const pointers. The three transforms are sent even
    // when the binding request was dropped.
    Xellib::Vector4 values[3] = {position, rotation, scale};
    const CHashWrap events[3] = {NameHashConstants::SetTrans, NameHashConstants::SetRotate,
                                 NameHashConstants::SetScale};
    for (int i = 0; i < 3; ++i) {
        PawnTransformBlock block{&values[i], &partName};
        pawn->Send(events[i], &block);
    }
}

Xellib::Vector4 CPawnCache::GetJointMatrix(TPawn* pawn) const {
    JointMatrixRequest request;
    request.joint = CHashWrap(bind.jointName.c_str());
    pawn->Send(NameHashConstants::GetJointMatrix, &request);
    const float p[4] = {position.x, position.y, position.z, position.w};
    float out[4] = {};
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 4; ++k) {
            // Each result is one matrix row times the position as a column: row {2, 0, 0, 1} with
            // {3, 0, 0, 1} gives 7.
            out[row] += request.matrix.m[row][k] * p[k];
        }
    }
    return Xellib::Vector4{out[0], out[1], out[2], out[3]};
}

std::string MakeUniqueModelName() {
    // Uses the value before the increment: at 7 it returns "child7" and leaves 8.
    return "child" + std::to_string(g_uniqueNameCounter++);
}

std::uint32_t UniqueModelNameCounter() {
    return g_uniqueNameCounter;
}

void AssignUniqueModelName(CPawnCache& cache) {
    cache.name = CStringHash(MakeUniqueModelName().c_str());
    // Both names must match, so that the binding refers to this attachment.
    cache.bind.childName = cache.name;
}
