#pragma once

#include "Ui/UiResources.h"

#include <cstdint>
#include <string_view>

// Read-only views over the UI's screen resources. Each Read checks every count and offset against the
// bytes first: a resource that does not hold together is refused (the view is empty, as if the
// resource were missing) with one debug-log line. Names are read within their fixed fields. The views
// point into the resource, which stays loaded while the published catalogue keeps its pack.
// Any thread; built on the Update thread.

// A "ui_scene_script": the screen's three data packs, further files, element records and follow-ups.
class CUiSceneScript {
public:
    static constexpr std::size_t kNameField = 32;
    static constexpr std::size_t kRecordSize = 136;
    static constexpr std::size_t kFollowUpSize = 96;

    // One element record.
    struct Record {
        const std::uint8_t* at = nullptr;

        std::string_view name() const { return FieldName(at, kNameField); }
        std::int32_t index() const;
        std::string_view cameraName() const { return FieldName(at + 36, kNameField); }
        std::string_view parentName() const { return FieldName(at + 68, kNameField); }
        std::int32_t parentIndex() const;
        std::string_view parentJoint() const { return FieldName(at + 104, kNameField); }
    };
    // Element name, animation, and the animation that follows it (empty: hide the element).
    struct FollowUp {
        std::string_view element;
        std::string_view animation;
        std::string_view next;
    };

    CUiSceneScript() = default;
    static CUiSceneScript Read(UiResource resource, const char* name);

    bool empty() const { return _data == nullptr; }
    // which 0: models and textures, 1: motions, 2: text descriptions (may be empty).
    std::string_view PackName(int which) const;
    std::int32_t FurtherFileCount() const { return _furtherCount; }
    std::string_view FurtherFile(std::int32_t i) const;
    std::int32_t RecordCount() const { return _recordCount; }
    Record GetRecord(std::int32_t i) const;
    std::int32_t FollowUpCount() const { return _followUpCount; }
    FollowUp GetFollowUp(std::int32_t i) const;

private:
    const std::uint8_t* _data = nullptr;
    const std::uint8_t* _records = nullptr;
    const std::uint8_t* _followUps = nullptr;
    std::int32_t _furtherCount = 0;
    std::int32_t _recordCount = 0;
    std::int32_t _followUpCount = 0;
};

// A "ui_script": camera records and the elements' animation tables.
class CUiScript {
public:
    static constexpr std::size_t kCameraSize = 64;
    static constexpr std::size_t kItemSize = 52;

    struct Camera {
        std::string_view name;
        float eye[3] = {};
        float target[3] = {};
        float fov = 0.0f;
        std::int32_t projection = 0;
    };
    // One animation of an element's table.
    struct Item {
        const std::uint8_t* at = nullptr;

        std::string_view name() const { return FieldName(at, 40); }
        float start() const;
        float end() const;
        bool loops() const;
    };
    struct Table {
        const std::uint8_t* items = nullptr;
        std::int32_t count = 0;

        Item item(std::int32_t i) const { return Item{items + std::size_t(i) * kItemSize}; }
    };

    CUiScript() = default;
    static CUiScript Read(UiResource resource, const char* name);

    bool empty() const { return _data == nullptr; }
    std::int32_t CameraCount() const { return _cameraCount; }
    Camera GetCamera(std::int32_t i) const;
    // The position in the camera offset table of the first camera of that name, -1 when none.
    std::int32_t FindCamera(std::string_view name) const;
    // The first animation table filed under the element's name hash; empty when none.
    Table FindTable(std::uint32_t elementHash) const;

private:
    const std::uint8_t* _data = nullptr;
    const std::uint8_t* _cameraOffsets = nullptr;
    const std::uint8_t* _tableOffsets = nullptr;
    const std::uint8_t* _cameraArea = nullptr;
    const std::uint8_t* _animationArea = nullptr;
    std::int32_t _cameraCount = 0;
    std::int32_t _tableCount = 0;
};

// A "ui_behavior_script": the behaviour rules of a screen's elements, 184 bytes each.
class CUiBehaviorScript {
public:
    static constexpr std::size_t kRuleSize = 184;

    CUiBehaviorScript() = default;
    static CUiBehaviorScript Read(UiResource resource, const char* name);

    bool empty() const { return _rules == nullptr; }
    std::int32_t RuleCount() const { return _count; }
    // Rule i, i clamped to the rules there are; null without rules.
    const std::uint8_t* GetRule(std::int32_t i) const;

private:
    const std::uint8_t* _rules = nullptr;
    std::int32_t _count = 0;
};
