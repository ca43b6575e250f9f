// The fuzz targets linked into the replay program, by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct CibleFuzz {
    std::string_view nom;
    int (*entree)(const std::uint8_t*, std::size_t);
};

const std::vector<CibleFuzz>& cibles_fuzz();
