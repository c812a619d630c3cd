#pragma once

#include "SampleGame/Writers/TextDescriptionWriter.h"
#include "SampleGame/Writers/UiScriptWriters.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// A screen's data as the UI reads it: its elements with the joints and animation tables the screen's
// code uses, the animations that follow others, the further files its scene script names, the image
// packs those files are and the game texts it shows. A screen's own writer fills one; the screen kit
// and the generated data trees lay it out.
struct ScreenWriter {
    struct Element {
        std::string name;
        int index = 0;
        std::vector<std::string> joints;
        std::vector<UiScriptWriter::Animation> animations;
        std::string parent;
        int parentIndex = 0;
        std::string parentJoint;
        // Each joint draws its own texture (the rows and ring panels whose icon joint shows a picture).
        bool textured = false;
        // The text slots its text description lays out (none: the element shows no text).
        std::vector<TextSlotSpec> slots;
    };
    // A game text: its category (0 system, 1 names, 5 chapter and mission titles), name and text; a name
    // repeated within a category takes the next sub-index.
    struct Text {
        int category = 0;
        std::string name;
        std::string text;
    };

    std::vector<Element> elements;
    std::vector<UiSceneScriptWriter::FollowUp> followUps;
    // The files the scene script names (requested with the screen).
    std::vector<std::string> files;
    // Pack name -> its image items.
    std::map<std::string, std::vector<std::string>> imagePacks;
    std::vector<Text> texts;
    // The packs of the elements' models, motions and text descriptions the scene script names ("" for
    // none); ScreenModelPack, ScreenMotionPack and ScreenTextPack build them.
    std::string modelPack;
    std::string motionPack;
    std::string textPack;
    // The model and text packs come as files of their own, written by the content that named them.
    bool packsElsewhere = false;

    // The scene script, naming the model and text packs when the screen has them.
    UiSceneScriptWriter scene() const {
        UiSceneScriptWriter out;
        out.packs[0] = modelPack;
        out.packs[1] = motionPack;
        out.packs[2] = textPack;
        out.files = files;
        out.followUps = followUps;
        for (const Element& e : elements) {
            UiSceneScriptWriter::Element record;
            record.name = e.name;
            record.index = e.index;
            record.parent = e.parent;
            record.parentIndex = e.parentIndex;
            record.parentJoint = e.parentJoint;
            out.elements.push_back(record);
        }
        return out;
    }
    // The animation tables, one per element name.
    UiScriptWriter script() const {
        UiScriptWriter out;
        for (const Element& e : elements) {
            const bool known =
                std::any_of(out.tables.begin(), out.tables.end(),
                            [&](const UiScriptWriter::Table& t) { return t.element == e.name; });
            if (!known) {
                out.tables.push_back({e.name, e.animations});
            }
        }
        return out;
    }

protected:
    static UiScriptWriter::Animation anim(const std::string& name, float length, bool loop = false) {
        return UiScriptWriter::Animation{name, 0.0f, length, loop ? 1 : 0};
    }
    void text(int category, const std::string& name, const std::string& shown) {
        texts.push_back({category, name, shown});
    }
};

} // namespace TestSupport
