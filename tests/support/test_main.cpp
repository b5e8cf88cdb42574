/*
 * Runs the tests under a QApplication, offscreen by default; the platform variable must be set
 * before its construction.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "components/text_forms.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::InstallFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
