#include "Xellib/Source/Resource/FileRequest.h"

#include "Xellib/Source/Resource/FileManager.h"

#include <string>

CFileCatalog::Entry* CFileRequest::Issue() {
    const CFileManager::Entry& entry = CFileManager::GetEntry(_name);
    const std::string path = entry.path;
    _entry = _catalog->Request(entry.name, entry.kind, path.c_str(), entry.asDataPack);
    return _entry;
}
