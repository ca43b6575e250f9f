#include "moteur/objets/aides.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/reglages.h"
#include "tests/kit/kit.h"

namespace tarvik::objets {
namespace {

TEST(AidesObjets, MonthsAddedWithTheDayClampedToTheTargetMonth) {
    struct Cas {
        const char* date;
        std::int64_t mois;
        std::optional<std::string> attendu;
    };
    const Cas cas[] = {
        {"2024-01-31", 1, "2024-02-29"},   // leap February
        {"2023-01-31", 1, "2023-02-28"},
        {"2024-08-31", 1, "2024-09-30"},
        {"2024-03-31", 11, "2025-02-28"},
        {"1900-01-31", 1, "1900-02-28"},   // century, not leap
        {"2000-01-31", 1, "2000-02-29"},   // 400th year, leap
        {"2024-01-15", 0, "2024-01-15"},
        {"2024-11-30", 2, "2025-01-30"},   // over the year's end
        {"2023-12-31", 14, "2025-02-28"},
        {"2024-02-29", 48, "2028-02-29"},
        {"2024-02-29", 12, "2025-02-28"},  // a leap day a year on
        {"0000-02-29", 12, "0001-02-28"},  // year 0 is leap
        {"0000-01-01", 119988, "9999-01-01"},
        {"0000-01-01", 120000, std::nullopt},
        {"2024-05-17", 1200, "2124-05-17"},
        {"9999-11-30", 1, "9999-12-30"},
        {"9999-12-01", 1, std::nullopt},   // no four-digit year after 9999
        {"2024-01-15", -1, std::nullopt},
        {"2024-1-31", 1, std::nullopt},
        {"2024-02-30", 1, std::nullopt},   // not a real day: must write back as itself
        {"2023-02-29", 12, std::nullopt},
        {"2024-01-31T00:00", 1, std::nullopt},
        {"2024-+1-31", 1, std::nullopt},
        {"2024/01/31", 1, std::nullopt},
        {"2024-01-3\xc3", 1, std::nullopt},
        {"2024-13-01", 1, std::nullopt},
        {"2024-00-10", 1, std::nullopt},
        {"", 1, std::nullopt},
    };
    for (const auto& k : cas) EXPECT_EQ(ajouter_mois(k.date, k.mois), k.attendu) << k.date << " + " << k.mois;
}

TEST(AidesObjets, OneYearLaterNeedsOnlyADayNumber) {
    struct Cas {
        const char* date;
        std::optional<std::string> attendu;
    };
    const Cas cas[] = {
        {"2024-02-29", "2025-02-28"},
        {"2023-05-17", "2024-05-17"},
        {"2023-02-28", "2024-02-28"},
        {"2025-02-30", "2026-02-28"},        // rolls over when read, clamped when written
        {"2024-04-31", "2025-04-30"},
        {"2024-02-29 10:00:00", "2025-02-28"},
        {"9999-06-01", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-2-29", std::nullopt},
        {"2024-+2-29", std::nullopt},        // a day number, but no two-digit month
        {"abcd-ef-gh", std::nullopt},
    };
    for (const auto& k : cas) EXPECT_EQ(date_un_an_apres(k.date), k.attendu) << k.date;
}

TEST(AidesObjets, TypedDatesMustBeRealCalendarDays) {
    for (const char* reel : {"2024-02-29", "2000-02-29", "1970-01-01", "2023-12-31", "0001-01-01"})
        EXPECT_EQ(lire_date_reelle(reel), foyer::lire_date_iso(reel)) << reel;
    for (const char* faux : {"2025-02-30", "2023-02-29", "1900-02-29", "2024-04-31", "2024-00-10", "2024-1-05",
                             "2024-01-05T10:00", "2024-01-05 ", " 2024-01-05", "2024-+1-05", "2024/01/05"})
        EXPECT_EQ(lire_date_reelle(faux), std::nullopt) << faux;
}

// Stored dates are read without writing the day back; the answer must be the
// one the household's day reader and writer give together.
TEST(AidesObjets, WrittenDatesReadAsTheDayReaderAndWriterAgree) {
    const auto reference = [](const std::string& texte) -> std::optional<std::int64_t> {
        const auto jour = foyer::lire_date_iso(texte);
        if (!jour || foyer::texte_du_jour(*jour) != texte) return std::nullopt;
        return jour;
    };
    char texte[16];
    for (int annee : {0, 1, 4, 100, 1899, 1900, 1970, 2000, 2023, 2024, 2100, 2400, 9999})
        for (int mois = 0; mois <= 13; ++mois)
            for (int jour = 0; jour <= 32; ++jour) {
                std::snprintf(texte, sizeof texte, "%04d-%02d-%02d", annee, mois, jour);
                EXPECT_EQ(lire_date_reelle(texte), reference(texte)) << texte;
            }
}

TEST(AidesObjets, TodayIsTheUtcDayAndNeverBefore1970) {
    constexpr std::int64_t jour_ms = 86'400'000;
    EXPECT_EQ(jours_depuis_epoque(test::HorlogeFixe{19'000 * jour_ms + jour_ms - 1}), 19'000);
    EXPECT_EQ(jours_depuis_epoque(test::HorlogeFixe{19'001 * jour_ms}), 19'001);
    EXPECT_EQ(jours_depuis_epoque(test::HorlogeFixe{-5 * jour_ms}), 0);
}

}  // namespace
}  // namespace tarvik::objets
