/*
 * Runs the toolkit layer against real Qt widgets: message boxes, mouse pointer, clipboard, file
 * drops and the adapters that give widgets a plain string or number interface. Input goes through
 * the ui_test helpers, which let the event loop run after each action. A modal box blocks its
 * caller, so its answer has to be queued with AnswerNextModal before the call that opens it. The
 * message box backend is shared by the whole process, and a test that installs its own puts the
 * previous one back at the end.
 */
#include <cstdlib>

#include <QCheckBox>
#include <QDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

#include "UiTestSupport.h"
#include "app/mdl_ErrorFunction.h"
#include "ui/LinkLabel.h"
#include "ui/Look.h"
#include "ui/QtCheckBox.h"
#include "ui/QtComboBox.h"
#include "ui/QtMessageBoxBackend.h"
#include "ui/QtProgressTextBox.h"
#include "ui/QtTextBox.h"
#include "ui/TextBox.h"
#include "ui/mdl_Toolkit.h"

using namespace ui_test;

// One style number and what it has to turn into. The number is a sum of a button part and an icon
// part: 33 is 1 (OK and Cancel) plus 32 (question), 52 is 4 (Yes and No) plus 48 (warning).
struct StyleCase {
    int style;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
};

class MessageBoxStyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(MessageBoxStyleTest, StyleGivesButtonsAndIcon) {
    const StyleCase& c = GetParam();
    QMessageBox box;
    // The box is only configured and never shown, so no answer is needed. The text holds a tag and
    // a CR LF pair on purpose: the pair has to become a single line feed, and plain text format
    // keeps "<b>" visible instead of turning it into bold type.
    QtMessageBoxBackend::Configure(box, c.style, "a<b>\r\nline two", "エラー");
    EXPECT_EQ(box.standardButtons(), c.buttons);
    EXPECT_EQ(box.icon(), c.icon);
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("エラー"));
    EXPECT_EQ(box.text(), QStringLiteral("a<b>\nline two"));
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
}

TEST(MessageBoxStyleDefaultTest, SecondButtonIsTheDefaultWhenAsked) {
    // Adding 256 moves the default to the second button: 36 gives Yes (6), 36 + 256 gives No (7).
    // A box with one button has no second, so 48 + 256 stays at OK (1).
    const struct {
        int style;
        QMessageBox::StandardButton button;
        int answer;
    } cases[] = {{36, QMessageBox::Yes, 6}, {36 + 256, QMessageBox::No, 7}, {33, QMessageBox::Ok, 1},
                 {33 + 256, QMessageBox::Cancel, 2}, {48, QMessageBox::Ok, 1}, {48 + 256, QMessageBox::Ok, 1}};
    for (const auto& c : cases) {
        QMessageBox box;
        QtMessageBoxBackend::Configure(box, c.style, "?", "t");
        EXPECT_EQ(box.defaultButton(), box.button(c.button)) << c.style;
        // DefaultAnswer works from the style number without a box and has to agree with the button
        // that Configure makes the default.
        EXPECT_EQ(DefaultAnswer(c.style), c.answer) << c.style;
    }
}

// The style number forms the test name, for example "Style33", so each style may appear only once
// in this list.
INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxStyleTest,
    ::testing::Values(StyleCase{0, QMessageBox::Ok, QMessageBox::NoIcon},
                      StyleCase{16, QMessageBox::Ok, QMessageBox::Critical},
                      StyleCase{33, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Question},
                      StyleCase{36, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question},
                      StyleCase{48, QMessageBox::Ok, QMessageBox::Warning},
                      StyleCase{52, QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning},
                      StyleCase{64, QMessageBox::Ok, QMessageBox::Information},
                      StyleCase{65, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Information}),
    [](const ::testing::TestParamInfo<StyleCase>& info) { return "Style" + std::to_string(info.param.style); });

// Callers compare against these numbers, which differ from Qt's own button values, so the mapping
// has to stay fixed.
TEST(MessageBoxBackendTest, AnswerNumbersOfTheButtons) {
    EXPECT_EQ(QtMessageBoxBackend::AnswerOf(QMessageBox::Ok), 1);
    EXPECT_EQ(QtMessageBoxBackend::AnswerOf(QMessageBox::Cancel), 2);
    EXPECT_EQ(QtMessageBoxBackend::AnswerOf(QMessageBox::Yes), 6);
    EXPECT_EQ(QtMessageBoxBackend::AnswerOf(QMessageBox::No), 7);
}

