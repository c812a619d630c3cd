#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class CGameCom;

// What a menu script asks of its screen's elements, each named by (element name, index). An element the
// screen does not hold raises std::out_of_range("invalid unordered_map<K, T> key"). Update thread.
class IMenuScriptScreen {
public:
    virtual ~IMenuScriptScreen() = default;
    // Render on or off for the element alone, not its children.
    virtual void SetElementRender(const char* name, std::int32_t index, bool render) = 0;
    virtual void PlayElementAnim(const char* name, std::int32_t index, const char* anim, bool reverse) = 0;
    // Texture 0 of the named texture entry of the named data pack, on the mesh of the element's joint.
    virtual void ChangeElementTexture(const char* name, std::int32_t index, const char* joint,
                                      const char* pack, const char* texture) = 0;
    // The element's current animation is anim and has ended, or the element reported this frame that anim
    // ended.
    virtual bool IsElementAnimEnded(const char* name, std::int32_t index, const char* anim) = 0;
};

// A screen's "menu_script": rules pairing a condition (a named trigger or a query) with an action. The
// screen controller ticks it before its own per-frame code and runs the rules after it. Update thread.
class CMenuScript {
public:
    static constexpr std::size_t kNameSize = 32;
    static constexpr int kParamCount = 8;
    static constexpr std::int32_t kTypeText = 3;
    static constexpr std::int32_t kTypePrevious = 5;
    static constexpr std::int32_t kTypeCurrent = 6;

    // A typed value: an int, a float or a text of at most 32 characters.
    struct VALUE {
        std::int32_t type = 0;
        union {
            std::int32_t i;
            float f;
            char text[kNameSize];
        };
        VALUE() : text{} {}
        // The text as stored, never read past its field.
        std::string Text() const;
    };

    // One rule; its name and condition parameters are also the key of its condition state.
    struct PARAM {
        char name[kNameSize] = {};
        std::array<VALUE, kParamCount> condition;
        std::int32_t action = 0;
        std::array<VALUE, kParamCount> actionParam;
        std::string Name() const;
    };

    CMenuScript();
    CMenuScript(const CMenuScript&) = delete;
    CMenuScript& operator=(const CMenuScript&) = delete;

    // Parses the resource's bytes (nothing when there are none). A resource whose rules do not fit it, or
    // whose "ChangeValue" follows a variable the store does not declare, counts as missing: the script
    // stays empty and a debug-log line says why.
    void Load(const std::uint8_t* data, std::uint32_t size, CGameCom* store);
    void Clear();
    // The screen whose elements the actions and "IsEndAnim" address; null for none.
    void SetOwner(IMenuScriptScreen* owner) { _owner = owner; }
    IMenuScriptScreen* GetOwner() const { return _owner; }

    // Pad triggers and queries of this frame; before the screen's own code.
    void Tick();
    // Armed triggers, then every action whose condition holds, in file order, then the one-frame
    // triggers are cleared; after the screen's own code.
    void RunRules();

    bool IsConditionTrue(const PARAM& rule) const;
    // The trigger made of the name alone takes the state when the script has it; nothing otherwise.
    void SetTrigger(const char* name, std::uint8_t state);
    // Arms or disarms "MenuOpen" when the script has it.
    void SetMenuOpenTrigger(bool value) { SetTrigger("MenuOpen", value ? 1 : 0); }

    // Integer variables at their own width (8-bit flag, 16 or 32 bits); a float reads 0 and is not
    // written; nothing without a store.
    std::int32_t GetInt(const char* name) const;
    void SetInt(const char* name, std::int32_t value) const;

    const std::vector<PARAM>& GetRules() const { return _rules; }

private:
    struct KeyHash {
        std::size_t operator()(const PARAM& key) const;
    };
    struct KeyEqual {
        bool operator()(const PARAM& a, const PARAM& b) const;
    };
    struct Tracked {
        std::uint32_t previous = 0;
        std::uint32_t current = 0;
    };
    using Query = std::function<bool(const PARAM&)>;

    bool parse(const std::uint8_t* data, std::uint32_t size);
    void registerQueries();
    std::uint32_t readTracked(const PARAM& rule) const;
    const Tracked& tracked(const PARAM& rule) const;
    std::int32_t intOperand(const PARAM& rule, const VALUE& value) const;
    float floatOperand(const PARAM& rule, const VALUE& value) const;
    float readFloat(const std::string& name) const;
    void writeFloat(const std::string& name, float value) const;
    IMenuScriptScreen& owner() const;
    void runAction(const PARAM& rule);

    const std::uint8_t* _resource = nullptr;
    IMenuScriptScreen* _owner = nullptr;
    CGameCom* _store = nullptr;
    std::vector<PARAM> _rules;
    std::unordered_map<PARAM, std::uint8_t, KeyHash, KeyEqual> _conditions;
    std::unordered_map<std::string, Tracked> _values;
    std::unordered_map<std::string, Query> _queries;
};
