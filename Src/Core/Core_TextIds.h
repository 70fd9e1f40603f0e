/*
 * Declares the program's text ids as constexpr int constants in namespace TextId, grouped under
 * section comments. Code passes them where a text id is expected, such as
 * TCore_SystemMessage::AddText. Within a group the values ascend, but a group draws from several
 * ranges, and the groups are not ordered by value.
 */
#pragma once
// Text ids of the language files, one named constant per id the program uses.
// Generated from tools/texts.tsv by tools/make_languages.py together with the four language
// files; a constant added here by hand is taken into the table at the next generation.

namespace TextId {

// MainMenu
constexpr int kMenuClassification = 1;
// Namespace-scope constexpr variables are const and so have internal linkage: each including file
// gets its own copy, and no definition in a source file is needed.
constexpr int kMenuRace = 2;
// Being constant expressions, these can serve as case labels; two constants of one value used in
// the same switch would then fail to compile as duplicate labels.
constexpr int kMenuMasterData = 3;
// The value is the key into the language files, so changing a number here makes every use show
// whatever text is stored under the new number.
constexpr int kMenuConfiguration = 4;
constexpr int kMenuTools = 5;
constexpr int kMenuPrint = 6;
constexpr int kMenuWindow = 7;
constexpr int kMenuHelp = 8;
// Ids 1 to 9 form a consecutive run; from 12 on the menu ids are sparse, up to 83.
constexpr int kMenuClose = 9;
constexpr int kMenuParticipants = 12;
constexpr int kMenuQualifyingHeats = 18;
constexpr int kMenuOnlineRace = 20;
constexpr int kMenuClubs = 23;
constexpr int kMenuPersons = 25;
constexpr int kMenuDatabase = 26;
constexpr int kMenuDecoder = 27;
constexpr int kMenuDecoderSettings = 28;
constexpr int kMenuInitDecoder = 29;
constexpr int kMenuLanguage = 30;
constexpr int kMenuTransponderLog = 33;
constexpr int kMenuLanguageEditor = 36;
constexpr int kMenuReleaseHistory = 39;
constexpr int kMenuAbout = 40;
constexpr int kMenuView = 42;
// The window commands take the six consecutive ids 46 to 51.
constexpr int kMenuWindowClose = 46;
constexpr int kMenuWindowCascade = 47;
constexpr int kMenuWindowTileHorizontal = 48;
constexpr int kMenuWindowTileVertical = 49;
constexpr int kMenuWindowMinimizeAll = 50;
constexpr int kMenuWindowArrange = 51;
constexpr int kMenuOptions = 52;
constexpr int kMenuEvents = 55;
constexpr int kMenuHelpTopics = 59;
constexpr int kMenuFile = 60;
constexpr int kPrintPanelHeader = 64;
constexpr int kActionPrint = 66;
constexpr int kActionPrintPreview = 67;
// The print-group ids 68 to 71 are consecutive, directly after the print and preview ids 66 and
// 67.
constexpr int kActionPrintGroup = 68;
constexpr int kActionPrintGroupFrequency = 69;
constexpr int kActionPrintGroupConflicts = 70;
constexpr int kActionPrintGroupCountry = 71;
constexpr int kActionRemovePilot = 74;
constexpr int kMenuTemplates = 80;
constexpr int kMenuReportEditor = 81;
constexpr int kMenuStyleSheetEditor = 82;
constexpr int kMenuTemplateEditor = 83;

// Buttons
constexpr int kButtonOk = 101;
// Ids 101 to 110 are consecutive; the last three buttons jump to 115, 116 and 203.
constexpr int kButtonCancel = 102;
constexpr int kButtonHelp = 103;
constexpr int kButtonYes = 104;
constexpr int kButtonNo = 105;
constexpr int kButtonAbort = 106;
constexpr int kButtonClose = 107;
constexpr int kButtonIgnore = 108;
constexpr int kButtonRetry = 109;
constexpr int kButtonAll = 110;
constexpr int kButtonSave = 115;
constexpr int kButtonRemove = 116;
constexpr int kButtonAddPerson = 203;

// Languages
constexpr int kLanguageGerman = 1703;
// The four language names take 1703 to 1706 in a row, so the n-th name counting from German is
// 1702 + n, with French at 1706.
constexpr int kLanguageEnglish = 1704;
constexpr int kLanguageItalian = 1705;
constexpr int kLanguageFrench = 1706;
// The language-file ids sit in a much higher range, next to kConfigSaveFailed at 30700.
constexpr int kLanguageFileInUse = 30701;
constexpr int kLanguageFileInvalid = 30702;

// MessageBox
constexpr int kMessageTitleInformation = 25088;
// Four consecutive ids, 25088 to 25091, one per message-box title.
constexpr int kMessageTitleConfirmation = 25089;
constexpr int kMessageTitleWarning = 25090;
constexpr int kMessageTitleError = 25091;

// Configuration
constexpr int kConfigTables = 1002;
constexpr int kConfigFontName = 1003;
constexpr int kConfigFontSize = 1005;
constexpr int kConfigFontStyle = 1006;
constexpr int kConfigFontColor = 1007;
constexpr int kConfigPixel = 1011;
constexpr int kConfigFonts = 1013;
constexpr int kConfigTableColor1 = 1016;
constexpr int kConfigTableColor2 = 1017;
constexpr int kConfigActivePrinters = 1020;
// Distinct from kInterfaceCom (3007) and kInterfaceUsb (3008) under DecoderSettings: the names are
// similar but the ids are separate, so each names its own text.
constexpr int kConfigInterfaceCom = 1026;
constexpr int kConfigInterfaceUsb = 1027;
constexpr int kConfigComPort = 1030;
constexpr int kConfigBaudRate = 1031;
constexpr int kConfigDataBits = 1032;
constexpr int kConfigStopBits = 1033;
constexpr int kConfigParityBit = 1034;
constexpr int kConfigServerAddress = 1062;
constexpr int kConfigServerPort = 1063;
constexpr int kConfigServerConnections = 1064;
constexpr int kConfigInfo = 1066;
// The race colours are the run 1072 to 1076.
constexpr int kConfigColorLoopPassed = 1072;
constexpr int kConfigColorLockTime = 1073;
constexpr int kConfigColorMediumTime = 1074;
constexpr int kConfigColorRaceOver = 1075;
constexpr int kConfigColor = 1076;
constexpr int kConfigServerHeader = 1138;
constexpr int kConfigServerNetwork = 1139;
constexpr int kConfigVoiceActivated = 1140;
constexpr int kConfigRaceSettings = 1141;
constexpr int kConfigMinLapTime = 1142;
constexpr int kConfigReportSettings = 1152;
constexpr int kConfigReportCols = 1153;
constexpr int kConfigReportRows = 1154;
constexpr int kConfigDecoderHeader = 1158;
constexpr int kConfigInterfaceHeader = 1159;
constexpr int kConfigInterfaceSettings = 1160;
constexpr int kConfigDecoderActivated = 1161;
constexpr int kConfigInterfaceTcpIp = 1162;
constexpr int kConfigDecoderAddress = 1163;
constexpr int kConfigDecoderPort = 1164;
// 1165 to 1174 continue without a gap.
constexpr int kConfigMessagesHeader = 1165;
constexpr int kConfigShowSystemMessage = 1166;
constexpr int kConfigIgnoreWrongCrc = 1167;
constexpr int kConfigMaxIdleTime = 1168;
constexpr int kConfigRaceOptions = 1169;
constexpr int kConfigDoReset = 1170;
constexpr int kConfigAutoStart = 1171;
constexpr int kConfigEncoding = 1172;
constexpr int kConfigHidePrintDialog = 1173;
constexpr int kConfigPublisherActivated = 1174;
constexpr int kConfigCaption = 16384;
// The node ids are sparse within 16487 to 16535; 16492 in between is the decoder page, not a node.
constexpr int kConfigNodeProgram = 16487;
constexpr int kConfigNodeFonts = 16488;
constexpr int kConfigNodePrinters = 16489;
constexpr int kConfigNodeDecoders = 16490;
constexpr int kConfigDecoderPage = 16492;
constexpr int kConfigNodeInterfaces = 16494;
constexpr int kConfigNodeRaceColors = 16501;
constexpr int kConfigNodeVoice = 16510;
constexpr int kConfigNodeRace = 16511;
constexpr int kConfigNodeReports = 16517;
constexpr int kConfigNodePublisher = 16535;
constexpr int kConfigSaveFailed = 30700;

// Decoders
constexpr int kDecoderNameGiroZ = 1202;
// 11016 to 11020 are consecutive, and the run resumes at 11031 to 11035.
constexpr int kDecoderNoActive = 11016;
constexpr int kDecoderSerialOpenFailed = 11017;
constexpr int kDecoderDisconnectFailed = 11018;
constexpr int kDecoderTimeNotAfterBase = 11019;
constexpr int kDecoderNegativeTimeBase = 11020;
constexpr int kDecoderUsbOpenFailed = 11031;
constexpr int kDecoderTcpOpenFailed = 11032;
constexpr int kDecoderInitFailed = 11033;
constexpr int kDecoderStatusCrcError = 11034;
constexpr int kDecoderPassingCrcError = 11035;
// kDecoderNameGiroZ stands apart at 1202, while the other decoder names run consecutively from
// 16529 to 16534.
constexpr int kDecoderNameAmb20 = 16529;
constexpr int kDecoderNameAmbRc = 16530;
constexpr int kDecoderNameAmbRc3 = 16531;
constexpr int kDecoderNameRobiLap = 16532;
constexpr int kDecoderNameAmbRc4 = 16533;
constexpr int kDecoderNameKyoshoIcTag = 16534;
constexpr int kDecoderBadRecord = 21020;
constexpr int kDecoderStatusTimeout = 21022;
constexpr int kDecoderOffline = 21028;
constexpr int kDecoderReportedError = 21033;
constexpr int kDecoderClockWentBack = 30200;
constexpr int kDecoderTakesNoData = 30201;
constexpr int kDecoderRecordsDropped = 32020;
constexpr int kDecoderBadTimeIgnored = 33000;
constexpr int kDecoderClockNotReset = 33001;

// Interfaces
constexpr int kPublisherLogoTooLarge = 21016;
constexpr int kPublisherLogoMissing = 21017;
// Two pairs: 21016 and 21017, then 33060 and 33061.
constexpr int kPeerListenFailed = 33060;
constexpr int kPeerNotListening = 33061;

// RaceWindow
constexpr int kActionEditTransponder = 2645;
// The heat actions 2645 to 2655 are consecutive; kColumnProgress follows at 2661.
constexpr int kActionEditFrequency = 2646;
constexpr int kActionResultCorrection = 2647;
constexpr int kActionShowLaps = 2648;
constexpr int kActionConfirmHeat = 2649;
constexpr int kActionRestoreHeat = 2650;
constexpr int kActionSetStartedFlag = 2651;
constexpr int kActionSetWetHeat = 2652;
constexpr int kActionSetDryHeat = 2653;
constexpr int kActionCancelHeat = 2654;
constexpr int kActionCountHeat = 2655;
constexpr int kColumnProgress = 2661;
// The table columns from 12295 to 12303 interleave with the person labels 12290 to 12297.
constexpr int kColumnCountry = 12295;
constexpr int kColumnClub = 12298;
constexpr int kColumnFullName = 12299;
constexpr int kColumnId = 12300;
constexpr int kColumnDriver = 12302;
constexpr int kColumnTransponder = 12303;
constexpr int kButtonRaceDone = 12329;
constexpr int kButtonStartRace = 12330;
// 13 consecutive column ids from 12331 to 12343; kRaceHeader continues the run at 12344.
constexpr int kColumnNumber = 12331;
constexpr int kColumnCarNumber = 12332;
constexpr int kColumnDriverName = 12333;
constexpr int kColumnInfo = 12334;
constexpr int kColumnTrend = 12335;
constexpr int kColumnBestN = 12336;
constexpr int kColumnLaps = 12337;
constexpr int kColumnLapTime = 12338;
constexpr int kColumnTotalTime = 12339;
constexpr int kColumnBestTime = 12340;
constexpr int kColumnMeanTime = 12341;
constexpr int kColumnForecast = 12342;
constexpr int kColumnParticipantNumber = 12343;
constexpr int kRaceHeader = 12344;
constexpr int kCurrentTime = 12347;
constexpr int kReportNotWritten = 12350;
constexpr int kRaceWindowCaption = 16453;
constexpr int kAbandonRunningHeat = 30000;
constexpr int kCorrectedResultNotStored = 30001;

// TransponderLog
constexpr int kColumnTransponderType = 3902;
// 3906 to 3908 are consecutive, with 3902 before them.
constexpr int kColumnBattery = 3906;
constexpr int kColumnHits = 3907;
constexpr int kColumnPassingTime = 3908;
constexpr int kTransponderPersonal = 12366;
constexpr int kColumnIndex = 12408;
constexpr int kTransponderLogCaption = 16475;

// DriverDialogs
constexpr int kLabelFrequency1 = 1601;
// Frequency n from 1 to 4 is 1600 + n, for example kLabelFrequency3 = 1603; kLabelChannel takes
// 1605.
constexpr int kLabelFrequency2 = 1602;
constexpr int kLabelFrequency3 = 1603;
constexpr int kLabelFrequency4 = 1604;
constexpr int kLabelChannel = 1605;
constexpr int kLabelMegahertz = 1609;
constexpr int kLabelTransponder1 = 4002;
// The four field ids 4301 to 4304 are consecutive; kLabelFrequency (268) under Persons is a
// separate id from kLabelFrequency1 to 4.
constexpr int kFieldTransponder = 4301;
constexpr int kFieldClub = 4302;
constexpr int kFieldCountry = 4303;
constexpr int kFieldParticipantNumber = 4304;
constexpr int kFrequencyCaption = 16411;
constexpr int kTransponderCaption = 16471;
constexpr int kFieldSelectionCaption = 16477;
constexpr int kAssignUserCaption = 16498;

// LapView
constexpr int kLapsOf = 2701;
constexpr int kColumnLapKey = 2702;
// The lap-view columns run from 2702 to 2711; kButtonUpdate skips to 2713.
constexpr int kColumnLapAbsTime = 2703;
constexpr int kColumnLapTimeSingle = 2704;
constexpr int kColumnTrack = 2705;
constexpr int kColumnClassify = 2706;
constexpr int kColumnValid = 2707;
constexpr int kColumnCounting = 2708;
constexpr int kColumnHit = 2709;
constexpr int kColumnStrength = 2710;
constexpr int kColumnLoop = 2711;
constexpr int kButtonUpdate = 2713;
constexpr int kLapListCaption = 16413;
constexpr int kTrackWet = 16415;
constexpr int kTrackDry = 16416;

// ResultCorrection
constexpr int kCorrectionHeader = 2803;
// Each original value's id is its corrected counterpart's plus 5: laps 2804 and 2809, end time
// 2805 and 2810, best time 2806 and 2811, best-N 2807 and 2812, panel 2808 and 2813.
constexpr int kCorrectedLaps = 2804;
constexpr int kCorrectedEndTime = 2805;
constexpr int kCorrectedBestTime = 2806;
constexpr int kCorrectedBestNTime = 2807;
constexpr int kCorrectedPanel = 2808;
constexpr int kOriginalLaps = 2809;
constexpr int kOriginalEndTime = 2810;
constexpr int kOriginalBestTime = 2811;
constexpr int kOriginalBestNTime = 2812;
constexpr int kOriginalPanel = 2813;
// 2814 to 2817 are consecutive, and 2819 to 2822 follow after 2818 is skipped.
constexpr int kPenaltiesPanel = 2814;
constexpr int kButtonRestore = 2815;
constexpr int kButtonPenalty = 2816;
constexpr int kButtonDisqualifyHeat = 2817;
constexpr int kJuryLabel = 2819;
constexpr int kJuryPanel = 2820;
constexpr int kButtonStopAndGo = 2821;
constexpr int kCorrectionsText = 2822;
constexpr int kResultCorrectionCaption = 16463;

// Reports
constexpr int kReportClass = 12320;
constexpr int kGroup = 12321;
constexpr int kReportHeat = 12362;
constexpr int kReportFinal = 12374;
constexpr int kReportPracticeRanking = 12376;
constexpr int kReportFinalRanking = 12378;
constexpr int kReportHeatTime = 12380;
constexpr int kReportTopTen = 12387;
constexpr int kReportConditionDry = 12395;
constexpr int kReportConditionWet = 12396;
// Dry and wet come in adjacent pairs with dry first: conditions 12395 and 12396, ratings 12398 and
// 12399.
constexpr int kRatingDry = 12398;
constexpr int kRatingWet = 12399;
constexpr int kStartModeCommon = 12400;
constexpr int kStartModeIndividual = 12401;
constexpr int kReportHost = 12412;
constexpr int kReportDate = 12413;
constexpr int kEventDateRange = 12414;
constexpr int kReportTrack = 12415;
constexpr int kReportHeatStart = 12418;
constexpr int kReportNotes = 12426;
// The five race states take 12431 to 12435 in a row.
constexpr int kRaceStateNoHeat = 12431;
constexpr int kRaceStatePrepared = 12432;
constexpr int kRaceStateRunning = 12433;
constexpr int kRaceStatePaused = 12434;
constexpr int kRaceStateTimeOver = 12435;
constexpr int kReportHeats = 12438;
// The interrupted, unreported and page-less heat ids continue without a gap from 33040 to 33048.
constexpr int kInterruptedHeat = 33040;
constexpr int kInterruptedHeatReported = 33041;
constexpr int kInterruptedHeatNotReported = 33042;
constexpr int kInterruptedHeatRowsKept = 33043;
constexpr int kInterruptedHeatsUnread = 33044;
constexpr int kUnreportedHeatReported = 33045;
constexpr int kUnreportedHeatNotReported = 33046;
constexpr int kHeatWithoutPageReported = 33047;
constexpr int kHeatWithoutPageNotReported = 33048;

// Templates
constexpr int kTemplateEditorCaption = 4800;
constexpr int kTemplateTree = 4801;
constexpr int kTemplateData = 4802;
constexpr int kTemplateVisible = 4803;
constexpr int kTemplateWidthMode = 4804;
constexpr int kTemplateWidth = 4805;
constexpr int kTemplateAlignment = 4806;
constexpr int kTemplateColumnName = 4807;
// Width modes take 4808 to 4810 and alignments 4811 to 4813, each in the order their names list.
constexpr int kWidthModeAuto = 4808;
constexpr int kWidthModePixels = 4809;
constexpr int kWidthModePercent = 4810;
constexpr int kAlignLeft = 4811;
constexpr int kAlignCenter = 4812;
constexpr int kAlignRight = 4813;
// The 18 report-column ids run from 4830 to 4847 without a gap, so column i counting from 0 is
// 4830 + i.
constexpr int kReportColumnPos = 4830;
constexpr int kReportColumnNumber = 4831;
constexpr int kReportColumnName = 4832;
constexpr int kReportColumnLicence = 4833;
constexpr int kReportColumnLicenceAddOn = 4834;
constexpr int kReportColumnLicenceCountry = 4835;
constexpr int kReportColumnLicenser = 4836;
constexpr int kReportColumnLaps = 4837;
constexpr int kReportColumnTotalTime = 4838;
constexpr int kReportColumnBestTime = 4839;
constexpr int kReportColumnBestN = 4840;
constexpr int kReportColumnMeanTime = 4841;
constexpr int kReportColumnCorrection = 4842;
constexpr int kReportColumnPoints = 4843;
constexpr int kReportColumnHeats = 4844;
constexpr int kReportColumnFinal = 4845;
constexpr int kReportColumnSponsor = 4846;
constexpr int kReportColumnCondition = 4847;
// The four template ids 4850 to 4853 follow after a skip.
constexpr int kTemplateHeatResults = 4850;
constexpr int kTemplateFinalPoints = 4851;
constexpr int kTemplateFinalNoPoints = 4852;
constexpr int kTemplatePracticeBestN = 4853;
constexpr int kTemplateRoot = 12429;
// kTemplateNotSaved at 30932 follows the style-sheet ids 30930 and 30931.
constexpr int kTemplateNotSaved = 30932;

// StyleSheets
constexpr int kStyleSheetEditorCaption = 4900;
constexpr int kStyleSheetTree = 4901;
constexpr int kStyleSheetData = 4902;
// The eleven style properties run from 4903 to 4913 without a gap, followed by the two font
// weights 4914 and 4915.
constexpr int kStyleFontColor = 4903;
constexpr int kStyleFontStyle = 4904;
constexpr int kStyleFontSize = 4905;
constexpr int kStyleFontFamily = 4906;
constexpr int kStyleBorderTop = 4907;
constexpr int kStyleBorderBottom = 4908;
constexpr int kStyleBorderLeft = 4909;
constexpr int kStyleBorderRight = 4910;
constexpr int kStyleBackgroundColor = 4911;
constexpr int kStyleTextIndent = 4912;
constexpr int kStyleLineHeight = 4913;
constexpr int kFontWeightNormal = 4914;
constexpr int kFontWeightBold = 4915;
// The eight style-class ids run from 4920 to 4927.
constexpr int kStyleClassTableData = 4920;
constexpr int kStyleClassTableHeader = 4921;
constexpr int kStyleClassTableBorder = 4922;
constexpr int kStyleClassTableData3 = 4923;
constexpr int kStyleClassRow1 = 4924;
constexpr int kStyleClassRow2 = 4925;
constexpr int kStyleClassReportHeader = 4926;
constexpr int kStyleClassFooter = 4927;
constexpr int kStyleClassNotSaved = 30930;
constexpr int kStyleSheetNotWritten = 30931;

// ReportEditor
constexpr int kReportEditorCaption = 5000;
constexpr int kReportTree = 5001;
constexpr int kImageData = 5002;
constexpr int kImageHeight = 5003;
constexpr int kImageWidth = 5004;
constexpr int kFileSize = 5005;
// The margins take 5006 to 5009 in the order top, bottom, left, right, as named.
constexpr int kMarginTop = 5006;
constexpr int kMarginBottom = 5007;
constexpr int kMarginLeft = 5008;
constexpr int kMarginRight = 5009;
constexpr int kUnitPixel = 5010;
constexpr int kUnitBytes = 5011;
constexpr int kLandscape = 5012;
constexpr int kPortrait = 5013;
constexpr int kFieldAlignment = 5014;
constexpr int kFieldWidth = 5015;
constexpr int kFieldName = 5016;
constexpr int kFieldValue = 5017;
constexpr int kFieldColumnName = 5018;
constexpr int kFieldColumnValue = 5019;
constexpr int kFieldColumnWidth = 5020;
constexpr int kFieldColumnAlignment = 5021;
// The field alignments 5022 to 5024 parallel the template alignments 4811 to 4813 but are separate
// ids.
constexpr int kFieldAlignLeft = 5022;
constexpr int kFieldAlignCenter = 5023;
constexpr int kFieldAlignRight = 5024;
// The five node ids 5050 to 5054 follow after a skip.
constexpr int kNodeMargins = 5050;
constexpr int kNodeLogo = 5051;
constexpr int kNodeHeader = 5052;
constexpr int kNodeFooter = 5053;
constexpr int kNodeOrientation = 5054;
// 30900 to 30905 are consecutive.
constexpr int kReportEditorLoadLogo = 30900;
constexpr int kReportEditorAddField = 30901;
constexpr int kReportEditorDeleteField = 30902;
constexpr int kReportEditorLogoNotCopied = 30903;
constexpr int kReportEditorConfigNotSaved = 30904;
constexpr int kReportEditorFooterNotSaved = 30905;

// Fonts
constexpr int kFontListCaption = 6000;

// Printing
constexpr int kButtonPrintPreview = 2303;
constexpr int kLabelPrinters = 2304;
constexpr int kLabelCopies = 2305;
constexpr int kLapListNotPrinted = 2306;
constexpr int kButtonPrintNow = 2401;
constexpr int kButtonPrevPage = 2402;
constexpr int kButtonNextPage = 2403;
// The step ids go up in twos: 4500, 4502 and 4504.
constexpr int kStepSaveResult = 4500;
constexpr int kStepBuildHeatReport = 4502;
constexpr int kStepFinalize = 4504;
// The preview and print-wizard ids run from 16440 to 16443.
constexpr int kPrintPreviewCaption = 16440;
constexpr int kPreviewPage = 16441;
constexpr int kPreviewPageOf = 16442;
constexpr int kPrintWizardCaption = 16443;
// The print-result ids run from 30100 to 30105; kInstanceLockFailed under Startup continues the
// run at 30106.
constexpr int kPrintPageNumber = 30100;
constexpr int kPrintNoPrinter = 30101;
constexpr int kPrintFailedOn = 30102;
constexpr int kPrintCancelled = 30103;
constexpr int kSaveAsFailed = 30104;
constexpr int kPrintReportUnreadable = 30105;

// Persons
constexpr int kTabPerson = 260;
// The three tab ids 260 to 262 are followed without a gap by the labels 263 to 269.
constexpr int kTabTransponder = 261;
constexpr int kTabChipCard = 262;
constexpr int kLabelIssueDate = 263;
constexpr int kLabelValidity = 264;
constexpr int kLabelExhibitor = 265;
constexpr int kLabelDsm = 266;
constexpr int kLabelBirthday = 267;
constexpr int kLabelFrequency = 268;
constexpr int kLabelFrequencyUnit = 269;
constexpr int kLabelFirstName = 12290;
constexpr int kLabelLastName = 12291;
constexpr int kLabelAddress = 12292;
constexpr int kLabelPostcodePlace = 12293;
constexpr int kLabelPhone = 12296;
constexpr int kLabelEmail = 12297;
constexpr int kPersonsRoot = 12364;
constexpr int kUserAdministrationCaption = 16472;
constexpr int kConfirmRemovePerson = 16473;
// The person and transponder results fall into three runs of three: 30800 to 30802, 32120 to 32122
// and 33080 to 33082.
constexpr int kPersonRemoveWhileRacing = 30800;
constexpr int kPersonNotSaved = 30801;
constexpr int kPersonNotRemoved = 30802;
constexpr int kPersonSaveWithoutPerson = 32120;
constexpr int kPersonWithoutName = 32121;
constexpr int kTransponderTaken = 32122;
constexpr int kTransponderTooLong = 33080;
constexpr int kTransponderTakenByDriver = 33081;
constexpr int kTransponderNotStored = 33082;

// Participants
constexpr int kPanelPersons = 2202;
constexpr int kPanelAvailablePersons = 2204;
constexpr int kPanelParticipants = 2213;
// The four hints run from 2215 to 2218.
constexpr int kHintAddOne = 2215;
constexpr int kHintRemoveOne = 2216;
constexpr int kHintAddAll = 2217;
constexpr int kHintRemoveAll = 2218;
constexpr int kParticipantsCaption = 16439;

// EventData
constexpr int kLabelHostName = 3702;
constexpr int kLabelTrackName = 3703;
constexpr int kEventDataCaption = 16480;
constexpr int kEventDataNotSaved = 30803;
constexpr int kTextNotInCodePage = 32123;

// LanguageSelection
constexpr int kLanguageNameCaption = 4400;
constexpr int kLabelLanguageName = 4401;
constexpr int kLabelLanguageFile = 4402;
constexpr int kLanguageSelectionCaption = 16412;
constexpr int kConfirmRemoveLanguage = 16485;

// LanguageEditor
constexpr int kButtonReload = 4201;
// The editor columns 4202 to 4206 follow the reload button at 4201; the progress ids run from 4250
// to 4252.
constexpr int kColumnTextId = 4202;
constexpr int kColumnText = 4203;
constexpr int kColumnDefaultText = 4204;
constexpr int kLabelDefaultLanguage = 4205;
constexpr int kColumnSection = 4206;
constexpr int kLanguageProgressCaption = 4250;
constexpr int kLabelTextProgress = 4251;
constexpr int kLabelSectionProgress = 4252;
constexpr int kLanguageEditorCaption = 16476;
// 30960 to 30962 are consecutive, and the text count at 32124 extends the run 32120 to 32123.
constexpr int kLanguageEditorSaveChanges = 30960;
constexpr int kLanguageFileNotSaved = 30961;
constexpr int kLanguageFileNotRead = 30962;
constexpr int kLanguageEditorTextCount = 32124;

// DecoderSettings
constexpr int kDecoderType = 3003;
constexpr int kDecoderTypeAmb20 = 3004;
// 3003 to 3016 run without a gap.
constexpr int kDecoderTypeAmbRc = 3005;
constexpr int kInterfaceType = 3006;
constexpr int kInterfaceCom = 3007;
constexpr int kInterfaceUsb = 3008;
constexpr int kLabelComPort = 3009;
constexpr int kLabelBaudRate = 3010;
constexpr int kLabelDataBits = 3011;
constexpr int kLabelStopBits = 3012;
constexpr int kLabelParity = 3013;
constexpr int kLabelSoftwareFlow = 3014;
constexpr int kLabelHardwareFlow = 3015;
constexpr int kSerialSettings = 3016;
constexpr int kDecoderSettingsCaption = 16459;

// Commands
constexpr int kConfirmClearTempTransponders = 16462;
// 30804 and 30805 follow 30803 under EventData, which in turn follows the person results 30800 to
// 30802.
constexpr int kTempTransponderClearFailed = 30804;
constexpr int kClubTxNotSaved = 30805;

// Help
constexpr int kHelpCaption = 16499;
// Help topic n from 1 to 10 is 20479 + n, for example kHelpTopic7 = 20486.
constexpr int kHelpTopic1 = 20480;
constexpr int kHelpTopic2 = 20481;
constexpr int kHelpTopic3 = 20482;
constexpr int kHelpTopic4 = 20483;
constexpr int kHelpTopic5 = 20484;
constexpr int kHelpTopic6 = 20485;
constexpr int kHelpTopic7 = 20486;
constexpr int kHelpTopic8 = 20487;
constexpr int kHelpTopic9 = 20488;
constexpr int kHelpTopic10 = 20489;
// The named topics 31301 to 31309 follow 31300 without a gap.
constexpr int kHelpPageMissing = 31300;
constexpr int kHelpTopicCorrections = 31301;
constexpr int kHelpTopicPeers = 31302;
constexpr int kHelpTopicRobiLap = 31303;
constexpr int kHelpTopicAmb20 = 31304;
constexpr int kHelpTopicAmbRC = 31305;
constexpr int kHelpTopicAmbBinary = 31306;
constexpr int kHelpTopicGiroZ = 31307;
constexpr int kHelpTopicKyosho = 31308;
constexpr int kHelpTopicFiles = 31309;

// About
constexpr int kAboutCaption = 4101;

// Startup
constexpr int kInstanceLockFailed = 30106;

// Update
constexpr int kDatabaseUpdateFailed = 30600;
// The update failures run from 30600 to 30602, with the title at 30603; the unreadable-file id
// sits apart at 32160.
constexpr int kIniFileUpdateFailed = 30601;
constexpr int kLanguageUpdateFailed = 30602;
constexpr int kUpdateTitle = 30603;
constexpr int kLanguageUpdateFileUnreadable = 32160;

} // namespace TextId
