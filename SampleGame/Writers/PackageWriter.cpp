#include "SampleGame/Writers/PackageWriter.h"

#include "SampleGame/Writers/ByteWriter.h"

#include <algorithm>

namespace TestSupport {

PackageWriter& PackageWriter::add(std::string name, std::vector<std::uint8_t> data) {
    _entries.emplace_back(std::move(name), std::move(data));
    return *this;
}

PackageWriter& PackageWriter::add(std::string name, const std::string& text) {
    return add(std::move(name), std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> PackageWriter::build() const {
    ByteWriter w;
    w.raw(_type.substr(0, 27));
    w.zeros(28 - std::min<std::size_t>(_type.size(), 27));
    w.u32(_stamp);
    w.i32(static_cast<std::int32_t>(_entries.size()));
    std::vector<std::size_t> offsetAt;
    for (const auto& [name, data] : _entries) {
        const std::string cut = name.substr(0, 63);
        w.raw(cut);
        w.zeros(64 - cut.size());
        offsetAt.push_back(w.i32(0));
        w.u32(static_cast<std::uint32_t>(data.size()));
    }
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        w.align(4);
        w.patchI32(offsetAt[i], static_cast<std::int32_t>(w.size()));
        w.raw(_entries[i].second);
    }
    return w.bytes();
}

CsvTextWriter& CsvTextWriter::table(std::vector<std::string> columns) {
    std::string line = "_csv";
    for (const std::string& column : columns) {
        line += "," + column;
    }
    _lines.push_back(std::move(line));
    return *this;
}

CsvTextWriter& CsvTextWriter::row(std::string name, std::vector<std::string> values) {
    std::string line = std::move(name);
    for (const std::string& value : values) {
        line += ',';
        for (char ch : value) {
            if (ch == ',') {
                line += "~;~";
            } else {
                line += ch;
            }
        }
    }
    _lines.push_back(std::move(line));
    return *this;
}

std::string CsvTextWriter::build(bool trailingLineBreak) const {
    std::string text;
    for (std::size_t i = 0; i < _lines.size(); ++i) {
        if (i > 0) {
            text += "\r\n";
        }
        text += _lines[i];
    }
    if (trailingLineBreak) {
        text += "\r\n";
    }
    return text;
}

namespace {

// A text that fills its field has no NUL.
void fixedText(ByteWriter& w, const std::string& text, std::size_t width) {
    const std::string cut = text.substr(0, width);
    w.raw(cut);
    w.zeros(width - cut.size());
}

} // namespace

std::vector<std::uint8_t> buildActBinaryTable(const std::vector<ActBinaryRecord>& records,
                                              std::optional<std::int32_t> count) {
    ByteWriter w;
    w.i32(count.value_or(static_cast<std::int32_t>(records.size())));
    for (const ActBinaryRecord& r : records) {
        fixedText(w, r.name, 64);
        for (std::size_t s = 0; s < 3; ++s) {
            if (s < r.slots.size()) {
                fixedText(w, r.slots[s].target, 16);
                fixedText(w, r.slots[s].motion, 64);
                fixedText(w, r.slots[s].qma, 64);
            } else {
                w.zeros(144);
            }
        }
        w.zeros(288);
        w.f32(r.startFrame);
        w.f32(r.endFrame);
        w.f32(r.playSpeed);
        w.f32(r.fusionFrame);
        w.i32(r.loop);
        for (const std::int32_t code : r.codes) {
            w.i32(code);
        }
        for (const std::string& target : r.targets) {
            fixedText(w, target, 16);
        }
    }
    return w.bytes();
}

std::vector<std::string> actTableColumns(int motionCount) {
    std::vector<std::string> columns{"act_full_name", "start_frame", "end_frame",   "play_frame",
                                     "fusion_frame",  "is_loop",     "is_motexpand"};
    for (int k = 0; k < 3; ++k) {
        columns.push_back("next_flow" + std::to_string(k));
        columns.push_back("next_name" + std::to_string(k));
    }
    for (int i = 0; i < motionCount; ++i) {
        for (const char* base : {"target_name", "qmo_name", "qmv_name", "qma_name", "cmp_start_frame",
                                 "cmp_end_frame", "cmp_play_speed", "cmp_fusion", "cmp_loop"}) {
            columns.push_back(base + std::to_string(i));
        }
    }
    return columns;
}

} // namespace TestSupport
