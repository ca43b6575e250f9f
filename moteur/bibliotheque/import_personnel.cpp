/*
 * Carries one document from card and bytes to a registry row. Text extraction and the embeddings
 * requests finish before the index transaction opens; the encrypted copy is on disk by then, and
 * the registry is written last. Undoing follows the same chain: CopieProvisoire removes the copy
 * unless told to keep it, and a failed registry write deletes the index rows already committed.
 * The embeddings server belongs either to the import or to a ServeurImport, whose state is guarded
 * by its mutex and whose in-use flag keeps the idle check from stopping it during an import.
 */
#include "moteur/bibliotheque/import_personnel.h"

#include <bit>
#include <cstring>
#include <thread>

#include "moteur/assistant/client_llama.h"
#include "moteur/assistant/motifs_partages.h"
#include "moteur/bibliotheque/documents_personnels.h"
#include "moteur/bibliotheque/index_passages.h"
#include "moteur/bibliotheque/index_personnel.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"

namespace tarvik::bibliotheque {

namespace {

// At most `n` Unicode scalar values of valid UTF-8 text.
std::string premiers_caracteres(std::string_view texte, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t vus = 0; i < texte.size() && vus < n; ++vus) {
        // Steps from one lead byte to the next by skipping continuation bytes (10xxxxxx), so a
        // character is never split: with n = 1, "été" gives the two bytes of "é".
        ++i;
        while (i < texte.size() && (static_cast<unsigned char>(texte[i]) & 0xC0) == 0x80) ++i;
    }
    return std::string(texte.substr(0, i));
}

// The blob is the floats' memory as it stands, four bytes each in little-endian order, so 3 values
// make 12 bytes; a platform with another layout fails to build instead of writing blobs that read
// back wrongly.
std::vector<std::uint8_t> octets_du_vecteur(const std::vector<float>& v) {
    static_assert(sizeof(float) == 4 && std::endian::native == std::endian::little);
    std::vector<std::uint8_t> octets(v.size() * 4);
    if (!v.empty()) std::memcpy(octets.data(), v.data(), octets.size());
    return octets;
}

// Removes the stored copy on every failure after it was written.
class CopieProvisoire {
public:
    explicit CopieProvisoire(fs::path chemin) : chemin_(std::move(chemin)) {}
    CopieProvisoire(const CopieProvisoire&) = delete;
    CopieProvisoire& operator=(const CopieProvisoire&) = delete;
    ~CopieProvisoire() {
        if (garder_) return;
        std::error_code ec;
        // The error_code form does not throw when the removal fails, as a destructor must not; a
        // file not yet written is no error either.
        fs::remove(chemin_, ec);
    }
    void garder() { garder_ = true; }

private:
    fs::path chemin_;
    bool garder_ = false;
};

}  // namespace

namespace {

assistant::ServeurLlama lancer_serveur_import(const fs::path& donnees, const OptionsImport& options) {
    const fs::path modele = donnees / "modeles" / "bge-m3-Q8_0.gguf";
    // The household sees what to install, not a file name.
    std::error_code ec;
    if (!fs::exists(modele, ec) && !ec)
        throw Erreur("Pour ajouter un document, installez d'abord le pack « Modèles de l'assistant » depuis la page "
                     "Packs : il apporte le modèle de recherche par le sens.",
                     "To add a document, first install the pack “The assistant's models” from the Packs page: it "
                     "brings the model of search by meaning.");
    return assistant::lancer_llama_server(modele, options.port,
                                          assistant::ModeServeur::Vecteurs, options_serveur_import(),
                                          donnees / "index" / "journaux" / "app-import.log", options.delais);
}

// Gives the shared server back on every way out of an import.
struct UsageServeur {
    // Null when the import runs its own server, and until prendre() has succeeded: there is then
    // nothing to give back.
    ServeurImport* partage;
    ~UsageServeur() {
        if (partage) partage->liberer();
    }
};

}  // namespace

assistant::ServeurLlama& ServeurImport::prendre(const fs::path& donnees, const OptionsImport& options) {
    std::lock_guard verrou(verrou_);
    // A server that died since the last import is dropped first, so that the next test starts a
    // new one. One still alive is returned whatever port or delays `options` now asks for.
    if (serveur_ && !assistant::serveur_en_vie(*serveur_)) serveur_.reset();
    // Started under the lock, so that the idle check never stops it half-started.
    if (!serveur_) serveur_.emplace(lancer_serveur_import(donnees, options));
    // The caller uses the reference after the lock is gone; this flag is what stops
    // arreter_si_repos() from destroying the server under it. Set last, so a launch that throws
    // leaves it false.
    en_usage_ = true;
    return *serveur_;
}

void ServeurImport::liberer() {
    std::lock_guard verrou(verrou_);
    en_usage_ = false;
    dernier_usage_ = std::chrono::steady_clock::now();
}

