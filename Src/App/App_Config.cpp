/*
 * Reads and writes the user configuration ini file and builds the display fonts from its stored
 * name, size, style and colour strings. The constructor loads the language and printer lists, then
 * builds the fonts from the member defaults. LoadFromFile reads each section, checks the copies,
 * margins and logo, hands the placement to OnApplyPlacement and rebuilds the fonts. SaveToFile
 * first asks OnReadPlacement for the live window placement. Colours stay HTML strings and are
 * converted on each get, and the logo name sits behind a mutex because its size may be read from
 * another thread.
 */
#include "App_Config.h"

#include "App_LanguageList.h"
#include "App_PrinterList.h"
#include "ConfinedFile.h"
#include "Core_Logfile.h"
#include "Core_System.h"
#include "FileUtils.h"
#include "Platform_IniFile.h"
#include "Platform_ProgramFolder.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// A stored negative value becomes 0 and is logged with the file's bare name, e.g. MarginTop=-5
// gives 0. A missing key gives the default, which is never logged, and a null log only suppresses
// the message.
int ReadNonNegative(const TIniFile& ini, const QString& section, const QString& key, int defaultValue,
                    TCore_Logfile* log) {
    const int value = ini.ReadInteger(section, key, defaultValue);
    if (value >= 0)
        return value;
    if (log)
        log->Error(QString("%1: [%2] %3=%4 is out of range, 0 used")
                       .arg(QFileInfo(ini.FileName()).fileName(), section, key)
                       .arg(value));
    return 0;
}

// Copies outside 1 to 20 would print nothing (yet count as printed) or flood the printer.
int ReadCopies(const TIniFile& ini, TCore_Logfile* log) {
    const int value = ini.ReadInteger("Printer", "DefaultCopies", 1);
    // For example DefaultCopies=0 becomes 1 and 35 becomes 20, and each case is logged. A value
    // already in range passes unchanged and silently.
    const int copies = std::clamp(value, TApp_Config::kMinCopies, TApp_Config::kMaxCopies);
    if (copies != value && log)
        log->Error(QString("%1: [Printer] DefaultCopies=%2 is out of range 1 to 20, %3 used")
                       .arg(QFileInfo(ini.FileName()).fileName())
                       .arg(value)
                       .arg(copies));
    return copies;
}
} // namespace

TApp_Config::TApp_Config(const TCore_Language* language)
    : FLanguageList(std::make_unique<TApp_LanguageList>(language)), FPrinterList(std::make_unique<TApp_PrinterList>()) {
    FLanguageList->LoadFromIniFile();
    FPrinterList->LoadFromIniFile();
    BuildFont();
    BuildGridFont();
}

TApp_Config::~TApp_Config() = default;

