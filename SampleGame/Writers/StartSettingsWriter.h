#pragma once

#include "Common/StartSettingsReader.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// The start settings document ("Settings", "Start"): groups of entries, floats as second numbers (how
// the game reads them) and texts.
class StartSettingsWriter {
public:
    StartSettingsWriter& real(const char* group, const char* key, float value) {
        _entries.push_back({group, key, std::bit_cast<std::uint32_t>(value), {}, false});
        return *this;
    }
    // An int as the entry's first number.
    StartSettingsWriter& integer(const char* group, const char* key, std::int32_t value) {
        _entries.push_back({group, key, static_cast<std::uint32_t>(value), {}, false, true});
        return *this;
    }
    StartSettingsWriter& text(const char* group, const char* key, const char* value) {
        _entries.push_back({group, key, 0, value, true});
        return *this;
    }

    std::vector<std::uint8_t> build() const {
        BinaryXmlWriter doc;
        const auto top = doc.element(doc.root(), 7);
        for (const Entry& e : _entries) {
            const auto group = doc.element(top, 1);
            doc.hashOf(group, 4, e.group);
            const auto entry = doc.element(group, 0);
            doc.hashOf(entry, 4, e.key);
            if (e.isText) {
                doc.string(entry, 2, e.text);
            } else {
                doc.value(entry, e.isFirst ? 0 : 1, e.bits);
            }
        }
        return doc.build();
    }

    // Reads the document into the reader (texts are copied, the document may go).
    void readInto(CStartSettingsReader& reader) const {
        const std::vector<std::uint8_t> document = build();
        reader.Walk(document.data(), static_cast<std::uint32_t>(document.size()));
    }

private:
    struct Entry {
        std::string group;
        std::string key;
        std::uint32_t bits;
        std::string text;
        bool isText;
        bool isFirst = false;
    };
    std::vector<Entry> _entries;
};

} // namespace TestSupport
