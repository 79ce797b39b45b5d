#pragma once

#include <string>
#include <vector>

#include <QDialog>

#include "app/FolderHandle.h"

class QLabel;
class QListView;
class QPushButton;

// "削除の確認": before a synchronize run removes anything, it shows the
// destination, how many files and folders will go (the contents of the
// folders included) and where to (the trash or for good), every one of them
// ("Remove : " / "RemDir : " and the path, as the run's report writes them),
// then the folders that stay because another file system is mounted inside
// ("Keep : " and the path), and last the files the run writes over while
// it keeps nothing of what it replaces ("Replace : " and the path).
// Cancel is the default answer: Enter and Escape cancel unless OK has the
// focus. The list is a model read on demand, so a hundred thousand entries
// open and scroll at once.
class Frm_RemovalPreview : public QDialog {
    Q_OBJECT
public:
    // `inside`: what the folders to remove hold; `toTrash`: where removals go.
    Frm_RemovalPreview(QWidget* parent, const std::string& destination, std::vector<std::string> files,
                       std::vector<std::string> folders, std::vector<std::string> kept = {},
                       std::vector<std::string> replaced = {}, const ContentCount& inside = {},
                       bool toTrash = false);

    // Shows the window modally; true only when OK was chosen.
    static bool Confirm(QWidget* parent, const std::string& destination, const std::vector<std::string>& files,
                        const std::vector<std::string>& folders, const std::vector<std::string>& kept = {},
                        const std::vector<std::string>& replaced = {}, const ContentCount& inside = {},
                        bool toTrash = false);

    // True once OK closed the window.
    bool isOK() const { return isOK_; }

    // A path as a line of the list shows it: bytes that are not UTF-8, and
    // control characters such as a line break in a name, as \xNN.
    static QString ShownPath(const std::string& path);
    // The count line: the files to remove, the folders with every folder
    // inside them and the files inside them, and where they go, e.g.
    // "ﾌｧｲﾙ 1 個とﾌｫﾙﾀﾞ 2 個（中のﾌｧｲﾙ 41 個を含む）をごみ箱へ移動します。"
    static QString CountText(std::size_t files, std::size_t folders, const ContentCount& inside, bool toTrash);
    // The line shown only when folders stay, e.g. "ﾌｫﾙﾀﾞ 1 個は、…削除しません。"
    static QString KeptText(std::size_t kept);
    // The line shown only when files are written over, e.g. "ﾌｧｲﾙ 2 個を上書きします。…"
    static QString ReplacedText(std::size_t replaced);

private:
    void Cmd_OK_Click();

    bool isOK_ = false;
};
