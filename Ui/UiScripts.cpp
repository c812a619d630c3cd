/*
 * Reads three kinds of little-endian UI script in place, without copying them. Each Read checks
 * the counts and ranges against the resource size first and fills its object at the very end, so a
 * refused resource gives the same empty object as an absent one. The accessors then rely on those
 * checks and mostly take an index without testing it. The objects and the names they return point
 * into the resource bytes, so they must not outlive the pack.
 */
#include "Ui/UiScripts.h"

#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <algorithm>

using Xellib::loadF32;
using Xellib::loadI32;

namespace {

// A count read from the resource, refused when negative.
bool readCount(const std::uint8_t* at, std::int32_t& out) {
    // Written even when refused, so callers must go by the result before they use the count.
    out = loadI32(at);
    return out >= 0;
}

} // namespace

std::int32_t CUiSceneScript::Record::index() const {
    return loadI32(at + 32);
}

std::int32_t CUiSceneScript::Record::parentIndex() const {
    return loadI32(at + 100);
}

// Walks the layout front to back: three name fields, a count and that many further names, a count
// and the element records, a count and the follow-ups. Each count gives the position of the next,
// so the checks cannot change places.
CUiSceneScript CUiSceneScript::Read(UiResource resource, const char* name) {
    CUiSceneScript script;
    if (resource.empty()) {
        return script;
    }
    const std::uint64_t size = resource.size;
    const std::uint8_t* data = resource.data;
    std::int32_t further = 0;
    std::int32_t records = 0;
    std::int32_t followUps = 0;
    // Positions are 64-bit because a 32-bit count times a record size could wrap and pass the size
    // test. The size test stands before readCount so that the four count bytes are known to exist.
    std::uint64_t at = 3 * kNameField;
    if (size < at + 4 || !readCount(data + at, further)) {
        LogRefusedUiResource("ui_scene_script", name, "file count does not fit");
        return script;
    }
    at += 4 + std::uint64_t(further) * kNameField;
    if (size < at + 4 || !readCount(data + at, records)) {
        LogRefusedUiResource("ui_scene_script", name, "element records do not fit");
        return script;
    }
    const std::uint64_t recordsAt = at + 4;
    at = recordsAt + std::uint64_t(records) * kRecordSize;
    if (size < at + 4 || !readCount(data + at, followUps)) {
        LogRefusedUiResource("ui_scene_script", name, "element records do not fit");
        return script;
    }
    // Bytes left over after the last follow-up are accepted.
    if (size < at + 4 + std::uint64_t(followUps) * kFollowUpSize) {
        LogRefusedUiResource("ui_scene_script", name, "follow-ups do not fit");
        return script;
    }
    script._data = data;
    script._records = data + recordsAt;
    script._followUps = data + at + 4;
    script._furtherCount = further;
    script._recordCount = records;
    script._followUpCount = followUps;
    return script;
}

// Takes 0 to 2, one for each leading name field; an empty script gives an empty name.
std::string_view CUiSceneScript::PackName(int which) const {
    return _data == nullptr ? std::string_view()
                            : FieldName(_data + std::size_t(which) * kNameField, kNameField);
}

// Needs an index below the further-file count. That count is 0 in an empty script, so a loop
// bounded by it does not reach the null data.
std::string_view CUiSceneScript::FurtherFile(std::int32_t i) const {
    return FieldName(_data + 3 * kNameField + 4 + std::size_t(i) * kNameField, kNameField);
}

CUiSceneScript::Record CUiSceneScript::GetRecord(std::int32_t i) const {
    return Record{_records + std::size_t(i) * kRecordSize};
}

CUiSceneScript::FollowUp CUiSceneScript::GetFollowUp(std::int32_t i) const {
    const std::uint8_t* at = _followUps + std::size_t(i) * kFollowUpSize;
    return FollowUp{FieldName(at, kNameField), FieldName(at + kNameField, kNameField),
                    FieldName(at + 2 * kNameField, kNameField)};
}

float CUiScript::Item::start() const {
    return loadF32(at + 40);
}

float CUiScript::Item::end() const {
    return loadF32(at + 44);
}

// A value other than 1, even a non-zero one, means no loop.
bool CUiScript::Item::loops() const {
    return loadI32(at + 48) == 1;
}

