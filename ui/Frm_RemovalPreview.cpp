/*
 * Shows a modal confirmation with summary lines above a list of the affected paths, and reports
 * whether OK was pressed. Confirm is the entry point: it builds the dialog on the stack, runs it
 * and returns the flag that the OK handler sets. The constructor derives the summary texts from
 * the sizes of the four path lists, then moves the lists into a model that formats a row when the
 * view asks for it. The static text helpers depend on their arguments alone, and the model uses
 * ShownPath too.
 */
#include "ui/Frm_RemovalPreview.h"

#include <utility>

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/mdlFileControl.h"
#include "ui/Look.h"
#include "ui/mdl_Toolkit.h"

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// Files first, then folders, then the folders that stay, then the files
// written over, each line made only when the view shows it.
class RemovalModel : public QAbstractListModel {
public:
    // Takes the lists by value and moves them in, so the model owns its paths and does not depend
    // on the caller's vectors.
    RemovalModel(std::vector<std::string> files, std::vector<std::string> folders, std::vector<std::string> kept,
                 std::vector<std::string> replaced, QObject* parent)
        : QAbstractListModel(parent),
          files_(std::move(files)),
          folders_(std::move(folders)),
          kept_(std::move(kept)),
          replaced_(std::move(replaced)) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A flat list: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0
                                : static_cast<int>(files_.size() + folders_.size() + kept_.size() + replaced_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const std::size_t row = static_cast<std::size_t>(index.row());
        // The branches peel off one list at a time, in the order that rowCount adds them up. With
        // 2 files and 1 entry in each other list, rows 0 and 1 are files, row 2 the folder, row 3
        // the kept folder and row 4 the replaced file.
        if (row < files_.size()) return QStringLiteral("Remove : ") + Frm_RemovalPreview::ShownPath(files_[row]);
        // The subtraction is unsigned and cannot wrap, because rows below files_.size() have
        // already returned; the later offsets rely on the earlier branches in the same way.
        if (row - files_.size() < folders_.size()) {
            return QStringLiteral("RemDir : ") + Frm_RemovalPreview::ShownPath(folders_[row - files_.size()]);
        }
        const std::size_t keptRow = row - files_.size() - folders_.size();
        if (keptRow < kept_.size()) return QStringLiteral("Keep : ") + Frm_RemovalPreview::ShownPath(kept_[keptRow]);
        const std::size_t replacedRow = keptRow - kept_.size();
        if (replacedRow < replaced_.size()) {
            return QStringLiteral("Replace : ") + Frm_RemovalPreview::ShownPath(replaced_[replacedRow]);
        }
        return {};
    }

private:
    std::vector<std::string> files_;
    std::vector<std::string> folders_;
    std::vector<std::string> kept_;
    std::vector<std::string> replaced_;
};

}  // namespace

QString Frm_RemovalPreview::ShownPath(const std::string& path) { return ToQ(ShownText(path)); }

QString Frm_RemovalPreview::CountText(std::size_t files, std::size_t folders, const ContentCount& inside,
                                      bool toTrash) {
    // Folders are counted with their nested ones, while files inside them get a number of their
    // own. One file and one folder holding 1 folder and 41 files give "1", "2" and, in the
    // brackets, "41".
    QString text = U("ﾌｧｲﾙ %1 個とﾌｫﾙﾀﾞ %2 個").arg(files).arg(static_cast<qint64>(folders) + inside.folders);
    if (inside.files > 0) text += U("（中のﾌｧｲﾙ %1 個を含む）").arg(inside.files);
    return text + U(toTrash ? "をごみ箱へ移動します。" : "を完全に削除します。");
}

QString Frm_RemovalPreview::ReplacedText(std::size_t replaced) {
    return U("ﾌｧｲﾙ %1 個を上書きします。上書きされるﾌｧｲﾙはごみ箱に残りません。").arg(replaced);
}

