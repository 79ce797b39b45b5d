/*
 * Edits one setting, a title with a source and a destination path, in a modal dialog. The caller's
 * presets wait in string members until the first activation copies them into the text boxes.
 * Confirming runs the checks, asks whether to register or update, and only then copies the boxes
 * back to the members and accepts. Cancelling in any form goes through Cancel, which leaves those
 * strings alone and sets the cancel flag. The drop handler is a free function that works on
 * whatever box it is given.
 */
#include "ui/Frm_Setting.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QtMath>

#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "shell/mdl_API_Shell32.h"
#include "engine/mdl_FileSystem.h"
#include "storage/Cls_MyStatus.h"
#include "ui/ActivationWatcher.h"
#include "ui/Look.h"
#include "ui/TextBox.h"
#include "ui/mdl_Toolkit.h"

namespace {

const std::string CrLf = "\r\n";
const char* const ErrorTitle = "エラー";

QString U(const char* text) { return QString::fromUtf8(text); }

// Indexed like txtPath_: 0 is the source, 1 the destination.
const std::string FieldNames[2] = {"『コピー元』", "『コピー先』"};

// The refusal of a path that the status file cannot carry back, worded as
// the refusal of such a title.
std::string UnstorablePathText(const std::string& fieldName) {
    return fieldName + "に「<」「>」や改行は使えません。" + CrLf + "選択しなおしてください。";
}

}  // namespace

bool TakeDroppedPath(const QMimeData* data, QLineEdit* box, const std::string& fieldName) {
    const std::vector<std::string> paths = DroppedPaths(data);
    // Several items are refused as a whole, with none picked from them. After this test and the
    // one for an empty list, front() is the single item.
    if (paths.size() > 1) {
        ShowMessage(MsgStyle::Exclamation,
                    "ドロップするのは１回に１つでお願いします。" + CrLf +
                        "いっぱいやられると、こんがらがるのですいません(ﾉ_・｡)" + CrLf,
                    "2つ以上はごめんなさい");
        return false;
    }
    if (paths.empty()) {
        ShowRuntimeError(RuntimeError(RuntimeError::InvalidArgument,
                                      "The dropped data holds no file or folder", "TakeDroppedPath"));
        return false;
    }
    // Checked before the box is touched, so a refused drop leaves the previous path in place.
    if (!Cls_MyStatus::CanStoreText(paths.front())) {
        ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation, UnstorablePathText(fieldName), ErrorTitle);
        return false;
    }
    box->setText(ToQ(paths.front()));
    return true;
}

Frm_Setting::Frm_Setting(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Frm_Setting"));
    setWindowTitle(U("個別設定"));
    Look::ApplyToolWindowFrame(this);
    Look::ApplyForm(this, {573, 104});
    // BuildControls spans its area over rect(), so the window needs its size before this call.
    BuildControls();
    new ActivationWatcher(this, [this] { Form_Activate(); });
}

