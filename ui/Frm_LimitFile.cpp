/*
 * Lays out a fixed-size filter dialog in code, moves values between its controls and the caller's
 * Cls_LimitItem, and stores named presets through FilterPreset, Cls_Ini and Cls_ListMakeCombo.
 * Construction only builds and connects; the settings folder, the name list and the record's
 * values arrive with the first Form_Activate, so the record has to be set before that. OK rebuilds
 * the record from the controls, while cancel leaves it untouched. Presets take a second path: a
 * pick in the combo box loads one over the rows, and save or delete rewrites the ini file and then
 * refreshes the list. loadingFlag_ keeps combo clicks from loading a preset while the dialog is
 * being filled.
 */
#include "ui/Frm_LimitFile.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QtMath>

#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "storage/Cls_Ini.h"
#include "storage/Cls_LimitItem.h"
#include "storage/Cls_ListMakeCombo.h"
#include "storage/FilterPreset.h"
#include "storage/SettingsFolder.h"
#include "ui/ActivationWatcher.h"
#include "ui/Cls_Effect.h"
#include "ui/LinkLabel.h"
#include "ui/Look.h"
#include "ui/QtCheckBox.h"
#include "ui/QtComboBox.h"
#include "ui/TextBox.h"
#include "ui/mdl_Toolkit.h"

namespace {

// The index matches the option buttons: 0 goes with the option that excludes the listed items, 1
// with the one that restricts to them. ExtensionTags follows the same order.
const QString FolderTags[2] = {QStringLiteral("以下のﾌｫﾙﾀﾞを対象としない"),
                               QStringLiteral("以下のﾌｫﾙﾀﾞのみを対象とする")};
const QString ExtensionTags[2] = {QStringLiteral("以下の拡張子のﾌｧｲﾙを対象としない"),
                                  QStringLiteral("以下の拡張子のﾌｧｲﾙのみを対象とする")};

// Rows of the two lists: folder rows 0-4 on the left and 5-9 on the right;
// the extension rows add 11 under the left column and 10 under the right.
constexpr int RowPitch = 21;
// A filter row is 125 pixels wide (16 for the box, 100 for the text, the clear button from 117 to
// 125), so the left column ends at 131 and the right one at 275, inside the 293 pixel window.
constexpr int LeftColumnX = 6;
constexpr int RightColumnX = 150;

// A section name must come back as the same section: a "]" would end the
// header early, a "=" would read as an entry, a line end would split it.
bool IsStorableSectionName(const std::string& name) {
    // An empty name passes this test, so CheckPresetName looks for that case first. "a=b" fails at
    // the "=".
    return name.find_first_of("]=\r\n") == std::string::npos;
}

}  // namespace

Frm_LimitFile::Frm_LimitFile(QWidget* parent)
    : QDialog(parent), clock_([] { return QDateTime::currentDateTime(); }) {
    // The widgets must exist before ConnectSignals, which uses their pointers. effect_ may follow
    // later because the connected lambdas read it only when a mouse move arrives.
    BuildWindow();
    ConnectSignals();
    // Loading the dialog.
    loadingFlag_ = true;
    firstActivation_ = true;
    effect_ = std::make_unique<Cls_Effect>();
    cancelFlag_ = false;
    // Form_Activate may be called more than once through this; firstActivation_ lets only the
    // first call do its work.
    new ActivationWatcher(this, [this] { Form_Activate(); });
}

// Defined here and not in the header because the unique_ptr members need the complete types to
// delete them. The child widgets still exist at this point, since the QDialog base destroys them
// only after this body and the members are done.
Frm_LimitFile::~Frm_LimitFile() {
    // The name list goes before its combo box; the effect lets go of its labels.
    nameList_.reset();
    presetCombo_.reset();
    effect_.reset();
}

// Keeps a plain pointer and never deletes it, so the record must outlive its use by the dialog.
// With null, filling and storing both do nothing.
void Frm_LimitFile::SetLimitItem(Cls_LimitItem* clsA_Item) { limitItem_ = clsA_Item; }

