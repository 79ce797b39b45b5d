/*
 * Shows modal message boxes described by a style number and turns the pressed button into an
 * answer number. Show finds the owner, has Configure fill the box, centres it, runs it and passes
 * the result through AnswerOf. The button set, the icon and the default button sit in separate
 * bits of the style, and small helpers mask them out.
 */
#include "ui/QtMessageBoxBackend.h"

#include <QApplication>

#include "app/mdl_ErrorFunction.h"
#include "ui/ScreenPlacement.h"
#include "ui/mdl_Toolkit.h"

const char* const QtMessageBoxBackend::ApplicationTitle = "Quorvel";

namespace {

QMessageBox::StandardButtons ButtonsOf(int style) {
    // The low three bits choose the set. Style 36 is 32 + 4: 36 & 7 gives 4, Yes and No, and 36 &
    // 0x70 gives 32, the question icon. Unlisted sets get OK alone.
    switch (style & 7) {
    case 1: return QMessageBox::Ok | QMessageBox::Cancel;
    case 2: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case 3: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case 4: return QMessageBox::Yes | QMessageBox::No;
    case 5: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

// The first button of the set is the default one, as on the designed
// platform, or the second with DefaultButton2.
QMessageBox::StandardButton DefaultButtonOf(int style) {
    const bool second = (style & MsgStyle::DefaultButton2) != 0;
    switch (style & 7) {
    case 1: return second ? QMessageBox::Cancel : QMessageBox::Ok;
    case 2: return second ? QMessageBox::Retry : QMessageBox::Abort;
    case 3: return second ? QMessageBox::No : QMessageBox::Yes;
    case 4: return second ? QMessageBox::No : QMessageBox::Yes;
    case 5: return second ? QMessageBox::Cancel : QMessageBox::Retry;
    default: return QMessageBox::Ok;
    }
}

QMessageBox::Icon IconOf(int style) {
    // The icon bits are compared as one number, not tested singly: 48 is exclamation, though it
    // contains the bits of both 16 and 32.
    switch (style & 0x70) {
    case MsgStyle::Stop: return QMessageBox::Critical;
    case MsgStyle::Question: return QMessageBox::Question;
    case MsgStyle::Exclamation: return QMessageBox::Warning;
    case MsgStyle::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Prompts are joined with CR LF (or a lone CR); a label wants plain line feeds.
QString DisplayText(const std::string& text) {
    QString shown = ToQ(text);
    // The pairs must go first; otherwise each CR LF would become two line feeds and show an empty
    // line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

}  // namespace

void QtMessageBoxBackend::Configure(QMessageBox& box, int style, const std::string& prompt,
                                    const std::string& title) {
    box.setWindowTitle(title.empty() ? QString::fromLatin1(ApplicationTitle) : ToQ(title));
    // Plain text keeps a prompt that contains something like a tag from being shown as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayText(prompt));
    box.setIcon(IconOf(style));
    box.setStandardButtons(ButtonsOf(style));
    // Must follow setStandardButtons, since Qt ignores a default button that the box does not hold
    // yet.
    box.setDefaultButton(DefaultButtonOf(style));
}

int QtMessageBoxBackend::AnswerOf(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok: return MsgAnswer::Ok;
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Abort: return 3;
    case QMessageBox::Retry: return 4;
    case QMessageBox::Ignore: return 5;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    // Show takes 0 to mean that no known button was pressed.
    default: return 0;
    }
}

QWidget* QtMessageBoxBackend::OwnerOfNextBox() const {
    // An open dialog comes before the main window, so a box raised from it stays in front of it.
    // The result can be null when no window is active.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (owner_ && owner_->isVisible()) return owner_;
    return QApplication::activeWindow();
}

int QtMessageBoxBackend::Show(int style, const std::string& prompt, const std::string& title) {
    QWidget* const owner = OwnerOfNextBox();
    QMessageBox box(owner);
    Configure(box, style, prompt, title);
    box.adjustSize();
    ScreenPlacement::CentreOver(&box, owner ? owner->window() : nullptr);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    const int answer = AnswerOf(pressed);
    // Closing the box without a button (close box, Escape on a box without a
    // cancel role) answers like its cancelling button.
    if (answer != 0) return answer;
    // Cancel is tried before No: Yes/No/Cancel closes as Cancel, Yes/No as No.
    if (box.standardButtons() & QMessageBox::Cancel) return MsgAnswer::Cancel;
    if (box.standardButtons() & QMessageBox::No) return MsgAnswer::No;
    return MsgAnswer::Ok;
}
