#include "Ui/MenuScript.h"

#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

namespace {

constexpr std::int32_t kTypeInt = 1;
constexpr std::int32_t kTypeFloat = 2;
constexpr std::int32_t kTypeInt4 = 4;
// Name, eight parameters of at least 8 bytes, action, eight more parameters.
constexpr std::uint64_t kSmallestRule = CMenuScript::kNameSize + 8 * 8 + 4 + 8 * 8;

enum Action : std::int32_t {
    kPlaySe = 0,
    kSetInt = 3,
    kSetFloat = 4,
    kAddInt = 5,
    kAddFloat = 6,
    kRender = 7,
    kPlayAnim = 8,
    kPlayAnimReverse = 9,
    kChangeTexture = 11,
    kArmTrigger = 12,
};

struct PadTrigger {
    const char* name;
    bool repeat;
    std::uint32_t bit;
};
constexpr PadTrigger kPadTriggers[] = {
    {"TrgPadDecide", false, 7},   {"TrgPadCancel", false, 4}, {"RepPadUp", true, 0},
    {"RepPadDown", true, 2},      {"RepPadLeft", true, 3},    {"RepPadRight", true, 1},
    {"TrgPadTrianlge", false, 5}, {"TrgPadSquare", false, 6},
};

std::string fieldText(const char* field) {
    return std::string(field, strnlen(field, CMenuScript::kNameSize));
}

void copyField(char* to, const std::uint8_t* from) {
    const auto* text = reinterpret_cast<const char*>(from);
    std::memcpy(to, text, strnlen(text, CMenuScript::kNameSize));
}

void logRefused(const char* why) {
    char line[256];
    std::snprintf(line, sizeof line, "menu_script: %s; the script counts as missing", why);
    Xellib::DebugLog::getInstance().print(tsd::string(line));
}

// Reads one rule at offset, moving past it; false when it does not fit the resource.
class RuleReader {
public:
    RuleReader(const std::uint8_t* data, std::uint32_t size) : _data(data), _size(size) {}

    bool read(std::uint64_t& offset, CMenuScript::PARAM& rule) const {
        if (!fits(offset, CMenuScript::kNameSize)) {
            return false;
        }
        copyField(rule.name, _data + offset);
        offset += CMenuScript::kNameSize;
        for (CMenuScript::VALUE& value : rule.condition) {
            if (!readValue(offset, value)) {
                return false;
            }
        }
        if (!fits(offset, 4)) {
            return false;
        }
        rule.action = Xellib::loadI32(_data + offset);
        offset += 4;
        for (CMenuScript::VALUE& value : rule.actionParam) {
            if (!readValue(offset, value)) {
                return false;
            }
        }
        return true;
    }

private:
    bool fits(std::uint64_t offset, std::uint64_t length) const {
        return Xellib::fitsInImage(offset, length, _size);
    }

    bool readValue(std::uint64_t& offset, CMenuScript::VALUE& value) const {
        if (!fits(offset, 4)) {
            return false;
        }
        value.type = Xellib::loadI32(_data + offset);
        offset += 4;
        const std::uint64_t length = value.type == CMenuScript::kTypeText ? CMenuScript::kNameSize : 4;
        if (!fits(offset, length)) {
            return false;
        }
        if (value.type == CMenuScript::kTypeText) {
            copyField(value.text, _data + offset);
        } else {
            value.i = Xellib::loadI32(_data + offset);
        }
        offset += length;
        return true;
    }

    const std::uint8_t* _data;
    std::uint32_t _size;
};

CMenuScript::PARAM nameAlone(const char* name) {
    CMenuScript::PARAM key;
    std::strncpy(key.name, name, CMenuScript::kNameSize);
    return key;
}

} // namespace

std::string CMenuScript::VALUE::Text() const {
    return fieldText(text);
}

std::string CMenuScript::PARAM::Name() const {
    return fieldText(name);
}

