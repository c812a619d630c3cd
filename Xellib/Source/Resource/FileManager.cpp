#include "Xellib/Source/Resource/FileManager.h"

#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/MissingName.h"

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace {
std::atomic<CFileManager*> g_fileList{nullptr};
}

CFileManager::CFileManager() {
    _entries.rehash(8);
}

CFileManager::~CFileManager() {
    CFileManager* self = this;
    g_fileList.compare_exchange_strong(self, nullptr);
}

void CFileManager::SetGlobal(CFileManager* list) noexcept {
    g_fileList.store(list);
}

CFileManager* CFileManager::GetGlobal() noexcept {
    return g_fileList.load();
}

const CFileManager::Entry& CFileManager::GetEntry(CHashWrap name) {
    CFileManager* list = g_fileList.load();
    if (list == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    if (list->_entries.count(name) == 0) {
        char hash[16];
        std::snprintf(hash, sizeof hash, "#%08x", name.GetHash());
        Xellib::noteMissingName(std::string("file ") + hash + " (not in the file list)");
    }
    return hashTableAt(list->_entries, name);
}

// A refused document leaves no entries behind: a list cut at the defect would send look-ups astray.
void CFileManager::OnNode(CXmlNode node) {
    try {
        VisitTree(
            node,
            [this](const CXmlNode& visited) {
                if (visited.IsElement() && visited.GetTag() == 0) {
                    readEntry(visited);
                }
                return true;
            },
            [](const CXmlNode&) {});
    } catch (...) {
        _entries.clear();
        throw;
    }
}

void CFileManager::readEntry(const CXmlNode& node) {
    const CXmlAttribute name = node.GetAttribute(0);
    const CXmlAttribute path = node.GetAttribute(1);
    const CXmlAttribute kind = node.GetAttribute(2);
    // An entry without its name, path or kind cannot be requested; it is left out.
    if (!name.IsPresent() || !path.IsPresent() || !kind.IsPresent()) {
        return;
    }
    Entry& entry = _entries[name.ToHash(CHashWrap())];
    entry.name = name.ToHash(CHashWrap());
    entry.path = path.ToString("");
    entry.kind = kind.ToHash(CHashWrap());
    if (node.GetAttribute(3).IsPresent()) {
        entry.asDataPack = true;
    }
}
