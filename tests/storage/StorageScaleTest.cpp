#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "FakeControls.h"
#include "storage/Cls_Ini.h"
#include "storage/Cls_ListMakeCombo.h"

namespace {

// Best of three, so a stray pause on the machine does not count.
double SecondsFor(const std::function<void()>& work) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Eight times the input must cost far less than the 64 times a quadratic
// reader would take.
constexpr double MaxRatioForEightTimesTheInput = 24.0;

std::string OneSectionOf(int entries) {
    std::string text = "[S]\r\n";
    for (int i = 0; i < entries; ++i) text += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    return text;
}

TEST(StorageScaleTest, IniReadingGrowsLinearlyWithTheFile) {
    const std::string small = OneSectionOf(12500);
    const std::string large = OneSectionOf(100000);
    const double smallTime = SecondsFor([&] { EXPECT_EQ(Cls_Ini::ParseIniText(small).At(0).Count(), 12500u); });
    const double largeTime = SecondsFor([&] { EXPECT_EQ(Cls_Ini::ParseIniText(large).At(0).Count(), 100000u); });
    EXPECT_LT(largeTime, std::max(smallTime, 1e-3) * MaxRatioForEightTimesTheInput)
        << smallTime << " s for 12500 entries, " << largeTime << " s for 100000";
}

std::string DistinctNames(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "name" + std::to_string(i) + "\r\n";
    return text;
}

TEST(StorageScaleTest, NameListReadingGrowsLinearlyWithTheFile) {
    auto read = [](const std::string& text, std::size_t expected) {
        FakeComboBox combo;
        Cls_ListMakeCombo list;
        list.IsAutoSave_Prop(false);
        list.FirstInit(&combo);
        list.AddListFromText_Sub(text);
        EXPECT_EQ(combo.Items().size(), expected);
    };
    const std::string small = DistinctNames(4000);
    const std::string large = DistinctNames(32000);
    const double smallTime = SecondsFor([&] { read(small, 4000); });
    const double largeTime = SecondsFor([&] { read(large, 32000); });
    EXPECT_LT(largeTime, std::max(smallTime, 1e-3) * MaxRatioForEightTimesTheInput)
        << smallTime << " s for 4000 names, " << largeTime << " s for 32000";
}

}  // namespace
