#include "ui/Frm_FileView.h"

#include "ui/Frm_RemovalPreview.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "shell/mdl_API_Shell32.h"
#include "engine/Cls_FileCopy.h"
#include "engine/Cls_FileSystem.h"
#include "engine/RootCheck.h"
#include "engine/RunProgress.h"
#include "engine/RunSetting.h"
#include "app/FileSystemObject.h"
#include "app/MountTable.h"
#include "app/TrashCan.h"
#include "engine/mdl_FileSystem.h"
#include "storage/Cls_LimitItem.h"
#include "storage/Cls_MyStatus.h"
#include "storage/FilterPreset.h"
#include "storage/RunHistory.h"
#include "ui/ActivationWatcher.h"
#include "ui/Cls_Effect.h"
#include "ui/DesktopSetup.h"
#include "ui/Frm_LimitFile.h"
#include "ui/Frm_Property.h"
#include "ui/Frm_Setting.h"
#include "ui/LinkLabel.h"
#include "ui/Look.h"
#include "ui/QtProgressTextBox.h"
#include "ui/WindowObserver.h"
#include "ui/ScreenPlacement.h"
#include "ui/TextBox.h"
#include "ui/mdl_Toolkit.h"

namespace {

const std::string CrLf = "\r\n";
const std::string ErrorTitle = "エラー";
const std::string CheckTitle = "照合の結果";
const std::string SourceName = "『コピー元』";
const std::string DestinationName = "『コピー先』";

// Runs one step of a handler; a runtime failure is shown and gives false, so
// the window stays open and keeps its state.
template <class Step>
bool Trap(const char* source, Step&& step) {
    try {
        step();
        return true;
    } catch (const RuntimeError& error) {
        ShowRuntimeError(error);
    } catch (const std::exception& error) {
        ShowRuntimeError(RuntimeError(RuntimeError::InvalidArgument, error.what(), source));
    }
    return false;
}

Cls_MyStatus& Status() {
    if (!gcls_MyStatus) throw RuntimeError(91, "Object variable not set", "gcls_MyStatus");
    return *gcls_MyStatus;
}

std::string TextOf(const QLineEdit* box) { return FromQ(box->text()); }

// How many folders a run that walks the top folder alone leaves out: the
// real sub-folders of the source (a link is copied as a link, never walked).
std::size_t LeftOutSubFolders(const RunOptions& options) {
    if (!options.topFolderOnly) return 0;
    std::vector<FolderEntry> entries;
    if (FileSystemObject().ReadFolderEntries(options.source, entries) != 0) return 0;
    std::size_t folders = 0;
    for (const FolderEntry& entry : entries) folders += entry.kind == EntryKind::Folder ? 1 : 0;
    return folders;
}

std::string WhereRemovalsGo(bool toTrash) { return toTrash ? "ごみ箱へ移動します" : "完全に削除します"; }

// The failure lines a box shows before it points to the rest.
constexpr std::size_t ShownFailures = 10;

// The first failure lines of the file list, then how many more there are.
std::string FailureExcerpt(const std::string& lines) {
    std::string shown;
    std::size_t count = 0;
    for (std::size_t at = 0; at < lines.size();) {
        std::size_t end = lines.find(CrLf, at);
        end = end == std::string::npos ? lines.size() : end + CrLf.size();
        if (count < ShownFailures) shown.append(lines, at, end - at);
        ++count;
        at = end;
    }
    if (count > ShownFailures) {
        shown += "ほか " + std::to_string(count - ShownFailures) + " 件" + CrLf + "（すべての一覧はｸﾘｯﾌﾟﾎﾞｰﾄﾞにあります）" + CrLf;
    }
    return shown;
}

// Gives the pointer back, folds the option area again and ends the run's
// state on every way out of a run, an escaping failure included.
class RunScope {
public:
    RunScope(bool& running, std::function<void()> fold) : running_(running), fold_(std::move(fold)) {
        running_ = true;
    }
    ~RunScope() {
        SetMousePointer(MousePointer::Default);
        fold_();
        running_ = false;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    bool& running_;
    std::function<void()> fold_;
};

}  // namespace

int Frm_FileView::eventIntervalMicroseconds_ = Frm_FileView::DefaultEventIntervalMicroseconds;

Frm_FileView::Frm_FileView(QWidget* parent) : QWidget(parent) {
    BuildWindow();
    IsFirstActivate_ = true;
    setWindowTitle(QStringLiteral("Quorvel ver") + QStringLiteral(QUORVEL_VERSION));
    effect_ = std::make_unique<Cls_Effect>();
    limitItem_ = std::make_unique<Cls_LimitItem>();
    progress_ = std::make_unique<QtProgressTextBox>(Txt_Msg);
    figures_ = std::make_unique<QtProgressTextBox>(Txt_Figures);
    copyJob_ = nullptr;
    ConnectEvents();
    if (gcls_MyStatus) *limitItem_ = FilterPreset::StartupFilter(Status());
    new ActivationWatcher(this, [this] { Form_Activate(); });
}

Frm_FileView::~Frm_FileView() = default;

// ---------------------------------------------------------------------------
// Building the window

void Frm_FileView::BuildWindow() {
    setObjectName(QStringLiteral("Frm_FileView"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    const QIcon icon = DesktopSetup::ApplicationIcon();
    setWindowIcon(icon.isNull() ? style()->standardIcon(QStyle::SP_DriveHDIcon) : icon);
    Look::ApplyForm(this, QSize(ClientWidth, ClientHeight));
    BuildBaseArea();
    BuildOptionArea();
    SetTabOrder();
}

// Left to right, each path with its label and its Explorer button.
void Frm_FileView::SetTabOrder() {
    const std::vector<QWidget*> order = {Cbo_フィルタ設定, Lbl_CreateNew,    Lbl_CreateUpdate, Lbl_フィルタ削除,
                                         Cmd_Report,      Lbl_ChangeNormal, Txt_CopyBase,     Cmd_Explore01,
                                         Lbl_ChangeReverse, Txt_CopyNew,    Cmd_Explore02,    Cmd_実行,
                                         Img_Item,        Img_File,         Cmd_Cancel};
    for (std::size_t index = 1; index < order.size(); ++index) setTabOrder(order[index - 1], order[index]);
}

void Frm_FileView::BuildBaseArea() {
    Fra_BaseArea = Look::MakeArea(this, ArrayName(QStringLiteral("Fra_BaseArea"), 0),
                                  QRect(0, 0, ClientWidth, ClientHeight - OptionAreaStep));

    Label2 = Look::MakeCaption(Fra_BaseArea, QStringLiteral("Label2"), QPoint(8, 15), QStringLiteral("ﾀｲﾄﾙ"),
                               palette().color(QPalette::WindowText));

    Cbo_フィルタ設定 = new QComboBox(Fra_BaseArea);
    Cbo_フィルタ設定->setObjectName(QStringLiteral("Cbo_フィルタ設定"));
    Cbo_フィルタ設定->setEditable(false);
    Cbo_フィルタ設定->setGeometry(36, 11, 153, 21);

    Lbl_CreateNew = AddLinkLabel(QStringLiteral("Lbl_CreateNew"), QStringLiteral("new"), 38, 34, true);
    Lbl_CreateUpdate = AddLinkLabel(QStringLiteral("Lbl_CreateUpdate"), QStringLiteral("update"), 66, 34, true);
    Lbl_フィルタ削除 = AddLinkLabel(QStringLiteral("Lbl_フィルタ削除"), QStringLiteral("delete"), 108, 34, true);
    Lbl_フィルタ削除->setToolTip(QStringLiteral("↑の設定値を削除します。"));
    Cmd_Report = AddLinkLabel(QStringLiteral("Cmd_Report"), QStringLiteral("report"), 152, 34, true);
    Cmd_Report->hide();

    Lbl_ChangeNormal = AddLinkLabel(QStringLiteral("Lbl_ChangeNormal"), QStringLiteral("ｺﾋﾟｰ元"), 198, 14, false);
    Lbl_ChangeReverse = AddLinkLabel(QStringLiteral("Lbl_ChangeReverse"), QStringLiteral("ｺﾋﾟｰ先"), 198, 36, false);

    Txt_CopyBase = AddPathBox(QStringLiteral("Txt_CopyBase"), 12);
    Txt_CopyNew = AddPathBox(QStringLiteral("Txt_CopyNew"), 30);

    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QString exploreTip = QStringLiteral("エクスプローラで開きます");
    Cmd_Explore01 = AddPictureButton(QStringLiteral("Cmd_Explore01"), QRect(498, 11, 21, 19), folderIcon, exploreTip);
    Cmd_Explore02 = AddPictureButton(QStringLiteral("Cmd_Explore02"), QRect(498, 30, 21, 19), folderIcon, exploreTip);
    Cmd_実行 = AddPictureButton(QStringLiteral("Cmd_実行"), QRect(520, 11, 47, 37),
                                style()->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("コピーを実行します。"));
    Cmd_実行->setIconSize(QSize(24, 24));

    Img_Item = AddPicture(QStringLiteral("Img_Item"), QRect(568, 9, 24, 20),
                          style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                          QStringLiteral("動作設定を定義します。"));
    Img_File = AddPicture(QStringLiteral("Img_File"), QRect(570, 30, 22, 22),
                          style()->standardIcon(QStyle::SP_FileDialogContentsView),
                          QStringLiteral("除外する拡張子を設定します。"));
}

void Frm_FileView::BuildOptionArea() {
    Fra_OptionArea = Look::MakeArea(this, QStringLiteral("Fra_OptionArea"),
                                    QRect(0, ClientHeight - OptionAreaStep, ClientWidth, OptionAreaStep));

    // The path on the left, the run's figures beside it.
    Txt_Msg = MakeMessageBox(QStringLiteral("Txt_Msg"), QRect(2, 1, 513, OptionAreaStep - 2));
    // The figures of a run lie over the right part of the message line, and
    // only while there are figures: the line keeps its designed size.
    Txt_Figures = MakeMessageBox(QStringLiteral("Txt_Figures"), QRect(287, 1, 228, OptionAreaStep - 2));
    Txt_Figures->raise();
    Txt_Figures->hide();
    connect(Txt_Figures, &QLineEdit::textChanged, Txt_Figures,
            [this](const QString& text) { Txt_Figures->setVisible(!text.isEmpty()); });

    Cmd_Cancel = Look::MakeButton(Fra_OptionArea, QStringLiteral("Cmd_Cancel"), QRect(516, 2, 75, 21),
                                  QStringLiteral("中断"));
}

QLineEdit* Frm_FileView::MakeMessageBox(const QString& name, const QRect& place) {
    auto* box = new QLineEdit(Fra_OptionArea);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFont(Look::Font(Look::SmallPoints));
    box->setGeometry(place);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, Look::BackColor);
    box->setPalette(palette);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

LinkLabel* Frm_FileView::AddLinkLabel(const QString& name, const QString& caption, int x, int y, bool coloured) {
    const QColor colour = coloured ? Look::LinkBlue : palette().color(QPalette::WindowText);
    LinkLabel* label = Look::MakeLink(Fra_BaseArea, name, QPoint(x, y), caption, colour);
    label->setCursor(Qt::PointingHandCursor);
    label->SetKeyboardReachable(true);
    return label;
}

TextBox* Frm_FileView::AddPathBox(const QString& name, int y) {
    auto* box = new TextBox(Fra_BaseArea);
    box->setObjectName(name);
    box->setFont(Look::Font(Look::SmallPoints));
    box->setGeometry(238, y, 259, 18);
    box->SetAcceptsFileDrops(true);
    return box;
}

QToolButton* Frm_FileView::AddPictureButton(const QString& name, const QRect& box, const QIcon& icon,
                                            const QString& tooltip) {
    auto* button = new QToolButton(Fra_BaseArea);
    button->setObjectName(name);
    button->setGeometry(box);
    button->setIcon(icon);
    button->setToolTip(tooltip);
    return button;
}

LinkLabel* Frm_FileView::AddPicture(const QString& name, const QRect& box, const QIcon& icon,
                                    const QString& tooltip) {
    auto* picture = new LinkLabel(Fra_BaseArea);
    picture->setObjectName(name);
    picture->setGeometry(box);
    picture->setScaledContents(true);
    picture->setPixmap(icon.pixmap(box.size()));
    picture->setToolTip(tooltip);
    picture->setCursor(Qt::PointingHandCursor);
    picture->SetKeyboardReachable(true);
    return picture;
}

void Frm_FileView::ConnectEvents() {
    connect(Cbo_フィルタ設定, &QComboBox::currentIndexChanged, this, [this] {
        selectionChangeSeen_ = true;
        Cbo_フィルタ設定_Click();
    });
    // Picking the entry already shown changes no index but is still a choice.
    connect(Cbo_フィルタ設定, &QComboBox::activated, this, [this] {
        if (selectionChangeSeen_) {
            selectionChangeSeen_ = false;
            return;
        }
        Cbo_フィルタ設定_Click();
    });
    for (LinkLabel* link : {Lbl_CreateNew, Lbl_CreateUpdate, Lbl_フィルタ削除, Lbl_ChangeNormal, Lbl_ChangeReverse}) {
        connect(link, &LinkLabel::mouseMoved, this, [this, link] { effect_->SetLabel_LinkClick(link); });
    }
    for (TextBox* box : {Txt_CopyBase, Txt_CopyNew}) {
        connect(box, &TextBox::focusGained, this, [this, box] { effect_->SetTextBox(box, -1); });
    }
    connect(Lbl_ChangeNormal, &LinkLabel::clicked, this, [this] { Trap("LoadPaths", [this] { LoadPaths(false); }); });
    connect(Cmd_実行, &QToolButton::clicked, this, &Frm_FileView::ExecuteBackup);
    connect(Cmd_Cancel, &QPushButton::clicked, this, &Frm_FileView::Cmd_Cancel_Click);
    connect(Cmd_Report, &LinkLabel::clicked, this, &Frm_FileView::Cmd_Report_Click);
    connect(Cmd_Report, &LinkLabel::mousePressed, this,
            [this] { Look::SetFontSize(Cmd_Report, Look::FontSize(Cmd_Report) - 1); });
    // The click that follows the release acts with the keys held at the release.
    connect(Cmd_Report, &LinkLabel::mouseReleased, this, [this](Qt::MouseButton, Qt::KeyboardModifiers modifiers) {
        Look::SetFontSize(Cmd_Report, Look::FontSize(Cmd_Report) + 1);
        reportModifiers_ = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    });
    connect(Lbl_ChangeReverse, &LinkLabel::mousePressed, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers modifiers) { Lbl_ChangeReverse_MouseDown(modifiers); });
    connect(Txt_CopyBase, &TextBox::filesDropped, this,
            [this](const QMimeData* data) { TakeDroppedPath(data, Txt_CopyBase, SourceName); });
    connect(Txt_CopyNew, &TextBox::filesDropped, this,
            [this](const QMimeData* data) { TakeDroppedPath(data, Txt_CopyNew, DestinationName); });
    connect(Cmd_Explore01, &QToolButton::clicked, this, [this] { CheckPathBox(Txt_CopyBase, "ｺﾋﾟｰ元"); });
    connect(Cmd_Explore02, &QToolButton::clicked, this, [this] { CheckPathBox(Txt_CopyNew, "ｺﾋﾟｰ先"); });
    connect(Lbl_CreateNew, &LinkLabel::clicked, this, [this] { EditSetting(false); });
    connect(Lbl_CreateUpdate, &LinkLabel::clicked, this, [this] { EditSetting(true); });
    connect(Lbl_フィルタ削除, &LinkLabel::clicked, this, &Frm_FileView::DeleteSetting);
    connect(Img_File, &LinkLabel::clicked, this, &Frm_FileView::OpenFilterDialog);
    connect(Img_Item, &LinkLabel::clicked, this, &Frm_FileView::OpenPropertyDialog);
}

// ---------------------------------------------------------------------------
// Loading, first activation, closing

void Frm_FileView::Form_Activate() {
    if (!IsFirstActivate_) return;
    IsFirstActivate_ = false;
    ScreenPlacement::MoveToTopLeft(this);
    FillSettingList();
    RestoreLastItem();
    ToggleMessageArea();
}

void Frm_FileView::closeEvent(QCloseEvent* event) {
    if (runInProgress_) {
        // The run ends at its next folder; the window closes when it has.
        event->ignore();
        if (!closeRequestedDuringRun_) {
            closeRequestedDuringRun_ = true;
            if (runObserver_) runObserver_->AnswerAbortWhileClosing();
            if (copyJob_ && runObserver_) runObserver_->RequestAbort();
        }
        return;
    }
    Trap("Form_Unload", [this] {
        if (Status().AutoSave()) {
            SaveCurrentSetting();
        } else {
            Status().SaveFile();
        }
    });
    event->accept();
    if (quitHandler_) quitHandler_();
}

void Frm_FileView::ToggleMessageArea() {
    const int step = Txt_Msg->height() + 2;
    if (!Fra_OptionArea->isHidden()) {
        Fra_OptionArea->hide();
        setFixedSize(width(), height() - step);
    } else {
        Fra_OptionArea->show();
        setFixedSize(width(), height() + step);
    }
}

// ---------------------------------------------------------------------------
// The list of saved settings

void Frm_FileView::FillSettingList() {
    const QSignalBlocker quiet(Cbo_フィルタ設定);
    Cbo_フィルタ設定->clear();
    Cbo_フィルタ設定->addItem(QString());
    Trap("FillSettingList", [this] {
        const std::string list = Status().List();
        std::string piece;
        int position = 1;
        while (true) {
            const int next = NextToken(list, CrLf, position, piece);
            if (next == 0) return;
            if (next == 1) break;
            if (!piece.empty()) Cbo_フィルタ設定->addItem(ToQ(piece));
            position = next + 1;
        }
        if (piece == "\t") piece.clear();
        if (!TrimBlanks(piece).empty()) Cbo_フィルタ設定->addItem(ToQ(piece));
    });
    Cbo_フィルタ設定->setCurrentIndex(-1);
}

void Frm_FileView::RestoreLastItem() {
    Trap("RestoreLastItem", [this] {
        const QString last = ToQ(Status().LastItem());
        if (last.isEmpty()) return;
        for (int index = 0; index < Cbo_フィルタ設定->count(); ++index) {
            if (Cbo_フィルタ設定->itemText(index) == last) {
                SelectSettingEntry(index);
                return;
            }
        }
    });
}

void Frm_FileView::SelectSettingEntry(int index) {
    if (Cbo_フィルタ設定->currentIndex() == index) {
        Cbo_フィルタ設定_Click();
    } else {
        Cbo_フィルタ設定->setCurrentIndex(index);
    }
    selectionChangeSeen_ = false;
}

void Frm_FileView::Cbo_フィルタ設定_Click() {
    Trap("Cbo_フィルタ設定_Click", [this] {
        Cmd_Report->hide();
        if (Cbo_フィルタ設定->currentText().isEmpty()) return;
        LoadPaths(false);
    });
}

void Frm_FileView::LoadPaths(bool reverse) {
    if (reverse) {
        const std::string destination = TextOf(Txt_CopyNew);
        const std::string source = TextOf(Txt_CopyBase);
        CurrentPath元_ = destination;
        CurrentPath先_ = source;
    } else {
        const std::string title = FromQ(Cbo_フィルタ設定->currentText());
        Status().SetItem(title);
        CurrentTitle_ = title;
        CurrentPath元_ = Status().Path元();
        CurrentPath先_ = Status().Path先();
    }
    ShowCurrentPaths();
}

void Frm_FileView::ShowCurrentPaths() {
    Lbl_ChangeNormal->setToolTip(ToQ("ｺﾋﾟｰ元:[" + CurrentPath元_ + "]"));
    Lbl_ChangeReverse->setToolTip(ToQ("ｺﾋﾟｰ先:[" + CurrentPath先_ + "]"));
    Txt_CopyBase->setText(ToQ(CurrentPath元_));
    Txt_CopyNew->setText(ToQ(CurrentPath先_));
    Txt_CopyBase->setToolTip(ToQ(CurrentPath元_));
    Txt_CopyNew->setToolTip(ToQ(CurrentPath先_));
}

bool Frm_FileView::SaveCurrentSetting() {
    return Trap("SaveCurrentSetting", [this] {
        Status().SetItem(CurrentTitle_);
        Status().Path元(CurrentPath元_);
        Status().Path先(CurrentPath先_);
        Status().SaveItem();
        Status().LastItem(FromQ(Cbo_フィルタ設定->currentText()));
        Status().List(BuildListText());
        Status().SaveFile();
    });
}

std::string Frm_FileView::BuildListText() {
    std::string text;
    const bool built = Trap("BuildListText", [this, &text] {
        for (int index = 0; index < Cbo_フィルタ設定->count(); ++index) {
            const std::string entry = FromQ(Cbo_フィルタ設定->itemText(index));
            if (!entry.empty()) text += CrLf + entry;
        }
    });
    return built ? text : std::string();
}

// ---------------------------------------------------------------------------
// The two pictures

void Frm_FileView::OpenFilterDialog() {
    Trap("OpenFilterDialog", [this] {
        Frm_LimitFile dialog(this);
        const QRect frame = frameGeometry();
        ScreenPlacement::PlaceDialog(&dialog, QPoint(frame.x() + frame.width(), frame.y()), this);
        dialog.SetLimitItem(limitItem_.get());
        dialog.exec();
        if (!dialog.isCancel()) Status().SettingString(limitItem_->GetTitle());
    });
}

void Frm_FileView::OpenPropertyDialog() {
    Trap("OpenPropertyDialog", [this] {
        Frm_Property dialog(this);
        ScreenPlacement::CentreOver(&dialog, this);
        dialog.exec();
    });
}

// ---------------------------------------------------------------------------
// Running a backup

void Frm_FileView::ExecuteBackup() {
    // The running job stays the one the abort button reaches.
    if (runInProgress_) return;
    Cmd_Report->hide();
    leftOutFolders_ = 0;
    if (!ValidateRun()) return;
    if (!CheckNotIntoItself()) return;
    if (!ConfirmRun("ﾃﾞｨﾚｸﾄﾘごとコピー")) return;
    RunConfirmedBackup();
}

void Frm_FileView::RunConfirmedBackup() {
    ToggleMessageArea();
    {
        RunScope scope(runInProgress_, [this] { ToggleMessageArea(); });
        SetMousePointer(MousePointer::Hourglass);
        std::string report;
        const bool success = RunCopyJob(report);
        SetMousePointer(MousePointer::Default);
        // Cancel in the removal preview ends the run as Cancel in the confirmation does.
        if (!closeRequestedDuringRun_ && !runCancelled_) {
            ShowRunResult(success, report);
            Cmd_Report->show();
        }
    }
    // A close that came during the run or while its result was on screen.
    if (closeRequestedDuringRun_) close();
}

bool Frm_FileView::ValidateRun() {
    bool valid = false;
    Trap("ValidateRun", [this, &valid] {
        if (!CheckNotEmpty(Txt_CopyBase, SourceName)) return;
        if (!CheckNotEmpty(Txt_CopyNew, DestinationName)) return;
        if (!CheckNotSame(TextOf(Txt_CopyBase), TextOf(Txt_CopyNew))) {
            Txt_CopyNew->setFocus();
            return;
        }
        if (!CheckFolderExists(Txt_CopyBase, SourceName)) return;
        valid = true;
    });
    return valid;
}

bool Frm_FileView::CheckNotEmpty(QLineEdit* box, const std::string& name) {
    bool filled = false;
    Trap("CheckNotEmpty", [&] {
        if (box->text().isEmpty()) {
            ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation,
                        name + "指定なしはいけません。" + CrLf + "何かしら指定してください。", ErrorTitle);
            box->setFocus();
            return;
        }
        filled = true;
    });
    return filled;
}

bool Frm_FileView::CheckNotSame(const std::string& a, const std::string& b) {
    if (TrimBlanks(a) != TrimBlanks(b)) return true;
    ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation,
                "『コピー元』と『コピー先』が同じです。" + CrLf + "選択しなおしてください。", ErrorTitle);
    return false;
}

