// The library's reading commands: each opens its own read-only connection
// to the library index (with the personal base when the data folder is
// open) for the length of the call.
#include <iostream>

#include "app/bibliotheque/etat_import.h"
#include "app/chemins/chemins.h"
#include "app/commandes/envois.h"
#include "app/commandes/toutes.h"
#include "app/execution/execution.h"
#include "moteur/bibliotheque/documents_personnels.h"
#include "moteur/bibliotheque/lecture.h"
#include "moteur/bibliotheque/sources.h"

namespace tarvik::app {

void signaler_progression_import(const ContexteCommande& c, std::string_view etape, std::uint64_t fait,
                                 std::uint64_t total) {
    nlohmann::ordered_json charge;
    charge["etape"] = etape;
    charge["fait"] = fait;
    charge["total"] = total;
    try {
        c.emettre("import-progression", charge);
    } catch (const std::exception&) {
        // The import goes on without its progress bar.
    }
}

// An exception from the reload stops here, so it cannot turn a finished import or deletion into a
// failed command. The reload waits for a running answer, so the command may last as long as that
// answer.
void recharger_assistant_apres_import(const EtatImport& import) {
    if (!import.assistant) return;
    try {
        recharger_bibliotheque_assistant(*import.assistant);
    } catch (const std::exception& e) {
        // The document is in: only the loaded assistant keeps its old vectors.
        std::cerr << "Bibliothèque de l'assistant non rechargée : " << e.what() << "\n";
    }
}

// The wait and the count share one hold of `attente`, so no protection pass can start between
// them. Several announcements may coexist: two imports both get through here and compete only
// later, for `verrou_import`.
AnnonceImport::AnnonceImport(EtatImport& import) : import_(import) {
    std::unique_lock verrou(import.attente);
    import.fin_rangement.wait(verrou, [&] { return !import.rangement_en_cours; });
    ++import.imports_annonces;
}

// Nobody needs waking: the waiters watch `rangement_en_cours` only, and the protection pass never
// waits for the count to fall, it gives up at once.
AnnonceImport::~AnnonceImport() {
    std::lock_guard verrou(import_.attente);
    --import_.imports_annonces;
}

RangementImport::RangementImport(EtatImport& import) : import_(import) {
    std::lock_guard verrou(import.attente);
    // The count is tested first, so with one import announced the lock is not even tried. try_lock
    // returns at once, which matters because `attente` is held here and a blocking wait would
    // stall every new announcement. On this early return `tenu_` stays false and the release does
    // nothing.
    if (import.imports_annonces > 0 || !import.verrou_import.try_lock()) return;
    import.rangement_en_cours = true;
    tenu_ = true;
}

// May be called early and again by the destructor: the second call finds `tenu_` false and
// returns. It must run on the thread that built the object, since a std::mutex is unlocked by the
// thread that locked it.
void RangementImport::liberer() {
    if (!tenu_) return;
    tenu_ = false;
    {
        // The flag falls and the import lock opens under one hold of `attente`. An import that
        // sees the flag down therefore finds the lock already released; clearing the flag first,
        // outside this block, could make its try_lock fail against a pass that is ending.
        std::lock_guard verrou(import_.attente);
        import_.rangement_en_cours = false;
        import_.verrou_import.unlock();
    }
    // Notified after `attente` is released, so the woken threads can take it straight away. All
    // are woken because several imports or deletions may be waiting for the same pass.
    import_.fin_rangement.notify_all();
}

// The two commands that change the library work on the shared EtatImport and announce themselves
// before touching it. The reading commands take neither the import lock nor an announcement, so
// they do not wait for an import.
void enregistrer_commandes_bibliotheque(RegistreCommandes& registre) {
    registre.enregistrer("ajouter_document", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto& corps = corps_binaire(c.appel, "Le document doit être envoyé en binaire.");
        const auto envoi = lire_envoi_encadre(corps, "envoi du document incomplet");
        const auto import = c.etat<EtatImport>("import");
        bibliotheque::SuiviImport suivi;
        // These callbacks capture local variables by reference, which holds because the import
        // runs to its end inside this call.
        suivi.progression = [&c](std::string_view etape, std::uint64_t fait, std::uint64_t total) {
            signaler_progression_import(c, etape, fait, total);
        };
        suivi.recharger_bibliotheque = [&import] { recharger_assistant_apres_import(*import); };
        suivi.rechargement_echoue = [](const Erreur& e) {
            std::cerr << "ajout d'un document : rechargement de l'assistant : " << e.what() << "\n";
        };
        // A copy, so that the shared options are not altered by the pointer set next. That pointer
        // owns nothing: `import`, alive until the return, keeps the server in existence.
        auto options = import->options;
        options.serveur_partage = import->serveur.get();
        // Whatever the outcome, the server stops once no document followed
        // this one for its rest time; the check runs on the blocking pool.
        struct Relance {
            const ContexteCommande& c;
            std::shared_ptr<bibliotheque::ServeurImport> serveur;
            // Nothing may leave this destructor: it also runs while a failed import's exception is
            // unwinding, and a second exception would end the program. The delayed task holds its
            // own shared pointer, so the server outlives this call.
            ~Relance() {
                try {
                    c.execution.apres(serveur->repos(), [serveur = serveur, &execution = c.execution] {
                        execution.bloquant([serveur] { serveur->arreter_si_repos(std::chrono::steady_clock::now()); });
                    });
                } catch (const std::exception&) {
                    // Left running, the server still stops with the program.
                }
            }
        } relance{c, import->serveur};
        // Declared after `relance`, hence destroyed before it: the announcement is withdrawn
        // first, then the rest timer is set.
        const AnnonceImport annonce(*import);
        return bibliotheque::serialiser_source(bibliotheque::importer_document_personnel(
            import->donnees, import->verrou_import, envoi.entete, envoi.charge, suivi, options));
    });

