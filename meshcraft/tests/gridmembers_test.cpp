// The grid's own members reach the statistics, resampling and grid files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "meshcraft/Grid.h"
#include "meshcraft/GridIO/GridFiles.h"

using grd::CGrid;

namespace {

// The rows from y = 0 upward are 1 2 3, 4 5 6 and 7 8 9, on unit spacing.
CGrid OneToNine()
{
    CGrid g;
    g.Allocate(3, 3);
    g.SetXMin(0);
    g.SetXMax(2);
    g.SetYMin(0);
    g.SetYMax(2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) g.SetNode(r, c, 1 + c + 3 * r);
    g.SetZMin(1);
    g.SetZMax(9);
    return g;
}

}  // namespace

TEST(GridMembers, StatisticsResamplingAndFilesThroughTheGrid)
{
    CGrid g = OneToNine();
    EXPECT_FALSE(g.AreStatsValid());
    // Asking for a statistic computes them all on demand, and SetNode below makes them invalid
    // again.
    EXPECT_EQ(g.nNodes(), 9);
    EXPECT_TRUE(g.AreStatsValid());
    EXPECT_DOUBLE_EQ(g.ZMedian(), 5);
    EXPECT_DOUBLE_EQ(g.ZLowerQuartile(), 3);
    // The squared deviations from the mean 5 add up to 60, divided by 9 nodes rather than 8.
    EXPECT_DOUBLE_EQ(g.ZVariance(), 60.0 / 9);
    g.SetNode(1, 1, 50);
    EXPECT_FALSE(g.AreStatsValid());
    EXPECT_DOUBLE_EQ(g.ZMaximum(), 50);

    EXPECT_DOUBLE_EQ(g.Resample(0.5, 0, 1), 1.5);
    double z = 0;
    // x = 3 is beyond the limit of 2, so z keeps its value.
    EXPECT_FALSE(g.ClippedResample(3, 0, 1, z));
    EXPECT_EQ(z, 0);

    // The process id keeps parallel runs from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("gridmembers_" + std::to_string(::getpid()) + ".grd")).string();
    ASSERT_TRUE(g.Export(path.c_str(), 1, true));
    CGrid back;
    // The header alone sets the size and allocates no nodes.
    ASSERT_TRUE(back.ImportHeader(path.c_str()));
    EXPECT_EQ(back.GetNRow(), 3);
    EXPECT_EQ(back.GetData(), nullptr);
    ASSERT_TRUE(back.Import(path.c_str(), nullptr));
    EXPECT_DOUBLE_EQ(back.GetNode(1, 1), 50);
    std::remove(path.c_str());
}