bool Frm_FileView::CheckFolderExists(QLineEdit* box, const std::string& name) {
    bool present = false;
    Trap("CheckFolderExists", [&] {
        if (IsFolderPresent(TextOf(box))) {
            present = true;
            return;
        }
        ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation,
                    "驚くべきことに指定のディレクトリ" + name + "は存在しません。" + CrLf + "選択しなおしてください。",
                    ErrorTitle);
        box->setFocus();
    });
    return present;
}

// Equal texts are caught above; the run's own check of its two folders
// catches one folder written two ways (a link, "..", a bind mount, a trailing
// "/") and a source inside the destination, whose files a run would write
// over or, mirroring, remove. The window says so in its own words before it
// asks for confirmation; the run reports its other refusals itself.
bool Frm_FileView::CheckNotIntoItself() {
    bool allowed = false;
    Trap("CheckNotIntoItself", [this, &allowed] {
        const std::string source = TextOf(Txt_CopyBase);
        const std::string destination = TextOf(Txt_CopyNew);
        std::string problem;
        const RootCheck check = RootCheck::Of(CurrentRunOptions());
        switch (check.Reason()) {
        case RootCheck::Refusal::SameFolder:
            problem = "『コピー元』と『コピー先』は同じディレクトリです。";
            break;
        case RootCheck::Refusal::SourceInside:
            problem = std::string(limitItem_->IsSync() ? "同期（コピー先だけにあるものの削除）では、" : "") +
                      "『コピー元』を『コピー先』の中に置けません。" + CrLf + "ｺﾋﾟｰ元[" + source + "]" + CrLf +
                      "ｺﾋﾟｰ先[" + destination + "]";
            break;
        case RootCheck::Refusal::DriveMissing:
            // Before the question: the answer would only lead to the refusal.
            problem = check.Text();
            break;
        default:
            allowed = true;
            return;
        }
        ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation, problem + CrLf + "選択しなおしてください。", ErrorTitle);
        Txt_CopyNew->setFocus();
    });
    return allowed;
}

