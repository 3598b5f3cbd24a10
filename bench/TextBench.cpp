/*
 * Times the turning of doubles into decimal text and back, with DecimalText beside std::to_chars
 * and DecimalFromText beside std::from_chars, and then RemainingTimeText. The first four
 * benchmarks share one set of moments, made on first use and fetched before the timed loop, so
 * that its making is not measured.
 */
#include "NumberText.h"
#include "RemainingTime.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

const TFormatSettings kDot{',', '.', ':'};

// Present-day moments: day numbers of this century with a random time of day.
const std::vector<double>& Moments() {
    static const std::vector<double> kValues = [] {
        // The fixed seed gives each run of one build the same values, which keeps its timings
        // comparable.
        std::mt19937_64 random(42);
        std::uniform_int_distribution<int> day(30000, 80000);
        std::uniform_real_distribution<double> fraction(0.0, 1.0);
        std::vector<double> v(1024);
        for (double& x : v) {
            x = day(random) + fraction(random);
        }
        return v;
    }();
    return kValues;
}

const std::vector<std::string>& MomentTexts() {
    static const std::vector<std::string> kTexts = [] {
        std::vector<std::string> t;
        for (double x : Moments()) {
            // DecimalText writes the texts, so both parsing benchmarks read the form that it
            // produces.
            t.push_back(DecimalText(x, kDot));
        }
        return t;
    }();
    return kTexts;
}

void BM_DecimalText(benchmark::State& state) {
    const auto& values = Moments();
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index (1024 & 1023 is 0), which works only while the count of values
        // is a power of two, here 1024.
        benchmark::DoNotOptimize(DecimalText(values[i++ & 1023], kDot));
    }
}
BENCHMARK(BM_DecimalText);

void BM_ToChars17Digits(benchmark::State& state) {
    const auto& values = Moments();
    std::size_t i = 0;
    char buffer[32];
    for (auto _ : state) {
        // Precision 16 counts the digits after the point, so with the one before it 17 are
        // written; a five-digit day number takes 22 characters with its exponent, within the 32.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, values[i++ & 1023],
                                    std::chars_format::scientific, 16);
        benchmark::DoNotOptimize(result.ptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ToChars17Digits);

void BM_DecimalFromText(benchmark::State& state) {
    const auto& texts = MomentTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecimalFromText(texts[i++ & 1023], 0.0, kDot));
    }
}
BENCHMARK(BM_DecimalFromText);

void BM_FromChars(benchmark::State& state) {
    const auto& texts = MomentTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& text = texts[i++ & 1023];
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_FromChars);

// Differences of a few days either way, as the tick sees them.
void BM_RemainingTimeText(benchmark::State& state) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> difference(-3.0, 3.0);
    std::vector<double> values(1024);
    for (double& x : values) {
        x = difference(random);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RemainingTimeText(values[i++ & 1023], kDot));
    }
}
BENCHMARK(BM_RemainingTimeText);

} // namespace
