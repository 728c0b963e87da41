// Test entry: a Qt application object for the whole run (headless), then GoogleTest.
// Window tests provide a strong OrbiskMakeTestApplication that returns a QApplication.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

__attribute__((weak)) std::unique_ptr<QCoreApplication> OrbiskMakeTestApplication(int& argc, char** argv) {
    return std::make_unique<QCoreApplication>(argc, argv);
}

int main(int argc, char** argv) {
    // Headless unless told otherwise: the build lists the tests of window test
    // executables too, where no display may exist.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    auto app = OrbiskMakeTestApplication(argc, argv);
    return RUN_ALL_TESTS();
}
