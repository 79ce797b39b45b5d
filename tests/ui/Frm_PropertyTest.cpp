/*
 * Drives the dialog Frm_Property through its named radio buttons and compares it with the global
 * status store gcls_MyStatus. One table of option pairs feeds the parameterised tests, which
 * follow a value from the store to the buttons, from the buttons to the store and its file, and
 * check that dismissing the dialog changes nothing. Their fixture swaps in a store of its own
 * before a test and puts the previous one back afterwards. The layout tests need no fixture: they
 * inspect captions, flags and geometry on a dialog that is not shown.
 */
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "UiTestSupport.h"
#include "storage/Cls_MyStatus.h"
#include "support/TempDir.h"
#include "ui/Frm_Property.h"

using namespace ui_test;

namespace {

struct PreferencePair {
    const char* optionName;
    const char* element;  // in the status file
    // Reader and writer share one overloaded name in Cls_MyStatus, so the types of these two
    // pointers pick the overload.
    bool (Cls_MyStatus::*get)() const;
    void (Cls_MyStatus::*set)(bool);
    // Captions of members 0 and 1. Pairs made by Pair() keep these defaults; the last two table
    // entries give their own.
    const char* yes = "する";
    const char* no = "しない";
};

bool Get(const PreferencePair& pair) { return ((*gcls_MyStatus).*pair.get)(); }

// Brings all seven options of AllPairs to one value, so that a test can move one and notice
// another moving with it. An option added to the table must be set here too, or it would start
// from whatever the store holds by default.
void SetAll(bool value) {
    gcls_MyStatus->AutoSave(value);
    gcls_MyStatus->DateCheckCopy(value);
    gcls_MyStatus->DefaultToday(value);
    gcls_MyStatus->DefaultSubFolder(value);
    gcls_MyStatus->DefaultSetting(value);
    gcls_MyStatus->DeleteToTrash(value);
    gcls_MyStatus->KeepOverwritten(value);
}

// A name such as AutoSave is ambiguous by itself; the declared types of G and S resolve it to the
// reader and the writer.
template <bool (Cls_MyStatus::*G)() const, void (Cls_MyStatus::*S)(bool)>
PreferencePair Pair(const char* optionName, const char* element) {
    return PreferencePair{optionName, element, G, S};
}

// The pairs in the order of the layout, with their elements in the status file.
const PreferencePair AllPairs[] = {
    Pair<&Cls_MyStatus::AutoSave, &Cls_MyStatus::AutoSave>("Opt_保存", "AutoSave"),
    Pair<&Cls_MyStatus::DateCheckCopy, &Cls_MyStatus::DateCheckCopy>("Opt_FileCheck", "DateCheckCopy"),
    Pair<&Cls_MyStatus::DefaultToday, &Cls_MyStatus::DefaultToday>("Opt_DefaultToday", "DefaultToday"),
    Pair<&Cls_MyStatus::DefaultSubFolder, &Cls_MyStatus::DefaultSubFolder>("Opt_DefaultSubFolder",
                                                                           "DefaultSubFolder"),
    Pair<&Cls_MyStatus::DefaultSetting, &Cls_MyStatus::DefaultSetting>("Opt_DefaultSetting", "DefaultSetting"),
    PreferencePair{"Opt_DeleteToTrash", "DeleteToTrash", &Cls_MyStatus::DeleteToTrash, &Cls_MyStatus::DeleteToTrash,
                   "ごみ箱へ", "完全に削除"},
    PreferencePair{"Opt_KeepOverwritten", "KeepOverwritten", &Cls_MyStatus::KeepOverwritten,
                   &Cls_MyStatus::KeepOverwritten, "ごみ箱へ", "残さない"},
};

}  // namespace

