// Catalogue sharing's own file, partage-catalogue.json, the view that the
// interface shows, the consent, and the sending passes with their thread.
#include <sys/stat.h>

#include <iostream>
#include <set>

#include "app/partage_catalogue/partage_catalogue.h"

#include "app/execution/execution.h"
#include "app/service_web/service_web.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"

namespace tarvik::app {

namespace {

constexpr std::string_view version_programme = TARVIK_VERSION;
constexpr std::string_view chemin_objets_crees = "/api/objets-crees";
constexpr std::chrono::seconds delai_partage{30};
constexpr std::size_t taille_lot = 200;

Erreur illisible(const std::string& description) {
    return Erreur("Partage du catalogue illisible : " + description + ".");
}

std::optional<bool> accord_depuis(const nlohmann::json& objet) {
    const auto it = objet.find("accord");
    if (it == objet.end() || it->is_null()) return std::nullopt;
    if (!it->is_boolean()) throw illisible("« accord » n'est ni un booléen ni null");
    return it->get<bool>();
}

std::optional<std::int64_t> envoye_le_depuis(const nlohmann::json& objet) {
    const auto it = objet.find("envoye_le");
    if (it == objet.end() || it->is_null()) return std::nullopt;
    const bool trop_grand = it->is_number_unsigned() &&
                            it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX);
    if (!it->is_number_integer() || trop_grand) throw illisible("« envoye_le » n'est ni un entier ni null");
    return it->get<std::int64_t>();
}

PartageCatalogue partage_depuis_texte(std::string_view texte) {
    nlohmann::json objet;
    try {
        objet = lire_json_strict(texte);
    } catch (const std::exception& e) {
        throw illisible(e.what());
    }
    if (!objet.is_object()) throw illisible("le contenu n'est pas un objet JSON");
    PartageCatalogue p;
    p.accord = accord_depuis(objet);
    if (const auto it = objet.find("version"); it != objet.end()) {
        if (!it->is_string()) throw illisible("« version » n'est pas un texte");
        p.version = it->get<std::string>();
    }
    if (const auto it = objet.find("envoyes"); it != objet.end()) {
        if (!it->is_array()) throw illisible("« envoyes » n'est pas une liste");
        for (const auto& cle : *it) {
            if (!cle.is_string()) throw illisible("« envoyes » contient autre chose qu'un texte");
            p.envoyes.push_back(cle.get<std::string>());
        }
    }
    p.envoye_le = envoye_le_depuis(objet);
    return p;
}

ObjetsCrees recenser(const EtatPartageCatalogue& etat) {
    ResultatObjetsCrees r = etat.recenser_objets_crees();
    if (const auto* phrase = std::get_if<std::string>(&r)) throw Erreur(*phrase);
    return std::get<ObjetsCrees>(std::move(r));
}

std::int64_t secondes(const Horloge& horloge) {
    const std::int64_t ms = horloge.maintenant_ms();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// Why a batch did not arrive: the service's reason for a status, the
// client's own description when there was no answer.
std::string raison_de(const IssueEnvoi& issue) {
    if (!issue.raison.empty()) return issue.raison;
    if (!issue.description.empty()) return issue.description;
    return "HTTP " + std::to_string(issue.statut);
}

template <class Json>
Json nul_ou(const std::optional<bool>& v) {
    return v ? Json(*v) : Json(nullptr);
}

template <class Json>
Json nul_ou(const std::optional<std::int64_t>& v) {
    return v ? Json(*v) : Json(nullptr);
}

}  // namespace

std::string_view texte_origine(OrigineObjet origine) {
    switch (origine) {
        case OrigineObjet::libre: return "inventaire";
        case OrigineObjet::sac: return "sac";
        case OrigineObjet::stock: return "stock";
    }
    return "inventaire";
}

nlohmann::ordered_json objet_cree_en_json(const ObjetCree& objet) {
    nlohmann::ordered_json j;
    j["nom"] = objet.nom;
    j["origine"] = texte_origine(objet.origine);
    j["categorie"] = objet.categorie;
    // A stock article never has a guessed kind.
    j["genre_proche"] = objet.genre && objet.origine != OrigineObjet::stock ? nlohmann::ordered_json(*objet.genre)
                                                                            : nlohmann::ordered_json(nullptr);
    return j;
}

std::string cle_objet_cree(const ObjetCree& objet) {
    return std::string(texte_origine(objet.origine)) + ":" + normaliser_nom(objet.nom);
}

std::vector<ObjetCree> objets_crees_a_partager(const std::vector<std::string>& envoyes,
                                               const std::vector<ObjetCree>& objets) {
    const std::set<std::string, std::less<>> recus(envoyes.begin(), envoyes.end());
    std::vector<ObjetCree> restants;
    for (const auto& o : objets)
        if (!recus.contains(cle_objet_cree(o))) restants.push_back(o);
    return restants;
}

PartageCatalogue lire_partage_catalogue(const EtatPartageCatalogue& etat) {
    if (chiffrement::cle_du_chemin(etat.chemin.parent_path()).etat == chiffrement::CleDossier::Etat::Verrouillee)
        throw Erreur(chiffrement::message_verrouille);
    struct stat info {};
    if (::stat(etat.chemin.c_str(), &info) != 0) return {};
    const auto texte = chiffrement::lire_texte_protege(etat.chemin);
    if (!texte) throw Erreur("Partage du catalogue illisible.");
    return partage_depuis_texte(*texte);
}

void ecrire_partage_catalogue(const EtatPartageCatalogue& etat, const PartageCatalogue& partage) {
    nlohmann::ordered_json j;
    j["accord"] = nul_ou<nlohmann::ordered_json>(partage.accord);
    j["version"] = partage.version;
    j["envoyes"] = partage.envoyes;
    j["envoye_le"] = nul_ou<nlohmann::ordered_json>(partage.envoye_le);
    const std::string texte = j.dump();
    chiffrement::ecrire_selon_dossier(
        etat.chemin, std::span(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()));
}

BilanPartageCatalogue etat_du_partage(const EtatPartageCatalogue& etat) {
    const PartageCatalogue partage = lire_partage_catalogue(etat);
    const ObjetsCrees crees = recenser(etat);
    return {partage.accord, objets_crees_a_partager(partage.envoyes, crees.objets), partage.envoyes.size(),
            partage.envoye_le};
}

nlohmann::ordered_json bilan_en_json(const BilanPartageCatalogue& bilan) {
    nlohmann::ordered_json j;
    j["accord"] = nul_ou<nlohmann::ordered_json>(bilan.accord);
    j["a_partager"] = nlohmann::ordered_json::array();
    for (const auto& o : bilan.a_partager) j["a_partager"].push_back(objet_cree_en_json(o));
    j["envoyes"] = bilan.envoyes;
    j["envoye_le"] = nul_ou<nlohmann::ordered_json>(bilan.envoye_le);
    return j;
}

BilanPartageCatalogue choisir_partage(EtatPartageCatalogue& etat, bool accord) {
    {
        std::lock_guard garde(etat.mutex);
        PartageCatalogue partage = lire_partage_catalogue(etat);
        partage.accord = accord;
        ecrire_partage_catalogue(etat, partage);
    }
    return etat_du_partage(etat);
}

void partager_objets_crees(EtatPartageCatalogue& etat, const std::shared_ptr<PontInterface>& pont) {
    bool lot_remis = false;
    try {
        std::lock_guard garde(etat.mutex);
        PartageCatalogue partage = lire_partage_catalogue(etat);
        if (partage.accord != true || partage.version == version_programme) return;
        const ObjetsCrees crees = recenser(etat);
        const std::vector<ObjetCree> a_envoyer = objets_crees_a_partager(partage.envoyes, crees.objets);
        if (!a_envoyer.empty() && !internet_joignable()) return;

        // A pass completes (nothing left, or a refusal for good) or stops on
        // "not now"; either way the file is written once, at its end.
        bool complet = true;
        for (std::size_t debut = 0; debut < a_envoyer.size(); debut += taille_lot) {
            const std::size_t fin = std::min(a_envoyer.size(), debut + taille_lot);
            nlohmann::ordered_json corps;
            corps["version"] = version_programme;
            corps["territoire"] = crees.territoire;
            corps["objets"] = nlohmann::ordered_json::array();
            for (std::size_t i = debut; i < fin; ++i) corps["objets"].push_back(objet_cree_en_json(a_envoyer[i]));
            const IssueEnvoi issue =
                poster_service_web(chemin_objets_crees, corps.dump(), delai_partage, "le serveur a refusé l'envoi");
            if (issue.nature == IssueEnvoi::Nature::remise) {
                for (std::size_t i = debut; i < fin; ++i) partage.envoyes.push_back(cle_objet_cree(a_envoyer[i]));
                partage.envoye_le = secondes(etat.horloge);
                lot_remis = true;
                continue;
            }
            if (issue.nature == IssueEnvoi::Nature::pas_maintenant) {
                // What arrived is kept; the version stays, so a later pass sends the rest.
                std::cerr << "Objets créés pas encore partis : " << raison_de(issue) << '\n';
                complet = false;
            } else {
                // This batch and the next are offered again under another version.
                std::cerr << "Objets créés refusés par le serveur : " << raison_de(issue) << '\n';
            }
            break;
        }
        if (complet) partage.version = version_programme;
        ecrire_partage_catalogue(etat, partage);
    } catch (const std::exception& e) {
        std::cerr << "Partage des objets créés : " << e.what() << '\n';
        return;
    }
    if (lot_remis && pont) pont->emettre("partage-catalogue-maj", nullptr);
}

void boucle_partage_catalogue(std::shared_ptr<EtatPartageCatalogue> etat, std::shared_ptr<PontInterface> pont,
                              std::stop_token arret) {
    // True when the stop was asked.
    const auto attendre = [&](std::chrono::milliseconds duree) {
        if (!etat->delais.attendre) return attendre_ou_arret(arret, duree);
        etat->delais.attendre(duree);
        return arret.stop_requested();
    };
    if (attendre(etat->delais.avant_premier_passage)) return;
    do partager_objets_crees(*etat, pont);
    while (!attendre(etat->delais.entre_passages));
}

}  // namespace tarvik::app
