#include "Runtime/Private/Obj/Component/Action/ActCombo.h"

#include "Runtime/Private/DataBase/ActionNames.h"
#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Runtime/Private/DataBase/PackageBlock.h"
#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineAlert.h"
#include "Runtime/Private/System/SyncVariable.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace XelEngine::Component::Action {

namespace {

// Lives until the program ends; a test reset empties it, so each case sees its own registrations.
struct VariableRegistry {
    std::vector<ComboVariable> variables;
};

std::vector<ComboVariable>& variableRegistry() {
    return Xellib::Singleton<VariableRegistry>::instance().variables;
}

std::ptrdiff_t findColumn(const CsvTable& table, const std::string& column) {
    const std::uint32_t hash = Xellib::hashName(column);
    for (std::size_t c = 0; c < table.columnHashes.size() && c < table.columnNames.size(); ++c) {
        if (table.columnHashes[c] == hash && table.columnNames[c] == column) {
            return static_cast<std::ptrdiff_t>(c);
        }
    }
    return -1;
}

// A missing cell reads as empty text.
std::string cellText(const CsvTable& table, std::size_t row, const std::string& column) {
    const std::ptrdiff_t c = findColumn(table, column);
    if (c < 0 || row >= table.cells.size() || static_cast<std::size_t>(c) >= table.cells[row].size()) {
        return {};
    }
    return table.cells[row][static_cast<std::size_t>(c)];
}

int cellInt(const CsvTable& table, std::size_t row, const std::string& column) {
    return stringToInt(cellText(table, row, column));
}

// The numbered columns present from index 0 up: a huge or negative count from the file never drives
// the loop past them. Values beyond read as empty text anyway.
std::int32_t presentColumns(const CsvTable& table, const char* prefix, std::int32_t declared) {
    std::int32_t present = 0;
    while (present < declared && findColumn(table, prefix + std::to_string(present)) >= 0) {
        ++present;
    }
    return present;
}

// One past the highest numbered column present below the declared count: a missing column in between
// reads as empty cells and keeps the later ones at their positions.
std::int32_t columnSpan(const CsvTable& table, const std::string& prefix, std::int32_t declared) {
    std::int32_t span = 0;
    for (const std::string& name : table.columnNames) {
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 ||
            name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string digits = name.substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            (digits.size() > 1 && digits[0] == '0')) {
            continue;
        }
        const std::int32_t index = std::stoi(digits);
        if (index < declared) {
            span = std::max(span, index + 1);
        }
    }
    return span;
}

void readNumberedColumns(const CsvTable& table, std::size_t row, std::int32_t maxNext,
                         std::int32_t maxVariables, ComboEntry& entry) {
    // The next ids end at the first empty cell, and a missing column reads as one.
    const std::int32_t nextColumns = presentColumns(table, "v_next", maxNext);
    for (std::int32_t i = 0; i < nextColumns; ++i) {
        const std::string text = cellText(table, row, "v_next" + std::to_string(i));
        if (text.empty()) {
            break;
        }
        entry.nextIds.push_back(stringToInt(text));
    }
    const std::int32_t variableColumns = columnSpan(table, "v_variable", maxVariables);
    for (std::int32_t i = 0; i < variableColumns; ++i) {
        entry.variableValues.push_back(cellText(table, row, "v_variable" + std::to_string(i)));
    }
}

bool contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

} // namespace

void registerComboVariable(const ComboVariable& variable) {
    std::lock_guard lock(dataBaseMutex());
    variableRegistry().push_back(variable);
}

