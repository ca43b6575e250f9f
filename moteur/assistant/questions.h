// Two helpers of the assistant's question handling: the local-regulation
// topics a question touches (lighting fires, hunting, fishing, foraging,
// drawing water) and the split of a Wikipedia excerpt's document id.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik::assistant {

struct SujetReglementation {
    std::span<const std::string_view> mots;
    std::span<const std::string_view> exclusions;
    std::string_view texte_fr;
    std::span<const std::string_view> mots_en;
    std::span<const std::string_view> exclusions_en;
    std::string_view texte_us;
    std::string_view autorite_us;
    std::string_view texte_uk;
    std::string_view autorite_uk;
    std::uint8_t indice;
};

// True when one of `mots` (words or phrases, folded) stands between two
// spaces in the padded question (`replier_accents` with a space at each end).
bool apparait(std::string_view question_bordee, std::span<const std::string_view> mots);

// The five topics, in the order the note lists them.
std::span<const SujetReglementation> sujets_reglementation_locale();

// The topics a question touches, one at a time, in table order. The
// question is folded by `replier_accents` and padded with one space at each
// end; the English lists apply when `anglais` is set. Both are held by
// reference: they must outlive the filter.
class FiltreSujets {
public:
    FiltreSujets(std::span<const SujetReglementation> sujets, const std::string& question_bordee,
                 const bool& anglais)
        : reste_(sujets), question_(question_bordee), anglais_(anglais) {}

    // The next matching topic, or none when the table is exhausted.
    const SujetReglementation* suivant();

private:
    std::span<const SujetReglementation> reste_;
    const std::string& question_;
    const bool& anglais_;
};

FiltreSujets filtrer_sujets_reglementation(std::span<const SujetReglementation> sujets,
                                           const std::string& question_bordee, const bool& anglais);

struct IdWikipedia {
    std::string date;     // "2024-05" or "date inconnue"
    std::string fichier;  // the archive's file name
    std::string chemin;   // the article's path inside the archive
};

// "wikipedia:<date>:<fichier>#<chemin>" split; none for any other id.
std::optional<IdWikipedia> decouper_id_wikipedia(std::string_view id);

}  // namespace tarvik::assistant
