#pragma once

#include "Game/Character/CoolFinishScript.h"
#include "Xellib/Source/Resource/XmlReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The quest prize document ("Quest", "Prize"): each top element is one quest's three tiers, its
// attributes keyed by number (1-3 thresholds, 4-6 texts). Update thread.
class CQuestPrizeScript : public CXmlReader {
public:
    static constexpr std::size_t kTextSize = 64;
    struct Record {
        std::int32_t thresholds[3] = {0, 0, 0};
        char texts[3][kTextSize] = {};
    };

    // Empties the records and reads the document; throws as CXmlReader::Parse does.
    void Load();
    // One zeroed record per element of the node's sibling list; an absent integer reads 0 and an absent
    // text "", a text is cut to 63 characters.
    void OnNode(CXmlNode node) override;
    const std::vector<Record>& GetRecords() const { return _records; }

private:
    std::vector<Record> _records;
};

// The level/experience table ("Result", "Exp"): each top element is one entry, attribute 0 the level
// and 1 its experience threshold; an absent attribute reads -1. Update thread.
class CLevelExpTableReader : public CXmlReader {
public:
    struct Entry {
        std::int32_t level = -1;
        std::int32_t threshold = -1;
    };

    static constexpr std::size_t kLevels = 99;

    // Empties the entries and reads the document; throws as CXmlReader::Parse does. A table of fewer
    // than 99 entries or with falling thresholds among them is kept and logged (one line).
    void Load();
    void OnNode(CXmlNode node) override;
    // A copy of the entries, in document order.
    std::vector<Entry> GetEntries() const { return _entries; }

private:
    std::vector<Entry> _entries;
};
