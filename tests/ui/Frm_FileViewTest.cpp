// The main window driven through its named controls on the offscreen
// platform, with a real status file and real folder trees.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "support/ExternalCommand.h"
#include "support/FileSystemFixture.h"
#include "support/FuseDrive.h"
#include "support/ScopedDataHome.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedMessageBoxBackend.h"
#include "support/TempDir.h"
#include "ScriptedShellBackend.h"
#include "UiTestSupport.h"
#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "storage/Cls_LimitItem.h"
#include "storage/Cls_MyStatus.h"
#include "ui/Frm_FileView.h"
#include "ui/Frm_RemovalPreview.h"
#include "ui/QtProgressTextBox.h"
#include "ui/LinkLabel.h"
#include "ui/TextBox.h"
#include "ui/mdl_Toolkit.h"

using namespace ui_test;

namespace {

// Lists on the clipboard end each line with this pair. The report files in the history are checked
// with a bare "\n" instead, so the two texts cannot be compared as they stand.
const std::string CrLf = "\r\n";

// One setting as WriteStatus stores it. The fields stand in the order in which the tests write
// their braces: {"A", "/data/a", "/backup/a"} is title A, copying from /data/a to /backup/a.
struct SavedSetting {
    std::string title;
    std::string source;
    std::string destination;
};

// The fixture gives each test its own program folder and drives one window through it. A test
// writes files and, where it needs one, a status file first, then calls Open, then changes the
// filter or gcls_MyStatus, and last clicks. AppPath, gcls_MyStatus, the clipboard, the mouse
// pointer and the two pacing values belong to the process and not to the window, which is why
// SetUp and TearDown set and restore them around each test.
class FileViewTest : public ::testing::Test {
protected:
    // The old AppPath is saved before it is overwritten, since TearDown puts it back. The
    // clipboard is cleared because it outlives a test: a list left by an earlier run would break
    // ReportLinkShrinksWhilePressed, which expects empty text.
    void SetUp() override {
        savedAppPath_ = AppPath;
        AppPath = temp_.Path();
        settings_ = temp_.MakeDir("ini");
        ClearClipboard();
        // Every path the job reports reaches the message line and lets events
        // through, so a test's timer acts at a known point of the walk.
        Frm_FileView::SetEventInterval(0);
        QtProgressTextBox::SetFrameMilliseconds(0);
    }

    // The window goes before the store it was opened with. The pacing values are static, so the
    // zeros from SetUp, or a value a test has set itself, would otherwise stay in force for
    // whatever runs next in the process.
    void TearDown() override {
        window_.reset();
        gcls_MyStatus.reset();
        SetMousePointer(MousePointer::Default);
        AppPath = savedAppPath_;
        Frm_FileView::SetEventInterval(Frm_FileView::DefaultEventIntervalMicroseconds);
        QtProgressTextBox::SetFrameMilliseconds(QtProgressTextBox::DefaultFrameMilliseconds);
    }

    // A status file as an earlier session of the program leaves it.
    void WriteStatus(const std::string& list, const std::string& lastItem, const std::vector<SavedSetting>& saved,
                     bool autoSave = true) {
        // A separate store writes the file, so gcls_MyStatus stays untouched and the window later
        // gets its values by loading, as in a real start. This must come before Open, which reads
        // the file once.
        Cls_MyStatus store;
        store.SetFilePath(settings_);
        for (const auto& setting : saved) {
            // SetItem chooses the title that the two path calls then fill, and SaveItem stores it,
            // so the four calls have to stay in this order for each setting.
            store.SetItem(setting.title);
            store.Path元(setting.source);
            store.Path先(setting.destination);
            store.SaveItem();
        }
        store.List(list);
        store.LastItem(lastItem);
        store.AutoSave(autoSave);
        // A failed ASSERT leaves this helper and not the calling test: the test is marked as
        // failed, but its body goes on.
        ASSERT_TRUE(store.SaveFile());
    }

    // Loads the file into a new store, so an assertion on the result sees what is on disk and not
    // what gcls_MyStatus holds in memory. After an action of the window, this is how a test tells
    // a change that was written from one that was merely made.
    std::unique_ptr<Cls_MyStatus> ReadStatus() const {
        auto store = std::make_unique<Cls_MyStatus>();
        store->SetFilePath(settings_);
        store->LoadFile();
        return store;
    }

    // The global store is replaced before the window is built, because the window takes its list
    // and last item from it. A status file therefore has to be written before this call, while
    // changes to gcls_MyStatus have to come after it or they are lost with the old store.
    Frm_FileView& Open() {
        gcls_MyStatus = ReadStatus();
        window_ = std::make_unique<Frm_FileView>();
        // The handler counts instead of ending anything, so a test can close the window, see how
        // often and when the quit was asked for, and still carry on with its checks.
        window_->SetQuitHandler([this] { ++quitCalls_; });
        ShowAndWait(window_.get());
        return *window_;
    }

    // The accessors look the control up by its object name at each call and keep no pointer, so
    // they follow window_ and may be used once Open has run.
    QComboBox* List() { return Find<QComboBox>(window_.get(), "Cbo_フィルタ設定"); }
    QLineEdit* Source() { return Find<QLineEdit>(window_.get(), "Txt_CopyBase"); }
    QLineEdit* Destination() { return Find<QLineEdit>(window_.get(), "Txt_CopyNew"); }
    QWidget* OptionArea() { return Find<QFrame>(window_.get(), "Fra_OptionArea"); }
    QWidget* ReportLink() { return Find<LinkLabel>(window_.get(), "Cmd_Report"); }
    QWidget* Execute() { return Find<QToolButton>(window_.get(), "Cmd_実行"); }
    QWidget* Abort() { return Find<QPushButton>(window_.get(), "Cmd_Cancel"); }

    // The list starts with an empty entry, so the first saved setting has index 1: with settings A
    // and B this returns "", "A", "B", and B is index 2.
    std::vector<std::string> Entries() {
        std::vector<std::string> entries;
        for (int index = 0; index < List()->count(); ++index) entries.push_back(List()->itemText(index).toStdString());
        return entries;
    }

    void SetPaths(const std::string& source, const std::string& destination) {
        Source()->setText(Q(source));
        Destination()->setText(Q(destination));
    }

    // Runs `action` the first time the running job lets events through.
    static void DuringRun(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }

    // Runs `action` at the first moment the running job lets events through
    // after the file `relative` has reached the destination: the job has
    // copied the root folder's files and is about to enter a sub-folder.
    // Runs `action` once, while the run's message line shows the path
    // `relative` under the temporary folder: the walk is then at that file,
    // before it enters the next folder.
    void WhileShowing(const std::string& relative, std::function<void()> action) {
        // A timer with interval 0 fires on each pass of the event loop, so it looks at the message
        // line whenever the job lets events through. The path is compared whole, with the
        // temporary folder in front, so a file of the same name in another folder does not match.
        // A new call replaces the timer of an earlier one.
        poll_ = std::make_unique<QTimer>();
        poll_->setInterval(0);
        const QString shown = Q(temp_ / relative);
        QObject::connect(poll_.get(), &QTimer::timeout, [this, shown, action] {
            if (Find<QLineEdit>(window_.get(), "Txt_Msg")->text() != shown) return;
            // The timer is stopped before the action runs. An action such as a click on the abort
            // button or closing the window may itself process events, and the timer would then
            // find the same path still shown and start the action a second time.
            poll_->stop();
            action();
        });
        poll_->start();
    }

    // Hidden names left in a tree (a copy's temporary file would be one).
    static std::vector<std::string> HiddenNames(const std::string& root) {
        // QDir::Hidden is needed because a dot name is left out of a listing without it, and
        // NoDotAndDotDot because "." and ".." also begin with a dot and would be reported for each
        // folder.
        std::vector<std::string> names;
        QDirIterator it(Q(root), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName().startsWith('.')) names.push_back(it.filePath().toStdString());
        }
        return names;
    }

    // The run's idle state: pointer back, option area folded.
    void ExpectIdle() {
        // Holds for a window that has not run yet as well as for one whose run is over. Folding
        // takes OptionAreaStep off the window's height, so a run that forgot to fold would fail on
        // the height even with the area hidden.
        EXPECT_EQ(CurrentMousePointer(), MousePointer::Default);
        EXPECT_TRUE(OptionArea()->isHidden());
        EXPECT_EQ(window_->height(), Frm_FileView::ClientHeight - Frm_FileView::OptionAreaStep);
        EXPECT_FALSE(window_->IsRunning());
    }

    // Declared first, so it is destroyed last: members go in reverse order, and the folder has to
    // outlive whatever still uses files in it. Derived fixtures may also use it in their own
    // member initialisers, since the base part is complete by then.
    TempDir temp_;
    // The settings folder. It is empty text until SetUp has made the folder, so WriteStatus and
    // ReadStatus cannot be used from a constructor.
    std::string settings_;
    std::string savedAppPath_;
    std::unique_ptr<Frm_FileView> window_;
    // Held by the fixture and not by WhileShowing, since the timer has to live on after that call
    // returns and through the run that follows.
    std::unique_ptr<QTimer> poll_;
    // Raised by the quit handler that Open installs.
    // ClosingDuringARunStopsTheJobBeforeTheProgramEnds reads it both inside and after the run.
    int quitCalls_ = 0;
};

// ---------------------------------------------------------------------------
// Start and the list of saved settings

TEST_F(FileViewTest, FirstStartWithoutStatusFileShowsOnlyTheEmptyEntryFolded) {
    // The box backend is in place before Open, so a box shown while the window is being built
    // would be recorded and fail the check for none at the end.
    ScriptedMessageBoxBackend boxes;
    Frm_FileView& window = Open();

    EXPECT_EQ(window.windowTitle().toStdString(), std::string("Quorvel ver") + QUORVEL_VERSION);
    EXPECT_EQ(Entries(), std::vector<std::string>{""});
    // Nothing is selected, which is not the same as the empty entry being selected: that one would
    // give index 0.
    EXPECT_EQ(List()->currentIndex(), -1);
    EXPECT_TRUE(Source()->text().isEmpty());
    EXPECT_TRUE(Destination()->text().isEmpty());
    EXPECT_EQ(window.pos(), QPoint(0, 0));
    EXPECT_TRUE(ReportLink()->isHidden());
    EXPECT_EQ(window.width(), Frm_FileView::ClientWidth);
    ExpectIdle();
    EXPECT_TRUE(boxes.Boxes().empty());
    // The missing status file was written with the initial values.
    EXPECT_TRUE(temp_.Exists("ini/status_filecopy.xml"));
}

TEST_F(FileViewTest, WindowHasItsControlsWithCaptionsAndTooltips) {
    Frm_FileView& window = Open();
    // The captions and tips are compared through fromUtf8, because the literals are UTF-8 bytes
    // and a difference in one character, half-width kana included, is meant to fail.
    const std::vector<std::pair<const char*, const char*>> tips = {
        {"Lbl_フィルタ削除", "↑の設定値を削除します。"}, {"Cmd_Explore01", "エクスプローラで開きます"},
        {"Cmd_Explore02", "エクスプローラで開きます"},   {"Cmd_実行", "コピーを実行します。"},
        {"Img_Item", "動作設定を定義します。"},          {"Img_File", "除外する拡張子を設定します。"},
    };
    for (const auto& [name, tip] : tips) EXPECT_EQ(Find(&window, name)->toolTip(), QString::fromUtf8(tip)) << name;
    const std::vector<std::pair<const char*, const char*>> captions = {
        {"Label2", "ﾀｲﾄﾙ"},           {"Lbl_CreateNew", "new"},      {"Lbl_CreateUpdate", "update"},
        {"Lbl_フィルタ削除", "delete"}, {"Cmd_Report", "report"},      {"Lbl_ChangeNormal", "ｺﾋﾟｰ元"},
        {"Lbl_ChangeReverse", "ｺﾋﾟｰ先"},
    };
    for (const auto& [name, caption] : captions) {
        EXPECT_EQ(Find<QLabel>(&window, name)->text(), QString::fromUtf8(caption)) << name;
    }
    EXPECT_EQ(Find<QPushButton>(&window, "Cmd_Cancel")->text(), QStringLiteral("中断"));
    EXPECT_TRUE(Find<QLineEdit>(&window, "Txt_Msg")->isReadOnly());
    EXPECT_NE(window.findChild<QFrame*>(QStringLiteral("Fra_BaseArea(0)")), nullptr);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    // With equal minimum and maximum size the window cannot be resized by the user. The program
    // itself still changes the height when it folds or unfolds the option area, so both limits
    // have to move along with it.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
}

