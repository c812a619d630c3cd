#include "Platform/Windows/Path.h"

#include "Platform/Windows/Kernel.h"

#include <algorithm>

namespace Platform::Windows {

namespace {

std::string gameFolder() {
    std::string root(GetCurrentDirectoryA(0, nullptr), '\0');
    root.resize(GetCurrentDirectoryA(static_cast<DWORD>(root.size()), root.data()));
#ifdef _WIN32
    std::replace(root.begin(), root.end(), '\\', '/');
#endif
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root;
}

// Only an absolute path can start with the game folder: others skip asking for it.
bool isAbsolute(std::string_view path) {
    return path.starts_with('/') || (path.size() >= 3 && path[1] == ':' && path[2] == '/');
}

} // namespace

std::optional<std::string> toNativePath(std::string_view windowsPath) {
    std::string path(windowsPath);
    for (char& c : path)
        if (c == '\\')
            c = '/';

    // The game folder spelled out names the same place as a path relative to it.
    std::string_view rest = path;
    const std::string root = isAbsolute(rest) ? gameFolder() : std::string{};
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

#ifdef _WIN32
std::wstring widePath(std::string_view path) {
    std::wstring wide(path.size(), L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                                           static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return wide;
}
#endif

} // namespace Platform::Windows