void TApp_Config::LoadFromFile(const QString& fileName, TCore_Logfile* log) {
    // Kept before reading, so Save() writes back to the file last loaded even when its keys were
    // missing.
    FFileName = fileName;
    const TIniFile ini(fileName);
    Program = ini.ReadInteger("Language", "Program", 2);
    Report = ini.ReadInteger("Language", "Report", 2);
    Voice = ini.ReadInteger("Language", "Voice", 2);
    DefaultCopies = ReadCopies(ini, log);
    const QString logo = ini.ReadString("Report", "Logo", "logo.gif");
    // A refused name falls back to "logo.gif", so a bad entry never leaves the previous logo in
    // place.
    if (!SetLogoFileName(logo)) {
        SetLogoFileName("logo.gif");
        if (log)
            log->Error(QString("%1: [Report] Logo=%2 leaves the logo folder and is refused, logo.gif used")
                           .arg(fileName, logo));
    }
    // Orientation is not checked, and IsLandscape tests only for 1, so any other stored value
    // behaves as portrait.
    Orientation = ini.ReadInteger("Report", "Orientation", 0);
    MarginLeft = ReadNonNegative(ini, "Report", "MarginLeft", 10, log);
    MarginRight = ReadNonNegative(ini, "Report", "MarginRight", 5, log);
    MarginTop = ReadNonNegative(ini, "Report", "MarginTop", 31, log);
    MarginBottom = ReadNonNegative(ini, "Report", "MarginBottom", 15, log);
    Encoding = ini.ReadString("Report", "Encoding", QString());

    // The section name "Windos" is the key used in the file; SaveToFile writes the same name, so
    // both must change together.
    FPlacement.Left = ini.ReadInteger("Windos", "xPos", 20);
    FPlacement.Top = ini.ReadInteger("Windos", "yPos", 20);
    FPlacement.Height = ini.ReadInteger("Windos", "Height", 600);
    FPlacement.Width = ini.ReadInteger("Windos", "Width", 800);
    FPlacement.State = ini.ReadInteger("Windos", "State", 1);
    // FPlacement is stored whether or not the callback is set, so Placement() reports the loaded
    // values even with no main window attached.
    if (OnApplyPlacement)
        OnApplyPlacement(FPlacement);

    FontName = ini.ReadString("Font", "Name", "MS Sans Serif");
    FontSize = ini.ReadInteger("Font", "Size", 8);
    FontStyle = ini.ReadString("Font", "Style", "Standard");
    FontColor = ini.ReadString("Font", "Color", "#000000");
    GridFontName = ini.ReadString("GridFont", "Name", "MS Sans Serif");
    GridFontSize = ini.ReadInteger("GridFont", "Size", 8);
    GridFontStyle = ini.ReadString("GridFont", "Style", "Standard");
    GridFontColor = ini.ReadString("GridFont", "Color", "#000000");
    TableColorLine1 = ini.ReadString("TableColors", "Line1", "#FFFFFF");
    TableColorLine2 = ini.ReadString("TableColors", "Line2", "#D9E9FF");
    PresentColor = ini.ReadString("RaceGridColors", "PresentColor", "#FFFF99");
    LoopPassed = ini.ReadString("RaceGridColors", "LoopPassed", "#FF0000");
    LockTime = ini.ReadString("RaceGridColors", "LockTime", "#FFFF99");
    MediumTime = ini.ReadString("RaceGridColors", "MediumTime", "#DEDEDE");
    LostTime = ini.ReadString("RaceGridColors", "LostTime", "#FF8040");
    RaceTimeOver = ini.ReadString("RaceGridColors", "RaceTimeOver", "#7DFFFF");
    // The fonts are rebuilt here because the fields above were assigned directly, bypassing the
    // setters that each update one font property.
    BuildFont();
    BuildGridFont();
}

bool TApp_Config::SaveToFile(const QString& fileName) {
    // An empty name returns false without writing, e.g. Save() on an object that never loaded a
    // file.
    if (fileName.isEmpty() || !EnsureFolderOf(fileName))
        return false;
    TIniFile ini(fileName);
    ini.WriteInteger("Language", "Program", Program);
    ini.WriteInteger("Language", "Report", Report);
    ini.WriteInteger("Language", "Voice", Voice);
    ini.WriteInteger("Printer", "DefaultCopies", DefaultCopies);
    ini.WriteString("Report", "Logo", GetLogoFileName());
    ini.WriteInteger("Report", "Orientation", Orientation);
    ini.WriteInteger("Report", "MarginLeft", MarginLeft);
    ini.WriteInteger("Report", "MarginRight", MarginRight);
    ini.WriteInteger("Report", "MarginTop", MarginTop);
    ini.WriteInteger("Report", "MarginBottom", MarginBottom);
    ini.WriteString("Report", "Encoding", Encoding);
    // The live window placement replaces the loaded one; without the callback the loaded bounds
    // are written back unchanged.
    if (OnReadPlacement)
        FPlacement = OnReadPlacement();
    // A minimised window keeps the stored state; its bounds are the normal ones.
    if (FPlacement.State == 0 || FPlacement.State == 1)
        ini.WriteInteger("Windos", "State", FPlacement.State);
    ini.WriteInteger("Windos", "xPos", FPlacement.Left);
    ini.WriteInteger("Windos", "yPos", FPlacement.Top);
    ini.WriteInteger("Windos", "Height", FPlacement.Height);
    ini.WriteInteger("Windos", "Width", FPlacement.Width);
    ini.WriteString("Font", "Name", FontName);
    ini.WriteInteger("Font", "Size", FontSize);
    ini.WriteString("Font", "Style", FontStyle);
    ini.WriteString("Font", "Color", FontColor);
    ini.WriteString("GridFont", "Name", GridFontName);
    ini.WriteInteger("GridFont", "Size", GridFontSize);
    ini.WriteString("GridFont", "Style", GridFontStyle);
    ini.WriteString("GridFont", "Color", GridFontColor);
    ini.WriteString("TableColors", "Line1", TableColorLine1);
    ini.WriteString("TableColors", "Line2", TableColorLine2);
    ini.WriteString("RaceGridColors", "PresentColor", PresentColor);
    ini.WriteString("RaceGridColors", "LoopPassed", LoopPassed);
    ini.WriteString("RaceGridColors", "LockTime", LockTime);
    ini.WriteString("RaceGridColors", "MediumTime", MediumTime);
    ini.WriteString("RaceGridColors", "LostTime", LostTime);
    ini.WriteString("RaceGridColors", "RaceTimeOver", RaceTimeOver);
    // Every value above is only staged in the ini object; the result reports this final write.
    return ini.UpdateFile();
}

