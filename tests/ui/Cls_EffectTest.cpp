/*
 * Drives a Cls_Effect through simulated mouse and focus events on a small form and checks the
 * fonts, colours and selection it leaves on the controls. The fixture's signal handlers name the
 * control under the mouse or with the focus to the effect object, which keeps one current link and
 * one current box. Most checks look at the control just left, which gets the default font size.
 * Two tests set the highlight colours or the font size on the object directly.
 */
#include <QLineEdit>
#include <QWidget>

#include "UiTestSupport.h"
#include "ui/Cls_Effect.h"
#include "ui/LinkLabel.h"
#include "ui/Look.h"
#include "ui/TextBox.h"

using namespace ui_test;

// A window wired the way the program's windows use the effect object: links
// report mouse moves, path boxes report the focus.
class Cls_EffectTest : public ::testing::Test {
protected:
    // The handlers are connected before the form is shown, so focus that arrives with the showing
    // reaches the effect object too.
    void SetUp() override {
        Look::ApplyForm(&form, {300, 120});
        // Laid out at 8.25 points, unlike the default of 9, so that a change to the default size
        // shows. linkB has 9 from the start.
        linkA = Look::MakeLink(&form, "Lbl_CreateNew", {4, 4}, "new", Look::LinkBlue, Look::SmallPoints);
        linkB = Look::MakeLink(&form, "Lbl_CreateUpdate", {60, 4}, "update");
        for (LinkLabel* link : {linkA, linkB}) {
            QObject::connect(link, &LinkLabel::mouseMoved, [this, link] { effect.SetLabel_LinkClick(link); });
        }
        source = MakeBox("Txt_CopyBase", 30);
        destination = MakeBox("Txt_CopyNew", 60);
        ShowAndWait(&form);
    }

    // The form is the parent and deletes the box. The -1 names the box without setting a new
    // default size.
    TextBox* MakeBox(const char* name, int y) {
        auto* box = new TextBox(&form);
        box->setObjectName(name);
        box->setGeometry(4, y, 200, 20);
        box->setFont(Look::Font(Look::SmallPoints));
        QObject::connect(box, &TextBox::focusGained, [this, box] { effect.SetTextBox(box, -1); });
        return box;
    }

    QWidget form;
    Cls_Effect effect;
    LinkLabel* linkA = nullptr;
    LinkLabel* linkB = nullptr;
    TextBox* source = nullptr;
    TextBox* destination = nullptr;
};

TEST_F(Cls_EffectTest, MovingToAnotherLinkGivesTheFirstTheDefaultSize) {
    MouseMove(linkA);
    EXPECT_EQ(effect.LblM_Item(), linkA);
    EXPECT_DOUBLE_EQ(Look::FontSize(linkA), 8.25);  // laid out size kept while current
    MouseMove(linkB);
    EXPECT_EQ(effect.LblM_Item(), linkB);
    // The size from the layout is not brought back: 8.25 becomes 9 once the mouse is on another
    // link.
    EXPECT_DOUBLE_EQ(Look::FontSize(linkA), 9.0);
    EXPECT_DOUBLE_EQ(Look::FontSize(linkB), 9.0);
}

// No highlight colours are set here, so naming the link again must leave its size, colour and
// background alone.
TEST_F(Cls_EffectTest, MovingOverTheSameLinkChangesNothing) {
    MouseMove(linkA);
    MouseMove(linkA, {2, 2});
    MouseMove(linkA);
    EXPECT_EQ(effect.LblM_Item(), linkA);
    EXPECT_DOUBLE_EQ(Look::FontSize(linkA), 8.25);
    EXPECT_EQ(Look::ForeColorOf(linkA), Look::LinkBlue);
    EXPECT_FALSE(linkA->autoFillBackground());
}

TEST_F(Cls_EffectTest, PressedLinkShrinksByAPointUntilReleasedAndStillClicks) {
    int clicks = 0;
    QObject::connect(linkB, &LinkLabel::clicked, [&] { ++clicks; });
    // Makes linkB the current link before the press; its size then goes from 9 to 8 and back to 9.
    MouseMove(linkB);
    MousePress(linkB);
    EXPECT_DOUBLE_EQ(Look::FontSize(linkB), 8.0);
    MouseRelease(linkB);
    EXPECT_DOUBLE_EQ(Look::FontSize(linkB), 9.0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Cls_EffectTest, MovingFocusToTheOtherPathBoxGivesTheFirstTheDefaultSize) {
    Focus(source);
    EXPECT_EQ(effect.TxtM_Item(), source);
    Focus(destination);
    EXPECT_EQ(effect.TxtM_Item(), destination);
    EXPECT_DOUBLE_EQ(Look::FontSize(source), 9.0);
    // The box that now has the focus keeps its laid out 8.25; only the one left behind changes.
    EXPECT_DOUBLE_EQ(Look::FontSize(destination), 8.25);
}

TEST_F(Cls_EffectTest, DoubleClickSelectsTheWholeTextOfTheCurrentBox) {
    // The slashes and the space split this text into several words, so selecting one word cannot
    // pass for selecting all of it.
    source->setText("/home/user/photos 2024/raw");
    Focus(source);
    DoubleClick(source);
    EXPECT_EQ(source->selectionStart(), 0);
    EXPECT_EQ(source->selectedText(), source->text());
    // An empty box: a selection of length 0, and nothing breaks.
    destination->clear();
    Focus(destination);
    DoubleClick(destination);
    EXPECT_EQ(destination->selectedText(), QString());
    // A box the effect object never handled selects one word only.
    auto* plain = new QLineEdit(&form);
    plain->setGeometry(4, 90, 200, 20);
    plain->setText(source->text());
    plain->show();
    DoubleClick(plain);
    EXPECT_NE(plain->selectedText(), plain->text());
}

TEST_F(Cls_EffectTest, HighlightPaintsTheControlWhenItIsNamedAgainAndRestoresItLater) {
    effect.SetHighLightColor(Qt::yellow, Qt::darkBlue);
    MouseMove(linkA);
    // The first move only makes the link current; this second one, naming the same link, paints
    // it.
    MouseMove(linkA);
    EXPECT_EQ(Look::ForeColorOf(linkA), QColor(Qt::yellow));
    EXPECT_TRUE(linkA->autoFillBackground());
    MouseMove(linkB);
    // Unlike the font size, the colour goes back to what the link had before.
    EXPECT_EQ(Look::ForeColorOf(linkA), Look::LinkBlue);
    EXPECT_FALSE(linkA->autoFillBackground());
}

// Follows the default through two changes: 12 with linkA, then 10 with linkB. linkA is left under
// the old default and gets 12, and linkB gets 10 when it is let go.
TEST_F(Cls_EffectTest, PositiveFontSizeBecomesTheDefault) {
    effect.SetLabel(linkA, 12);
    EXPECT_EQ(effect.DefaultFontSize(), 12);
    effect.SetLabel(linkB, 10);
    EXPECT_DOUBLE_EQ(Look::FontSize(linkA), 12.0);  // restored before the new default applies
    EXPECT_EQ(effect.DefaultFontSize(), 10);
    // Restores the current label without another one being named in its place.
    effect.BackStyleInit();
    EXPECT_DOUBLE_EQ(Look::FontSize(linkB), 10.0);
}
