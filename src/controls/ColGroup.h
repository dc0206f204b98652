#pragma once
// Column groups of a grid: a caption in a raised box over a run of columns in
// the upper half of the heading row (row 0), above the columns' own headings.
// The grid layer holds the groups (CGridCtrl::m_ColGroupList, CColGroupObject),
// looks them up (FindColGroup) and draws them; the grid builders add them here.

#include <QString>

#include <cstdint>

#include "platform/GridCtrl.h"

// Appends a group of count columns (cols[0..count-1], in that order) with its
// caption to the grid. Neither redraws nor checks the columns; a group that
// cannot be built is silently not added.
void AddColGroup(CGridCtrl* grid, const uint32_t* cols, int count, const QString& caption);
