// The removal preview driven through its named controls.
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/Frm_RemovalPreview.h"

using namespace ui_test;

namespace {

// Shared sample entries. Their order matters, since the rows are expected in the order given,
// files before folders.
const std::vector<std::string> Files = {"/dst/old.txt", "/dst/sub/gone.dat"};
const std::vector<std::string> Folders = {"/dst/olddir"};

// Reads the rows from the model, so those scrolled out of view are included.
QStringList Rows(QListView* list) {
    QStringList rows;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) rows << model->index(row, 0).data().toString();
    return rows;
}

// Opens the window through Confirm, lets `act` answer it and returns Confirm's result.
bool ConfirmWith(const std::function<void(QWidget*)>& act, const std::vector<std::string>& files = Files,
                 const std::vector<std::string>& folders = Folders) {
    // Shows that the window really opened. Without it, a Confirm that returned false straight away
    // would satisfy the cases expecting false.
    bool seen = false;
    // Has to be set up before Confirm, which hands back its result only after the window has been
    // answered.
    AnswerNextModal([&](QWidget* dialog) {
        seen = true;
        act(dialog);
    });
    const bool result = Frm_RemovalPreview::Confirm(nullptr, "/dst", files, folders);
    EXPECT_TRUE(seen) << "the window did not open";
    return result;
}

}  // namespace

TEST(Frm_RemovalPreviewTest, NamesTheDestinationCountsAndListsEveryEntry) {
    Frm_RemovalPreview dialog(nullptr, "/dst", Files, Folders);
    ShowAndWait(&dialog);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("削除の確認"));
    EXPECT_EQ(Find<QLabel>(&dialog, "Lbl_Destination")->text(), QString::fromUtf8("ｺﾋﾟｰ先[/dst]"));
    EXPECT_EQ(Find<QLabel>(&dialog, "Lbl_Count")->text(), QString::fromUtf8("ﾌｧｲﾙ 2 個とﾌｫﾙﾀﾞ 1 個を完全に削除します。"));
    EXPECT_EQ(Rows(Find<QListView>(&dialog, "Lst_Removal")),
              (QStringList{"Remove : /dst/old.txt", "Remove : /dst/sub/gone.dat", "RemDir : /dst/olddir"}));
    EXPECT_EQ(Find<QPushButton>(&dialog, "Cmd_OK")->text(), QStringLiteral("OK"));
    // With Cancel as the default button, Enter pressed away from OK declines the removal.
    EXPECT_TRUE(Find<QPushButton>(&dialog, "Cmd_Cancel")->isDefault());
    EXPECT_FALSE(Find<QPushButton>(&dialog, "Cmd_OK")->isDefault());
}

// The copies a run writes over, keeping nothing of them, come last and
// are counted on a line of their own, shown only when there are any.
TEST(Frm_RemovalPreviewTest, ListsTheReplacedFilesAfterTheRemovals) {
    // No folders this time, but one kept path and two replaced files; their rows follow the
    // removals in that order.
    Frm_RemovalPreview dialog(nullptr, "/dst", Files, {}, {"/dst/mnt"}, {"/dst/a.txt", "/dst/sub/b.txt"});
    ShowAndWait(&dialog);
    EXPECT_EQ(Rows(Find<QListView>(&dialog, "Lst_Removal")),
              (QStringList{"Remove : /dst/old.txt", "Remove : /dst/sub/gone.dat", "Keep : /dst/mnt",
                           "Replace : /dst/a.txt", "Replace : /dst/sub/b.txt"}));
    auto* replaced = Find<QLabel>(&dialog, "Lbl_Replaced");
    EXPECT_TRUE(replaced->isVisible());
    EXPECT_EQ(replaced->text(), QString::fromUtf8("ﾌｧｲﾙ 2 個を上書きします。上書きされるﾌｧｲﾙはごみ箱に残りません。"));

    Frm_RemovalPreview without(nullptr, "/dst", Files, Folders);
    // A child of an unshown window reports itself as not visible in any case, so the window must
    // be shown for the next check to mean something.
    ShowAndWait(&without);
    EXPECT_FALSE(Find<QLabel>(&without, "Lbl_Replaced")->isVisible());
}

// Each way of closing the window, and the answer Confirm gives for it.
struct AnswerCase {
    const char* name;
    std::function<void(QWidget*)> act;
    bool expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct. It must stay in the same namespace as AnswerCase.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// A key pressed while the named control has the focus.
std::function<void(QWidget*)> KeyOn(const char* control, Qt::Key key) {
    // The lambda keeps only the pointer and runs later, so `control` must outlive it; the string
    // literals used below do.
    return [control, key](QWidget* dialog) {
        QWidget* target = Find<QWidget>(dialog, control);
        Focus(target);
        KeyPress(target, key);
    };
}

class Frm_RemovalPreviewAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Frm_RemovalPreviewAnswerTest, OnlyOkConfirms) { EXPECT_EQ(ConfirmWith(GetParam().act), GetParam().expected); }