bool Frm_FileView::ConfirmRun(const std::string& operation) {
    std::string text = operation + "を行います。" + CrLf + CrLf + "後戻りはできません。" + CrLf + "実行されますか？" + CrLf +
                       std::string(46, '-') + CrLf + "ｺﾋﾟｰ元[" + TextOf(Txt_CopyBase) + "]" + CrLf + "ｺﾋﾟｰ先[" +
                       TextOf(Txt_CopyNew) + "]" + CrLf;
    RunOptions options;
    Trap("ConfirmRun", [this, &options] { options = CurrentRunOptions(); });
    // What the run does besides copying, and what it leaves out, in lines of their own.
    if (options.mirror) {
        text += "ｺﾋﾟｰ先だけにあるﾌｧｲﾙとﾌｫﾙﾀﾞは削除します（" + WhereRemovalsGo(options.useTrash) + "）" + CrLf;
    }
    leftOutFolders_ = LeftOutSubFolders(options);
    if (leftOutFolders_ > 0) text += "ｻﾌﾞﾌｫﾙﾀﾞ（" + std::to_string(leftOutFolders_) + " 個）は対象外です" + CrLf;
    return ShowMessage(MsgStyle::OkCancel + MsgStyle::Question, text, "実行確認") == MsgAnswer::Ok;
}

