// The French locale for one test, as the window sets it from LANG: printf,
// strtod and std::to_string then write and read a decimal comma. The
// previous locale comes back at the end. scripts/installer generates
// fr_FR.UTF-8; without it the test fails, it is never skipped.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace tarvik::test {

class LocaleFrancaise {
public:
    LocaleFrancaise() {
        const char* avant = std::setlocale(LC_ALL, nullptr);
        avant_ = avant ? avant : "C";
        if (!std::setlocale(LC_ALL, "fr_FR.UTF-8"))
            ADD_FAILURE() << "the locale fr_FR.UTF-8 is missing: run scripts/installer (it generates it)";
        else if (std::string(std::localeconv()->decimal_point) != ",")
            ADD_FAILURE() << "fr_FR.UTF-8 has no decimal comma";
    }
    ~LocaleFrancaise() { std::setlocale(LC_ALL, avant_.c_str()); }
    LocaleFrancaise(const LocaleFrancaise&) = delete;
    LocaleFrancaise& operator=(const LocaleFrancaise&) = delete;

private:
    std::string avant_;
};

}  // namespace tarvik::test
