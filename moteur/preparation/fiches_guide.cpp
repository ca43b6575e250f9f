// Guide sheets: notes in the household database, the scenario catalogue,
// and the first-aid guide read once from its embedded data file.
#include "moteur/preparation/fiches_guide.h"

#include <set>

#include "moteur/commun/erreur.h"
#include "moteur/commun/ressources.h"
#include "moteur/commun/texte.h"
#include "moteur/preparation/profils.h"

namespace tarvik::ressources {
std::span<const Ressource> donnees_preparation();
}

namespace tarvik::preparation {

namespace {

// The data file cites its pages alone; the guide answers full sources.
nlohmann::ordered_json source_page(const nlohmann::ordered_json& donnees, const nlohmann::ordered_json& element) {
    nlohmann::ordered_json s;
    s["document"] = donnees.at("document");
    s["libelle"] = donnees.at("libelle");
    s["page"] = element.at("page");
    s["article"] = nullptr;
    return s;
}

nlohmann::ordered_json outil(const nlohmann::ordered_json& donnees, const nlohmann::ordered_json& o) {
    if (o.is_null()) return nullptr;
    nlohmann::ordered_json j;
    for (const auto& [cle, valeur] : o.items())
        if (cle != "page") j[cle] = valeur;
    j["source"] = source_page(donnees, o);
    return j;
}

nlohmann::ordered_json construire_guide() {
    const Ressource* r = trouver_ressource(ressources::donnees_preparation(), "premiers_secours.json");
    if (!r) throw Erreur("guide de premiers secours absent du programme");
    const auto donnees = nlohmann::ordered_json::parse(r->texte());
    nlohmann::ordered_json guide;
    guide["territoire"] = donnees.at("territoire");
    guide["fiches"] = nlohmann::ordered_json::array();
    std::set<std::string> ids;
    for (const auto& f : donnees.at("fiches")) ids.insert(f.at("id").get<std::string>());
    for (const auto& f : donnees.at("fiches")) {
        nlohmann::ordered_json fiche;
        for (const char* cle : {"id", "titre", "signes", "gravite"}) fiche[cle] = f.at(cle);
        fiche["etapes"] = nlohmann::ordered_json::array();
        for (const auto& e : f.at("etapes")) {
            nlohmann::ordered_json etape;
            etape["texte"] = e.at("texte");
            etape["precisions"] = e.at("precisions");
            etape["source"] = source_page(donnees, e);
            etape["suites"] = e.at("suites");
            // A link to no sheet would leave the reader on a dead button.
            for (const auto& s : e.at("suites"))
                if (!ids.count(s.at("fiche").get<std::string>()))
                    throw Erreur("guide de premiers secours : lien vers une fiche absente");
            fiche["etapes"].push_back(std::move(etape));
        }
        fiche["outil"] = outil(donnees, f.at("outil"));
        guide["fiches"].push_back(std::move(fiche));
    }
    guide["conseils"] = nlohmann::ordered_json::array();
    for (const auto& c : donnees.at("conseils"))
        guide["conseils"].push_back({{"texte", c.at("texte")}, {"source", source_page(donnees, c)}});
    return guide;
}

}  // namespace

nlohmann::ordered_json notes_fiche(base::Connexion& connexion, std::string_view document) {
    auto liste = nlohmann::ordered_json::array();
    auto r = connexion.preparer("SELECT numero, texte FROM notes_fiches WHERE document = ?1 ORDER BY numero");
    r.lier(1, document);
    while (r.pas()) liste.push_back({{"numero", r.entier(0)}, {"texte", r.texte(1)}});
    return liste;
}

void noter_fiche(base::Connexion& connexion, std::string_view document, std::int64_t numero, std::string_view texte) {
    if (est_blanc(document) || numero < 1)
        throw message_bilingue("Fiche inconnue : " + std::string(document) + " " + std::to_string(numero),
                               "Unknown guide: " + std::string(document) + " " + std::to_string(numero));
    const auto note = rogner_blancs(texte);
    if (nombre_caracteres(note) > longueur_max_note)
        throw message_bilingue("La note dépasse " + std::to_string(longueur_max_note) + " caractères.",
                               "The note is longer than " + std::to_string(longueur_max_note) + " characters.");
    if (note.empty()) {
        auto r = connexion.preparer("DELETE FROM notes_fiches WHERE document = ?1 AND numero = ?2");
        r.lier(1, document).lier(2, numero);
        r.pas();
        return;
    }
    // The same text again touches no row, so sync sees no change.
    auto r = connexion.preparer(
        "INSERT INTO notes_fiches (document, numero, texte) VALUES (?1, ?2, ?3)\n"
        "  ON CONFLICT (document, numero) DO UPDATE SET texte = excluded.texte WHERE notes_fiches.texte IS NOT "
        "excluded.texte");
    r.lier(1, document).lier(2, numero).lier(3, note);
    r.pas();
}

nlohmann::ordered_json catalogue_preparation_json(foyer::Territoire territoire) {
    nlohmann::ordered_json j;
    j["scenarios"] = nlohmann::ordered_json::array();
    for (const auto& s : scenarios_du_territoire(territoire))
        j["scenarios"].push_back({{"id", s.id}, {"titre", s.titre}, {"resume", s.resume}});
    j["expositions"] = nlohmann::ordered_json::array();
    for (const auto& e : expositions_du_territoire(territoire))
        j["expositions"].push_back({{"id", e.id}, {"libelle", e.libelle}});
    return j;
}

nlohmann::ordered_json premiers_secours_json(foyer::Territoire territoire) {
    if (territoire != foyer::Territoire::france) return nullptr;
    static const nlohmann::ordered_json guide = construire_guide();
    return guide;
}

}  // namespace tarvik::preparation