bool Frm_FileView::RunCopyJob(std::string& report) {
    bool success = false;
    report.clear();
    failureLines_.clear();
    selectedFiles_ = 0;
    refusalReason_.clear();
    runHadFailures_ = false;
    runCancelled_ = false;
    auto job = std::make_unique<Cls_FileCopy>();
    ObserveJob("RunCopyJob", *job, [&](WindowObserver& observer) {
        const std::string source = TextOf(Txt_CopyBase);
        const std::string destination = TextOf(Txt_CopyNew);
        CurrentPath元_ = source;
        CurrentPath先_ = destination;
        if (!ConfigureJobFromFilter(*job)) return;
        if (limitItem_->IsSync() && !PreviewRemovals(*job, destination)) return;
        copyJob_ = job.get();
        observer.StartJob();
        success = job->PFncBln_FileCopy_withCreateFolder();
        report = job->GetStr_Report();
        reportFileList_ = job->getReport_FileList();
        failureLines_ = job->GetStr_FailureLines();
        selectedFiles_ = job->GetLng_SelectedCount();
        refusalReason_ = job->GetStr_RefusalReason();
        runHadFailures_ = job->HasFailures() && !job->WasAborted();
        if (refusalReason_.empty()) RecordHistory(*job, report);
    });
    return success;
}

