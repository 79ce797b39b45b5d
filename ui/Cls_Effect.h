#pragma once

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

// Press effect for link labels and select-all on double-click for text
// boxes. The window names the label under the mouse (SetLabel_LinkClick
// from its mouse-move handler) and the text box with the focus (SetTextBox
// from its focus handler); this object then listens to that control's
// events until another control of the same kind takes its place.
class Cls_Effect : public QObject {
public:
    static constexpr int InitialFontSize = 9;

    explicit Cls_Effect(QObject* parent = nullptr);
    ~Cls_Effect() override;

    void SetLabel_LinkClick(QLabel* LblA_Item) { SetLabel(LblA_Item, -1); }
    void SetLabel(QLabel* LblA_Item, int lngA_FontSize);
    void SetTextBox(QLineEdit* TxtA_Item, int lngA_FontSize);
    void SetDefaultFontSize(int lngA_Size) { defaultFontSize_ = lngA_Size; }
    void SetHighLightColor(const QColor& lngA_Fore, const QColor& lngA_Back);
    void BackStyleInit();

    QLabel* LblM_Item() const { return lblM_Item_; }
    QLineEdit* TxtM_Item() const { return txtM_Item_; }
    int DefaultFontSize() const { return defaultFontSize_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The common core of SetLabel and SetTextBox; `current` becomes `item`.
    template <class Control>
    void SwitchCurrentItem(Control* item, QPointer<Control>& current, int fontSize);
    void Restore(QWidget* item);
    void HighLight(QWidget* item);
    bool LabelEvent(QEvent* event);
    bool TextBoxEvent(QLineEdit* box, QEvent* event);

    QPointer<QLabel> lblM_Item_;
    QPointer<QLineEdit> txtM_Item_;
    QMetaObject::Connection textChanged_;
    int defaultFontSize_ = InitialFontSize;
    bool highLight_ = false;
    QColor highLightFore_, highLightBack_;
    QColor savedFore_, savedBack_;
};
