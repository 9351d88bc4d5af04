// bench_arifmetic: our arithmetic beside GMP, OpenSSL and Boost.Multiprecision
// on the same inputs. Run with --help for Google Benchmark's options; the
// report script (scripts/bench-report.py) runs it with JSON output.
//
// The exit status is 1 when any result disagreed or any implementation threw
// (those benchmarks are skipped with an error), so a short run of every
// benchmark doubles as a check of the peers against ours.
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include <boost/version.hpp>
#include <openssl/opensslv.h>

#include "ops.h"

#ifndef BIGCALC_BENCH_BUILD_TYPE
#define BIGCALC_BENCH_BUILD_TYPE "unknown"
#endif
#ifndef BIGCALC_BENCH_CXX_FLAGS
#define BIGCALC_BENCH_CXX_FLAGS "unknown"
#endif

namespace bench {

const char* const kDefaultA =
    "999654321098765432109876543210987654321098765432109876543210987654321098765432109876543210";
const char* const kDefaultB =
    "1234567890123456789012345678901234567890123456789012345678901234567890";
const char* const kDefaultC =
    "998877332299887733229988773322998877332299887733229988773322998877332299887733229988773322";

namespace {
std::atomic<int> g_failures{0};
std::mutex g_messages_mutex;
std::deque<std::string> g_messages;  // kept alive for the reporters
}  // namespace

void Fail(benchmark::State& state, const std::string& msg) {
    ++g_failures;
    const char* text = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_messages_mutex);
        g_messages.push_back(msg);
        text = g_messages.back().c_str();
    }
    state.SkipWithError(text);
}

int Failures() { return g_failures.load(); }

namespace {
std::string Abbreviate(const std::string& s) {
    if (s.size() <= 40) return s;
    return s.substr(0, 20) + "..." + s.substr(s.size() - 12) + " (" + std::to_string(s.size()) +
           " chars)";
}
}  // namespace

std::string DescribeMismatch(const char* who, const char* against, const Results& got,
                             const Results& want) {
    std::string msg = std::string(who) + " disagrees with " + against + ":";
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
        if (got[i] != want[i]) {
            msg += " result " + std::to_string(i + 1) + " is " + Abbreviate(got[i]) +
                   ", expected " + Abbreviate(want[i]) + ";";
        }
    }
    if (got.size() != want.size()) msg += " different number of results;";
    msg += " (numbers in hex)";
    return msg;
}

Random::Random(std::uint64_t seed) : state_(seed) {}

// splitmix64: small, fast and the same on every platform.
std::uint64_t Random::Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

mpz_class Random::Bits(int bits) {
    const std::size_t words = static_cast<std::size_t>((bits + 63) / 64);
    std::vector<std::uint64_t> w(words);
    for (auto& x : w) x = Next();
    const int top = (bits - 1) % 64;  // the top bit's position in the top word
    if (top < 63) w.back() &= (std::uint64_t{1} << (top + 1)) - 1;
    w.back() |= std::uint64_t{1} << top;
    mpz_class r;
    mpz_import(r.get_mpz_t(), words, -1, sizeof(std::uint64_t), 0, 0, w.data());
    return r;
}

}  // namespace bench

namespace {

std::string CompilerName() {
#if defined(__clang__)
    return std::string("clang ") + __clang_version__;
#elif defined(__GNUC__)
    return std::string("g++ ") + __VERSION__;
#else
    return "unknown compiler";
#endif
}

std::string BoostVersion() {
    return std::to_string(BOOST_VERSION / 100000) + "." +
           std::to_string(BOOST_VERSION / 100 % 1000) + "." + std::to_string(BOOST_VERSION % 100);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    benchmark::AddCustomContext("compiler", CompilerName());
    benchmark::AddCustomContext("build_type", BIGCALC_BENCH_BUILD_TYPE);
    benchmark::AddCustomContext("cxx_flags", BIGCALC_BENCH_CXX_FLAGS);
    benchmark::AddCustomContext("gmp_version", gmp_version);
    benchmark::AddCustomContext("openssl_version", OpenSSL_version(OPENSSL_VERSION));
    benchmark::AddCustomContext("boost_version", BoostVersion());

    bench::RegisterRows();
    bench::RegisterDefaults();
    bench::RegisterSweep();
    bench::RegisterPlacement();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const int failures = bench::Failures();
    if (failures > 0) {
        std::fprintf(
            stderr,
            "bench_arifmetic: %d benchmark(s) failed their check (see ERROR OCCURRED above)\n",
            failures);
        return 1;
    }
    return 0;
}
