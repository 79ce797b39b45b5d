/*
 * Builds and runs a small settings dialog whose rows come from one table. Each table entry ties a
 * pair of radio buttons to a getter and a setter of the global status store, and the entry's index
 * also addresses that pair in options_. The constructor lays out the rows with no button checked;
 * the first activation then fills them from the store, and the save button writes them back before
 * closing. Editing touches the buttons alone, so leaving any other way keeps the store as it was.
 */
#include "ui/Frm_Property.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "storage/Cls_MyStatus.h"
#include "ui/ActivationWatcher.h"
#include "ui/Look.h"
#include "ui/mdl_Toolkit.h"

namespace {

// The getter and the setter of a preference share one name in Cls_MyStatus, so the declared types
// of get and set are what selects the right overload.
struct Preference {
    const char* optionName;
    const char* header;
    bool (Cls_MyStatus::*get)() const;
    void (Cls_MyStatus::*set)(bool);
    const char* yes = "する";   // option 0: the preference on
    const char* no = "しない";  // option 1
};

// The parameter types resolve the overloads here as well: the first &Cls_MyStatus::AutoSave
// becomes the const getter, the second the setter taking a bool. The yes and no texts keep their
// defaults.
template <bool (Cls_MyStatus::*Get)() const, void (Cls_MyStatus::*Set)(bool)>
constexpr Preference Pair(const char* optionName, const char* header) {
    return Preference{optionName, header, Get, Set};
}

// In the order of the layout, top to bottom.
const std::array<Preference, Frm_Property::PreferenceCount> Preferences = {
    Pair<&Cls_MyStatus::AutoSave, &Cls_MyStatus::AutoSave>("Opt_保存", "設定の自動保存"),
    Pair<&Cls_MyStatus::DateCheckCopy, &Cls_MyStatus::DateCheckCopy>("Opt_FileCheck", "ﾌｧｲﾙｺﾋﾟｰ時の日付ﾁｪｯｸ"),
    Pair<&Cls_MyStatus::DefaultToday, &Cls_MyStatus::DefaultToday>("Opt_DefaultToday", "今日の日付を対象に"),
    Pair<&Cls_MyStatus::DefaultSubFolder, &Cls_MyStatus::DefaultSubFolder>("Opt_DefaultSubFolder",
                                                                           "ｻﾌﾞﾌｫﾙﾀﾞを対象に"),
    Pair<&Cls_MyStatus::DefaultSetting, &Cls_MyStatus::DefaultSetting>("Opt_DefaultSetting",
                                                                       "選択した設定を次回の初期値に"),
    Preference{"Opt_DeleteToTrash", "削除したﾌｧｲﾙ", &Cls_MyStatus::DeleteToTrash, &Cls_MyStatus::DeleteToTrash,
               "ごみ箱へ", "完全に削除"},
    Preference{"Opt_KeepOverwritten", "上書きしたﾌｧｲﾙ", &Cls_MyStatus::KeepOverwritten,
               &Cls_MyStatus::KeepOverwritten, "ごみ箱へ", "残さない"},
};

// "保存" stores them in this order: AutoSave, DateCheckCopy, DefaultSubFolder,
// DefaultSetting, DefaultToday, DeleteToTrash, KeepOverwritten.
constexpr std::array<int, Frm_Property::PreferenceCount> SaveOrder = {0, 1, 3, 4, 2, 5, 6};

// The first two entries of Preferences go to the upper area, the other five to the lower one, so
// moving an entry across that border also moves its row under the other heading.
constexpr int UpperGroups = 2;
constexpr int LowerGroups = Frm_Property::PreferenceCount - UpperGroups;
constexpr int ClientWidth = 211;
constexpr int HeaderHeight = 18;
constexpr int GroupHeight = 38;
constexpr int GroupStep = GroupHeight + 3;
// The removed-files and overwritten-files pairs were added below the others,
// so the dialog grew by two groups.
constexpr int ClientHeight = 290 + 2 * GroupStep;
// A margin of 4 pixels on each side: 211 - 8 = 203.
constexpr int AreaWidth = ClientWidth - 8;

QString U(const char* text) { return QString::fromUtf8(text); }

}  // namespace

