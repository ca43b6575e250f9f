// Restoring a backup, all or nothing. The archive is read and
// authenticated, its databases are installed and checked and every file is
// written beside its target as "<target>.restauration" before anything live
// changes. Then, with the household connection on its stand-in and the
// protection pass held off, every old target is moved aside as
// "<target>.remplacee" and the prepared files take their places; when a
// move fails or the restored database does not open, the old files go
// back. The old files are erased securely only once the restored ones are
// in use; a marker lets the next start finish or undo a swap a crash cut
// short (echange.h).
#include <sys/stat.h>

#include <set>
#include <system_error>

#include "app/appareils_lies/etat_liaison.h"
#include "app/chemins/chemins.h"
#include "app/coffre/coffre.h"
#include "app/coffre/foyer_coffre.h"
#include "app/commandes/arguments.h"
#include "app/commandes/envois.h"
#include "app/entretien/entretien.h"
#include "app/sauvegarde/archive.h"
#include "app/sauvegarde/echange.h"
#include "app/sauvegarde/sauvegarde.h"
#include "moteur/bibliotheque/index_personnel.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/objets/migrations_objets.h"

namespace tarvik::app {

namespace ch = tarvik::chiffrement;

namespace {

const std::string prefixe_documents = "fichier/import-personnel";

bool existe(const fs::path& p) {
    struct stat info {};
    return ::lstat(p.c_str(), &info) == 0;
}

void effacer_sans_echec(const fs::path& p) {
    try {
        effacer_fichier_sur(p);
    } catch (const std::exception&) {
    }
}

// Before the swap: the prepared files go, nothing live has changed.
void effacer_preparees(const std::vector<Remplacement>& plan) {
    for (const Remplacement& r : plan)
        if (r.preparee) effacer_sans_echec(*r.preparee);
}

// The file name of a personal document entry, or a refusal.
std::string nom_document(const std::string& entree) {
    const std::string reste = entree.substr(prefixe_documents.size());
    const std::string nom = reste.starts_with('/') ? reste.substr(1) : std::string();
    if (nom.empty() || nom.find_first_of("/\\") != std::string::npos || nom.starts_with('.') ||
        nom.starts_with("index.sqlite") || nom_annexe(nom))
        throw Erreur("entrée refusée : " + entree);
    return nom;
}

// The program's own schema for a received database, made afresh in memory.
base::Connexion schema_attendu(bool du_foyer) {
    if (du_foyer) return foyer::ouvrir_base_foyer();
    auto c = base::Connexion::ouvrir(":memory:", base::Connexion::Acces::lecture_ecriture_creation);
    bibliotheque::preparer_index_personnel(c);
    return c;
}

}  // namespace

nlohmann::ordered_json SauvegardeRestauree::en_json() const {
    nlohmann::ordered_json j;
    j["cree_le"] = cree_le;
    j["documents"] = documents ? nlohmann::ordered_json(*documents) : nlohmann::ordered_json(nullptr);
    j["fichiers"] = fichiers;
    return j;
}

void renouveler_numero_appareil(const fs::path& chemin, const Cle32& cle) {
    auto c = ch::ouvrir_base_chiffree(chemin, cle);
    if (ch::compter_lignes(c, "SELECT count(*) FROM sqlite_master WHERE name = 'synchro_horloge'") > 0)
        c.executer("UPDATE synchro_horloge SET appareil = 1 + abs(random() % 9007199254740990)");
}

SauvegardeRestauree restaurer_sauvegarde(const Octets& corps, const Etats& etats, PontInterface* pont) {
    const EnvoiEncadre envoi = lire_envoi_encadre(corps, "envoi incomplet");
    if (envoi.entete.size() > entete_max)
        throw Erreur("en-tête de l'envoi trop long : " + std::to_string(envoi.entete.size()) + " octets");
    const Arguments arguments(Corps::depuis_json(envoi.entete), "restaurer_sauvegarde");
    const std::string phrase = arguments.requis<std::string>("phrase");
    const auto chemins = etats.obtenir<Chemins>("chemins", "restaurer_sauvegarde");
    auto coffre = etats.obtenir<Coffre>("coffre", "restaurer_sauvegarde");
    auto etat_foyer = etats.obtenir<foyer::EtatFoyer>("foyer", "restaurer_sauvegarde");
    const fs::path& donnees = chemins->donnees;
    const Cle32 cle = cle_donnees_ouverte(donnees);
    {
        // A new swap over the side files of an undecided one would lose them.
        std::lock_guard v(coffre->mutex);
        if (coffre->restauration_en_suspens) throw Erreur(*coffre->restauration_en_suspens);
    }

    ContenuSauvegarde contenu = lire_sauvegarde(envoi.charge, phrase);
    const bool documents = contenu.manifeste.documents;
    auto& entrees = contenu.entrees;
    // Every name is judged before anything is written.
    std::vector<std::pair<std::string, const OctetsSecrets*>> a_ecrire;
    if (documents)
        for (auto it = entrees.lower_bound(prefixe_documents); it != entrees.end() && it->first.starts_with(prefixe_documents);
             ++it)
            a_ecrire.emplace_back(nom_document(it->first), &it->second);

    SauvegardeRestauree resultat{contenu.manifeste.cree_le, std::nullopt, 0};
    std::vector<Remplacement> plan;
    try {
        struct CibleBase {
            const char* entree;
            fs::path cible;
        };
        std::vector<CibleBase> bases{{"base/foyer", chemins->base_foyer()}};
        if (documents && entrees.count("base/index-personnel"))
            bases.push_back({"base/index-personnel", bibliotheque::chemin_index_personnel(donnees)});
        for (const CibleBase& b : bases) {
            auto e = entrees.find(b.entree);
            if (e == entrees.end()) throw Erreur(std::string("sauvegarde incomplète : ") + b.entree + " absent");
            const fs::path preparee = ch::chemin_suffixe(b.cible, "restauration");
            plan.push_back({b.cible, preparee, true});
            try {
                creer_dossiers_prives(b.cible.parent_path());
                ch::installer_base_recue(e->second.octets(), contenu.transport, preparee, cle);
                const bool du_foyer = b.cible == chemins->base_foyer();
                if (du_foyer) renouveler_numero_appareil(preparee, cle);
                // Refused here (a newer schema, a failed migration, an object we never create), it
                // never replaces the live one. Old files are judged once migrated.
                auto c = ch::ouvrir_base_chiffree(preparee, cle);
                if (du_foyer) foyer::preparer_base_foyer(c, objets::migrations_des_objets());
                auto attendu = schema_attendu(du_foyer);
                ch::refuser_objets_inconnus(c, attendu);
            } catch (const Erreur& x) {
                throw x.avec_contexte(b.entree);
            }
        }
        contenu.transport = Cle32{};

        for (const std::string& relatif : fichiers_sauvegardes()) {
            const fs::path cible = donnees / relatif;
            auto e = entrees.find("fichier/" + relatif);
            if (e == entrees.end()) {
                if (existe(cible)) plan.push_back({cible, std::nullopt});
                continue;
            }
            const fs::path preparee = ch::chemin_suffixe(cible, "restauration");
            plan.push_back({cible, preparee});
            ch::ecrire_fichier_protege(preparee, e->second.octets(), &cle);
            ++resultat.fichiers;
        }

        if (documents) {
            const fs::path dossier = chemins->import_personnel();
            const fs::path registre = bibliotheque::chemin_registre_personnel(donnees);
            std::set<fs::path> gardes;
            std::uint64_t nombre = 0;
            for (const auto& [nom, octets] : a_ecrire) {
                const fs::path cible = dossier / nom;
                const fs::path preparee = ch::chemin_suffixe(cible, "restauration");
                plan.push_back({cible, preparee});
                ch::ecrire_fichier_protege(preparee, octets->octets(), &cle);
                gardes.insert(cible);
                if (cible != registre) ++nombre;
            }
            for (const fs::path& local : lister_fichiers_personnels(donnees))
                if (!gardes.count(local)) plan.push_back({local, std::nullopt});
            const fs::path index = bibliotheque::chemin_index_personnel(donnees);
            if (!entrees.count("base/index-personnel") && existe(index)) plan.push_back({index, std::nullopt, true});
            resultat.documents = nombre;
        }
    } catch (...) {
        effacer_preparees(plan);
        throw;
    }

    // The household sync stops before the swap: it would carry on with the
    // rows being replaced. A restore that fails starts it again.
    const auto liaison = etats.chercher<EtatLiaison>();
    if (liaison) arreter_liaison_foyer(*liaison);
    struct Reprise {
        std::shared_ptr<EtatLiaison> liaison;
        bool faite = false;
        ~Reprise() {
            if (liaison && !faite) lancer_synchro_foyer(*liaison);
        }
    } reprise{liaison};

    {
        // Nothing live has changed until here.
        PauseEntretien pause(*coffre);
        std::lock_guard verrou_foyer(etat_foyer->verrou);
        const std::optional<std::string> erreur_avant = [&] {
            std::lock_guard v(coffre->mutex);
            return coffre->erreur;
        }();
        auto rouvrir_anciens = [&] {
            FoyerOuvert ouvert = ouvrir_foyer_coffre(*coffre);
            etat_foyer->installer(std::move(ouvert.connexion));
            etat_foyer->provisoire = ouvert.provisoire;
        };
        try {
            etat_foyer->installer_provisoire();
        } catch (...) {
            effacer_preparees(plan);
            throw;
        }
        try {
            echanger(donnees, plan);
        } catch (...) {
            try {
                rouvrir_anciens();
            } catch (const std::exception&) {
            }
            throw;
        }
        FoyerOuvert ouvert = ouvrir_foyer_coffre(*coffre);
        if (ouvert.provisoire) {
            std::string raison;
            {
                std::lock_guard v(coffre->mutex);
                raison = coffre->erreur.value_or("Base du foyer : ouverture impossible");
                coffre->erreur = erreur_avant;
            }
            annuler(donnees, plan);
            try {
                rouvrir_anciens();
            } catch (const std::exception&) {
            }
            throw Erreur(raison);
        }
        etat_foyer->installer(std::move(ouvert.connexion));
        etat_foyer->provisoire = false;
        conclure(donnees, plan);
    }
    reprise.faite = true;
    if (liaison) reprendre_liaison_apres_restauration(*liaison);
    recharger_apres_ouverture(etats, pont);
    return resultat;
}

}  // namespace tarvik::app
