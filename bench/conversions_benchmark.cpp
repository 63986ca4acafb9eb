// The two conversions and the preview's document on listing-like text, in bytes per second, beside
// a plain copy of the same bytes into a fresh buffer: the limit that any conversion writing a new
// text has.

#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/listing.hpp"
#include "text/line_breaks.hpp"
#include "text/marks.hpp"
#include "text/preview_document.hpp"

namespace {

using namespace bidloom;

const std::string& listing(std::size_t size) {
    static std::map<std::size_t, std::string> made;
    auto [it, fresh] = made.try_emplace(size);
    if (fresh) it->second = bench::make_listing(size);
    return it->second;
}

const std::string& html(std::size_t size) {
    static std::map<std::size_t, std::string> made;
    auto [it, fresh] = made.try_emplace(size);
    if (fresh) it->second = text::convert_line_breaks(listing(size));
    return it->second;
}

void plain_copy(benchmark::State& state) {
    const std::string& text = listing(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string copy(text);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void convert_line_breaks(benchmark::State& state) {
    const std::string& text = listing(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string result = text::convert_line_breaks(text);
        benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void convert_marks(benchmark::State& state) {
    const std::string& text = html(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        text::marks_outcome outcome = text::convert_marks(text);
        benchmark::DoNotOptimize(&outcome);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The preview's document of the HTML that 変換 makes of a listing: what a window layer lays out
// again after a change of the box.
void preview_document(benchmark::State& state) {
    const text::marks_outcome converted =
        text::convert_marks(html(static_cast<std::size_t>(state.range(0))));
    const std::string& result = std::get<text::converted_marks>(converted).result;
    for (auto _ : state) {
        text::preview_document document = text::preview_document_of(result);
        benchmark::DoNotOptimize(&document);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(result.size()));
}

constexpr std::int64_t mib = 1 << 20;

BENCHMARK(plain_copy)->Arg(mib)->Arg(64 * mib)->Unit(benchmark::kMillisecond);
BENCHMARK(convert_line_breaks)->Arg(mib)->Arg(64 * mib)->Unit(benchmark::kMillisecond);
BENCHMARK(convert_marks)->Arg(mib)->Arg(64 * mib)->Unit(benchmark::kMillisecond);
BENCHMARK(preview_document)->Arg(64 << 10)->Arg(mib)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
