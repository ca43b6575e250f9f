// Commands of the household's objects: listing and saving, moves, bagging,
// removal, reserve take-outs and put-backs, the catalogue, per-kind settings,
// per-place targets, photos and access records. They read their arguments
// and hold the household lock; the work is the object engine's
// (moteur/objets). Each write runs in one transaction, so a failure leaves
// nothing half done.
#include <string>

#include "app/commandes/envois.h"
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/base/sqlite.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/enregistrements.h"
#include "moteur/objets/mise_en_sac.h"
#include "moteur/objets/photos_acces.h"
#include "moteur/objets/quantites.h"
#include "moteur/objets/reglages_objets.h"
#include "moteur/objets/reserve.h"
#include "moteur/objets/stockage.h"
#include "moteur/objets/validation.h"

namespace tarvik::app {

namespace {

using Json = nlohmann::ordered_json;

// Registers the commands for objects, split into four groups, after helpers that build the
// catalogue's JSON. Handlers read and convert their arguments, then pass a lambda either to
// sous_verrou_foyer or to ecrire_sous_verrou, which gives it the connection for the engine call.
// Checks that depend on stored rows run inside that lambda, next to the write they protect. The
// catalogue is the exception: it is built without any connection. Since the lambdas capture locals
// by reference, they must finish before the handler does.
Json liste_de_textes(std::string_view separes) {
    Json liste = Json::array();
    // Cuts the text at each bar: "cuisine|cave" gives "cuisine", then "cave". An empty text gives
    // an empty list, two bars in a row give an empty entry between them, and a trailing bar adds
    // nothing, because the loop stops once no text is left.
    while (!separes.empty()) {
        const auto fin = separes.find('|');
        // On the last piece fin is npos, and substr then takes all that remains. The std::string
        // copy frees the list from the viewed text.
        liste.push_back(std::string(separes.substr(0, fin)));
        // The npos case needs its own branch: npos + 1 wraps to 0, so substr would return the same
        // text again and the loop would never end.
        separes = fin == std::string_view::npos ? std::string_view() : separes.substr(fin + 1);
    }
    return liste;
}

template <class T>
Json ou_nul(const std::optional<T>& v) {
    // An empty optional becomes JSON null, so the key stays in the object and the page can tell
    // "no value" from 0. Both branches are spelled as Json because the two sides of ?: need a
    // common type.
    return v ? Json(*v) : Json();
}

// The seventeen keys of one kind as the interface's pickers and forms read it.
Json genre_catalogue_en_json(const objets::EntreeCatalogue& e) {
    // Both pointers are followed without a test, so an entry must have its classe and its fiche
    // set.
    const auto& classe = *e.classe;
    const auto& fiche = *e.fiche;
    Json sortie = Json::object();
    sortie["genre"] = classe.genre;
    sortie["famille"] = classe.famille;
    // Not the local fiche: this is an optional value carried by classe, while weight, energy and
    // volume below come from e.fiche.
    sortie["fiche"] = ou_nul(classe.fiche);
    sortie["pieces"] = liste_de_textes(classe.pieces);
    sortie["perissable"] = classe.perissable;
    sortie["poids_g"] = ou_nul(fiche.poids_g);
    sortie["kcal"] = ou_nul(fiche.kcal);
    sortie["volume_l"] = ou_nul(fiche.volume_l);
    // Writes straight into sortie. ordered_json keeps insertion order, so the place of this call
    // among the assignments decides where its output appears.
    objets::serialiser_utilite(sortie, fiche.utilite.maison, fiche.utilite.a_pied, fiche.utilite.voiture);
    // Created as an array, so a kind without upkeep gives [] and not null; formats below is
    // handled the same way.
    Json gestes = Json::array();
    // Each nested pair starts with a text, which makes nlohmann build an object from the braces
    // and not an array of arrays.
    for (const auto& g : fiche.gestes)
        gestes.push_back({{"geste", objets::texte_du_geste(g.geste)}, {"mois", g.mois}, {"fiche", ou_nul(g.fiche)}});
    // Moved to avoid copying the array; gestes must not be read after this line.
    sortie["entretien"] = std::move(gestes);
    Json formats = Json::array();
    // Here poids_g is written directly, without ou_nul, unlike the kind's own weight above.
    for (const auto& f : fiche.formats)
        formats.push_back({{"cle", f.cle},
                           {"poids_g", f.poids_g},
                           {"kcal", ou_nul(f.kcal)},
                           {"volume_l", ou_nul(f.volume_l)},
                           {"conservation_mois", ou_nul(f.conservation_mois)}});
    sortie["formats"] = std::move(formats);
    sortie["vrac"] = e.vrac;
    sortie["materiel"] = e.materiel;
    sortie["achete"] = e.achete;
    sortie["electrique"] = e.electrique;
    sortie["rallonge"] = e.rallonge;
    sortie["pese"] = e.pese;
    return sortie;
}

void enregistrer_objets_et_mouvements(RegistreCommandes& registre) {
    registre.enregistrer("objets", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // Without a place the empty optional is passed on as it is. Removed objects are left out
        // unless asked for, since retires falls back to false.
        const auto lieu = c.arguments.optionnel<std::int64_t>("habitationId");
        const auto retires = c.arguments.optionnel<bool>("retires").value_or(false);
        const auto limite = c.arguments.optionnel<std::int64_t>("limite");
        // 0 and -1 are refused here, before the lock; an absent limit passes and is handed on as
        // empty.
        if (limite && *limite < 1) throw c.arguments.invalide("limite", "nombre entier positif attendu", "positive whole number expected");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            Json liste = Json::array();
            for (const auto& o : objets::charger_objets(connexion, lieu, retires, limite)) liste.push_back(objets::objet_en_json(o));
            return liste;
        });
    });

    registre.enregistrer("enregistrer_objet", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto objet = lire_enregistrement(c, "objet", [](const nlohmann::json& v) { return objets::objet_depuis_json(v); });
        return ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            // The check needs the connection, so it runs under the lock. From here on propre, the
            // record returned by the check, is used and not the raw objet.
            const auto propre = objets::verifier_objet(connexion, objet);
            // Only a record with an id has a stored row to look at. If that row carries a removal
            // date, the save is refused, so an object cannot be edited while it is removed.
            // Reading and writing within the same lambda keeps another command from removing it in
            // between.
            if (propre.id && objets::lire_objet(connexion, *propre.id).retire_le) throw objets::refus_objet_retire();
            return nlohmann::json(objets::ecrire_objet(connexion, propre));
        });
    });

    registre.enregistrer("deplacer_objet", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        const auto lieu = c.arguments.requis<std::int64_t>("habitationId");
        const auto piece = c.arguments.requis<std::string>("pieceUid");
        // The two coordinates are optional independently of each other; a move may name the room
        // without a position.
        const auto x = c.arguments.optionnel<double>("x");
        const auto y = c.arguments.optionnel<double>("y");
        return ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            objets::poser_objet(connexion, id, lieu, piece, x, y);
            // The row as it now is, for the page to redraw that row alone.
            return nlohmann::json(objets::objet_en_json(objets::lire_objet(connexion, id)));
        });
    });

    registre.enregistrer("ranger_objet_dans_sac", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto objet = c.arguments.requis<std::int64_t>("objetId");
        const auto membre = c.arguments.requis<std::int64_t>("membreId");
        const auto quantite = c.arguments.requis<double>("quantite");
        return ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            // The reply is the engine's return value, not the object's row as in deplacer_objet.
            return nlohmann::json(objets::ranger_objet_dans_sac(connexion, objet, membre, quantite));
        });
    });

    registre.enregistrer("retirer_objet", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        const auto motif = c.arguments.requis<std::string>("motif");
        return ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            // The object is marked, not deleted: the next line can still read its row and return
            // it. remettre_objet is the way back.
            objets::marquer_objet_retire(connexion, id, motif);
            return nlohmann::json(objets::objet_en_json(objets::lire_objet(connexion, id)));
        });
    });

    registre.enregistrer("remettre_objet", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        return ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            // The reply is null here, so the page does not receive the row as it does from
            // retirer_objet.
            objets::remettre_objet_en_place(connexion, id);
            return nlohmann::json(nullptr);
        });
    });
}

