#include "app/entretien/entretien.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "app/execution/execution.h"
#include "moteur/bibliotheque/index_passages.h"
#include "moteur/bibliotheque/documents_personnels.h"
#include "moteur/bibliotheque/index_personnel.h"
#include "moteur/bibliotheque/sources.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace fs = std::filesystem;
namespace ch = tarvik::chiffrement;

namespace {

constexpr const char* prefixe_radio = "Fichiers de la radio : ";

void noter_etape(Coffre& coffre, const char* etape) {
    std::lock_guard v(coffre.mutex);
    coffre.migration_etape = etape;
}

// Between two documents or files: a pause asked for stops the pass.
void verifier_suspension(Coffre& coffre) {
    std::lock_guard v(coffre.mutex);
    if (coffre.migration_suspendue) throw Erreur("passe interrompue, reprise au prochain démarrage");
}

// A registry path stays inside the data folder.
fs::path fichier_du_registre(const fs::path& donnees, const std::string& relatif) {
    const fs::path p(relatif);
    const bool remonte = std::any_of(p.begin(), p.end(), [](const fs::path& c) { return c == ".."; });
    if (p.is_absolute() || remonte) throw Erreur("chemin refusé dans le registre : " + relatif);
    return donnees / p;
}

// Copies one document, its passages and their full-text rows from the
// common index (attached as `commun`) into the personal base, in one transaction.
void copier_document(base::Connexion& perso, const std::string& id) {
    base::Transaction transaction(perso);
    auto doc = perso.preparer(
        "INSERT INTO documents (id, titre, editeur, edition, annee, licence, langue, domaine, redistribuable)\n"
        "SELECT id, titre, editeur, edition, annee, licence, langue, domaine, redistribuable "
        "FROM commun.documents WHERE id = ?1");
    doc.lier(1, id).pas();
    if (perso.changements() != 1) throw Erreur("document " + id + " absent de l'index commun");
    perso.preparer(
             "INSERT INTO passages (document_id, page, repere, texte, vecteur) "
             "SELECT ?1, page, repere, texte, vecteur FROM commun.passages WHERE document_id = ?1 ORDER BY id")
        .lier(1, id)
        .pas();
    perso.preparer("INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages WHERE document_id = ?1")
        .lier(1, id)
        .pas();
    transaction.valider();
}

// What an import cut short by a kill left goes, as the next import would
// remove it. An import running now, or on its way, does it itself; one
// that comes meanwhile waits.
void reconcilier_imports(const ContexteEntretien& c) {
    if (!c.import || !fs::exists(bibliotheque::chemin_index_personnel(c.chemins.donnees))) return;
    RangementImport rangement(*c.import);
    if (!rangement) return;
    auto index = bibliotheque::ouvrir_index_personnel(c.chemins.donnees, c.cle);
    const auto sources = bibliotheque::lire_registre_personnel(c.chemins.donnees, &c.cle);
    if (bibliotheque::reconcilier_documents_personnels(c.chemins.donnees, index, sources)) {
        rangement.liberer();
        recharger_assistant_apres_import(*c.import);
    }
}

// The first stage; the number of personal documents the common index held.
std::uint64_t documents_personnels(const ContexteEntretien& c) {
    const fs::path& donnees = c.chemins.donnees;
    std::uint64_t nombre = 0;
    if (index_a_documents_personnels(donnees)) {
        const fs::path chemin_commun = c.chemins.index_bibliotheque();
        auto commun = bibliotheque::ouvrir_index_passages(chemin_commun);
        commun.executer("PRAGMA secure_delete = ON;");
        auto perso = bibliotheque::ouvrir_index_personnel(donnees, c.cle);
        // The plain common index, read from the personal connection.
        perso.preparer("ATTACH DATABASE ?1 AS commun KEY ''").lier(1, chemin_commun.string()).pas();
        std::vector<std::string> ids;
        for (auto q = commun.preparer("SELECT id FROM documents WHERE id LIKE 'perso-%'"); q.pas();)
            ids.push_back(q.texte(0));
        nombre = ids.size();
        for (const std::string& id : ids) {
            verifier_suspension(*c.coffre);
            bool present = false;
            {
                auto existe = perso.preparer("SELECT EXISTS (SELECT 1 FROM main.documents WHERE id = ?1)");
                existe.lier(1, id).pas();
                present = existe.entier(0) != 0;
            }
            if (!present) copier_document(perso, id);
            bibliotheque::supprimer_document_personnel(commun, id);
        }
    }
    std::error_code ec;
    for (fs::directory_iterator it(c.chemins.import_personnel(), ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        if (nom.size() > 11 && nom.starts_with(".extraction-")) effacer_fichier_sur(it->path());
    }
    for (const std::string& relatif : bibliotheque::fichiers_registre_personnel(donnees, c.cle)) {
        if (relatif.empty()) continue;
        verifier_suspension(*c.coffre);
        ch::chiffrer_fichier_en_place(fichier_du_registre(donnees, relatif), c.cle);
    }
    ch::chiffrer_fichier_en_place(bibliotheque::chemin_registre_personnel(donnees), c.cle);
    try {
        reconcilier_imports(c);
    } catch (const std::exception&) {
        // A registry that cannot be read removes nothing; the next import says why.
    }
    if (nombre > 0) {
        // The assistant's library handles are reloaded here once the assistant exists.
        noter_etape(*c.coffre, "Compactage de l'index commun");
        try {
            bibliotheque::effacer_index_personnel(c.chemins.index_bibliotheque());
        } catch (const std::exception&) {
        }
    }
    return nombre;
}

std::uint64_t chiffrer_dossier_suspendable(const fs::path& dossier, const Cle32& cle, Coffre* coffre) {
    std::uint64_t nombre = 0;
    for (const fs::path& f : fichiers_du_dossier(dossier)) {
        if (coffre) verifier_suspension(*coffre);
        if (ch::chiffrer_fichier_en_place(f, cle)) ++nombre;
    }
    return nombre;
}

}  // namespace

std::vector<fs::path> fichiers_du_dossier(const fs::path& dossier) {
    std::vector<fs::path> liste;
    std::error_code ec;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        std::string nom = utf8_avec_remplacement(it->path().filename().string());
        if (nom.starts_with("._") || nom.ends_with(".provisoire")) continue;
        if (nom.ends_with(".chiffrement")) nom.resize(nom.size() - std::string_view(".chiffrement").size());
        liste.push_back(dossier / nom);
    }
    std::sort(liste.begin(), liste.end());
    liste.erase(std::unique(liste.begin(), liste.end()), liste.end());
    return liste;
}

