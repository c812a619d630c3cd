#pragma once

#include "SampleGame/Writers/ByteWriter.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

// Builds a "menu_script" resource: the rule count, then each rule as its 32-byte name, eight condition
// parameters, the action and eight action parameters. A parameter is its type and either a 32-byte text
// (type 3) or a 4-byte value; parameters left out are type 0, value 0.
class MenuScriptWriter {
public:
    struct Value {
        std::int32_t type = 0;
        std::uint32_t bits = 0;
        std::string text;
    };
    static Value Int(std::int32_t value) { return {1, static_cast<std::uint32_t>(value), {}}; }
    static Value Float(float value) {
        Value v{2, 0, {}};
        std::memcpy(&v.bits, &value, 4);
        return v;
    }
    static Value Text(std::string_view text) { return {3, 0, std::string(text)}; }
    // The value a "ChangeValue" of the rule's variable saw on the previous frame (type 5) and now (6).
    static Value Previous() { return {5, 0, {}}; }
    static Value Current() { return {6, 0, {}}; }

    MenuScriptWriter& rule(std::string_view name, std::initializer_list<Value> conditions,
                           std::int32_t action, std::initializer_list<Value> actionParams) {
        _body.raw(fixed(name));
        params(conditions);
        _body.i32(action);
        params(actionParams);
        ++_count;
        return *this;
    }
    // A rule whose action does nothing.
    MenuScriptWriter& condition(std::string_view name, std::initializer_list<Value> conditions) {
        return rule(name, conditions, -1, {});
    }

    std::vector<std::uint8_t> build() const {
        ByteWriter out;
        out.i32(_count);
        out.raw(_body.bytes());
        return out.bytes();
    }

    // A name field of 32 bytes; longer names fill it without a terminator.
    static std::string fixed(std::string_view text) {
        std::string field(text.substr(0, 32));
        field.resize(32, '\0');
        return field;
    }

private:
    void params(std::initializer_list<Value> values) {
        int written = 0;
        for (const Value& value : values) {
            put(value);
            ++written;
        }
        for (; written < 8; ++written) {
            put(Value{});
        }
    }
    void put(const Value& value) {
        _body.i32(value.type);
        if (value.type == 3) {
            _body.raw(fixed(value.text));
        } else {
            _body.u32(value.bits);
        }
    }

    ByteWriter _body;
    std::int32_t _count = 0;
};

} // namespace TestSupport
