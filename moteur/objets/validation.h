// The checks an object passes before it is written: fixed bounds taken in a
// fixed order, the first failure ending the check with a sentence for the
// household. What passes comes back cleaned: texts trimmed, tags deduplicated,
// and the fields that mean nothing for the object's kind cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "moteur/base/sqlite.h"
#include "moteur/commun/horloge.h"
#include "moteur/objets/objet.h"

namespace tarvik::objets {

// The most an object's quantity may hold, whether typed or reached by a put-back.
inline constexpr double quantite_objet_max = 1'000'000;

// A total a command is about to store (a stock after a put-back, say): it
// comes back when it is a finite number no greater than `maximum`; else the
// refusal "Quantité trop grande : …", thrown before anything is written.
double exiger_total_stockable(double total, double maximum = std::numeric_limits<double>::max());

// A field's name in French and in English, as the refusals quote it.
struct Libelle {
    std::string_view francais;
    std::string_view anglais;
};

// The trimmed text, or a refusal when it has more than `maximum` characters.
std::string verifier_longueur(std::string_view texte, std::size_t maximum, Libelle libelle);

// None for an absent or blank date; else the trimmed text, which must be a
// real YYYY-MM-DD day and, unless `futur_permis`, no later than tomorrow.
std::optional<std::string> verifier_date(const std::optional<std::string>& texte, bool futur_permis, Libelle libelle,
                                         const Horloge& horloge = horloge_systeme());

// Only the wind turbine and the antennas go on the roof; any other room must
// still belong to the place.
void verifier_pose_objet(base::Connexion& connexion, std::int64_t habitation_id, std::string_view piece_uid,
                         std::string_view genre);

// The canonical format of a catalogue kind: `format` when the kind has it,
// its first format when `format` is blank, "" for a kind without formats.
std::string verifier_genre_format(std::string_view genre, std::string_view format);

// A power rating means something for a free object and the electrical kinds.
bool est_electrique(bool champ_present, std::string_view genre);

// The cleaned copy of `objet`, or the first refusal. The connection is read
// only for the room check.
Objet verifier_objet(base::Connexion& connexion, const Objet& objet, const Horloge& horloge = horloge_systeme());

}  // namespace tarvik::objets