TEST(MessageBoxBackendTest, EmptyTitleBearsTheApplicationTitle) {
    QMessageBox box;
    QtMessageBoxBackend::Configure(box, 0, "File not found", "");
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Quorvel"));
}

// A real modal box, answered by pressing a button the way a user would.
TEST(MessageBoxBackendTest, ShownBoxReturnsThePressedButtonsAnswer) {
    QtMessageBoxBackend backend;
    MessageBoxBackend* previous = SetMessageBoxBackend(&backend);
    QString seenTitle;
    // The title is copied out inside the handler, while the box is still open.
    AnswerNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seenTitle = box->windowTitle();
        box->button(QMessageBox::No)->click();
    });
    // AskConfirm reduces the answer to a bool, so No gives false, whereas ShowMessage below
    // returns the number itself, 2 for Cancel.
    EXPECT_FALSE(AskConfirm(36, "更新しますか？", "確認"));
    EXPECT_EQ(seenTitle, QString::fromUtf8("確認"));
    AnswerNextModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Cancel)->click(); });
    EXPECT_EQ(ShowMessage(33, "run?", "q"), 2);
    // The backend is a local object, so the shared pointer must not keep pointing at it after the
    // test.
    SetMessageBoxBackend(previous);
}

// Qt keeps override cursors on a stack. If the second 11 pushed another one, a single 0 would
// leave the hourglass showing; a further 0 on the empty stack has to change nothing.
TEST(MousePointerTest, HourglassDoesNotStackAndResetRestores) {
    SetMousePointer(11);
    SetMousePointer(11);
    EXPECT_EQ(CurrentMousePointer(), 11);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    SetMousePointer(0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(CurrentMousePointer(), 0);
    SetMousePointer(0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ClipboardTest, SetAndClearPlainText) {
    SetClipboardText("/data/a.txt\r\n/data/b.txt");
    EXPECT_EQ(ClipboardText(), "/data/a.txt\r\n/data/b.txt");
    ClearClipboard();
    EXPECT_EQ(ClipboardText(), "");
}

TEST(SelectAllTextTest, SelectsWholeTextAlsoWhenEmpty) {
    QLineEdit box;
    box.setText(QString::fromUtf8("日本語のパス"));
    SelectAllText(&box);
    // QLineEdit reports -1 as the start when nothing is selected, so this is checked only while
    // there is text.
    EXPECT_EQ(box.selectionStart(), 0);
    EXPECT_EQ(box.selectedText(), box.text());
    box.clear();
    SelectAllText(&box);
    EXPECT_EQ(box.selectedText(), QString());
}

// The index stands in parentheses at the end of the object name; a name without one gives -1.
TEST(ControlArrayTest, NameAndIndex) {
    EXPECT_EQ(ArrayName(QStringLiteral("Txt_Folder"), 3), QStringLiteral("Txt_Folder(3)"));
    EXPECT_EQ(ArrayIndex(QString::fromUtf8("Opt_保存(1)")), 1);
    EXPECT_EQ(ArrayIndex(QString::fromUtf8("Cmd_設定")), -1);
}

TEST(FileDropTest, TextBoxHandsOverLocalPathsAndNeverInsertsText) {
    TextBox box;
    box.SetAcceptsFileDrops(true);
    box.setText("kept");
    std::vector<std::vector<std::string>> drops;
    // The dropped data lives only as long as the drop call, so the paths are read within the slot.
    QObject::connect(&box, &TextBox::filesDropped,
                     [&](const QMimeData* data) { drops.push_back(DroppedPaths(data)); });
    EXPECT_TRUE(DropFiles(&box, {"/tmp/one", "/tmp/two dir/"}));
    EXPECT_TRUE(DropText(&box, "just text"));
    ASSERT_EQ(drops.size(), 2u);
    // The trailing slash of a folder is removed: "/tmp/two dir/" arrives as "/tmp/two dir".
    // Dragged text raises the signal too, but yields an empty list.
    EXPECT_EQ(drops[0], (std::vector<std::string>{"/tmp/one", "/tmp/two dir"}));
    EXPECT_TRUE(drops[1].empty());
    EXPECT_EQ(box.text(), QStringLiteral("kept"));
}

TEST(TextBoxTest, RaisesDoubleClickFocusAndKeyDown) {
    QWidget form;
    auto* box = new TextBox(&form);
    auto* other = new QLineEdit(&form);
    other->move(0, 30);
    ShowAndWait(&form);
    QSignalSpy doubleClicks(box, &TextBox::doubleClicked);
    QSignalSpy focus(box, &TextBox::focusGained);
    QSignalSpy keys(box, &TextBox::keyDown);
    // The other field takes the focus first, so that focusing the box is a real change. The count
    // below is a minimum because activating the window may bring further focus events.
    other->setFocus();
    Focus(box);
    DoubleClick(box);
    KeyPress(box, Qt::Key_Escape);
    EXPECT_GE(focus.count(), 1);
    EXPECT_EQ(doubleClicks.count(), 1);
    ASSERT_EQ(keys.count(), 1);
    EXPECT_EQ(keys.at(0).at(0).toInt(), int(Qt::Key_Escape));
}

TEST(LinkLabelTest, ClickPressReleaseAndMove) {
    QWidget form;
    LinkLabel* link = Look::MakeLink(&form, "Lbl_CreateNew", {4, 4}, "new");
    ShowAndWait(&form);
    QSignalSpy clicks(link, &LinkLabel::clicked);
    QSignalSpy presses(link, &LinkLabel::mousePressed);
    QSignalSpy moves(link, &LinkLabel::mouseMoved);
    // Moves before the click, with no button held. More move events may arrive from the platform,
    // so only their minimum is checked, while click and press have to be exactly one.
    MouseMove(link);
    Click(link);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(presses.count(), 1);
    EXPECT_GE(moves.count(), 1);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(Look::ForeColorOf(link), Look::LinkBlue);
}

TEST(LookTest, FontIsTheJapaneseGothicAtNinePoints) {
    const QFont font = Look::Font();
    // QFont::family returns the family that was asked for, not the one found, so this holds even
    // where the font is not installed.
    EXPECT_EQ(font.family(), QStringLiteral("IPAGothic"));
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 9.0);
    QWidget form;
    Look::ApplyForm(&form, {217, 315});
    EXPECT_EQ(Look::BackColorOf(&form), QColor(0xC0, 0xC0, 0xFF));
    EXPECT_EQ(form.size(), QSize(217, 315));
}

TEST(CoreControlsTest, TextComboAndCheckBoxes) {
    QLineEdit line;
    QtTextBox text(&line);
    text.SetText("コピー元");
    EXPECT_EQ(line.text(), QString::fromUtf8("コピー元"));
    EXPECT_EQ(text.Text(), "コピー元");

    QComboBox combo;
    // The list grows from b to a, b and then a, b, c; removing index 2 takes c away again and
    // leaves two entries.
    QtComboBox list(&combo);
    list.AddItem("b");
    list.InsertItem(0, "a");
    list.AddItem("c");
    list.RemoveItem(2);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0), "a");
    list.SetText("b");
    EXPECT_EQ(combo.currentIndex(), 1);
    list.SetText("B");  // exact comparison
    EXPECT_EQ(combo.currentIndex(), -1);
    // In an editable box, text that matches no entry goes into the edit field, whereas the fixed
    // list above lost its selection.
    combo.setEditable(true);
    list.SetText("typed");
    EXPECT_EQ(list.Text(), "typed");

    QCheckBox check;
    QtCheckBox tri(&check);
    // Every state has to come back as it was set. The loop ends with 0, on which the check for
    // Unchecked after it relies.
    for (int state : {1, 2, 0}) {
        tri.SetValue(state);
        EXPECT_EQ(tri.Value(), state);
    }
    EXPECT_EQ(check.checkState(), Qt::Unchecked);
}

