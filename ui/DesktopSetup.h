#pragma once

#include <QIcon>
#include <QStringList>

class QCoreApplication;
class QTranslator;

// What the program needs from a real desktop before its first window: Qt's
// own texts (standard buttons, the folder dialog) in Japanese, a font that
// has Japanese glyphs, and the program's icon.
class DesktopSetup {
public:
    // Installs Qt's Japanese translations into the application and returns
    // the translator (owned by the application); nullptr when the
    // translations package is missing (Qt's texts then stay English).
    static QTranslator* LoadJapaneseTranslations(QCoreApplication& application);

    // Whether one of the families can show Japanese text.
    static bool HasJapaneseFont(const QStringList& families);
    // The font families installed on this system.
    static QStringList InstalledFamilies();

    // The notice shown once at start-up when no Japanese font is installed.
    // It is plain ASCII, so it reads without one.
    static const char* const MissingFontTitle;
    static const char* const MissingFontText;
    // Shows the notice through the message boxes when `families` holds no
    // Japanese font; true when it was shown.
    static bool NoticeMissingJapaneseFont(const QStringList& families);

    // The program's icon (the SVG installed into the icon theme), or an
    // empty icon when SVG images cannot be read.
    static QIcon ApplicationIcon();
};