// A job that the window watches: the abort button reaches it, its paths go
// to the message line, and the line shows the last one when it has ended.
void Frm_FileView::ObserveJob(const char* source, Cls_FileCopy& job,
                              const std::function<void(WindowObserver&)>& body) {
    figures_->SetText("");
    WindowObserver observer(*progress_, eventIntervalMicroseconds_, figures_.get());
    runObserver_ = &observer;
    Trap(source, [&] {
        copyJob_ = &job;
        body(observer);
    });
    observer.Deliver();
    progress_->Flush();
    figures_->Flush();
    runObserver_ = nullptr;
    copyJob_ = nullptr;
}

// ---------------------------------------------------------------------------
// Checking a backup

// Shift alone held: the click checks the backup instead of handing out the list.
void Frm_FileView::Cmd_Report_Click() {
    const Qt::KeyboardModifiers held = reportModifiers_;
    reportModifiers_ = Qt::NoModifier;
    if (held == Qt::ShiftModifier) {
        CheckBackup();
    } else {
        CopyFileListToClipboard();
    }
}

// Compares what a run of the two boxes would copy with the copies there,
// with the progress line and the abort button of a run. It changes nothing,
// so it asks no confirmation.
void Frm_FileView::CheckBackup() {
    if (runInProgress_) return;
    if (!ValidateRun()) return;
    if (!CheckNotIntoItself()) return;
    ToggleMessageArea();
    {
        RunScope scope(runInProgress_, [this] { ToggleMessageArea(); });
        SetMousePointer(MousePointer::Hourglass);
        auto job = std::make_unique<Cls_FileCopy>();
        ObserveJob("CheckBackup", *job, [&](WindowObserver& observer) {
            job->SetOptions(RunSetting::CheckFor(CurrentRunOptions()));
            job->SetObserver(&observer);
            observer.StartJob();
            job->PFncBln_FileCopy_withCreateFolder();
        });
        SetMousePointer(MousePointer::Default);
        if (!closeRequestedDuringRun_) ShowCheckResult(*job);
    }
    if (closeRequestedDuringRun_) close();
}

