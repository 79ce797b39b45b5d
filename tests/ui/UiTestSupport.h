#pragma once

// Driving windows the way a user does, on the offscreen platform: find a
// control by its objectName, click, type, move the mouse, drop files, let
// the event loop run, and answer modal dialogs from a timer. Message boxes
// never open here: install a ScriptedMessageBoxBackend in the test.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace ui_test {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// The child of `root` with that objectName (e.g. "Cmd_設定", "Txt_Path(1)");
// fails the test and gives nullptr when there is none.
template <class T = QWidget>
T* Find(const QObject* root, const QString& name) {
    T* child = root->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << "no control named " << name.toStdString();
    return child;
}
template <class T = QWidget>
T* Find(const QObject* root, const char* name) {
    return Find<T>(root, QString::fromUtf8(name));
}

// Lets queued events run for about `milliseconds` (0: once).
inline void Wait(int milliseconds = 0) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (timer.elapsed() < milliseconds);
}

// Shows a window and waits until it is exposed (needed before mouse input).
inline void ShowAndWait(QWidget* window) {
    window->show();
    (void)QTest::qWaitForWindowExposed(window, 2000);
    Wait();
}

inline QPoint Centre(QWidget* widget) { return widget->rect().center(); }

inline void Click(QWidget* widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(widget, Qt::LeftButton, modifiers, Centre(widget));
    Wait();
}
inline void DoubleClick(QWidget* widget) {
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, Centre(widget));
    Wait();
}
inline void MousePress(QWidget* widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mousePress(widget, Qt::LeftButton, modifiers, Centre(widget));
    Wait();
}
inline void MouseRelease(QWidget* widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseRelease(widget, Qt::LeftButton, modifiers, Centre(widget));
    Wait();
}
// A mouse move over the widget with no button held (at its centre by default).
inline void MouseMove(QWidget* widget, QPoint position = QPoint(-1, -1)) {
    if (position == QPoint(-1, -1)) position = Centre(widget);
    QMouseEvent move(QEvent::MouseMove, QPointF(position), QPointF(widget->mapToGlobal(position)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    Wait();
}

// A key press (and release) sent to the widget, e.g. Qt::Key_Escape.
inline void KeyPress(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(widget, key, modifiers);
    Wait();
}
inline void TypeText(QWidget* widget, const QString& text) {
    QTest::keyClicks(widget, text);
    Wait();
}
// Gives the widget the keyboard focus as a click or Tab would.
inline void Focus(QWidget* widget) {
    widget->activateWindow();
    widget->setFocus(Qt::MouseFocusReason);
    Wait();
}

// Drops data onto a widget: drag enter, move, drop. Returns whether the
// widget accepted the drop.
inline bool DropData(QWidget* widget, QMimeData* data) {
    const QPoint at = Centre(widget);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    Wait();
    return drop.isAccepted();
}
// Drops files or folders (full local paths) as a file manager does.
inline bool DropFiles(QWidget* widget, const std::vector<std::string>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& path : paths) urls << QUrl::fromLocalFile(Q(path));
    data.setUrls(urls);
    return DropData(widget, &data);
}
// Drops dragged text that names no file-system item.
inline bool DropText(QWidget* widget, const QString& text) {
    QMimeData data;
    data.setText(text);
    return DropData(widget, &data);
}

// Runs `answer` on the next modal widget (a dialog shown with exec) as soon
// as it appears, e.g. to fill it and click its buttons. Gives up after
// `timeoutMs`. Call before the action that opens the dialog.
inline void AnswerNextModal(std::function<void(QWidget*)> answer, int timeoutMs = 3000) {
    auto* poll = new QTimer;
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(poll, &QTimer::timeout, [poll, elapsed, answer, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && elapsed->elapsed() < timeoutMs) return;
        poll->stop();
        poll->deleteLater();
        delete elapsed;
        if (modal) answer(modal);
    });
    poll->start(10);
}

}  // namespace ui_test