// The single words set only bold and italic and leave underline and strike-out as they were. A
// lone unknown word, or one word not among the first three, leaves the font untouched.
void TApp_Config::ApplyStyle(QFont& font, const QString& style) {
    if (style == "Standard") {
        font.setBold(false);
        font.setItalic(false);
    } else if (style == "Bold") {
        font.setBold(true);
        font.setItalic(false);
    } else if (style == "Kursiv") {
        font.setBold(false);
        font.setItalic(true);
    } else {
        // A combination, as StyleText writes it, sets exactly the styles it names.
        const QStringList words = style.split(' ', Qt::SkipEmptyParts);
        if (words.size() >= 2)
            SetStyleWords(font, words);
    }
}

// Every word is checked before any change, so {"Bold","Fett"} returns false and the font keeps all
// four of its styles.
bool TApp_Config::SetStyleWords(QFont& font, const QStringList& words) {
    for (const QString& word : words)
        if (!kStyleWords.contains(word))
            return false;
    font.setBold(words.contains("Bold"));
    font.setItalic(words.contains("Kursiv"));
    font.setUnderline(words.contains("Unterstrichen"));
    font.setStrikeOut(words.contains("Durchgestrichen"));
    return true;
}

// The words come in a fixed order, e.g. (true, false, true, false) gives "Bold Unterstrichen",
// which ApplyStyle reads back through its combination branch.
QString TApp_Config::StyleText(bool bold, bool italic, bool underline, bool strikeOut) {
    QStringList words;
    if (bold)
        words << "Bold";
    if (italic)
        words << "Kursiv";
    if (underline)
        words << "Unterstrichen";
    if (strikeOut)
        words << "Durchgestrichen";
    return words.isEmpty() ? QStringLiteral("Standard") : words.join(' ');
}

// "Standard" clears all four styles, a blank text changes nothing, and a single known word such as
// "Kursiv" sets italic and clears the other three.
void TApp_Config::StyleFromText(const QString& style, QFont& font) {
    if (style == "Standard")
        SetStyleWords(font, {});
    else if (!style.trimmed().isEmpty())
        SetStyleWords(font, style.split(' ', Qt::SkipEmptyParts));
}

void TApp_Config::BuildFont() {
    Font.setFamily(FontName);
    // The size is clamped to at least 1 because Qt rejects point sizes below 1, e.g. a stored
    // Size=0 renders at 1 point.
    Font.setPointSize(std::max(1, FontSize));
    FontQColor = HtmlToColor(FontColor);
    ApplyStyle(Font, FontStyle);
}

void TApp_Config::BuildGridFont() {
    GridFont.setFamily(GridFontName);
    GridFont.setPointSize(std::max(1, GridFontSize));
    GridFontQColor = HtmlToColor(GridFontColor);
    ApplyStyle(GridFont, GridFontStyle);
    // The symbol font follows the grid font's size, so it is rebuilt whenever the grid font is.
    BuildSymbolFont();
}

void TApp_Config::BuildSymbolFont() {
    SymbolFont = QFont("Wingdings", std::max(1, GridFontSize));
    SymbolFont.setBold(false);
    SymbolFont.setItalic(false);
}

// Each setter updates one font property and its string; unlike BuildFont, the others are left
// untouched.
void TApp_Config::SetFontName(const QString& name) {
    FontName = name;
    Font.setFamily(name);
}
void TApp_Config::SetFontSize(int size) {
    FontSize = size;
    Font.setPointSize(std::max(1, size));
}
void TApp_Config::SetFontStyle(const QString& style) {
    FontStyle = style;
    ApplyStyle(Font, style);
}
void TApp_Config::SetFontColor(const QString& color) {
    FontColor = color;
    FontQColor = HtmlToColor(color);
}
void TApp_Config::SetGridFontName(const QString& name) {
    GridFontName = name;
    GridFont.setFamily(name);
}
void TApp_Config::SetGridFontSize(int size) {
    GridFontSize = size;
    GridFont.setPointSize(std::max(1, size));
}
void TApp_Config::SetGridFontStyle(const QString& style) {
    GridFontStyle = style;
    ApplyStyle(GridFont, style);
}
void TApp_Config::SetGridFontColor(const QString& color) {
    GridFontColor = color;
    GridFontQColor = HtmlToColor(color);
}