// The places and sizes of the design, in the base area.
TEST_F(FileViewTest, ControlsSitWhereTheDesignPutsThem) {
    Frm_FileView& window = Open();
    const std::vector<std::pair<const char*, QRect>> places = {
        {"Txt_CopyBase", QRect(238, 12, 259, 18)},
        {"Txt_CopyNew", QRect(238, 30, 259, 18)},
        {"Img_File", QRect(570, 30, 22, 22)},
    };
    for (const auto& [name, place] : places) EXPECT_EQ(Find(&window, name)->geometry(), place) << name;
    // For these labels just the corner is pinned. Their width and height are left open, unlike the
    // boxes and the picture above, whose whole rectangle is compared.
    const std::vector<std::pair<const char*, QPoint>> corners = {
        {"Lbl_ChangeNormal", QPoint(198, 14)},
        {"Lbl_ChangeReverse", QPoint(198, 36)},
    };
    for (const auto& [name, corner] : corners) EXPECT_EQ(Find(&window, name)->pos(), corner) << name;
}

// A list text with the last item and what the combo box should make of them. `entries` includes
// the empty entry in front, and `selected` is an index into it, so 2 in {"", "A", "B"} is B and -1
// means that nothing is chosen.
struct ListCase {
    const char* name;
    std::string list;
    std::string lastItem;
    std::vector<std::string> entries;
    int selected;
};

// GoogleTest finds this overload by the argument's type and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class SettingListTest : public FileViewTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(SettingListTest, FillsFromListAndRestoresLastItem) {
    const ListCase& c = GetParam();
    // Both settings are saved in each case, whatever the list says. That way the list text alone
    // decides which entries appear, and a title that is saved but not listed can be tested.
    WriteStatus(c.list, c.lastItem, {{"A", "/data/a", "/backup/a"}, {"B", "/data/b", "/backup/b"}});
    Open();

    EXPECT_EQ(Entries(), c.entries);
    EXPECT_EQ(List()->currentIndex(), c.selected);
    // A restored selection has to bring its paths into the boxes, the tooltips and the current
    // title. Where nothing is selected the boxes stay empty, even though the last item may name a
    // saved setting.
    if (c.selected > 0) {
        const std::string title = c.entries[c.selected];
        const std::string lower = title == "A" ? "a" : "b";
        EXPECT_EQ(Source()->text().toStdString(), "/data/" + lower);
        EXPECT_EQ(Destination()->text().toStdString(), "/backup/" + lower);
        EXPECT_EQ(Source()->toolTip().toStdString(), "/data/" + lower);
        EXPECT_EQ(Find<QLabel>(window_.get(), "Lbl_ChangeNormal")->toolTip().toStdString(),
                  "ｺﾋﾟｰ元:[/data/" + lower + "]");
        EXPECT_EQ(Find<QLabel>(window_.get(), "Lbl_ChangeReverse")->toolTip().toStdString(),
                  "ｺﾋﾟｰ先:[/backup/" + lower + "]");
        EXPECT_EQ(window_->CurrentTitle(), title);
    } else {
        EXPECT_TRUE(Source()->text().isEmpty());
        EXPECT_TRUE(Destination()->text().isEmpty());
    }
    ExpectIdle();
}

// The list is cut at line breaks, and one empty entry stands in front whether or not the text
// begins with a break. A piece holding just a tab is dropped, so "\\r\\nA\\r\\n\\t" gives "", "A".
// The last item is matched with its case, so "a" does not find A, and it has to be listed, so a
// saved but unlisted B gives -1. Of two equal titles the first wins, index 1 and not 2.
INSTANTIATE_TEST_SUITE_P(
    Lists, SettingListTest,
    ::testing::Values(ListCase{"LeadingBreaks", "\r\nA\r\nB", "B", {"", "A", "B"}, 2},
                      ListCase{"NoLeadingBreak", "A\r\nB", "A", {"", "A", "B"}, 1},
                      ListCase{"LastItemComparedWithCase", "\r\nA\r\nB", "a", {"", "A", "B"}, -1},
                      ListCase{"LastItemNotListed", "\r\nA", "B", {"", "A"}, -1},
                      ListCase{"TrailingTabPiece", "\r\nA\r\n\t", "A", {"", "A"}, 1},
                      ListCase{"DuplicateSelectsFirst", "\r\nB\r\nB", "B", {"", "B", "B"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileViewTest, PickingEntriesLoadsPathsAndTheEmptyEntryKeepsThem) {
    WriteStatus("\r\nA\r\nB", "", {{"A", "/data/a", "/backup/a"}, {"B", "/data/b", "/backup/b"}});
    Open();
    // No run has taken place, so the link is hidden by nature. It is shown by hand here to make
    // visible that picking an entry hides it, and once more below for the empty entry.
    ReportLink()->show();

    List()->setCurrentIndex(2);
    EXPECT_EQ(Source()->text(), QStringLiteral("/data/b"));
    EXPECT_TRUE(ReportLink()->isHidden());

    ReportLink()->show();
    // Choosing the empty entry hides the report link like any other choice, but it is no setting:
    // paths and current title stay those of B.
    List()->setCurrentIndex(0);
    EXPECT_TRUE(ReportLink()->isHidden());
    EXPECT_EQ(Source()->text(), QStringLiteral("/data/b"));
    EXPECT_EQ(window_->CurrentTitle(), "B");

    // Reloading through the label replaces whatever was typed.
    Source()->setText(QStringLiteral("/typed"));
    List()->setCurrentIndex(1);
    // The entry is already selected, so choosing it again would change nothing in the combo box. A
    // click on the source label loads the stored paths again and drops the typed text.
    Click(Find<QLabel>(window_.get(), "Lbl_ChangeNormal"));
    EXPECT_EQ(Source()->text(), QStringLiteral("/data/a"));
}

TEST_F(FileViewTest, StartupDefaultsApplyThePresetAndTheRunHonoursIt) {
    // The preset takes two files: the .txt lists the titles and the .ini holds a section of the
    // same name. Its conditions are numbered from 0, as in dirName_0 and extName_0.
    temp_.WriteFile("ini/setting_filecopy.ini",
                    "[weekly]\r\nisSubDir=1\r\nisDir=True\r\nchkReadOnly=0\r\nisExt=True\r\n"
                    "dirChkMark_0=1\r\ndirName_0=cache\r\nextChkMark_0=1\r\nextName_0=.tmp\r\n\r\n\r\n");
    temp_.WriteFile("ini/setting_filecopy.txt", "weekly\r\n");
    temp_.WriteFile("src/keep/a.txt", "a");
    temp_.WriteFile("src/keep/b.tmp", "b");
    temp_.WriteFile("src/cache/c.txt", "c");
    {
        // WriteStatus does not cover the start-up preferences, so they are written here with a
        // store of their own. With DefaultSetting the window takes the preset named by
        // SettingString, and with DefaultToday the start date is today's.
        Cls_MyStatus store;
        store.SetFilePath(settings_);
        store.DefaultSetting(true);
        store.DefaultToday(true);
        store.SettingString("weekly");
        ASSERT_TRUE(store.SaveFile());
    }
    ScriptedMessageBoxBackend boxes;
    Open();

    Cls_LimitItem& filter = window_->LimitItem();
    EXPECT_EQ(filter.GetTitle(), "weekly");
    EXPECT_TRUE(filter.IsSubDir());
    EXPECT_TRUE(filter.IsDate());
    EXPECT_EQ(filter.GetStartDate(), Cls_LimitItem::TodayText());
    // The call gives the highest index and not the number of entries: one excluded folder yields
    // 0, and that folder is Directory(0). A loop over the folders therefore has to include the
    // returned value.
    ASSERT_EQ(filter.GetSettingCountDirectory(), 0);
    EXPECT_EQ(filter.Directory(0), "cache");
    EXPECT_TRUE(boxes.Boxes().empty());

    // The run proves that the preset is applied and not just displayed. The files were written
    // just now, so today's start date lets them pass. keep/a.txt is copied from a sub-folder,
    // b.tmp is held back by its extension and cache by its folder name.
    SetPaths(temp_ / "src", temp_ / "dst");
    Click(Execute());
    EXPECT_TRUE(temp_.Exists("dst/keep/a.txt"));
    EXPECT_FALSE(temp_.Exists("dst/keep/b.tmp"));
    EXPECT_FALSE(temp_.Exists("dst/cache"));
}

class DateSwitchTest : public FileViewTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DateSwitchTest, TheJobGetsDateBoundsOnlyWithTheDateSwitchOn) {
    const bool dateOn = GetParam();
    temp_.WriteFile("src/a.txt", "a");
    temp_.MakeDir("dst");
    Open();
    Cls_LimitItem& filter = window_->LimitItem();
    // The dates are set in both cases and the switch alone differs. The file is new, far outside
    // the year 2000, so with the switch on no file qualifies and the report counts 0, and with it
    // off the stored dates are ignored and it counts 1.
    filter.SetStartDate("20000101");
    filter.SetLimitDate("20001231");
    filter.SetIsDate(dateOn);
    SetPaths(temp_ / "src", temp_ / "dst");
    ScriptedMessageBoxBackend boxes;
    Click(Execute());
    EXPECT_EQ(temp_.Exists("dst/a.txt"), !dateOn);
    // Box 0 is the confirmation and box 1 the result. No answer is queued, so the confirmation
    // gets the backend's default answer, with which the run goes ahead. Many tests below count
    // their boxes the same way.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_NE(boxes.Boxes()[1].prompt.find(dateOn ? "条件選定対象のファイル数：【 0 】" : "条件選定対象のファイル数：【 1 】"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Switch, DateSwitchTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

TEST_F(FileViewTest, SettingsPictureOpensTheCommonSettingsDialog) {
    Open();
    const bool autoSave = gcls_MyStatus->AutoSave();
    bool opened = false;
    // The answer has to be arranged before the click, because the click does not return until the
    // modal dialog is closed. The callback must close the dialog itself, here through its cancel
    // button.
    AnswerNextModal([&](QWidget* dialog) {
        opened = dialog->windowTitle() == QStringLiteral("共通設定");
        Find<QPushButton>(dialog, "Cmd_キャンセル")->click();
    });
    Click(Find<LinkLabel>(window_.get(), "Img_Item"));
    EXPECT_TRUE(opened);
    EXPECT_EQ(gcls_MyStatus->AutoSave(), autoSave);
    ExpectIdle();
}

// ---------------------------------------------------------------------------
// Closing

class ClosingTest : public FileViewTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ClosingTest, WritesTheStatusFileAndStoresTheLoadedPathsOnlyWithAutoSave) {
    // Three kinds of change are told apart: the selected entry, a path typed into a box, and a
    // preference changed in memory. Closing writes the file with either setting of AutoSave, so
    // the preference arrives in both cases, and the typed path arrives in neither.
    const bool autoSave = GetParam();
    WriteStatus("\r\nA\r\nB", "A", {{"A", "/data/a", "/backup/a"}, {"B", "/data/b", "/backup/b"}}, autoSave);
    Open();
    List()->setCurrentIndex(2);  // B: /data/b -> /backup/b
    Source()->setText(QStringLiteral("/typed/only"));
    gcls_MyStatus->SettingString("weekly");  // in memory only until the file is written

    window_->close();
    EXPECT_EQ(quitCalls_, 1);

    auto store = ReadStatus();
    EXPECT_EQ(store->SettingString(), "weekly");
    EXPECT_EQ(store->AutoSave(), autoSave);
    EXPECT_EQ(store->List(), "\r\nA\r\nB");
    // Setting B still holds the paths it was loaded with. /typed/only was in the source box at
    // closing and has not found its way into the saved setting.
    store->SetItem("B");
    EXPECT_EQ(store->Path元(), "/data/b");
    EXPECT_EQ(store->Path先(), "/backup/b");
    // With AutoSave the selection at closing is remembered; without it the
    // last item stays as it was in memory.
    EXPECT_EQ(store->LastItem(), autoSave ? "B" : "A");
}

INSTANTIATE_TEST_SUITE_P(AutoSave, ClosingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// ---------------------------------------------------------------------------
// Checks before a run

struct CheckCase {
    // One refusal: what is typed, whether the run mirrors, the exact text of the box, and the
    // object name of the control that has the focus afterwards. "@" is expanded in the prompt too,
    // as some messages quote the paths.
    const char* name;
    std::string source;  // "@" stands for the temporary folder
    std::string destination;
    bool synchronize;
    std::string prompt;
    const char* focus;
};

// Replaces each "@" with the root. The search goes on behind the inserted text, so an "@" inside
// the root itself is not expanded again, which would never end. With root "/tmp/t", "@/src"
// becomes "/tmp/t/src" and the next search starts at position 6.
std::string Expand(const std::string& text, const std::string& root) {
    std::string result = text;
    for (auto at = result.find('@'); at != std::string::npos; at = result.find('@', at + root.size())) {
        result.replace(at, 1, root);
    }
    return result;
}

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class RunCheckTest : public FileViewTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(RunCheckTest, RefusesWithItsMessageAndFocus) {
    const CheckCase& c = GetParam();
    // src/inner is the one branch that exists. The folder dst is never made, so its absence after
    // the click shows that a refused run created nothing.
    temp_.WriteFile("src/inner/a.txt", "a");
    Open();
    window_->LimitItem().SetIsSync(c.synchronize);
    SetPaths(Expand(c.source, temp_.Path()), Expand(c.destination, temp_.Path()));
    ScriptedMessageBoxBackend boxes;

    Click(Execute());

    // One box means that the refusal came in place of the confirmation, not after it. The focus
    // then has to be on the box whose path needs changing.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].style, 48);
    EXPECT_EQ(boxes.Boxes()[0].title, "エラー");
    EXPECT_EQ(boxes.Boxes()[0].prompt, Expand(c.prompt, temp_.Path()));
    EXPECT_EQ(window_->focusWidget(), Find(window_.get(), c.focus));
    EXPECT_FALSE(temp_.Exists("dst"));
    EXPECT_TRUE(ReportLink()->isHidden());
    ExpectIdle();
}

const std::string SameText = "『コピー元』と『コピー先』が同じです。\r\n選択しなおしてください。";
// Shared by two cases. A source of two blanks is not empty text, so it passes the check for an
// empty box and is refused by the one for an existing folder.
const std::string MissingSource = "驚くべきことに指定のディレクトリ『コピー元』は存在しません。\r\n選択しなおしてください。";

// The refusals come from different comparisons. "  @/src " equals "@/src" once trimmed, so it gets
// the message about equal text. "@/src/" is other text for the same folder and gets the message
// about one directory. With dots, "@/src/inner/.." is @/src and "@/src/inner/../.." is the
// temporary folder above it, so the source lies inside the destination, and the message still
// quotes both paths as they were typed.
INSTANTIATE_TEST_SUITE_P(
    Checks, RunCheckTest,
    ::testing::Values(
        CheckCase{"EmptySource", "", "@/dst", false,
                  "『コピー元』指定なしはいけません。\r\n何かしら指定してください。", "Txt_CopyBase"},
        CheckCase{"EmptyDestination", "@/src", "", false,
                  "『コピー先』指定なしはいけません。\r\n何かしら指定してください。", "Txt_CopyNew"},
        CheckCase{"SameAfterTrimming", "@/src", "  @/src ", false, SameText, "Txt_CopyNew"},
        CheckCase{"MissingSource", "@/missing", "@/dst", false, MissingSource, "Txt_CopyBase"},
        CheckCase{"BlankSourceIsNotEmpty", "  ", "@/dst", false, MissingSource, "Txt_CopyBase"},
        CheckCase{"OneFolderSpelledTwice", "@/src", "@/src/", false,
                  "『コピー元』と『コピー先』は同じディレクトリです。\r\n選択しなおしてください。", "Txt_CopyNew"},
        CheckCase{"MirrorSourceInsideDestination", "@/src/inner", "@/src", true,
                  "同期（コピー先だけにあるものの削除）では、『コピー元』を『コピー先』の中に置けません。\r\n"
                  "ｺﾋﾟｰ元[@/src/inner]\r\nｺﾋﾟｰ先[@/src]\r\n選択しなおしてください。",
                  "Txt_CopyNew"},
        CheckCase{"CopySourceInsideDestination", "@/src/inner", "@/src/", false,
                  "『コピー元』を『コピー先』の中に置けません。\r\nｺﾋﾟｰ元[@/src/inner]\r\nｺﾋﾟｰ先[@/src/]\r\n"
                  "選択しなおしてください。",
                  "Txt_CopyNew"},
        CheckCase{"CopySourceInsideSpelledWithDots", "@/src/inner/..", "@/src/inner/../..", false,
                  "『コピー元』を『コピー先』の中に置けません。\r\nｺﾋﾟｰ元[@/src/inner/..]\r\n"
                  "ｺﾋﾟｰ先[@/src/inner/../..]\r\n選択しなおしてください。",
                  "Txt_CopyNew"}),
    [](const auto& info) { return std::string(info.param.name); });

// A drive that is not plugged in: refused in the window's box before the
// question, and nothing lands in the empty mount folder.
TEST_F(FileViewTest, RefusesADestinationWhoseDriveIsNotMounted) {
    QV_REQUIRE(fstest::RunningAsRoot(), "root, to make a mount folder in /mnt");
    temp_.WriteFile("src/a.txt", "a");
    // The process id in the name keeps test processes that run side by side from sharing, and
    // removing, each other's folder.
    const std::string mountFolder = "/mnt/quorvel-window-" + std::to_string(::getpid());
    std::filesystem::create_directories(mountFolder);
    // The folder lies outside the temporary folder, so nothing else would remove it. A destructor
    // does so even when an ASSERT below leaves the test early.
    struct Cleanup {
        std::string folder;
        ~Cleanup() { std::filesystem::remove_all(folder); }
    } cleanup{mountFolder};
    Open();
    SetPaths(temp_ / "src", mountFolder + "/backup");
    ScriptedMessageBoxBackend boxes;

    Click(Execute());

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].style, 48);
    EXPECT_EQ(boxes.Boxes()[0].prompt, "ドライブが接続されていません\r\nｺﾋﾟｰ先[" + mountFolder +
                                           "/backup]\r\n選択しなおしてください。");
    EXPECT_TRUE(std::filesystem::is_empty(mountFolder));
    ExpectIdle();
}

TEST_F(FileViewTest, CancelInTheConfirmationRunsNothing) {
    temp_.WriteFile("src/a.txt", "a");
    Open();
    const std::string source = temp_ / "src";
    const std::string destination = temp_ / "dst";
    SetPaths(source, destination);
    ScriptedMessageBoxBackend boxes;
    // Answers are handed out in the order in which they were queued, so the answer has to be there
    // before the click that opens the box.
    boxes.QueueAnswer(MsgAnswer::Cancel);

    Click(Execute());

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].style, 33);
    EXPECT_EQ(boxes.Boxes()[0].title, "実行確認");
    EXPECT_EQ(boxes.Boxes()[0].prompt, "ﾃﾞｨﾚｸﾄﾘごとコピーを行います。\r\n\r\n後戻りはできません。\r\n実行されますか？\r\n" +
                                           std::string(46, '-') + "\r\nｺﾋﾟｰ元[" + source + "]\r\nｺﾋﾟｰ先[" +
                                           destination + "]\r\n");
    EXPECT_FALSE(temp_.Exists("dst"));
    EXPECT_TRUE(ReportLink()->isHidden());
    // The window takes over the source path when a run goes ahead, as
    // RunCopiesShowsTheReportAndPutsTheFileListOnTheClipboard checks. After Cancel it is still
    // empty, although the box shows a path.
    EXPECT_TRUE(window_->CurrentPath元().empty());
    ExpectIdle();
}

