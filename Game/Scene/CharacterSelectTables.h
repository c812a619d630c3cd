#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Which characters the select screen offers; the character-select task fills it each time it starts.
struct OpenCharacterRecord {
    void* owner = nullptr;
    std::uint8_t open0 = 1;
    std::uint8_t open1 = 0;
    std::uint8_t open2 = 0;
};

OpenCharacterRecord& OpenCharacters();

// The preview character of character 0-2; another index throws "invalid array<T, N> subscript".
const std::string& PreviewCharacterName(std::size_t character);