// The report in its own box, the list of differences and failures on the
// clipboard and kept by the link; a refusal or an abort says only that.
void Frm_FileView::ShowCheckResult(const Cls_FileCopy& job) {
    const bool aborted = IsAbortRequested_ && job.WasAborted();
    IsAbortRequested_ = false;
    const int warning = MsgStyle::Ok + MsgStyle::Exclamation;
    if (!job.GetStr_RefusalReason().empty()) {
        ShowMessage(warning, "失敗しました。" + CrLf + job.GetStr_RefusalReason() + CrLf, CheckTitle);
        return;
    }
    if (aborted) {
        ShowMessage(warning, "処理を中止しました。" + CrLf, CheckTitle);
        return;
    }
    const std::string list = job.getReport_CheckList();
    reportFileList_ = list.empty() ? std::string("なし") : list;
    const bool allEqual = !job.HasFailures() && !job.HasDifferences() && !job.EndedEarly();
    ShowMessage(allEqual ? MsgStyle::Ok + MsgStyle::Information : warning, job.GetStr_CheckReport(), CheckTitle);
    Cmd_Report->show();
    CopyFileListToClipboard();
}

// A failure to keep the history is no failure of the run and asks for no
// box after every run: it goes to standard error, as the toolkit's own
// warnings do.
void Frm_FileView::RecordHistory(const Cls_FileCopy& job, const std::string& report) {
    RunHistory::Entry entry;
    entry.title = CurrentTitle_;
    entry.source = job.Options().source;
    entry.destination = job.Options().destination;
    entry.report = report;
    entry.fileList = reportFileList_;
    entry.dryRun = job.Options().dryRun;
    if (const std::string problem = RunHistory::Record(entry); !problem.empty()) {
        std::fprintf(stderr, "quorvel: %s\n", problem.c_str());
    }
}

RunOptions Frm_FileView::CurrentRunOptions() {
    return RunSetting::OptionsFor(TextOf(Txt_CopyBase), TextOf(Txt_CopyNew), Status(), *limitItem_);
}

// The whole set-up of a job: the two boxes, the filter in force and the
// preferences, with the window hearing of the run.
bool Frm_FileView::ConfigureJobFromFilter(Cls_FileCopy& job) {
    return Trap("ConfigureJobFromFilter", [this, &job] {
        job.SetOptions(CurrentRunOptions());
        if (runObserver_) job.SetObserver(runObserver_);
    });
}

// A mirroring run is first walked without touching anything; what it would
// remove is shown (with the copies it would write over when it keeps none of
// them), and the run goes on only after OK, removing no more than was shown.
// False when the run ends here (Cancel, an abort, a refusal).
bool Frm_FileView::PreviewRemovals(Cls_FileCopy& job, const std::string& destination) {
    Cls_FileCopy plan;
    copyJob_ = &plan;
    if (!ConfigureJobFromFilter(plan)) return false;
    plan.setIsDryRun(true);
    if (runObserver_) runObserver_->StartJob();
    plan.PFncBln_FileCopy_withCreateFolder();
    copyJob_ = nullptr;
    if (!plan.GetStr_RefusalReason().empty()) {
        refusalReason_ = plan.GetStr_RefusalReason();
        return false;
    }
    if (plan.WasAborted()) return false;
    // The run walks what the preview walked: its count is the total from the start.
    if (const RunFigures planned = plan.Progress().Read(); planned.filesTotalKnown) job.ExpectFiles(planned.filesTotal);
    const auto& files = plan.GetPlannedFileRemovals();
    const auto& folders = plan.GetPlannedFolderRemovals();
    const auto& kept = plan.GetKeptFolders();
    const auto& replaced = plan.GetPlannedReplacements();
    if (files.empty() && folders.empty() && kept.empty() && replaced.empty()) {
        job.setRemovalAllowList({});
        return true;
    }
    if (!Frm_RemovalPreview::Confirm(this, destination, files, folders, kept, replaced, plan.GetRemovalTotals().inside,
                                     plan.Options().useTrash)) {
        runCancelled_ = true;
        return false;
    }
    std::vector<std::string> shown(files);
    shown.insert(shown.end(), folders.begin(), folders.end());
    // The run tries the kept ones too, so that its report names them as not removed.
    shown.insert(shown.end(), kept.begin(), kept.end());
    job.setRemovalAllowList(shown);
    return true;
}