TEST_F(FileViewTest, MirroringIntoAFolderBesideTheSourceIsAllowed) {
    temp_.WriteFile("src/a.txt", "a");
    Open();
    window_->LimitItem().SetIsSync(true);
    // "src-copy" begins with the text "src" without lying inside it. A check that compared the
    // bare beginnings of the two paths would wrongly refuse this pair.
    SetPaths(temp_ / "src", temp_ / "src-copy");
    ScriptedMessageBoxBackend boxes;
    boxes.QueueAnswer(MsgAnswer::Cancel);
    Click(Execute());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The one box is the question and not an error, which shows that the checks let the paths
    // pass. Cancel then keeps the test from mirroring anything.
    EXPECT_EQ(boxes.Boxes()[0].title, "実行確認");
}

// What the removal preview showed before `button` closed it.
struct PreviewSeen {
    // The values are copied out as plain strings, since the dialog's widgets cannot be relied on
    // once it has closed. keptShown is kept apart from the text because the label may hold text
    // while it is hidden.
    std::string title, count, kept;
    bool keptShown = false;
    std::vector<std::string> lines;
};

// Has to be called before the click that starts the run. `seen` is captured by reference and
// filled later, while the dialog is open, so it must live until the run is over.
void AnswerPreview(PreviewSeen& seen, const char* button) {
    AnswerNextModal([&seen, button](QWidget* modal) {
        seen.title = modal->windowTitle().toStdString();
        seen.count = Find<QLabel>(modal, "Lbl_Count")->text().toStdString();
        seen.kept = Find<QLabel>(modal, "Lbl_Kept")->text().toStdString();
        seen.keptShown = !Find<QLabel>(modal, "Lbl_Kept")->isHidden();
        auto* list = Find<QListView>(modal, "Lst_Removal");
        // The rows are read from the model and not from the view, so entries scrolled out of sight
        // are included. Reading comes before the click, which closes the dialog.
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            seen.lines.push_back(list->model()->index(row, 0).data().toString().toStdString());
        }
        Click(Find<QPushButton>(modal, button));
    });
}

// A mirroring run that would remove something shows every entry first;
// Cancel ends the run before anything is copied or removed, OK removes what
// was shown.
TEST_F(FileViewTest, MirroringShowsTheRemovalsFirstAndCancelTouchesNothing) {
    const std::string dataHome = temp_.MakeDir("data");
    // Points the home trash at a folder under the test's own, so that what the run removes lands
    // in data/Trash, where it can be checked, and not in the trash of the user running the tests.
    ScopedDataHome scopedDataHome(dataHome);
    temp_.WriteFile("src/a.txt", "a");
    temp_.WriteFile("dst/orphan.txt", "o");
    temp_.WriteFile("dst/olddir/x", "x");
    Open();
    window_->LimitItem().SetIsSync(true);
    SetPaths(temp_ / "src", temp_ / "dst");
    // The order matters: both passes use the same tree, and the second expects the same preview as
    // the first. That works because Cancel has to leave everything as it was.
    for (const char* button : {"Cmd_Cancel", "Cmd_OK"}) {
        ScriptedMessageBoxBackend boxes;
        PreviewSeen seen;
        AnswerPreview(seen, button);
        Click(Execute());
        EXPECT_EQ(seen.title, "削除の確認");
        // The one file is orphan.txt and the one folder olddir, whose content x is counted in the
        // brackets. In the lines below, olddir stands as a single entry and x is not listed.
        EXPECT_EQ(seen.count, "ﾌｧｲﾙ 1 個とﾌｫﾙﾀﾞ 1 個（中のﾌｧｲﾙ 1 個を含む）をごみ箱へ移動します。");
        EXPECT_FALSE(seen.keptShown);
        EXPECT_EQ(seen.lines, (std::vector<std::string>{"Remove : " + temp_ / "dst/orphan.txt",
                                                        "RemDir : " + temp_ / "dst/olddir"}));
        if (std::string(button) == "Cmd_Cancel") {
            ASSERT_EQ(boxes.Boxes().size(), 1u);  // the confirmation only: no result box
            EXPECT_FALSE(temp_.Exists("dst/a.txt"));
            EXPECT_TRUE(temp_.Exists("dst/orphan.txt"));
            EXPECT_TRUE(temp_.Exists("dst/olddir/x"));
            continue;
        }
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_EQ(boxes.Boxes()[1].title, "終了の合図");
        EXPECT_TRUE(temp_.Exists("dst/a.txt"));
        EXPECT_FALSE(temp_.Exists("dst/orphan.txt"));
        EXPECT_TRUE(temp_.Exists("data/Trash/files/orphan.txt"));  // the preference's default
        EXPECT_TRUE(temp_.Exists("data/Trash/files/olddir/x"));
    }
    ExpectIdle();
}

// A copy the run writes over goes to the trash by default, so a mirroring
// run that removes nothing asks nothing about it; with "残さない" the
// preview shows it and Cancel keeps the old copy.
TEST_F(FileViewTest, MirroringPreviewShowsTheReplacedCopiesOnlyWhenNoneIsKept) {
    const std::string dataHome = temp_.MakeDir("data");
    ScopedDataHome scopedDataHome(dataHome);
    temp_.WriteFile("src/a.txt", "new");
    temp_.WriteFile("dst/a.txt", "old");
    // The copy gets an old time so that the source counts as newer and is selected. The contents
    // "new" and "old" are both three bytes long, so the size gives no hint of a change.
    fstest::SetMtime(temp_ / "dst/a.txt", 946684800, 0);
    Open();
    window_->LimitItem().SetIsSync(true);
    SetPaths(temp_ / "src", temp_ / "dst");
    // The pass without keeping comes first and is cancelled, so the old copy is still there for
    // the second pass to replace. Swapped, the first pass would already have written "new" and the
    // preview would have nothing to show.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        gcls_MyStatus->KeepOverwritten(keep);
        ScriptedMessageBoxBackend boxes;
        PreviewSeen seen;
        // With keeping on, no preview is expected, so none is answered. The two boxes checked
        // below are then the confirmation and the result, with nothing in between.
        if (!keep) AnswerPreview(seen, "Cmd_Cancel");
        Click(Execute());
        if (!keep) {
            EXPECT_EQ(seen.lines, std::vector<std::string>{"Replace : " + temp_ / "dst/a.txt"});
            // The expected text comes from the dialog's own function for no files and no folders,
            // so this checks which counts the run hands over and leaves the wording to CountText.
            EXPECT_EQ(seen.count, Frm_RemovalPreview::CountText(0, 0, {}, true).toStdString());
            ASSERT_EQ(boxes.Boxes().size(), 1u);  // the confirmation only
            EXPECT_EQ(TempDir::ReadFile(temp_ / "dst/a.txt"), "old");
            continue;
        }
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_EQ(boxes.Boxes()[1].title, "終了の合図");
        EXPECT_EQ(TempDir::ReadFile(temp_ / "dst/a.txt"), "new");
        EXPECT_EQ(TempDir::ReadFile(temp_ / "data/Trash/files/a.txt"), "old");
    }
    ExpectIdle();
}

