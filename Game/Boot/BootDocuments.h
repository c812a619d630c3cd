#pragma once

#include "Game/Character/CoolFinishScript.h"
#include "Xellib/Source/Resource/XmlReader.h"

#include <cstdint>

// A reader of one binary XML document of the boot.
// Least form: reads the document through the document store and counts its top elements; each
// reader's own records come with its subsystem. Update thread.
class CBootDocumentReader : public CXmlReader {
public:
    CBootDocumentReader(const char* category, const char* name) : _category(category), _name(name) {}

    // Throws as CXmlReader::Parse does.
    void Load();
    void OnNode(CXmlNode node) override;

    bool IsLoaded() const { return _loaded; }
    std::int32_t GetElementCount() const { return _elements; }

private:
    const char* _category;
    const char* _name;
    std::int32_t _elements = 0;
    bool _loaded = false;
};

// ("Quest", "Prize"). Least form: see CBootDocumentReader.
class CQuestPrizeScript : public CBootDocumentReader {
public:
    CQuestPrizeScript() : CBootDocumentReader("Quest", "Prize") {}
};

// ("Result", "Exp"). Least form: see CBootDocumentReader.
class CLevelExpTableReader : public CBootDocumentReader {
public:
    CLevelExpTableReader() : CBootDocumentReader("Result", "Exp") {}
};

// ("UiTouch", "Area"). Least form: see CBootDocumentReader.
class CUiTouchReader : public CBootDocumentReader {
public:
    CUiTouchReader() : CBootDocumentReader("UiTouch", "Area") {}
};
