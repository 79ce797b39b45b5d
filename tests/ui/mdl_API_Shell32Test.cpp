/*
 * Exercises the shell error texts, the folder chooser and the opening of folders in the file
 * manager. Scripted backends take the place of the desktop and the message boxes and record what
 * reaches them, so each is created before the call it must catch. One chooser test leaves the
 * shell backend out and answers the real Qt dialog instead. Tables of cases drive the error codes
 * and the refusals.
 */
#include <QFileDialog>

#include "ScriptedShellBackend.h"
#include "UiTestSupport.h"
#include "app/mdl_ErrorFunction.h"
#include "shell/mdl_API_Shell32.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"

using namespace ui_test;

struct ShellErrorCase {
    long code;
    const char* text;  // nullptr: success, nothing shown
};

class ReportShellErrorTest : public ::testing::TestWithParam<ShellErrorCase> {};

TEST_P(ReportShellErrorTest, CodeGivesItsTextInAnUntitledOkBox) {
    const ShellErrorCase& c = GetParam();
    ScriptedMessageBoxBackend boxes;
    // True means the code counts as success; a failing code gives false and shows its text.
    EXPECT_EQ(ReportShellError(c.code), c.text == nullptr);
    if (c.text == nullptr) {
        EXPECT_TRUE(boxes.Boxes().empty());
        return;
    }
    // ASSERT, not EXPECT: the lines below index the first box, which must not happen on an empty
    // list.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].style, 0);
    EXPECT_EQ(boxes.Boxes()[0].title, "");
    EXPECT_EQ(boxes.Boxes()[0].prompt, c.text);
}

// The table pins the border between failure and success: 32 still has an error text, 33 shows
// nothing. Codes between the named ones (4, 12, 25), as well as 0, 1 and -1, share the unknown
// text.
INSTANTIATE_TEST_SUITE_P(
    Codes, ReportShellErrorTest,
    ::testing::Values(ShellErrorCase{42, nullptr}, ShellErrorCase{33, nullptr},
                      ShellErrorCase{2, "File not found"}, ShellErrorCase{3, "Path not found"},
                      ShellErrorCase{5, "Access denied"}, ShellErrorCase{8, "Out of memory"},
                      ShellErrorCase{11, "Invalid EXE file or error in EXE image"},
                      ShellErrorCase{26, "A sharing violation occurred"},
                      ShellErrorCase{27, "Incomplete or invalid file association"},
                      ShellErrorCase{28, "DDE Time out"}, ShellErrorCase{29, "DDE transaction failed"},
                      ShellErrorCase{30, "DDE busy"}, ShellErrorCase{31, "No association for file extension"},
                      ShellErrorCase{32, "DLL not found"}, ShellErrorCase{0, "Unknown error"},
                      ShellErrorCase{1, "Unknown error"}, ShellErrorCase{4, "Unknown error"},
                      ShellErrorCase{12, "Unknown error"}, ShellErrorCase{25, "Unknown error"},
                      ShellErrorCase{-1, "Unknown error"}),
    [](const ::testing::TestParamInfo<ShellErrorCase>& info) {
        // GoogleTest allows no minus sign in a test name, so -1 becomes "Minus1" while 42 stays
        // "42".
        return (info.param.code < 0 ? "Minus" + std::to_string(-info.param.code) : std::to_string(info.param.code));
    });

TEST(BrowseForFolderTest, GivesTheChosenFolderOrEmptyOnCancel) {
    ScriptedShellBackend shell;
    // One answer for each of the two calls below, in order; the empty string plays the cancel.
    shell.folders = {"/home/user/photos", ""};
    EXPECT_EQ(BrowseForFolder(nullptr), "/home/user/photos");
    EXPECT_EQ(BrowseForFolder(nullptr), "");
    // Comparing the whole list also proves that each call asked exactly once.
    EXPECT_EQ(shell.dialogTitles, (std::vector<std::string>{"フォルダの選択", "フォルダの選択"}));
}

// The real dialog, answered as a user would: pick a folder, or cancel.
TEST(BrowseForFolderTest, QtDialogShowsFoldersOnlyUnderItsTitle) {
    TempDir temp;
    const std::string folder = temp.MakeDir("選んだ フォルダ");
    QString title;
    bool foldersOnly = false;
    // The answer must be arranged before BrowseForFolder, which blocks in the modal dialog until
    // something closes it. The findings are copied out to locals because the dialog is checked
    // only after the call has returned.
    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        foldersOnly = dialog->fileMode() == QFileDialog::Directory;
        dialog->setDirectory(Q(folder));
        dialog->selectFile(Q(folder));
        // QFileDialog declares accept() protected, while QDialog has it public. The call through
        // the base still runs the file dialog's own override, as accept() is virtual.
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(BrowseForFolder(nullptr), folder);
    EXPECT_EQ(title, QString::fromUtf8("フォルダの選択"));
    EXPECT_TRUE(foldersOnly);
    AnswerNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(BrowseForFolder(nullptr), "");
}

TEST(OpenInExplorerTest, HandsAnExistingFolderToTheFileManager) {
    TempDir temp;
    ScriptedShellBackend shell;
    ScriptedMessageBoxBackend boxes;
    EXPECT_TRUE(OpenInExplorer(nullptr, temp.Path()));
    // Equality with a one-element list shows that the path arrives unchanged and only once.
    EXPECT_EQ(shell.opened, std::vector<std::string>{temp.Path()});
    EXPECT_TRUE(boxes.Boxes().empty());
}

// One refused path: an entry name below the temporary folder, whether the desktop would agree to
// open it, and the message expected. Nothing creates "missing", so that name stands for an absent
// path.
struct RefusalCase {
    const char* name;
    bool desktopAccepts;
    const char* expectedText;
};

class OpenInExplorerRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Refusals report the nearest shell code; a file is never handed over, so
// nothing but a folder can be started through the desktop.
TEST_P(OpenInExplorerRefusalTest, ReportsTheNearestShellError) {
    const RefusalCase& c = GetParam();
    TempDir temp;
    temp.WriteFile("program.sh", "#!/bin/sh\n");
    temp.MakeDir("folder");
    ScriptedShellBackend shell;
    // Only the "folder" case sets this to false. The other two leave the desktop willing, so their
    // refusal must come from OpenInExplorer itself.
    shell.acceptOpen = c.desktopAccepts;
    ScriptedMessageBoxBackend boxes;
    EXPECT_FALSE(OpenInExplorer(nullptr, temp / c.name));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, c.expectedText);
    // A real folder does get as far as the desktop, which declines it, so only the other cases
    // must leave the list empty.
    if (std::string(c.name) != "folder") {
        EXPECT_TRUE(shell.opened.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenInExplorerRefusalTest,
                         ::testing::Values(RefusalCase{"missing", true, "Path not found"},
                                           RefusalCase{"program.sh", true, "No association for file extension"},
                                           RefusalCase{"folder", false, "No association for file extension"}),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             // The index keeps the names unique, giving Accepting0, Accepting1 and
                             // Refusing2; the entry name would not do, as "program.sh" has a dot.
                             return std::string(info.param.desktopAccepts ? "Accepting" : "Refusing") +
                                    std::to_string(info.index);
                         });
