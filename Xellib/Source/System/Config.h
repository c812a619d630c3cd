#pragma once
// The settings store: declared integer keys per named section, loaded from and saved to an ini file.
// Any thread may call get/set; declare, load and save run on the main thread.

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace Xellib::Config {

// A second declaration of the same key keeps the first.
void declare(std::string_view section, std::string_view key, std::int32_t defaultValue,
             std::initializer_list<std::int32_t> allowedValues);

// Missing file or key: the declared default text.
void load(std::string_view path);
// Writes the keys whose text differs from what was last loaded or saved, and every key whose stored
// text is not one of its allowed values (as the value it reads as), all in one replacement of the
// file. False when that failed: the file is as it was and the next save tries every key again.
bool save(std::string_view path);

// False for an undeclared section or key (value untouched); a value outside the allowed list,
// or one that is not a number, reads as the default.
bool get(std::string_view section, std::string_view key, std::int32_t& value);
bool getByHash(std::uint32_t sectionHash, std::uint32_t keyHash, std::int32_t& value);

// Undeclared keys are ignored; nothing is validated until the next read.
void set(std::string_view section, std::string_view key, std::int32_t value);
void setByHash(std::uint32_t sectionHash, std::uint32_t keyHash, std::string_view valueText);

// Tests only: forget every section.
void resetForTesting();

} // namespace Xellib::Config

namespace Xellib {

// One integer straight from an ini file; a value that is not a number reads as the default text.
void readIniInt(const char* section, const char* key, const char* defaultText, std::int32_t& value,
                const char* path);

} // namespace Xellib
