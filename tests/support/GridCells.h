#pragma once
// Tables of the texts a grid's cells show, checked cell by cell.

#include <initializer_list>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "platform/GridCtrl.h"

// A cell and the text it shows (UTF-8).
struct CellText {
    int row, col;
    const char* text;
};

inline void ExpectCells(const CGridCtrl* grid, std::span<const CellText> cells) {
    for (const CellText& c : cells)
        EXPECT_EQ(grid->GetItemText(c.row, c.col).toStdString(), c.text) << "cell " << c.row << "," << c.col;
}

inline void ExpectCells(const CGridCtrl* grid, std::initializer_list<CellText> cells) {
    ExpectCells(grid, std::span<const CellText>(cells.begin(), cells.size()));
}
