/*
 * Maps text ids to fixed short English texts, leaving their %d and %s placeholders for the caller.
 * Any other id yields "T" and the number, so 42 gives "T42".
 */
#include "InterruptedHeatTexts.h"

#include "Core_TextIds.h"

QString InterruptedHeatTexts(int id) {
    switch (id) {
    case TextId::kGroup:
        return "Group";
    case TextId::kInterruptedHeat:
        return "Interrupted heat";
    case TextId::kInterruptedHeatReported:
        return "reported %d in %s";
    case TextId::kInterruptedHeatNotReported:
        return "kept %d";
    case TextId::kUnreportedHeatReported:
        return "unreported %d in %s";
    case TextId::kUnreportedHeatNotReported:
        return "unreported kept %d";
    case TextId::kHeatWithoutPageReported:
        return "without page %d in %s";
    case TextId::kHeatWithoutPageNotReported:
        return "without page kept %d";
    default:
        return QStringLiteral("T%1").arg(id);
    }
}
