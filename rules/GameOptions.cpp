/*
 * Turns an item-interval index into removed cells between weights; 4 or -1 both give 50.
 */
#include "rules/GameOptions.h"

#include <array>

int ItemIntervalTable(std::int32_t index)
{
    static constexpr std::array<int, 4> table{999999, 100, 50, 25};
    if (index < 0 || index >= static_cast<std::int32_t>(table.size()))
        index = kItemIntervalDefaultIndex;
    return table[static_cast<std::size_t>(index)];
}