// A destination-only folder that holds another disk stays: the preview says
// so, and the run leaves it whole and reports it.
TEST_F(FileViewTest, MirroringPreviewShowsAFolderHoldingAMountAsKept) {
    const std::string dataHome = temp_.MakeDir("data");
    ScopedDataHome scopedDataHome(dataHome);
    temp_.WriteFile("src/a.txt", "a");
    temp_.WriteFile("dst/orphan/own.txt", "own");
    // The tmpfs is a local object, so it is released at the end of the test body, before the
    // fixture removes the temporary folder that contains the mount point.
    fstest::SmallTmpfs disk(temp_ / "dst/orphan/mnt", 256);
    QV_REQUIRE(disk.Mounted(), "mounting a tmpfs is refused here");
    // Written after the mount, so it lies on the other disk, while own.txt was written before it
    // and belongs to the destination's own file system. Both have to survive.
    temp_.WriteFile("dst/orphan/mnt/other-disk.txt", "o");
    Open();
    window_->LimitItem().SetIsSync(true);
    SetPaths(temp_ / "src", temp_ / "dst");
    ScriptedMessageBoxBackend boxes;
    PreviewSeen seen;
    AnswerPreview(seen, "Cmd_OK");
    Click(Execute());
    // The folder is the single candidate for removal and it is kept, so both counts are 0. The
    // preview is shown nevertheless, with the kept entry as its one line.
    EXPECT_EQ(seen.count, "ﾌｧｲﾙ 0 個とﾌｫﾙﾀﾞ 0 個をごみ箱へ移動します。");
    EXPECT_TRUE(seen.keptShown);
    EXPECT_EQ(seen.kept, Frm_RemovalPreview::KeptText(1).toStdString());
    EXPECT_EQ(seen.lines, std::vector<std::string>{"Keep : " + temp_ / "dst/orphan"});
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    // A removal that was left out counts as work not done, so the result is the failure box, even
    // though a.txt was copied and the user had agreed.
    EXPECT_EQ(boxes.Boxes()[1].title, "失敗の合図");
    EXPECT_TRUE(temp_.Exists("dst/a.txt"));
    EXPECT_EQ(TempDir::ReadFile(temp_ / "dst/orphan/own.txt"), "own");
    EXPECT_EQ(TempDir::ReadFile(temp_ / "dst/orphan/mnt/other-disk.txt"), "o");
    EXPECT_FALSE(temp_.Exists("data/Trash/files/orphan"));
    ExpectIdle();
}

// ---------------------------------------------------------------------------
// Runs

TEST_F(FileViewTest, RunCopiesShowsTheReportAndPutsTheFileListOnTheClipboard) {
    temp_.WriteFile("src/a.txt", "alpha");
    temp_.WriteFile("src/b.log", "beta");
    temp_.WriteFile("src/sub/c.txt", "not walked without sub-folders");
    temp_.MakeDir("dst");
    Open();
    const std::string source = temp_ / "src";
    SetPaths(source, temp_ / "dst");
    // The message line is watched from before the run, since the paths it shows are replaced one
    // by one and cannot be read afterwards.
    std::vector<std::string> progress;
    auto* message = Find<QLineEdit>(window_.get(), "Txt_Msg");
    QObject::connect(message, &QLineEdit::textChanged, [&](const QString& text) { progress.push_back(text.toStdString()); });
    // The check is arranged just before the run, because it runs at the next moment events are
    // handled, whoever lets them through. It sees the opposite of ExpectIdle: area unfolded, full
    // height, hourglass, running.
    DuringRun([&] {
        EXPECT_FALSE(OptionArea()->isHidden());
        EXPECT_EQ(window_->height(), Frm_FileView::ClientHeight);
        EXPECT_EQ(CurrentMousePointer(), MousePointer::Hourglass);
        EXPECT_TRUE(window_->IsRunning());
    });
    ScriptedMessageBoxBackend boxes;

    Click(Execute());

    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].style, 64);
    EXPECT_EQ(boxes.Boxes()[1].title, "終了の合図");
    // The total of 2 counts a.txt and b.log. With sub-folders left out, src/sub/c.txt is missing
    // from the total as well as from the selected files.
    EXPECT_EQ(boxes.Boxes()[1].prompt, "コピーを終えました。\r\n" + std::string(49, '-') +
                                           "\r\n条件選定対象のファイル数：【 2 】\r\nコピーしたファイルの数　：【 2 】\r\n"
                                           "指定ディレクトリ配下の全ファイル数：【 2 】\r\n");
    // The list names the files by their source path, in the order a.txt, b.log, each line with its
    // own line end, the last one included.
    const std::string fileList = JoinPath(source, "a.txt") + CrLf + JoinPath(source, "b.log") + CrLf;
    EXPECT_EQ(ClipboardText(), fileList);
    EXPECT_EQ(TempDir::ReadFile(temp_ / "dst/a.txt"), "alpha");
    EXPECT_FALSE(temp_.Exists("dst/sub"));
    EXPECT_FALSE(ReportLink()->isHidden());
    EXPECT_EQ(window_->CurrentPath元(), source);
    EXPECT_FALSE(progress.empty());
    ExpectIdle();

    // The link keeps the list after the clipboard has changed.
    SetClipboardText("other");
    Click(ReportLink());
    EXPECT_EQ(ClipboardText(), fileList);
}

// The message line keeps its designed size; a run's figures lie over its
// right part only once there are figures.
TEST_F(FileViewTest, FiguresShowOverTheMessageLineOnlyWhileThereAreFigures) {
    temp_.WriteFile("src/a.txt", "alpha");
    temp_.MakeDir("dst");
    Open();
    auto* message = Find<QLineEdit>(window_.get(), "Txt_Msg");
    auto* figures = Find<QLineEdit>(window_.get(), "Txt_Figures");
    EXPECT_EQ(message->size(), QSize(513, 23));
    EXPECT_TRUE(figures->isHidden());
    SetPaths(temp_ / "src", temp_ / "dst");
    // Raised by any change of text that leaves figures visible and never lowered again, so it
    // still tells after the run that they had been shown at some moment.
    bool shownDuringRun = false;
    QObject::connect(figures, &QLineEdit::textChanged,
                     [&](const QString& text) { shownDuringRun |= !text.isEmpty() && !figures->isHidden(); });
    ScriptedMessageBoxBackend boxes;
    Click(Execute());
    EXPECT_TRUE(shownDuringRun);
    EXPECT_EQ(message->size(), QSize(513, 23));
    // Emptying the text by hand hides the line, so its visibility follows from its text and needs
    // no separate call by whoever clears it.
    figures->setText(QString());
    EXPECT_TRUE(figures->isHidden());
}

// A run from the window leaves its report and file list in the history.
TEST_F(FileViewTest, RunFromTheWindowKeepsItsReportInTheHistory) {
    // The history is looked for below this folder, so the variable has to be set before the run.
    // The single entry found there must then come from this run.
    ScopedEnvironment stateHome("XDG_STATE_HOME", temp_ / "state");
    temp_.WriteFile("src/a.txt", "alpha");
    temp_.MakeDir("dst");
    Open();
    SetPaths(temp_ / "src", temp_ / "dst");
    ScriptedMessageBoxBackend boxes;
    Click(Execute());
    const std::string history = temp_ / "state/quorvel/history";
    const std::set<std::string> names = fstest::NamesIn(history);
    // An ASSERT and not an EXPECT, because names.begin() is dereferenced next and that is not
    // allowed on an empty set.
    ASSERT_EQ(names.size(), 1u);
    const std::string text = TempDir::ReadFile(history + "/" + *names.begin());
    EXPECT_NE(text.find("コピーを終えました。\n"), std::string::npos) << text;
    EXPECT_NE(text.find(JoinPath(temp_ / "src", "a.txt") + "\n"), std::string::npos) << text;
}

// A run that reaches its end with files left undone says so: the failure
// box carries the report with its counts, the list names each failure.
TEST_F(FileViewTest, RunWithFailuresShowsTheFailureBoxWithTheReportAndListsThem) {
    temp_.WriteFile("src/a.txt", "alpha");
    temp_.WriteFile("src/b.txt", "beta");
    temp_.MakeDir("dst/b.txt");  // a folder where the copy of b.txt goes
    Open();
    const std::string source = temp_ / "src";
    SetPaths(source, temp_ / "dst");
    SetClipboardText("before");
    ScriptedMessageBoxBackend boxes;

    Click(Execute());

    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].title, "失敗の合図");
    EXPECT_EQ(boxes.Boxes()[1].style, 48);
    const std::string hyphens(49, '-');
    // The folder in the way stops b.txt before it counts as selected: 1 file is selected and 1
    // copied, while 2 are found in all and 1 is listed as not copied. The counts of the ordinary
    // report stand first and the failures follow.
    EXPECT_EQ(boxes.Boxes()[1].prompt,
              "失敗しました。\r\n\r\nコピーを終えました。\r\n" + hyphens +
                  "\r\n条件選定対象のファイル数：【 1 】\r\nコピーしたファイルの数　：【 1 】\r\n"
                  "指定ディレクトリ配下の全ファイル数：【 2 】\r\n\r\n\r\n"
                  "処理できなかったファイルとディレクトリがあります。\r\n" + hyphens +
                  "\r\nコピーできなかったファイルの数：【 1 】\r\n作成できなかったディレクトリの数：【 0 】\r\n"
                  "読み取れなかったディレクトリの数：【 0 】\r\n削除できなかったファイルとディレクトリの数：【 0 】\r\n"
                  "\r\nFailed : " + JoinPath(source, "b.txt") + " (同じ名前のフォルダがあります)\r\n");
    // The clipboard holds the copied files first, then an empty line, then the failures, each with
    // its reason. The text "before" is gone, so a run that failed in part still replaces the
    // clipboard.
    EXPECT_EQ(ClipboardText(), JoinPath(source, "a.txt") + CrLf + CrLf + "Failed : " + JoinPath(source, "b.txt") +
                                   " (同じ名前のフォルダがあります)" + CrLf);
    EXPECT_FALSE(ReportLink()->isHidden());
    ExpectIdle();
}

