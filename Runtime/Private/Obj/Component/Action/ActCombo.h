#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Component/Base/WeakComponentRef.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace XelEngine::Component {
class InputPadBase;
class Movement;
} // namespace XelEngine::Component

namespace XelEngine::Component::Action {

struct ComboEntry {
    std::int32_t uniqueId = 0;
    std::string name;
    std::string inputText;
    std::int32_t push = 0;
    std::string pushOption;
    std::string accessText;
    std::vector<std::int32_t> nextIds;
    std::vector<std::string> variableValues;
    bool jumpTip = false;
    std::string jumpTableName;
    std::string jumpAccessText;
};

// Entries are held by pointer so references into a table survive later loads.
struct ComboTable {
    std::string name;
    std::vector<std::unique_ptr<ComboEntry>> entries;
};

struct ComboVariable {
    std::string name;
    std::int32_t type = 0; // 0 int, 2 text by name hash, 3 float, others compare as 0
    std::string memo;
};

// The registry every combo shares; it grows on the data-pack loader thread while combos read it each
// frame, so every call takes the data-base lock. Threads: any.
void registerComboVariable(const ComboVariable& variable);
// Position of the first registration of the name, -1 when none.
std::int32_t findComboVariable(const std::string& name);
// Type of the first registration of the name, 0 when none.
std::int32_t getComboVariableType(const std::string& name);
std::size_t comboVariableCount();

struct ComboBindingValue {
    const void* value = nullptr; // the owner's live int, float or text, read by the variable's type
    std::int32_t kind = 1;
};

struct ComboBinding {
    std::string variable;
    std::vector<ComboBindingValue> values;
};

struct ComboPressCounter {
    std::string button;
    std::int32_t count = 0;
};

struct ComboHoldTimer {
    std::string button;
    float time = 0.0f; // frames of 1/60 s
};

class ActCombo;

struct ComboData {
    std::vector<std::unique_ptr<ComboTable>> tables;
    // Held weakly: a pad destroyed while the combo lives reads as no pad.
    WeakComponentRef pad;
    std::vector<ComboEntry*> pending;
    std::vector<ComboEntry*> posted;
    ComboEntry* currentEntry = nullptr;
    ComboTable* currentTable = nullptr;
    std::vector<Movement*> groundSources;
    std::vector<ComboTable*> selectedTables;
    std::vector<ComboEntry*> candidates;
    // Called with the user data, the entry's button index and a copy of the entry.
    void (*entryQueued)(void* user, std::int32_t button, ComboEntry entry) = nullptr;
    void* entryQueuedUser = nullptr;
    // Called with the user data and a copy of the posted list.
    void (*entriesPosted)(void* user, std::vector<ComboEntry*> posted) = nullptr;
    void* entriesPostedUser = nullptr;
    bool inputEnabled = true;
    bool comboStart = true;
    std::vector<ComboBinding> bindings;
    std::vector<ComboPressCounter> pressCounters;
    std::vector<ComboHoldTimer> holdTimers;

    // The binding of that variable; an empty one is appended when there is none.
    ComboBinding& getBinding(const std::string& variable);
    InputPadBase* getPad() const;
    void setPad(InputPadBase* pad);
};

// Chooses a character's next combo step from its combo tables, its virtual pad and the values its owner
// binds. Every member runs on the thread that updates the component, except loadComboData, which the
// data-pack loader calls under the data-pack mutex.
class ActCombo : public ComponentBase {
public:
    ActCombo();
    ~ActCombo() override;

    const char* getClassName() const override { return "ActCombo"; }
    void registerClassNames() override;
    void onTreeChanged() override { collectGroundSources(); }

    void loadComboData(const std::uint8_t* block, std::uint64_t size);
    void releaseComboData();
    void selectTable(const std::string& name);
    void selectAllTables(bool all);
    void addBinding(const std::string& variable, const void* value);
    void removeBinding(const std::string& variable);
    // Empty text when the name is not registered or lies past the entry's values.
    static std::string getEntryVariable(const ComboEntry& entry, const std::string& variable);
    void collectGroundSources();
    void refreshCandidates();

    void update(float step) override;
    // notButton, when given, is set for an input that is not a pad button.
    virtual bool isInputSatisfied(const ComboEntry& entry, bool* notButton = nullptr);
    float getHoldFrames(const ComboEntry& entry) const;
    std::vector<ComboEntry*> filterCandidates(const std::vector<std::string>* leaveOut = nullptr) const;
    bool testBindings(const ComboEntry& entry, const std::vector<std::string>* leaveOut = nullptr) const;
    // The owner calls it with the first posted entry when it plays that entry's action.
    bool setCurrentEntry(ComboEntry* entry);
    // In the table of that name, or the current table when none is given.
    ComboEntry* findEntry(const std::string& accessText, const std::string* tableName = nullptr) const;
    void queueCancel();

    ComboData& data() { return *_data; }
    const ComboData& data() const { return *_data; }
    std::int32_t defaultRepeatCount() const { return _defaultRepeatCount; }
    float defaultHoldTime() const { return _defaultHoldTime; }

    static constexpr std::int32_t kAutoComboIndex = 17;
    static constexpr std::int32_t kGroundTouchIndex = 18;

private:
    bool makeCurrent(ComboEntry* entry);
    void loadCurrent(const char* text, std::size_t size);
    void loadOlder(const char* text, std::size_t size);

    std::int32_t _defaultRepeatCount = 3;
    float _defaultHoldTime = 1.0f;
    std::unique_ptr<ComboData> _data;
};

// Lets data packs, which the framework loads below the engine, create these components. Called by the
// engine at start-up.
void installDataPackHooks();

} // namespace XelEngine::Component::Action
