#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "engine/RunOptions.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class Cls_Effect;
class Cls_FileCopy;
class Cls_LimitItem;
class LinkLabel;
class QtProgressTextBox;
class WindowObserver;
class TextBox;

// The main window: pick a saved setting or type the two folders, adjust the
// filter and start the backup. Its closing writes the status file and ends the
// program through the quit handler.
class Frm_FileView : public QWidget {
    Q_OBJECT

public:
    // Height of the option area that folds away outside a run: the message
    // line's height plus 2.
    static constexpr int OptionAreaStep = 25;
    static constexpr int ClientWidth = 594;
    static constexpr int ClientHeight = 74;
    // During a run the event loop runs at most this often (abort clicks,
    // repaints of the progress line); 0 runs it at every path the job reports.
    static constexpr int DefaultEventIntervalMicroseconds = 2000;
    static void SetEventInterval(int microseconds) { eventIntervalMicroseconds_ = microseconds; }

    // Loading: caption, effect object, filter record and the start-up defaults
    // of the filter. The status store must be loaded already.
    explicit Frm_FileView(QWidget* parent = nullptr);
    ~Frm_FileView() override;

    // Called as the last step of closing; the program's start installs
    // QuitProgram. Without one, closing only closes the window.
    void SetQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }

    // The filter in force, edited by the filter dialog and read by every run.
    Cls_LimitItem& LimitItem() { return *limitItem_; }
    // True from the start of a run's copy job until it has been released.
    bool IsRunning() const { return runInProgress_; }

    // The operations of the window's commands.
    void ShowCurrentPaths();
    void LoadPaths(bool reverse);
    bool SaveCurrentSetting();
    std::string BuildListText();
    void ToggleMessageArea();
    void OpenFilterDialog();
    void OpenPropertyDialog();

    void ExecuteBackup();
    bool ValidateRun();
    bool ConfirmRun(const std::string& operation);
    bool RunCopyJob(std::string& report);
    void RecordHistory(const Cls_FileCopy& job, const std::string& report);
    bool PreviewRemovals(Cls_FileCopy& job, const std::string& destination);
    bool ConfigureJobFromFilter(Cls_FileCopy& job);
    // The options a run of the two boxes would get now: the filter in force
    // and the preferences.
    RunOptions CurrentRunOptions();
    void ShowRunResult(bool success, const std::string& report);
    // The note after a run's report when it selected nothing because the
    // sub-folders were left out; empty otherwise.
    std::string LeftOutNote() const;
    bool CheckNotEmpty(QLineEdit* box, const std::string& name);
    bool CheckNotSame(const std::string& a, const std::string& b);
    bool CheckFolderExists(QLineEdit* box, const std::string& name);
    void CopyFileListToClipboard();
    // Shift and a click on the report link: the check of the two boxes'
    // backup, ending with its report in a box and its list on the clipboard.
    void CheckBackup();

    void EditSetting(bool update);
    void DeleteSetting();
    void ClearDestination();
    void CheckPathBox(QLineEdit* box, const std::string& caption);

    const std::string& CurrentTitle() const { return CurrentTitle_; }
    const std::string& CurrentPath元() const { return CurrentPath元_; }
    const std::string& CurrentPath先() const { return CurrentPath先_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Building the window.
    void BuildWindow();
    void BuildBaseArea();
    void BuildOptionArea();
    QLineEdit* MakeMessageBox(const QString& name, const QRect& place);
    void SetTabOrder();
    LinkLabel* AddLinkLabel(const QString& name, const QString& caption, int x, int y, bool coloured);
    TextBox* AddPathBox(const QString& name, int y);
    QToolButton* AddPictureButton(const QString& name, const QRect& box, const QIcon& icon,
                                  const QString& tooltip);
    LinkLabel* AddPicture(const QString& name, const QRect& box, const QIcon& icon, const QString& tooltip);
    void ConnectEvents();

    // Lifecycle and the list of saved settings.
    void Form_Activate();
    void FillSettingList();
    void RestoreLastItem();
    void SelectSettingEntry(int index);
    void Cbo_フィルタ設定_Click();
    bool CheckNotIntoItself();

    void Lbl_ChangeReverse_MouseDown(Qt::KeyboardModifiers modifiers);
    void ApplyEditedSetting(const class Frm_Setting& dialog);
    std::string ClearingProblem(const std::string& destination);

    // Running a backup.
    void RunConfirmedBackup();
    void Cmd_Cancel_Click();
    void ObserveJob(const char* source, Cls_FileCopy& job, const std::function<void(WindowObserver&)>& body);
    void Cmd_Report_Click();
    void ShowCheckResult(const Cls_FileCopy& job);

    static int eventIntervalMicroseconds_;

    std::function<void()> quitHandler_;
    std::unique_ptr<Cls_Effect> effect_;
    std::unique_ptr<Cls_LimitItem> limitItem_;
    std::unique_ptr<QtProgressTextBox> progress_;
    std::unique_ptr<QtProgressTextBox> figures_;
    WindowObserver* runObserver_ = nullptr;
    Cls_FileCopy* copyJob_ = nullptr;
    std::string CurrentTitle_;
    std::string CurrentPath元_;
    std::string CurrentPath先_;
    bool IsFirstActivate_ = true;
    bool IsAbortRequested_ = false;
    bool closeRequestedDuringRun_ = false;
    bool runInProgress_ = false;
    bool selectionChangeSeen_ = false;
    std::string reportFileList_;
    Qt::KeyboardModifiers reportModifiers_ = Qt::NoModifier;  // held at the last release on the report link
    std::string refusalReason_;
    std::string failureLines_;         // the last run's failures, one line each
    std::int64_t selectedFiles_ = 0;   // the files the last run selected
    std::size_t leftOutFolders_ = 0;   // sub-folders the confirmed run leaves out
    bool runHadFailures_ = false;  // the last run ended with failures (not refused, not aborted)
    bool runCancelled_ = false;    // Cancel in the removal preview ended the last run

    QFrame* Fra_BaseArea = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Cbo_フィルタ設定 = nullptr;
    LinkLabel* Lbl_CreateNew = nullptr;
    LinkLabel* Lbl_CreateUpdate = nullptr;
    LinkLabel* Lbl_フィルタ削除 = nullptr;
    LinkLabel* Cmd_Report = nullptr;
    LinkLabel* Lbl_ChangeNormal = nullptr;
    LinkLabel* Lbl_ChangeReverse = nullptr;
    TextBox* Txt_CopyBase = nullptr;
    TextBox* Txt_CopyNew = nullptr;
    QToolButton* Cmd_Explore01 = nullptr;
    QToolButton* Cmd_Explore02 = nullptr;
    QToolButton* Cmd_実行 = nullptr;
    LinkLabel* Img_Item = nullptr;
    LinkLabel* Img_File = nullptr;
    QFrame* Fra_OptionArea = nullptr;
    QLineEdit* Txt_Msg = nullptr;
    QLineEdit* Txt_Figures = nullptr;
    QPushButton* Cmd_Cancel = nullptr;
};