CUiScript CUiScript::Read(UiResource resource, const char* name) {
    CUiScript script;
    if (resource.empty()) {
        return script;
    }
    const std::uint64_t size = resource.size;
    const std::uint8_t* data = resource.data;
    std::int32_t cameras = 0;
    std::int32_t tables = 0;
    if (size < 8 || !readCount(data, cameras) || !readCount(data + 4, tables)) {
        LogRefusedUiResource("ui_script", name, "counts do not fit");
        return script;
    }
    // Two counts fill the first 8 bytes, then comes one 4-byte offset for each camera and each
    // table. With 2 cameras and 3 tables the cameras start at 8 + 4 * 5 = 28, and the animation
    // area follows the second camera.
    const std::uint64_t cameraArea = 8 + 4 * (std::uint64_t(cameras) + std::uint64_t(tables));
    const std::uint64_t animationArea = cameraArea + kCameraSize * std::uint64_t(cameras);
    if (animationArea > size) {
        LogRefusedUiResource("ui_script", name, "offset tables or cameras do not fit");
        return script;
    }
    for (std::int32_t i = 0; i < cameras; ++i) {
        // Offsets count from the start of the camera area. Read as unsigned, a negative one
        // becomes a huge value and fails the range test instead of pointing backwards.
        const std::uint64_t offset = std::uint32_t(loadI32(data + 8 + 4 * std::size_t(i)));
        if (offset + kCameraSize > kCameraSize * std::uint64_t(cameras)) {
            LogRefusedUiResource("ui_script", name, "a camera lies outside the camera area");
            return script;
        }
    }
    const std::uint8_t* tableOffsets = data + 8 + 4 * std::size_t(cameras);
    for (std::int32_t i = 0; i < tables; ++i) {
        const std::uint64_t at = animationArea + std::uint32_t(loadI32(tableOffsets + 4 * std::size_t(i)));
        std::int32_t items = 0;
        // A table has a 12-byte head, with the element hash at 0 and the item count at 4, then its
        // items. The head must fit before the count is read, and the items can be measured only
        // after it; a table of 0 items needs just the 12 bytes.
        if (at + 12 > size || !readCount(data + at + 4, items) ||
            at + 12 + kItemSize * std::uint64_t(items) > size) {
            LogRefusedUiResource("ui_script", name, "an animation table does not fit");
            return script;
        }
    }
    script._data = data;
    script._cameraOffsets = data + 8;
    script._tableOffsets = tableOffsets;
    script._cameraArea = data + cameraArea;
    script._animationArea = data + animationArea;
    script._cameraCount = cameras;
    script._tableCount = tables;
    return script;
}

CUiScript::Camera CUiScript::GetCamera(std::int32_t i) const {
    // The index must lie in 0 to the camera count - 1; the stored offset was checked by Read.
    const std::uint8_t* at = _cameraArea + std::uint32_t(loadI32(_cameraOffsets + 4 * std::size_t(i)));
    Camera camera;
    camera.name = FieldName(at, 32);
    for (int axis = 0; axis < 3; ++axis) {
        // Eye and target are three consecutive floats each: axis 2 reads bytes 40 and 52, and the
        // target ends at 56, where fov begins.
        camera.eye[axis] = loadF32(at + 32 + 4 * axis);
        camera.target[axis] = loadF32(at + 44 + 4 * axis);
    }
    camera.fov = loadF32(at + 56);
    camera.projection = loadI32(at + 60);
    return camera;
}

// Compares whole names, case included. Of two cameras with one name the first is found; -1 means
// none and must not go to GetCamera.
std::int32_t CUiScript::FindCamera(std::string_view name) const {
    for (std::int32_t i = 0; i < _cameraCount; ++i) {
        if (GetCamera(i).name == name) {
            return i;
        }
    }
    return -1;
}

// A linear search on the hash at each table's start; the first match wins. The result points past
// the 12-byte head to the items, and an unknown hash gives a default Table.
CUiScript::Table CUiScript::FindTable(std::uint32_t elementHash) const {
    for (std::int32_t i = 0; i < _tableCount; ++i) {
        const std::uint8_t* at = _animationArea + std::uint32_t(loadI32(_tableOffsets + 4 * std::size_t(i)));
        if (Xellib::loadU32(at) == elementHash) {
            return Table{at + 12, loadI32(at + 4)};
        }
    }
    return {};
}

CUiBehaviorScript CUiBehaviorScript::Read(UiResource resource, const char* name) {
    CUiBehaviorScript script;
    if (resource.empty()) {
        return script;
    }
    std::int32_t count = 0;
    // The size test guards the count's own 4 bytes, then the rules are measured in 64 bits, so a
    // large count cannot wrap.
    if (resource.size < 4 || !readCount(resource.data, count) ||
        4 + kRuleSize * std::uint64_t(count) > resource.size) {
        LogRefusedUiResource("ui_behavior_script", name, "rules do not fit");
        return script;
    }
    script._rules = resource.data + 4;
    script._count = count;
    return script;
}

const std::uint8_t* CUiBehaviorScript::GetRule(std::int32_t i) const {
    if (_rules == nullptr || _count == 0) {
        return nullptr;
    }
    // An index outside the range gives the nearest rule: with 3 rules, 7 gives rule 2 and -1 gives
    // rule 0. The empty case has to return earlier, because std::clamp is undefined when its upper
    // bound, here -1, is below the lower.
    return _rules + std::size_t(std::clamp(i, 0, _count - 1)) * kRuleSize;
}
