// Test entry for logic tests: a core application for event loops, no display.
#include "HangReport.h"
#include "TestFonts.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    UseTestFonts();
    ReportStacksIfHung();
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
