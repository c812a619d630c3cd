#pragma once

#include "Xellib/Source/Resource/XmlReader.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <string>
#include <vector>

// The ordered name lists of the document ("Menu", "NameList"), by list name: "XmlName" (the pawn script
// names of the characters), "AIDataName" (their AI data files) and "FieldName" (field names) are used by
// position. Update thread.
class CNameListXmlReader : public CXmlReader {
public:
    CNameListXmlReader();

    // Throws as CXmlReader::Parse does; an entry before any list throws
    // "invalid unordered_map<K, T> key".
    void Load();
    // Element tag 3 opens a list named by attribute 4 (lists of one name merge), tag 4 appends its
    // attribute 3 text to the open list; children are read after their element.
    void OnNode(CXmlNode node) override;

    // The position of the text in "XmlName"; -1 when absent.
    std::int32_t FindIndex(const char* text) const;
    // The text at a position of a list; null (with a log line) for a missing list or a position outside it.
    const char* GetAt(const CHashWrap& list, std::int32_t index) const;
    // Null when the document defined no such list.
    const std::vector<std::string>* FindList(const CHashWrap& list) const;

private:
    HashTable<std::vector<std::string>> _lists;
    CHashWrap _current;
};
