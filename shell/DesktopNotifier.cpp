#include "shell/DesktopNotifier.h"

#include <cstdlib>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "app/FileSystemObject.h"
#include "app/mdlFileControl.h"

namespace {

constexpr int ReplyMilliseconds = 3000;
// Lets the notification server pick how long the bubble stays.
constexpr int ServerDefaultTimeout = -1;

QString ToQ(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// Only a bus the environment names, or the per-user socket, is used: with
// neither, the bus library could try to start a bus of its own for a process
// that has no session.
bool DesktopNotifier::SessionBusIsNamed() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/') return false;
    return FileSystemObject().Exists(JoinPath(runtime, "bus"));
}

bool DesktopNotifier::Notify(const std::string& summary, const std::string& body) {
    if (!SessionBusIsNamed()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("Notify"));
    call << QStringLiteral("Quorvel") << 0u << QStringLiteral("quorvel") << ToQ(summary) << ToQ(body)
         << QStringList() << QVariantMap() << ServerDefaultTimeout;
    const QDBusMessage reply = bus.call(call, QDBus::Block, ReplyMilliseconds);
    return reply.type() == QDBusMessage::ReplyMessage;
}