// A fresh status store whose file lives in a temporary folder.
class Frm_PropertyTest : public ::testing::TestWithParam<PreferencePair> {
protected:
    void SetUp() override {
        // The previous store has to be moved out before the next line replaces it, or it would be
        // destroyed. The dialog member already exists at this point, so the tests depend on it
        // reading the store when shown, not when constructed.
        saved = std::move(gcls_MyStatus);
        gcls_MyStatus = std::make_unique<Cls_MyStatus>();
        gcls_MyStatus->SetFilePath(temp.Path());
    }
    void TearDown() override { gcls_MyStatus = std::move(saved); }

    void Open() { ShowAndWait(&dialog); }
    // Member 0 is the "yes" button and 1 the "no" button, giving names such as
    // "Opt_DeleteToTrash(1)".
    QRadioButton* Option(int member) {
        return Find<QRadioButton>(&dialog, QString::fromUtf8(GetParam().optionName) + "(" + QString::number(member) + ")");
    }

    TempDir temp;
    std::unique_ptr<Cls_MyStatus> saved;
    Frm_Property dialog;
};

TEST_P(Frm_PropertyTest, OpensWithTheStoredValueSelected) {
    for (bool value : {true, false}) {
        // The other six options get the opposite value, so a pair wired to the wrong option would
        // open with the wrong button checked.
        SetAll(!value);
        ((*gcls_MyStatus).*GetParam().set)(value);
        // A new dialog for each value, because the selection is made when a dialog is first
        // activated.
        Frm_Property fresh;
        ShowAndWait(&fresh);
        auto* yes = Find<QRadioButton>(&fresh, QString::fromUtf8(GetParam().optionName) + "(0)");
        auto* no = Find<QRadioButton>(&fresh, QString::fromUtf8(GetParam().optionName) + "(1)");
        EXPECT_EQ(yes->isChecked(), value);
        EXPECT_EQ(no->isChecked(), !value);
        EXPECT_EQ(yes->text(), QString::fromUtf8(GetParam().yes));
        EXPECT_EQ(no->text(), QString::fromUtf8(GetParam().no));
    }
}

