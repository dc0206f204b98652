#include "controls/ColGroup.h"

#include "platform/GridCtrl.h"

#include <algorithm>
#include <memory>
#include <new>

CColGroupObject::~CColGroupObject() {
    if (m_nCount > 0)
        m_arCols.clear();
}

void AddColGroup(CGridCtrl* grid, const uint32_t* cols, int count, const QString& caption) {
    // A missing grid or column list (with columns to copy) adds nothing, as
    // any other failure to build the group does.
    if (grid == nullptr || (cols == nullptr && count > 0))
        return;
    try {
        auto group = std::make_unique<CColGroupObject>();
        group->m_nCount = count;
        group->m_strCaption = caption;
        if (count > 0)
            group->m_arCols.assign(cols, cols + count);
        grid->m_ColGroupList.push_back(std::move(group));
    } catch (const std::bad_alloc&) {
        // The group is simply missing; its columns draw as ungrouped.
    } catch (const std::length_error&) {
    }
}

bool FindColGroup(const CGridCtrl* grid, int col, int& first, int& last, QString& caption) {
    if (grid == nullptr || col < 0)
        return false;
    for (const auto& group : grid->m_ColGroupList) {
        if (!group)
            continue;
        const int count = group->m_nCount;
        if (count > static_cast<int>(group->m_arCols.size()))
            continue;  // inconsistent group: skipped
        for (int i = 0; i < count; ++i) {
            if (group->m_arCols[i] == static_cast<uint32_t>(col)) {
                first = static_cast<int>(group->m_arCols[0]);
                last = static_cast<int>(group->m_arCols[count - 1]);
                caption = group->m_strCaption;
                return true;
            }
        }
    }
    return false;
}