Frm_Property::Frm_Property(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Frm_Property"));
    setWindowTitle(U("共通設定"));
    Look::ApplyToolWindowFrame(this);
    Look::ApplyForm(this, {ClientWidth, ClientHeight});

    // The stack works out as follows: the upper area is 18 + 4 + 2 * 41 = 104 high, the lower one
    // starts at 112 and is 227 high, and the button bar starts at 343. The bar gets the remainder,
    // 372 - 343 - 2 = 27, so another group also needs a larger ClientHeight.
    const int upperHeight = HeaderHeight + 4 + UpperGroups * GroupStep;
    const int lowerTop = 4 + upperHeight + 4;
    const int lowerHeight = HeaderHeight + 4 + LowerGroups * GroupStep;
    QFrame* upper = Look::MakeArea(this, ArrayName(QStringLiteral("Fra_BaseArea"), 0), {4, 4, AreaWidth, upperHeight});
    QFrame* lower = Look::MakeArea(this, ArrayName(QStringLiteral("Fra_BaseArea"), 1),
                                   {4, lowerTop, AreaWidth, lowerHeight});
    for (int section = 0; section < 2; ++section) {
        Look::MakeHeader(section == 0 ? upper : lower, ArrayName(QStringLiteral("Lbl_BGColor"), section),
                         ArrayName(QStringLiteral("Lbl_SpecialTitle"), section), {0, 0, AreaWidth, HeaderHeight},
                         U(section == 0 ? "環境の設定" : "既定値の設定"), Look::HeaderBlue);
    }
    for (int index = 0; index < PreferenceCount; ++index) {
        const bool inUpper = index < UpperGroups;
        // Positions are relative to the area: index 3 is the second group of the lower one, at 22
        // + 1 * 41 = 63.
        BuildGroup(inUpper ? upper : lower, index,
                   HeaderHeight + 4 + (inUpper ? index : index - UpperGroups) * GroupStep);
    }
    // Must follow the loop above: until BuildGroup has run, Option returns a null pointer.
    Option(1, 0)->setToolTip(U("日付が新しい場合のみ保存します"));
    Option(1, 1)->setToolTip(U("無条件で上書き保存します"));

    const int barTop = lowerTop + lowerHeight + 4;
    QFrame* bar = Look::MakeArea(this, ArrayName(QStringLiteral("Fra_BaseArea"), 2),
                                 {4, barTop, AreaWidth, ClientHeight - barTop - 2});
    auto* save = Look::MakeButton(bar, U("Cmd_設定"), {4, 1, 94, 21}, U("保存"));
    auto* back = Look::MakeButton(bar, U("Cmd_キャンセル"), {AreaWidth - 98, 1, 94, 21}, U("戻る"));
    connect(save, &QPushButton::clicked, this, &Frm_Property::Cmd_設定_Click);
    connect(back, &QPushButton::clicked, this, &Frm_Property::Cmd_キャンセル_Click);

    new ActivationWatcher(this, [this] { Form_Activate(); });
}

// A group is a frame of its own, so its two options exclude each other only.
void Frm_Property::BuildGroup(QWidget* area, int index, int top) {
    const int groupWidth = AreaWidth - 8;
    QFrame* group = Look::MakeArea(area, ArrayName(QStringLiteral("Fra_Group"), index), {4, top, groupWidth, GroupHeight});
    // Label indexes 0 and 1 belong to the two section headings, so the groups count from 2.
    Look::MakeHeader(group, ArrayName(QStringLiteral("Lbl_BGColor"), index + 2),
                     ArrayName(QStringLiteral("Lbl_SpecialTitle"), index + 2), {0, 0, groupWidth, HeaderHeight},
                     U(Preferences[index].header));
    for (int member = 0; member < 2; ++member) {
        auto* option = new QRadioButton(U(member == 0 ? Preferences[index].yes : Preferences[index].no), group);
        option->setObjectName(ArrayName(U(Preferences[index].optionName), member));
        // The second button ends at 104 + 88 = 192, inside the group width of 195; 20 + 18 fills
        // the group height of 38 exactly.
        option->setGeometry(member == 0 ? 16 : 104, HeaderHeight + 2, 88, 18);
        Look::SetBackColor(option, Look::BackColor);
        options_[index][member] = option;
    }
}

// Loads the store once. A later activation must not load again, or it would overwrite choices the
// user has made but not saved.
void Frm_Property::Form_Activate() {
    if (!IsFirstActivate) return;
    IsFirstActivate = false;
    if (!gcls_MyStatus) return;
    for (int index = 0; index < PreferenceCount; ++index) {
        const bool on = ((*gcls_MyStatus).*Preferences[index].get)();
        Option(index, on ? 0 : 1)->setChecked(true);
    }
}

void Frm_Property::Cmd_設定_Click() {
    if (gcls_MyStatus) {
        // Button 0 stands for "on", so its state alone is the value; with button 1 checked the
        // setter gets false.
        for (int index : SaveOrder) ((*gcls_MyStatus).*Preferences[index].set)(Option(index, 0)->isChecked());
    }
    accept();
}

void Frm_Property::Cmd_キャンセル_Click() { reject(); }
