#include "controls/ColGroup.h"

#include <algorithm>
#include <memory>
#include <new>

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