    registre.enregistrer("supprimer_document", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::string>("id");
        const auto import = c.etat<EtatImport>("import");
        const AnnonceImport annonce(*import);
        // The reload is handed over as a callback, and its failure is only logged, so the deletion
        // still reports success with a JSON null.
        bibliotheque::supprimer_document_utilisateur(import->donnees, import->verrou_import, id,
                                                     [&import] { recharger_assistant_apres_import(*import); });
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("documents", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto chemins = c.etat<Chemins>("chemins");
        auto connexion = bibliotheque::ouvrir_index_bibliotheque(chemins->donnees);
        return bibliotheque::resumes_documents_json(bibliotheque::resumes_documents(connexion));
    });

    registre.enregistrer("sources", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto chemins = c.etat<Chemins>("chemins");
        // Before any library pack there is no register: no source yet, not a failure.
        std::vector<bibliotheque::Source> sources;
        std::error_code ec;
        // A missing register leaves `ec` clear and is skipped. If its existence cannot be
        // determined, for instance because access is denied, `ec` is set and the read is attempted
        // anyway, so the problem is not mistaken for an empty library.
        if (fs::exists(chemins->registre_sources(), ec) || ec)
            sources = bibliotheque::lire_registre_sources(chemins->registre_sources());
        const auto personnelles = bibliotheque::documents_personnels(chemins->donnees);
        // The personal documents come after the sources of the register, and they are listed even
        // when there is no register.
        sources.insert(sources.end(), personnelles.begin(), personnelles.end());
        auto liste = nlohmann::ordered_json::array();
        for (const auto& s : sources) liste.push_back(bibliotheque::serialiser_source(s));
        return liste;
    });

    registre.enregistrer("documents_personnels", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        // Created as an array so that no personal document gives [] and not null.
        auto liste = nlohmann::ordered_json::array();
        for (const auto& s : bibliotheque::documents_personnels(c.etat<EtatImport>("import")->donnees))
            liste.push_back(bibliotheque::serialiser_source(s));
        return liste;
    });

    registre.enregistrer("rechercher_bibliotheque", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto texte = c.arguments.requis<std::string>("texte");
        const auto document = c.arguments.optionnel<std::string>("document");
        const auto chemins = c.etat<Chemins>("chemins");
        auto connexion = bibliotheque::ouvrir_index_bibliotheque(chemins->donnees);
        return bibliotheque::passages_lus_json(bibliotheque::rechercher_bibliotheque(connexion, texte, document));
    });

    registre.enregistrer("lire_source", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto document = c.arguments.requis<std::string>("document");
        // Page and article are both optional and passed on as received, absent ones included; the
        // command itself does not choose between them.
        const auto page = c.arguments.optionnel<std::int64_t>("page");
        const auto article = c.arguments.optionnel<std::string>("article");
        const auto chemins = c.etat<Chemins>("chemins");
        auto connexion = bibliotheque::ouvrir_index_bibliotheque(chemins->donnees);
        return bibliotheque::passages_lus_json(bibliotheque::lire_source(connexion, document, page, article));
    });

    registre.enregistrer("lire_suite", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto document = c.arguments.requis<std::string>("document");
        const auto passage = c.arguments.requis<std::int64_t>("passage");
        const auto chemins = c.etat<Chemins>("chemins");
        auto connexion = bibliotheque::ouvrir_index_bibliotheque(chemins->donnees);
        return bibliotheque::passages_lus_json(bibliotheque::lire_suite(connexion, document, passage));
    });
}

}  // namespace tarvik::app
