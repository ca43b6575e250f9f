// The pack download, from the catalogue's record to the installed files.
#include "app/packs/telechargement_pack.h"

#include <iostream>
#include <mutex>
#include <set>
#include <system_error>

#include "app/assistant/arret_serveurs.h"
#include "app/commandes/etats.h"
#include "app/interface/pont.h"
#include "app/mises_a_jour/paquets_installes.h"
#include "app/packs/telechargements.h"
#include "app/packs/vue_catalogue.h"
#include "app/stockage/stockage.h"
#include "moteur/carte/itineraires.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/territoire.h"

namespace tarvik::app {

namespace {

// `en_cours` names the pack from the check until the call ends, whatever the way out.
class TelechargementEnCours {
public:
    // The test and the claim share one lock, so two simultaneous calls cannot both pass. When this
    // throws, the object was never built and its destructor does not run, which leaves the other
    // download's claim in place.
    TelechargementEnCours(EtatPacks& etat, const std::string& id) : etat_(etat) {
        std::lock_guard garde(etat_.verrou);
        if (etat_.en_cours) throw Erreur("Un autre pack est en cours de téléchargement (" + *etat_.en_cours + ").");
        etat_.en_cours = id;
    }
    ~TelechargementEnCours() {
        std::lock_guard garde(etat_.verrou);
        etat_.en_cours.reset();
    }
    // A copy would clear `en_cours` on its own destruction, while the original still stands for a
    // running download.
    TelechargementEnCours(const TelechargementEnCours&) = delete;
    TelechargementEnCours& operator=(const TelechargementEnCours&) = delete;

private:
    EtatPacks& etat_;
};

Octets lire_du_serveur(const AgentHttp& agent, const std::string& adresse_pack, std::string_view nom) {
    return lire_fichier_distant(agent, adresse_pack + "/" + std::string(nom));
}

// The manifest kept from an earlier attempt, when there is one to read.
std::optional<Octets> manifeste_garde(const fs::path& dossier) {
    // An unreadable manifest is treated like an absent one: the caller then has nothing to compare
    // and purges nothing.
    try {
        return lire_fichier_si_present(dossier / nom_manifeste, taille_max_manifeste);
    } catch (const Erreur&) {
        return std::nullopt;
    }
}

// Stores the manifest exactly as received, because the next attempt compares it byte for byte and
// the signature covers those bytes, not the parsed content.
void garder_copies(const fs::path& dossier, const Octets& manifeste, const std::optional<Octets>& signature) {
    std::error_code ec;
    fs::create_directories(dossier, ec);
    if (ec) throw Erreur::systeme("création de " + dossier.string(), ec.value());
    ecrire_fichier_atomique(dossier / nom_manifeste, manifeste, ModeFichier::par_defaut);
    // Without a signature the one kept earlier is removed, so that it does not stay beside a
    // manifest it does not belong to.
    if (signature)
        ecrire_fichier_atomique(dossier / nom_signature, *signature, ModeFichier::par_defaut);
    else
        fs::remove(dossier / nom_signature, ec);
}

// Compares what is still needed, given what the folder already holds, with the free space.
// `interne` only chooses the words of the message.
void verifier_place(const ServicesTelechargement& services, const Pack& pack, const fs::path& dossier,
                    const Manifeste& manifeste, const IndexZst& index, bool interne) {
    const std::uint64_t besoin = place_necessaire(dossier, manifeste.fichiers, index);
    const auto libre = services.place_libre ? services.place_libre(dossier) : octets_libres(dossier);
    // An unknown amount of free space does not block the download, and exactly enough is enough.
    if (!libre || *libre >= besoin) return;
    const std::string ou = interne ? "le disque" : "la carte microSD";
    const std::string complement;  // always empty, kept for the sentence's shape
    throw Erreur("Place insuffisante : « " + pack.nom + " » demande encore " + taille_en_mo(besoin) + ", il reste " +
                 taille_en_mo(*libre) + " sur " + ou + ". Libérez de la place" + complement +
                 ", puis relancez le téléchargement.");
}

}  // namespace

// Reads the territory under the household's lock and releases it on return, so it is not held
// during the network calls that follow. Whatever std::exception the reading throws, the answer
// falls back to "fr", the code that also stands for packs without a territory.
std::string code_territoire_foyer(foyer::EtatFoyer& etat) {
    try {
        std::lock_guard garde(etat.verrou);
        return foyer::code_territoire(foyer::territoire_du_foyer(etat.connexion));
    } catch (const std::exception&) {
        return "fr";
    }
}

ServicesTelechargement services_telechargement(const Etats& etats, std::shared_ptr<PontInterface> pont) {
    ServicesTelechargement s;
    // The two states are looked up now, not when the function is called, and whichever was not
    // found is skipped.
    s.arreter_serveurs = [assistant = etats.chercher<EtatAssistant>(), itineraires = etats.chercher<carte::EtatItineraires>()] {
        if (assistant) arreter_serveur_modele(*assistant);
        if (itineraires) carte::arreter_service_itineraires(*itineraires);
    };
    // The function owns a share of the bridge, so the bridge lives as long as these services do.
    // Without a bridge, events are dropped.
    s.emettre = [pont = std::move(pont)](std::string_view evenement, const nlohmann::ordered_json& charge) {
        if (pont) pont->emettre(evenement, charge);
    };
    return s;
}

// Goes through refusals that need no network, the claim on the single download slot, the checks of
// manifest and signature in memory, the transfer into the downloads folder, and finally the
// installation. An exception before the last step leaves that folder on disk, and the next attempt
// starts from what it holds.
Installation telecharger_pack(EtatPacks& etat, std::string_view id, std::string_view adresse_fournie,
                              std::string_view territoire, const ServicesTelechargement& services) {
    const Pack& pack = trouver_pack(etat.catalogue.packs, id);
    // The refusals down to the server address come before the claim, so they touch neither
    // `en_cours` nor the stop flag.
    if (pack.bientot) throw Erreur("« " + pack.nom + " » n'est pas encore disponible.");
    if (!pack.inclut.empty())
        throw Erreur("« " + pack.nom + " » est une offre groupée : téléchargez un à un les packs qu'elle débloque.");
    if (pack.fonction) throw Erreur("« " + pack.nom + " » n'a rien à télécharger : il débloque une fonction de Tarvik.");
    // A list supplied by the caller replaces the built-in one, here and again for the signature
    // check and the installation.
    const EditeursDeConfiance& editeurs = services.editeurs ? *services.editeurs : editeurs_de_confiance();
    // Nothing this build could install is fetched.
    if (editeurs.empty()) throw sans_editeur_de_confiance();
    const std::string base = url_serveur_packs(etat.catalogue, adresse_fournie, territoire, pack);
    if (base.empty())
        throw Erreur("Aucun serveur de packs n'est encore en service. Un pack copié sur carte microSD ou clé USB "
                     "s'installe depuis Paramètres, Mises à jour.");

    // Must come before the flag is cleared: a second call refused here would otherwise erase a
    // stop request meant for the running download. It is a named object because a temporary would
    // give the claim back at the end of this line.
    const TelechargementEnCours un_seul(etat, pack.id);
    etat.arret.store(false, std::memory_order_release);

    const std::string adresse = adresse_pack(base, pack.id);
    const Chemins stockage = dossier_packs(etat.chemins, pack.gratuit);
    const RacinesPaquet racines{stockage.racine, stockage.donnees};
    const fs::path dossier = dossier_telechargements(etat, pack);

    // The raw bytes are kept beside the parsed manifest: the signature check, the comparison with
    // the earlier manifest and the kept copy all work on them.
    Octets octets_manifeste;
    try {
        octets_manifeste = lire_du_serveur(services.agent, adresse, nom_manifeste);
    } catch (const EchecRequete& e) {
        throw serveur_packs_injoignable(e);
    } catch (const Erreur& e) {
        throw e.avec_contexte("lecture du manifeste du pack");
    }
    std::optional<Octets> signature;
    try {
        signature = lire_du_serveur(services.agent, adresse, nom_signature);
    } catch (const EchecRequete& e) {
        // A server gone since the manifest says nothing of the pack's signature.
        if (e.statut == 0) throw serveur_packs_injoignable(e);
        // Else taken as a pack without a signature, refused below.
    } catch (const Erreur&) {
        // Taken as a pack without a signature, refused below.
    }
    Manifeste manifeste;
    try {
        manifeste = lire_manifeste(octets_manifeste);
    } catch (const Erreur& e) {
        throw e.avec_contexte("manifeste du pack illisible");
    }
    // Checked in memory before the folder changes: a refused manifest
    // neither clears earlier downloads nor becomes the kept one.
    if (!signature) throw Erreur("Le pack publié sur le serveur n'est pas signé : téléchargement refusé.");
    try {
        (void)verifier_octets_signature(*signature, octets_manifeste, editeurs);
    } catch (const Erreur&) {
        throw Erreur("La signature du pack est invalide : il a été modifié ou ne vient pas de l'éditeur.");
    }
    // Refused before a byte is fetched: a server on the way may replay last year's signed pack.
    if (const auto refus = refus_plus_ancien(racines.donnees, manifeste)) throw Erreur(*refus);
    // Two entries for one file would have two workers write it at once.
    std::set<fs::path> destinations;
    // Compares the destinations the paths lead to, not their text, so two spellings resolved to
    // the same destination are caught as well.
    for (const FichierPaquet& f : manifeste.fichiers)
        if (!destinations.insert(politique_chemins_paquet(racines, f.chemin)).second)
            throw Erreur(citer_chemin(f.chemin) + " figure deux fois dans le manifeste.");

    const IndexZst index = lire_index_zst(services.agent, adresse);
    // Must precede garder_copies, which overwrites the earlier manifest that the purge needs. When
    // the bytes are identical nothing is purged and the partial files serve as they are.
    if (const auto garde = manifeste_garde(dossier); garde && *garde != octets_manifeste)
        purger_telechargement(dossier, *garde, manifeste.fichiers, index);
    garder_copies(dossier, octets_manifeste, signature);
    // Comes after garder_copies, which has created the folder whose free space is asked for. The
    // last argument is true when the pack's data folder is the internal one.
    verifier_place(services, pack, dossier, manifeste, index, meme_chemin(stockage.donnees, etat.chemins.donnees));

    // Wraps the optional reporting function for both callbacks below and for the installation;
    // calling an empty std::function would throw.
    const auto emettre = [&services](std::string_view evenement, nlohmann::ordered_json charge) {
        if (!services.emettre) return;
        try {
            services.emettre(evenement, charge);
        } catch (const std::exception&) {
            // A report that cannot be sent costs nothing of the download.
        }
    };
    // Returns the hashes learnt during the transfer, which are handed to installer_paquet below.
    const EmpreintesConnues empreintes = traiter_fichiers_pack(
        etat.arret, services.agent, adresse, dossier, manifeste, index,
        [&](const std::string& fichier, std::uint64_t fait, std::uint64_t total) {
            emettre("progression-pack", {{"pack", pack.id}, {"fichier", fichier}, {"fait", fait}, {"total", total}});
        },
        services.horloge,
        [&](const std::string& fichier, unsigned essai, unsigned sur, std::chrono::seconds attente) {
            // `essai` out of `sur` counts the attempts, and the wait is sent as a plain number of
            // seconds.
            emettre("reprise-pack", {{"pack", pack.id}, {"fichier", fichier}, {"essai", essai}, {"sur", sur},
                                     {"dans_secondes", attente.count()}});
        });

    // Placed after the whole transfer, so the servers keep running while files are fetched, and a
    // failed or cancelled transfer does not stop them.
    if (services.arreter_serveurs) services.arreter_serveurs();
    const Installation installation = installer_paquet(
        racines, dossier,
        [&](const std::string& fichier, std::uint64_t fait, std::uint64_t total) {
            // This second phase reports under another event name and without the pack's id.
            emettre("progression-mise-a-jour", {{"fichier", fichier}, {"fait", fait}, {"total", total}});
        },
        editeurs, ModeInstallation::deplacement, empreintes);
    // The files are in place: a link that cannot be made is put right by
    // the start-up storage check, and must not send the pack again.
    try {
        // Runs after installer_paquet has returned, since the links concern the files it has just
        // put in place.
        lier_fichiers_paquet(etat.chemins.donnees, racines, manifeste.fichiers);
    } catch (const Erreur& e) {
        std::cerr << "pack " << pack.id << " installé, liens à refaire au prochain démarrage : " << e.what() << "\n";
    }
    std::error_code ec;
    // Reached only after a successful installation. A folder that cannot be removed is ignored
    // through `ec`, so the pack is still reported as installed.
    fs::remove_all(dossier, ec);
    return installation;
}

}  // namespace tarvik::app