// A run that found nothing to copy because the sub-folders were left out
// says how to take them in.
std::string Frm_FileView::LeftOutNote() const {
    if (selectedFiles_ != 0 || leftOutFolders_ == 0) return {};
    return CrLf + "ｻﾌﾞﾌｫﾙﾀﾞ（" + std::to_string(leftOutFolders_) + " 個）の中のﾌｧｲﾙは対象外のため、対象のﾌｧｲﾙはありませんでした。" +
           CrLf + "ｻﾌﾞﾌｫﾙﾀﾞも対象にするには、一時的設定で「ｻﾌﾞﾌｫﾙﾀﾞにあるﾌｧｲﾙも対象とする」をｵﾝにしてください。" + CrLf +
           "起動時から対象にするには、共通設定の「ｻﾌﾞﾌｫﾙﾀﾞを対象に」を「する」にしてください。" + CrLf;
}

void Frm_FileView::ShowRunResult(bool success, const std::string& report) {
    if (success) {
        ShowMessage(MsgStyle::Ok + MsgStyle::Information, report + LeftOutNote(), "終了の合図");
        Cmd_Report->show();
        CopyFileListToClipboard();
        return;
    }
    if (runHadFailures_) {
        // The run went to its end but left things undone: the counts say what.
        IsAbortRequested_ = false;
        ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation,
                    "失敗しました。" + CrLf + CrLf + report + CrLf + FailureExcerpt(failureLines_),
                    "失敗の合図");
        Cmd_Report->show();
        CopyFileListToClipboard();
        return;
    }
    std::string text = "失敗しました。" + CrLf;
    if (IsAbortRequested_) {
        IsAbortRequested_ = false;
        text = "処理を中止しました。" + CrLf;
    } else if (!refusalReason_.empty()) {
        text += refusalReason_ + CrLf;
    }
    ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation, text, "失敗の合図");
}

void Frm_FileView::Cmd_Cancel_Click() {
    if (!copyJob_ || !runObserver_) return;
    runObserver_->RequestAbort();
    IsAbortRequested_ = true;
}

void Frm_FileView::CopyFileListToClipboard() {
    ClearClipboard();
    SetClipboardText(reportFileList_);
}

// ---------------------------------------------------------------------------
// Commands on the paths and the saved settings

void Frm_FileView::Lbl_ChangeReverse_MouseDown(Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    Trap("Lbl_ChangeReverse_MouseDown", [this, held] {
        if (held == Qt::ShiftModifier) {
            ClearDestination();
        } else {
            LoadPaths(true);
        }
    });
}

// Clearing removes a whole tree without a way back, so it never reaches the
// source's own files or the root of the file system, nor a folder of blanks
// under the current folder for a destination that names nothing.
std::string Frm_FileView::ClearingProblem(const std::string& destination) {
    if (TrimBlanks(destination).empty()) {
        return DestinationName + "指定なしはいけません。" + CrLf + "何かしら指定してください。";
    }
    const FileSystemObject fso;
    const std::string target = fso.RealPath(destination);
    if (target == "/") return "ルートディレクトリはクリアできません。";
    // Into the trash or for good, the other disk's files would go with it.
    if (MountTable::CheckPath(target, false) == EBUSY) {
        return "『コピー先』の中に別のファイルシステムがマウントされているため、クリアできません。";
    }
    const std::string source = TextOf(Txt_CopyBase);
    if (TrimBlanks(source).empty()) return {};
    const std::string sourcePath = fso.RealPath(source);
    bool holdsSource = sourcePath == target || sourcePath.compare(0, target.size() + 1, target + "/") == 0;
    // A bind mount shows the same folder under another path.
    if (!holdsSource && fso.Probe(sourcePath).IsFolderLike() && fso.Probe(target).IsFolderLike()) {
        const FolderIdentity cleared = fso.Identity(target);
        holdsSource = fso.Identity(sourcePath) == cleared || fso.LiesBelow(sourcePath, cleared);
    }
    return holdsSource ? "『コピー先』の中に『コピー元』があるため、クリアできません。" : std::string();
}

