#pragma once

#include <QLabel>

// A label that takes part in the mouse: click and double-click, and the
// move, press and release of the mouse with the buttons and modifier keys.
// Link labels (underlined, acting as buttons) and picture labels use it.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);
    LinkLabel(const QString& text, QWidget* parent = nullptr);

    // Lets Tab reach the label and Space or Enter act on it as a click does
    // (press, release, click, with the modifier keys held); a dotted frame
    // shows when it has the focus.
    void SetKeyboardReachable(bool reachable);

signals:
    void clicked();
    void doubleClicked();
    void mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool pressedInside_ = false;
};