// Enter is tried in two places because its meaning depends on the focus: in the list it falls to
// the default Cancel, on OK it confirms. Escape declines in both.
INSTANTIATE_TEST_SUITE_P(
    Cases, Frm_RemovalPreviewAnswerTest,
    ::testing::Values(
        AnswerCase{"OkButton", [](QWidget* d) { Click(Find<QPushButton>(d, "Cmd_OK")); }, true},
        AnswerCase{"CancelButton", [](QWidget* d) { Click(Find<QPushButton>(d, "Cmd_Cancel")); }, false},
        AnswerCase{"EnterInTheList", KeyOn("Lst_Removal", Qt::Key_Return), false},
        AnswerCase{"EscapeInTheList", KeyOn("Lst_Removal", Qt::Key_Escape), false},
        AnswerCase{"EnterOnOk", KeyOn("Cmd_OK", Qt::Key_Return), true},
        AnswerCase{"EscapeOnOk", KeyOn("Cmd_OK", Qt::Key_Escape), false},
        AnswerCase{"CloseBox", [](QWidget* d) { d->close(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Frm_RemovalPreviewTest, StartsWithTheFocusOffOk) {
    ConfirmWith([](QWidget* d) {
        EXPECT_NE(d->focusWidget(), Find<QPushButton>(d, "Cmd_OK"));
        // The focus can only be looked at while the window is open, and the window still has to be
        // answered for Confirm to return.
        Click(Find<QPushButton>(d, "Cmd_Cancel"));
    });
}

TEST(Frm_RemovalPreviewTest, AHundredThousandEntriesOpenAndScrollQuickly) {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    for (int i = 0; i < 100000; ++i) files.push_back("/dst/folder/file" + std::to_string(i) + ".txt");
    for (int i = 0; i < 20000; ++i) folders.push_back("/dst/dir" + std::to_string(i));
    QElapsedTimer timer;
    // Started after the lists are built, so only the window's own work is timed.
    timer.start();
    qint64 shownAfter = 0;
    QString lastRow;
    const bool result = ConfirmWith(
        [&](QWidget* d) {
            // Taken first thing in the handler, before scrolling adds to the time.
            shownAfter = timer.elapsed();
            auto* list = Find<QListView>(d, "Lst_Removal");
            list->scrollToBottom();
            Wait();
            // Folders follow files, so the last of the 120000 rows, index 119999, is folder 19999.
            // The text is copied out to be compared after the window has closed.
            lastRow = list->model()->index(list->model()->rowCount() - 1, 0).data().toString();
            EXPECT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
            EXPECT_EQ(Find<QLabel>(d, "Lbl_Count")->text(),
                      QString::fromUtf8("ﾌｧｲﾙ 100000 個とﾌｫﾙﾀﾞ 20000 個を完全に削除します。"));
            Click(Find<QPushButton>(d, "Cmd_Cancel"));
        },
        files, folders);
    EXPECT_FALSE(result);
    EXPECT_EQ(lastRow, QStringLiteral("RemDir : /dst/dir19999"));
    // Both limits are wall-clock times from the same timer, so the 4000 ms include the time until
    // the window answered.
    EXPECT_LT(shownAfter, 2000) << "ms until the window answered";
    EXPECT_LT(timer.elapsed(), 4000) << "ms in all";
}

TEST(Frm_RemovalPreviewTest, NamesOfAnyBytesStayOnOneVisibleLine) {
    // Valid UTF-8 is shown as it is.
    EXPECT_EQ(Frm_RemovalPreview::ShownPath("/dst/日本語.txt"), QString::fromUtf8("/dst/日本語.txt"));
    // 0xFF and 0xFE cannot occur in UTF-8, so each byte becomes \x and two upper-case hex digits.
    EXPECT_EQ(Frm_RemovalPreview::ShownPath("/dst/bad\xff\xfe"), QStringLiteral("/dst/bad\\xFF\\xFE"));
    // Line feed and tab are valid UTF-8, yet are escaped too, since a raw line break would split
    // the row.
    EXPECT_EQ(Frm_RemovalPreview::ShownPath("/dst/two\nlines\t"), QStringLiteral("/dst/two\\x0Alines\\x09"));
    // A cut-off character between good ones: only its bytes are escaped.
    EXPECT_EQ(Frm_RemovalPreview::ShownPath("a\xe6\x97z\xe6\x97\xa5"), QString::fromUtf8("a\\xE6\\x97z日"));
    // These two bytes are an overlong encoding of a slash; they must not be shown as one.
    EXPECT_EQ(Frm_RemovalPreview::ShownPath("\xc0\xaf"), QStringLiteral("\\xC0\\xAF")) << "overlong form";
}

// The count takes in every folder inside the folders to remove, names the
// files inside them, and says where everything goes.
TEST(Frm_RemovalPreviewTest, CountTextTakesInTheFoldersContentsAndSaysWhereTheyGo) {
    struct Case {
        std::size_t files, folders;
        ContentCount inside;
        bool toTrash;
        const char* text;
    };
    // In the second case 1 listed folder and 1 inside give 2 folders, while the 41 files inside
    // appear only in the brackets and leave the first number at 0. In the third, 2 and 4 give 6,
    // and the brackets disappear because no files are inside. The flag selects the ending of the
    // sentence.
    const Case cases[] = {
        {1, 1, {41, 0}, true, "ﾌｧｲﾙ 1 個とﾌｫﾙﾀﾞ 1 個（中のﾌｧｲﾙ 41 個を含む）をごみ箱へ移動します。"},
        {0, 1, {41, 1}, false, "ﾌｧｲﾙ 0 個とﾌｫﾙﾀﾞ 2 個（中のﾌｧｲﾙ 41 個を含む）を完全に削除します。"},
        {3, 2, {0, 4}, true, "ﾌｧｲﾙ 3 個とﾌｫﾙﾀﾞ 6 個をごみ箱へ移動します。"},
        {2, 0, {0, 0}, false, "ﾌｧｲﾙ 2 個とﾌｫﾙﾀﾞ 0 個を完全に削除します。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Frm_RemovalPreview::CountText(c.files, c.folders, c.inside, c.toTrash), QString::fromUtf8(c.text));
    }
}
