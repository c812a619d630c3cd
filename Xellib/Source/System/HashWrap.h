#pragma once

#include "Xellib/Source/System/HashName.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>

// A name hash as a value; 0 means "no name".
class CHashWrap {
public:
    constexpr CHashWrap() noexcept = default;
    constexpr CHashWrap(const char* text) noexcept : _hash(Xellib::hashName(text)) {}
    // A hash read from a file is taken as it is, never hashed again.
    constexpr explicit CHashWrap(std::uint32_t storedHash) noexcept : _hash(storedHash) {}
    constexpr CHashWrap(const CHashWrap&) noexcept = default;
    constexpr CHashWrap& operator=(const CHashWrap&) noexcept = default;
    constexpr virtual ~CHashWrap() = default;

    constexpr std::uint32_t GetHash() const noexcept { return _hash; }
    constexpr bool IsNone() const noexcept { return _hash == 0; }

    friend constexpr bool operator==(const CHashWrap& a, const CHashWrap& b) noexcept {
        return a._hash == b._hash;
    }

private:
    std::uint32_t _hash = 0;
};

class CXmlAttribute;

// The hash together with the text it was made from.
class CStringHash : public CHashWrap {
public:
    CStringHash() = default;
    CStringHash(const char* text) : CHashWrap(text), _text(text != nullptr ? text : "") {}
    ~CStringHash() override = default;

    // The text of a string attribute with its hash; none for an absent attribute. A text offset outside
    // the document raises CorruptImage.
    static CStringHash FromXmlAttribute(const CXmlAttribute& attribute);

    virtual const char* GetString() const noexcept { return _text.c_str(); }

private:
    std::string _text;
};

// Tables keyed by a name hash use the hash itself as the hash code; two texts with one hash are one key.
template <> struct std::hash<CHashWrap> {
    std::size_t operator()(const CHashWrap& key) const noexcept { return key.GetHash(); }
};

struct HashValueHasher {
    std::size_t operator()(std::uint32_t key) const noexcept { return key; }
};

template <typename T> using HashTable = std::unordered_map<CHashWrap, T>;

// Checked look-up of a name-keyed table; a missing key is the caller's error.
template <typename Map, typename Key> auto& hashTableAt(Map& table, const Key& key) {
    auto it = table.find(key);
    if (it == table.end()) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return it->second;
}
