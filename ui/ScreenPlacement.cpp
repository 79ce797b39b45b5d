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
    QScreen* screen = owner ? owner->screen() : QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Keeps a span [start, start + length) inside [low, high): moved back from
// the far edge first, so a span longer than the area starts at its low edge.
int Clamp(int start, int length, int low, int high) { return std::max(low, std::min(start, high - length)); }

}  // namespace

void ScreenPlacement::PlaceDialog(QWidget* dialog, QPoint frameTopLeft, const QWidget* owner) {
    QSize frameSize = dialog->size();
    if (owner) frameSize += owner->frameGeometry().size() - owner->geometry().size();
    const QRect area = AvailableArea(owner, frameTopLeft);
    if (area.isEmpty()) {
        dialog->move(frameTopLeft);
        return;
    }
    const int x = Clamp(frameTopLeft.x(), frameSize.width(), area.left(), area.right() + 1);
    const int y = Clamp(frameTopLeft.y(), frameSize.height(), area.top(), area.bottom() + 1);
    dialog->move(x, y);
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
        if (framed && guarded->frameGeometry().topLeft() != QPoint(0, 0)) guarded->move(0, 0);
    });
    poll->start(PollMilliseconds);
}
