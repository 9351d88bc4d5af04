// The short routines on the window's defaults with the result record placed
// across a page boundary: BM_Placement_<routine>/<lead> puts the record's
// first `lead` bytes below a 4 KB boundary and the rest above it, for
// every 4-byte lead that splits the record, and the record wholly inside a
// page for lead 0 (at the boundary), 1536 and 1532 (8-byte and 4-mod-8
// starts). The stack puts a process's records at a place of its own, so a
// row of the defaults moves with whatever these rows show. The operands sit
// at fixed 8-byte boundaries at page offsets 600 to 2028, which no result's
// bytes share (a load from the page offset of an earlier store waits on
// it, a cost of its own).
#include <new>

#include "ops.h"

namespace bench {

namespace {

constexpr std::size_t kPage = 4096;

// Three pages: the operands on the first, the result across the boundary
// between the second and the third.
alignas(4096) unsigned char gArea[3 * kPage];

template <class TRecord>
TRecord& PlacedAt(std::size_t lead) {
    return *std::launder(reinterpret_cast<TRecord*>(gArea + 2 * kPage - lead));
}

struct TOperands {
    arifmetic::TBigNum* a;
    arifmetic::TBigNum* b;
    arifmetic::TBigNum* c;
    arifmetic::TBigProduct* p;
};

TOperands Operands() {
    static const TOperands operands = [] {
        auto* base = gArea + 600;
        auto* a = new (base) arifmetic::TBigNum(Ours::Import(mpz_class(kDefaultA)));
        auto* b = new (base + 300) arifmetic::TBigNum(Ours::Import(mpz_class(kDefaultB)));
        auto* c = new (base + 600) arifmetic::TBigNum(Ours::Import(mpz_class(kDefaultC)));
        auto* p = new (base + 900)
            arifmetic::TBigProduct(Ours::ImportWide(mpz_class(kDefaultA) * mpz_class(kDefaultB)));
        return TOperands{a, b, c, p};
    }();
    return operands;
}

template <class TRecord, class Run>
void Placed(benchmark::State& state, Run run) {
    const TOperands in = Operands();
    TRecord& out = PlacedAt<TRecord>(static_cast<std::size_t>(state.range(0)));
    out = TRecord{};
    for (auto _ : state) {
        Touch(*in.a, *in.b, *in.c, *in.p);
        run(in, out);
        Touch(out);
    }
}

template <class TRecord, class Run>
void Register(const char* name, Run run) {
    auto* b = benchmark::RegisterBenchmark(
        name, [run](benchmark::State& state) { Placed<TRecord>(state, run); });
    for (std::size_t lead = 0; lead < sizeof(TRecord); lead += 4)
        b->Arg(static_cast<std::int64_t>(lead));
    b->Arg(1536)->Arg(1532);
}

}  // namespace

void RegisterPlacement() {
    using arifmetic::TBigNum;
    using arifmetic::TBigProduct;
    Register<TBigNum>("BM_Placement_AddMod", [](const TOperands& in, TBigNum& out) {
        arifmetic::AddMod(*in.a, *in.b, *in.c, out);
    });
    Register<TBigNum>("BM_Placement_SubMod", [](const TOperands& in, TBigNum& out) {
        arifmetic::SubMod(*in.a, *in.b, *in.c, out);
    });
    Register<TBigNum>("BM_Placement_MulShort", [](const TOperands& in, TBigNum& out) {
        arifmetic::MulShort(*in.a, *in.b, *in.c, out);
    });
    Register<TBigProduct>("BM_Placement_MulProduct", [](const TOperands& in, TBigProduct& out) {
        arifmetic::MulProduct(*in.a, *in.b, *in.c, out);
    });
    Register<TBigNum>("BM_Placement_TruncateProduct", [](const TOperands& in, TBigNum& out) {
        arifmetic::TruncateProduct(*in.p, out);
    });
}

}  // namespace bench
