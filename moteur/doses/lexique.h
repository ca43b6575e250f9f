// The medicine lexicon of a territory and the medicine mentions of a text:
// which medicine a dose in an excerpt or an answer speaks of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvik::doses {

struct GroupeMedicament {
    std::string nom_affiche;
    std::vector<std::vector<std::string>> noms;  // each name as its folded tokens
};

// The groups in order (a medicine is its index), with an index of the names
// by their first token so that reading a text does not try every name at
// every word.
class Lexique {
public:
    explicit Lexique(std::vector<GroupeMedicament> groupes);

    const std::vector<GroupeMedicament>& groupes() const { return groupes_; }

    struct Candidat {
        std::uint32_t groupe;
        std::uint32_t nom;
    };
    // The names whose first token is `jeton`, in lexicon order.
    std::span<const Candidat> candidats(std::string_view jeton) const;

private:
    std::vector<GroupeMedicament> groupes_;
    std::unordered_map<std::string, std::vector<Candidat>> par_premier_jeton_;
};

// The English lexicon (United States, United Kingdom) from the embedded
// tables, or the French one from the base list; each built once.
const Lexique& lexique_medicaments(bool anglais);

// The overdose words, folded: the French list, or the longer English one.
std::span<const std::string_view> mots_surdose(bool anglais);

struct MentionMedicament {
    std::size_t groupe = 0;
    std::size_t mot = 0;     // index of its first word
    std::size_t phrase = 0;  // sentence breaks at or before that word
    bool surdose = false;
};

struct AnalyseMedicaments {
    std::vector<std::size_t> debuts_mots;
    std::vector<std::size_t> fins_phrases;
    std::vector<MentionMedicament> mentions;
};

AnalyseMedicaments reconnaitre_medicaments(std::string_view texte, const Lexique& lexique,
                                           std::span<const std::string_view> mots_surdose);

// The groups a dose beginning at byte `debut` of the analysed text is
// attached to: those named in its sentence, else the last one named at most
// 150 words before, else the first one named at most 30 words after.
std::vector<std::size_t> medicaments_de_la_dose(const AnalyseMedicaments& analyse, std::size_t debut);

}  // namespace tarvik::doses