TEST(ProgressTextBoxTest, CoalescesRepaintsButShowsTheLastText) {
    QLineEdit line;
    {
        QtProgressTextBox progress(&line);
        // The updates come far faster than frames, so most texts may be skipped. Some text has to
        // be visible straight after the loop, and the final one, file999, after a wait of three
        // frames.
        for (int i = 0; i < 1000; ++i) {
            progress.SetText("/src/file" + std::to_string(i));
            progress.ProcessPendingEvents();
        }
        EXPECT_NE(line.text(), QString());
        Wait(3 * QtProgressTextBox::DefaultFrameMilliseconds);
        EXPECT_EQ(line.text(), QStringLiteral("/src/file999"));
        // No events are processed between this call and the end of the block, so destroying the
        // adapter has to write out the pending text.
        progress.SetText("/src/last");
    }
    EXPECT_EQ(line.text(), QStringLiteral("/src/last"));
}

// An abort button clicked while the job runs must be seen by the job's next
// ProcessPendingEvents.
TEST(ProgressTextBoxTest, QueuedClickReachesTheJobAtOnce) {
    QLineEdit line;
    QPushButton abort;
    bool aborted = false;
    QObject::connect(&abort, &QPushButton::clicked, [&] { aborted = true; });
    QtProgressTextBox progress(&line);
    // A queued call only posts the click; it runs when events are next processed. The flag can
    // therefore be set only by ProcessPendingEvents, which must not skip its work to save
    // repaints.
    QMetaObject::invokeMethod(&abort, "click", Qt::QueuedConnection);
    progress.SetText("/src/a");
    progress.ProcessPendingEvents();
    EXPECT_TRUE(aborted);
}

