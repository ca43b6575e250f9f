// The radio map sharing's readers of the interface's arguments: a point's
// details, a route's coordinate, and the words and identifiers typed in
// its fields. Details that read give at most six non-blank attributes and
// texts within their limits; a refusal is one sentence (the identifier,
// profile and word refusals quote the text as typed, so a text holding a
// line break gives a sentence holding it: those are checked for UTF-8 and
// size only).
#include <nlohmann/json.hpp>

#include "app/poste_radio/lecture_partage.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "tests/fuzz/fuzz.h"

namespace {

void verifier_citation(const tarvik::Erreur& e, std::string_view cite, std::size_t taille) {
    if (cite.find_first_of("\r\n") == std::string_view::npos) return tarvik::fuzz::verifier_refus(e, 200 + taille);
    const std::string t = e.texte(tarvik::Langue::francais);
    if (t.empty() || !tarvik::est_utf8_valide(t) || t.size() > 200 + taille) tarvik::fuzz::defaut("refus illisible");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::app;
    const nlohmann::json valeur = nlohmann::json::parse(fuzz::texte(donnees, taille), nullptr, false);
    if (valeur.is_discarded()) return 0;

    try {
        const InfosSpotVue infos = lire_infos_spot(valeur);
        radio::PointPartage point;
        appliquer_infos_spot(infos, point);
        if (point.attributs.size() > attributs_gardes) fuzz::defaut("plus de six attributs");
        for (const std::string& a : point.attributs)
            if (a.empty() || nombre_caracteres(a) > attribut_max + 1) fuzz::defaut("attribut vide ou trop long");
        for (const std::string* t : {&point.texte1, &point.texte2, &point.texte3})
            if (nombre_caracteres(*t) > texte_detail_max + 1) fuzz::defaut("détail trop long");
        if (point.etat > 3 || point.gravite > 3 || point.fiabilite > 2 || point.acces > 4) fuzz::defaut("code hors table");
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }

    try {
        (void)lire_coordonnee(valeur);
    } catch (const Erreur& e) {
        // The value is quoted as JSON: one line, as long as the input or a few times it.
        fuzz::verifier_refus(e, 200 + 8 * taille);
    }

    if (!valeur.is_string()) return 0;
    const std::string texte = valeur.get<std::string>();
    const auto essayer = [&](auto&& lecture) {
        try {
            lecture();
        } catch (const Erreur& e) {
            verifier_citation(e, texte, texte.size());
        }
    };
    essayer([&] {
        const std::uint64_t id = lire_identifiant_objet(texte);
        if (lire_identifiant_objet(std::to_string(id)) != id) fuzz::defaut("identifiant relu autre");
    });
    essayer([&] { (void)profil_de_troncon(texte); });
    essayer([&] { (void)categorie_membre({texte, texte, std::nullopt}); });
    essayer([&] { (void)ressource_foyer({texte, 0}); });
    if (nombre_caracteres(texte_limite(texte, nom_partage_max)) > nom_partage_max + 1) fuzz::defaut("nom trop long");
    return 0;
}
