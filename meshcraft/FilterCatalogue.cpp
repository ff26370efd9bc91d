// The rows of the digital filter catalogue.
#include "meshcraft/FilterCatalogue.h"

namespace grd {
namespace {

// Holds the filter tree flattened into a constant array, in the order a reader would see it fully
// expanded, and offers access to its start and a lookup by kind. Each row gives its depth, its
// kind, a title and a description. A row's parent is the nearest earlier row with a smaller level,
// so the order of the rows is the tree structure: kind 20 lies under "Order 1 Derivative Filters",
// then "Predefined Filters", then "Linear Convolution Filters". Headings have kind -1, filters
// have 0 to 63, and a row with level -1 ends the table.
const CDigitalFilterTreeNode kTree[] = {
    {1, -1, "Linear Convolution Filters", "Output nodes are weighted sums of neighboring nodal values."},
    {2, -1, "User Defined Filters", "User defined, variable size, rectangular neighborhoods."},
    {3, -1, "Low-pass Filters", "Block out higher frequencies and reduce noise."},
    {4, 0, "Moving Average (mxn)", "Moving average in a rectangular neighborhood."},
    {4, 1, "Distance Weighting (mxn)", "Iso-weight contours are concentric rectangles."},
    {4, 2, "Inverse Distance (mxn)", "Iso-weight contours are concentric ellipses."},
    {4, 3, "Gaussian Low-pass (mxn)", "Weights form a 2D bell-shaped curve."},
    {3, 4, "General User-defined (mxn)", "User defined linear convolution filter."},
    {2, -1, "Predefined Filters", "Fixed size and predefined weights."},
    {3, -1, "Low-pass Filters", "Block out higher frequencies and reduce noise."},
    {4, 8, "Gaussian (3x3)", "Small version of the gaussian low-pass filter."},
    {4, 5, "5-node + Averaging (3x3)", "N-S-E-W moving average."},
    {4, 6, "5-node X Averaging (3x3)", "X-pattern moving average. "},
    {4, 7, "9-node Averaging (3x3)", "Moving average in small square neighborhood. "},
    {4, 9, "Low-pass 1 (3x3)", " "},
    {4, 10, "Low-pass 2 (3x3)", " "},
    {4, 11, "Low-pass 3 (3x3)", " "},
    {3, -1, "High-pass Filters", "Amplify higher frequencies.  Used to sharpen."},
    {4, 12, "Mean Removal (3x3)", "Remove the local mean."},
    {4, 13, "High-pass 1 (3x3)", " "},
    {4, 14, "High-pass 2 (3x3)", " "},
    {4, 15, "High-pass 3 (3x3)", " "},
    {3, -1, "Order 1 Derivative Filters", "Common gradient-based filters for finding horizontal and vertical edges."},
    {4, 16, "Roberts Row Detector (3x3)", " "},
    {4, 17, "Roberts Column Detector (3x3)", " "},
    {4, 18, "Prewitt Row Detector (3x3)", " "},
    {4, 19, "Prewitt Column Detector (3x3)", " "},
    {4, 20, "Sobel Row Detector (3x3)", " "},
    {4, 21, "Sobel Column Detector (3x3)", " "},
    {4, 22, "FreiChen Row Detector (3x3)", " "},
    {4, 23, "FreiChen Column Detector (3x3)", " "},
    {3, -1, "Order 2 Derivative Filters", "Common second order derivative edge localzation filters."},
    {4, 24, "Laplacian 1 (3x3)", " "},
    {4, 25, "Laplacian 2 (3x3)", " "},
    {4, 26, "Laplacian 3 (3x3)", " "},
    {4, 27, "Laplacian 4 (3x3)", " "},
    {4, 28, "Laplacian Difference (3x3)", " "},
    {4, 29, "Difference of Gaussian (7x7)", " "},
    {4, 30, "Difference of Gaussian (9x9)", " "},
    {3, -1, "Shift and Difference Filters", "Subtract a spatially shifted copy of the grid from the original grid."},
    {4, 31, "Horizontal (3x3)", "Enhance horizontal edges."},
    {4, 32, "Vertical (3x3)", "Enhance vertical edges."},
    {3, -1, "Gradient Directional Filters", "Highlight areas of rapid changes -- i.e. high slopes."},
    {4, 33, "East (3x3)", " "},
    {4, 34, "Southeast (3x3)", " "},
    {4, 35, "South (3x3)", " "},
    {4, 36, "Southwest (3x3)", " "},
    {4, 37, "West (3x3)", " "},
    {4, 38, "Northwest (3x3)", " "},
    {4, 39, "North (3x3)", " "},
    {4, 40, "Northeast (3x3)", " "},
    {3, -1, "Embossing Filters", "Directional edge enhancement ('embossing') filters."},
    {4, 41, "East (3x3)", " "},
    {4, 42, "Southeast (3x3)", " "},
    {4, 43, "South (3x3)", " "},
    {4, 44, "Southwest (3x3)", " "},
    {4, 45, "West (3x3)", " "},
    {4, 46, "Northwest (3x3)", " "},
    {4, 47, "North (3x3)", " "},
    {4, 48, "Northeast (3x3)", " "},
    {1, -1, "Nonlinear Filters", "General functions of neighboring nodes."},
    {2, -1, "Order Statistics Filters", "Filters based on local order statistics."},
    {3, 49, "Minimum (mxn)", "Minimum of nodes in the neighborhood."},
    {3, 50, "Lower Quartile (mxn)", "25 percentile of nodes in the neighborhood."},
    {3, 51, "Median (mxn)", "Median of nodes in the neighborhood."},
    {3, 52, "Upper Quartile (mxn)", "75 percentile of nodes in the neighborhood."},
    {3, 53, "Maximum (mxn)", "Maximum of nodes in the neighborhood."},
    {3, 54, "Range (mxn)", "Range (i.e. maximum minus minimum) of nodes in the neighborhood."},
    {2, -1, "Moment Statistics Filters", "Filters based on local moment statistics."},
    {3, 55, "Standard Deviation (mxn)", "Standard deviation of nodes in the neighborhood."},
    {3, 56, "Variance (mxn)", "Variance of nodes in the neighborhood."},
    {3, 57, "Coef. of Variation (mxn)", "Coefficient of variation of nodes in the neighborhood."},
    {2, -1, "Other Nonlinear Filters", "Outlier identification or elimination."},
    {3, 58, "Median Difference (mxn)", "Difference between the node and the neighborhood median."},
    {3, 59, "Threshold Averaging (mxn)",
     "If the node differes from the neighborhood average by more than the threshold, replace the node by the "
     "average."},
    {2, -1, "Compass Gradient Filters",
     "Common edge identification filters using the maximum of eight directional filters."},
    {3, 60, "Prewitt (3x3)", " "},
    {3, 61, "Kirsch (3x3)", " "},
    {3, 62, "Robinson 3-level (3x3)", " "},
    {3, 63, "Robinson 5-level (3x3)", " "},
    {-1, -1, "END-OF-LIST SENTINAL", " "},
};

}  // namespace

// Hands out the first row, from which a caller steps forward through the array until it reaches
// level -1. There are two rows at level 1, so the result is the start of a list of top-level
// branches and not a single common root. The table is static and constant, so the pointer stays
// valid and must not be freed.
const CDigitalFilterTreeNode* CDigitalFilterTreeNode::TreeRoot() { return kTree; }

// Searches row by row, because the table is in display order and a kind is not its row index: kind
// 8 comes before 5, 6 and 7 and is found in the eleventh row. Titles cannot serve as the key,
// since "East (3x3)" appears for both kind 33 and kind 41. Each kind from 0 to 63 occurs once; a
// new row needs an unused kind, or the later of the two could never be found.
const CDigitalFilterTreeNode* CDigitalFilterTreeNode::FromMetric(int kind) {
  // The level is tested before the kind, so the closing row is never returned, although its kind
  // of -1 could match. Removing that row would let the loop run past the array.
  for (const CDigitalFilterTreeNode* row = kTree; row->level != -1; ++row) {
    // Headings are compared as well, so asking for -1 yields the first heading and not null.
    if (row->kind == kind) return row;
  }
  // Reached when no row has the kind, for example 64, so callers need to check for null before
  // using the row.
  return nullptr;
}

}  // namespace grd