// Where a box of the toolkit backend opens: centred over the main window
// wherever that was moved, also while another window has the focus, and
// over a dialog that is in front.
TEST(QtMessageBoxPlacementTest, BoxOpensCentredOverTheMainWindowWhereverItWasMoved) {
    QWidget main;
    main.resize(594, 49);
    QWidget other;  // a window of the program that is not the main window
    other.resize(120, 80);
    QtMessageBoxBackend backend;
    backend.SetOwner(&main);
    MessageBoxBackend* const previous = SetMessageBoxBackend(&backend);
    ShowAndWait(&main);
    ShowAndWait(&other);
    for (const QPoint at : {QPoint(150, 300), QPoint(20, 160), QPoint(60, 420)}) {
        main.move(at);
        // The other window is put 400 pixels to the right and made active, so a box centred over
        // the active window would miss the expected centre by far more than the 2 pixels allowed
        // for rounding.
        other.move(at + QPoint(400, 0));
        other.activateWindow();
        Wait();
        QWidget* parent = nullptr;
        QRect box;
        // Parent and frame are noted while the box is open, since it cannot be asked after
        // ShowMessage has returned.
        AnswerNextModal([&](QWidget* modal) {
            parent = modal->parentWidget();
            box = modal->frameGeometry();
            static_cast<QMessageBox*>(modal)->done(QMessageBox::Ok);
        });
        EXPECT_EQ(ShowMessage(MsgStyle::Ok + MsgStyle::Information, "処理を中止しました。", "失敗の合図"), MsgAnswer::Ok);
        EXPECT_EQ(parent, &main);
        const QPoint centre = main.frameGeometry().center();
        EXPECT_LE(std::abs(box.center().x() - centre.x()), 2) << at.x() << "," << at.y();
        EXPECT_LE(std::abs(box.center().y() - centre.y()), 2) << at.x() << "," << at.y();
    }
    // A box that a dialog in front asks for belongs to that dialog.
    QDialog dialog(&main);
    QWidget* parent = nullptr;
    // Two answers are nested. The outer one runs inside dialog.exec and queues the inner one just
    // before ShowMessage blocks, so the inner timer meets the box and not the dialog. Once the box
    // is answered, the outer handler rejects the dialog, which lets exec return.
    AnswerNextModal([&](QWidget* modal) {
        AnswerNextModal([&](QWidget* box) {
            parent = box->parentWidget();
            static_cast<QMessageBox*>(box)->done(QMessageBox::Ok);
        });
        ShowMessage(MsgStyle::Ok, "text", "title");
        static_cast<QDialog*>(modal)->reject();
    });
    dialog.exec();
    EXPECT_EQ(parent, &dialog);
    SetMessageBoxBackend(previous);
}
