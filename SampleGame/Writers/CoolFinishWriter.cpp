/*
 * Turns attacker and step records into a binary XML document, and puts such a document in place as
 * the global script. CoolFinishWriter just collects records; the tree is made afresh inside
 * build(), so building leaves the writer unchanged. CoolFinishStage packs the bytes to disk, loads
 * them through its own catalogue, parses them and publishes the result until it is destroyed.
 */
#include "SampleGame/Writers/CoolFinishWriter.h"

#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"

#include <utility>

namespace TestSupport {

CoolFinishWriter& CoolFinishWriter::attacker(std::string name, std::vector<CoolFinishStepRecord> steps) {
    _attackers.push_back(Attacker{std::move(name), std::move(steps)});
    return *this;
}

std::vector<std::uint8_t> CoolFinishWriter::build() const {
    BinaryXmlWriter doc;
    for (const Attacker& a : _attackers) {
        const auto entry = doc.element(doc.root(), 0);
        doc.hashOf(entry, 0, a.name);
        for (const CoolFinishStepRecord& s : a.steps) {
            const auto step = doc.element(entry, 1);
            doc.hashOf(step, 1, s.target).string(step, 2, s.attackerAction);
            if (s.targetAction) {
                doc.string(step, 3, *s.targetAction);
            }
            if (s.scriptedFinish) {
                doc.string(step, 4, *s.scriptedFinish);
            }
            if (s.reach) {
                doc.real(step, 5, *s.reach);
            }
            if (s.valueLimit) {
                doc.real(step, 6, *s.valueLimit);
            }
        }
    }
    return doc.build();
}

CoolFinishStage::CoolFinishStage(const std::vector<std::uint8_t>& document) {
    DataPackWriter documents;
    documents.addDocument("Motion", "CoolFinish", document);
    writeBytes("GameData/XmlScript.cat", documents.build());
    _catalog.Initialize(0x100000);
    CFileCatalog::Entry* pack = _catalog.Request("XmlScript", "cat", "XmlScript.cat", true);
    // On a timeout the constructor stops here, so nothing is parsed or published and loaded()
    // stays false.
    if (!pollUntilLoaded(_catalog)) {
        return;
    }
    CXmlReader::SetSystemDocumentPack(pack);
    _script.Load();
    // The pack pointer is set just around Load, so this setting does not outlast the catalogue
    // that supplied the entry.
    CXmlReader::SetSystemDocumentPack(nullptr);
    // The published pointer refers to a member, so it is valid only during this object's life; the
    // destructor withdraws it.
    CCoolFinishScript::SetGlobal(&_script);
    _loaded = true;
}

CoolFinishStage::~CoolFinishStage() {
    CCoolFinishScript::SetGlobal(nullptr);
}

} // namespace TestSupport