void enregistrer_reserve(RegistreCommandes& registre) {
    registre.enregistrer("consommer_objets", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto lieu = c.arguments.requis<std::int64_t>("habitationId");
        const auto genre = c.arguments.requis<std::string>("genre");
        // An absent name becomes an empty text, so the engine cannot tell the two apart.
        const auto nom = c.arguments.optionnel<std::string>("nom").value_or("");
        const auto quantite = c.arguments.requis<double>("quantite");
        return ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            // Answers with the list of what was taken, since one quantity may be drawn from
            // several objects.
            return objets::prelevements_en_json(objets::prelever_objets_lieu(connexion, lieu, genre, nom, quantite));
        });
    });

    registre.enregistrer("consommer_reserve", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // The trailing underscore is needed because case is a C++ keyword. The JSON key stays
        // "case", and the parser given here turns its value into the engine's record.
        const auto case_ = lire_enregistrement(c, "case", [](const nlohmann::json& v) { return objets::case_depuis_json(v); });
        const auto quantite = c.arguments.requis<double>("quantite");
        return ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            return objets::prelevements_en_json(objets::consommer_reserve(connexion, case_, quantite));
        });
    });

    registre.enregistrer("remettre_reserve", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // Takes the same "case" record and quantity as consommer_reserve, read by the same parser,
        // but answers null instead of a list.
        const auto case_ = lire_enregistrement(c, "case", [](const nlohmann::json& v) { return objets::case_depuis_json(v); });
        const auto quantite = c.arguments.requis<double>("quantite");
        return ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            objets::remettre_reserve(connexion, case_, quantite);
            return nlohmann::json(nullptr);
        });
    });
}