// With many failures the box names the first ten with their reasons and
// counts the rest; the clipboard keeps every one.
TEST_F(FileViewTest, FailureBoxNamesTheFirstTenFailuresAndCountsTheRest) {
    const std::string source = temp_ / "src";
    for (int i = 0; i < 12; ++i) {
        // Numbering from 10 to 21 gives all names two digits, so they have equal length and sort
        // the same way as text and as numbers.
        const std::string name = "f" + std::to_string(10 + i) + ".txt";
        temp_.WriteFile("src/" + name, "x");
        temp_.MakeDir("dst/" + name);  // a folder where the copy goes
    }
    Open();
    SetPaths(source, temp_ / "dst");
    ScriptedMessageBoxBackend boxes;

    Click(Execute());

    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].title, "失敗の合図");
    const std::string& prompt = boxes.Boxes()[1].prompt;
    std::vector<std::string> failedInBox;
    std::string clipboard = ClipboardText();
    for (int i = 0; i < 12; ++i) {
        const std::string line =
            "Failed : " + JoinPath(source, "f" + std::to_string(10 + i) + ".txt") + " (同じ名前のフォルダがあります)\r\n";
        if (prompt.find(line) != std::string::npos) failedInBox.push_back(line);
        EXPECT_NE(clipboard.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(failedInBox.size(), 10u) << prompt;
    const std::string rest = "ほか 2 件\r\n";
    // Twelve failures less the ten that are named leave 2. This has to be an ASSERT: find returns
    // npos for a missing text, which is the largest value, and the comparison below would then
    // pass without any such line.
    ASSERT_NE(prompt.find(rest), std::string::npos) << prompt;
    EXPECT_GT(prompt.find(rest), prompt.find(failedInBox.back())) << "the count comes after the ten lines";
    EXPECT_NE(prompt.find("コピーできなかったファイルの数：【 12 】"), std::string::npos);
}

// The confirmation adds, below its usual lines, what a mirroring run removes
// and where to, and how many sub-folders a run of the top folder leaves out.
TEST_F(FileViewTest, ConfirmationSaysWhatTheRunRemovesAndWhatItLeavesOut) {
    struct Case {
        bool subFolders, mirror, toTrash;
        std::string extra;
    };
    // The lines come from two independent switches. Sub-folders off adds the count of those left
    // out, and mirroring adds the removal line, which names the trash or the final deletion. In
    // the second case neither applies, so the usual text stands alone although toTrash is set. The
    // count is 2, for `one` and `two`, and the link is not among them.
    const std::vector<Case> cases = {
        {false, false, true, "ｻﾌﾞﾌｫﾙﾀﾞ（2 個）は対象外です\r\n"},
        {true, false, true, ""},
        {true, true, true, "ｺﾋﾟｰ先だけにあるﾌｧｲﾙとﾌｫﾙﾀﾞは削除します（ごみ箱へ移動します）\r\n"},
        {false, true, false,
         "ｺﾋﾟｰ先だけにあるﾌｧｲﾙとﾌｫﾙﾀﾞは削除します（完全に削除します）\r\nｻﾌﾞﾌｫﾙﾀﾞ（2 個）は対象外です\r\n"},
    };
    temp_.WriteFile("src/top.txt", "t");
    temp_.WriteFile("src/one/a.txt", "a");
    temp_.MakeDir("src/two");
    std::filesystem::create_directory_symlink(temp_ / "src/one", temp_ / "src/link");  // copied as a link, not walked
    Open();
    const std::string source = temp_ / "src";
    const std::string destination = temp_ / "dst";
    SetPaths(source, destination);
    const std::string usual = "ﾃﾞｨﾚｸﾄﾘごとコピーを行います。\r\n\r\n後戻りはできません。\r\n実行されますか？\r\n" +
                              std::string(46, '-') + "\r\nｺﾋﾟｰ元[" + source + "]\r\nｺﾋﾟｰ先[" + destination + "]\r\n";
    for (const Case& c : cases) {
        // The open window is changed between clicks and each click has to build its question from
        // the current values. Cancel keeps the passes alike, since none of them creates dst.
        window_->LimitItem().SetIsSubDir(c.subFolders);
        window_->LimitItem().SetIsSync(c.mirror);
        gcls_MyStatus->DeleteToTrash(c.toTrash);
        ScriptedMessageBoxBackend boxes;
        boxes.QueueAnswer(MsgAnswer::Cancel);
        Click(Execute());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].prompt, usual + c.extra);
    }
    EXPECT_FALSE(temp_.Exists("dst"));
}

// A first backup of a folder whose files all lie in sub-folders, with the
// sub-folders left out, copies nothing and says how to take them in.
TEST_F(FileViewTest, RunThatFindsNothingBecauseSubFoldersAreLeftOutSaysHowToIncludeThem) {
    temp_.WriteFile("src/Documents/letter.txt", "l");
    temp_.WriteFile("src/Photos/p.jpg", "p");
    Open();
    window_->LimitItem().SetIsSubDir(false);
    SetPaths(temp_ / "src", temp_ / "dst");
    ScriptedMessageBoxBackend boxes;

    Click(Execute());

    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].title, "終了の合図");
    const std::string& prompt = boxes.Boxes()[1].prompt;
    // rfind with start position 0 can match at the very beginning only, so the result 0 means that
    // the text starts with these words.
    EXPECT_EQ(prompt.rfind("コピーを終えました。\r\n", 0), 0u) << "the report comes first, as it was";
    EXPECT_NE(prompt.find("条件選定対象のファイル数：【 0 】"), std::string::npos);
    EXPECT_NE(prompt.find("\r\nｻﾌﾞﾌｫﾙﾀﾞ（2 個）の中のﾌｧｲﾙは対象外のため"), std::string::npos) << prompt;
    EXPECT_NE(prompt.find("「ｻﾌﾞﾌｫﾙﾀﾞにあるﾌｧｲﾙも対象とする」"), std::string::npos) << prompt;

    // Once a file is selected, or the sub-folders are walked, there is no note.
    for (const bool subFolders : {false, true}) {
        // The first pass still leaves the sub-folders out but now has a file at the top to select.
        // The second walks the sub-folders. Either is enough for the note to disappear.
        if (!subFolders) temp_.WriteFile("src/top.txt", "t");
        window_->LimitItem().SetIsSubDir(subFolders);
        // One backend serves several runs here, so its record is emptied to keep the result at
        // index 1.
        boxes.ClearBoxes();
        Click(Execute());
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_EQ(boxes.Boxes()[1].prompt.find("ｻﾌﾞﾌｫﾙﾀﾞ（"), std::string::npos) << boxes.Boxes()[1].prompt;
    }
}

// The preview and the result count what a removed folder holds, and both
// say whether things go to the trash or for good.
TEST_F(FileViewTest, RemovedFolderContentsAreCountedInThePreviewAndTheResult) {
    const std::string dataHome = temp_.MakeDir("data");
    ScopedDataHome scopedDataHome(dataHome);
    // Each pass writes the whole tree again, because the run before has removed the destination's
    // extra entries. The window is opened once and then used for both passes.
    for (const bool toTrash : {true, false}) {
        temp_.WriteFile("src/a.txt", "a");
        temp_.WriteFile("dst/orphan.txt", "o");
        for (int i = 0; i < 40; ++i) temp_.WriteFile("dst/extra/f" + std::to_string(i), "x");
        temp_.WriteFile("dst/extra/inner/last", "x");
        if (!window_) Open();
        window_->LimitItem().SetIsSync(true);
        gcls_MyStatus->DeleteToTrash(toTrash);
        SetPaths(temp_ / "src", temp_ / "dst");
        ScriptedMessageBoxBackend boxes;
        PreviewSeen seen;
        AnswerPreview(seen, "Cmd_OK");
        Click(Execute());
        // Worked out from the tree: extra holds f0 to f39 and inner/last, which makes 41 files,
        // and with inner there are 2 folders. Just orphan.txt is a file removed on its own, hence
        // 1 here, while the result adds up to 1 + 41 = 42 files.
        EXPECT_EQ(seen.count, std::string("ﾌｧｲﾙ 1 個とﾌｫﾙﾀﾞ 2 個（中のﾌｧｲﾙ 41 個を含む）を") +
                                  (toTrash ? "ごみ箱へ移動します。" : "完全に削除します。"));
        EXPECT_EQ(seen.lines, (std::vector<std::string>{"Remove : " + temp_ / "dst/orphan.txt",
                                                        "RemDir : " + temp_ / "dst/extra"}));
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_NE(boxes.Boxes()[0].prompt.find(std::string("ｺﾋﾟｰ先だけにあるﾌｧｲﾙとﾌｫﾙﾀﾞは削除します（") +
                                               (toTrash ? "ごみ箱へ移動します" : "完全に削除します") + "）"),
                  std::string::npos)
            << boxes.Boxes()[0].prompt;
        const std::string& result = boxes.Boxes()[1].prompt;
        EXPECT_EQ(boxes.Boxes()[1].title, "終了の合図");
        EXPECT_NE(result.find("削除したディレクトリの数：【 2 】\r\n削除したファイルの数：【 42 】\r\n"
                              "（削除したディレクトリの中にあったディレクトリ 1 個とファイル 41 個を含みます。）\r\n" +
                              std::string(toTrash ? "削除したものはごみ箱へ移動しました。" : "ごみ箱を使わず、完全に削除しました。")),
                  std::string::npos)
            << result;
        EXPECT_FALSE(temp_.Exists("dst/extra"));
        EXPECT_EQ(temp_.Exists("data/Trash/files/extra/inner/last"), toTrash);
        // Without this, the files trashed in the first pass would still be found in the second,
        // which deletes for good and expects nothing in the trash.
        std::filesystem::remove_all(temp_ / "data/Trash");
    }
}

TEST_F(FileViewTest, ReportLinkShrinksWhilePressed) {
    Open();
    ReportLink()->show();
    const double points = ReportLink()->font().pointSizeF();
    // Press and release are sent apart, since the smaller font lasts just as long as the button is
    // held. The release restores the exact size, so repeated clicks do not shrink the text step by
    // step.
    MousePress(ReportLink());
    EXPECT_DOUBLE_EQ(ReportLink()->font().pointSizeF(), points - 1);
    MouseRelease(ReportLink());
    EXPECT_DOUBLE_EQ(ReportLink()->font().pointSizeF(), points);
    EXPECT_TRUE(ClipboardText().empty());  // no run yet: the link holds no list
}

// Shift and a click on the report link compares the two boxes' backup:
// the progress line and the abort button of a run, no confirmation, the
// report in its own box and the differences on the clipboard and the link.
TEST_F(FileViewTest, ShiftClickOnTheReportLinkChecksTheBackup) {
    for (const char* side : {"src", "dst"}) {
        temp_.WriteFile(std::string(side) + "/a.txt", "alpha");
        temp_.WriteFile(std::string(side) + "/sub/c.txt", "gamma");
    }
    temp_.WriteFile("src/b.txt", "beta");
    // Replaces the equal copy by one of the same length, five letters in capitals, so the
    // difference can be found by reading the contents but not by the size.
    temp_.WriteFile("dst/sub/c.txt", "GAMMA");
    Open();
    window_->LimitItem().SetIsSubDir(true);
    const std::string source = temp_ / "src";
    SetPaths(source, temp_ / "dst");
    // No run has taken place and the link would still be hidden, so it is shown by hand to be
    // clickable.
    ReportLink()->show();
    bool ranWithTheLine = false;
    DuringRun([&] { ranWithTheLine = !OptionArea()->isHidden() && window_->IsRunning(); });
    ScriptedMessageBoxBackend boxes;

    Click(ReportLink(), Qt::ShiftModifier);

    EXPECT_TRUE(ranWithTheLine);
    // A single box: the check starts without a confirmation, so the report is box 0 here and not
    // box 1 as after a copying run.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].title, "照合の結果");
    EXPECT_EQ(boxes.Boxes()[0].style, 48);
    // Three files are checked: a.txt, b.txt and sub/c.txt. One of them is missing in the
    // destination and one differs. The missing file is included in the 3.
    EXPECT_EQ(boxes.Boxes()[0].prompt, "照合を終えました。\r\n" + std::string(49, '-') +
                                           "\r\n照合したファイルの数：【 3 】\r\n内容が違うファイルの数：【 1 】\r\n"
                                           "コピー先に無いファイルの数：【 1 】\r\n\r\n"
                                           "指定ディレクトリ配下の全ファイル数：【 3 】\r\n");
    const std::string list = "Missing : " + JoinPath(source, "b.txt") + CrLf + "Differs : " + source + "/sub/c.txt" + CrLf;
    EXPECT_EQ(ClipboardText(), list);
    // The check reads and reports. The missing file is not copied and the differing copy keeps its
    // content.
    EXPECT_FALSE(temp_.Exists("dst/b.txt"));
    EXPECT_EQ(TempDir::ReadFile(temp_ / "dst/sub/c.txt"), "GAMMA");
    EXPECT_FALSE(ReportLink()->isHidden());
    ExpectIdle();

    // A plain click hands out the check's list again; once the copies are
    // equal, the box says so with the information icon and the list is empty.
    SetClipboardText("other");
    Click(ReportLink());
    EXPECT_EQ(ClipboardText(), list);
    temp_.WriteFile("dst/b.txt", "beta");
    temp_.WriteFile("dst/sub/c.txt", "gamma");
    Click(ReportLink(), Qt::ShiftModifier);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].style, 64);
    // An empty list is put on the clipboard as this word and not as empty text, the same as after
    // a copying run that copies nothing.
    EXPECT_EQ(ClipboardText(), "なし");
    // Shift with another key held is no check.
    Click(ReportLink(), Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST_F(FileViewTest, AbortStopsACheckAndSaysSo) {
    temp_.WriteFile("src/root.txt", "r");
    temp_.WriteFile("src/sub1/a.txt", "a");
    Open();
    window_->LimitItem().SetIsSubDir(true);
    SetPaths(temp_ / "src", temp_ / "dst");
    ReportLink()->show();
    ScriptedMessageBoxBackend boxes;
    // One answer is enough: a check asks no confirmation, so the abort question is the first box
    // and takes it.
    boxes.QueueAnswer(MsgAnswer::Yes);
    // The click falls while the root file is shown, before sub1 is entered. Without this known
    // moment the small tree could be finished before the click.
    WhileShowing("src/root.txt", [&] { Click(Abort()); });

    Click(ReportLink(), Qt::ShiftModifier);

    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].title, "中断確認");
    EXPECT_EQ(boxes.Boxes()[1].title, "照合の結果");
    EXPECT_EQ(boxes.Boxes()[1].prompt, "処理を中止しました。\r\n");
    EXPECT_FALSE(temp_.Exists("dst"));
    ExpectIdle();
}

