#pragma once

#include <array>

#include <QDialog>

class QRadioButton;
class Cls_MyStatus;

// "共通設定": the preferences of the status store as pairs of option buttons
// ("する" / "しない", "ごみ箱へ" / "完全に削除" for removed files and
// "ごみ箱へ" / "残さない" for overwritten ones).
// "保存" stores them in memory and closes; "戻る" and the close box close
// without a change.
class Frm_Property : public QDialog {
    Q_OBJECT
public:
    static constexpr int PreferenceCount = 7;

    explicit Frm_Property(QWidget* parent = nullptr);

    // The option pair of preference `index` in the order of the layout.
    QRadioButton* Option(int index, int member) const { return options_[index][member]; }

private:
    void Form_Activate();
    void Cmd_設定_Click();
    void Cmd_キャンセル_Click();

    void BuildGroup(QWidget* area, int index, int top);

    bool IsFirstActivate = true;
    std::array<std::array<QRadioButton*, 2>, PreferenceCount> options_{};
};
