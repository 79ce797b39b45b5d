/*
 * Readies Qt for a Japanese desktop through static functions that keep no state: translations, a
 * font check with its notice, and the icon.
 */
#include "ui/DesktopSetup.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/mdl_ErrorFunction.h"

const char* const DesktopSetup::MissingFontTitle = "Quorvel";
const char* const DesktopSetup::MissingFontText =
    "No Japanese font is installed, so the program's texts cannot be shown.\n"
    "Install one, for example: sudo apt-get install fonts-ipafont-gothic";

QTranslator* DesktopSetup::LoadJapaneseTranslations(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    // A failed load skips the installation. Either failure deletes the translator at once instead
    // of leaving it to the application's end.
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

bool DesktopSetup::HasJapaneseFont(const QStringList& families) {
    for (const QString& family : families) {
        if (QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese)) return true;
    }
    return false;
}

QStringList DesktopSetup::InstalledFamilies() { return QFontDatabase::families(QFontDatabase::Japanese); }

// An empty list counts as having no Japanese font, so the notice appears.
bool DesktopSetup::NoticeMissingJapaneseFont(const QStringList& families) {
    if (HasJapaneseFont(families)) return false;
    ShowMessage(MsgStyle::Ok + MsgStyle::Exclamation, MissingFontText, MissingFontTitle);
    return true;
}

QIcon DesktopSetup::ApplicationIcon() {
    QIcon icon(QStringLiteral(":/icons/quorvel.svg"));
    // A scalable icon may list no sizes, so a trial rendering at 32 by 32 decides. Frm_FileView
    // replaces an empty icon with a standard one.
    if (icon.availableSizes().isEmpty() && icon.pixmap(32, 32).isNull()) return QIcon();
    return icon;
}
