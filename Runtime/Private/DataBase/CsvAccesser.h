#pragma once

#include "Runtime/Private/DataBase/TextConvert.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Xellib {
template <class T> class Singleton;
}

namespace XelEngine {

// Process-wide lock of the action data bases: the data-pack loader thread and the update thread both
// register data, so each register-read-remove sequence on the CsvAccesser and each change of a shared
// data base holds it. Recursive, so a loader may call other loaders while holding it.
// Threads: any.
std::recursive_mutex& dataBaseMutex();

// True when the block begins with "_csv" or "csv0". The caller guarantees four readable bytes.
bool isCsvTextBlock(const void* block);

struct CsvTable {
    std::string name;
    std::uint32_t nameHash = 0;
    std::vector<std::string> rowNames;
    std::vector<std::uint32_t> rowHashes;
    std::vector<std::string> columnNames;
    std::vector<std::uint32_t> columnHashes;
    std::vector<std::vector<std::string>> cells; // cells[row][column]

    void clear();
};

// Parsed CSV tables by name; cells are read by table, row and column name (first match of the name
// hash). Every operation takes dataBaseMutex(); loaders hold it across register, read and remove.
// Threads: any.
class CsvAccesser {
public:
    static CsvAccesser* getInstance();
    virtual ~CsvAccesser() = default;
    virtual const char* getName() const { return "CsvAccesser"; }

    CsvAccesser(const CsvAccesser&) = delete;
    CsvAccesser& operator=(const CsvAccesser&) = delete;

    // Lines that begin with "_csv", at least 1.
    static int countTables(const void* text, std::size_t size);
    // Parses the text (up to its first NUL, at most size bytes) and registers one table per name, in
    // order; an existing table of a name is replaced in its place. Returns the number registered.
    int registTable(const void* text, std::size_t size, const std::vector<std::string>& names);
    int registTable(const void* text, std::size_t size, std::string_view name);
    void removeTable(std::string_view name);

    std::vector<std::string> getRowNames(std::string_view table) const;
    std::vector<std::string> getColumnNames(std::string_view table) const;
    std::string getCell(std::string_view table, std::string_view row, std::string_view column) const;
    int getInt(std::string_view table, std::string_view row, std::string_view column) const;
    float getFloat(std::string_view table, std::string_view row, std::string_view column) const;
    bool getBool(std::string_view table, std::string_view row, std::string_view column) const;
    SyntaxVector getVector(std::string_view table, std::string_view row, std::string_view column) const;

    int createTable(std::string_view name, const std::vector<std::string>& columns);
    bool addRow(std::string_view table, std::string_view row);
    bool setCell(std::string_view table, std::string_view row, std::string_view column,
                 std::string_view value);

    int findTableIndex(std::string_view name) const;
    const CsvTable* findTable(std::string_view name) const;
    std::size_t tableCount() const;

private:
    friend class Xellib::Singleton<CsvAccesser>;
    CsvAccesser() = default;

    CsvTable* findTableMutable(std::string_view name);
    CsvTable& beginTable(std::string_view name);
    const std::string* findCell(std::string_view table, std::string_view row, std::string_view column) const;

    std::vector<CsvTable> _tables;
};

} // namespace XelEngine