TEST_P(Frm_PropertyTest, SaveStoresTheChangedPairOnlyAndReachesTheFile) {
    SetAll(true);
    Open();
    Click(Option(1));
    Click(Find<QPushButton>(&dialog, "Cmd_設定"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // The getter pointer identifies the pair: the expectation is false for the pair under test and
    // true for the other six, which still hold the value from SetAll.
    for (const PreferencePair& other : AllPairs) EXPECT_EQ(Get(other), other.get != GetParam().get) << other.element;

    // The test writes the file itself, so what is checked is that the changed value is in the
    // store and is written as False in its own element.
    ASSERT_TRUE(gcls_MyStatus->SaveFile());
    const std::string file = TempDir::ReadFile(temp / Cls_MyStatus::DefaultFileName);
    const std::string element = GetParam().element;
    EXPECT_NE(file.find("<" + element + ">False</" + element + ">"), std::string::npos) << file;
}

TEST_P(Frm_PropertyTest, BackAndCloseBoxChangeNothing) {
    SetAll(false);
    Open();
    Click(Option(0));
    Click(Find<QPushButton>(&dialog, "Cmd_キャンセル"));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(Get(GetParam()));

    // The first dialog has already been answered, so the close box is tried on a second one.
    Frm_Property again;
    ShowAndWait(&again);
    Click(Find<QRadioButton>(&again, QString::fromUtf8(GetParam().optionName) + "(0)"));
    again.close();
    Wait();
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_FALSE(Get(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Pairs, Frm_PropertyTest, ::testing::ValuesIn(AllPairs),
                         [](const ::testing::TestParamInfo<PreferencePair>& info) {
                             // GoogleTest allows only ASCII letters, digits and underscores in
                             // these names, which rules out option names such as "Opt_保存".
                             return std::string(info.param.element);
                         });

TEST(Frm_PropertyLayoutTest, CaptionHeadersAndTooltips) {
    Frm_Property dialog;
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("共通設定"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::Tool);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(Find<QPushButton>(&dialog, "Cmd_設定")->text(), QString::fromUtf8("保存"));
    EXPECT_EQ(Find<QPushButton>(&dialog, "Cmd_キャンセル")->text(), QString::fromUtf8("戻る"));
    EXPECT_EQ(Find<QRadioButton>(&dialog, "Opt_FileCheck(0)")->toolTip(), QString::fromUtf8("日付が新しい場合のみ保存します"));
    EXPECT_EQ(Find<QRadioButton>(&dialog, "Opt_FileCheck(1)")->toolTip(), QString::fromUtf8("無条件で上書き保存します"));
    EXPECT_TRUE(Find<QRadioButton>(&dialog, "Opt_保存(0)")->toolTip().isEmpty());
    // No option is selected before the first activation.
    for (auto* option : dialog.findChildren<QRadioButton*>()) EXPECT_FALSE(option->isChecked());
}

// The removed-files pair sits below the five others, which stay where they
// were, the overwritten-files pair below it, and both look like them.
TEST(Frm_PropertyLayoutTest, TrashPairsBelowTheOthers) {
    Frm_Property dialog;
    // Neighbouring groups are 41 apart, except for 67 between indexes 1 and 2. The loop runs to
    // PreferenceCount, so the array needs an entry for each group.
    const int groupTops[] = {26, 67, 134, 175, 216, 257, 298};
    for (int index = 0; index < Frm_Property::PreferenceCount; ++index) {
        auto* group = Find<QWidget>(&dialog, "Fra_Group(" + QString::number(index) + ")");
        EXPECT_EQ(group->mapTo(&dialog, QPoint(0, 0)), QPoint(8, groupTops[index])) << index;
        EXPECT_EQ(group->size(), QSize(195, 38)) << index;
        for (int member = 0; member < 2; ++member) {
            // Geometry is relative to the parent, so equal values mean the same place inside each
            // group; the next check confirms that the group is the parent.
            EXPECT_EQ(dialog.Option(index, member)->geometry(), dialog.Option(0, member)->geometry());
            EXPECT_EQ(dialog.Option(index, member)->parentWidget(), group);
        }
    }
    const struct {
        int index;
        const char* header;
        const char* option;
        const char* yes;
        const char* no;
    } pairs[] = {{5, "削除したﾌｧｲﾙ", "Opt_DeleteToTrash", "ごみ箱へ", "完全に削除"},
                 {6, "上書きしたﾌｧｲﾙ", "Opt_KeepOverwritten", "ごみ箱へ", "残さない"}};
    for (const auto& pair : pairs) {
        const QString option = QString::fromUtf8(pair.option);
        // Header labels are numbered two above their pair: pair 5 has Lbl_SpecialTitle(7).
        auto* header = Find<QLabel>(&dialog, "Lbl_SpecialTitle(" + QString::number(pair.index + 2) + ")");
        EXPECT_EQ(header->text(), QString::fromUtf8(pair.header));
        EXPECT_EQ(Find<QRadioButton>(&dialog, option + "(0)"), dialog.Option(pair.index, 0));
        EXPECT_EQ(Find<QRadioButton>(&dialog, option + "(0)")->text(), QString::fromUtf8(pair.yes));
        EXPECT_EQ(Find<QRadioButton>(&dialog, option + "(1)")->text(), QString::fromUtf8(pair.no));
        EXPECT_TRUE(Find<QRadioButton>(&dialog, option + "(1)")->toolTip().isEmpty());
        for (int member = 0; member < 2; ++member) {
            auto* button = dialog.Option(pair.index, member);
            // The size hint is the room the button asks for with its caption; a wider hint would
            // mean a cut-off text.
            EXPECT_LE(button->sizeHint().width(), button->width()) << "caption fits: " << pair.option << member;
        }
    }
    // The buttons stay inside the grown dialog.
    auto* back = Find<QPushButton>(&dialog, "Cmd_キャンセル");
    // Maps the button's lower edge into dialog coordinates, whatever widgets lie between them.
    EXPECT_LE(back->mapTo(&dialog, QPoint(0, back->height())).y(), dialog.height());
}