QString Frm_RemovalPreview::KeptText(std::size_t kept) {
    return U("ﾌｫﾙﾀﾞ %1 個は、別のファイルシステムがマウントされているため削除しません。").arg(kept);
}

Frm_RemovalPreview::Frm_RemovalPreview(QWidget* parent, const std::string& destination,
                                       std::vector<std::string> files, std::vector<std::string> folders,
                                       std::vector<std::string> kept, std::vector<std::string> replaced,
                                       const ContentCount& inside, bool toTrash)
    : QDialog(parent) {
    setObjectName(QStringLiteral("Frm_RemovalPreview"));
    setWindowTitle(U("削除の確認"));
    setFont(Look::Font());
    Look::SetBackColor(this, Look::BackColor);
    resize(600, 420);

    auto* destinationLabel = new QLabel(U("ｺﾋﾟｰ先[") + ShownPath(destination) + U("]"), this);
    destinationLabel->setObjectName(QStringLiteral("Lbl_Destination"));
    // A path may contain characters that look like markup; plain text keeps the label from
    // interpreting them.
    destinationLabel->setTextFormat(Qt::PlainText);
    destinationLabel->setWordWrap(true);
    // The counts and the visibility of the lines below must be taken before the vectors are moved
    // into the model, since a moved-from vector no longer tells its former size.
    auto* countLabel = new QLabel(CountText(files.size(), folders.size(), inside, toTrash), this);
    countLabel->setObjectName(QStringLiteral("Lbl_Count"));
    auto* keptLabel = new QLabel(KeptText(kept.size()), this);
    keptLabel->setObjectName(QStringLiteral("Lbl_Kept"));
    // A hidden label takes no room in the layout, so the list moves up when nothing is kept; the
    // replaced line works the same way.
    keptLabel->setVisible(!kept.empty());
    auto* replacedLabel = new QLabel(ReplacedText(replaced.size()), this);
    replacedLabel->setObjectName(QStringLiteral("Lbl_Replaced"));
    replacedLabel->setVisible(!replaced.empty());

    auto* list = new QListView(this);
    list->setObjectName(QStringLiteral("Lst_Removal"));
    // Every row has the height of the first: no row is measured beyond it.
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The view does not take ownership of a model set on it, so the list is also passed as the
    // parent, which deletes the model with it.
    list->setModel(new RemovalModel(std::move(files), std::move(folders), std::move(kept), std::move(replaced), list));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Cmd_OK"));
    auto* cancel = new QPushButton(U("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("Cmd_Cancel"));
    // Enter presses the focused button, otherwise Cancel.
    ok->setAutoDefault(true);
    cancel->setAutoDefault(true);
    cancel->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &Frm_RemovalPreview::Cmd_OK_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(destinationLabel);
    layout->addWidget(countLabel);
    layout->addWidget(keptLabel);
    layout->addWidget(replacedLabel);
    // The stretch factor gives spare height to the list, not to the labels.
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    // Keeps the focus off both buttons at the start, so that Enter meets the default button,
    // Cancel.
    list->setFocus();
}

void Frm_RemovalPreview::Cmd_OK_Click() {
    // This is the one place that sets the flag; Cancel, Escape and the close box leave it false.
    isOK_ = true;
    accept();
}

bool Frm_RemovalPreview::Confirm(QWidget* parent, const std::string& destination,
                                 const std::vector<std::string>& files, const std::vector<std::string>& folders,
                                 const std::vector<std::string>& kept, const std::vector<std::string>& replaced,
                                 const ContentCount& inside, bool toTrash) {
    // The constructor takes the lists by value, so they are copied here and the caller's vectors
    // stay intact.
    Frm_RemovalPreview dialog(parent, destination, files, folders, kept, replaced, inside, toTrash);
    dialog.exec();
    // The answer comes from the flag, so the result code of exec is not needed.
    return dialog.isOK();
}
