#pragma once
// Column groups of a grid: a caption in a raised box over a run of columns in
// the upper half of the heading row (row 0), above the columns' own headings.
// The grid owns its groups (CGridCtrl::m_ColGroupList) and draws them.

#include <QString>

#include <cstdint>
#include <vector>

class CGridCtrl;

class CColGroupObject {
public:
    CColGroupObject() = default;
    ~CColGroupObject();
    CColGroupObject(const CColGroupObject&) = delete;
    CColGroupObject& operator=(const CColGroupObject&) = delete;

    int m_nCount = 0;                 // number of columns, as passed to AddColGroup
    std::vector<uint32_t> m_arCols;   // the group's columns in the order given
    QString m_strCaption;
};

// Appends a group of count columns (cols[0..count-1], in that order) with its
// caption to the grid. Neither redraws nor checks the columns; a group that
// cannot be built is silently not added.
void AddColGroup(CGridCtrl* grid, const uint32_t* cols, int count, const QString& caption);

// The first group (in the order added) holding the column: its first and
// last stored column and its caption. False when no group holds it.
bool FindColGroup(const CGridCtrl* grid, int col, int& first, int& last, QString& caption);
