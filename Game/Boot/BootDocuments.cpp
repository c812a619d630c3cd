#include "Game/Boot/BootDocuments.h"

#include "Xellib/Source/System/Singleton.h"

#include <atomic>

namespace {

std::atomic<CCoolFinishScript*> g_coolFinish{nullptr};

void resetForTesting() {
    g_coolFinish = nullptr;
}

const Xellib::SingletonResetRegistration g_reset(&resetForTesting);

} // namespace

void CBootDocumentReader::Load() {
    _elements = 0;
    Parse(CStringHash(_category), CStringHash(_name));
    _loaded = true;
}

void CBootDocumentReader::OnNode(CXmlNode node) {
    // A document holds at most size / 4 records; more siblings than that are shared links.
    std::uint64_t budget = node.GetDocumentSize() / 4 + 1;
    for (CXmlNode element = node; !element.IsEnd() && budget-- > 0; element = element.NextSibling()) {
        ++_elements;
    }
}

CCoolFinishScript* CCoolFinishScript::GetGlobal() {
    return g_coolFinish;
}

void CCoolFinishScript::SetGlobal(CCoolFinishScript* script) {
    g_coolFinish = script;
}
