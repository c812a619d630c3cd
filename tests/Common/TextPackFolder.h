#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Common/GameText.h"
#include "Game/Boot/InstallGameServices.h"
#include "Game/Main/WinMain.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/GameTextWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/Resource/FileManager.h"
#include "Xellib/Source/Resource/FileRequest.h"
#include "tests/support/Patience.h"
#include "tests/support/TempDir.h"

namespace TestSupport {

// A game folder holding text packs, loaded through one catalogue in the boot loader's order. Keeps
// the text language of the program entry and restores it, with empty text tables, at the end.
class TextPackFolder {
public:
    static constexpr const char* kCategories[10] = {"t00_system", "t01_name",    "t02_info",   "t03_TIPS",
                                                    "t04_sound",  "t05_mission", "t06_ending", "t07_tutorial",
                                                    "t08_quest",  "t09_skill"};

    // The texts follow the game's text language, which the game's services hand to them.
    TextPackFolder() : _language(GetTextLanguage()) { InstallGameServices(); }
    ~TextPackFolder() {
        ReleaseAllTextsForTesting();
        SetTextLanguageCode(_language);
        CFileManager::SetGlobal(nullptr);
    }

    void addPack(const std::string& name, DataPackWriter& pack) {
        const std::string path = "Text/" + name + ".cat";
        writeBytes("GameData/" + path, pack.build());
        listFile(name, path);
        _names.push_back(name);
    }

    // A game-text pack of one language with the given category blocks (0, 1, ...).
    void addGameTexts(const std::string& language, const std::vector<GameTextBlockWriter>& categories) {
        DataPackWriter pack;
        for (std::size_t c = 0; c < categories.size(); ++c)
            pack.add(kCategories[c], "bin", categories[c].build());
        addPack("game_text_" + language, pack);
    }

    // A further file of the game folder (a path under GameData/) in the file list, where a catalogue
    // requests it by name; not loaded at boot.
    void listFile(const std::string& name, const std::string& path) {
        const auto node = _list.element(_list.root(), 0);
        _list.hashOf(node, 0, name.c_str()).string(node, 1, path.c_str()).hashOf(node, 2, "cat");
        _list.value(node, 3, 1);
    }

    void boot() {
        _image = _list.build();
        _fileList.Walk(_image.data(), static_cast<std::uint32_t>(_image.size()));
        CFileManager::SetGlobal(&_fileList);
        _catalog.Initialize(0x200000);
        for (const std::string& name : _names)
            CFileRequest(name.c_str(), &_catalog).Issue();
        TestSupport::stepUntil([this] { return _catalog.IsLoaded(); }, [] {});
        ASSERT_TRUE(_catalog.IsLoaded());
        _catalog.MarkAllDone();
        ReleaseGameText();
        const char* languages[] = {nullptr, "ja", "en", "zh-TW", "zh-CN", "ko"};
        for (const char* language : languages)
            LoadGameText(language, _catalog);
        for (const char* language : languages)
            LoadDemoText(language, _catalog);
    }

private:
    TempDir _dir{true};
    BinaryXmlWriter _list;
    std::vector<std::uint8_t> _image;
    std::vector<std::string> _names;
    CFileManager _fileList;
    CFileCatalog _catalog;
    int _language;
};

} // namespace TestSupport
