#pragma once

#include "Game/Character/CoolFinishScript.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

// One finishing move of the cool-finish document; an absent value is left out of the element.
struct CoolFinishStepRecord {
    std::string target;
    std::string attackerAction;
    std::optional<std::string> targetAction;
    std::optional<std::string> scriptedFinish;
    std::optional<float> reach;
    std::optional<float> valueLimit;
};

// Builds the cool-finish document ("Motion", "CoolFinish"): per attacker an entry element (0) whose
// children are its step elements (1), in the order given.
class CoolFinishWriter {
public:
    CoolFinishWriter& attacker(std::string name, std::vector<CoolFinishStepRecord> steps);
    std::vector<std::uint8_t> build() const;

private:
    struct Attacker {
        std::string name;
        std::vector<CoolFinishStepRecord> steps;
    };
    std::vector<Attacker> _attackers;
};

// The global cool-finish script as the boot loader leaves it: the document written as
// "GameData/XmlScript.cat" under the current folder, read through the system document pack by
// CCoolFinishScript::Load and published; unpublished when this goes.
class CoolFinishStage {
public:
    explicit CoolFinishStage(const std::vector<std::uint8_t>& document);
    ~CoolFinishStage();
    CoolFinishStage(const CoolFinishStage&) = delete;
    CoolFinishStage& operator=(const CoolFinishStage&) = delete;

    // Whether the document pack loaded and the script read it.
    bool loaded() const { return _loaded; }
    const CCoolFinishScript& script() const { return _script; }

private:
    CFileCatalog _catalog;
    CCoolFinishScript _script;
    bool _loaded = false;
};

} // namespace TestSupport