std::int32_t findComboVariable(const std::string& name) {
    std::lock_guard lock(dataBaseMutex());
    const auto& registry = variableRegistry();
    for (std::size_t i = 0; i < registry.size(); ++i) {
        if (registry[i].name == name) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

std::int32_t getComboVariableType(const std::string& name) {
    std::lock_guard lock(dataBaseMutex());
    for (const ComboVariable& variable : variableRegistry()) {
        if (variable.name == name) {
            return variable.type;
        }
    }
    return 0;
}

std::size_t comboVariableCount() {
    std::lock_guard lock(dataBaseMutex());
    return variableRegistry().size();
}

ComboBinding& ComboData::getBinding(const std::string& variable) {
    for (ComboBinding& binding : bindings) {
        if (binding.variable == variable) {
            return binding;
        }
    }
    bindings.push_back(ComboBinding{variable, {}});
    return bindings.back();
}

InputPadBase* ComboData::getPad() const {
    return dynamic_cast<InputPadBase*>(getWeakComponent(pad));
}

void ComboData::setPad(InputPadBase* value) {
    pad = value != nullptr ? makeWeakComponent(value) : WeakComponentRef();
}

ActCombo::ActCombo() : _data(std::make_unique<ComboData>()) {}

ActCombo::~ActCombo() {
    releaseComboData();
}

void ActCombo::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("ActCombo");
}

void ActCombo::loadComboData(const std::uint8_t* block, std::uint64_t size) {
    const std::optional<PackageBlock> package = PackageBlock::fromImage(block, size);
    if (!package) {
        return;
    }
    const bool current = package->isType("CmbPkg3");
    const bool older = package->isType("CmbPkg2");
    if (package->isType("CmbPkg")) {
        const ComponentBase* root = getRoot() != nullptr ? getRoot() : this;
        engineAlert("old_virsion_data", std::string(root->getUserName()) + "Load ComboData");
        return;
    }
    if (!current && !older) {
        return;
    }
    const ComponentBase* owner = getRoot() != nullptr ? getRoot() : this;
    if (refuseDamagedPackage(*package, std::string("combo data of \"") + owner->getUserName() + "\"")) {
        return;
    }
    const std::vector<PackageEntry> entries = readPackageEntries(*package);
    if (entries.empty()) {
        return;
    }
    const char* text = reinterpret_cast<const char*>(entries[0].data);
    if (current) {
        loadCurrent(text, entries[0].size);
    } else {
        loadOlder(text, entries[0].size);
    }
}

void ActCombo::loadCurrent(const char* text, std::size_t size) {
    static const std::vector<std::string> names = {"__tmp_header_csvname__", "__tmp_var_csvname__",
                                                   "__tmp_main_csvname__"};
    std::lock_guard lock(dataBaseMutex());
    CsvAccesser* csv = CsvAccesser::getInstance();
    csv->registTable(text, size, names);
    std::int32_t maxNext = 0;
    std::int32_t maxVariables = 0;
    if (const CsvTable* header = csv->findTable(names[0]); header != nullptr && !header->cells.empty()) {
        maxNext = cellInt(*header, 0, "max_next_id");
        maxVariables = cellInt(*header, 0, "max_variables");
        _defaultRepeatCount = cellInt(*header, 0, "default_repeat_cnt");
        _defaultHoldTime = stringToFloat(cellText(*header, 0, "default_hold_time"));
    }
    if (const CsvTable* variables = csv->findTable(names[1]); variables != nullptr) {
        for (std::size_t row = 0; row < variables->cells.size(); ++row) {
            registerComboVariable({cellText(*variables, row, "name"), cellInt(*variables, row, "type"),
                                   cellText(*variables, row, "memo")});
        }
    }
    if (const CsvTable* main = csv->findTable(names[2]); main != nullptr) {
        ComboTable* filling = nullptr;
        for (std::size_t row = 0; row < main->cells.size() && row < main->rowNames.size(); ++row) {
            const std::string& rowName = main->rowNames[row];
            if (contains(rowName, "table")) {
                auto table = std::make_unique<ComboTable>();
                table->name = cellText(*main, row, "name");
                filling = table.get();
                _data->tables.push_back(std::move(table));
            } else if (contains(rowName, "tip") && filling != nullptr) {
                auto entry = std::make_unique<ComboEntry>();
                entry->uniqueId = cellInt(*main, row, "_uniqueID");
                entry->name = cellText(*main, row, "name");
                entry->inputText = cellText(*main, row, "input_text");
                entry->push = cellInt(*main, row, "push");
                entry->pushOption = cellText(*main, row, "push_option");
                entry->accessText = cellText(*main, row, "access_text");
                entry->jumpTip = cellInt(*main, row, "jump_tip") != 0;
                entry->jumpTableName = cellText(*main, row, "jump_table_name");
                entry->jumpAccessText = cellText(*main, row, "jump_access_text");
                readNumberedColumns(*main, row, maxNext, maxVariables, *entry);
                filling->entries.push_back(std::move(entry));
            }
        }
    }
    for (const std::string& name : names) {
        csv->removeTable(name);
    }
}

void ActCombo::loadOlder(const char* text, std::size_t size) {
    static const std::string name = "__tmp_csvname__";
    std::lock_guard lock(dataBaseMutex());
    CsvAccesser* csv = CsvAccesser::getInstance();
    csv->registTable(text, size, name);
    if (const CsvTable* table = csv->findTable(name); table != nullptr) {
        auto value = [&](std::size_t row, int k) {
            return cellText(*table, row, "v_value" + std::to_string(k));
        };
        std::int32_t maxNext = 0;
        std::int32_t maxVariables = 0;
        ComboTable* filling = nullptr;
        for (std::size_t row = 0; row < table->cells.size() && row < table->rowNames.size(); ++row) {
            const std::string& rowName = table->rowNames[row];
            if (rowName == "header") {
                maxNext = stringToInt(value(row, 1));
                maxVariables = stringToInt(value(row, 2));
            } else if (contains(rowName, "variable")) {
                registerComboVariable({value(row, 0), stringToInt(value(row, 1)), value(row, 2)});
            } else if (contains(rowName, "table")) {
                auto created = std::make_unique<ComboTable>();
                created->name = value(row, 0);
                filling = created.get();
                _data->tables.push_back(std::move(created));
            } else if (contains(rowName, "tip") && filling != nullptr) {
                auto entry = std::make_unique<ComboEntry>();
                entry->uniqueId = stringToInt(value(row, 0));
                entry->name = value(row, 1);
                entry->inputText = value(row, 2);
                entry->push = stringToInt(value(row, 3));
                entry->accessText = value(row, 4);
                entry->jumpTip = stringToInt(value(row, 5)) != 0;
                entry->jumpTableName = value(row, 6);
                entry->jumpAccessText = value(row, 7);
                readNumberedColumns(*table, row, maxNext, maxVariables, *entry);
                filling->entries.push_back(std::move(entry));
            }
        }
    }
    csv->removeTable(name);
}

void ActCombo::releaseComboData() {
    ComboData& data = *_data;
    data.pending.clear();
    data.posted.clear();
    data.currentEntry = nullptr;
    data.currentTable = nullptr;
    data.selectedTables.clear();
    data.candidates.clear();
    data.groundSources.clear();
    data.bindings.clear();
    data.pressCounters.clear();
    data.holdTimers.clear();
    data.tables.clear();
}

void ActCombo::selectTable(const std::string& name) {
    for (const ComboTable* selected : _data->selectedTables) {
        if (selected->name == name) {
            return;
        }
    }
    for (const auto& table : _data->tables) {
        if (table->name == name) {
            _data->selectedTables.push_back(table.get());
            refreshCandidates();
            return;
        }
    }
}

void ActCombo::selectAllTables(bool all) {
    _data->selectedTables.clear();
    if (all) {
        for (const auto& table : _data->tables) {
            _data->selectedTables.push_back(table.get());
        }
    }
    refreshCandidates();
}

void ActCombo::addBinding(const std::string& variable, const void* value) {
    _data->getBinding(variable).values.push_back(ComboBindingValue{value, 1});
}

void ActCombo::removeBinding(const std::string& variable) {
    auto& bindings = _data->bindings;
    const auto found = std::find_if(bindings.begin(), bindings.end(), [&](const ComboBinding& binding) {
        return binding.variable == variable;
    });
    if (found != bindings.end()) {
        bindings.erase(found);
    }
}

std::string ActCombo::getEntryVariable(const ComboEntry& entry, const std::string& variable) {
    const std::int32_t index = findComboVariable(variable);
    if (index < 0 || static_cast<std::size_t>(index) >= entry.variableValues.size()) {
        return {};
    }
    return entry.variableValues[static_cast<std::size_t>(index)];
}

void ActCombo::collectGroundSources() {
    ComponentBase* root = getRoot() != nullptr ? getRoot() : this;
    _data->groundSources = root->collectComponents<Movement>("Movement");
}

void ActCombo::refreshCandidates() {
    ComboData& data = *_data;
    data.candidates.clear();
    if (data.currentTable != nullptr && data.currentEntry != nullptr) {
        for (const std::int32_t id : data.currentEntry->nextIds) {
            for (const auto& entry : data.currentTable->entries) {
                if (entry->uniqueId == id) {
                    data.candidates.push_back(entry.get());
                    break;
                }
            }
        }
    } else {
        for (const ComboTable* table : data.selectedTables) {
            for (const auto& entry : table->entries) {
                const bool listed =
                    std::any_of(table->entries.begin(), table->entries.end(), [&](const auto& other) {
                        return std::find(other->nextIds.begin(), other->nextIds.end(), entry->uniqueId) !=
                               other->nextIds.end();
                    });
                if (!listed) {
                    data.candidates.push_back(entry.get());
                }
            }
        }
    }
    data.pressCounters.clear();
    data.holdTimers.clear();
    for (const ComboEntry* candidate : data.candidates) {
        if (candidate->push == 3) {
            data.pressCounters.push_back({candidate->inputText, 0});
        } else if (candidate->push == 5) {
            data.holdTimers.push_back({candidate->inputText, 0.0f});
        }
    }
}

namespace {

float readEntryValue(std::int32_t type, const std::string& text) {
    switch (type) {
    case 0:
        return static_cast<float>(stringToInt(text));
    case 2:
        return static_cast<float>(Xellib::hashName(text));
    case 3:
        return stringToFloat(text);
    default:
        return 0.0f;
    }
}

float readLiveValue(std::int32_t type, const void* value) {
    if (value == nullptr) {
        return 0.0f;
    }
    switch (type) {
    case 0:
        return static_cast<float>(*static_cast<const std::int32_t*>(value));
    case 2:
        return static_cast<float>(Xellib::hashName(*static_cast<const std::string*>(value)));
    case 3:
        return *static_cast<const float*>(value);
    default:
        return 0.0f;
    }
}

bool compare(std::int32_t kind, float c, float b) {
    switch (kind) {
    case 0:
        return c > b;
    case 1:
        return c >= b;
    case 2:
        return c < b;
    case 3:
        return c <= b;
    case 4:
        return c == b;
    case 5:
        return c != b || std::isnan(c) || std::isnan(b);
    default:
        return false;
    }
}

bool holdsEntry(const ComboTable& table, const ComboEntry* entry) {
    return std::any_of(table.entries.begin(), table.entries.end(),
                       [&](const auto& held) { return held.get() == entry; });
}

std::uint32_t buttonBit(std::int32_t index) {
    return index >= 0 && index < 32 ? 1u << static_cast<std::uint32_t>(index) : 0u;
}

} // namespace

float ActCombo::getHoldFrames(const ComboEntry& entry) const {
    if (entry.push != 5) {
        return 0.0f;
    }
    const float seconds = entry.pushOption.empty() ? _defaultHoldTime : stringToFloat(entry.pushOption);
    return seconds * 60.0f;
}

bool ActCombo::isInputSatisfied(const ComboEntry& entry, bool* notButton) {
    const std::int32_t index = findPadButtonIndex(entry.inputText);
    if (notButton != nullptr) {
        *notButton = true;
    }
    if (index < 0) {
        return false;
    }
    if (index == kAutoComboIndex) {
        return true;
    }
    if (index == kGroundTouchIndex) {
        return std::any_of(_data->groundSources.begin(), _data->groundSources.end(),
                           [](const Movement* source) { return source->state().floorHit != 0; });
    }
    if (notButton != nullptr) {
        *notButton = false;
    }
    const InputPadBase* pad = _data->getPad();
    if (pad == nullptr) {
        return false;
    }
    const std::uint32_t mask = buttonBit(index);
    switch (entry.push) {
    case 0:
        return (pad->getTrigger() & mask) != 0;
    case 1:
        return (pad->getRelease() & mask) != 0;
    case 2:
        return (pad->getPress() & mask) != 0;
    case 3: {
        const std::int32_t needed =
            entry.pushOption.empty() ? _defaultRepeatCount : stringToInt(entry.pushOption);
        for (const ComboPressCounter& counter : _data->pressCounters) {
            if (counter.button == entry.inputText) {
                return counter.count >= needed;
            }
        }
        return false;
    }
    case 4:
        return (pad->getPress() & mask) == 0;
    case 5:
        for (const ComboHoldTimer& timer : _data->holdTimers) {
            if (timer.button == entry.inputText) {
                return timer.time >= getHoldFrames(entry);
            }
        }
        return false;
    default:
        return true;
    }
}

bool ActCombo::testBindings(const ComboEntry& entry, const std::vector<std::string>* leaveOut) const {
    for (const ComboBinding& binding : _data->bindings) {
        if (leaveOut != nullptr &&
            std::find(leaveOut->begin(), leaveOut->end(), binding.variable) != leaveOut->end()) {
            continue;
        }
        const std::int32_t type = getComboVariableType(binding.variable);
        const float b = readEntryValue(type, getEntryVariable(entry, binding.variable));
        for (const ComboBindingValue& value : binding.values) {
            if (!compare(value.kind, readLiveValue(type, value.value), b)) {
                return false;
            }
        }
    }
    return true;
}

std::vector<ComboEntry*> ActCombo::filterCandidates(const std::vector<std::string>* leaveOut) const {
    std::vector<ComboEntry*> passed;
    for (ComboEntry* candidate : _data->candidates) {
        if (testBindings(*candidate, leaveOut)) {
            passed.push_back(candidate);
        }
    }
    return passed;
}

void ActCombo::update(float step) {
    ComboData& data = *_data;
    InputPadBase* pad = data.getPad();
    if (pad != nullptr && data.inputEnabled) {
        const std::uint32_t pressed = pad->getTrigger();
        const std::uint32_t held = pad->getPress();
        for (ComboPressCounter& counter : data.pressCounters) {
            if ((pressed & buttonBit(findPadButtonIndex(counter.button))) != 0) {
                ++counter.count;
            }
        }
        for (ComboHoldTimer& timer : data.holdTimers) {
            const bool down = (held & buttonBit(findPadButtonIndex(timer.button))) != 0;
            timer.time = down ? timer.time + step : 0.0f;
        }
        const bool any =
            std::any_of(data.candidates.begin(), data.candidates.end(),
                        [&](const ComboEntry* candidate) { return isInputSatisfied(*candidate); });
        if (any) {
            const std::vector<ComboEntry*> filtered = filterCandidates();
            for (auto it = filtered.rbegin(); it != filtered.rend(); ++it) {
                ComboEntry* entry = *it;
                bool notButton = false;
                if (!isInputSatisfied(*entry, &notButton)) {
                    continue;
                }
                const auto found = std::find(data.pending.begin(), data.pending.end(), entry);
                if (found != data.pending.end()) {
                    if (notButton) {
                        continue;
                    }
                    data.pending.erase(found);
                }
                data.pending.insert(data.pending.begin(), entry);
                if (data.entryQueued != nullptr) {
                    data.entryQueued(data.entryQueuedUser, findPadButtonIndex(entry->inputText), *entry);
                }
            }
        }
    }
    if (data.comboStart && !data.pending.empty()) {
        std::vector<ComboEntry*> posted;
        for (ComboEntry* entry : data.pending) {
            ComboEntry* target =
                entry->jumpTip ? findEntry(entry->jumpAccessText, &entry->jumpTableName) : entry;
            if (target != nullptr) {
                posted.push_back(target);
            }
        }
        data.pending.clear();
        data.posted = std::move(posted);
        if (!data.posted.empty() && data.entriesPosted != nullptr) {
            data.entriesPosted(data.entriesPostedUser, data.posted);
        }
    }
}

ComboEntry* ActCombo::findEntry(const std::string& accessText, const std::string* tableName) const {
    ComboTable* table = nullptr;
    if (tableName == nullptr) {
        table = _data->currentTable;
    } else {
        for (const auto& candidate : _data->tables) {
            if (candidate->name == *tableName) {
                table = candidate.get();
                break;
            }
        }
    }
    if (table == nullptr) {
        return nullptr;
    }
    for (const auto& entry : table->entries) {
        if (entry->accessText == accessText) {
            return entry.get();
        }
    }
    return nullptr;
}

bool ActCombo::setCurrentEntry(ComboEntry* entry) {
    if (entry == nullptr) {
        return false;
    }
    if (entry->jumpTip) {
        // A chain that loops back stops where a jump is met again.
        std::vector<const ComboEntry*> seen;
        ComboEntry* target = entry;
        while (target != nullptr && target->jumpTip) {
            if (std::find(seen.begin(), seen.end(), target) != seen.end()) {
                return false;
            }
            seen.push_back(target);
            target = findEntry(target->jumpAccessText, &target->jumpTableName);
        }
        if (target != nullptr) {
            makeCurrent(target);
        }
        return false;
    }
    return makeCurrent(entry);
}

bool ActCombo::makeCurrent(ComboEntry* entry) {
    ComboData& data = *_data;
    ComboTable* holder = nullptr;
    if (data.currentTable != nullptr && holdsEntry(*data.currentTable, entry)) {
        holder = data.currentTable;
    } else {
        for (const auto& table : data.tables) {
            if (holdsEntry(*table, entry)) {
                holder = table.get();
                break;
            }
        }
    }
    if (holder == nullptr) {
        return false;
    }
    data.currentTable = holder;
    data.currentEntry = entry;
    data.pending.clear();
    data.posted.clear();
    refreshCandidates();
    return true;
}

void ActCombo::queueCancel() {
    if (ComboEntry* cancel = _data->currentTable != nullptr ? findEntry("Cancel") : nullptr) {
        _data->pending.assign(1, cancel);
    }
}

namespace {

void retire(ComponentBase* component) {
    component->setActive(false);
    getComponentManager()->deleteComponent(component);
}

// A data pack builds its components on its arena's loader thread: the hooks that build or retire one
// hold the synchronised variables' lists, so the sync phase never meets a component half built or half
// retired.
std::unique_lock<std::recursive_mutex> holdLists() {
    return SyncVariableManager::getInstance()->holdLists();
}

} // namespace

void installDataPackHooks() {
    DataPack::EngineHooks hooks;
    hooks.createActManager = [] {
        const auto lists = holdLists();
        return createComponent<ActManager>(true);
    };
    // Registering data builds no component, and takes the data bases' lock, which a cutscene holds
    // while it builds components: without the lists, so the two are never taken in both orders.
    hooks.registActData = [](ActManager* manager, const std::uint8_t* block, std::uint32_t size) {
        manager->registActData(block, size, 0);
    };
    hooks.createActCombo = [] {
        const auto lists = holdLists();
        return createComponent<ActCombo>(true);
    };
    hooks.registCombo = [](ActCombo* combo, const std::uint8_t* block, std::uint32_t size) {
        combo->loadComboData(block, size);
    };
    hooks.retireActManager = [](ActManager* manager) {
        const auto lists = holdLists();
        retire(manager);
    };
    hooks.retireActCombo = [](ActCombo* combo) {
        const auto lists = holdLists();
        retire(combo);
    };
    DataPack::setEngineHooks(hooks);
}

} // namespace XelEngine::Component::Action
