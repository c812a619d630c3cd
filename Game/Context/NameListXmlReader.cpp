#include "Game/Context/NameListXmlReader.h"

#include "Xellib/Source/DevTool/DebugLog.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::uint32_t kListTag = 3;
constexpr std::uint32_t kEntryTag = 4;
constexpr std::uint32_t kEntryTextKey = 3;
constexpr std::uint32_t kListNameKey = 4;

} // namespace

CNameListXmlReader::CNameListXmlReader() : _lists(8) {}

void CNameListXmlReader::Load() {
    Parse(CStringHash("Menu"), CStringHash("NameList"));
}

void CNameListXmlReader::OnNode(CXmlNode node) {
    VisitTree(
        node,
        [this](const CXmlNode& element) {
            if (!element.IsElement()) {
                return false;
            }
            if (element.GetTag() == kListTag) {
                CHashWrap name;
                if (element.GetAttributeHash(kListNameKey, name)) {
                    _current = name;
                    _lists[name];
                }
            } else if (element.GetTag() == kEntryTag) {
                std::string text;
                element.GetAttributeString(kEntryTextKey, text);
                hashTableAt(_lists, _current).push_back(std::move(text));
            }
            return true;
        },
        [](const CXmlNode&) {});
}

const std::vector<std::string>* CNameListXmlReader::FindList(const CHashWrap& list) const {
    const auto found = _lists.find(list);
    return found != _lists.end() ? &found->second : nullptr;
}

std::int32_t CNameListXmlReader::FindIndex(const char* text) const {
    const std::vector<std::string>* names = FindList(CHashWrap("XmlName"));
    if (names == nullptr || text == nullptr) {
        return -1;
    }
    const auto found = std::find(names->begin(), names->end(), text);
    return found != names->end() ? static_cast<std::int32_t>(found - names->begin()) : -1;
}

const char* CNameListXmlReader::GetAt(const CHashWrap& list, std::int32_t index) const {
    const std::vector<std::string>* names = FindList(list);
    if (names == nullptr || index < 0 || static_cast<std::size_t>(index) >= names->size()) {
        char line[96];
        std::snprintf(line, sizeof line, "name list %08X has no position %d", list.GetHash(), index);
        Xellib::DebugLog::getInstance().printError(tsd::string(line));
        return nullptr;
    }
    return (*names)[static_cast<std::size_t>(index)].c_str();
}
