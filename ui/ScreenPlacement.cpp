/*
 * Places windows by their frames, whose size is unknown until a window manager has added them.
 * CentreOver and MoveToTopLeft therefore move the window at once, then poll with a timer owned by
 * the window until its frame differs from its client area or the time runs out. The last poll
 * corrects the position where needed and ends the timer.
 */
#include "ui/ScreenPlacement.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int PollMilliseconds = 20;
constexpr int FramingTimeoutMilliseconds = 1500;

QRect AvailableArea(const QWidget* owner, QPoint at) {
    // Without an owner the point decides; a point outside all screens falls back to the primary
    // one. An empty result makes OnScreen leave the position as it is.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Keeps a span [start, start + length) inside [low, high): moved back from
// the far edge first, so a span longer than the area starts at its low edge.
int Clamp(int start, int length, int low, int high) { return std::max(low, std::min(start, high - length)); }


// Where a frame of that size goes for `frameTopLeft`, whole on the screen.
QPoint OnScreen(QPoint frameTopLeft, QSize frameSize, const QWidget* owner) {
    const QRect area = AvailableArea(owner, frameTopLeft);
    if (area.isEmpty()) return frameTopLeft;
    // QRect's right and bottom are the last pixels inside, so 1 is added for the exclusive end. On
    // an area 1920 wide from 0, a frame 400 wide wanted at 1700 goes to 1520.
    return {Clamp(frameTopLeft.x(), frameSize.width(), area.left(), area.right() + 1),
            Clamp(frameTopLeft.y(), frameSize.height(), area.top(), area.bottom() + 1)};
}

QPoint CentredOver(const QWidget* owner, QSize frameSize) {
    const QRect over = owner->frameGeometry();
    // An owner frame at x 100, 800 wide, puts a frame 300 wide at 350. A frame larger than the
    // owner's sticks out equally on both sides before the screen limits apply.
    const QPoint topLeft(over.x() + (over.width() - frameSize.width()) / 2,
                         over.y() + (over.height() - frameSize.height()) / 2);
    return OnScreen(topLeft, frameSize, owner);
}

}  // namespace

void ScreenPlacement::PlaceDialog(QWidget* dialog, QPoint frameTopLeft, const QWidget* owner) {
    QSize frameSize = dialog->size();
    // The dialog has no frame yet, so the owner's is borrowed: 808 by 636 around a client area of
    // 800 by 600 adds 8 by 36.
    if (owner) frameSize += owner->frameGeometry().size() - owner->geometry().size();
    dialog->move(OnScreen(frameTopLeft, frameSize, owner));
}

void ScreenPlacement::CentreOver(QWidget* dialog, const QWidget* owner) {
    if (!owner) return;
    const QPointer<const QWidget> guardedOwner(owner);
    dialog->move(CentredOver(owner, dialog->size() + owner->frameGeometry().size() - owner->geometry().size()));
    auto* poll = new QTimer(dialog);
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    const QPointer<QWidget> guarded(dialog);
    // With the timer as context, the callback cannot run after the dialog has deleted its child
    // timer; the owner may go separately, so it is guarded.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, elapsed, guarded, guardedOwner] {
        const bool shown = guarded && guarded->isVisible();
        const bool framed = shown && guarded->frameGeometry() != guarded->geometry();
        if (!framed && guarded && guardedOwner && elapsed->elapsed() < FramingTimeoutMilliseconds) return;
        poll->stop();
        // The timer is still emitting its signal here, so it must not be deleted directly.
        poll->deleteLater();
        delete elapsed;
        // A dialog that is shown but got no frame in time is still centred, by its final size.
        if (!shown || !guardedOwner) return;
        const QPoint wanted = CentredOver(guardedOwner, guarded->frameGeometry().size());
        if (guarded->frameGeometry().topLeft() != wanted) guarded->move(wanted);
    });
    poll->start(PollMilliseconds);
}


void ScreenPlacement::MoveToTopLeft(QWidget* window) {
    window->move(0, 0);
    auto* poll = new QTimer(window);
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    const QPointer<QWidget> guarded(window);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, elapsed, guarded] {
        const bool framed = guarded && guarded->isVisible() && guarded->frameGeometry() != guarded->geometry();
        if (!framed && elapsed->elapsed() < FramingTimeoutMilliseconds) return;
        poll->stop();
        poll->deleteLater();
        delete elapsed;
        // Unlike CentreOver, this moves again only if a frame appeared.
        if (framed && guarded->frameGeometry().topLeft() != QPoint(0, 0)) guarded->move(0, 0);
    });
    poll->start(PollMilliseconds);
}

void ScreenPlacement::BringToFront(QWidget* window) {
    // Clears only the minimised bit, so a maximised window comes back maximised.
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}
