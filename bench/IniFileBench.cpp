// Loading and saving a settings file of 2,000 keys.
#include "Platform_IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
constexpr int kSections = 40;
constexpr int kKeysPerSection = 50; // 2,000 keys in all

// Sections are Section0 to Section39 and keys SomeKeyName0 to SomeKeyName49. The same key names
// repeat in every section, so a lookup depends on the section as well as the key.
QString Section(int s) {
    return QStringLiteral("Section%1").arg(s);
}
QString Key(int k) {
    return QStringLiteral("SomeKeyName%1").arg(k);
}

// A file of 2,000 keys, written once through the ini file itself.
QString MakeFile(const QTemporaryDir& dir) {
    const QString path = dir.filePath("bench.ini");
    // Removed first, so the file holds exactly the 2,000 keys written below. For example,
    // Section3/SomeKeyName7 holds "Value 7 of section 3".
    QFile::remove(path);
    TIniFile ini(path);
    for (int s = 0; s < kSections; ++s)
        for (int k = 0; k < kKeysPerSection; ++k)
            ini.WriteString(Section(s), Key(k), QStringLiteral("Value %1 of section %2").arg(k).arg(s));
    ini.UpdateFile();
    return path;
}

// Each iteration builds a new TIniFile from the path, so loading the file is part of the timed
// work, followed by one read of every key.
void BM_IniLoadAndReadEveryKey(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = MakeFile(dir);
    for (auto _ : state) {
        TIniFile ini(path);
        // The sum of all value lengths gives DoNotOptimize a result that depends on every single
        // read.
        qsizetype total = 0;
        for (int s = 0; s < kSections; ++s)
            for (int k = 0; k < kKeysPerSection; ++k)
                total += ini.ReadString(Section(s), Key(k), QString()).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kSections * kKeysPerSection);
}
BENCHMARK(BM_IniLoadAndReadEveryKey)->Unit(benchmark::kMillisecond);

void BM_IniLoadChangeOneKeyAndSave(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = MakeFile(dir);
    // ++round writes 1, 2, 3 and so on, so every save changes the file. The key is the middle one,
    // Section20/SomeKeyName25.
    int round = 0;
    for (auto _ : state) {
        TIniFile ini(path);
        ini.WriteInteger(Section(kSections / 2), Key(kKeysPerSection / 2), ++round);
        benchmark::DoNotOptimize(ini.UpdateFile());
    }
}
BENCHMARK(BM_IniLoadChangeOneKeyAndSave)->Unit(benchmark::kMillisecond);

void BM_IniWriteEveryKeyAndSave(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("fresh.ini");
    for (auto _ : state) {
        // Deleting the file each pass makes every iteration build the file from nothing, instead
        // of loading the previous pass's output.
        QFile::remove(path);
        TIniFile ini(path);
        for (int s = 0; s < kSections; ++s)
            for (int k = 0; k < kKeysPerSection; ++k)
                ini.WriteInteger(Section(s), Key(k), k);
        benchmark::DoNotOptimize(ini.UpdateFile());
    }
    state.SetItemsProcessed(state.iterations() * kSections * kKeysPerSection);
}
BENCHMARK(BM_IniWriteEveryKeyAndSave)->Unit(benchmark::kMillisecond);

// A saved file, whose sections each end in a blank line as the ini file writes them, gets 50 new
// keys per section, as when a newer version adds settings to every decoder or column.
void BM_IniAddKeysToEverySectionAndSave(benchmark::State& state) {
    QTemporaryDir dir;
    const QString original = MakeFile(dir);
    const QString path = dir.filePath("copy.ini");
    for (auto _ : state) {
        // The copy is made with timing paused. Each pass therefore starts from the original
        // 2,000-key file rather than one that already holds the added keys, and only the load, the
        // new writes and the save are measured.
        state.PauseTiming();
        QFile::remove(path);
        QFile::copy(original, path);
        state.ResumeTiming();
        TIniFile ini(path);
        for (int s = 0; s < kSections; ++s)
            for (int k = 0; k < kKeysPerSection; ++k)
                ini.WriteInteger(Section(s), QStringLiteral("Added%1").arg(k), k);
        benchmark::DoNotOptimize(ini.UpdateFile());
    }
    state.SetItemsProcessed(state.iterations() * kSections * kKeysPerSection);
}
BENCHMARK(BM_IniAddKeysToEverySectionAndSave)->Unit(benchmark::kMillisecond);
} // namespace
