#pragma once

#include <QLineEdit>

#include <QMimeData>

// A one-line text box with the events the windows handle: double-click,
// focus gained, key down (Qt key code, Qt::Key_Escape for Escape), and,
// once SetAcceptsFileDrops(true) is called, every drop onto it: the box
// then never inserts dropped text itself; filesDropped hands the data over
// (see DroppedPaths) and the handler decides.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    void SetAcceptsFileDrops(bool accepts);
    bool AcceptsFileDrops() const { return acceptsFileDrops_; }

signals:
    void doubleClicked();
    void focusGained();
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void filesDropped(const QMimeData* data);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool acceptsFileDrops_ = false;
};
