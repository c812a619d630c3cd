#include "Game/Boot/BootDocuments.h"

#include "Xellib/Source/DevTool/DebugLog.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace {

// Top elements of a document from its first one; a sibling list longer than the document could hold
// is a shared link, and the walk stops there.
template <typename Visit> void forEachTopElement(CXmlNode node, Visit&& visit) {
    std::uint64_t budget = node.GetDocumentSize() / 4 + 1;
    for (CXmlNode element = node; !element.IsEnd() && budget-- > 0; element = element.NextSibling()) {
        if (element.IsElement()) {
            visit(element);
        }
    }
}

std::int32_t integerOr(const CXmlNode& element, std::uint32_t key, std::int32_t fallback) {
    std::uint32_t value = 0;
    return element.FindAttribute(key, value) ? static_cast<std::int32_t>(value) : fallback;
}

} // namespace

void CQuestPrizeScript::Load() {
    _records.clear();
    Parse(CStringHash("Quest"), CStringHash("Prize"));
}

void CQuestPrizeScript::OnNode(CXmlNode node) {
    forEachTopElement(node, [this](const CXmlNode& element) {
        Record record;
        for (std::uint32_t tier = 0; tier < 3; ++tier) {
            record.thresholds[tier] = integerOr(element, 1 + tier, 0);
            std::string text;
            element.GetAttributeString(4 + tier, text);
            const std::size_t length = std::min(text.size(), kTextSize - 1);
            std::memcpy(record.texts[tier], text.data(), length);
        }
        _records.push_back(record);
    });
}

void CLevelExpTableReader::Load() {
    _entries.clear();
    Parse(CStringHash("Result"), CStringHash("Exp"));
    // The level rule reads 99 rising thresholds; a table without them stops levelling, so it is told.
    std::string problem;
    if (_entries.size() < kLevels) {
        problem = std::to_string(_entries.size()) + " entries of the 99 levels";
    } else {
        for (std::size_t j = 1; j < kLevels && problem.empty(); ++j) {
            if (_entries[j].threshold < _entries[j - 1].threshold) {
                problem = "the threshold of entry " + std::to_string(j) + " is below the one before it";
            }
        }
    }
    if (!problem.empty()) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string(("level table (\"Result\", \"Exp\"): " + problem + "; levelling may stop").c_str()));
    }
}

void CLevelExpTableReader::OnNode(CXmlNode node) {
    forEachTopElement(node, [this](const CXmlNode& element) {
        _entries.push_back(Entry{integerOr(element, 0, -1), integerOr(element, 1, -1)});
    });
}
