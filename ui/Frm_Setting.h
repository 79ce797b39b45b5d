#pragma once

#include <array>
#include <string>

#include <QDialog>

class QLabel;
class QLineEdit;
class QMimeData;
class QToolButton;
class TextBox;

// Takes a dropped item into a path box: one file-system item replaces the
// box's text with its full path; several are refused with a message, and so
// is a path that the status file cannot carry back (a line break, "<" or
// ">"; `fieldName` such as "『コピー元』" names the box in that message);
// data without any item (dragged text) is reported as a runtime error. The
// box is unchanged unless the result is true.
bool TakeDroppedPath(const QMimeData* data, QLineEdit* box, const std::string& fieldName);

// "個別設定": one saved setting, a title with a source and a destination
// folder. The caller presets Title and the two paths, shows the dialog
// modally and reads isCancel, isNew and the three texts afterwards.
class Frm_Setting : public QDialog {
    Q_OBJECT
public:
    explicit Frm_Setting(QWidget* parent = nullptr);

    const std::string& Title() const { return title_; }
    void Title(const std::string& value) { title_ = value; }
    const std::string& FilePath元() const { return filePath元_; }
    void FilePath元(const std::string& value) { filePath元_ = value; }
    const std::string& FilePath先() const { return filePath先_; }
    void FilePath先(const std::string& value) { filePath先_ = value; }
    bool isCancel() const { return isCancel_; }
    bool isNew() const { return isNew_; }
    bool isUpdate() const { return isUpdate_; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void BuildPathRow(int index, int top, const char* tooltip);
    void Form_Activate();
    void Cmd_設定_Click();
    void Cmd_決定ファイル_Click(int index);
    void Cancel();
    bool ValidateSetting();
    bool ValidateTitle();
    bool ConfirmSetting();
    // Shows an error under "エラー" and puts the focus in the field.
    bool Refuse(const std::string& text, QLineEdit* field);

    bool IsFirstActivate = true;
    std::string title_;
    std::string filePath元_;
    std::string filePath先_;
    bool isCancel_ = false;
    bool isNew_ = false;
    bool isUpdate_ = false;

    TextBox* txtTitle_ = nullptr;
    std::array<TextBox*, 2> txtPath_{};
    std::array<QToolButton*, 2> cmdBrowse_{};
};