TEST_F(FileViewTest, UnchangedRerunCopiesNothingAndListsNone) {
    temp_.WriteFile("src/a.txt", "alpha");
    Open();
    window_->LimitItem().SetIsSubDir(true);  // the run creates the missing destination
    SetPaths(temp_ / "src", temp_ / "dst/new");
    ScriptedMessageBoxBackend boxes;
    Click(Execute());
    EXPECT_EQ(TempDir::ReadFile(temp_ / "dst/new/a.txt"), "alpha");
    Click(Execute());
    // Two boxes for each run, the confirmation and the result, so index 3 is the result of the
    // second run.
    ASSERT_EQ(boxes.Boxes().size(), 4u);
    EXPECT_NE(boxes.Boxes()[3].prompt.find("コピーしたファイルの数　：【 0 】"), std::string::npos);
    EXPECT_EQ(ClipboardText(), "なし");
}

TEST_F(FileViewTest, RefusedRunShowsTheFailureWithTheJobsReason) {
    // A file passes the existence check, but a mirroring run needs a folder.
    temp_.WriteFile("src.txt", "a");
    Open();
    window_->LimitItem().SetIsSync(true);
    SetPaths(temp_ / "src.txt", temp_ / "dst");
    // Marks the clipboard. A run that is refused as a whole leaves the text in place, unlike one
    // that ends with single failures, which puts its list there.
    SetClipboardText("before");
    ScriptedMessageBoxBackend boxes;

    Click(Execute());

    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].title, "失敗の合図");
    EXPECT_EQ(boxes.Boxes()[1].style, 48);
    const std::string& prompt = boxes.Boxes()[1].prompt;
    EXPECT_EQ(prompt.rfind("失敗しました。\r\n", 0), 0u);
    // The job's reason has to follow the first line, but its wording is left open: just a longer
    // text is required.
    EXPECT_GT(prompt.size(), std::string("失敗しました。\r\n").size());
    EXPECT_EQ(ClipboardText(), "before");
    EXPECT_FALSE(ReportLink()->isHidden());
    EXPECT_FALSE(temp_.Exists("dst"));
    ExpectIdle();
}

// How the abort question is answered and how the run ends. An empty prompt means that the text of
// the last box is not checked, and subTwoCopied tells whether the walk got as far as the last
// folder.
struct AbortCase {
    const char* name;
    std::vector<int> answers;  // to the abort question at each folder entered after the click
    std::string title;
    std::string prompt;
    bool subTwoCopied;
};

void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }

class AbortTest : public FileViewTest, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(AbortTest, AbortButtonReachesTheRunningJob) {
    const AbortCase& c = GetParam();
    temp_.WriteFile("src/root.txt", "r");
    temp_.WriteFile("src/sub1/a.txt", "a");
    temp_.WriteFile("src/sub2/b.txt", "b");
    Open();
    window_->LimitItem().SetIsSubDir(true);
    const std::string source = temp_ / "src";
    SetPaths(source, temp_ / "dst");
    ScriptedMessageBoxBackend boxes;
    // The first answer goes to the confirmation and those of the case follow it. With the queue in
    // another order the abort answer would be spent on the confirmation.
    boxes.QueueAnswer(MsgAnswer::Ok);
    for (int answer : c.answers) boxes.QueueAnswer(answer);
    WhileShowing("src/root.txt", [&] { Click(Abort()); });

    Click(Execute());

    const auto& shown = boxes.Boxes();
    // The boxes are the confirmation, one abort question per answer, and the result: 3 for "Yes"
    // and 4 for "NoTwice". The loop below therefore starts at 1 and ends at the number of answers.
    ASSERT_EQ(shown.size(), 2 + c.answers.size());
    for (std::size_t i = 1; i <= c.answers.size(); ++i) {
        EXPECT_EQ(shown[i].title, "中断確認");
        EXPECT_EQ(shown[i].style, 36);
        EXPECT_EQ(shown[i].prompt, "処理を中断しますか？");
    }
    EXPECT_EQ(shown.back().title, c.title);
    if (!c.prompt.empty()) {
        EXPECT_EQ(shown.back().prompt, c.prompt);
    }
    EXPECT_TRUE(temp_.Exists("dst/root.txt"));
    EXPECT_EQ(temp_.Exists("dst/sub2/b.txt"), c.subTwoCopied);
    EXPECT_FALSE(ReportLink()->isHidden());
    ExpectIdle();
    // The link holds what was copied before the abort.
    Click(ReportLink());
    // Just the beginning is compared, because the list goes on when the run was continued.
    // root.txt is copied before the abort takes effect, so it is in the list in both cases.
    EXPECT_EQ(ClipboardText().rfind(JoinPath(source, "root.txt") + CrLf, 0), 0u);
}

// "Yes" ends the run at the first question, so sub2 is never copied. After "No" the click is still
// remembered and the question returns at the next folder, sub1 and then sub2, and with both
// answered No the run ends as a normal one.
INSTANTIATE_TEST_SUITE_P(
    Answers, AbortTest,
    ::testing::Values(AbortCase{"Yes", {MsgAnswer::Yes}, "失敗の合図", "処理を中止しました。\r\n", false},
                      AbortCase{"NoTwice", {MsgAnswer::No, MsgAnswer::No}, "終了の合図", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileViewTest, AbortClickReachesTheJobWithinFiftyMillisecondsAtTheDefaultPace) {
    // SetUp has set the interval to 0, which lets events through at each path. This test measures
    // the pace of real use, so the default is put back.
    Frm_FileView::SetEventInterval(Frm_FileView::DefaultEventIntervalMicroseconds);
    // 60 folders of 100 files make 6000 copies, enough for the run to last beyond the 10 ms after
    // which the click comes.
    for (int folder = 0; folder < 60; ++folder) {
        for (int file = 0; file < 100; ++file) {
            temp_.WriteFile("src/f" + std::to_string(folder) + "/" + std::to_string(file) + ".txt", "x");
        }
    }
    Open();
    window_->LimitItem().SetIsSubDir(true);
    SetPaths(temp_ / "src", temp_ / "dst");
    ScriptedMessageBoxBackend boxes;
    boxes.QueueAnswer(MsgAnswer::Ok);
    boxes.QueueAnswer(MsgAnswer::Yes);
    QElapsedTimer sinceStart;
    qint64 clickedAt = -1;
    bool clickedDuringRun = false;
    constexpr int ClickAfterMs = 10;
    QTimer::singleShot(ClickAfterMs, [&] {
        clickedAt = sinceStart.elapsed();
        clickedDuringRun = window_->IsRunning();
        Click(Abort());
    });
    sinceStart.start();

    Click(Execute());

    ASSERT_TRUE(clickedDuringRun) << "the run ended before the click; make the tree larger";
    // The timer was due after 10 ms, and what goes beyond that is the time the job kept events
    // waiting. A click handled at 37 ms came 27 ms late and passes, one handled at 60 ms came 50
    // ms late and fails.
    EXPECT_LT(clickedAt - ClickAfterMs, 50);
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[1].title, "中断確認");
    EXPECT_EQ(boxes.Boxes()[2].prompt, "処理を中止しました。\r\n");
    // f9 is the last folder when names are sorted as text and f59 when they are sorted as numbers.
    // If the last files of both were there, the run would have gone through the whole tree in
    // either order.
    EXPECT_FALSE(temp_.Exists("dst/f9/99.txt") && temp_.Exists("dst/f59/99.txt"));
    ExpectIdle();
}

// "中断" inside a large file, while the figures beside the path move: the
// copy under way is dropped at once and the question follows; Yes leaves
// the old copy as it was and no temporary.
TEST_F(FileViewTest, AbortInsideALargeFileStopsItsCopyAtOnce) {
    QV_REQUIRE(fstest::RunningAsRoot(), "root, to mount a FUSE drive");
    // The cast comes before the shift, since 2048 << 20 is 2 to the power of 31 and does not fit a
    // 32-bit int.
    constexpr std::uint64_t Bytes = std::uint64_t(2048) << 20;
    fstest::FuseDrive drive(fstest::FuseDrive::Kind::ExFat, 2304);
    QV_REQUIRE(drive.Ok(), drive.Missing());
    temp_.MakeDir("src");
    ASSERT_TRUE(fstest::MakeAllocatedFile(temp_ / "src/big.bin", Bytes));
    const std::string backup = drive.Path() + "/dst";
    ASSERT_TRUE(std::filesystem::create_directory(backup));
    // The stream is a temporary object, so it is closed at the end of this statement and the old
    // copy is complete before the run starts.
    std::ofstream(backup + "/big.bin") << "old copy";
    // The source a day newer, so the date check copies it too (the drive
    // stamps the old copy when it has closed it, a while after the write).
    std::filesystem::last_write_time(temp_ / "src/big.bin",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(24));
    Open();
    SetPaths(temp_ / "src", backup);
    std::vector<std::string> figures;
    QObject::connect(Find<QLineEdit>(window_.get(), "Txt_Figures"), &QLineEdit::textChanged,
                     [&](const QString& text) { figures.push_back(text.toStdString()); });
    ScriptedMessageBoxBackend boxes;
    boxes.QueueAnswer(MsgAnswer::Ok);
    boxes.QueueAnswer(MsgAnswer::Yes);
    QElapsedTimer sinceStart;
    // Stays at -1 if the click never comes, for example when the run ends early. The ASSERT after
    // the run uses that and prints the last box as the reason.
    qint64 clickedAt = -1;
    QTimer click;
    click.setSingleShot(true);
    click.setInterval(500);
    QObject::connect(&click, &QTimer::timeout, [&] {
        clickedAt = sinceStart.elapsed();
        Click(Abort());
    });
    // The half second counts from the first moment the run lets events through, not from the
    // preparation before it, so the click falls into the copying of the file.
    DuringRun([&] {
        sinceStart.start();
        click.start();
    });

    Click(Execute());

    ASSERT_GE(clickedAt, 0) << "the click never came during the run: " << boxes.Boxes().back().prompt;
    // Measured from the click to the end of the whole run, with the question answered by the
    // backend at once. If the click had to wait for the rest of the file, that time would appear
    // here.
    EXPECT_LT(sinceStart.elapsed() - clickedAt, 1000) << "the copy went on after the click";
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[1].prompt, "処理を中断しますか？");
    EXPECT_EQ(boxes.Boxes()[2].prompt, "処理を中止しました。\r\n");
    EXPECT_EQ(TempDir::ReadFile(backup + "/big.bin"), "old copy");
    // The copy is written under a temporary name containing this mark, so a leftover would show
    // that the dropped copy was not cleared away.
    for (const auto& entry : std::filesystem::directory_iterator(backup)) {
        EXPECT_EQ(entry.path().filename().string().find(".qvtmp-"), std::string::npos) << entry.path();
    }
    ASSERT_FALSE(figures.empty());
    // The last figures read 0 of 1 file, so the file was under way and not counted as finished
    // when the run stopped.
    EXPECT_NE(figures.back().find("0 / 1 ﾌｧｲﾙ\u3000"), std::string::npos) << figures.back();
    ExpectIdle();
}

TEST_F(FileViewTest, SecondExecuteDuringARunStartsNothingAndAbortStillReachesTheJob) {
    temp_.WriteFile("src/root.txt", "r");
    temp_.WriteFile("src/sub1/a.txt", "a");
    Open();
    window_->LimitItem().SetIsSubDir(true);
    SetPaths(temp_ / "src", temp_ / "dst");
    ScriptedMessageBoxBackend boxes;
    boxes.QueueAnswer(MsgAnswer::Ok);
    boxes.QueueAnswer(MsgAnswer::Yes);
    WhileShowing("src/root.txt", [&] {
        // If this second click opened a confirmation, it would take the queued Yes and push the
        // abort question back. The titles of the three boxes, checked below, show that it does
        // nothing.
        Click(Execute());
        Click(Abort());
    });

    Click(Execute());

    const auto& shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title, "実行確認");
    EXPECT_EQ(shown[1].title, "中断確認");
    EXPECT_EQ(shown[2].prompt, "処理を中止しました。\r\n");
    EXPECT_FALSE(temp_.Exists("dst/sub1"));
    ExpectIdle();
}

