/*
 * Turns the record of an installation under way into JSON text and back, and stores it in the data
 * folder. Writing goes from EnCours through texte_en_cours to an atomic file write; reading goes
 * the other way through analyser_en_cours. Both directions have to agree on the key names and on
 * the hexadecimal form of the binary fields, so a key added to one belongs in the other too.
 */
#include "app/mises_a_jour/installation_en_cours.h"

#include <span>

#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

Erreur en_cours_illisible() { return Erreur("enregistrement d'installation illisible"); }

// The manifest and the signature are raw bytes, which a JSON string cannot hold as they are, so
// each byte becomes two digits, high half first: 0x3f gives "3f".
std::string hexadecimal_en_cours(std::span<const std::uint8_t> octets) {
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string t;
    t.reserve(2 * octets.size());
    for (const std::uint8_t o : octets) {
        t.push_back(chiffres[o >> 4]);
        t.push_back(chiffres[o & 0xF]);
    }
    return t;
}

// Accepts just what hexadecimal_en_cours produces: an odd length or an upper-case digit throws.
// "3f" gives 3 * 16 + 15 = 63, and an empty text gives no bytes.
std::vector<std::uint8_t> octets_en_cours(std::string_view t) {
    const auto chiffre = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        throw en_cours_illisible();
    };
    if (t.size() % 2 != 0) throw en_cours_illisible();
    std::vector<std::uint8_t> octets;
    octets.reserve(t.size() / 2);
    for (std::size_t i = 0; i < t.size(); i += 2)
        octets.push_back(static_cast<std::uint8_t>(chiffre(t[i]) * 16 + chiffre(t[i + 1])));
    return octets;
}

}  // namespace

fs::path chemin_en_cours(const fs::path& donnees) { return donnees / nom_installation_en_cours; }

std::string texte_en_cours(const EnCours& e) {
    nlohmann::json fichiers = nlohmann::json::array();
    for (const auto& f : e.fichiers)
        fichiers.push_back({{"chemin", f.chemin}, {"sha256", f.attendu}, {"octets", f.octets},
                            {"source", f.source.string()}, {"existait", f.existait}});
    // An absent signature is written as null and an empty one as "", so that the reader can tell
    // them apart.
    const nlohmann::json j{{"etat", e.mise_en_place ? "mise_en_place" : "copie"},
                           {"racine", e.racines.racine.string()},
                           {"donnees", e.racines.donnees.string()},
                           {"mode", e.mode == ModeInstallation::copie ? "copie" : "deplacement"},
                           {"manifeste", hexadecimal_en_cours(e.manifeste)},
                           {"signature", e.signature ? nlohmann::json(hexadecimal_en_cours(*e.signature)) : nlohmann::json()},
                           {"fichiers", fichiers}};
    // With replace, bytes that are not valid UTF-8 come out as U+FFFD; the default handler would
    // throw instead.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

EnCours analyser_en_cours(std::string_view texte) {
    try {
        const nlohmann::json j = lire_json_strict(texte);
        EnCours e;
        e.mise_en_place = j.at("etat").get<std::string>() == "mise_en_place";
        e.racines = {j.at("racine").get<std::string>(), j.at("donnees").get<std::string>()};
        e.mode = j.at("mode").get<std::string>() == "copie" ? ModeInstallation::copie : ModeInstallation::deplacement;
        e.manifeste = octets_en_cours(j.at("manifeste").get<std::string>());
        if (!j.at("signature").is_null()) e.signature = octets_en_cours(j.at("signature").get<std::string>());
        for (const auto& f : j.at("fichiers")) {
            // A size is a whole number of bytes: a float or a negative one is no size.
            const auto& octets = f.at("octets");
            // Without this check get would convert silently, -1 becoming 18446744073709551615.
            if (!octets.is_number_unsigned()) throw en_cours_illisible();
            e.fichiers.push_back({f.at("chemin").get<std::string>(), f.at("sha256").get<std::string>(),
                                  octets.get<std::uint64_t>(), f.at("source").get<std::string>(),
                                  f.at("existait").get<bool>()});
        }
        return e;
    } catch (const nlohmann::json::exception&) {
        // A missing key or a value of the wrong type ends here, so the caller gets the same Erreur
        // as for bad hexadecimal.
        throw en_cours_illisible();
    }
}

void ecrire_en_cours(const EnCours& e) {
    ecrire_fichier_atomique(chemin_en_cours(e.racines.donnees), octets_de(texte_en_cours(e)));
}

EnCours lire_en_cours(const fs::path& donnees) {
    const Octets octets = lire_fichier(chemin_en_cours(donnees), 64u << 20);
    return analyser_en_cours(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
}

}  // namespace tarvik::app
