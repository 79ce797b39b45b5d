/*
 * Carries text, pointer shape and dropped files between Qt and the std::string core, converting
 * through ToQ and FromQ. The pointer functions share one flag; the others keep no state between
 * calls. The clipboard and pointer calls need the application object to exist.
 */
#include "ui/mdl_Toolkit.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

namespace {
bool g_hourglassShown = false;
}  // namespace

QString ArrayName(const QString& arrayName, int index) {
    return arrayName + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

int ArrayIndex(const QString& objectName) {
    // Anchored at the end, so "Txt_Folder(3)" gives 3 and "Txt(1)(2)" gives 2.
    static const QRegularExpression member(QStringLiteral("\\((\\d+)\\)$"));
    const auto match = member.match(objectName);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

void ProcessPendingEvents() { QCoreApplication::processEvents(); }

void SelectAllText(QLineEdit* box) {
    if (box) box->setSelection(0, static_cast<int>(box->text().length()));
}

// Qt stacks override cursors, so the flag pairs one push with one pop; without it, two hourglass
// calls would need two resets.
void SetMousePointer(int pointer) {
    const bool wanted = pointer == MousePointer::Hourglass;
    if (wanted == g_hourglassShown) return;
    if (wanted) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
        QApplication::restoreOverrideCursor();
    }
    g_hourglassShown = wanted;
}

int CurrentMousePointer() { return g_hourglassShown ? MousePointer::Hourglass : MousePointer::Default; }

void ClearClipboard() { QGuiApplication::clipboard()->clear(); }

void SetClipboardText(const std::string& text) { QGuiApplication::clipboard()->setText(ToQ(text)); }

std::string ClipboardText() { return FromQ(QGuiApplication::clipboard()->text()); }

std::vector<std::string> DroppedPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        // Trailing slashes are cut down to the last character: "/a//" becomes "/a", while the root
        // "/" stays whole.
        QString path = url.toLocalFile();
        // A dropped folder may come with a trailing separator; the box wants its path.
        while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
        paths.push_back(FromQ(path));
    }
    return paths;
}
