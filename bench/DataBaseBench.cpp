// Registering a 1 MB CSV table in the CsvAccesser against only splitting the same text into cells with
// string views; and evaluating a three-term condition (parsed afresh on every call, as each step
// does) against the three variable look-ups it needs. Both compared in one run: ns per call and ratio.
#include "Runtime/Private/DataBase/CsvAccesser.h"
#include "Runtime/Private/DataBase/EventSyntax.h"
#include "Xellib/Source/System/HashName.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Builds the text that both table benchmarks use, so they work on identical bytes: a header
// "_csv,column0,...,column15", then rows of a name and 16 cells. Cell c of row r holds r * 16 + c,
// and each fourth column gets a suffix: row 1, column 4 gives "20.5~;~2", while column 5 gives
// "21". Each row starts with its line break, so the text ends without one.
std::string megabyteTable() {
    std::string text = "_csv";
    for (int c = 0; c < 16; ++c) {
        text += ",column" + std::to_string(c);
    }
    // The size is tested only before a row begins, so the last row is complete and the text ends a
    // little above 1,048,576 bytes.
    for (int r = 0; text.size() < (1u << 20); ++r) {
        text += "\r\nrow" + std::to_string(r);
        for (int c = 0; c < 16; ++c) {
            text += "," + std::to_string(r * 16 + c) + (c % 4 == 0 ? ".5~;~2" : "");
        }
    }
    return text;
}

struct Timing {
    double nanoseconds = 0.0;
};
// Zero means "not measured": main leaves out a line when either of its two figures is still zero,
// as after a run filtered to one benchmark.
Timing g_regist, g_split, g_evaluate, g_lookups;

// Divides the wall time of the whole loop by the number of calls, so whatever the body does is
// charged to it, and setup belongs in the caller before this call. The library may run a benchmark
// function several times with growing iteration counts; each run overwrites out, and the last one
// is reported.
template <typename Body> void timed(benchmark::State& state, Timing& out, Body body) {
    std::int64_t calls = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
        ++calls;
    }
    const auto total =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
    out.nanoseconds = calls > 0 ? total / static_cast<double>(calls) : 0.0;
}

void BM_SplitCells(benchmark::State& state) {
    const std::string text = megabyteTable();
    timed(state, g_split, [&] {
        // Made anew in each call, so growing and freeing the vectors is part of the measured cost.
        // The cells are views into text, which outlives them.
        std::vector<std::vector<std::string_view>> rows;
        std::string_view rest = text;
        while (!rest.empty()) {
            // On the last line find gives npos: substr then takes all that is left, and rest is
            // set to empty below, which ends the loop.
            const std::size_t end = rest.find("\r\n");
            std::string_view line = rest.substr(0, end);
            auto& cells = rows.emplace_back();
            // Cuts off one cell per comma; what remains after the last comma is pushed after the
            // loop. "a,b,c" pushes a and b here and c below, and a line without commas gives one
            // cell.
            for (std::size_t comma; (comma = line.find(',')) != std::string_view::npos;
                 line.remove_prefix(comma + 1)) {
                cells.push_back(line.substr(0, comma));
            }
            cells.push_back(line);
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
        }
        benchmark::DoNotOptimize(rows.data());
    });
}
BENCHMARK(BM_SplitCells)->Unit(benchmark::kMillisecond);

void BM_RegistTable(benchmark::State& state) {
    const std::string text = megabyteTable();
    XelEngine::CsvAccesser* csv = XelEngine::CsvAccesser::getInstance();
    timed(state, g_regist, [&] {
        benchmark::DoNotOptimize(csv->registTable(text.data(), text.size(), "bench"));
        // The name is freed again so that the next call registers it afresh. The removal lies
        // inside the timed body and counts towards the registration figure.
        csv->removeTable("bench");
    });
}
BENCHMARK(BM_RegistTable)->Unit(benchmark::kMillisecond);

// A player's variables: a linear search over name hashes, as the event player keeps them.
class Variables : public XelEngine::EventSyntaxVariables {
public:
    // Names and values are paired by index and the type is i % 4, so "hp" gets type 1 with the
    // text "0.400000" and "combo" gets type 0 with "3".
    Variables() {
        const char* names[] = {"state", "hp", "guard", "speed", "combo", "air", "lock", "weapon"};
        const char* values[] = {"2", "0.400000", "0", "1.000000", "3", "0", "1", "Slash"};
        for (int i = 0; i < 8; ++i) {
            _entries.push_back({Xellib::hashName(names[i]), i % 4, values[i]});
        }
    }
    // An unknown name gives -1 here but an empty string from getVariableText, so only the type
    // tells a missing variable from one with empty text.
    int getVariableType(std::string_view name) const override {
        const Entry* e = find(name);
        return e == nullptr ? -1 : e->type;
    }
    std::string getVariableText(std::string_view name) const override {
        const Entry* e = find(name);
        return e == nullptr ? std::string{} : e->text;
    }

private:
    struct Entry {
        std::uint32_t hash;
        int type;
        std::string text;
    };
    // Only the hashes are compared, since the names are not kept. The pointer leads into _entries,
    // which is filled in the constructor and not changed afterwards.
    const Entry* find(std::string_view name) const {
        const std::uint32_t hash = Xellib::hashName(name);
        for (const Entry& e : _entries) {
            if (e.hash == hash) {
                return &e;
            }
        }
        return nullptr;
    }
    std::vector<Entry> _entries;
};

void BM_VariableLookups(benchmark::State& state) {
    const Variables vars;
    timed(state, g_lookups, [&] {
        // The same three names the condition below uses. Each is searched twice, once for the type
        // and once for the text, and the copy of the text is timed too.
        for (const char* name : {"state", "hp", "guard"}) {
            benchmark::DoNotOptimize(vars.getVariableType(name));
            std::string text = vars.getVariableText(name);
            benchmark::DoNotOptimize(text.data());
        }
    });
}
BENCHMARK(BM_VariableLookups);

void BM_EvaluateEventSyntax(benchmark::State& state) {
    const Variables vars;
    timed(state, g_evaluate, [&] {
        // With the values above, state is 2 and hp is 0.4, below 0.5, so the condition holds
        // whichever way the guard term goes.
        benchmark::DoNotOptimize(XelEngine::evaluateEventSyntax("state==2&&(hp<0.5||guard!=1)", vars));
    });
}
BENCHMARK(BM_EvaluateEventSyntax);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (g_regist.nanoseconds > 0.0 && g_split.nanoseconds > 0.0) {
            std::printf("registTable 1 MB: %.2f ms; split into views: %.2f ms; ratio %.2f (goal <= 3)\n",
                        g_regist.nanoseconds / 1e6, g_split.nanoseconds / 1e6,
                        g_regist.nanoseconds / g_split.nanoseconds);
        }
        if (g_evaluate.nanoseconds > 0.0 && g_lookups.nanoseconds > 0.0) {
            std::printf("evaluateEventSyntax: %.0f ns; three look-ups: %.0f ns; ratio %.2f (goal <= 10)\n",
                        g_evaluate.nanoseconds, g_lookups.nanoseconds,
                        g_evaluate.nanoseconds / g_lookups.nanoseconds);
        }
    });
}