namespace {

// What clearing removes inside the destination folder.
struct TreeCount {
    std::size_t files = 0;    // every entry that is not a real folder, hidden ones and links included
    std::size_t folders = 0;  // real sub-folders at any depth
};

// A folder that is the top of a file system of its own (a mounted disk)
// cannot be renamed away; its entries go to that disk's trash one by one.
bool IsMountTop(const std::string& folder) {
    const FileSystemObject fso;
    const std::string parent = FileSystemObject::ParentFolder(fso.AbsolutePath(folder));
    return !parent.empty() && fso.Identity(folder).device != fso.Identity(parent).device;
}

void CountInto(const FileSystemObject& fso, const std::string& folder, TreeCount& count, bool keepTrashFolders) {
    for (const FolderEntry& entry : fso.ListFolderEntries(folder)) {
        // At the top of a mounted disk the trash folders stay when the rest goes to the trash.
        if (keepTrashFolders && TrashCan::IsTopDirTrashName(entry.name)) continue;
        if (entry.kind != EntryKind::Folder) {
            ++count.files;
            continue;
        }
        ++count.folders;
        // Not JoinPath: it trims blanks, which belong to a name here.
        CountInto(fso, folder + "/" + entry.name, count, false);
    }
}

// A link to a folder is removed as a link, so only a real folder has contents to count.
TreeCount CountTree(const std::string& folder, bool toTrash) {
    const FileSystemObject fso;
    TreeCount count;
    if (fso.Probe(folder).IsRealFolder()) CountInto(fso, folder, count, toTrash && IsMountTop(folder));
    return count;
}

int MoveEntriesToTrash(const TrashCan& trash, const std::string& folder) {
    for (const FolderEntry& entry : FileSystemObject().ListFolderEntries(folder)) {
        if (TrashCan::IsTopDirTrashName(entry.name)) continue;
        if (const int result = trash.MoveToTrash(folder + "/" + entry.name); result != 0) return result;
    }
    return 0;
}

std::string ClearQuestion(const std::string& destination, const TreeCount& count, bool toTrash) {
    return "コピー先の領域をクリアしますか？" + CrLf + CrLf + "ｺﾋﾟｰ先[" + destination + "]" + CrLf + "ﾌｫﾙﾀﾞごと、中のﾌｧｲﾙ " +
           std::to_string(count.files) + " 個とﾌｫﾙﾀﾞ " + std::to_string(count.folders) + " 個を" +
           (toTrash ? "ごみ箱へ移動します。" : "完全に削除します。");
}

enum class ClearOutcome { Removed, Failed, Kept };

ClearOutcome DeleteForGood(const std::string& destination) {
    Cls_FileSystem service;
    return service.PFncBln_DeleteFolder(destination, true) ? ClearOutcome::Removed : ClearOutcome::Failed;
}

// The folder goes to the trash as a whole, by one rename. Where its file
// system has no usable trash the user decides, once, whether it is deleted
// for good instead; No keeps everything.
ClearOutcome MoveToTrashOrAsk(const std::string& destination) {
    const EntryStatus status = FileSystemObject().Probe(destination);
    if (status.IsAbsent()) return ClearOutcome::Removed;
    // Anything but a folder is left to the deletion, which clears folders only.
    if (!status.IsFolderLike()) return DeleteForGood(destination);
    const TrashCan trash;
    const int result = status.IsRealFolder() && IsMountTop(destination) ? MoveEntriesToTrash(trash, destination)
                                                                          : trash.MoveToTrash(destination);
    if (result == 0) return ClearOutcome::Removed;
    if (result != TrashCan::Unavailable) return ClearOutcome::Failed;
    const std::string question = "この場所ではごみ箱が使えません。" + CrLf + "完全に削除しますか？";
    if (!AskConfirm(MsgStyle::YesNo + MsgStyle::Exclamation + MsgStyle::DefaultButton2, question, "削除確認")) {
        return ClearOutcome::Kept;
    }
    return DeleteForGood(destination);
}

}  // namespace

void Frm_FileView::ClearDestination() {
    const std::string destination = TextOf(Txt_CopyNew);
    if (const std::string problem = ClearingProblem(destination); !problem.empty()) {
        ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation, problem, ErrorTitle);
        return;
    }
    TreeCount count;
    bool toTrash = true;
    const bool counted = Trap("ClearDestination", [&] {
        toTrash = Status().DeleteToTrash();
        count = CountTree(destination, toTrash);
    });
    if (!counted) return;
    // No is the default: Enter alone must not remove a whole tree.
    if (!AskConfirm(MsgStyle::YesNo + MsgStyle::Question + MsgStyle::DefaultButton2,
                    ClearQuestion(destination, count, toTrash), "削除確認")) {
        return;
    }
    ClearOutcome outcome = ClearOutcome::Failed;
    Trap("ClearDestination", [&] { outcome = toTrash ? MoveToTrashOrAsk(destination) : DeleteForGood(destination); });
    if (outcome == ClearOutcome::Removed) {
        AskConfirm(MsgStyle::Ok + MsgStyle::Information, "削除しました。", "完了確認");
    } else if (outcome == ClearOutcome::Failed) {
        AskConfirm(MsgStyle::Ok + MsgStyle::Exclamation, "削除に失敗しました。", "未完了確認");
    }
}

void Frm_FileView::CheckPathBox(QLineEdit* box, const std::string& caption) {
    Trap("CheckPathBox", [this, box, &caption] {
        const std::string name = "『" + caption + "』";
        if (!CheckNotEmpty(box, name)) return;
        if (!CheckFolderExists(box, name)) return;
        OpenInExplorer(this, TextOf(box));
    });
}

void Frm_FileView::EditSetting(bool update) {
    Trap("EditSetting", [this, update] {
        Frm_Setting dialog(this);
        const QRect frame = frameGeometry();
        ScreenPlacement::PlaceDialog(&dialog, QPoint(frame.x(), frame.y() + frame.height()), this);
        if (update) {
            dialog.Title(CurrentTitle_);
            dialog.FilePath元(CurrentPath元_);
            dialog.FilePath先(CurrentPath先_);
        }
        dialog.exec();
        if (!dialog.isCancel()) ApplyEditedSetting(dialog);
    });
}

void Frm_FileView::ApplyEditedSetting(const Frm_Setting& dialog) {
    const QString title = ToQ(dialog.Title());
    if (dialog.isNew() || dialog.Title() != CurrentTitle_) {
        // A new title joins the list; another saved title is picked from it,
        // so only the setting of that title changes.
        int index = dialog.isNew() ? -1 : Cbo_フィルタ設定->findText(title, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (index < 1) {
            Cbo_フィルタ設定->addItem(title);
            index = Cbo_フィルタ設定->count() - 1;
        }
        SelectSettingEntry(index);
    }
    CurrentPath元_ = dialog.FilePath元();
    CurrentPath先_ = dialog.FilePath先();
    SaveCurrentSetting();
    ShowCurrentPaths();
}

void Frm_FileView::DeleteSetting() {
    Trap("DeleteSetting", [this] {
        const std::string name = FromQ(Cbo_フィルタ設定->currentText());
        if (name.empty()) return;
        if (!AskConfirm(MsgStyle::YesNo + MsgStyle::Question, "「" + name + "」を削除しますか？", "確認")) return;
        {
            const QSignalBlocker quiet(Cbo_フィルタ設定);
            Cbo_フィルタ設定->removeItem(Cbo_フィルタ設定->currentIndex());
            Cbo_フィルタ設定->setCurrentIndex(-1);
        }
        Status().RemoveItem(name);
        Status().List(BuildListText());
        Status().SaveFile();
    });
}
