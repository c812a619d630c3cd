/*
 * Builds two kinds of test input in memory: a binary package of named entries and a
 * comma-separated text. Both writers collect content through chained calls, and their const
 * build() assembles the result without using it up.
 */
#include "tests/support/PackageWriter.h"

#include "tests/support/ByteWriter.h"

#include <algorithm>

namespace TestSupport {

PackageWriter& PackageWriter::add(std::string name, std::vector<std::uint8_t> data) {
    _entries.emplace_back(std::move(name), std::move(data));
    return *this;
}

PackageWriter& PackageWriter::add(std::string name, const std::string& text) {
    return add(std::move(name), std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> PackageWriter::build() const {
    ByteWriter w;
    w.raw(_type.substr(0, 27));
    // The type field is always 28 bytes and ends in at least one zero: 4 characters get 24 zeros,
    // 40 are cut to 27 plus one.
    w.zeros(28 - std::min<std::size_t>(_type.size(), 27));
    w.u32(_stamp);
    w.i32(static_cast<std::int32_t>(_entries.size()));
    std::vector<std::size_t> offsetAt;
    for (const auto& [name, data] : _entries) {
        const std::string cut = name.substr(0, 63);
        w.raw(cut);
        w.zeros(64 - cut.size());
        // Data positions are unknown until the whole table is written, so a 0 holds the place and
        // its position is kept for patching.
        offsetAt.push_back(w.i32(0));
        w.u32(static_cast<std::uint32_t>(data.size()));
    }
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        w.align(4);
        w.patchI32(offsetAt[i], static_cast<std::int32_t>(w.size()));
        w.raw(_entries[i].second);
    }
    return w.bytes();
}

CsvTextWriter& CsvTextWriter::table(std::vector<std::string> columns) {
    std::string line = "_csv";
    for (const std::string& column : columns) {
        line += "," + column;
    }
    _lines.push_back(std::move(line));
    return *this;
}

CsvTextWriter& CsvTextWriter::row(std::string name, std::vector<std::string> values) {
    std::string line = std::move(name);
    for (const std::string& value : values) {
        line += ',';
        for (char ch : value) {
            // A comma inside a value would split the column, so "a,b" is written as "a~;~b". Names
            // and column titles are written as given.
            if (ch == ',') {
                line += "~;~";
            } else {
                line += ch;
            }
        }
    }
    _lines.push_back(std::move(line));
    return *this;
}

std::string CsvTextWriter::build(bool trailingLineBreak) const {
    std::string text;
    for (std::size_t i = 0; i < _lines.size(); ++i) {
        if (i > 0) {
            text += "\r\n";
        }
        text += _lines[i];
    }
    if (trailingLineBreak) {
        text += "\r\n";
    }
    return text;
}

} // namespace TestSupport
