// The one QApplication of the UI test program, created before the first
// test and kept to the end. Test files only include UiTestSupport.h.
#include <memory>

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class QtTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_ui";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
    }
    void TearDown() override {
        QApplication::closeAllWindows();
        app_.reset();
    }

private:
    std::unique_ptr<QApplication> app_;
};

const auto* const g_registered = ::testing::AddGlobalTestEnvironment(new QtTestEnvironment);

}  // namespace