void Frm_Setting::BuildControls() {
    QFrame* area = Look::MakeArea(this, ArrayName(QStringLiteral("Fra_BaseArea"), 1), rect());

    auto* image = new QLabel(area);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(8, 42, 82, 92);
    image->setPixmap(Look::StarPicture(image->size()));
    image->setToolTip(U("ほし～"));

    Look::MakeColorBox(area, ArrayName(QStringLiteral("Lbl_BGColor"), 9), {4, 8, 84, 20}, Look::HeaderPurple);
    Look::MakeCaption(area, ArrayName(QStringLiteral("Lbl_SpecialTitle"), 0), {12, 12}, U("設定ﾀｲﾄﾙ"));
    txtTitle_ = new TextBox(area);
    txtTitle_->setObjectName(QStringLiteral("Txt_Title"));
    txtTitle_->setGeometry(88, 8, 133, 20);
    connect(txtTitle_, &TextBox::doubleClicked, this, [this] { SelectAllText(txtTitle_); });
    connect(txtTitle_, &TextBox::keyDown, this, [this](int key) {
        if (key == Qt::Key_Escape) Cancel();
    });

    Look::MakeColorBox(area, ArrayName(QStringLiteral("Lbl_BGColor"), 0), {4, 28, 84, 20}, Look::HeaderPurple);
    QLabel* pathCaption =
        Look::MakeCaption(area, ArrayName(QStringLiteral("Lbl_SpecialTitle"), 1), {12, 32}, U("ﾃﾞｨﾚｸﾄﾘ設定"));
    pathCaption->setToolTip(U("ﾄﾞﾗｯｸﾞ＆ﾄﾞﾛｯﾌﾟででも設定できます。"));
    // Needs txtTitle_ to exist already, as BuildPathRow takes the parent for its controls from it.
    BuildPathRow(0, 28, "ｺﾋﾟｰ元のﾃﾞｨﾚｸﾄﾘを設定してください。");
    BuildPathRow(1, 48, "ｺﾋﾟｰ先のﾃﾞｨﾚｸﾄﾘを設定してください。");

    auto* confirm = Look::MakeButton(area, U("Cmd_設定"), {330, 80, 93, 19}, U("設定"));
    auto* cancel = Look::MakeButton(area, U("Cmd_キャンセル"), {458, 80, 89, 19}, U("ｷｬﾝｾﾙ"));
    connect(confirm, &QPushButton::clicked, this, &Frm_Setting::Cmd_設定_Click);
    connect(cancel, &QPushButton::clicked, this, &Frm_Setting::Cancel);

    // The picture covers x 8 to 90 from y 42 down and so overlaps the colour box, which ends at y
    // 48, and the left edge of the second path box at x 88. Lowering it lets those controls paint
    // over it.
    image->lower();
    QWidget::setTabOrder(txtTitle_, txtPath_[0]);
    QWidget::setTabOrder(txtPath_[0], cmdBrowse_[0]);
    QWidget::setTabOrder(cmdBrowse_[0], txtPath_[1]);
    QWidget::setTabOrder(txtPath_[1], cmdBrowse_[1]);
    QWidget::setTabOrder(cmdBrowse_[1], confirm);
    QWidget::setTabOrder(confirm, cancel);
    txtTitle_->setFocus();
}

void Frm_Setting::BuildPathRow(int index, int top, const char* tooltip) {
    QWidget* area = txtTitle_->parentWidget();
    auto* path = new TextBox(area);
    path->setObjectName(ArrayName(QStringLiteral("Txt_Path"), index));
    path->setGeometry(88, top, 457, 20);
    path->setToolTip(U(tooltip));
    path->SetAcceptsFileDrops(true);
    connect(path, &TextBox::doubleClicked, this, [path] { SelectAllText(path); });
    connect(path, &TextBox::filesDropped, this,
            [path, index](const QMimeData* data) { TakeDroppedPath(data, path, FieldNames[index]); });
    txtPath_[index] = path;

    auto* browse = new QToolButton(area);
    browse->setObjectName(ArrayName(U("Cmd_決定ファイル"), index));
    browse->setGeometry(544, top, 25, 20);
    browse->setFont(Look::Font(Look::SmallPoints));
    browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    browse->setToolTip(U("設定するﾃﾞｨﾚｸﾄﾘを検索します"));
    connect(browse, &QToolButton::clicked, this, [this, index] { Cmd_決定ファイル_Click(index); });
    cmdBrowse_[index] = browse;
}

// The presets must be set before the first activation, because they are read once. Message boxes
// and the folder chooser take the activation away and give it back, and loading again at that
// point would wipe out what the user has typed.
void Frm_Setting::Form_Activate() {
    if (!IsFirstActivate) return;
    IsFirstActivate = false;
    txtTitle_->setText(ToQ(title_));
    txtPath_[0]->setText(ToQ(filePath元_));
    txtPath_[1]->setText(ToQ(filePath先_));
}

void Frm_Setting::Cmd_設定_Click() {
    // Either step may stop the save. The dialog then stays open with the typed texts, and the
    // members still hold their earlier values.
    if (!ValidateSetting()) return;
    if (!ConfirmSetting()) return;
    title_ = FromQ(txtTitle_->text());
    filePath元_ = FromQ(txtPath_[0]->text());
    filePath先_ = FromQ(txtPath_[1]->text());
    accept();
}

void Frm_Setting::Cmd_決定ファイル_Click(int index) {
    const std::string folder = BrowseForFolder(this);
    // An empty result leaves the box alone. A chosen folder is not checked here; ValidateSetting
    // does that on confirming.
    if (!folder.empty()) txtPath_[index]->setText(ToQ(folder));
}

