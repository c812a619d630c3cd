#include "Platform/Windows/Path.h"

#include "Platform/Windows/Kernel.h"

namespace Platform::Windows {

namespace {

std::string gameFolder() {
    std::string root(GetCurrentDirectoryA(0, nullptr), '\0');
    root.resize(GetCurrentDirectoryA(static_cast<DWORD>(root.size()), root.data()));
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root;
}

} // namespace

std::optional<std::string> toNativePath(std::string_view windowsPath) {
    std::string path(windowsPath);
    for (char& c : path)
        if (c == '\\')
            c = '/';

    // The game folder spelled out names the same place as a path relative to it.
    // The folder is absolute, so only an absolute path can start with it: others skip asking for it.
    std::string_view rest = path;
    const std::string root = rest.starts_with('/') ? gameFolder() : std::string{};
    if (!root.empty() && rest.starts_with(root) && (rest.size() == root.size() || rest[root.size()] == '/'))
        rest.remove_prefix(root.size());
    else if (rest.size() >= 2 && rest[1] == ':')
        return std::nullopt;

    // Leading separators mean the game folder; "." and empty parts name nothing; ".." is refused
    // rather than resolved, so no spelling of a path reaches outside.
    std::string native;
    while (!rest.empty()) {
        const std::size_t end = rest.find('/');
        const std::string_view part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        if (!native.empty())
            native += '/';
        native += part;
    }
    if (native.empty())
        return std::nullopt;
    return native;
}

} // namespace Platform::Windows
