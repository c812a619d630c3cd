#pragma once

#include "SampleGame/Writers/ByteWriter.h"
#include "Xellib/Source/System/HashName.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// A zero-filled name field of a fixed width; a longer name fills it without a terminator.
inline void nameField(ByteWriter& w, const std::string& name, std::size_t width) {
    const std::size_t at = w.zeros(width);
    for (std::size_t i = 0; i < name.size() && i < width; ++i) {
        w.bytes()[at + i] = static_cast<std::uint8_t>(name[i]);
    }
}

// Builds "ui_scene_script" resources: three pack names, further files, element records and follow-ups.
class UiSceneScriptWriter {
public:
    struct Element {
        std::string name;
        std::int32_t index = 0;
        std::string camera;
        std::string parent;
        std::int32_t parentIndex = 0;
        std::string parentJoint;
    };
    struct FollowUp {
        std::string element;
        std::string animation;
        std::string next; // empty: hide the element
    };

    std::array<std::string, 3> packs;
    std::vector<std::string> files;
    std::vector<Element> elements;
    std::vector<FollowUp> followUps;

    std::vector<std::uint8_t> build() const {
        ByteWriter w;
        for (const std::string& pack : packs) {
            nameField(w, pack, 32);
        }
        w.i32(static_cast<std::int32_t>(files.size()));
        for (const std::string& file : files) {
            nameField(w, file, 32);
        }
        w.i32(static_cast<std::int32_t>(elements.size()));
        for (const Element& e : elements) {
            nameField(w, e.name, 32);
            w.i32(e.index);
            nameField(w, e.camera, 32);
            nameField(w, e.parent, 32);
            w.i32(e.parentIndex);
            nameField(w, e.parentJoint, 32);
        }
        w.i32(static_cast<std::int32_t>(followUps.size()));
        for (const FollowUp& f : followUps) {
            nameField(w, f.element, 32);
            nameField(w, f.animation, 32);
            nameField(w, f.next, 32);
        }
        return w.bytes();
    }
};

// Builds "ui_script" resources: camera records and animation tables by element name.
class UiScriptWriter {
public:
    struct Camera {
        std::string name;
        std::array<float, 3> eye{};
        std::array<float, 3> target{};
        float fov = 0.0f;
        std::int32_t projection = 1;
    };
    struct Animation {
        std::string name;
        float start = 0.0f;
        float end = 0.0f;
        std::int32_t mode = 0; // 1 loops
    };
    struct Table {
        std::string element;
        std::vector<Animation> animations;
    };

    std::vector<Camera> cameras;
    std::vector<Table> tables;

    std::vector<std::uint8_t> build() const {
        ByteWriter w;
        w.i32(static_cast<std::int32_t>(cameras.size()));
        w.i32(static_cast<std::int32_t>(tables.size()));
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            w.i32(static_cast<std::int32_t>(i * 64));
        }
        std::uint32_t offset = 0;
        for (const Table& table : tables) {
            w.u32(offset);
            offset += 12 + 52 * static_cast<std::uint32_t>(table.animations.size());
        }
        for (const Camera& c : cameras) {
            nameField(w, c.name, 32);
            for (float v : c.eye) {
                w.f32(v);
            }
            for (float v : c.target) {
                w.f32(v);
            }
            w.f32(c.fov);
            w.i32(c.projection);
        }
        for (const Table& table : tables) {
            w.u32(Xellib::hashName(table.element));
            w.i32(static_cast<std::int32_t>(table.animations.size()));
            w.i32(0);
            for (const Animation& a : table.animations) {
                nameField(w, a.name, 40);
                w.f32(a.start);
                w.f32(a.end);
                w.i32(a.mode);
            }
        }
        return w.bytes();
    }
};

// Builds "ui_behavior_script" resources: 184-byte rules.
class UiBehaviorScriptWriter {
public:
    struct Rule {
        std::string trigger = "Always";
        std::string element;
        std::int32_t index = 0;
        std::int32_t action = 0;
        std::string target;
        std::int32_t operation = 4;
        float a = 0.0f;
        float b = 0.0f;
        std::int32_t kind = 0;
        std::string variable;
    };

    std::vector<Rule> rules;

    std::vector<std::uint8_t> build() const {
        ByteWriter w;
        w.i32(static_cast<std::int32_t>(rules.size()));
        for (const Rule& r : rules) {
            nameField(w, r.trigger, 32);
            nameField(w, r.element, 32);
            w.i32(r.index);
            w.i32(r.action);
            nameField(w, r.target, 32);
            w.i32(r.operation);
            w.f32(r.a);
            w.f32(r.b);
            w.i32(r.kind);
            nameField(w, r.variable, 64);
        }
        return w.bytes();
    }
};

} // namespace TestSupport
