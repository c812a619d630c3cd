#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// A material description: entry count, 40-byte entries of offsets, then the texts, parameter tables
// and byte-code records they point at.
class MaterialWriter {
public:
    struct Parameter {
        std::string name;
        std::string type;
        std::uint32_t multiplier = 1;
        std::uint32_t count = 1;
    };
    struct Entry {
        std::string name;
        std::string stage;
        std::vector<std::vector<Parameter>> buffers;
        std::vector<std::uint8_t> bytecode;
        std::string third = "main";
    };

    MaterialWriter& entry(Entry e) {
        _entries.push_back(std::move(e));
        return *this;
    }

    std::vector<std::uint8_t> build() const {
        std::vector<std::uint8_t> out(8 + 40 * _entries.size(), 0);
        put64(out, 0, _entries.size());
        for (std::size_t i = 0; i < _entries.size(); ++i) {
            const Entry& e = _entries[i];
            const std::size_t at = 8 + 40 * i;
            put64(out, at, appendText(out, e.name));
            put64(out, at + 8, appendText(out, e.stage));
            put64(out, at + 16, appendText(out, e.third));
            // Texts of the parameters first, then the table that points at them.
            std::vector<std::pair<std::uint64_t, std::uint64_t>> texts;
            for (const auto& buffer : e.buffers) {
                for (const Parameter& p : buffer) {
                    texts.emplace_back(appendText(out, p.name), appendText(out, p.type));
                }
            }
            put64(out, at + 24, out.size());
            append32(out, static_cast<std::uint32_t>(e.buffers.size()));
            std::size_t t = 0;
            for (const auto& buffer : e.buffers) {
                append32(out, static_cast<std::uint32_t>(buffer.size()));
                for (const Parameter& p : buffer) {
                    const std::size_t record = out.size();
                    out.resize(record + 24, 0);
                    put64(out, record, texts[t].first);
                    put64(out, record + 8, texts[t].second);
                    put32(out, record + 16, p.multiplier);
                    put32(out, record + 20, p.count);
                    ++t;
                }
            }
            put64(out, at + 32, out.size());
            const std::size_t record = out.size();
            out.resize(record + 8, 0);
            put64(out, record, e.bytecode.size());
            out.insert(out.end(), e.bytecode.begin(), e.bytecode.end());
        }
        return out;
    }

private:
    static void put64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }
    static void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }
    static void append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        out.resize(out.size() + 4, 0);
        put32(out, out.size() - 4, v);
    }
    static std::uint64_t appendText(std::vector<std::uint8_t>& out, const std::string& text) {
        const std::uint64_t at = out.size();
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
        return at;
    }

    std::vector<Entry> _entries;
};

} // namespace TestSupport
