// A first backup as the README walks through it: the setting "仕事" with its
// two folders, the confirmation and the result of the run, a filter saved as
// the preset "週次", and the common settings with that preset as the default.
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QMessageBox>

#include "app/MessageBoxBackend.h"
#include "app/mdlFileControl.h"
#include "app/mdl_ErrorFunction.h"
#include "storage/Cls_LimitItem.h"
#include "storage/Cls_MyStatus.h"
#include "storage/SettingsFolder.h"
#include "storage/TextFileCodec.h"
#include "ui/Frm_FileView.h"
#include "ui/Frm_LimitFile.h"
#include "ui/Frm_Property.h"
#include "ui/Frm_Setting.h"
#include "ui/QtMessageBoxBackend.h"
#include "ui/mdl_Toolkit.h"
#include "ui/screenshots/ScreenshotRegistry.h"

namespace {

const std::string Title = "仕事";
const std::string Source = "/home/user/work";
const std::string Destination = "/media/backup/work";
const std::string Preset = "週次";

// Keeps the boxes the window shows and answers each with `answer`, so the
// box can be rendered afterwards as a widget of its own.
class BoxRecorder : public MessageBoxBackend {
public:
    struct Box {
        int style;
        std::string prompt;
        std::string title;
    };

    // Registers itself as the backend and keeps the one it replaces. boxes and answer_ are
    // declared before previous_, so both are already built when SetMessageBoxBackend receives
    // this.
    explicit BoxRecorder(int answer) : answer_(answer), previous_(SetMessageBoxBackend(this)) {}
    // Puts the earlier backend back, so nested recorders have to end in reverse order of creation.
    ~BoxRecorder() override { SetMessageBoxBackend(previous_); }
    // A copy would put the earlier backend back a second time when it is destroyed.
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    // Returns at once instead of waiting for a click, so the window's code runs straight on with
    // the fixed answer.
    int Show(int style, const std::string& prompt, const std::string& title) override {
        boxes.push_back({style, prompt, title});
        return answer_;
    }

    std::vector<Box> boxes;

private:
    int answer_;
    MessageBoxBackend* previous_;
};

// The box has no parent and belongs to the caller; main holds it in a unique_ptr and deletes it
// after the picture.
QWidget* MessageBoxOf(const BoxRecorder::Box& shown) {
    auto* box = new QMessageBox;
    QtMessageBoxBackend::Configure(*box, shown.style, shown.prompt, shown.title);
    return box;
}

// The first recorded box with this title wins. If there is none, a box naming the missing title is
// returned instead of null, because main uses the widget unchecked and the picture then shows what
// went wrong.
QWidget* MessageBoxTitled(const BoxRecorder& recorder, const std::string& title) {
    for (const auto& shown : recorder.boxes) {
        if (shown.title == title) return MessageBoxOf(shown);
    }
    return MessageBoxOf({MsgStyle::Ok + MsgStyle::Exclamation, "no box \"" + title + "\" was shown", "?"});
}

// Finds the two path boxes by objectName. The window must have line edits with exactly these
// names, as findChild gives null otherwise.
void SetPaths(Frm_FileView& window, const std::string& source, const std::string& destination) {
    window.findChild<QLineEdit*>(QStringLiteral("Txt_CopyBase"))->setText(ToQ(source));
    window.findChild<QLineEdit*>(QStringLiteral("Txt_CopyNew"))->setText(ToQ(destination));
}

}  // namespace

QUORVEL_SCREENSHOT(walkthrough_1_setting, [] {
    auto* dialog = new Frm_Setting;
    dialog->Title(Title);
    dialog->FilePath元(Source);
    dialog->FilePath先(Destination);
    return dialog;
});

QUORVEL_SCREENSHOT(walkthrough_2_fileview, [] {
    Cls_MyStatus& store = *gcls_MyStatus;
    store.SetItem(Title);
    store.Path元(Source);
    store.Path先(Destination);
    store.SaveItem();
    // An empty entry comes first, then the one setting.
    store.List("\r\n" + Title);
    store.LastItem(Title);
    return new Frm_FileView;
});

QUORVEL_SCREENSHOT(walkthrough_3_confirm, [] {
    // The window lives only inside this factory. The returned box is a separate widget built from
    // the recorded style, prompt and title, so it outlives both window and recorder.
    Frm_FileView window;
    SetPaths(window, Source, Destination);
    // Declared after the window, so it is destroyed first and the earlier backend is back before
    // the window goes.
    BoxRecorder recorder(MsgAnswer::Cancel);
    window.ConfirmRun("ﾃﾞｨﾚｸﾄﾘごとコピー");
    return MessageBoxTitled(recorder, "実行確認");
});

// A real run over a small tree: the report holds counts only.
QUORVEL_SCREENSHOT(walkthrough_4_result, [] {
    std::string root = "walkthrough";
    MakeDirChain(root);
    std::string source = "walkthrough/work/sub";
    MakeDirChain(source);
    std::string destination = "walkthrough/backup";
    MakeDirChain(destination);
    // Moves from the subfolder up to its parent, so the run starts at "work" and finds two files
    // there and b.txt in "sub".
    source = JoinPath(root, "work");
    TextFileCodec::WriteTextFile(JoinPath(source, "a.txt"), "alpha");
    TextFileCodec::WriteTextFile(JoinPath(source, "notes.tmp"), "scratch");
    TextFileCodec::WriteTextFile(JoinPath(source, "sub/b.txt"), "beta");
    Frm_FileView window;
    // The first run's filter, whatever preferences other pictures have set.
    window.LimitItem().SetIsSubDir(false);
    window.LimitItem().SetIsDate(false);
    SetPaths(window, source, destination);
    // Every box of the run is answered with Ok, so none holds it up.
    BoxRecorder recorder(MsgAnswer::Ok);
    window.ExecuteBackup();
    // The run may have shown several boxes; the title picks out this one.
    return MessageBoxTitled(recorder, "終了の合図");
});

QUORVEL_SCREENSHOT(walkthrough_5_limitfile, [] {
    // One preset followed by an empty line, written before the dialog is built.
    TextFileCodec::WriteTextFile(JoinPath(SettingsFolder::Path(), "setting_filecopy.txt"), Preset + "\r\n\r\n");
    // Static because the dialog is given its address and is still in use after this factory has
    // returned.
    static Cls_LimitItem record;
    record.Clear();
    record.SetTitle(Preset);
    record.SetIsSubDir(true);
    record.SetIsLimitDir(true);
    record.SetIsLimitExt(true);
    std::string folder = "cache";
    record.AddDirectory(folder);
    std::string extension = ".tmp";
    record.AddExtention(extension);
    auto* dialog = new Frm_LimitFile;
    dialog->SetLimitItem(&record);
    return dialog;
});

QUORVEL_SCREENSHOT(walkthrough_6_property, [] {
    // The store is shared by all pictures of one process, and frm_property sets the subfolder
    // default to true, so the values this picture depends on are set here, before the dialog is
    // built.
    Cls_MyStatus& store = *gcls_MyStatus;
    store.DefaultSetting(true);
    store.DefaultSubFolder(false);
    store.DefaultToday(false);
    return new Frm_Property;
});
