// Start-up on a desktop: Qt's own texts in Japanese once the translations are
// loaded, the notice when no Japanese font is installed, the program's icon.
#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include "support/ScriptedMessageBoxBackend.h"
#include "UiTestSupport.h"
#include "app/mdl_ErrorFunction.h"
#include "ui/DesktopSetup.h"
#include "ui/QtMessageBoxBackend.h"

using namespace ui_test;

namespace {

// Reads the texts of real Qt widgets to see that the loaded translations reach them. Before each
// Japanese-text test the fixture loads a translator for the running application; afterwards it
// takes it off again and deletes it, since the application object outlives the test. The font test
// hands family lists to the check and looks at the message boxes it raised, and the icon test
// renders the icon.
class JapaneseTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        translator_ = DesktopSetup::LoadJapaneseTranslations(*QCoreApplication::instance());
        ASSERT_NE(translator_, nullptr) << "Qt's Japanese translations (qt6-translations-l10n) are missing";
    }
    void TearDown() override {
        // A failed SetUp still runs TearDown, with no translator to remove.
        if (!translator_) return;
        QCoreApplication::removeTranslator(translator_);
        delete translator_;
    }

    // The box is configured through the backend but not shown. A button missing from it gives a
    // null string, so the comparison fails instead of crashing.
    static QString ButtonText(int style, QMessageBox::StandardButton button) {
        QMessageBox box;
        QtMessageBoxBackend::Configure(box, style, "text", "title");
        QAbstractButton* shown = box.button(button);
        return shown ? shown->text() : QString();
    }

    QTranslator* translator_ = nullptr;
};

TEST_F(JapaneseTextsTest, MessageBoxButtonsReadJapanese) {
    EXPECT_EQ(ButtonText(MsgStyle::OkCancel, QMessageBox::Cancel), QStringLiteral("キャンセル"));
    // A translated button may carry its shortcut after the word, as in はい(&Y), so just the start
    // is compared.
    EXPECT_TRUE(ButtonText(MsgStyle::YesNo, QMessageBox::Yes).startsWith(QStringLiteral("はい")))
        << ButtonText(MsgStyle::YesNo, QMessageBox::Yes).toStdString();
    EXPECT_TRUE(ButtonText(MsgStyle::YesNo, QMessageBox::No).startsWith(QStringLiteral("いいえ")))
        << ButtonText(MsgStyle::YesNo, QMessageBox::No).toStdString();
}

TEST_F(JapaneseTextsTest, FolderDialogReadsJapanese) {
    QFileDialog dialog(nullptr, QStringLiteral("フォルダの選択"));
    // A native dialog has no Qt child widgets; without this option findChildren would find no
    // buttons to read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    QStringList texts;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) texts << button->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("キャンセル"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Cancel"))) << texts.join(QLatin1Char('|')).toStdString();
}

TEST(JapaneseFontTest, NoticeOnlyWithoutAJapaneseFont) {
    ScriptedMessageBoxBackend boxes;
    EXPECT_FALSE(DesktopSetup::NoticeMissingJapaneseFont(DesktopSetup::InstalledFamilies()))
        << "the set-up installs a Japanese font";
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(DesktopSetup::HasJapaneseFont({QStringLiteral("IPAGothic")}));
    EXPECT_FALSE(DesktopSetup::HasJapaneseFont({QStringLiteral("No Such Family")}));

    EXPECT_TRUE(DesktopSetup::NoticeMissingJapaneseFont({QStringLiteral("No Such Family")}));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const std::string text = boxes.Boxes()[0].prompt;
    EXPECT_NE(text.find("fonts-ipafont-gothic"), std::string::npos);
    // Read as unsigned char: a plain char may be signed, and a byte such as 0xE3 would become -29
    // and pass.
    for (unsigned char c : text) EXPECT_LT(c, 0x80) << "readable without a Japanese font";
}

TEST(ApplicationIconTest, TheProgramsOwnSvgIconLoads) {
    const QIcon icon = DesktopSetup::ApplicationIcon();
    ASSERT_FALSE(icon.isNull()) << "the SVG image plug-in (libqt6svg6) is missing";
    EXPECT_FALSE(icon.pixmap(48, 48).isNull());
}

}  // namespace
