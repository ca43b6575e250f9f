// Commands of what the places hold: a place's inventory by kind, its
// resource sheet, every place's upkeep alerts and expiries, and the
// insurance inventory file. Argument reading and the household lock; the
// work is the engine's (moteur/objets, moteur/calculs).
#include <optional>

#include "app/chemins/chemins.h"
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/calculs/ressources_site.h"
#include "moteur/objets/inventaire_assurance.h"
#include "moteur/objets/inventaire_lieu.h"
#include "moteur/objets/quantites.h"

namespace tarvik::app {

namespace {

// Every row an array, every cell a text; rows may differ in length.
std::vector<std::vector<std::string>> lire_lignes(const ContexteCommande& c) {
    // Taken as raw JSON and checked by hand, so a wrong shape at any depth gives the same error on
    // "lignes". An empty array passes and yields no rows, and an empty row is kept as a row
    // without cells.
    const auto valeur = c.arguments.requis<nlohmann::json>("lignes");
    // Builds the error and returns it; the throw stays at each check, where the exit can be seen.
    const auto refus = [&] {
        return c.arguments.invalide("lignes", "liste de lignes de textes attendue", "array of rows of strings expected");
    };
    if (!valeur.is_array()) throw refus();
    std::vector<std::vector<std::string>> lignes;
    for (const auto& ligne : valeur) {
        if (!ligne.is_array()) throw refus();
        // The reference into lignes holds only until the next emplace_back, which may move the
        // rows. It is used just for the current row, so do not keep it across iterations.
        auto& cellules = lignes.emplace_back();
        for (const auto& cellule : ligne) {
            if (!cellule.is_string()) throw refus();
            cellules.push_back(cellule.get<std::string>());
        }
    }
    return lignes;
}

// The page to print, when asked for: its title, its head lines (label and
// value), what was left out and why, and the document's language ("fr-FR").
std::optional<objets::InventaireImprimable> lire_imprimable(const ContexteCommande& c) {
    const auto valeur = c.arguments.optionnel<nlohmann::json>("imprimable");
    // An absent argument and an explicit null mean the same: no page to print. Anything else must
    // be a complete, well-formed page, or the whole command is refused.
    if (!valeur || valeur->is_null()) return std::nullopt;
    const auto refus = [&] {
        return c.arguments.invalide("imprimable", "page à imprimer illisible", "unreadable page to print");
    };
    const auto texte = [&](const nlohmann::json& v) {
        if (!v.is_string()) throw refus();
        return v.get<std::string>();
    };
    const auto textes = [&](const nlohmann::json& v) {
        if (!v.is_array()) throw refus();
        std::vector<std::string> liste;
        for (const auto& x : v) liste.push_back(texte(x));
        return liste;
    };
    // Must come before the value() calls below, since nlohmann's value() throws its own type error
    // on anything but an object.
    if (!valeur->is_object()) throw refus();
    objets::InventaireImprimable page;
    // The default is a JSON null, which texte refuses, so a missing title is an error. For
    // titre_ecartes below the default is an empty text, so that one may be left out. A key present
    // with null is refused in both cases, as the default serves only absent keys.
    page.titre = texte(valeur->value("titre", nlohmann::json()));
    page.titre_ecartes = texte(valeur->value("titre_ecartes", nlohmann::json("")));
    const auto entete = valeur->value("entete", nlohmann::json::array());
    if (!entete.is_array()) throw refus();
    for (const auto& l : entete) {
        const auto paire = textes(l);
        // A head line is exactly a label and a value: ["Date"] or a row of three texts is refused,
        // not padded or cut. The check also guards the two index reads below.
        if (paire.size() != 2) throw refus();
        page.entete.emplace_back(paire[0], paire[1]);
    }
    const auto ecartes = valeur->value("ecartes", nlohmann::json::array());
    if (!ecartes.is_array()) throw refus();
    // Unlike the head lines, these rows may have any number of cells.
    for (const auto& l : ecartes) page.ecartes.push_back(textes(l));
    const auto langue = texte(valeur->value("langue", nlohmann::json("fr-FR")));
    // Splits at the first hyphen: "fr-FR" gives langue "fr" and pays "FR". For "fr" alone, find
    // returns npos, so substr keeps the whole text and pays is left empty by the test below.
    page.langue = langue.substr(0, langue.find('-'));
    page.pays = langue.find('-') == std::string::npos ? "" : langue.substr(langue.find('-') + 1);
    return page;
}

}  // namespace

void enregistrer_commandes_inventaire(RegistreCommandes& registre) {
    registre.enregistrer("inventaire_lieu", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto lieu = c.arguments.requis<std::int64_t>("habitationId");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            return objets::inventaire_en_json(objets::inventaire_par_genre(connexion, lieu));
        });
    });

    registre.enregistrer("ressources_site", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto lieu = c.arguments.requis<std::int64_t>("habitationId");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            return calculs::ressources_site_en_json(calculs::ressources_site(connexion, lieu));
        });
    });

    registre.enregistrer("alertes_sites", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // Nothing is captured, because the command takes no arguments and covers all the places.
        return sous_verrou_foyer(c, [](base::Connexion& connexion) {
            return objets::alertes_en_json(objets::alertes_sites(connexion));
        });
    });

    registre.enregistrer("peremptions_lieux", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // The number of days is passed on as received, with no range check here.
        const auto jours = c.arguments.requis<std::int64_t>("jours");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            nlohmann::ordered_json liste = nlohmann::ordered_json::array();
            for (const auto& p : objets::peremptions_objets(connexion, jours)) liste.push_back(objets::peremption_en_json(p));
            return liste;
        });
    });

    // No household data is read: the rows are the interface's.
    registre.enregistrer("exporter_inventaire_assurance", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto nom = c.arguments.requis<std::string>("nom");
        // Rows and page are both validated before the export call, so a bad argument is refused
        // before the engine is asked for a file.
        const auto lignes = lire_lignes(c);
        const auto separateur = c.arguments.requis<std::string>("separateur");
        const auto imprimable = lire_imprimable(c);
        const auto chemins = c.etat<Chemins>("chemins");
        // The engine takes the page as a pointer, null meaning that none was asked for. It points
        // into the local optional, which lives until the call has returned. The reply is the
        // returned path as text.
        return nlohmann::json(objets::exporter_inventaire_assurance(chemins->exports(), nom, lignes, separateur,
                                                                    horloge_systeme(), imprimable ? &*imprimable : nullptr)
                                  .string());
    });
}

}  // namespace tarvik::app
