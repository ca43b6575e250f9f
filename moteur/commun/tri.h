// Stable sorting of lists whose elements are costly to move.
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace tarvik {

// The order std::stable_sort gives, but each element is moved once: the
// sort works on positions.
template <class T, class Moins>
void trier_stable_par_positions(std::vector<T>& liste, Moins moins) {
    std::vector<std::size_t> positions(liste.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t a, std::size_t b) { return moins(liste[a], liste[b]); });
    std::vector<T> triee;
    triee.reserve(liste.size());
    for (const auto p : positions) triee.push_back(std::move(liste[p]));
    liste = std::move(triee);
}

}  // namespace tarvik
