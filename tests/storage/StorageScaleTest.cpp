#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/CpuSeconds.h"
#include "FakeControls.h"
#include "storage/Cls_Ini.h"
#include "storage/Cls_ListMakeCombo.h"

namespace {

// Eight times the input must cost far less than the 64 times a quadratic
// reader would take. The memory of a larger input no longer fits the caches,
// so a linear reader already takes 12 to 15 times as long here; the few
// milliseconds on top leave room for a machine under load.
constexpr double MaxRatioForEightTimesTheInput = 24.0;
constexpr double SlackSeconds = 0.05;

bool GrowsLinearly(const std::function<void()>& small, const std::function<void()>& large, ScaleTimes& times) {
    return GrowsAtMost(MaxRatioForEightTimesTheInput, SlackSeconds, [&] { return BestCpuSecondsOf(small); },
                       [&] { return BestCpuSecondsOf(large); }, times);
}

std::string OneSectionOf(int entries) {
    std::string text = "[S]\r\n";
    for (int i = 0; i < entries; ++i) text += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    return text;
}

TEST(StorageScaleTest, IniReadingGrowsLinearlyWithTheFile) {
    const std::string small = OneSectionOf(12500);
    const std::string large = OneSectionOf(100000);
    ScaleTimes times;
    EXPECT_TRUE(GrowsLinearly([&] { EXPECT_EQ(Cls_Ini::ParseIniText(small).At(0).Count(), 12500u); },
                              [&] { EXPECT_EQ(Cls_Ini::ParseIniText(large).At(0).Count(), 100000u); }, times))
        << times.small << " s for 12500 entries, " << times.large << " s for 100000";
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
    ScaleTimes times;
    EXPECT_TRUE(GrowsLinearly([&] { read(small, 4000); }, [&] { read(large, 32000); }, times))
        << times.small << " s for 4000 names, " << times.large << " s for 32000";
}

}  // namespace
