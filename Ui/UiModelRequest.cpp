/*
 * Turns a name into a file request on the given catalogue; an std::out_of_range from that is
 * logged and becomes false, while other exceptions reach the caller.
 */
#include "Ui/UiModelRequest.h"

#include "Ui/UiResources.h"
#include "Xellib/Source/Resource/FileRequest.h"

#include <stdexcept>

bool UiModelRequest::Load(CFileCatalog* catalog, const char* name) {
    if (catalog == nullptr || name == nullptr || name[0] == '\0') {
        return false;
    }
    try {
        return CFileRequest(CHashWrap(name), catalog).Issue() != nullptr;
    } catch (const std::out_of_range&) {
        LogRefusedUiResource("model", name, "not in the file list");
        return false;
    }
}