void Frm_LimitFile::SetClock(std::function<QDateTime()> clock) {
    // An empty function brings back the local clock, so clock_ can be called without a check in
    // QuickSetLink_Click.
    clock_ = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

// ---------------------------------------------------------------- building

void Frm_LimitFile::BuildWindow() {
    setObjectName(QStringLiteral("Frm_LimitFile"));
    setWindowTitle(QStringLiteral("一時的設定"));
    Look::ApplyToolWindowFrame(this);
    Look::ApplyForm(this, QSize(293, 555));
    // The order of these calls also shapes the default tab order, which in Qt follows the order in
    // which widgets are created.
    BuildTopBar();
    BuildDateGroup();
    BuildPresetRow();
    BuildFolderGroup();
    BuildExtensionGroup();
    BuildBottom();
}

QLabel* Frm_LimitFile::AddHeader(QWidget* parent, int index, const QString& text, int x, int y, int width) {
    return Look::MakeHeader(parent, ArrayName(QStringLiteral("Lbl_BGColor"), index),
                            ArrayName(QStringLiteral("Lbl_SpecialTitle"), index), QRect(x, y, width, 17), text);
}

// Two lines of one pixel, dark above white, look like an engraved groove. For y = 57 the dark line
// lies at 57 and the white one at 58.
void Frm_LimitFile::AddSeparator(QWidget* parent, int index, int x, int y, int width) {
    auto* dark = new QFrame(parent);
    dark->setObjectName(ArrayName(QStringLiteral("line_Dark"), index));
    dark->setGeometry(x, y, width, 1);
    Look::SetBackColor(dark, Look::SeparatorGrey);
    auto* white = new QFrame(parent);
    white->setObjectName(ArrayName(QStringLiteral("Line_White"), index));
    white->setGeometry(x, y + 1, width, 1);
    Look::SetBackColor(white, Qt::white);
}

LinkLabel* Frm_LimitFile::AddLinkLabel(const QString& name, const QString& caption, const QRect& box,
                                       bool datePart) {
    LinkLabel* link = datePart ? Look::MakeLink(this, name, box.topLeft(), caption, Look::LinkDark, Look::SmallPoints)
                               : Look::MakeLink(this, name, box.topLeft(), caption, Look::LinkBlue);
    // Takes the wider of the planned box and the width the link already has, so a caption that
    // needs more room than planned is not cut. The height is fixed by the box.
    link->resize(std::max(box.width(), link->width()), box.height());
    return link;
}

TextBox* Frm_LimitFile::AddDateField(const QString& name, const QString& text, int maxLength, const QRect& box,
                                     const QString& tooltip) {
    auto* field = new TextBox(this);
    field->setObjectName(name);
    field->setGeometry(box);
    field->setAlignment(Qt::AlignCenter);
    field->setMaxLength(maxLength);
    field->setText(text);
    field->setToolTip(tooltip);
    // Starts disabled to agree with the unticked date box; SetDateFieldsEnabled switches the four
    // fields together afterwards.
    field->setEnabled(false);
    return field;
}

// Radio buttons exclude each other among siblings of one parent. Each pair therefore needs its own
// frame as parent; placed directly on the dialog, the folder and extension options would form a
// single group of four.
QRadioButton* Frm_LimitFile::AddOption(QWidget* parent, const QString& name, const QString& caption, int x, int y,
                                       int width) {
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(name);
    option->setGeometry(x, y, width, 16);
    Look::SetBackColor(option, Look::BackColor);
    return option;
}

// The row only holds pointers; the parent widget owns the three controls. With a height of 20 and
// a pitch of 21, one pixel stays free between rows.
Frm_LimitFile::FilterRow Frm_LimitFile::AddFilterRow(QWidget* parent, const QString& kind, int index, int x, int y) {
    FilterRow row;
    row.check = new QCheckBox(parent);
    row.check->setObjectName(ArrayName(QStringLiteral("Chk_") + kind, index));
    row.check->setGeometry(x, y + 2, 16, 16);
    Look::SetBackColor(row.check, Look::BackColor);
    row.text = new TextBox(parent);
    row.text->setObjectName(ArrayName(QStringLiteral("Txt_") + kind, index));
    row.text->setGeometry(x + 16, y, 100, 20);
    row.clear = new QPushButton(parent);
    row.clear->setObjectName(ArrayName(QStringLiteral("Cmd_Clear") + kind, index));
    row.clear->setGeometry(x + 117, y, 8, 20);
    // Push buttons in a dialog are auto-default unless told otherwise, so without this Enter could
    // press a clear button and empty its row.
    row.clear->setAutoDefault(false);
    // Reachable with Tab, but a mouse click does not pull the focus out of the field being edited.
    row.clear->setFocusPolicy(Qt::TabFocus);
    return row;
}

void Frm_LimitFile::BuildTopBar() {
    AddHeader(this, 0, QStringLiteral("ﾌｨﾙﾀの追加設定"), 2, 2, 150);
    Cmd_設定 = new QPushButton(QStringLiteral("設定"), this);
    Cmd_設定->setObjectName(QStringLiteral("Cmd_設定"));
    Cmd_設定->setGeometry(172, 1, 58, 21);
    Cmd_キャンセル = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Cmd_キャンセル->setObjectName(QStringLiteral("Cmd_キャンセル"));
    Cmd_キャンセル->setGeometry(232, 1, 58, 21);
    // Neither button is a default button: Enter in a field presses nothing.
    for (QPushButton* button : {Cmd_設定, Cmd_キャンセル}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    Chk_IsSynchronized = new QCheckBox(QStringLiteral("ｺﾋﾟｰ元に無いﾃﾞｨﾚｸﾄﾘとﾌｧｲﾙを削除する"), this);
    Chk_IsSynchronized->setObjectName(QStringLiteral("Chk_IsSynchronized"));
    Chk_IsSynchronized->setGeometry(6, 26, 280, 16);
    Look::SetBackColor(Chk_IsSynchronized, Look::BackColor);
}

void Frm_LimitFile::BuildDateGroup() {
    AddHeader(this, 1, QStringLiteral("日付範囲"), 2, 46, 289);
    Chk_IsDate = new QCheckBox(this);
    Chk_IsDate->setObjectName(QStringLiteral("Chk_IsDate"));
    Chk_IsDate->setGeometry(6, 68, 16, 16);
    Look::SetBackColor(Chk_IsDate, Look::BackColor);
    // The texts given here are only starting values; FillFromFilterRecord replaces them when a
    // record is set. The default times, 000000 and 235959, span whole days.
    Txt_Date01 = AddDateField(QStringLiteral("Txt_Date01"), QStringLiteral("20000101"), 8, {22, 66, 66, 20},
                              QStringLiteral("日付制限の開始年月日をYYYYMMDDの形式で指定してください"));
    Txt_Time01 = AddDateField(QStringLiteral("Txt_Time01"), QStringLiteral("000000"), 6, {90, 66, 52, 20},
                              QStringLiteral("開始の時分秒をHHMMSSの形式で指定してください"));
    Lbl_Text = new QLabel(QStringLiteral("～"), this);
    Lbl_Text->setObjectName(QStringLiteral("Lbl_Text"));
    Lbl_Text->setGeometry(144, 69, 14, 14);
    Txt_Date02 = AddDateField(QStringLiteral("Txt_Date02"), QStringLiteral("20000101"), 8, {160, 66, 66, 20},
                              QStringLiteral("日付制限の終了年月日をYYYYMMDDの形式で指定してください"));
    Txt_Time02 = AddDateField(QStringLiteral("Txt_Time02"), QStringLiteral("235959"), 6, {228, 66, 52, 20},
                              QStringLiteral("終了の時分秒をHHMMSSの形式で指定してください"));
    // QuickSetLink_Click tells these links apart by pointer, so a new link needs a branch there
    // and a place in the list in ConnectSignals.
    Lbl_Date011Week = AddLinkLabel(QStringLiteral("Lbl_Date011Week"), QStringLiteral("1week"), {24, 88, 32, 13}, true);
    Lbl_Date01Today = AddLinkLabel(QStringLiteral("Lbl_Date01Today"), QStringLiteral("today"), {58, 88, 30, 13}, true);
    Lbl_Time01Zero = AddLinkLabel(QStringLiteral("Lbl_Time01Zero"), QStringLiteral("0"), {94, 88, 10, 13}, true);
    Lbl_Time01Now = AddLinkLabel(QStringLiteral("Lbl_Time01Now"), QStringLiteral("now"), {112, 88, 22, 13}, true);
    Lbl_Date02Today = AddLinkLabel(QStringLiteral("Lbl_Date02Today"), QStringLiteral("today"), {172, 88, 30, 13}, true);
    Lbl_Time02Now = AddLinkLabel(QStringLiteral("Lbl_Time02Now"), QStringLiteral("now"), {230, 88, 22, 13}, true);
    Lbl_Time02Max = AddLinkLabel(QStringLiteral("Lbl_Time02Max"), QStringLiteral("max"), {256, 88, 22, 13}, true);
}

void Frm_LimitFile::BuildPresetRow() {
    Label2 = new QLabel(QStringLiteral("設定選択"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(4, 117, 52, 14);
    Cbo_フィルタ設定 = new QComboBox(this);
    Cbo_フィルタ設定->setObjectName(QStringLiteral("Cbo_フィルタ設定"));
    Cbo_フィルタ設定->setGeometry(56, 113, 186, 21);
    // Has to come before the completer and line edit calls below: a combo box has no line edit
    // until it is editable. Being editable is also what lets the user type the name of a new
    // preset.
    Cbo_フィルタ設定->setEditable(true);
    // The list changes only through the presets; typing never adds to it,
    // and no completion rewrites what the user types.
    Cbo_フィルタ設定->setInsertPolicy(QComboBox::NoInsert);
    Cbo_フィルタ設定->setCompleter(nullptr);
    // Leaving the field with a listed name typed in would select that entry
    // and load its preset over the rows; only a pick from the list loads.
    QObject::disconnect(Cbo_フィルタ設定->lineEdit(), &QLineEdit::editingFinished, Cbo_フィルタ設定, nullptr);
    Lbl_フィルタ保存 = AddLinkLabel(QStringLiteral("Lbl_フィルタ保存"), QStringLiteral("Save"), {248, 110, 38, 15}, false);
    Lbl_フィルタ保存->setFont(Look::Font(Look::DefaultPoints, true, true));
    Lbl_フィルタ削除 = AddLinkLabel(QStringLiteral("Lbl_フィルタ削除"), QStringLiteral("delete"), {248, 125, 42, 15}, false);
    Lbl_フィルタ削除->setToolTip(QStringLiteral("↑の設定値を削除します。"));
}

void Frm_LimitFile::BuildFolderGroup() {
    Fra_フォルダArea = Look::MakeArea(this, QStringLiteral("Fra_フォルダArea"), QRect(0, 140, 293, 182));
    Fra_フォルダArea->setToolTip(QStringLiteral("指定ﾌｫﾙﾀﾞ以下の階層も対象とされません。"));
    AddHeader(Fra_フォルダArea, 2, QStringLiteral("ﾌｫﾙﾀﾞのﾌｨﾙﾀ"), 2, 0, 289);
    Chk_IsSubFolder = new QCheckBox(QStringLiteral("ｻﾌﾞﾌｫﾙﾀﾞにあるﾌｧｲﾙも対象とする"), Fra_フォルダArea);
    Chk_IsSubFolder->setObjectName(QStringLiteral("Chk_IsSubFolder"));
    Chk_IsSubFolder->setGeometry(6, 20, 280, 16);
    Chk_IsSubFolder->setChecked(true);
    Look::SetBackColor(Chk_IsSubFolder, Look::BackColor);
    Opt_Switch_フォルダ[0] = AddOption(Fra_フォルダArea, ArrayName(QStringLiteral("Opt_Switch_フォルダ"), 0),
                                     QStringLiteral("指定物を除外"), 6, 38, 110);
    Opt_Switch_フォルダ[1] = AddOption(Fra_フォルダArea, ArrayName(QStringLiteral("Opt_Switch_フォルダ"), 1),
                                     QStringLiteral("指定物のみに制限"), 120, 38, 150);
    // The options are not connected yet, so this does not write the title; the label below gets
    // its first text directly.
    Opt_Switch_フォルダ[0]->setChecked(true);
    AddSeparator(Fra_フォルダArea, 0, 4, 57, 285);
    Lbl_Titleフォルダ = new QLabel(QStringLiteral("以下のﾌｫﾙﾀﾞは対象としない"), Fra_フォルダArea);
    Lbl_Titleフォルダ->setObjectName(QStringLiteral("Lbl_Titleフォルダ"));
    Lbl_Titleフォルダ->setGeometry(6, 61, 280, 14);
    for (int index = 0; index < FolderRowCount; ++index) {
        const int x = index < 5 ? LeftColumnX : RightColumnX;
        // Index 7 lands in the right column at y = 78 + 2 * 21 = 120. The last line starts at 162
        // and ends at 182, exactly the height of the area, so a sixth line would need a taller
        // frame.
        folderRows_[index] = AddFilterRow(Fra_フォルダArea, QStringLiteral("Folder"), index, x, 78 + (index % 5) * RowPitch);
    }
}

void Frm_LimitFile::BuildExtensionGroup() {
    Frame1 = Look::MakeArea(this, QStringLiteral("Frame1"), QRect(0, 324, 293, 199));
    Frame1->setAccessibleName(QStringLiteral("拡張子のﾌｨﾙﾀ"));
    AddHeader(Frame1, 3, QStringLiteral("拡張子のﾌｨﾙﾀ"), 2, 0, 289);
    Opt_Switch_拡張子[0] = AddOption(Frame1, ArrayName(QStringLiteral("Opt_Switch_拡張子"), 0),
                                  QStringLiteral("指定物を除外"), 6, 20, 110);
    Opt_Switch_拡張子[1] = AddOption(Frame1, ArrayName(QStringLiteral("Opt_Switch_拡張子"), 1),
                                  QStringLiteral("指定物のみに制限"), 120, 20, 150);
    Opt_Switch_拡張子[0]->setChecked(true);
    AddSeparator(Frame1, 1, 4, 39, 285);
    Lbl_Title拡張子 = new QLabel(QStringLiteral("以下の拡張子のﾌｧｲﾙを対象としない"), Frame1);
    Lbl_Title拡張子->setObjectName(QStringLiteral("Lbl_Title拡張子"));
    Lbl_Title拡張子->setGeometry(6, 43, 280, 14);
    for (int index = 0; index < ExtensionRowCount; ++index) {
        // 0-4 left, 5-9 right, then 10 right and 11 left in the sixth line.
        const bool left = index < 5 || index == 11;
        const int line = index < 10 ? index % 5 : 5;
        extensionRows_[index] = AddFilterRow(Frame1, QStringLiteral("Extension"), index,
                                             left ? LeftColumnX : RightColumnX, 60 + line * RowPitch);
        extensionRows_[index].clear->setToolTip(QStringLiteral("拡張子の設定をｸﾘｱします。"));
    }
}

void Frm_LimitFile::BuildBottom() {
    Chk_IsWithoutReadOnly = new QCheckBox(QStringLiteral("ReadOnly属性を無視する"), this);
    Chk_IsWithoutReadOnly->setObjectName(QStringLiteral("Chk_IsWithoutReadOnly"));
    Chk_IsWithoutReadOnly->setGeometry(6, 530, 180, 16);
    Chk_IsWithoutReadOnly->setChecked(true);
    // Hidden from the user but still in use: ShowPreset sets it and ShownPreset reads it, so a
    // preset's value survives loading and saving again. It does not go into the filter record.
    Chk_IsWithoutReadOnly->setVisible(false);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(255, 521, 32, 32);
    Image1->setPixmap(Look::StarPicture(QSize(32, 32)));
    Image1->setToolTip(QStringLiteral("ほし～"));
}

void Frm_LimitFile::ConnectSignals() {
    connect(Cmd_設定, &QPushButton::clicked, this, [this] { Cmd_設定_Click(); });
    connect(Cmd_キャンセル, &QPushButton::clicked, this, [this] { Cmd_キャンセル_Click(); });
    // Lets eventFilter see the key presses of this one button, which is where Escape is handled.
    Cmd_設定->installEventFilter(this);
    // A change from code acts as a click would: the fields follow the box.
    connect(Chk_IsDate, &QCheckBox::toggled, this, [this] { SetDateFieldsEnabled(); });
    // Selecting the whole text on focus means that typing replaces the old date or time, which
    // otherwise would already fill the field up to its maximum length.
    for (TextBox* field : {Txt_Date01, Txt_Date02, Txt_Time01, Txt_Time02}) {
        connect(field, &TextBox::focusGained, this, [field] { SelectAllText(field); });
    }
    const std::array<LinkLabel*, 7> quickSetLinks = {Lbl_Date011Week, Lbl_Date01Today, Lbl_Time01Zero,
                                                     Lbl_Time01Now,   Lbl_Date02Today, Lbl_Time02Now,
                                                     Lbl_Time02Max};
    auto giveEffect = [this](LinkLabel* link) {
        connect(link, &LinkLabel::mouseMoved, this, [this, link] { effect_->SetLabel_LinkClick(link); });
    };
    for (LinkLabel* link : quickSetLinks) {
        connect(link, &LinkLabel::clicked, this, [this, link] { QuickSetLink_Click(link); });
        giveEffect(link);
    }
    giveEffect(Lbl_フィルタ保存);
    giveEffect(Lbl_フィルタ削除);
    connect(Lbl_フィルタ保存, &LinkLabel::clicked, this, [this] { Lbl_フィルタ保存_Click(); });
    connect(Lbl_フィルタ削除, &LinkLabel::clicked, this, [this] { Lbl_フィルタ削除_Click(); });
    // activated fires for a choice by the user, even of the entry already shown, but not for a
    // change of index from code. That is why SelectPresetEntry calls the handler itself.
    connect(Cbo_フィルタ設定, &QComboBox::activated, this, [this] { Cbo_フィルタ設定_Click(); });
    ConnectOptionPair(Opt_Switch_フォルダ, Lbl_Titleフォルダ, {FolderTags[0], FolderTags[1]});
    ConnectOptionPair(Opt_Switch_拡張子, Lbl_Title拡張子, {ExtensionTags[0], ExtensionTags[1]});
    // Capturing the row by reference is sound because the rows are elements of member arrays,
    // which neither move nor end before the dialog does. A local FilterRow must not be passed
    // here.
    auto connectRow = [this](FilterRow& row) {
        connect(row.clear, &QPushButton::clicked, this, [this, &row] { ClearRow(row); });
        connect(row.text, &TextBox::doubleClicked, this, [field = row.text] { SelectAllText(field); });
    };
    for (FilterRow& row : folderRows_) connectRow(row);
    for (FilterRow& row : extensionRows_) connectRow(row);
}

void Frm_LimitFile::ConnectOptionPair(const std::array<QRadioButton*, 2>& pair, QLabel* title,
                                      const std::array<QString, 2>& tags) {
    for (int index = 0; index < 2; ++index) {
        QRadioButton* option = pair[index];
        // Copied so that the lambdas own their text; the tags array is a temporary of the caller
        // and is gone when a signal arrives.
        const QString tag = tags[index];
        // A click shows the tag even on the option already chosen; a change
        // of the selection from code does the same.
        connect(option, &QRadioButton::clicked, title, [title, tag] { title->setText(tag); });
        // A switch toggles both buttons, one off and one on. Only the one turned on may write, or
        // the title would depend on which signal comes last.
        connect(option, &QRadioButton::toggled, title, [title, tag](bool on) {
            if (on) title->setText(tag);
        });
    }
}

// ---------------------------------------------------------------- dialog

bool Frm_LimitFile::eventFilter(QObject* watched, QEvent* event) {
    // Escape counts only while the OK button has the focus. Returning true ends the event here,
    // and everything else goes on to QDialog.
    if (watched == Cmd_設定 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Cmd_キャンセル_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Goes past QDialog's own handler, which would reject the dialog on Escape without setting
// cancelFlag_.
void Frm_LimitFile::keyPressEvent(QKeyEvent* event) {
    // The dialog has no keyboard shortcut of its own: Escape cancels only on
    // the OK button (see eventFilter), Enter presses no default button.
    QWidget::keyPressEvent(event);
}

// Prepares the dialog once. It is reached through the activation watcher or directly from
// SetDefaultSetting, whichever comes first.
void Frm_LimitFile::Form_Activate() {
    if (!firstActivation_) return;
    firstActivation_ = false;
    // The class has a method of the same name, but a name in front of :: is looked up only among
    // types and namespaces, so this is the one from storage. The preset paths are built on this
    // folder, so it must be set before the list is prepared.
    settingsFolder_ = SettingsFolder::Path();
    PreparePresetList();
    // loadingFlag_ is still true here, so this shows the first name without loading its preset.
    if (Cbo_フィルタ設定->count() >= 1) SelectPresetEntry(0);
    // Comes after the selection so that the record's title and values have the last word. Only
    // then does the flag drop and let picks load presets.
    FillFromFilterRecord();
    loadingFlag_ = false;
}

// The wrapper is made first because the name list works on a raw pointer to it; the destructor
// releases the two in the opposite order.
void Frm_LimitFile::PreparePresetList() {
    presetCombo_ = std::make_unique<QtComboBox>(Cbo_フィルタ設定);
    nameList_ = std::make_unique<Cls_ListMakeCombo>();
    nameList_->FirstInit(presetCombo_.get());
    nameList_->FileName_Prop(ListFilePath());
    // The list is saved explicitly in RefreshPresetList instead.
    nameList_->IsAutoSave_Prop(false);
    std::string noPreset;
    nameList_->AddList_FncBln(noPreset);
    nameList_->SetDefaultList_FncBln();
}

// Without a record the controls keep the values they were built with. One try block covers all
// fields, so after an error those already set stay and the remaining ones are left alone.
void Frm_LimitFile::FillFromFilterRecord() {
    if (!limitItem_) return;
    try {
        Cbo_フィルタ設定->setEditText(ToQ(limitItem_->GetTitle()));
        Txt_Date01->setText(ToQ(limitItem_->GetStartDate()));
        Txt_Date02->setText(ToQ(limitItem_->GetLimitDate()));
        Txt_Time01->setText(ToQ(limitItem_->GetStartTime()));
        Txt_Time02->setText(ToQ(limitItem_->GetLimitTime()));
        QtCheckBox(Chk_IsDate).SetValue(FilterPreset::ReadCheckState(limitItem_->IsDate_toCheckBox(), "IsDate"));
        QtCheckBox(Chk_IsSubFolder).SetValue(FilterPreset::ReadCheckState(limitItem_->IsSubDir_toCheckBox(), "IsSubDir"));
        QtCheckBox(Chk_IsSynchronized).SetValue(FilterPreset::ReadCheckState(limitItem_->IsSync_toCheckBox(), "IsSync"));
        // Called outright because toggled fires only on a change: if the box already had the
        // record's state, no signal would come to update the fields.
        SetDateFieldsEnabled();
        // True selects option 0, which excludes the listed folders; false selects option 1, which
        // restricts to them. The extension pair reads its flag the same way.
        Opt_Switch_フォルダ[limitItem_->IsLimitDir() ? 0 : 1]->setChecked(true);
        Opt_Switch_拡張子[limitItem_->IsLimitExt() ? 0 : 1]->setChecked(true);
        // The count is used as the highest index, not as a number of entries: 2 fills rows 0 to 2,
        // and a negative value fills none. The second condition keeps the index inside the ten
        // rows.
        for (int index = 0; index <= limitItem_->GetSettingCountDirectory() && index < FolderRowCount; ++index) {
            folderRows_[index].text->setText(ToQ(limitItem_->Directory(index)));
            folderRows_[index].check->setCheckState(Qt::Checked);
        }
        for (int index = 0; index <= limitItem_->GetSettingCountExtention() && index < ExtensionRowCount; ++index) {
            extensionRows_[index].text->setText(ToQ(limitItem_->Extention(index)));
            extensionRows_[index].check->setCheckState(Qt::Checked);
        }
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
    }
}

// Rebuilds the record from the controls, the counterpart of FillFromFilterRecord; a value added to
// one normally belongs in the other too.
void Frm_LimitFile::StoreToFilterRecord() {
    if (!limitItem_) return;
    try {
        // Clearing comes first because the rows below are added one at a time and unticked ones
        // are merely skipped, so nothing else here would take out an earlier entry.
        limitItem_->Clear();
        limitItem_->SetTitle(FromQ(Cbo_フィルタ設定->currentText()));
        limitItem_->SetStartDate(FromQ(Txt_Date01->text()));
        limitItem_->SetLimitDate(FromQ(Txt_Date02->text()));
        limitItem_->SetStartTime(FromQ(Txt_Time01->text()));
        limitItem_->SetLimitTime(FromQ(Txt_Time02->text()));
        // Reading the first button is enough, since exactly one of the pair is chosen.
        limitItem_->SetIsLimitDir(Opt_Switch_フォルダ[0]->isChecked());
        limitItem_->SetIsLimitExt(Opt_Switch_拡張子[0]->isChecked());
        limitItem_->SetIsDate_fromCheckBox(QtCheckBox(Chk_IsDate));
        limitItem_->SetIsSync_fromCheckBox(QtCheckBox(Chk_IsSynchronized));
        limitItem_->SetIsSubDir_fromCheckBox(QtCheckBox(Chk_IsSubFolder));
        for (const FilterRow& row : folderRows_) {
            // Only ticked rows are stored, in row order and without their row number. With rows 1
            // and 4 ticked, two entries are added, and the text of the other rows stays behind in
            // the dialog.
            if (row.check->checkState() != Qt::Checked) continue;
            std::string text = FromQ(row.text->text());
            limitItem_->AddDirectory(text);
        }
        for (const FilterRow& row : extensionRows_) {
            if (row.check->checkState() != Qt::Checked) continue;
            std::string text = FromQ(row.text->text());
            limitItem_->AddExtention(text);
        }
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
    }
}

// A disabled field keeps its text, and StoreToFilterRecord writes that text whether or not the
// date box is ticked; the box's own state is stored beside it.
void Frm_LimitFile::SetDateFieldsEnabled() {
    const bool enabled = Chk_IsDate->checkState() == Qt::Checked;
    for (TextBox* field : {Txt_Date01, Txt_Date02, Txt_Time01, Txt_Time02}) field->setEnabled(enabled);
}

void Frm_LimitFile::Cmd_設定_Click() {
    cancelFlag_ = false;
    // Must run before accept(), so that the record is already filled when the caller learns that
    // the dialog has closed.
    StoreToFilterRecord();
    accept();
}

// Sets the flag before closing, because isCancel() is what tells a cancel from the close box. The
// record is not written.
void Frm_LimitFile::Cmd_キャンセル_Click() {
    cancelFlag_ = true;
    reject();
}

void Frm_LimitFile::QuickSetLink_Click(LinkLabel* link) {
    // The clock is read once, so date and time belong to the same instant even around midnight.
    const QDateTime now = clock_();
    const QString today = now.date().toString(QStringLiteral("yyyyMMdd"));
    // Each part is padded to two digits, so 9:05:03 becomes "090503" and fills the six places of
    // the field.
    const QString time = now.time().toString(QStringLiteral("HHmmss"));
    // The subtraction is done on the date and not on its digits, so it crosses month and year ends
    // correctly: from 3 March it reaches back into February. The end date stays as it is.
    if (link == Lbl_Date011Week) Txt_Date01->setText(now.date().addDays(-7).toString(QStringLiteral("yyyyMMdd")));
    if (link == Lbl_Date01Today) Txt_Date01->setText(today);
    if (link == Lbl_Time01Zero) Txt_Time01->setText(QStringLiteral("000000"));
    if (link == Lbl_Time01Now) Txt_Time01->setText(time);
    if (link == Lbl_Date02Today) Txt_Date02->setText(today);
    if (link == Lbl_Time02Now) Txt_Time02->setText(time);
    if (link == Lbl_Time02Max) Txt_Time02->setText(QStringLiteral("235959"));
}

void Frm_LimitFile::ClearRow(FilterRow& row) {
    row.check->setCheckState(Qt::Unchecked);
    row.text->clear();
}

// ---------------------------------------------------------------- presets

std::string Frm_LimitFile::IniFilePath() const { return JoinPath(settingsFolder_, FilterPreset::FileName); }

// Like IniFilePath, this is useful only after the first activation, because settingsFolder_ is
// empty until then.
std::string Frm_LimitFile::ListFilePath() const { return JoinPath(settingsFolder_, FilterPreset::NameListFileName); }

void Frm_LimitFile::Cbo_フィルタ設定_Click() {
    if (loadingFlag_) return;
    // The name comes from the edit text, not from the index, so whoever calls this must have set
    // the text first.
    LoadPreset(FromQ(Cbo_フィルタ設定->currentText()));
}

void Frm_LimitFile::SelectPresetEntry(int index) {
    {
        // Keeps the combo box silent while index and text change. The block ends before the
        // handler is called, so the selection is handled once, with both values in place.
        const QSignalBlocker quiet(Cbo_フィルタ設定);
        Cbo_フィルタ設定->setCurrentIndex(index);
        Cbo_フィルタ設定->setEditText(Cbo_フィルタ設定->itemText(index));
    }
    // Selecting from code raises the click as a pick from the list would.
    Cbo_フィルタ設定_Click();
}

// Empties the rows only; the option pairs and the other boxes keep their state.
void Frm_LimitFile::ClearFilterRows() {
    for (FilterRow& row : folderRows_) ClearRow(row);
    for (FilterRow& row : extensionRows_) ClearRow(row);
}

bool Frm_LimitFile::LoadPreset(const std::string& name) {
    // A blank name stands for no preset, so all 22 rows are emptied. With any other name, rows the
    // preset does not mention keep what they show.
    if (TrimBlanks(name).empty()) ClearFilterRows();
    FilterPreset preset;
    const bool loaded = FilterPreset::Load(settingsFolder_, name, preset);
    // What was read before a value that could not be read still shows.
    ShowPreset(preset);
    // SetDefaultSetting relies on this result to decide whether to go on; a pick from the list
    // ignores it.
    return loaded;
}

// Each value is applied only if the preset has it. The date range and the synchronise box are not
// part of a preset and stay untouched.
void Frm_LimitFile::ShowPreset(const FilterPreset& preset) {
    if (preset.subFolder) QtCheckBox(Chk_IsSubFolder).SetValue(*preset.subFolder);
    // Checking the option raises its toggled signal when the choice changes, and that updates the
    // title above the rows.
    if (preset.excludeFolders) Opt_Switch_フォルダ[*preset.excludeFolders ? 0 : 1]->setChecked(true);
    if (preset.excludeEndings) Opt_Switch_拡張子[*preset.excludeEndings ? 0 : 1]->setChecked(true);
    if (preset.readOnly) QtCheckBox(Chk_IsWithoutReadOnly).SetValue(*preset.readOnly);
    // Generic because the two row arrays differ in length and so in type. The stored array must
    // have at least as many elements as the rows. Tick and text are independent: one can be set
    // without the other.
    auto showRows = [](auto& rows, const auto& stored) {
        for (std::size_t index = 0; index < rows.size(); ++index) {
            if (stored[index].check) QtCheckBox(rows[index].check).SetValue(*stored[index].check);
            if (stored[index].text) rows[index].text->setText(ToQ(*stored[index].text));
        }
    };
    showRows(folderRows_, preset.folders);
    showRows(extensionRows_, preset.endings);
}

FilterPreset Frm_LimitFile::ShownPreset() const {
    FilterPreset preset;
    preset.subFolder = QtCheckBox(Chk_IsSubFolder).Value();
    preset.excludeFolders = Opt_Switch_フォルダ[0]->isChecked();
    preset.readOnly = QtCheckBox(Chk_IsWithoutReadOnly).Value();
    preset.excludeEndings = Opt_Switch_拡張子[0]->isChecked();
    // Keeps the text of unticked rows as well, unlike StoreToFilterRecord, so a saved preset
    // brings back the rows exactly as shown.
    auto keepRows = [](const auto& rows, auto& stored) {
        for (std::size_t index = 0; index < rows.size(); ++index) {
            stored[index].check = QtCheckBox(rows[index].check).Value();
            stored[index].text = FromQ(rows[index].text->text());
        }
    };
    keepRows(folderRows_, preset.folders);
    keepRows(extensionRows_, preset.endings);
    return preset;
}

// Tells the user what is wrong and puts the focus back into the name field. The name is not
// altered, so SavePreset works with exactly the text tested here.
bool Frm_LimitFile::CheckPresetName() {
    const std::string name = FromQ(Cbo_フィルタ設定->currentText());
    if (name.empty()) {
        ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation,
                    "保存名が設定されていません。\r\n設定名称を入力してください。", "エラー");
        Cbo_フィルタ設定->setFocus();
        return false;
    }
    if (!IsStorableSectionName(name)) {
        ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation,
                    "保存名に使用できない文字が含まれています。\r\n"
                    "設定名称には「]」「=」と改行を使用しないでください。",
                    "エラー");
        Cbo_フィルタ設定->setFocus();
        return false;
    }
    return true;
}

void Frm_LimitFile::SavePreset(const std::string& name) {
    bool exists = false;
    for (int index = 0; index < Cbo_フィルタ設定->count(); ++index) {
        // Compares the exact name with the list entries, not with the ini file. The result goes to
        // Write and also decides whether the message speaks of an update or a new preset.
        if (FromQ(Cbo_フィルタ設定->itemText(index)) == name) exists = true;
    }
    Cls_Ini ini;
    if (!ini.PFncBln_FirstInit(IniFilePath())) return;
    ini.Prop_MsgDisplayFlg(false);
    try {
        const bool written = ShownPreset().Write(ini, name, exists);
        // The message below appears only when both writing the preset and saving the file have
        // succeeded; otherwise the method ends without one.
        if (!written || !ini.PFncBln_Saved_IniFile_OverWrite(IniFilePath())) return;
        ShowMessage(MsgStyle::Ok + MsgStyle::Information,
                    exists ? "[ " + name + " ]を更新しました。\r\n" : "新たに[ " + name + " ]を作成しました。\r\n",
                    "完了通知");
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
    }
}

// The result says whether a name was given, not whether the deletion worked. False stops the
// caller early; every other way out returns true, so the list is refreshed.
bool Frm_LimitFile::DeletePreset() {
    const std::string name = FromQ(Cbo_フィルタ設定->currentText());
    if (TrimBlanks(name).empty()) {
        ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation, "削除を行う設定名称を選択してください。\r\n", "未選択");
        return false;
    }
    try {
        Cls_Ini ini;
        if (!ini.PFncBln_FirstInit(IniFilePath())) return true;
        ini.Prop_MsgDisplayFlg(false);
        if (!ini.PFncBln_Delete_iniFile_Data(name)) return true;
        if (!ini.PFncBln_Saved_IniFile_OverWrite(IniFilePath())) return true;
        // The entry leaves the list only after the file has been saved, so a failed save does not
        // hide a preset that is still stored.
        for (int index = 0; index < Cbo_フィルタ設定->count(); ++index) {
            if (FromQ(Cbo_フィルタ設定->itemText(index)) == name) {
                Cbo_フィルタ設定->removeItem(index);
                // Stops at the first match, as removing an item shifts the indexes of those after
                // it.
                break;
            }
        }
        // RefreshPresetList adds the text found in this field to the list again, so leaving the
        // name here would bring the deleted entry back.
        Cbo_フィルタ設定->setEditText(QString());
        ShowMessage(MsgStyle::Ok + MsgStyle::Information, "[ " + name + " ]を削除しました\r\n", "完了通知");
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
    }
    return true;
}

void Frm_LimitFile::RefreshPresetList() {
    try {
        // Taken before the list calls so that it is the name the user sees now. After a save this
        // is how a new name gets into the list, since SavePreset does not touch the combo box.
        // nameList_ exists only after the first activation.
        std::string remembered = FromQ(Cbo_フィルタ設定->currentText());
        nameList_->SaveList_FncBln(true);
        nameList_->SetDefaultList_FncBln();
        nameList_->AddList_FncBln(remembered);
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
    }
    // Stands outside the try block, so it also runs after an error. In normal use loadingFlag_ is
    // false by now, and the selection therefore loads the first entry's preset over the rows.
    if (Cbo_フィルタ設定->count() >= 1) SelectPresetEntry(0);
}

void Frm_LimitFile::Lbl_フィルタ保存_Click() {
    // A name that fails the check ends the click here, before the ini file or the list is touched.
    if (!CheckPresetName()) return;
    SavePreset(FromQ(Cbo_フィルタ設定->currentText()));
    RefreshPresetList();
}

void Frm_LimitFile::Lbl_フィルタ削除_Click() {
    if (!DeletePreset()) return;
    RefreshPresetList();
}

// Needs SetLimitItem first to have an effect on a record. An empty name leaves everything as it
// is.
void Frm_LimitFile::SetDefaultSetting(const std::string& strA_SettingName) {
    if (strA_SettingName.empty()) return;
    // Called directly because a dialog that is not shown gets no activation. It also brings the
    // record's dates into the controls; the preset holds none, and storing at the end writes them
    // back.
    Form_Activate();
    // Form_Activate has just lowered the flag. Raised again, it keeps a combo click handled during
    // ProcessPendingEvents from loading some other preset.
    loadingFlag_ = true;
    Cbo_フィルタ設定->setEditText(ToQ(strA_SettingName));
    ProcessPendingEvents();
    // If the preset cannot be loaded, the method leaves before the store, and the record keeps its
    // former contents.
    if (!LoadPreset(strA_SettingName)) return;
    ProcessPendingEvents();
    // Ends the same way as a click on OK: the controls go into the record, cancelFlag_ is false
    // and the dialog is accepted.
    Cmd_設定_Click();
}
