#pragma once

#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/HashWrap.h"

// A file that code asks for by short name, through the global file list.
class CFileRequest {
public:
    CFileRequest(CHashWrap name, CFileCatalog* catalog) : _name(name), _catalog(catalog) {}

    // Throws std::out_of_range for a name the file list does not hold.
    CFileCatalog::Entry* Issue();

    CHashWrap GetName() const noexcept { return _name; }
    CFileCatalog::Entry* GetEntry() const noexcept { return _entry; }

private:
    CHashWrap _name;
    CFileCatalog* _catalog = nullptr;
    CFileCatalog::Entry* _entry = nullptr;
};
