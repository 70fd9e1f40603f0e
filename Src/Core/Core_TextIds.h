#pragma once
// Text ids of the language files, one named constant per id the program uses.
// Generated from tools/texts.tsv by tools/make_languages.py together with the four language
// files; a constant added here by hand is taken into the table at the next generation.

namespace TextId {

// Languages
constexpr int kLanguageGerman = 1703;
constexpr int kLanguageEnglish = 1704;
constexpr int kLanguageItalian = 1705;
constexpr int kLanguageFrench = 1706;

// Message box buttons
constexpr int kButtonOk = 101;
constexpr int kButtonCancel = 102;
constexpr int kButtonHelp = 103;
constexpr int kButtonYes = 104;
constexpr int kButtonNo = 105;
constexpr int kButtonAbort = 106;
constexpr int kButtonIgnore = 108;
constexpr int kButtonRetry = 109;
constexpr int kButtonAll = 110;

// Message box titles
constexpr int kMessageTitleInformation = 25088;
constexpr int kMessageTitleConfirmation = 25089;
constexpr int kMessageTitleWarning = 25090;
constexpr int kMessageTitleError = 25091;

} // namespace TextId
