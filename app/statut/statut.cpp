// The status command and what it computes. Every missing or damaged piece
// folds into false, null, an empty list or French: the answer only tells
// what is ready.
#include "app/statut/statut.h"

#include "moteur/parole/dictee.h"

#include <sys/stat.h>

#include <system_error>

#include "app/commandes/toutes.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/processus.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/reglages.h"
#include "moteur/zim/zim.h"

namespace tarvik::app {

namespace {

// stat() looks at what a link leads to, so a link whose target has gone counts as absent. Files
// and folders count alike.
bool existe(const fs::path& p) {
    struct stat info {};
    return ::stat(p.c_str(), &info) == 0;  // links followed
}

// Bytes that are not valid UTF-8 are replaced, so the name can go into the JSON answer, whose
// dump() throws on such bytes. The result serves for display and for suffix tests; to reach the
// file again, use the entry's own path, as the two searches below do.
std::string nom_texte(const fs::path& p) { return utf8_avec_remplacement(p.filename().string()); }

// The household's language for the encyclopaedia: English for the United
// States and the United Kingdom, French otherwise or when the read fails.
std::string langue_attendue(foyer::EtatFoyer& foyer) {
    std::optional<std::string> valeur;
    try {
        // The connection is shared, so it is read under the household's lock, which is released at
        // the end of this block, before the text is interpreted.
        std::lock_guard verrou(foyer.verrou);
        valeur = foyer::lire_reglage(foyer.connexion, "territoire");
    } catch (const Erreur&) {
        return "fr";
    }
    // An absent setting gives nullopt, which equals neither territory below and so ends as French.
    const auto territoire = valeur ? foyer::territoire_depuis_texte(*valeur) : std::nullopt;
    if (territoire == foyer::Territoire::etats_unis || territoire == foyer::Territoire::royaume_uni) return "en";
    return "fr";
}

}  // namespace

// A missing or unreadable folder sets `ec` and gives an end iterator instead of throwing, so the
// list is empty. An error halfway through ends the loop and keeps the names found so far.
std::vector<std::string> fonds_de_carte(const fs::path& dossier) {
    std::vector<std::string> noms;
    std::error_code ec;
    fs::directory_iterator it(dossier, ec), fin;
    for (; !ec && it != fin; it.increment(ec)) {
        if (!existe(it->path())) continue;
        std::string nom = nom_texte(it->path());
        // 8 is the length of ".pmtiles". The test is case-sensitive: "ville.pmtiles" is kept,
        // "ville.PMTILES" and "._ville.pmtiles" are not.
        if (nom.size() >= 8 && nom.ends_with(".pmtiles") && !nom.starts_with("._")) noms.push_back(std::move(nom));
    }
    return noms;
}

// Opens the archives one after the other and stops at the first match, so the cost depends on the
// directory order. `langue` must be "en" or "fr", the two values langue_attendue gives: no other
// text can match.
bool wikipedia_presente(const fs::path& dossier, const std::string& langue) {
    std::error_code ec;
    fs::directory_iterator it(dossier, ec), fin;
    for (; !ec && it != fin; it.increment(ec)) {
        const std::string nom = nom_texte(it->path());
        if (nom.size() < 4 || !nom.ends_with(".zim") || nom.starts_with(".")) continue;
        // An archive that does not open is passed over; one whose language
        // cannot be read counts as French.
        std::optional<std::string> valeur;
        try {
            const zim::ArchiveZim archive = zim::ouvrir_zim(it->path());
            try {
                valeur = zim::metadonnee_zim(archive, "Language");
            } catch (const Erreur&) {
            }
        } catch (const Erreur&) {
            continue;
        }
        // Only the first two letters count: "en" and "eng" give "en", while "fra", "deu" or no
        // value at all give "fr".
        const std::string langue_archive = valeur && valeur->starts_with("en") ? "en" : "fr";
        if (langue_archive == langue) return true;
    }
    return false;
}

nlohmann::ordered_json statut_installation(const Chemins& chemins, foyer::EtatFoyer& foyer,
                                           EtatAssistant& assistant, const carte::EtatItineraires& itineraires,
                                           const carte::Relief& relief, const EtatDictee& dictee) {
    using nlohmann::ordered_json;
    // ordered_json keeps the order of insertion, so moving an assignment below changes the order
    // of the keys in the answer.
    ordered_json reponse = ordered_json::object();
    reponse["chemins"] = ordered_json{{"racine", chemins.racine.string()}, {"donnees", chemins.donnees.string()}};

    const std::vector<std::string> fonds = fonds_de_carte(chemins.tuiles());
    // Computed before the assistant's lock is taken, so that this function never holds the
    // household's lock and `serveurs_verrou` together.
    const std::string langue = langue_attendue(foyer);

    ordered_json a = ordered_json::object();
    {
        // The test of `serveurs` and the reads through it happen under one lock, so "actif",
        // "modele" and "palier" describe the same moment.
        std::lock_guard verrou(assistant.serveurs_verrou);
        Palier palier;
        ordered_json modele = nullptr;
        // Running servers are described by what they were started with. Otherwise the answer gives
        // the choice choisir_palier makes now, and "modele" stays null when that choice has no
        // model.
        if (assistant.serveurs) {
            palier = assistant.serveurs->palier;
            modele = assistant.serveurs->modele;
        } else {
            const ChoixPalier choix = choisir_palier(assistant);
            palier = choix.palier;
            if (choix.modele) modele = utf8_avec_remplacement(choix.modele->stem().string());
        }
        a["actif"] = assistant.serveurs.has_value();
        a["modele"] = std::move(modele);
        a["index_present"] = existe(assistant.donnees / "index/pelmun.sqlite");
        a["modele_recherche"] = existe(assistant.donnees / "modeles/bge-m3-Q8_0.gguf");
        a["wikipedia"] = wikipedia_presente(assistant.donnees / "wikipedia", langue);
        a["palier"] = serialiser_palier(palier);
    }
    // This tier depends on the memory size alone, whereas "palier" above follows the running
    // servers when there are some.
    a["palier_auto"] = serialiser_palier(palier_selon_memoire(assistant.memoire_octets));
    a["memoire_octets"] = assistant.memoire_octets ? ordered_json(*assistant.memoire_octets) : ordered_json(nullptr);
    reponse["assistant"] = std::move(a);
    reponse["fonds_de_carte"] = fonds;

    // Routing needs two things: its tiles in the data folder and the service program under the
    // root. Either one alone gives false.
    reponse["itineraires"] = carte::dossier_tuiles_itineraires(itineraires.donnees).has_value() &&
                             chemin_outil(itineraires.racine, "valhalla/bin/valhalla_service").has_value();
    reponse["relief"] = carte::contient_relief_hgt(relief.dossier);
    // Dictation follows the same rule: the program is looked for under the root and the model
    // under the data folder.
    reponse["dictee"] = parole::chercher_whisper(dictee.chemins.racine).has_value() &&
                        parole::choisir_modele_dictee(dictee.chemins.donnees).has_value();
    return reponse;
}

void enregistrer_commandes_statut(RegistreCommandes& registre) {
    registre.enregistrer("statut", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto chemins = c.etat<Chemins>("chemins");
        const auto foyer = c.etat<foyer::EtatFoyer>("foyer");
        const auto assistant = c.etat<EtatAssistant>("assistant");
        const auto itineraires = c.etat<carte::EtatItineraires>("itineraires");
        const auto relief = c.etat<carte::Relief>("relief");
        const auto dictee = c.etat<EtatDictee>("dictee");
        nlohmann::ordered_json reponse =
            statut_installation(*chemins, *foyer, *assistant, *itineraires, *relief, *dictee);
        // A path that is not UTF-8 cannot go out as text: fail here, in
        // words, rather than when the answer is sent.
        try {
            (void)reponse.dump();
        } catch (const nlohmann::json::exception&) {
            // The trial dump() above is made only for this check. Names passed through nom_texte
            // cannot cause the failure, but "racine" and "donnees" enter the answer as raw path
            // text.
            throw message_bilingue(
                "Un nom de fichier ou de dossier des données n'est pas un texte UTF-8 valide : l'état ne peut pas être affiché.",
                "A file or folder name in the data is not valid UTF-8 text: the status cannot be shown.");
        }
        return Resultat(std::move(reponse));
    });
}

}  // namespace tarvik::app
