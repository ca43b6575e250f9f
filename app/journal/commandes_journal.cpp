// Commands of the household journal: argument reading and the household
// lock, held from the sealing to the last row read; the chain and the
// listing live in moteur/journal.
#include <map>

#include "app/appareils_lies/etat_liaison.h"
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/journal/journal.h"

namespace tarvik::app {

namespace {

journal::FiltreJournal lire_filtre(const Arguments& arguments) {
    const Enregistrement e(arguments, "filtre",
                           {"sujet", "sujet_uid", "habitation_id", "depuis_ms", "jusqu_ms", "avant_le_ms", "avant_id",
                            "limite"});
    journal::FiltreJournal f;
    f.sujet = e.optionnel<std::string>("sujet");
    f.sujet_uid = e.optionnel<std::string>("sujet_uid");
    f.habitation_id = e.optionnel<std::int64_t>("habitation_id");
    f.depuis_ms = e.optionnel<std::int64_t>("depuis_ms");
    f.jusqu_ms = e.optionnel<std::int64_t>("jusqu_ms");
    f.avant_le_ms = e.optionnel<std::int64_t>("avant_le_ms");
    f.avant_id = e.optionnel<std::int64_t>("avant_id");
    f.limite = e.optionnel<std::int64_t>("limite");
    return f;
}

// Each entry's device by its name in the household record (this device's
// own name for the local one), null for a device never met.
nlohmann::ordered_json nommer_appareils(const ContexteCommande& c, nlohmann::ordered_json liste) {
    const auto liaison = c.etats.chercher<EtatLiaison>();
    std::map<std::int64_t, std::string> noms;
    std::optional<std::string> local;
    if (liaison) {
        if (const auto groupe = groupe_courant(*liaison))
            for (const auto& a : groupe->appareils)
                if (!a.nom.empty()) noms[static_cast<std::int64_t>(a.appareil)] = a.nom;
        local = nom_appareil_local(*liaison);
    }
    for (auto& e : liste) {
        const auto n = noms.find(e["appareil"].get<std::int64_t>());
        if (e["local"].get<bool>() && local)
            e["nom_appareil"] = *local;
        else
            e["nom_appareil"] = n == noms.end() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(n->second);
    }
    return liste;
}

}  // namespace

void enregistrer_commandes_journal(RegistreCommandes& registre) {
    registre.enregistrer("journal", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto filtre = lire_filtre(c.arguments);
        return nommer_appareils(c, sous_verrou_foyer(c, [&](base::Connexion& connexion) {
                                    return journal::lister_journal(connexion, filtre);
                                }));
    });

    registre.enregistrer("historique", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto table = c.arguments.requis<std::string>("table");
        const auto id = c.arguments.requis<std::int64_t>("id");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            return journal::historique_journal(connexion, table, id);
        });
    });

    registre.enregistrer("verifier_journal", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        auto v = sous_verrou_foyer(c, [](base::Connexion& connexion) {
            journal::chainer_journal(connexion);
            return journal::verification_en_json(journal::verifier_chaines(connexion));
        });
        v["chaines"] = nommer_appareils(c, std::move(v["chaines"]));
        return v;
    });

    registre.enregistrer("auteur_journal", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return sous_verrou_foyer(c, [](base::Connexion& connexion) {
            const auto auteur = journal::auteur_journal(connexion);
            return auteur ? nlohmann::json(*auteur) : nlohmann::json(nullptr);
        });
    });

    registre.enregistrer("definir_auteur_journal", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto membre = c.arguments.optionnel<std::int64_t>("membreId");
        return ecrire_sous_verrou(c, [&](base::Connexion& connexion) {
            journal::definir_auteur_journal(connexion, membre);
            return nlohmann::json(nullptr);
        });
    });
}

}  // namespace tarvik::app
