#include "Core_Language.h"

#include "App_Language.h"
#include "App_LanguageList.h"
#include "Platform_ProgramFolder.h"

#include <exception>

namespace {
constexpr int kEnglish = 2;
}

TCore_Language::TCore_Language() : FFolder(TProgramFolder::File(QStringLiteral("Languages/"))) {
    LoadFile(QString()); // an empty table, so GetText works before any load
}

TCore_Language::~TCore_Language() = default;

QString TCore_Language::GetText(int id) const {
    const TCore_LanguageManager* table = FTable.load(std::memory_order_acquire);
    return table ? table->GetText(id) : TCore_LanguageManager::MissingText(id);
}

QString TCore_Language::Format(int id, const QList<TFormatArg>& args) const {
    return SafeFormat(GetText(id), args);
}

QString TCore_Language::BuiltInFileName(int number) {
    switch (number) {
    case 1:
        return QStringLiteral("Language_German.lng");
    case 3:
        return QStringLiteral("Language_Italian.lng");
    case 4:
        return QStringLiteral("Language_French.lng");
    default:
        return QStringLiteral("Language_English.lng");
    }
}

bool TCore_Language::LoadFile(const QString& path) {
    auto table = std::make_unique<TCore_LanguageManager>(FNotices);
    const bool loaded = !path.isEmpty() && table->LoadFromFile(path);
    FTable.store(table.get(), std::memory_order_release);
    FTables.push_back(std::move(table));
    return loaded;
}

bool TCore_Language::LoadBuiltIn(int number) {
    if (number == GetLanguageId())
        return true;
    try {
        LoadFile(FFolder + BuiltInFileName(number));
        FLanguageId.store(number, std::memory_order_release);
        Notify();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TCore_Language::Select(int number, bool force) {
    TakeDescriptor(number);
    if (!force && number == GetLanguageId())
        return true;
    if (!FDescriptor || !LoadFile(FDescriptor->FullPath()))
        LoadFile(FFolder + BuiltInFileName(kEnglish));
    FLanguageId.store(number, std::memory_order_release);
    if (FOnLanguageSelected)
        FOnLanguageSelected();
    Notify();
    return true;
}

void TCore_Language::Reload() {
    if (FDescriptor)
        LoadFile(FDescriptor->FullPath());
    else if (GetLanguageId() != -1)
        LoadFile(FFolder + BuiltInFileName(GetLanguageId()));
    Notify();
}

QString TCore_Language::GetLanguageFileName() {
    TakeDescriptor(GetLanguageId());
    return FDescriptor ? FDescriptor->FullPath() : QString();
}

void TCore_Language::TakeDescriptor(int number) {
    const TApp_LanguageList* list = FListSource ? FListSource() : nullptr;
    const TApp_Language* entry = list ? list->FindByFileIndex(number) : nullptr;
    if (entry)
        FDescriptor = std::make_unique<TApp_Language>(*entry);
    else
        FDescriptor.reset();
}

void TCore_Language::SetLanguageListSource(std::function<const TApp_LanguageList*()> source) {
    FListSource = std::move(source);
}

void TCore_Language::SetOnLanguageSelected(std::function<void()> handler) {
    FOnLanguageSelected = std::move(handler);
}

void TCore_Language::SetNotices(TLanguageNotices notices) {
    FNotices = std::move(notices);
}
