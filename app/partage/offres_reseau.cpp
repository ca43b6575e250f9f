// The offers served to the terminals and the polling of theirs.
#include "app/partage/offres_reseau.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "app/mises_a_jour/paquets_installes.h"
#include "app/stockage/stockage.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/fichiers.h"
#include "radio/reseau/demande_transfert.h"
#include "radio/reseau/noms_fichier.h"

namespace tarvik::app {

namespace {

using radio::reseau::GenreOffre;
using radio::reseau::Offre;

// The modification time of a file in ms since 1970; 0 when it cannot be read.
std::uint64_t modifie_le_ms(const fs::path& chemin) {
    // A missing or unreadable file is not an error here: the offer is still made, with 0 as its
    // date.
    struct stat etat {};
    // A time before 1970 also gives 0, since the cast to unsigned would turn negative seconds into
    // a huge date.
    if (::stat(chemin.c_str(), &etat) != 0 || etat.st_mtim.tv_sec < 0) return 0;
    // Nanoseconds are cut, not rounded: 12 s and 345,999,999 ns give 12,345 ms.
    return static_cast<std::uint64_t>(etat.st_mtim.tv_sec) * 1000 +
           static_cast<std::uint64_t>(etat.st_mtim.tv_nsec) / 1'000'000;
}

// The roots packages are installed into: the data folder, then the card
// chosen for packs when it holds a "donnees" folder.
std::vector<RacinesPaquet> racines_des_packs(const Chemins& chemins) {
    // The data folder comes first, and construire_packs_offerts keeps the first package of an id,
    // so on a duplicate the copy here wins over the card's.
    std::vector<RacinesPaquet> racines{{chemins.racine, chemins.donnees}};
    try {
        const Chemins carte = dossier_packs(chemins, false);
        std::error_code ec;
        // The same folder listed twice would have each package read and checked twice. With an
        // error code, is_directory answers false on a failure instead of throwing.
        if (carte.donnees != chemins.donnees && fs::is_directory(carte.donnees, ec))
            racines.push_back({carte.racine, carte.donnees});
    } catch (const Erreur&) {
        // An absent card offers nothing.
    }
    return racines;
}

// Every file under donnees/ is there at the size the manifest gives.
bool paquet_complet(const Manifeste& manifeste, const RacinesPaquet& racines) {
    for (const FichierPaquet& f : manifeste.fichiers) {
        // Listed files outside donnees/ are not looked at, so their absence does not make the
        // package incomplete.
        if (!f.chemin.starts_with("donnees/")) continue;
        try {
            const fs::path chemin = politique_chemins_paquet(racines, f.chemin);
            struct stat etat {};
            // Sizes are compared, not contents, which keeps the check cheap enough to run over
            // each installed package. stat follows symbolic links, so a link to a regular file of
            // the right size counts as present.
            if (::stat(chemin.c_str(), &etat) != 0 || !S_ISREG(etat.st_mode) ||
                static_cast<std::uint64_t>(etat.st_size) != f.octets)
                return false;
        } catch (const Erreur&) {
            return false;
        }
    }
    return true;
}

// No signer and a check that throws both give false, so one unverifiable package is left out
// without ending the listing of the others.
bool signe(const PaquetInstalle& p, const EditeursDeConfiance& editeurs) {
    try {
        return verifier_signature_paquet(p.dossier, p.octets, editeurs).has_value();
    } catch (const Erreur&) {
        return false;
    }
}

// The first built-in pack whose files (under the data folder) the package
// all lists; a pack without files matches nothing.
const Pack* pack_du_catalogue(const std::vector<Pack>& catalogue, const Manifeste& manifeste) {
    for (const Pack& pack : catalogue) {
        // std::all_of is true on an empty list, so without this skip a pack with no files would
        // match every manifest and give it its id.
        if (pack.temoins.empty() && pack.complements.empty()) continue;
        // The catalogue's paths are relative to the data folder, the manifest's are not: "a/b.bin"
        // in a pack matches "donnees/a/b.bin" in the manifest.
        const auto liste = [&](const std::string& chemin) {
            return std::any_of(manifeste.fichiers.begin(), manifeste.fichiers.end(),
                               [&](const FichierPaquet& f) { return f.chemin == "donnees/" + chemin; });
        };
        if (std::all_of(pack.temoins.begin(), pack.temoins.end(), liste) &&
            std::all_of(pack.complements.begin(), pack.complements.end(), liste))
            return &pack;
    }
    return nullptr;
}

// When the clock has been set back the age is 0, where a plain unsigned subtraction would wrap to
// a huge value: 4,000 against 5,000 gives 0. The entry then looks fresh until the clock has passed
// the saved time again.
std::uint64_t ecart_ms(std::uint64_t maintenant, std::uint64_t avant) { return maintenant > avant ? maintenant - avant : 0; }

}  // namespace

std::string identifiant_offre_pack(const std::vector<Pack>& catalogue, const fs::path& dossier_manifeste,
                                   const Manifeste& manifeste) {
    const Pack* pack = pack_du_catalogue(catalogue, manifeste);
    return pack ? pack->id : "paquet-" + dossier_manifeste.filename().string();
}

std::vector<OffrePack> construire_packs_offerts(const SourcesOffres& sources) {
    std::vector<OffrePack> liste;
    for (const RacinesPaquet& racines : racines_des_packs(sources.chemins)) {
        for (PaquetInstalle& p : lire_paquets_installes(racines.donnees)) {
            // The size check runs first, so a signature is verified only for a package whose files
            // are in place.
            if (!paquet_complet(p.manifeste, racines) || !signe(p, sources.editeurs)) continue;
            OffrePack o;
            const Pack* pack = pack_du_catalogue(sources.catalogue, p.manifeste);
            o.offre.id = identifiant_offre_pack(sources.catalogue, p.dossier, p.manifeste);
            if (std::any_of(liste.begin(), liste.end(), [&](const OffrePack& x) { return x.offre.id == o.offre.id; }))
                continue;
            o.offre.genre = GenreOffre::pack;
            o.offre.nom = pack ? pack->nom : p.manifeste.nom;
            o.offre.version = p.manifeste.version;
            // The total covers all listed files, those outside donnees/ included; recevoir_pack
            // sums the manifest the same way.
            for (const FichierPaquet& f : p.manifeste.fichiers) o.offre.octets += f.octets;
            o.offre.pour = pour_tous;
            o.offre.le_ms = modifie_le_ms(p.dossier / nom_manifeste);
            o.dossier_manifeste = p.dossier;
            o.racines = racines;
            // Moved only now: the id, name, version and byte total above are read from the
            // manifest while p still holds it.
            o.manifeste = std::move(p.manifeste);
            liste.push_back(std::move(o));
        }
    }
    return liste;
}

// Call it without etat.verrou held, as it takes the lock itself, once to look and once to store.
// Two callers that both find the list stale each build one, and the last to finish leaves its own
// in the cache.
std::vector<OffrePack> lister_packs_offerts(EtatPartage& etat, std::uint64_t maintenant_ms) {
    std::shared_ptr<const SourcesOffres> sources;
    {
        std::lock_guard verrou(etat.verrou);
        // A list stored at 100,000 ms is reused up to 159,999 and built again from 160,000.
        if (etat.packs_offerts && ecart_ms(maintenant_ms, etat.packs_offerts_ms) < duree_cache_packs_ms)
            return *etat.packs_offerts;
        // The shared pointer is copied under the lock, so the sources stay alive during the build
        // even if the state is given others.
        sources = etat.sources_offres;
    }
    // Built without the lock: it reads every kept manifest and checks every file.
    auto liste = std::make_shared<const std::vector<OffrePack>>(sources ? construire_packs_offerts(*sources)
                                                                         : std::vector<OffrePack>{});
    std::lock_guard verrou(etat.verrou);
    etat.packs_offerts = liste;
    // The stamp is the caller's time from before the build, so the time spent building counts
    // towards the list's age.
    etat.packs_offerts_ms = maintenant_ms;
    // This second list holds just the offers of the cached one, and both are replaced under the
    // same lock so that a reader holding it sees them agree.
    etat.offres_packs.clear();
    for (const OffrePack& o : *liste) etat.offres_packs.push_back(o.offre);
    return *liste;
}

std::vector<Offre> catalogue_local(EtatPartage& etat, std::uint32_t noeud, std::uint64_t maintenant_ms) {
    std::vector<Offre> offres;
    for (const OffreListee& o : lister_offres_locales(etat.dossier)) {
        if (o.pour != pour_tous && o.pour != noeud) continue;
        offres.push_back({o.id, GenreOffre::fichier, o.nom, "", o.octets, o.sha256, o.pour, o.le_ms});
    }
    for (const OffrePack& p : lister_packs_offerts(etat, maintenant_ms)) offres.push_back(p.offre);
    return offres;
}

radio::reseau::FichierOffert ouvrir_offre(EtatPartage& etat, std::uint32_t noeud, std::string_view offre, std::string_view chemin,
                      std::uint64_t maintenant_ms) {
    // The path alone decides where to look: a pack's id sent without a path is searched among the
    // file offers, and a file offer's id sent with one among the packs.
    if (!chemin.empty()) {
        // This is a copy of the cached list, so p stays valid if another thread replaces the cache
        // meanwhile.
        const auto packs = lister_packs_offerts(etat, maintenant_ms);
        const auto p = std::find_if(packs.begin(), packs.end(), [&](const OffrePack& x) { return x.offre.id == offre; });
        if (p == packs.end()) throw Erreur("Ce pack n'est plus offert.");
        // These two come from the folder of the kept manifest, whereas the listed files come from
        // the roots the package was installed into.
        if (chemin == nom_manifeste || chemin == nom_signature) return p->dossier_manifeste / std::string(chemin);
        const auto& fichiers = p->manifeste.fichiers;
        // Only a path equal to a listed one goes on to the path policy, so a request cannot reach
        // a file the manifest does not name.
        if (std::none_of(fichiers.begin(), fichiers.end(), [&](const FichierPaquet& f) { return f.chemin == chemin; }))
            throw Erreur(citer_chemin(chemin) + " ne fait pas partie du pack.");
        return politique_chemins_paquet(p->racines, chemin);
    }
    // The recipient is checked here as well as in catalogue_local: a node that asks for the id of
    // an offer meant for another gets the same error as for an unknown id.
    for (const OffreListee& o : lister_offres_locales(etat.dossier))
        if (o.id == offre && (o.pour == pour_tous || o.pour == noeud)) {
            if (!o.chiffre) return o.contenu;
            auto cle = chiffrement::cle_du_chemin(o.contenu).cle;
            if (!cle) throw Erreur(chiffrement::message_verrouille);
            return {o.contenu, std::move(cle)};
        }
    throw Erreur("Ce fichier n'est plus partagé.");
}

std::vector<Offre> lire_catalogue_terminal(const TerminalEnPortee& terminal, std::span<const std::uint8_t> cle_groupe,
                                           std::uint32_t noeud_propre) {
    namespace rr = radio::reseau;
    rr::SessionTransfert session = rr::ouvrir_session_transfert(terminal.adresse, cle_groupe, noeud_propre);
    // An address may have passed to another device. Checked before anything is asked, or its
    // offers would be recorded under the wrong node.
    if (session.noeud_serveur != terminal.noeud)
        throw Erreur("un autre terminal répond à l'adresse de " + terminal.adresse.texte());
    rr::ecrire_bloc_chiffre(session.session, rr::encoder_trame_transfert(rr::trame::Catalogue{}));
    Octets clair = rr::lire_bloc_chiffre(session.session);
    rr::TrameTransfert reponse = rr::decoder_trame_transfert(clair);
    if (auto* offres = std::get_if<rr::trame::Offres>(&reponse)) return std::move(offres->offres);
    throw Erreur("réponse inattendue au catalogue : " + rr::forme_debug(reponse));
}

// The terminals are chosen under the lock, asked without it, and each answer is recorded under it
// again as it comes, so a slow terminal does not block the other users of the state. The chosen
// pointers point into `terminaux`, which must stay unchanged during the call.
void interroger_catalogues(EtatPartage& etat, const std::vector<TerminalEnPortee>& terminaux,
                           std::span<const std::uint8_t> cle_groupe, std::uint32_t noeud_propre,
                           std::uint64_t maintenant_ms) {
    std::vector<const TerminalEnPortee*> a_interroger;
    bool change = false;
    {
        std::lock_guard verrou(etat.verrou);
        // Read and cleared in one step, so a refresh requested later during this turn is kept for
        // the next.
        const bool tous = etat.actualiser.exchange(false);
        for (auto it = etat.catalogues.begin(); it != etat.catalogues.end();) {
            const bool present = std::any_of(terminaux.begin(), terminaux.end(),
                                             [&](const TerminalEnPortee& t) { return t.noeud == it->first; });
            if (present) {
                ++it;
            } else {
                // Dropping an entry whose last poll failed takes no offer away, so it is no reason
                // to notify.
                change = change || it->second.offres.has_value();
                it = etat.catalogues.erase(it);
            }
        }
        for (const TerminalEnPortee& t : terminaux) {
            const auto c = etat.catalogues.find(t.noeud);
            // A terminal polled at 20,000 ms is due again from 35,000.
            if (tous || c == etat.catalogues.end() || ecart_ms(maintenant_ms, c->second.le_ms) >= intervalle_catalogues_ms)
                a_interroger.push_back(&t);
        }
    }
    for (const TerminalEnPortee* t : a_interroger) {
        std::optional<std::vector<Offre>> offres;
        try {
            offres = lire_catalogue_terminal(*t, cle_groupe, noeud_propre);
        } catch (const std::exception&) {
            // A failed poll leaves no text: the terminal offers nothing until the next.
        }
        // The settings have their own lock, released before etat.verrou is taken, so the two are
        // not held together here.
        ReglagesPartage reglages;
        if (offres) {
            std::lock_guard verrou_reglages(etat.verrou_reglages);
            reglages = etat.reglages;
        }
        std::lock_guard verrou(etat.verrou);
        CatalogueTerminal& c = etat.catalogues[t->noeud];
        // An empty list differs from no list: a terminal that begins to answer, even with nothing
        // to offer, counts as a change. The comparison must come before the move below.
        if (c.offres != offres) change = true;
        // Stamped after a failure too, so an unreachable terminal is tried again after the
        // interval and not at each turn.
        c.le_ms = maintenant_ms;
        c.offres = std::move(offres);
        // Reads the stored copy, since the local `offres` has just been moved from. The transfers
        // are saved only when one was added.
        if (c.offres && ajouter_transferts_offerts(etat, *t, *c.offres, noeud_propre, reglages, maintenant_ms)) {
            enregistrer_transferts_signale(etat);
            change = true;
        }
    }
    // No lock is held any more, so a notifier that takes etat.verrou does not block on this
    // thread.
    if (change) notifier_partage(etat);
}

}  // namespace tarvik::app
