#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

// The windows the screenshot program renders. A window joins with one line
// in a file of this folder:
//   QUORVEL_SCREENSHOT(frm_setting, [] { auto* w = new Frm_Setting; ...; return w; });
// The factory builds the window (not yet shown) with whatever it should show;
// the program shows it, lets it settle and saves <name>.png.
struct Screenshot {
    std::string name;
    std::function<QWidget*()> make;
};

std::vector<Screenshot>& Screenshots();

struct ScreenshotRegistration {
    ScreenshotRegistration(const char* name, std::function<QWidget*()> make) {
        Screenshots().push_back(Screenshot{name, std::move(make)});
    }
};

#define QUORVEL_SCREENSHOT(name, ...) \
    static const ScreenshotRegistration quorvel_screenshot_##name(#name, __VA_ARGS__)