// Text that Qt cannot parse, including an empty string or "#GG0000", yields black rather than an
// invalid colour.
QColor TApp_Config::HtmlToColor(const QString& html) {
    const QColor c = QColor::fromString(html.trimmed());
    return c.isValid() ? c : QColor(Qt::black);
}

QString TApp_Config::ColorToHtml(const QColor& color) {
    // The result is upper-case #RRGGBB with alpha dropped, e.g. QColor(217, 233, 255) gives
    // "#D9E9FF", matching the stored defaults.
    return color.name(QColor::HexRgb).toUpper();
}

QColor TApp_Config::GetTableColor1() const {
    return HtmlToColor(TableColorLine1);
}
QColor TApp_Config::GetTableColor2() const {
    return HtmlToColor(TableColorLine2);
}
void TApp_Config::SetTableColor1(const QColor& c) {
    TableColorLine1 = ColorToHtml(c);
}
void TApp_Config::SetTableColor2(const QColor& c) {
    TableColorLine2 = ColorToHtml(c);
}
QColor TApp_Config::GetLockTimeColor() const {
    return HtmlToColor(LockTime);
}
QColor TApp_Config::GetLoopPassedColor() const {
    return HtmlToColor(LoopPassed);
}
QColor TApp_Config::GetMediumTimeColor() const {
    return HtmlToColor(MediumTime);
}
QColor TApp_Config::GetRaceTimeOverColor() const {
    return HtmlToColor(RaceTimeOver);
}
void TApp_Config::SetLockTimeColor(const QColor& c) {
    LockTime = ColorToHtml(c);
}
void TApp_Config::SetLoopPassedColor(const QColor& c) {
    LoopPassed = ColorToHtml(c);
}
void TApp_Config::SetMediumTimeColor(const QColor& c) {
    MediumTime = ColorToHtml(c);
}
void TApp_Config::SetRaceTimeOverColor(const QColor& c) {
    RaceTimeOver = ColorToHtml(c);
}

// The value is truncated toward zero, e.g. 3.14 gives 31 and -0.05 gives 0. A NaN fails the lower
// comparison and returns the int minimum, and values beyond int range clamp to its ends.
int TApp_Config::Tenths(double x) {
    const double t = std::trunc(x * 10.0);
    if (!(t >= double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (t > double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(t);
}

// For example 1251 gives "windows-1251", while 850 and any code page not listed give "ISO-8859-1".
QString TApp_Config::EncodingForCodePage(int codePage) {
    switch (codePage) {
    case 850:
        return "ISO-8859-1";
    case 874:
        return "Windows-874";
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
        return QString("windows-%1").arg(codePage);
    default:
        return "ISO-8859-1";
    }
}

QString TApp_Config::GetEncoding() {
    // The derived name is stored in Encoding, so the next SaveToFile writes it and later locale
    // changes no longer affect it.
    if (Encoding.isEmpty())
        Encoding = EncodingForCodePage(TCore_System::GetLocaleInteger(TCore_System::kLocaleDefaultCodePage));
    return Encoding;
}

QString TApp_Config::GetLogoFileName() const {
    // The lock lets another thread read the name while the window thread may be replacing it.
    QMutexLocker lock(&FLogoMutex);
    return FLogoFileName;
}

bool TApp_Config::SetLogoFileName(const QString& fileName) {
    // An empty name is no logo; any other must stay in the logo folder.
    if (!fileName.isEmpty() && !IsNameInsideFolder(fileName))
        return false;
    QMutexLocker lock(&FLogoMutex);
    FLogoFileName = fileName;
    return true;
}

// A logo whose file, links resolved, lies outside its folder counts as missing.
qint64 TApp_Config::GetLogoFileSize() const {
    // The size is measured only for the logo name as resolved within the images folder.
    return FileSizeInsideFolder(TProgramFolder::File("Template/Layout/Images/"), GetLogoFileName());
}
