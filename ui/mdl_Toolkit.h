#pragma once

#include <string>
#include <vector>

#include <QString>

class QLineEdit;
class QMimeData;

// Text crosses between the core (UTF-8 std::string) and Qt here.
inline QString ToQ(const std::string& text) { return QString::fromStdString(text); }
inline std::string FromQ(const QString& text) { return text.toStdString(); }

// The objectName of a member of a control array: ArrayName("Txt_Folder", 3)
// gives "Txt_Folder(3)".
QString ArrayName(const QString& arrayName, int index);
// The index of a control array member from its objectName, -1 when the name
// carries none.
int ArrayIndex(const QString& objectName);

// Runs every queued event handler, then returns to the caller.
void ProcessPendingEvents();

// Selection start 0, length the whole text (0 for an empty box).
void SelectAllText(QLineEdit* box);

namespace MousePointer {
constexpr int Default = 0;
constexpr int Hourglass = 11;
}  // namespace MousePointer

// The application-wide pointer: 11 hourglass, 0 (or any other number) the
// default. Setting the hourglass twice needs only one reset.
void SetMousePointer(int pointer);
int CurrentMousePointer();

void ClearClipboard();
void SetClipboardText(const std::string& text);
std::string ClipboardText();

// The local file-system paths that dropped data carries, in order; empty
// when it carries none (dragged text, web links).
std::vector<std::string> DroppedPaths(const QMimeData* data);
