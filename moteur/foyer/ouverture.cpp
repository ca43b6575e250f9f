// The opening chain of the household database, in its fixed order: tables
// are created batch by batch so that each migration finds the tables it
// needs and nothing later, and the version is written last, so a file whose
// preparation failed keeps its old version. What every opening repeats
// reads only the rows that need it: the migrations find old values through
// indexes, and the capture's back-fill runs only when the schema moved
// since the last opening.
#include "moteur/foyer/ouverture.h"

#include <functional>

#include "moteur/foyer/capture.h"
#include "moteur/foyer/schema.h"

namespace tarvik::foyer {

namespace {

// Runs the steps in one transaction, one commit for them all (a fresh file
// took some three hundred disk syncs when each statement was its own),
// kept even when a step fails: the failed step undoes itself, and the
// steps before it stay, as they did one by one, for the next opening to
// resume from.
void en_un_lot(base::Connexion& connexion, const std::function<void()>& etapes) {
    connexion.executer("SAVEPOINT preparation_foyer");
    try {
        etapes();
    } catch (...) {
        try {
            connexion.executer("RELEASE preparation_foyer");
        } catch (const Erreur&) {
            // The failure ended the whole transaction: nothing is left to keep.
        }
        throw;
    }
    connexion.executer("RELEASE preparation_foyer");
}

// Recreated only when their text changed, as the capture's triggers are.
void garder_journal_inalterable(base::Connexion& connexion) {
    const auto existants = triggers_existants(connexion);
    std::string script;
    for (const auto& garde : schema::gardes_journal)
        script += trigger_a_jour(existants, std::string(garde.nom), std::string(garde.creation));
    if (!script.empty()) connexion.executer(script);
}

}  // namespace

void preparer_base_foyer(base::Connexion& connexion, const MigrationsDonnees& donnees) {
    // secure_delete and temp_store are set here because the builds differ.
    // Secure deletion stays on for every statement: a row that later writes
    // moved leaves its old image in a freed page or cell, which only an
    // overwrite at the time of the move clears.
    connexion.executer(
        "PRAGMA journal_mode = DELETE; PRAGMA foreign_keys = ON; PRAGMA secure_delete = ON; "
        "PRAGMA temp_store = MEMORY;");
    if (connexion.version_utilisateur() > version_schema)
        throw message_bilingue(
            "Ces données viennent d'une version plus récente de Tarvik : mettez Tarvik à jour pour les ouvrir.",
            "This data comes from a newer version of Tarvik: update Tarvik to open it.");
    // Read before this opening changes the schema: unchanged since the last
    // opening recorded a whole capture, no row can have escaped it.
    const std::int64_t schema_au_depart = compteur_schema(connexion);

    // Two lots: the plan's rebuild between them switches foreign keys, which
    // no transaction may do.
    en_un_lot(connexion, [&] {
        connexion.executer(schema::lot_personnes);
        connexion.executer(schema::lot_lieux);
        migrer_colonnes_habitations(connexion);
        migrer_colonnes_elements_carte(connexion);
        migrer_colonnes_membres(connexion);
        migrer_colonnes_sac_articles(connexion, donnees);
        migrer_colonne_ajoute_le_stock(connexion);
        connexion.executer(schema::lot_plan_familial);
    });
    reconstruire_plan_rendez_vous(connexion);
    en_un_lot(connexion, [&] {
        connexion.executer(schema::lot_plans_crise);
        connexion.executer(schema::lot_plans_crise_reponses);
        connexion.executer(schema::lot_carnet);
        connexion.executer(schema::lot_notes_fiches);
        connexion.executer(schema::lot_papiers);
        migrer_colonne_type_mime(connexion);
        connexion.executer(schema::lot_notifications);
        connexion.executer(schema::lot_journal);
        garder_journal_inalterable(connexion);
        connexion.executer(schema::lot_objets);
        migrer_colonnes_objets(connexion, donnees);
        migrer_bouteilles_a_l_unite(connexion);
        dater_ajouts_anciens(connexion);
        connexion.executer(schema::lot_stock_armes);
        connexion.executer(schema::lot_objets_acces);
        migrer_colonnes_objets_acces(connexion);
        connexion.executer(schema::lot_entretiens);
        connexion.executer(schema::lot_voitures);
        connexion.executer(schema::lot_cave);
        connexion.executer(schema::lot_migrations_locales);
        installer_suivi_synchro(connexion, capture_complete_depuis(connexion, schema_au_depart)
                                               ? Remplissage::capture_deja_complete
                                               : Remplissage::complet);
        garder_une_habitation_principale(connexion);
        if (connexion.version_utilisateur() != version_schema) connexion.definir_version_utilisateur(version_schema);
        // A schema that moved may take the rows an older one refused.
        if (compteur_schema(connexion) != schema_au_depart) relancer_lignes_rejetees(connexion);
        noter_capture_complete(connexion);
    });
}

base::Connexion ouvrir_base_foyer() {
    auto connexion = base::Connexion::ouvrir(":memory:", base::Connexion::Acces::lecture_ecriture_creation);
    preparer_base_foyer(connexion);
    return connexion;
}

EtatFoyer::EtatFoyer() : connexion(ouvrir_base_foyer()), provisoire(true) {}

EtatFoyer::EtatFoyer(base::Connexion prete) : connexion(std::move(prete)), provisoire(false) {}

// A bare in-memory database until the opening gives the real one: nothing
// can use it, since the lock waits for the opening.
EtatFoyer::EtatFoyer(EnOuverture)
    : connexion(base::Connexion::ouvrir(":memory:", base::Connexion::Acces::lecture_ecriture_creation)),
      provisoire(true) {
    verrou.en_ouverture_ = true;
}

void EtatFoyer::terminer_ouverture(base::Connexion prete, bool est_provisoire) {
    connexion = std::move(prete);
    provisoire = est_provisoire;
    ouverture_finie();
}

void EtatFoyer::terminer_ouverture(Erreur cause) {
    provisoire = true;
    echec = std::move(cause);
    ouverture_finie();
}

void EtatFoyer::ouverture_finie() {
    {
        std::lock_guard e(verrou.etat_);
        verrou.en_ouverture_ = false;
    }
    verrou.fin_.notify_all();
}

void VerrouFoyer::lock() {
    std::chrono::milliseconds limite;
    {
        std::lock_guard e(etat_);
        limite = limite_;
    }
    if (!attendre_ouverture(limite))
        throw Erreur("leur ouverture n'est pas terminée, réessayez.", "they are still being opened, try again.")
            .avec_contexte("Données du foyer indisponibles", "Household data unavailable");
    mutex_.lock();
}

bool VerrouFoyer::try_lock() { return !en_ouverture() && mutex_.try_lock(); }

bool VerrouFoyer::en_ouverture() const {
    std::lock_guard e(etat_);
    return en_ouverture_;
}

bool VerrouFoyer::attendre_ouverture(std::chrono::milliseconds duree) const {
    std::unique_lock e(etat_);
    return fin_.wait_for(e, duree, [this] { return !en_ouverture_; });
}

void VerrouFoyer::limiter_attente(std::chrono::milliseconds limite) {
    std::lock_guard e(etat_);
    limite_ = limite;
}

void EtatFoyer::installer(base::Connexion prete) {
    connexion = std::move(prete);
    provisoire = false;
    echec.reset();
}

void EtatFoyer::installer_provisoire(std::optional<Erreur> cause) {
    connexion = ouvrir_base_foyer();
    provisoire = true;
    echec = std::move(cause);
}

void exiger_base_ecrivable(const EtatFoyer& etat) {
    if (etat.provisoire) throw Erreur("Données personnelles verrouillées : déverrouillez Tarvik.");
}

}  // namespace tarvik::foyer
