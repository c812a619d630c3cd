#include "Platform/Windows/Path.h"

#include <vector>

#include "Platform/Windows/Kernel.h"

namespace Platform::Windows {

std::optional<std::string> toNativePath(std::string_view windowsPath) {
    std::string path(windowsPath);
    for (char& c : path)
        if (c == '\\')
            c = '/';

    std::string root(GetCurrentDirectoryA(0, nullptr), '\0');
    root.resize(GetCurrentDirectoryA(static_cast<DWORD>(root.size()), root.data()));
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();

    std::string_view rest = path;
    if (rest == root)
        rest = {};
    else if (rest.size() > root.size() && rest.starts_with(root) && rest[root.size()] == '/')
        rest.remove_prefix(root.size());
    else if (rest.size() >= 2 && rest[1] == ':')
        rest.remove_prefix(2); // a drive letter names no folder here

    // Relative to the game folder, whatever the leading separators say; ".." may not climb out of it.
    std::vector<std::string_view> parts;
    while (!rest.empty()) {
        const std::size_t end = rest.find('/');
        const std::string_view part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }

    std::string native = root == "/" ? std::string{} : root;
    for (std::string_view part : parts) {
        native += '/';
        native += part;
    }
    return native.empty() ? std::string("/") : native;
}

} // namespace Platform::Windows
