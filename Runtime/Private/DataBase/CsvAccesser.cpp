/*
 * Parses CSV text into tables held in memory and answers lookups by table, row and column name.
 * Parsing is one forward walk that cuts the text at commas and CR LF pairs and fills matching
 * vectors of names, hashes and cells. A lookup hashes the three names, finds their positions and
 * copies the cell out under the shared recursive lock; the typed getters convert that copy. Tables
 * sit in one vector, so pointers and indexes into it hold only until a table is added or removed.
 */
#include "Runtime/Private/DataBase/CsvAccesser.h"

#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

#include <cstring>

namespace XelEngine {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

struct DataBaseLock {
    std::recursive_mutex mutex;
};

// Ends the text at its first NUL or at size, whichever comes first, so a block padded with zeros
// yields just its text. The view points into the caller's buffer, which must outlive it.
std::string_view csvText(const void* text, std::size_t size) {
    if (text == nullptr) {
        return {};
    }
    const void* nul = std::memchr(text, 0, size);
    const std::size_t length =
        nul == nullptr
            ? size
            : static_cast<std::size_t>(static_cast<const char*>(nul) - static_cast<const char*>(text));
    return std::string_view(static_cast<const char*>(text), length);
}

// Returns the first position, so of two equal names the earlier one is found and the later one
// stays hidden.
int findHash(const std::vector<std::uint32_t>& hashes, std::uint32_t hash) {
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        if (hashes[i] == hash) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A plain comma ends a cell, so the text writes a comma inside one as ~;~ and a~;~b becomes a,b
// here. Row and column names do not go through this and are stored as they stand.
std::string decodeComma(std::string_view cell) {
    std::string out;
    out.reserve(cell.size());
    std::size_t at = 0;
    while (at < cell.size()) {
        const std::size_t mark = cell.find("~;~", at);
        if (mark == std::string_view::npos) {
            out.append(cell.substr(at));
            break;
        }
        out.append(cell.substr(at, mark - at));
        out.push_back(',');
        at = mark + 3;
    }
    return out;
}

} // namespace

std::recursive_mutex& dataBaseMutex() {
    return Xellib::Singleton<DataBaseLock>::instance().mutex;
}

bool isCsvTextBlock(const void* block) {
    return block != nullptr && (std::memcmp(block, "_csv", 4) == 0 || std::memcmp(block, "csv0", 4) == 0);
}

void CsvTable::clear() {
    name.clear();
    nameHash = 0;
    rowNames.clear();
    rowHashes.clear();
    columnNames.clear();
    columnHashes.clear();
    cells.clear();
}

CsvAccesser* CsvAccesser::getInstance() {
    return &Xellib::Singleton<CsvAccesser>::instance();
}

int CsvAccesser::countTables(const void* text, std::size_t size) {
    const std::string_view s = csvText(text, size);
    int count = 0;
    std::size_t line = 0;
    // A line may start right at the end of the text; substr accepts that position and gives an
    // empty view, hence <= and not <.
    while (line <= s.size()) {
        if (s.substr(line, 4) == "_csv") {
            ++count;
        }
        const std::size_t end = s.find("\r\n", line);
        if (end == std::string_view::npos) {
            break;
        }
        line = end + 2;
    }
    return count <= 1 ? 1 : count;
}

// Reuses the table whose name hash matches, emptied but in its old position, or appends a new one.
// The reference holds until the next append to _tables, which may move the tables. The caller
// holds the lock.
CsvTable& CsvAccesser::beginTable(std::string_view name) {
    CsvTable* table = findTableMutable(name);
    if (table == nullptr) {
        table = &_tables.emplace_back();
    }
    table->clear();
    table->name = std::string(name);
    table->nameHash = Xellib::hashName(name);
    return *table;
}

// The line _csv,a,b followed by the line r1,1,2 gives columns a and b and a row r1 with cells 1
// and 2. Tables beyond the given names are not read, and names beyond the tables in the text are
// not registered.
int CsvAccesser::registTable(const void* text, std::size_t size, const std::vector<std::string>& names) {
    Lock lock(dataBaseMutex());
    const std::string_view s = csvText(text, size);
    if (s.empty()) {
        return 0;
    }
    constexpr std::size_t npos = std::string_view::npos;
    std::size_t cursor = 0;
    bool newTable = true;
    std::size_t begun = 0;
    std::size_t r = 0;
    std::size_t c = 0;
    CsvTable* table = nullptr;
    std::size_t lineEnd = 0;
    bool lineEndKnown = false;
    for (;;) {
        if (newTable) {
            if (begun == names.size()) {
                break;
            }
            // The first cell of a table holds its mark and not a column name, so reading starts
            // behind the first comma.
            const std::size_t comma = s.find(',', cursor);
            cursor = comma == npos ? s.size() : comma + 1;
            lineEndKnown = false;
            table = &beginTable(names[begun]);
            ++begun;
            r = 0;
            newTable = false;
        }
        const std::size_t comma = s.find(',', cursor);
        // A line end found earlier is kept while it still lies ahead, so long rows do not search
        // for it again at each cell.
        if (!lineEndKnown || (lineEnd != npos && lineEnd < cursor)) {
            lineEnd = s.find("\r\n", cursor);
            lineEndKnown = true;
        }
        std::size_t cellEnd = s.size();
        if (comma != npos && (lineEnd == npos || comma < lineEnd)) {
            cellEnd = comma;
        } else if (lineEnd != npos) {
            cellEnd = lineEnd;
        }
        const std::string_view cell = s.substr(cursor, cellEnd - cursor);
        // Row 0 holds the column names. In later rows cell 0 is the row name and cell c belongs to
        // column c - 1; a row shorter than the header keeps empty strings in the rest.
        if (r == 0) {
            table->columnNames.emplace_back(cell);
            table->columnHashes.push_back(Xellib::hashName(cell));
        } else if (c == 0) {
            table->rowNames.emplace_back(cell);
            table->rowHashes.push_back(Xellib::hashName(cell));
            table->cells.emplace_back(table->columnNames.size());
        } else if (c - 1 < table->cells.back().size()) {
            // Surplus cells of a row longer than the header have no column: dropped.
            table->cells.back()[c - 1] = decodeComma(cell);
        }
        // With neither a comma nor a line end ahead, the cell just stored was the last. A text
        // that ends in a line break gets here with an empty cell, which leaves a row with an empty
        // name.
        if (comma == npos && lineEnd == npos) {
            break;
        }
        if (comma != npos && (lineEnd == npos || comma < lineEnd)) {
            ++c;
            cursor = comma + 1;
        } else {
            c = 0;
            ++r;
            cursor = lineEnd + 2;
            if (s.substr(cursor, 4) == "_csv") {
                newTable = true;
            }
        }
    }
    return static_cast<int>(begun);
}

int CsvAccesser::registTable(const void* text, std::size_t size, std::string_view name) {
    return registTable(text, size, std::vector<std::string>{std::string(name)});
}

// Later tables move down by one index. An unknown name changes nothing.
void CsvAccesser::removeTable(std::string_view name) {
    Lock lock(dataBaseMutex());
    const int index = findTableIndex(name);
    if (index >= 0) {
        _tables.erase(_tables.begin() + index);
    }
}

int CsvAccesser::findTableIndex(std::string_view name) const {
    Lock lock(dataBaseMutex());
    const std::uint32_t hash = Xellib::hashName(name);
    for (std::size_t i = 0; i < _tables.size(); ++i) {
        if (_tables[i].nameHash == hash) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The lock ends with this call, so a caller that keeps the pointer must hold dataBaseMutex()
// itself for as long as it uses it.
const CsvTable* CsvAccesser::findTable(std::string_view name) const {
    Lock lock(dataBaseMutex());
    const int index = findTableIndex(name);
    return index < 0 ? nullptr : &_tables[static_cast<std::size_t>(index)];
}

CsvTable* CsvAccesser::findTableMutable(std::string_view name) {
    return const_cast<CsvTable*>(findTable(name));
}

std::size_t CsvAccesser::tableCount() const {
    Lock lock(dataBaseMutex());
    return _tables.size();
}

std::vector<std::string> CsvAccesser::getRowNames(std::string_view table) const {
    Lock lock(dataBaseMutex());
    const CsvTable* t = findTable(table);
    return t == nullptr ? std::vector<std::string>{} : t->rowNames;
}

std::vector<std::string> CsvAccesser::getColumnNames(std::string_view table) const {
    Lock lock(dataBaseMutex());
    const CsvTable* t = findTable(table);
    return t == nullptr ? std::vector<std::string>{} : t->columnNames;
}

// Leaves locking to its callers, because the returned pointer is used after it returns. rowHashes
// and cells grow together, so the position of a row's hash is also that of its cells.
const std::string* CsvAccesser::findCell(std::string_view table, std::string_view row,
                                         std::string_view column) const {
    const CsvTable* t = findTable(table);
    if (t == nullptr) {
        return nullptr;
    }
    const int r = findHash(t->rowHashes, Xellib::hashName(row));
    if (r < 0) {
        return nullptr;
    }
    const int c = findHash(t->columnHashes, Xellib::hashName(column));
    const auto& cells = t->cells[static_cast<std::size_t>(r)];
    if (c < 0 || static_cast<std::size_t>(c) >= cells.size()) {
        return nullptr;
    }
    return &cells[static_cast<std::size_t>(c)];
}

// Copies the cell before the lock is released. A missing table, row or column gives an empty
// string, the same as an empty cell.
std::string CsvAccesser::getCell(std::string_view table, std::string_view row,
                                 std::string_view column) const {
    Lock lock(dataBaseMutex());
    const std::string* cell = findCell(table, row, column);
    return cell == nullptr ? std::string{} : *cell;
}

int CsvAccesser::getInt(std::string_view table, std::string_view row, std::string_view column) const {
    return stringToInt(getCell(table, row, column));
}

float CsvAccesser::getFloat(std::string_view table, std::string_view row, std::string_view column) const {
    return stringToFloat(getCell(table, row, column));
}

bool CsvAccesser::getBool(std::string_view table, std::string_view row, std::string_view column) const {
    return stringToBool(getCell(table, row, column));
}

SyntaxVector CsvAccesser::getVector(std::string_view table, std::string_view row,
                                    std::string_view column) const {
    return stringToVector(getCell(table, row, column));
}

// Replaces a table of the same name and returns the table's index, which the pointer difference
// gives because _tables is contiguous. The table starts without rows, so addRow must come before
// setCell.
int CsvAccesser::createTable(std::string_view name, const std::vector<std::string>& columns) {
    Lock lock(dataBaseMutex());
    CsvTable& table = beginTable(name);
    for (const std::string& column : columns) {
        table.columnNames.push_back(column);
        table.columnHashes.push_back(Xellib::hashName(column));
    }
    return static_cast<int>(&table - _tables.data());
}

// Refuses a row name that is already there. The new row gets one empty cell per column, ready for
// setCell.
bool CsvAccesser::addRow(std::string_view table, std::string_view row) {
    Lock lock(dataBaseMutex());
    CsvTable* t = findTableMutable(table);
    if (t == nullptr) {
        return false;
    }
    for (const std::string& name : t->rowNames) {
        if (name == row) {
            return false;
        }
    }
    t->rowNames.emplace_back(row);
    t->rowHashes.push_back(Xellib::hashName(row));
    t->cells.emplace_back(t->columnNames.size());
    return true;
}

// Writes to cells that exist and creates none. The value is stored as given, commas included,
// since the ~;~ form belongs to the text and not to the table.
bool CsvAccesser::setCell(std::string_view table, std::string_view row, std::string_view column,
                          std::string_view value) {
    Lock lock(dataBaseMutex());
    auto* cell = const_cast<std::string*>(findCell(table, row, column));
    if (cell == nullptr) {
        return false;
    }
    cell->assign(value);
    return true;
}

} // namespace XelEngine
