#pragma once

#include <cstdint>
#include <string_view>

class CFileCatalog;

// The catalogue whose "ui_scene_script", "ui_script", "ui_behavior_script" and "menu_script" packs the
// UI's resource look-ups search; the boot loader publishes its catalogue here and withdraws it when it
// goes. Any thread.
void SetUiResourceCatalog(CFileCatalog* catalog);
// Null while none is published.
CFileCatalog* GetUiResourceCatalog();

// The bytes of one UI resource (a "bin" entry of its type's pack); empty when absent. The bytes stay
// while the published catalogue keeps the pack.
struct UiResource {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;

    bool empty() const { return data == nullptr; }
};

// The resource of a type ("ui_scene_script", ...) and name: empty without a name, without a published
// catalogue, when the type's pack has not finished loading or holds no such entry. Update thread.
UiResource FindUiResource(const char* type, const char* name);
UiResource GetUiSceneScript(const char* name);
UiResource GetUiScript(const char* name);
UiResource GetMenuScript(const char* name);
UiResource GetUiBehaviorScript(const char* name);

// A resource that does not hold together is refused with this debug-log line: "<type> <name>: <why>".
void LogRefusedUiResource(const char* type, const char* name, const char* why);

// A zero-terminated name in a fixed field, read within the field (an unterminated field is cut at its
// end). Any thread.
inline std::string_view FieldName(const std::uint8_t* field, std::size_t width) {
    const char* text = reinterpret_cast<const char*>(field);
    std::size_t length = 0;
    while (length < width && text[length] != '\0') {
        ++length;
    }
    return {text, length};
}