void ServeurImport::arreter_si_repos(std::chrono::steady_clock::time_point maintenant) {
    // Held only while a server starts: that import checks again once done.
    std::unique_lock verrou(verrou_, std::try_to_lock);
    // With a rest of 2 minutes, a server given back at 10:00:00 survives a check at 10:01:59 and
    // stops at one made at 10:02:00.
    if (verrou.owns_lock() && !en_usage_ && maintenant - dernier_usage_ >= repos_) serveur_.reset();
}

bool ServeurImport::en_marche() {
    std::lock_guard verrou(verrou_);
    return serveur_ && assistant::serveur_en_vie(*serveur_);
}

assistant::OptionsServeur options_serveur_import() {
    assistant::OptionsServeur o;
    // hardware_concurrency() may return 0 when the count is unknown, hence the floor of one
    // thread.
    o.fils_calcul = std::max(1u, std::thread::hardware_concurrency());
    return o;
}

Source importer_document_personnel(const fs::path& donnees, std::mutex& verrou_import, std::string_view texte_fiche,
                                   std::span<const std::uint8_t> contenu, const SuiviImport& suivi,
                                   const OptionsImport& options) {
    // Read before the lock, so a faulty card is reported as such even while another import runs.
    const FicheDocument fiche = lire_fiche_document(texte_fiche);

    // Declared before the server, the index and the provisional copy, so it is released after
    // them: the next import finds the shared server given back and the removal of a failed copy
    // already done.
    std::unique_lock verrou(verrou_import, std::try_to_lock);
    if (!verrou.owns_lock()) throw Erreur("Un document est déjà en cours d'ajout.", "A document is already being added.");
    const Cle32 cle = cle_documents_personnels(donnees);

    auto progression = [&](std::string_view etape, std::uint64_t fait, std::uint64_t total) {
        if (!suivi.progression) return;
        try {
            suivi.progression(etape, fait, total);
        } catch (const std::exception&) {
            // An interface that cannot be told is no reason to stop.
        }
    };
    progression("demarrage", 0, 0);

    // A server of the import's own stops when dropped, on every way out; a
    // shared one is given back and stops once idle.
    std::optional<assistant::ServeurLlama> propre;
    UsageServeur usage{nullptr};
    assistant::ServeurLlama* serveur = nullptr;
    if (options.serveur_partage) {
        serveur = &options.serveur_partage->prendre(donnees, options);
        usage.partage = options.serveur_partage;
    } else {
        serveur = &propre.emplace(lancer_serveur_import(donnees, options));
    }
    auto index = ouvrir_index_personnel(donnees, cle);

    const std::string titre = rogner_blancs(fiche.titre);
    if (titre.empty()) throw Erreur("Le titre du document est obligatoire.", "The document's title is required.");
    const std::string extension = extension_document(fiche.nom_fichier);
    if (extension != "pdf" && extension != "txt" && extension != "md")
        throw Erreur("Format non pris en charge : seuls les fichiers PDF, TXT et MD peuvent être ajoutés.",
                     "Format not supported: only PDF, TXT and MD files can be added.");
    if (contenu.empty()) throw Erreur("Le document est vide.", "The document is empty.");

    auto sources = lire_registre_personnel(donnees, &cle);
    // What an import cut short left goes first: a retry is then no second copy.
    reconcilier_documents_personnels(donnees, index, sources);
    // Picked after the clean-up, against what is left, so the remains of an interrupted import do
    // not push a retry on to a numbered identifier.
    const std::string id = identifiant_document_personnel(index, sources, titre);
    const std::string fichier = "import-personnel/" + id + "." + extension;
    creer_dossiers_prives(donnees / "import-personnel");
    const fs::path copie = donnees / fichier;

    // Stands before the file exists, so a write that fails halfway is cleaned up too.
    CopieProvisoire provisoire(copie);
    const auto passages = indexer_fichier_personnel(id, extension, contenu, options.limites_pdf);
    chiffrement::ecrire_fichier_protege(copie, contenu, &cle);
    if (passages.empty())
        throw Erreur(
            "Aucun texte lisible dans ce document. S'il s'agit d'un PDF scanné, il faut d'abord le passer à la "
            "reconnaissance de caractères (OCR).",
            "No readable text in this document. If it is a scanned PDF, it needs text recognition (OCR) first.");

    Source ligne;
    {
        auto date = index.preparer("SELECT date('now', 'localtime')");
        date.pas();
        ligne.champs = {id,
                        titre,
                        rogner_blancs(fiche.domaine),
                        rogner_blancs(fiche.langue),
                        rogner_blancs(fiche.editeur),
                        rogner_blancs(fiche.edition),
                        "Usage personnel",
                        "Ajouté par l'utilisateur, ne pas redistribuer",
                        "non",
                        "",
                        date.texte(0),
                        fichier,
                        rogner_blancs(fiche.remarques)};
    }

    // Every vector before any write, so that the write is one short transaction.
    constexpr std::size_t lot = 32;
    // Counts the title and the separator too: a 60-character title leaves 2000 - 60 - 3 = 1937 for
    // the passage. Passages are about 1200 bytes, so as a rule only a very long title leads to a
    // cut.
    constexpr std::size_t caracteres_max = 2000;
    std::vector<std::vector<float>> vecteurs;
    vecteurs.reserve(passages.size());
    // An embeddings model may take fewer tokens than 2,000 characters make
    // (512 for the small multilingual one): the server would refuse the text.
    const auto jetons_max = assistant::contexte_par_requete(*serveur);
    // 70 passages go out as 32, 32 and 6, with progress reported after each batch.
    for (std::size_t debut = 0; debut < passages.size(); debut += lot) {
        std::vector<std::string> textes;
        for (std::size_t i = debut; i < std::min(passages.size(), debut + lot); ++i) {
            // The title goes into the vector only: the base and the full-text table receive the
            // passage without it, and uncut.
            std::string t = premiers_caracteres(titre + " \u2014 " + passages[i].texte, caracteres_max);
            textes.push_back(jetons_max ? assistant::couper_au_contexte(*serveur, std::move(t), *jetons_max) : std::move(t));
        }
        auto recus = assistant::vecteurs_textes(*serveur, textes);
        for (auto& v : recus) {
            // A passage without a vector could never be found by meaning.
            if (v.empty()) throw Erreur("le serveur d'embeddings n'a rendu aucun vecteur pour un passage");
            // The write below pairs vecteurs[i] with passages[i], so vectors must be appended in
            // passage order.
            vecteurs.push_back(std::move(v));
        }
        progression("vecteurs", vecteurs.size(), passages.size());
    }

    {
        base::Transaction transaction(index);
        // The form without a transaction of its own, as one is already open here.
        effacer_passages_document(index, id);
        auto document = index.preparer(
            "INSERT INTO documents (id, titre, editeur, edition, annee, licence, langue, domaine, redistribuable) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        document.lier(1, id).lier(2, titre).lier(3, ligne["editeur"]).lier(4, ligne["edition"]);
        if (const auto annee = assistant::regex_annees(ligne["edition"]))
            document.lier(5, std::int64_t{*annee});
        else
            document.lier_nul(5);
        document.lier(6, ligne["licence"]).lier(7, ligne["langue"]).lier(8, ligne["domaine"]).lier(9, "non");
        // Must precede the passages: with foreign_keys on, SQLite refuses a passage whose
        // document_id is not in documents.
        document.pas();
        auto passage = index.preparer(
            "INSERT INTO passages (document_id, page, repere, texte, vecteur) VALUES (?1, ?2, ?3, ?4, ?5)");
        auto plein_texte = index.preparer("INSERT INTO passages_fts (rowid, texte) VALUES (?1, ?2)");
        for (std::size_t i = 0; i < passages.size(); ++i) {
            const auto& p = passages[i];
            passage.reinitialiser();
            passage.lier(1, id);
            if (p.page) passage.lier(2, std::int64_t{*p.page}); else passage.lier_nul(2);
            if (p.repere) passage.lier(3, *p.repere); else passage.lier_nul(3);
            const auto octets = octets_du_vecteur(vecteurs[i]);
            passage.lier(4, p.texte).lier(5, std::span<const std::uint8_t>(octets));
            passage.pas();
            plein_texte.reinitialiser();
            // The full-text rowid must equal passages.id, through which its text is read back. The
            // id is taken straight after the passage's insert, before another insert can replace
            // it.
            plein_texte.lier(1, index.dernier_id()).lier(2, p.texte);
            plein_texte.pas();
        }
        transaction.valider();
    }

    sources.push_back(ligne);
    try {
        // The registry is a file, out of the transaction's reach, and the rows are committed by
        // now. A failure is therefore undone by deleting them, and the copy goes as the exception
        // leaves the function.
        ecrire_registre_personnel(donnees, sources, &cle);
    } catch (const Erreur&) {
        try {
            supprimer_document_personnel(index, id);
        } catch (const std::exception&) {
            // The registry error is the one the user needs to read.
        }
        throw;
    }
    // Copy, rows and registry now agree, so a later failure must no longer remove the file.
    provisoire.garder();

    // An import's own server ends before the library reloads; a shared one stays marked in use
    // until the return.
    propre.reset();
    if (suivi.recharger_bibliotheque) {
        try {
            suivi.recharger_bibliotheque();
        } catch (const Erreur& e) {
            if (suivi.rechargement_echoue) suivi.rechargement_echoue(e);
        } catch (const std::exception& e) {
            if (suivi.rechargement_echoue) suivi.rechargement_echoue(Erreur(e.what()));
        }
    }
    return ligne;
}

}  // namespace tarvik::bibliotheque
