/*
 * Finds a binary XML document in a pack by the hash of its category and name, and starts a reader
 * on it. The short Parse takes the pack from a process-wide pointer and passes it to the longer
 * one, which looks up the bytes for Walk. The pack must therefore be set before the short Parse is
 * called.
 */
#include "Xellib/Source/Resource/XmlReader.h"

#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace {

// Atomic for the pointer itself; the entry behind it gets no protection from this.
std::atomic<CFileCatalogEntry*> g_systemDocumentPack{nullptr};
std::atomic<const char*> g_looseDocumentFolder{""};

void resetXmlReaderForTesting() {
    g_looseDocumentFolder.store("");
}
const Xellib::SingletonResetRegistration g_resetXmlReader(&resetXmlReaderForTesting);

} // namespace

void CXmlReader::SetLooseDocumentFolder(const char* folder) noexcept {
    // Null is stored as "", so the getter never returns null.
    g_looseDocumentFolder.store(folder != nullptr ? folder : "");
}

const char* CXmlReader::GetLooseDocumentFolder() noexcept {
    return g_looseDocumentFolder.load();
}

CXmlReader::~CXmlReader() = default;

void CXmlReader::SetSystemDocumentPack(CFileCatalogEntry* entry) noexcept {
    g_systemDocumentPack.store(entry);
}

CFileCatalogEntry* CXmlReader::GetSystemDocumentPack() noexcept {
    return g_systemDocumentPack.load();
}

// Joins the two texts with no separator, so "ab" + "c" and "a" + "bc" give the same hash.
std::uint32_t CXmlReader::DocumentHash(const CStringHash& category, const CStringHash& name) {
    const char* first = category.GetString();
    const char* second = name.GetString();
    const std::size_t firstLength = std::strlen(first);
    const std::size_t secondLength = std::strlen(second);
    if (firstLength + secondLength > kNameBufferSize - 1) {
        throw std::length_error("binary XML document name longer than 254 characters");
    }
    char buffer[kNameBufferSize];
    std::memcpy(buffer, first, firstLength);
    std::memcpy(buffer + firstLength, second, secondLength);
    // The view carries the length, so the buffer needs no terminator.
    return Xellib::hashName(std::string_view(buffer, firstLength + secondLength));
}

void CXmlReader::Parse(const CStringHash& category, const CStringHash& name) {
    CFileCatalogEntry* pack = GetSystemDocumentPack();
    if (pack == nullptr) {
        throw std::domain_error("Null pointer access. I am unavailable.");
    }
    Parse(pack->GetDataPack(), category, name);
}

void CXmlReader::Parse(const DataPack::Head& pack, const CStringHash& category, const CStringHash& name) {
    const std::uint32_t hash = DocumentHash(category, name);
    const DataPack::Span& document = hashTableAt(pack.GetBinaries(), CHashWrap(hash));
    Walk(document.address, document.size);
}

void CXmlReader::Walk(const std::uint8_t* base, std::uint32_t size) {
    // The document lives on this stack frame and nodes point to it, so a reader must not keep
    // nodes after OnNode returns.
    const CXmlDocument document(base, size);
    // The root itself is not handed over; a root without children yields an end node.
    OnNode(CXmlNode::Root(document).FirstChild());
}
