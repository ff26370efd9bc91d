// Squares in rows of 400, each with its PID label "ID%06d" (its number), as
// the linked-data benchmarks lay them out.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "attributes/Attributes.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"

namespace lxbench {

// Appends each square to the list, followed by its label, and links the two both ways: the label's
// owner is the square, and the square's label reference is the text.
inline void AddLabelledSquares(CDisplayList* list, int count)
{
  for (int i = 0; i < count; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "ID%06d", i);
    auto* a = new DL_Area;
    auto* pts = static_cast<GPOINT*>(std::malloc(5 * sizeof(GPOINT)));
    // Squares of 300 on a pitch of 400 leave gaps of 100: number 401 starts at (400, 400).
    const double x = (i % 400) * 400.0, y = (i / 400) * 400.0;
    pts[0] = {x, y};
    pts[1] = {x + 300, y};
    pts[2] = {x + 300, y + 300};
    pts[3] = {x, y + 300};
    pts[4] = {x, y};
    a->SetVertices(pts, 5, nullptr, 1);
    a->m_bounds = RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + 300),
                       static_cast<LONG>(y + 300)};
    *a->CentroidRef() = GPOINT{x + 150, y + 150};
    list->AddObject(a);
    // The label is made from the square's bounds, so these must be set before.
    DL_Text* label = MakeTextObject(DOK_PID, id, a->m_bounds);
    list->AddObject(label);
    label->m_pOwner = a;
    *a->PIDLabelRef() = label;
  }
}

}  // namespace lxbench