void enregistrer_catalogue_reglages_objectifs(RegistreCommandes& registre) {
    // The context is left unnamed because nothing in it is used: entrees_catalogue takes no
    // connection, so this command neither locks nor checks the household.
    registre.enregistrer("catalogue_objets", Mode::synchrone, [](const ContexteCommande&) -> Resultat {
        Json liste = Json::array();
        for (const auto& e : objets::entrees_catalogue()) liste.push_back(genre_catalogue_en_json(e));
        return liste;
    });

    registre.enregistrer("reglages_objets", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return sous_verrou_foyer(c, [](base::Connexion& connexion) {
            Json liste = Json::array();
            for (const auto& r : objets::charger_reglages_objets(connexion)) liste.push_back(objets::reglage_en_json(r));
            return liste;
        });
    });

    registre.enregistrer("regler_objet", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // Conversion happens before the lock, so an unreadable setting does not reach the
        // database. definir_objectif works the same way.
        const auto reglage =
            lire_enregistrement(c, "reglage", [](const nlohmann::json& v) { return objets::reglage_depuis_json(v); });
        return ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            objets::regler_objet(connexion, reglage);
            return nlohmann::json(nullptr);
        });
    });

    registre.enregistrer("objectifs_objets", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // The place is optional; when absent, the empty value is passed on to the engine.
        const auto lieu = c.arguments.optionnel<std::int64_t>("habitationId");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            Json liste = Json::array();
            for (const auto& o : objets::charger_objectifs(connexion, lieu)) liste.push_back(objets::objectif_en_json(o));
            return liste;
        });
    });

    registre.enregistrer("definir_objectif", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto objectif =
            lire_enregistrement(c, "objectif", [](const nlohmann::json& v) { return objets::objectif_depuis_json(v); });
        return ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            objets::definir_objectif(connexion, objectif);
            return nlohmann::json(nullptr);
        });
    });

    registre.enregistrer("objectifs_manquants", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // Takes no argument, so it asks about the whole household and not about one place.
        return sous_verrou_foyer(c, [](base::Connexion& connexion) {
            Json liste = Json::array();
            for (const auto& m : objets::objectifs_manquants(connexion)) liste.push_back(objets::objectif_manquant_en_json(m));
            return liste;
        });
    });
}

// The photo's write keeps the old one until the new one is in; access
// records are rewritten whole. Both run under secure deletion in the engine.
void enregistrer_photos_et_acces(RegistreCommandes& registre) {
    registre.enregistrer("photo_objet", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("objetId");
        // Wrapped as Octets so the image is sent as bytes; the JSON commands of this group return
        // text values.
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) { return Octets(objets::photo_objet(connexion, id)); });
    });

    registre.enregistrer("definir_photo_objet", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // The body is the image, so the object's id comes from the "objet-id" header, while the
        // commands with JSON arguments use "objetId". Both are read before the lock.
        const Octets& image = corps_binaire(c.appel, "La photo doit être envoyée en binaire.");
        const auto id = identifiant_entete(c.appel, "objet-id", "Objet de la photo non précisé.");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            objets::ecrire_photo_objet(connexion, id, image);
            return nlohmann::json(nullptr);
        });
    });

    registre.enregistrer("supprimer_photo_objet", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("objetId");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            objets::supprimer_photo_objet(connexion, id);
            return nlohmann::json(nullptr);
        });
    });

    registre.enregistrer("acces_objet", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("objetId");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            return objets::acces_en_json(objets::lire_acces_objet(connexion, id));
        });
    });

    registre.enregistrer("enregistrer_acces_objet", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // The record carries the object it belongs to, so no separate id is read.
        const auto acces =
            lire_enregistrement(c, "acces", [](const nlohmann::json& v) { return objets::acces_depuis_json(v); });
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            objets::enregistrer_acces_objet(connexion, acces);
            return nlohmann::json(nullptr);
        });
    });
}

}  // namespace

// The single entry point: the four groups above are local to this source, so a group not called
// here would never be registered. No command name is used by two of them.
void enregistrer_commandes_objets(RegistreCommandes& registre) {
    enregistrer_objets_et_mouvements(registre);
    enregistrer_reserve(registre);
    enregistrer_catalogue_reglages_objectifs(registre);
    enregistrer_photos_et_acces(registre);
}

}  // namespace tarvik::app
