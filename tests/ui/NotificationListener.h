#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

// A private session bus (its own dbus-daemon) with a stand-in for the
// desktop's notification service, which records the summary and body of
// every Notify call it answers. Calls are answered while the test waits in
// ServeUntilFinished.
class NotificationListener : public QDBusVirtualObject {
public:
    struct Call {
        QString summary, body;
    };

    ~NotificationListener() override {
        if (connected_) QDBusConnection::disconnectFromBus(ConnectionName());
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }

    // Starts the bus and takes the service's name on it; false when
    // dbus-daemon is missing or the name cannot be had.
    bool Start() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(5000)) return false;
        QElapsedTimer timer;
        timer.start();
        while (!daemon_.canReadLine() && timer.elapsed() < 5000) daemon_.waitForReadyRead(100);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (address_.isEmpty()) return false;
        QDBusConnection bus = QDBusConnection::connectToBus(address_, ConnectionName());
        connected_ = true;
        return bus.isConnected() && bus.registerService(QStringLiteral("org.freedesktop.Notifications")) &&
               bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this);
    }

    const QString& Address() const { return address_; }
    const QVector<Call>& Calls() const { return calls_; }

    // Waits for the process to end while answering the bus.
    static bool ServeUntilFinished(QProcess& process, int milliseconds) {
        QElapsedTimer timer;
        timer.start();
        while (!process.waitForFinished(10)) {
            if (process.state() == QProcess::NotRunning) return true;
            if (timer.elapsed() > milliseconds) return false;
            QCoreApplication::processEvents();
        }
        return true;
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("Notify") || message.arguments().size() < 5) return false;
        calls_.push_back({message.arguments().at(3).toString(), message.arguments().at(4).toString()});
        connection.send(message.createReply(QVariant::fromValue(static_cast<quint32>(calls_.size()))));
        return true;
    }

private:
    static QString ConnectionName() { return QStringLiteral("quorvel-test-notifications"); }

    QProcess daemon_;
    QString address_;
    bool connected_ = false;
    QVector<Call> calls_;
};
