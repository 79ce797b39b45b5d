#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;
class LinkLabel;

// The common look of every window: one Japanese monospaced font, the pale
// violet background, purple and blue header boxes with white captions, blue
// underlined link labels and fixed tool-window frames.
namespace Look {

inline const QColor BackColor{0xC0, 0xC0, 0xFF};
inline const QColor HeaderPurple{0x80, 0x00, 0x80};
inline const QColor HeaderBlue{0x00, 0x00, 0xC0};
inline const QColor HeaderText{0xFF, 0xFF, 0xFF};
inline const QColor LinkBlue{0x00, 0x00, 0xC0};
inline const QColor LinkDark{0x40, 0x00, 0x40};
inline const QColor SeparatorGrey{0x80, 0x80, 0x80};

constexpr double DefaultPoints = 9.0;
constexpr double SmallPoints = 8.25;

// The first installed of "ＭＳ ゴシック", "MS Gothic", "IPAGothic"; the
// default family when none is.
QString FontFamily();
QFont Font(double points = DefaultPoints, bool bold = false, bool underline = false);

// Sets the widget's font size in points, keeping family and style.
void SetFontSize(QWidget* widget, double points);
double FontSize(const QWidget* widget);

// Background of a widget (filled) and its text colour.
void SetBackColor(QWidget* widget, const QColor& color);
void SetForeColor(QWidget* widget, const QColor& color);
QColor BackColorOf(const QWidget* widget);
QColor ForeColorOf(const QWidget* widget);
// Transparent: the parent shows through; opaque: filled with the back colour.
void SetOpaque(QWidget* widget, bool opaque);

// A form or dialog: the common font, the background, a fixed client size.
void ApplyForm(QWidget* form, const QSize& clientSize);
// A fixed tool window: title and close box only, not in the task bar.
void ApplyToolWindowFrame(QWidget* window);

// A plain frame (an area of a window) filled with the background colour.
QFrame* MakeArea(QWidget* parent, const QString& name, const QRect& geometry);
// A coloured box with a thin black border, e.g. the purple box behind a header caption.
QLabel* MakeColorBox(QWidget* parent, const QString& name, const QRect& geometry, const QColor& color);
// A transparent label; white by default, as captions on header boxes are.
QLabel* MakeCaption(QWidget* parent, const QString& name, const QPoint& position, const QString& text,
                    const QColor& color = HeaderText);
// A header: a coloured box with its white caption centred in it. The box is
// named `boxName`, the caption `captionName`; returns the caption.
QLabel* MakeHeader(QWidget* parent, const QString& boxName, const QString& captionName, const QRect& box,
                   const QString& text, const QColor& color = HeaderPurple);
// A link label: transparent, underlined, in the link colour.
LinkLabel* MakeLink(QWidget* parent, const QString& name, const QPoint& position, const QString& text,
                    const QColor& color = LinkBlue, double points = DefaultPoints, bool bold = false);
// A push button with a caption.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QRect& geometry, const QString& text);
// A separator: a grey line with a white one a pixel below it.
QFrame* MakeSeparator(QWidget* parent, const QString& name, const QPoint& position, int width);
// The decorative yellow star of the dialogs' lower corners.
QPixmap StarPicture(const QSize& size);

}  // namespace Look