std::uint64_t chiffrer_dossier(const fs::path& dossier, const Cle32& cle) {
    return chiffrer_dossier_suspendable(dossier, cle, nullptr);
}

void migrer_donnees_personnelles(ContexteEntretien c) {
    Coffre& coffre = *c.coffre;
    std::optional<std::string> erreur_documents, erreur_fichiers;
    std::uint64_t nombre = 0;
    try {
        nombre = documents_personnels(c);
    } catch (const std::exception& e) {
        erreur_documents = texte_erreur(e);
    }
    noter_etape(coffre, "Fichiers reçus et enregistrements radio");
    try {
        chiffrer_dossier_suspendable(c.chemins.recus(), c.cle, &coffre);
        chiffrer_dossier_suspendable(c.chemins.enregistrements_radio(), c.cle, &coffre);
    } catch (const std::exception& e) {
        erreur_fichiers = texte_erreur(e);
    }
    {
        std::lock_guard v(coffre.mutex);
        coffre.migration_en_cours = false;
        coffre.migration_etape.reset();
        if (!erreur_documents) coffre.documents_deplaces = nombre;
        std::vector<std::string> messages;
        // The key installation's radio warning, kept by the launcher, comes first.
        if (coffre.avertissement_radio) messages.push_back(*coffre.avertissement_radio);
        if (erreur_documents) messages.push_back("Documents personnels : " + *erreur_documents);
        if (erreur_fichiers) messages.push_back("Fichiers reçus et enregistrements radio : " + *erreur_fichiers);
        if (!messages.empty()) {
            std::string texte = messages.front();
            for (std::size_t i = 1; i < messages.size(); ++i) texte += " ; " + messages[i];
            coffre.avertissement_radio = texte;
        }
    }
    coffre.fin_migration.notify_all();
}

bool lancer_entretien_donnees(const std::shared_ptr<Coffre>& coffre, const Chemins& chemins,
                              std::shared_ptr<EtatImport> import) {
    std::optional<Cle32> cle;
    {
        std::lock_guard v(coffre->mutex);
        if (!coffre->cle || coffre->migration_en_cours || coffre->migration_suspendue) return false;
        cle = *coffre->cle;
        coffre->migration_en_cours = true;
        coffre->migration_etape = "Documents personnels";
        // The last pass's errors go; a warning of the key installation that
        // just ran stays until this pass reports.
        auto& avertissement = coffre->avertissement_radio;
        if (avertissement && !avertissement->starts_with(prefixe_radio)) avertissement.reset();
        for (const char* suite : {" ; Documents personnels : ", " ; Fichiers reçus et enregistrements radio : "})
            if (avertissement)
                if (const auto i = avertissement->find(suite); i != std::string::npos) avertissement->resize(i);
    }
    auto contexte = std::make_shared<ContexteEntretien>(ContexteEntretien{*cle, chemins, coffre, std::move(import)});
    if (lancer_fil("protection des données personnelles",
                   [contexte] { migrer_donnees_personnelles(std::move(*contexte)); }))
        return true;
    {
        std::lock_guard v(coffre->mutex);
        coffre->migration_en_cours = false;
        coffre->migration_etape.reset();
        coffre->avertissement_radio = "Documents personnels : le fil de la passe n'a pas pu démarrer";
    }
    coffre->fin_migration.notify_all();
    return false;
}

bool lancer_entretien_donnees(const Etats& etats) {
    return lancer_entretien_donnees(etats.obtenir<Coffre>("coffre", "entretien"),
                                    *etats.obtenir<Chemins>("chemins", "entretien"), etats.chercher<EtatImport>());
}

PauseEntretien::PauseEntretien(Coffre& coffre) : coffre_(coffre) {
    std::unique_lock v(coffre_.mutex);
    deja_suspendue_ = coffre_.migration_suspendue;
    coffre_.migration_suspendue = true;
    coffre_.fin_migration.wait(v, [&] { return !coffre_.migration_en_cours; });
}

PauseEntretien::~PauseEntretien() {
    std::lock_guard v(coffre_.mutex);
    coffre_.migration_suspendue = deja_suspendue_;
}

void attendre_entretien_donnees(Coffre& coffre) {
    std::unique_lock v(coffre.mutex);
    coffre.fin_migration.wait(v, [&] { return !coffre.migration_en_cours; });
}

void arreter_entretien_donnees(Coffre& coffre) {
    std::unique_lock v(coffre.mutex);
    coffre.migration_suspendue = true;
    coffre.fin_migration.wait(v, [&] { return !coffre.migration_en_cours; });
}

}  // namespace tarvik::app
