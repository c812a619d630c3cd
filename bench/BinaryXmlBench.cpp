// Walking a large binary XML document, every record and every attribute, against copying the same
// bytes with memcpy in the same run: the cost of the checked views over the raw bytes.
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "Xellib/Source/Resource/XmlReader.h"

#include "bench/BenchClock.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double g_walkNanoseconds = 0.0;
double g_copyNanoseconds = 0.0;
std::size_t g_documentBytes = 0;
std::uint64_t g_records = 0;

// About 4 MB: groups of file-list-like entries, each with a hash, a text and two numbers.
const std::vector<std::uint8_t>& document() {
    static const std::vector<std::uint8_t> image = [] {
        TestSupport::BinaryXmlWriter doc;
        for (int group = 0; group < 8000; ++group) {
            const auto node = doc.element(doc.root(), 1);
            doc.integer(node, 0, group);
            for (int item = 0; item < 10; ++item) {
                const auto entry = doc.element(node, 0);
                doc.value(entry, 0, static_cast<std::uint32_t>(group * 16 + item))
                    .string(entry, 1, "Stage/stage" + std::to_string(item) + ".cat")
                    .integer(entry, 2, item)
                    .real(entry, 3, 0.5f * static_cast<float>(item));
            }
        }
        return doc.build();
    }();
    return image;
}

// Visits every record as the program's readers do (the checked iterative walk), takes each attribute
// pair once and resolves the text attributes to their checked pointers.
class CountingReader : public CXmlReader {
public:
    void OnNode(CXmlNode node) override {
        std::uint64_t total = 0;
        std::uint64_t count = 0;
        VisitTree(
            node,
            [&](const CXmlNode& visited) {
                ++count;
                total += visited.GetTag();
                for (const CXmlAttribute attribute : visited.GetAttributes()) {
                    if (attribute.GetKey() == 1) {
                        total += static_cast<unsigned char>(*attribute.ToString(""));
                    } else {
                        total += attribute.GetValue();
                    }
                }
                return true;
            },
            [](const CXmlNode&) {});
        sum = total;
        records = count;
    }
    std::uint64_t sum = 0;
    std::uint64_t records = 0;
};

// Every pass reads the whole document.
template <typename Body> void timeDocumentPasses(benchmark::State& state, double& perIteration, Body body) {
    const std::int64_t passes = timeIterations(state, perIteration, body);
    state.SetBytesProcessed(passes * static_cast<std::int64_t>(document().size()));
}

void BM_Memcpy(benchmark::State& state) {
    const auto& image = document();
    std::vector<std::uint8_t> target(image.size());
    timeDocumentPasses(state, g_copyNanoseconds, [&] {
        std::memcpy(target.data(), image.data(), image.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_Memcpy);

void BM_WalkDocument(benchmark::State& state) {
    const auto& image = document();
    g_documentBytes = image.size();
    timeDocumentPasses(state, g_walkNanoseconds, [&] {
        CountingReader reader;
        reader.Walk(image.data(), static_cast<std::uint32_t>(image.size()));
        benchmark::DoNotOptimize(reader.sum);
        g_records = reader.records;
    });
}
BENCHMARK(BM_WalkDocument);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (g_walkNanoseconds > 0.0 && g_copyNanoseconds > 0.0) {
            const double megabytes = static_cast<double>(g_documentBytes) / 1e6;
            std::printf("walk: %.0f MB/s, %.2f ns per record (%llu records); memcpy: %.0f MB/s; "
                        "walk time / memcpy time = %.2f (goal <= 6)\n",
                        megabytes / (g_walkNanoseconds * 1e-9),
                        g_walkNanoseconds / static_cast<double>(g_records),
                        static_cast<unsigned long long>(g_records), megabytes / (g_copyNanoseconds * 1e-9),
                        g_walkNanoseconds / g_copyNanoseconds);
        }
    });
}
