// Language text lookups: one index access per id, for an id with a text and one without.
#include "Core_Language.h"
#include "Core_TextIds.h"
#include "Platform_ProgramFolder.h"

#include <benchmark/benchmark.h>

namespace {

// Built once, on the first call, after the program folder is pointed at the distribution folder.
// The object is never freed, so it stays valid for every benchmark and every thread.
TCore_Language& ShippedEnglish() {
    static TCore_Language* language = [] {
        TProgramFolder::SetPath(QStringLiteral(QUENDRA_DIST_DIR));
        auto* l = new TCore_Language;
        l->LoadBuiltIn(2);
        return l;
    }();
    return *language;
}

void BM_GetTextPresent(benchmark::State& state) {
    TCore_Language& language = ShippedEnglish();
    for (auto _ : state)
        benchmark::DoNotOptimize(language.GetText(TextId::kColumnBestTime));
    state.SetItemsProcessed(state.iterations());
}
// ThreadRange(1, 4) runs with 1, 2 and 4 threads, all reading the one shared language object.
BENCHMARK(BM_GetTextPresent)->ThreadRange(1, 4);

void BM_GetTextAbsent(benchmark::State& state) {
    TCore_Language& language = ShippedEnglish();
    // The id is passed straight to GetText, so this measures the lookup path for an id that has no
    // text.
    for (auto _ : state)
        benchmark::DoNotOptimize(language.GetText(0x7FFF));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTextAbsent);

void BM_FormatText(benchmark::State& state) {
    TCore_Language& language = ShippedEnglish();
    for (auto _ : state)
        benchmark::DoNotOptimize(language.Format(TextId::kDecoderInitFailed, {QStringLiteral("AMBrc")}));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatText);

} // namespace