TEST_F(FileViewTest, ClosingDuringARunStopsTheJobBeforeTheProgramEnds) {
    temp_.WriteFile("src/root.txt", std::string(1 << 20, 'r'));
    temp_.WriteFile("src/sub1/a.txt", "a");
    temp_.WriteFile("src/sub2/b.txt", "b");
    WriteStatus("\r\nA", "A", {{"A", temp_ / "src", temp_ / "dst"}});
    Open();
    window_->LimitItem().SetIsSubDir(true);
    ScriptedMessageBoxBackend boxes;
    // Starts at -1, so that the 0 expected below also proves that the action ran: the window was
    // closed and the quit had not yet been asked for.
    int quitsDuringRun = -1;
    WhileShowing("src/root.txt", [&] {
        window_->close();
        quitsDuringRun = quitCalls_;
    });

    Click(Execute());

    EXPECT_EQ(quitsDuringRun, 0);
    // The quit is held back until the job has stopped and is then asked for once, not a second
    // time when the run returns to the window.
    EXPECT_EQ(quitCalls_, 1);
    EXPECT_FALSE(window_->isVisible());
    ASSERT_EQ(boxes.Boxes().size(), 1u);  // the confirmation; no abort question, no result box
    EXPECT_TRUE(temp_.Exists("dst/root.txt"));
    EXPECT_FALSE(temp_.Exists("dst/sub1"));
    EXPECT_FALSE(temp_.Exists("dst/sub2"));
    // No hidden name is left in the destination, so the interrupted run has also cleared away its
    // temporary files.
    EXPECT_TRUE(HiddenNames(temp_ / "dst").empty());
    EXPECT_EQ(CurrentMousePointer(), MousePointer::Default);
    EXPECT_EQ(ReadStatus()->LastItem(), "A");
}

// ---------------------------------------------------------------------------
// Commands on the paths and the saved settings

TEST_F(FileViewTest, DestinationLabelSwapsThePathsUnlessShiftAloneIsHeld) {
    WriteStatus("\r\nA", "A", {{"A", "/data/a", "/backup/a"}});
    Open();
    auto* label = Find<LinkLabel>(window_.get(), "Lbl_ChangeReverse");
    ScriptedMessageBoxBackend boxes;

    // The press alone is enough, no release is needed. The swap changes the boxes and the paths in
    // force, while the title stays A.
    MousePress(label);
    EXPECT_EQ(Source()->text(), QStringLiteral("/backup/a"));
    EXPECT_EQ(Destination()->text(), QStringLiteral("/data/a"));
    EXPECT_EQ(window_->CurrentPath元(), "/backup/a");
    EXPECT_EQ(window_->CurrentTitle(), "A");
    // With Control held as well, Shift has no special meaning: the paths are swapped back and no
    // question about clearing appears.
    MousePress(label, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Source()->text(), QStringLiteral("/data/a"));
    EXPECT_TRUE(boxes.Boxes().empty());
    // The store still holds the setting as saved.
    gcls_MyStatus->SetItem("A");
    EXPECT_EQ(gcls_MyStatus->Path元(), "/data/a");
}

// One press with Shift on the destination label. `titles` is the full sequence of boxes, so a
// question too many or too few fails the case. keptAfterwards and inTrash are about dst/old/b.txt,
// and both are false when it was deleted for good.
struct ClearCase {
    const char* name;
    std::string destination;  // "@" stands for the temporary folder
    bool toTrash;             // the preference DeleteToTrash
    std::vector<int> answers;  // none left: the box's default answer
    std::vector<std::string> titles;
    bool keptAfterwards;
    bool inTrash;
    bool trashUnusable = false;
    std::string prompt = {};  // of the first box, when given
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

const std::string NoDestinationText = "『コピー先』指定なしはいけません。\r\n何かしら指定してください。";

// The home trash lives under the test folder.
class ClearDestinationTest : public FileViewTest, public ::testing::WithParamInterface<ClearCase> {
protected:
    // These three build on each other and are initialised in the order written: the folder is made
    // first, then becomes the data home, and then gives the path of the trash. The fixture's temp_
    // is ready by then, as the base class is constructed earlier.
    const std::string dataHome_ = temp_.MakeDir("data");
    ScopedDataHome scopedDataHome_{dataHome_};
    const std::string trash_ = dataHome_ + "/Trash";
};

TEST_P(ClearDestinationTest, ShiftPressOnTheDestinationLabel) {
    const ClearCase& c = GetParam();
    temp_.WriteFile("src/a.txt", "a");
    temp_.WriteFile("dst/old/b.txt", "b");
    // A plain file where the trash folder belongs makes moving to the trash fail, which leads to
    // the second question about deleting for good.
    if (c.trashUnusable) temp_.WriteFile("data/Trash", "not a folder");
    Open();
    gcls_MyStatus->DeleteToTrash(c.toTrash);
    const std::string destination = Expand(c.destination, temp_.Path());
    SetPaths(temp_ / "src", destination);
    ScriptedMessageBoxBackend boxes;
    for (int answer : c.answers) boxes.QueueAnswer(answer);

    MousePress(Find<LinkLabel>(window_.get(), "Lbl_ChangeReverse"), Qt::ShiftModifier);

    std::vector<std::string> titles;
    for (const auto& box : boxes.Boxes()) titles.push_back(box.title);
    EXPECT_EQ(titles, c.titles);
    if (!c.prompt.empty() && !boxes.Boxes().empty()) {
        EXPECT_EQ(boxes.Boxes()[0].prompt, c.prompt);
    }
    // The folder's fate is checked in each case, and the source and the text in the destination
    // box have to stay as they are, whatever was answered.
    EXPECT_EQ(temp_.Exists("dst/old/b.txt"), c.keptAfterwards);
    EXPECT_TRUE(temp_.Exists("src/a.txt"));
    EXPECT_EQ(Destination()->text(), Q(destination));
    EXPECT_EQ(temp_.Exists("data/Trash/files/dst/old/b.txt"), c.inTrash);
    if (c.inTrash) {
        EXPECT_NE(TempDir::ReadFile(trash_ + "/info/dst.trashinfo").find("\nPath=" + temp_ / "dst" + "\n"),
                  std::string::npos);
    }
    if (boxes.Boxes().size() > 1 && boxes.Boxes()[1].title == "削除確認") {
        EXPECT_EQ(boxes.Boxes()[1].prompt, "この場所ではごみ箱が使えません。\r\n完全に削除しますか？");
        // The second button, No, is the default, so pressing Enter keeps the folder.
        // "NoTrashAndEnterAlone" relies on this and ends without a further box.
        EXPECT_EQ(boxes.Boxes()[1].style, MsgStyle::YesNo + MsgStyle::Exclamation + MsgStyle::DefaultButton2);
    }
}

const std::vector<std::string> AskedAndDone = {"削除確認", "完了確認"};

// "@/none" does not exist, and after Yes the folder counts as deleted while dst, which was not the
// target, stays. "@" is the temporary folder, which contains src, so it is refused without a
// question. With an unusable trash a first Yes leads to a second question, and just another Yes
// removes the folder, giving three boxes in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClearDestinationTest,
    ::testing::Values(
        ClearCase{"ToTheTrash", "@/dst", true, {MsgAnswer::Yes}, AskedAndDone, false, true},
        ClearCase{"ForGood", "@/dst", false, {MsgAnswer::Yes}, AskedAndDone, false, false},
        ClearCase{"No", "@/dst", true, {MsgAnswer::No}, {"削除確認"}, true, false},
        ClearCase{"EnterAloneKeepsEverything", "@/dst", true, {}, {"削除確認"}, true, false},
        ClearCase{"MissingFolderCountsAsDeleted", "@/none", true, {MsgAnswer::Yes}, AskedAndDone, true, false},
        ClearCase{"FolderHoldingTheSourceIsRefused", "@", true, {MsgAnswer::Yes}, {"エラー"}, true, false},
        ClearCase{"NoTrashAndNo", "@/dst", true, {MsgAnswer::Yes, MsgAnswer::No}, {"削除確認", "削除確認"}, true,
                  false, true},
        ClearCase{"NoTrashAndEnterAlone", "@/dst", true, {MsgAnswer::Yes}, {"削除確認", "削除確認"}, true, false,
                  true},
        ClearCase{"NoTrashAndYes", "@/dst", true, {MsgAnswer::Yes, MsgAnswer::Yes},
                  {"削除確認", "削除確認", "完了確認"}, false, false, true},
        // Refused before the question: nothing is asked, nothing deleted.
        ClearCase{"EmptyDestinationIsRefused", "", true, {MsgAnswer::Yes}, {"エラー"}, true, false, false,
                  NoDestinationText},
        ClearCase{"BlankDestinationIsRefused", "   ", true, {MsgAnswer::Yes}, {"エラー"}, true, false, false,
                  NoDestinationText}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileViewTest, ClearQuestionNamesTheFolderAndCountsWhatGoes) {
    const std::string dataHome = temp_.MakeDir("data");
    ScopedDataHome scopedDataHome(dataHome);
    temp_.WriteFile("src/a.txt", "a");
    temp_.WriteFile("dst/old/b.txt", "b");
    temp_.WriteFile("dst/old/deeper/c.txt", "c");
    temp_.WriteFile("dst/.hidden", "h");
    temp_.WriteFile("dst/name with blank /d.txt", "d");
    // A link to the source's folder inside the destination. It goes as a single entry, and what
    // lies behind it is neither counted nor entered.
    fstest::MakeLink(temp_ / "src", temp_ / "dst/link");
    Open();
    SetPaths(temp_ / "src", temp_ / "dst");
    for (bool toTrash : {true, false}) {
        gcls_MyStatus->DeleteToTrash(toTrash);
        ScriptedMessageBoxBackend boxes;
        boxes.QueueAnswer(MsgAnswer::No);
        MousePress(Find<LinkLabel>(window_.get(), "Lbl_ChangeReverse"), Qt::ShiftModifier);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].style, MsgStyle::YesNo + MsgStyle::Question + MsgStyle::DefaultButton2);
        // The 5 files are old/b.txt, old/deeper/c.txt, .hidden, d.txt and the link. The 3 folders
        // are old, old/deeper and the one whose name ends in a blank. The folder dst itself is not
        // counted, although it goes too.
        EXPECT_EQ(boxes.Boxes()[0].prompt, "コピー先の領域をクリアしますか？\r\n\r\nｺﾋﾟｰ先[" + temp_ / "dst" +
                                               "]\r\nﾌｫﾙﾀﾞごと、中のﾌｧｲﾙ 5 個とﾌｫﾙﾀﾞ 3 個を" +
                                               (toTrash ? "ごみ箱へ移動します。" : "完全に削除します。"));
    }
    EXPECT_TRUE(temp_.Exists("dst/old/deeper/c.txt"));
}

// A destination that is a mounted disk of its own: its entries go to the
// trash at its top, whose folders stay, and the mount point itself stays.
TEST_F(FileViewTest, ClearingAMountedDiskMovesItsEntriesToItsOwnTrash) {
    const std::string dataHome = temp_.MakeDir("data");
    ScopedDataHome scopedDataHome(dataHome);
    fstest::SmallTmpfs disk(temp_ / "disk", 1024);
    QV_REQUIRE(disk.Mounted(), "mounting a tmpfs is refused here");
    // On a disk of its own the trash folder carries the user's number. It is filled with an
    // earlier entry here, to show that clearing the disk does not empty it.
    const std::string ownTrash = ".Trash-" + std::to_string(::getuid());
    temp_.WriteFile("src/a.txt", "a");
    temp_.WriteFile("disk/old/b.txt", "b");
    temp_.WriteFile("disk/c.txt", "c");
    temp_.WriteFile("disk/" + ownTrash + "/files/earlier.txt", "e");
    temp_.WriteFile("disk/" + ownTrash + "/info/earlier.txt.trashinfo", "[Trash Info]\nPath=earlier.txt\n");
    Open();
    SetPaths(temp_ / "src", temp_ / "disk");
    ScriptedMessageBoxBackend boxes;
    boxes.QueueAnswer(MsgAnswer::Yes);

    MousePress(Find<LinkLabel>(window_.get(), "Lbl_ChangeReverse"), Qt::ShiftModifier);

    ASSERT_EQ(boxes.Boxes().size(), 2u);
    // Counted are old/b.txt and c.txt as files and old as a folder. The trash folder and its
    // earlier entry are left out, since they stay.
    EXPECT_NE(boxes.Boxes()[0].prompt.find("ﾌｧｲﾙ 2 個とﾌｫﾙﾀﾞ 1 個を"), std::string::npos) << boxes.Boxes()[0].prompt;
    EXPECT_EQ(boxes.Boxes()[1].title, "完了確認");
    EXPECT_EQ(fstest::NamesIn(temp_ / "disk"), std::set<std::string>{ownTrash});
    const std::string trash = temp_ / ("disk/" + ownTrash);
    EXPECT_EQ(fstest::NamesIn(trash + "/files"), (std::set<std::string>{"earlier.txt", "old", "c.txt"}));
    EXPECT_EQ(TempDir::ReadFile(trash + "/files/old/b.txt"), "b");
    // The recorded path is relative to the top of the disk, here just c.txt. In the home trash,
    // the entry for dst has its full path instead.
    EXPECT_NE(TempDir::ReadFile(trash + "/info/c.txt.trashinfo").find("\nPath=c.txt\n"), std::string::npos);
    EXPECT_FALSE(temp_.Exists("data/Trash/files/c.txt"));
}

