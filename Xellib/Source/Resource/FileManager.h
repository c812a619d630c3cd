#pragma once

#include "Xellib/Source/Resource/XmlReader.h"
#include "Xellib/Source/System/HashWrap.h"

#include <string>

// The file list: short name hash -> path, kind and whether to load it as a data pack. Read from the
// document "All" + "FileAccess".
class CFileManager : public CXmlReader {
public:
    struct Entry {
        CHashWrap name;
        CHashWrap kind;
        std::string path;
        bool asDataPack = false;
    };

    CFileManager();
    ~CFileManager() override;
    void OnNode(CXmlNode node) override;

    // From the global file list; std::out_of_range("invalid unordered_map<K, T> key") when unknown or when
    // no list is published.
    static const Entry& GetEntry(CHashWrap name);
    // The boot loader publishes its list before any look-up and clears it when it goes.
    static void SetGlobal(CFileManager* list) noexcept;
    static CFileManager* GetGlobal() noexcept;

    const HashTable<Entry>& GetEntries() const noexcept { return _entries; }

private:
    void readEntry(const CXmlNode& node);

    HashTable<Entry> _entries;
};
