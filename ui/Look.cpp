/*
 * Styles widgets through their own QFont and QPalette and builds the common labels, links, buttons
 * and frames. The size and colour setters copy the widget's current font or palette, change a few
 * values and set it back, so they can be combined without undoing one another. The Make functions
 * create a widget under the given parent, name it, place it and style it with those setters; the
 * parent then owns it and the returned pointer is only for further use.
 */
#include "ui/Look.h"

#include <cmath>

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWidget>

#include "ui/LinkLabel.h"

namespace Look {

// The installed fonts are searched on the first call and the result is kept, so a font installed
// later is not noticed. The first call must come after the application object is created, because
// QFontDatabase needs it.
QString FontFamily() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        // Order is preference: the first name found wins. The full-width name is decoded as UTF-8
        // so that it compares equal to the installed family name.
        for (const char* wanted : {"ＭＳ ゴシック", "MS Gothic", "IPAGothic"}) {
            const QString name = QString::fromUtf8(wanted);
            if (installed.contains(name, Qt::CaseInsensitive)) return name;
        }
        return QFont().family();
    }();
    return family;
}

QFont Font(double points, bool bold, bool underline) {
    QFont font(FontFamily());
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setUnderline(underline);
    // The hint matters when the family cannot be matched: Qt then prefers a monospaced substitute.
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

void SetFontSize(QWidget* widget, double points) {
    // Sizes of zero or less are ignored, which also covers the -1 that pointSizeF gives for a font
    // sized in pixels.
    if (!widget || points <= 0) return;
    QFont font = widget->font();
    font.setPointSizeF(points);
    widget->setFont(font);
}

double FontSize(const QWidget* widget) { return widget ? widget->font().pointSizeF() : 0.0; }

void SetBackColor(QWidget* widget, const QColor& color) {
    // Different widgets paint their background from different roles: plain widgets and labels from
    // Window, line edits and lists from Base, push buttons from Button. Setting all three lets one
    // call serve them all.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Button, color);
    widget->setPalette(palette);
    // Without this a child such as a label would not paint its Window colour and the parent would
    // show through.
    widget->setAutoFillBackground(true);
}

void SetForeColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

QColor BackColorOf(const QWidget* widget) { return widget->palette().color(QPalette::Window); }

QColor ForeColorOf(const QWidget* widget) { return widget->palette().color(QPalette::WindowText); }

// The palette is left alone, so a widget made transparent gets its former colour back when it is
// made opaque again.
void SetOpaque(QWidget* widget, bool opaque) { widget->setAutoFillBackground(opaque); }

void ApplyForm(QWidget* form, const QSize& clientSize) {
    form->setFont(Font());
    SetBackColor(form, BackColor);
    form->setFixedSize(clientSize);
}

void ApplyToolWindowFrame(QWidget* window) {
    // This replaces the whole set of flags, and Qt hides a visible window when its flags change,
    // so call it before the window is shown.
    window->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

QFrame* MakeArea(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* area = new QFrame(parent);
    area->setObjectName(name);
    area->setGeometry(geometry);
    SetBackColor(area, BackColor);
    return area;
}

QLabel* MakeColorBox(QWidget* parent, const QString& name, const QRect& geometry, const QColor& color) {
    auto* box = new QLabel(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setFrameStyle(QFrame::Box | QFrame::Plain);
    box->setLineWidth(1);
    SetBackColor(box, color);
    SetForeColor(box, Qt::black);
    return box;
}

QLabel* MakeCaption(QWidget* parent, const QString& name, const QPoint& position, const QString& text,
                    const QColor& color) {
    auto* caption = new QLabel(text, parent);
    caption->setObjectName(name);
    caption->setAutoFillBackground(false);
    caption->setAttribute(Qt::WA_TranslucentBackground);
    SetForeColor(caption, color);
    caption->move(position);
    // The size is taken from the text and font of this moment; changing either later needs another
    // adjustSize.
    caption->adjustSize();
    return caption;
}

// Box and caption are siblings under the same parent, so moving or hiding one does not affect the
// other. The colour goes to the box, while the caption keeps MakeCaption's default.
QLabel* MakeHeader(QWidget* parent, const QString& boxName, const QString& captionName, const QRect& box,
                   const QString& text, const QColor& color) {
    MakeColorBox(parent, boxName, box, color);
    auto* caption = MakeCaption(parent, captionName, box.topLeft(), text);
    caption->setGeometry(box);
    caption->setAlignment(Qt::AlignCenter);
    caption->raise();
    return caption;
}

LinkLabel* MakeLink(QWidget* parent, const QString& name, const QPoint& position, const QString& text,
                    const QColor& color, double points, bool bold) {
    auto* link = new LinkLabel(text, parent);
    link->setObjectName(name);
    // The font is set before adjustSize below, so that the link is measured with its real size and
    // weight.
    link->setFont(Font(points, bold, true));
    link->setAutoFillBackground(false);
    SetForeColor(link, color);
    link->setCursor(Qt::PointingHandCursor);
    link->move(position);
    link->adjustSize();
    return link;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QRect& geometry, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // In a QDialog push buttons are auto-default, and Enter could press one that merely has the
    // focus.
    button->setAutoDefault(false);
    return button;
}

QFrame* MakeSeparator(QWidget* parent, const QString& name, const QPoint& position, int width) {
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    // Two pixels high: a sunken line of width 1 draws one row in the Dark colour and one in the
    // Light colour below it.
    line->setGeometry(position.x(), position.y(), width, 2);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setLineWidth(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Dark, SeparatorGrey);
    palette.setColor(QPalette::Light, Qt::white);
    line->setPalette(palette);
    return line;
}

QPixmap StarPicture(const QSize& size) {
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // For a 40 by 40 picture the centre is (20, 24), the outer radius 16 and the inner one 6.72,
    // so the top tip lies at y = 8.
    const QPointF centre(size.width() / 2.0, size.width() / 2.0 + 4);
    const double outer = size.width() / 2.0 - 4, inner = outer * 0.42;
    QPainterPath star;
    for (int point = 0; point < 10; ++point) {
        // Ten points, 36 degrees apart, start straight up because y grows downwards: point 0 at
        // -90 degrees is a tip, point 1 at -54 a notch, point 2 at -18 a tip.
        const double angle = -M_PI / 2 + point * M_PI / 5;
        const double radius = point % 2 == 0 ? outer : inner;
        const QPointF at = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        point == 0 ? star.moveTo(at) : star.lineTo(at);
    }
    star.closeSubpath();
    painter.setPen(QPen(QColor(0xC0, 0x80, 0x00), 1.5));
    painter.setBrush(QColor(0xFF, 0xE0, 0x40));
    painter.drawPath(star);
    return picture;
}

}  // namespace Look
