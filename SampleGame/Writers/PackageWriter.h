#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// Builds a package block image: 28-byte type, stamp, count, 72-byte directory records, then each
// entry's data in order. Nested packages are entries whose data is another writer's build().
class PackageWriter {
public:
    explicit PackageWriter(std::string type, std::uint32_t stamp = 0)
        : _type(std::move(type)), _stamp(stamp) {}

    PackageWriter& add(std::string name, std::vector<std::uint8_t> data);
    PackageWriter& add(std::string name, const std::string& text);
    PackageWriter& add(std::string name, const PackageWriter& nested) {
        return add(std::move(name), nested.build());
    }

    std::vector<std::uint8_t> build() const;

private:
    std::string _type;
    std::uint32_t _stamp;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> _entries;
};

// Builds CSV text blocks: each table is a marker line ("_csv" then the column names) and rows of a
// name and values; commas inside values are written as "~;~".
class CsvTextWriter {
public:
    CsvTextWriter& table(std::vector<std::string> columns);
    CsvTextWriter& row(std::string name, std::vector<std::string> values);
    // Lines joined by "\r\n"; a final "\r\n" only when asked.
    std::string build(bool trailingLineBreak = false) const;

private:
    std::vector<std::string> _lines;
};

// One record of a binary action table ("actmng_orig", 864 bytes each).
struct ActBinaryRecord {
    struct Slot {
        std::string target;
        std::string motion;
        std::string qma;
    };
    std::string name;
    std::vector<Slot> slots; // at most three
    float startFrame = 0.0f;
    float endFrame = -1.0f;
    float playSpeed = 1.0f;
    float fusionFrame = 0.0f;
    std::int32_t loop = 0;
    std::int32_t codes[3] = {0, 0, 0};
    std::string targets[3];
};

// The entry data of a binary action table: the count, then the records. A count given is written in
// place of the number of records.
std::vector<std::uint8_t> buildActBinaryTable(const std::vector<ActBinaryRecord>& records,
                                              std::optional<std::int32_t> count = std::nullopt);

// A CSV action table ("act_full_name" rows) with motionCount motion column groups.
std::vector<std::string> actTableColumns(int motionCount);

} // namespace TestSupport