// Another disk mounted somewhere inside the destination would go with it,
// into the trash or for good: the clearing is refused before the question.
TEST_F(FileViewTest, ClearingADestinationThatHoldsAMountIsRefused) {
    const std::string dataHome = temp_.MakeDir("data");
    ScopedDataHome scopedDataHome(dataHome);
    temp_.WriteFile("src/a.txt", "a");
    temp_.WriteFile("dst/old/b.txt", "b");
    // The mount lies two levels down, so looking at the destination's direct entries would not be
    // enough to find it.
    fstest::SmallTmpfs disk(temp_ / "dst/old/usb", 256);
    QV_REQUIRE(disk.Mounted(), "mounting a tmpfs is refused here");
    temp_.WriteFile("dst/old/usb/other-disk.txt", "o");
    Open();
    SetPaths(temp_ / "src", temp_ / "dst");
    for (bool toTrash : {true, false}) {
        gcls_MyStatus->DeleteToTrash(toTrash);
        ScriptedMessageBoxBackend boxes;
        // Yes is queued although no question is expected. Should one appear after all, it would be
        // agreed to, and the checks of the files below would show the damage.
        boxes.QueueAnswer(MsgAnswer::Yes);
        MousePress(Find<LinkLabel>(window_.get(), "Lbl_ChangeReverse"), Qt::ShiftModifier);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].title, "エラー");
        EXPECT_EQ(boxes.Boxes()[0].prompt,
                  "『コピー先』の中に別のファイルシステムがマウントされているため、クリアできません。");
        EXPECT_EQ(TempDir::ReadFile(temp_ / "dst/old/b.txt"), "b");
        EXPECT_EQ(TempDir::ReadFile(temp_ / "dst/old/usb/other-disk.txt"), "o");
        EXPECT_FALSE(temp_.Exists("data/Trash/files/dst"));
    }
}

// The destination is a second view (a bind mount) of the folder that holds
// the source: no text of the two paths shows it, the folders' identities do.
TEST_F(FileViewTest, ClearingASecondViewOfTheSourcesFolderIsRefused) {
    temp_.WriteFile("outer/src/a.txt", "a");
    // The view shows the same folder under a second path, so view/src is outer/src itself.
    // Clearing the view would delete the source. The mount is a local object and ends before the
    // temporary folder is removed.
    fstest::BindMount view(temp_ / "outer", temp_ / "view");
    QV_REQUIRE(view.Mounted(), "no bind mount can be made here");
    Open();
    SetPaths(temp_ / "outer/src", temp_ / "view");
    ScriptedMessageBoxBackend boxes;
    boxes.QueueAnswer(MsgAnswer::Yes);
    MousePress(Find<LinkLabel>(window_.get(), "Lbl_ChangeReverse"), Qt::ShiftModifier);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, "『コピー先』の中に『コピー元』があるため、クリアできません。");
    EXPECT_EQ(TempDir::ReadFile(temp_ / "outer/src/a.txt"), "a");
}

TEST_F(FileViewTest, NewSettingFromTheDialogJoinsTheListAndTheStatusFile) {
    WriteStatus("\r\nA", "A", {{"A", "/data/a", "/backup/a"}});
    const std::string source = temp_.MakeDir("src");
    Open();
    ScriptedMessageBoxBackend boxes;
    QPoint dialogAt;
    // Txt_Path(0) is the source and Txt_Path(1) the destination. The title has to be empty
    // although A is selected, as this dialog makes a new setting. The position is noted here,
    // while the dialog is still open.
    AnswerNextModal([&](QWidget* dialog) {
        dialogAt = dialog->frameGeometry().topLeft();
        EXPECT_TRUE(Find<TextBox>(dialog, "Txt_Title")->text().isEmpty());
        Find<TextBox>(dialog, "Txt_Title")->setText(QStringLiteral("C"));
        Find<TextBox>(dialog, "Txt_Path(0)")->setText(Q(source));
        Find<TextBox>(dialog, "Txt_Path(1)")->setText(Q(temp_ / "out"));
        Find<QPushButton>(dialog, "Cmd_設定")->click();
    });

    Click(Find<LinkLabel>(window_.get(), "Lbl_CreateNew"));

    const QRect frame = window_->frameGeometry();
    // The dialog opens directly below the window: its left edge is that of the frame and its top
    // is the frame's y plus its height.
    EXPECT_EQ(dialogAt, QPoint(frame.x(), frame.y() + frame.height()));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"", "A", "C"}));
    EXPECT_EQ(List()->currentIndex(), 2);
    EXPECT_EQ(Source()->text(), Q(source));
    EXPECT_EQ(window_->CurrentTitle(), "C");
    // The window is still open, so the new setting was written at confirmation and does not wait
    // for closing. It is also the last item now, and the paths of A are unchanged.
    auto store = ReadStatus();
    EXPECT_EQ(store->List(), "\r\nA\r\nC");
    EXPECT_EQ(store->LastItem(), "C");
    store->SetItem("C");
    EXPECT_EQ(store->Path元(), source);
    EXPECT_EQ(store->Path先(), temp_ / "out");
    store->SetItem("A");
    EXPECT_EQ(store->Path元(), "/data/a");
}

TEST_F(FileViewTest, UpdateOpensWithTheSettingInForceAndStoresTheChange) {
    const std::string source = temp_.MakeDir("src");
    WriteStatus("\r\nA\r\nB", "A", {{"A", source, "/backup/a"}, {"B", "/data/b", "/backup/b"}});
    Open();
    ScriptedMessageBoxBackend boxes;
    // In contrast to a new setting, the dialog comes filled with the one in force. The title is
    // left alone, so the change replaces A and the list keeps its three entries.
    AnswerNextModal([&](QWidget* dialog) {
        EXPECT_EQ(Find<TextBox>(dialog, "Txt_Title")->text(), QStringLiteral("A"));
        EXPECT_EQ(Find<TextBox>(dialog, "Txt_Path(0)")->text(), Q(source));
        Find<TextBox>(dialog, "Txt_Path(1)")->setText(QStringLiteral("/backup/new"));
        Find<QPushButton>(dialog, "Cmd_設定")->click();
    });

    Click(Find<LinkLabel>(window_.get(), "Lbl_CreateUpdate"));

    EXPECT_EQ(Destination()->text(), QStringLiteral("/backup/new"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"", "A", "B"}));
    auto store = ReadStatus();
    store->SetItem("A");
    EXPECT_EQ(store->Path先(), "/backup/new");
    // The other setting is read back too, since the whole file is written and a mistake in the
    // item being stored would show in B.
    store->SetItem("B");
    EXPECT_EQ(store->Path先(), "/backup/b");
}

class DeleteSettingTest : public FileViewTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DeleteSettingTest, AsksAndRemovesTheSelectedSetting) {
    const bool yes = GetParam();
    WriteStatus("\r\nA\r\nB", "B", {{"A", "/data/a", "/backup/a"}, {"B", "/data/b", "/backup/b"}});
    Open();
    ScriptedMessageBoxBackend boxes;
    boxes.QueueAnswer(yes ? MsgAnswer::Yes : MsgAnswer::No);

    Click(Find<LinkLabel>(window_.get(), "Lbl_フィルタ削除"));

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].prompt, "「B」を削除しますか？");
    EXPECT_EQ(boxes.Boxes()[0].style, 36);
    auto store = ReadStatus();
    if (yes) {
        EXPECT_EQ(Entries(), (std::vector<std::string>{"", "A"}));
        // After the deletion nothing is selected, neither A nor the empty entry, and B is gone
        // both from the list text and as a stored setting.
        EXPECT_EQ(List()->currentIndex(), -1);
        EXPECT_EQ(store->List(), "\r\nA");
        EXPECT_FALSE(store->Exists("B"));
    } else {
        EXPECT_EQ(Entries(), (std::vector<std::string>{"", "A", "B"}));
        EXPECT_TRUE(store->Exists("B"));
    }
    // Holds for both answers: deleting a setting does not clear the paths in the boxes, so they
    // can still be used for a run.
    EXPECT_EQ(Source()->text(), QStringLiteral("/data/b"));
}

INSTANTIATE_TEST_SUITE_P(Answers, DeleteSettingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Yes" : "No"; });

TEST_F(FileViewTest, DropsAndExplorerButtonsWorkOnTheBoxes) {
    const std::string folder = temp_.MakeDir("dropped");
    Open();
    ScriptedMessageBoxBackend boxes;
    ScriptedShellBackend shell;

    EXPECT_TRUE(DropFiles(Destination(), {folder}));
    EXPECT_EQ(Destination()->text(), Q(folder));
    // More than one path is refused with a box and none of them is taken, so the source stays
    // empty. The click on the first explorer button below depends on that to get its message about
    // a missing path.
    DropFiles(Source(), {folder, temp_ / "a", temp_ / "b"});
    EXPECT_TRUE(Source()->text().isEmpty());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].title, "2つ以上はごめんなさい");

    Click(Find<QToolButton>(window_.get(), "Cmd_Explore01"));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].prompt, "『ｺﾋﾟｰ元』指定なしはいけません。\r\n何かしら指定してください。");
    Click(Find<QToolButton>(window_.get(), "Cmd_Explore02"));
    // The list has one folder, so the first button with its empty box has opened nothing and the
    // second has opened the destination.
    EXPECT_EQ(shell.opened, std::vector<std::string>{folder});

    // A path the status file cannot carry back never reaches a box.
    DropFiles(Destination(), {temp_.MakeDir("line\nbreak")});
    DropFiles(Source(), {temp_.MakeDir("a<b")});
    EXPECT_EQ(Destination()->text(), Q(folder));
    EXPECT_TRUE(Source()->text().isEmpty());
    ASSERT_EQ(boxes.Boxes().size(), 4u);
    EXPECT_EQ(boxes.Boxes()[2].prompt, "『コピー先』に「<」「>」や改行は使えません。\r\n選択しなおしてください。");
    EXPECT_EQ(boxes.Boxes()[3].prompt, "『コピー元』に「<」「>」や改行は使えません。\r\n選択しなおしてください。");
    EXPECT_EQ(boxes.Boxes()[3].title, "エラー");
}

TEST_F(FileViewTest, FilterDialogOpensBesideTheWindowAndItsConfirmationNamesThePreset) {
    Open();
    gcls_MyStatus->SettingString("before");
    ScriptedMessageBoxBackend boxes;
    QRect dialogFrame;
    // The first visit ends with cancel and must leave the name of the preset alone. The frame is
    // read inside the callback, as the dialog is closed afterwards.
    AnswerNextModal([&](QWidget* dialog) {
        dialogFrame = dialog->frameGeometry();
        Find<QPushButton>(dialog, "Cmd_キャンセル")->click();
    });
    Click(Find<LinkLabel>(window_.get(), "Img_File"));
    // At the window's right edge, moved left as far as keeps it on the screen.
    const QRect frame = window_->frameGeometry();
    const QRect screen = window_->screen()->availableGeometry();
    const int besideX = frame.x() + frame.width();
    // QRect::right() is the last column inside the rectangle, hence the + 1. On a screen from 0 to
    // 799 with a dialog 300 wide, the largest x is 799 + 1 - 300 = 500. A window whose frame ends
    // at 600 would then get its dialog at 500, overlapping it, and one ending at 400 gets it at
    // 400.
    EXPECT_EQ(dialogFrame.topLeft(), QPoint(std::min(besideX, screen.right() + 1 - dialogFrame.width()), frame.y()));
    EXPECT_LE(dialogFrame.right(), screen.right());
    EXPECT_EQ(gcls_MyStatus->SettingString(), "before");

    window_->LimitItem().SetTitle("weekly");
    AnswerNextModal([](QWidget* dialog) { Find<QPushButton>(dialog, "Cmd_設定")->click(); });
    Click(Find<LinkLabel>(window_.get(), "Img_File"));
    // After the confirmation the name in the store is compared with the filter's own title and not
    // with a fixed text, so the two have to agree whatever the dialog made of it.
    EXPECT_EQ(gcls_MyStatus->SettingString(), window_->LimitItem().GetTitle());
    // Coming back from a dialog refills nothing and folds nothing again.
    EXPECT_EQ(window_->pos(), QPoint(0, 0));
    ExpectIdle();
}

}  // namespace