void Frm_Setting::Cancel() {
    // Ignored while the dialog is hidden, so a late call cannot mark an already accepted setting
    // as cancelled.
    if (!isVisible()) return;
    isCancel_ = true;
    // Names the base class on purpose: the override of reject calls Cancel, so a plain reject()
    // would recurse without end.
    QDialog::reject();
}

// The close box, and Escape when the dialog itself has it.
void Frm_Setting::reject() { Cancel(); }

// Escape cancels from the title field (handled there) or when no control
// has the focus; in the path fields and on the buttons it does nothing.
void Frm_Setting::keyPressEvent(QKeyEvent* event) {
    // QDialog answers Escape with reject(), so only the other keys may reach the base class.
    if (event->key() != Qt::Key_Escape) return QDialog::keyPressEvent(event);
    QWidget* focused = focusWidget();
    if (focused == nullptr || focused == this) Cancel();
    event->accept();
}

// The false result is constant, which lets a check show its message, set the focus and fail in one
// return statement.
bool Frm_Setting::Refuse(const std::string& text, QLineEdit* field) {
    ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation, text, ErrorTitle);
    field->setFocus();
    return false;
}

// Stops at the first failed check, so the user sees one message at a time. Empty fields are tested
// before the content of the paths and the folder lookup. A RuntimeError thrown on the way is shown
// and counts as a failed check, which keeps the dialog open.
bool Frm_Setting::ValidateSetting() {
    try {
        const std::string title = FromQ(txtTitle_->text());
        const std::string source = FromQ(txtPath_[0]->text());
        const std::string destination = FromQ(txtPath_[1]->text());
        if (title.empty()) return Refuse("『タイトル』を何かしら設定してください。" + CrLf, txtTitle_);
        if (!ValidateTitle()) return false;
        if (source.empty()) return Refuse("『コピー元』を何かしら設定してください。" + CrLf, txtPath_[0]);
        if (destination.empty()) return Refuse("『コピー先』を何かしら設定してください。" + CrLf, txtPath_[1]);
        const std::string paths[2] = {source, destination};
        for (int index : {0, 1}) {
            if (!Cls_MyStatus::CanStoreText(paths[index])) {
                return Refuse(UnstorablePathText(FieldNames[index]), txtPath_[index]);
            }
        }
        // Trimming serves the comparison alone: Cmd_設定_Click stores the paths as they stand in the
        // boxes.
        if (TrimBlanks(source) == TrimBlanks(destination)) {
            return Refuse("『コピー元』と『コピー先』が同じです。" + CrLf + "選択しなおしてください。", txtPath_[0]);
        }
        // The source has to be present now; the destination gets no such test, so a missing one
        // does not prevent saving.
        if (!IsFolderPresent(source)) {
            return Refuse("驚くべきことに指定のディレクトリ『コピー元』は存在しません。" + CrLf +
                              "選択しなおしてください。",
                          txtPath_[0]);
        }
        return true;
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
        return false;
    }
}

// A title is stored as an element name of the status file: it must not hold
// markup or line breaks, nor be one of the file's own element names.
bool Frm_Setting::ValidateTitle() {
    const std::string title = FromQ(txtTitle_->text());
    // The same rule as for the paths, since all three texts go into the status file.
    if (!Cls_MyStatus::CanStoreText(title)) {
        return Refuse("『タイトル』に「<」「>」や改行は使えません。" + CrLf + "設定しなおしてください。", txtTitle_);
    }
    if (Cls_MyStatus::IsReservedTitle(title)) {
        return Refuse("『タイトル』に「" + title + "」は使えません。" + CrLf + "別の名前を設定してください。",
                      txtTitle_);
    }
    return true;
}

bool Frm_Setting::ConfirmSetting() {
    try {
        const std::string title = FromQ(txtTitle_->text());
        // Without a status store every title counts as new.
        const bool known = gcls_MyStatus && gcls_MyStatus->Exists(title);
        // Both flags are set before the question is answered, so they mean something only once the
        // dialog has been accepted. For a title already stored, isNew_ is false, isUpdate_ is true
        // and the question is about updating.
        isNew_ = !known;
        isUpdate_ = known;
        return AskConfirm(MsgStyle::YesNo + MsgStyle::Question, known ? "更新しますか？" : "新規登録しますか？", "確認");
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
        return false;
    }
}
