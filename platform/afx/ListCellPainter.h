// Owner-drawn cells of the report list control: a painter fills the pixels
// of a cell and the list shows them in place of its own drawing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CListCtrl;

// The painter fills the pixels (0x00RRGGBB, rows from the top) of the cell
// at item, subItem of the given size and answers true; false leaves the
// cell to the list. A null painter ends the owner drawing.
using ListCellPainter =
    std::function<bool(int item, int subItem, int width, int height, std::vector<uint32_t>& pixels)>;
void SetListCellPainter(CListCtrl* list, ListCellPainter painter);