std::size_t CMenuScript::KeyHash::operator()(const PARAM& key) const {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < kNameSize && key.name[i] != '\0'; ++i) {
        hash = (hash ^ static_cast<std::uint8_t>(key.name[i])) * 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

bool CMenuScript::KeyEqual::operator()(const PARAM& a, const PARAM& b) const {
    if (std::strncmp(a.name, b.name, kNameSize) != 0) {
        return false;
    }
    for (int k = 0; k < kParamCount; ++k) {
        const VALUE& x = a.condition[k];
        const VALUE& y = b.condition[k];
        if (x.type != y.type) {
            return false;
        }
        switch (x.type) {
        case kTypeInt:
        case kTypeInt4:
            if (x.i != y.i) {
                return false;
            }
            break;
        case kTypeFloat:
            if (x.f != y.f) {
                return false;
            }
            break;
        case kTypeText:
            if (std::strncmp(x.text, y.text, kNameSize) != 0) {
                return false;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

CMenuScript::CMenuScript() : _conditions(8), _values(8), _queries(8) {}

void CMenuScript::Clear() {
    _rules.clear();
    _conditions.clear();
    _values.clear();
    _queries.clear();
}

bool CMenuScript::parse(const std::uint8_t* data, std::uint32_t size) {
    if (size < 4) {
        logRefused("no rule count");
        return false;
    }
    const std::int32_t count = Xellib::loadI32(data);
    if (count < 0 || static_cast<std::uint64_t>(count) > (size - 4) / kSmallestRule) {
        logRefused("the rule count does not fit the resource");
        return false;
    }
    std::vector<PARAM> rules;
    rules.reserve(static_cast<std::size_t>(count));
    const RuleReader reader(data, size);
    std::uint64_t offset = 4;
    for (std::int32_t k = 0; k < count; ++k) {
        PARAM rule;
        if (!reader.read(offset, rule)) {
            char why[64];
            std::snprintf(why, sizeof why, "rule %d runs past the end of the resource", k);
            logRefused(why);
            return false;
        }
        rules.push_back(rule);
    }
    for (const PARAM& rule : rules) {
        _conditions.try_emplace(rule, std::uint8_t{0});
    }
    _rules = std::move(rules);
    return true;
}

void CMenuScript::Load(const std::uint8_t* data, std::uint32_t size, CGameCom* store) {
    if (data == nullptr) {
        return;
    }
    Clear();
    _resource = data;
    _store = store;
    if (!parse(data, size)) {
        return;
    }
    if (_store != nullptr) {
        for (const PARAM& rule : _rules) {
            if (rule.Name() != "ChangeValue") {
                continue;
            }
            try {
                const std::uint32_t value = readTracked(rule);
                _values[rule.condition[1].Text()] = Tracked{value, value};
            } catch (const std::out_of_range&) {
                const std::string why = "\"ChangeValue\" follows \"" + rule.condition[1].Text() +
                                        "\", which the variable store does not declare";
                logRefused(why.c_str());
                Clear();
                return;
            }
        }
    }
    registerQueries();
    for (auto& [key, state] : _conditions) {
        state = 0;
    }
    SetTrigger("Always", 1);
}

void CMenuScript::registerQueries() {
    _queries["ChangeValue"] = [this](const PARAM& rule) {
        Tracked& entry = _values[rule.condition[1].Text()];
        entry.previous = entry.current;
        entry.current = readTracked(rule);
        return entry.previous != entry.current;
    };
    _queries["IsValueInt"] = [this](const PARAM& rule) {
        return GetInt(rule.condition[1].Text().c_str()) == intOperand(rule, rule.condition[2]);
    };
    _queries["IsValueFloat"] = [this](const PARAM& rule) {
        return floatOperand(rule, rule.condition[1]) == floatOperand(rule, rule.condition[2]);
    };
    _queries["IsEndAnim"] = [this](const PARAM& rule) {
        return owner().IsElementAnimEnded(rule.condition[0].Text().c_str(), rule.condition[1].i,
                                          rule.condition[2].Text().c_str());
    };
}

void CMenuScript::Tick() {
    const Xellib::Pad pad(0);
    for (const PadTrigger& trigger : kPadTriggers) {
        const std::uint32_t bits = trigger.repeat ? pad.repeated : pad.pressed;
        SetTrigger(trigger.name, static_cast<std::uint8_t>((bits >> trigger.bit) & 1u));
    }
    // Rules sharing a condition share one evaluation: a second "ChangeValue" of the same key would
    // otherwise see no change and clear the state the first one set.
    std::unordered_set<const PARAM*> evaluated;
    for (const PARAM& rule : _rules) {
        const auto query = _queries.find(rule.Name());
        if (query == _queries.end()) {
            continue;
        }
        const auto condition = _conditions.find(rule);
        if (!evaluated.insert(&condition->first).second) {
            continue;
        }
        condition->second = query->second(rule) ? 1 : 0;
    }
}

void CMenuScript::RunRules() {
    for (const PARAM& rule : _rules) {
        if (rule.action == kArmTrigger && IsConditionTrue(rule)) {
            SetTrigger(rule.actionParam[0].Text().c_str(), 1);
        }
    }
    for (const PARAM& rule : _rules) {
        if (IsConditionTrue(rule)) {
            runAction(rule);
        }
    }
    for (auto& [key, state] : _conditions) {
        const std::string name = key.Name();
        if (name == "MenuOpen" || name == "MenuClose") {
            state = 0;
        }
    }
    SetTrigger("Dicide", 0);
    SetTrigger("Cancel", 0);
}

void CMenuScript::runAction(const PARAM& rule) {
    const std::string target = rule.actionParam[0].Text();
    const VALUE& operand = rule.actionParam[1];
    switch (rule.action) {
    case kPlaySe:
        if (CSystemSound* sound = CSystemSound::GetGlobal()) {
            sound->PlaySe(target.c_str());
        }
        break;
    case kSetInt:
        SetInt(target.c_str(), intOperand(rule, operand));
        break;
    case kSetFloat:
        writeFloat(target, floatOperand(rule, operand));
        break;
    case kAddInt:
        SetInt(target.c_str(), GetInt(target.c_str()) + intOperand(rule, operand));
        break;
    case kAddFloat:
        writeFloat(target, readFloat(target) + floatOperand(rule, operand));
        break;
    case kRender:
        owner().SetElementRender(target.c_str(), intOperand(rule, operand), rule.actionParam[2].i == 1);
        break;
    case kPlayAnim:
    case kPlayAnimReverse:
        owner().PlayElementAnim(target.c_str(), intOperand(rule, operand), rule.actionParam[2].Text().c_str(),
                                rule.action == kPlayAnimReverse);
        break;
    case kChangeTexture:
        owner().ChangeElementTexture(target.c_str(), intOperand(rule, operand),
                                     rule.actionParam[2].Text().c_str(), rule.actionParam[3].Text().c_str(),
                                     rule.actionParam[4].Text().c_str());
        break;
    case kArmTrigger:
        SetTrigger(target.c_str(), 1);
        break;
    default:
        break;
    }
}

bool CMenuScript::IsConditionTrue(const PARAM& rule) const {
    const auto found = _conditions.find(rule);
    return found != _conditions.end() && found->second != 0;
}

void CMenuScript::SetTrigger(const char* name, std::uint8_t state) {
    const auto found = _conditions.find(nameAlone(name));
    if (found != _conditions.end()) {
        found->second = state;
    }
}

std::int32_t CMenuScript::GetInt(const char* name) const {
    if (_store == nullptr) {
        return 0;
    }
    switch (_store->GetVariableType(name)) {
    case 0:
    case 1:
        return _store->GetFlag(name);
    case 2:
        return _store->GetVar16(name);
    case 3:
        return _store->GetVar(name);
    default:
        return 0;
    }
}

void CMenuScript::SetInt(const char* name, std::int32_t value) const {
    if (_store == nullptr) {
        return;
    }
    switch (_store->GetVariableType(name)) {
    case 0:
    case 1:
        _store->SetFlag(name, static_cast<std::uint32_t>(value));
        break;
    case 2:
        _store->SetVar16(name, static_cast<std::uint32_t>(value));
        break;
    case 3:
        _store->SetVar(name, value);
        break;
    default:
        break;
    }
}

float CMenuScript::readFloat(const std::string& name) const {
    return _store != nullptr ? _store->GetVarFloat(name.c_str()) : 0.0f;
}

void CMenuScript::writeFloat(const std::string& name, float value) const {
    if (_store != nullptr) {
        _store->SetVarFloat(name.c_str(), value);
    }
}

std::uint32_t CMenuScript::readTracked(const PARAM& rule) const {
    if (_store == nullptr) {
        return 0;
    }
    const std::string name = rule.condition[1].Text();
    switch (rule.condition[0].i) {
    case 0:
    case 1:
        return _store->GetFlag(name.c_str());
    case 2:
        return _store->GetVar16(name.c_str());
    case 3:
        return static_cast<std::uint32_t>(_store->GetVar(name.c_str()));
    case 4:
        return std::bit_cast<std::uint32_t>(_store->GetVarFloat(name.c_str()));
    default:
        return 0;
    }
}

const CMenuScript::Tracked& CMenuScript::tracked(const PARAM& rule) const {
    const auto found = _values.find(rule.condition[1].Text());
    if (found == _values.end()) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return found->second;
}

std::int32_t CMenuScript::intOperand(const PARAM& rule, const VALUE& value) const {
    switch (value.type) {
    case kTypeText:
        return GetInt(value.Text().c_str());
    case kTypePrevious:
        return static_cast<std::int32_t>(tracked(rule).previous);
    case kTypeCurrent:
        return static_cast<std::int32_t>(tracked(rule).current);
    default:
        return value.i;
    }
}

float CMenuScript::floatOperand(const PARAM& rule, const VALUE& value) const {
    switch (value.type) {
    case kTypeText:
        return readFloat(value.Text());
    case kTypePrevious:
        return std::bit_cast<float>(tracked(rule).previous);
    case kTypeCurrent:
        return std::bit_cast<float>(tracked(rule).current);
    default:
        return value.f;
    }
}

IMenuScriptScreen& CMenuScript::owner() const {
    // Without a screen there is no element to find.
    if (_owner == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return *_owner;
}
