#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <QDateTime>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

class Cls_Effect;
class FilterPreset;
class LinkLabel;
class TextBox;
class Cls_LimitItem;
class Cls_ListMakeCombo;
class ComboBoxControl;

// "一時的設定": edits the caller's filter record (dates, switches, folder and
// extension rows) and keeps named presets of the folder and extension part in
// "setting_filecopy.ini", their names in "setting_filecopy.txt".
class Frm_LimitFile : public QDialog {
    Q_OBJECT

public:
    static constexpr int FolderRowCount = 10;
    static constexpr int ExtensionRowCount = 12;

    explicit Frm_LimitFile(QWidget* parent = nullptr);
    ~Frm_LimitFile() override;

    // The record the dialog edits; call before showing.
    void SetLimitItem(Cls_LimitItem* clsA_Item);
    // True after cancel (button or Escape on the OK button); false after OK
    // and after the close box.
    bool isCancel() const { return cancelFlag_; }
    // Applies the named preset to the record without showing the dialog.
    void SetDefaultSetting(const std::string& strA_SettingName);

    // Where "today" and "now" of the quick-set links come from; the local
    // clock unless replaced.
    void SetClock(std::function<QDateTime()> clock);

    // The settings folder that holds the preset files; set by the first
    // activation from the program's own settings folder.
    const std::string& SettingsFolder() const { return settingsFolder_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FilterRow {
        QCheckBox* check = nullptr;
        TextBox* text = nullptr;
        QPushButton* clear = nullptr;
    };
    template <std::size_t N>
    using Rows = std::array<FilterRow, N>;

    // Building the window.
    void BuildWindow();
    void BuildTopBar();
    void BuildDateGroup();
    void BuildPresetRow();
    void BuildFolderGroup();
    void BuildExtensionGroup();
    void BuildBottom();
    QLabel* AddHeader(QWidget* parent, int index, const QString& text, int x, int y, int width);
    void AddSeparator(QWidget* parent, int index, int x, int y, int width);
    LinkLabel* AddLinkLabel(const QString& name, const QString& caption, const QRect& box, bool datePart);
    TextBox* AddDateField(const QString& name, const QString& text, int maxLength, const QRect& box,
                            const QString& tooltip);
    FilterRow AddFilterRow(QWidget* parent, const QString& kind, int index, int x, int y);
    QRadioButton* AddOption(QWidget* parent, const QString& name, const QString& caption, int x, int y,
                            int width);
    void ConnectSignals();
    void ConnectOptionPair(const std::array<QRadioButton*, 2>& pair, QLabel* title,
                           const std::array<QString, 2>& tags);

    // The dialog itself.
    void Form_Activate();
    void PreparePresetList();
    void FillFromFilterRecord();
    void StoreToFilterRecord();
    void SetDateFieldsEnabled();
    void Cmd_設定_Click();
    void Cmd_キャンセル_Click();
    void QuickSetLink_Click(LinkLabel* link);
    void ClearRow(FilterRow& row);

    // Presets.
    void Cbo_フィルタ設定_Click();
    void SelectPresetEntry(int index);
    void Lbl_フィルタ保存_Click();
    void Lbl_フィルタ削除_Click();
    bool LoadPreset(const std::string& name);
    // The preset's keys into the controls; what it lacks stays as it is.
    void ShowPreset(const FilterPreset& preset);
    // The controls as a preset holds them, every key set.
    FilterPreset ShownPreset() const;
    void SavePreset(const std::string& name);
    bool DeletePreset();
    void RefreshPresetList();
    void ClearFilterRows();
    bool CheckPresetName();
    std::string IniFilePath() const;
    std::string ListFilePath() const;

    Cls_LimitItem* limitItem_ = nullptr;
    std::unique_ptr<Cls_Effect> effect_;
    std::unique_ptr<ComboBoxControl> presetCombo_;
    std::unique_ptr<Cls_ListMakeCombo> nameList_;
    std::function<QDateTime()> clock_;
    std::string settingsFolder_;
    bool loadingFlag_ = true;
    bool firstActivation_ = true;
    bool cancelFlag_ = false;

    QPushButton* Cmd_設定 = nullptr;
    QPushButton* Cmd_キャンセル = nullptr;
    QCheckBox* Chk_IsSynchronized = nullptr;
    QCheckBox* Chk_IsDate = nullptr;
    TextBox* Txt_Date01 = nullptr;
    TextBox* Txt_Time01 = nullptr;
    TextBox* Txt_Date02 = nullptr;
    TextBox* Txt_Time02 = nullptr;
    QLabel* Lbl_Text = nullptr;
    LinkLabel* Lbl_Date011Week = nullptr;
    LinkLabel* Lbl_Date01Today = nullptr;
    LinkLabel* Lbl_Time01Zero = nullptr;
    LinkLabel* Lbl_Time01Now = nullptr;
    LinkLabel* Lbl_Date02Today = nullptr;
    LinkLabel* Lbl_Time02Now = nullptr;
    LinkLabel* Lbl_Time02Max = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Cbo_フィルタ設定 = nullptr;
    LinkLabel* Lbl_フィルタ保存 = nullptr;
    LinkLabel* Lbl_フィルタ削除 = nullptr;
    QFrame* Fra_フォルダArea = nullptr;
    QCheckBox* Chk_IsSubFolder = nullptr;
    std::array<QRadioButton*, 2> Opt_Switch_フォルダ{};
    QLabel* Lbl_Titleフォルダ = nullptr;
    Rows<FolderRowCount> folderRows_{};
    QFrame* Frame1 = nullptr;
    std::array<QRadioButton*, 2> Opt_Switch_拡張子{};
    QLabel* Lbl_Title拡張子 = nullptr;
    Rows<ExtensionRowCount> extensionRows_{};
    QCheckBox* Chk_IsWithoutReadOnly = nullptr;
    QLabel* Image1 = nullptr;
};
