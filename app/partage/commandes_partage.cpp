// The sharing page's commands: what the household's devices exchange over
// the local Wi-Fi, received, offered and offered by others, and the
// settings. They read the shared state, change its records and wake the
// sharing service; the transfers themselves are the service's. Every change
// of the list is saved whole under the state's lock, and the notifier runs
// once that lock is released.
#include <algorithm>
#include <chrono>
#include <system_error>

#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "app/mises_a_jour/paquets_installes.h"
#include "app/packs/etat_packs.h"
#include "app/packs/vue_catalogue.h"
#include "app/partage/etat_partage.h"
#include "app/partage/offres_reseau.h"
#include "app/partage/reception_pack.h"
#include "app/poste_radio/etat_radio.h"
#include "app/stockage/stockage.h"
#include "moteur/carte/gpx_lecture.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/horloge.h"
#include "moteur/foyer/elements_carte.h"
#include "radio/poste/json_poste.h"

namespace tarvik::app {

namespace {

using nlohmann::ordered_json;
using radio::Transfert;

std::shared_ptr<EtatPartage> partage_de(const ContexteCommande& c) { return c.etat<EtatPartage>("partage"); }

// A clock set before 1970 gives 0. A negative value cast to unsigned would become a huge date and
// put the record at the top of every newest-first list.
std::uint64_t maintenant_ms() {
    const auto ms = horloge_systeme().maintenant_ms();
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

// Saves the list; on failure the list goes back to `avant` and the failure
// is thrown, so a failed command leaves the state as it was. The caller
// holds the lock.
void enregistrer_ou_revenir(EtatPartage& etat, std::vector<Transfert> avant) {
    // `avant` must be a copy taken before the first change to the list. Putting it back replaces
    // the vector's contents, so pointers into the list must not be used once this has thrown.
    try {
        enregistrer_transferts(etat.dossier, etat.transferts);
    } catch (...) {
        etat.transferts = std::move(avant);
        throw;
    }
}

// Sets the starting point of the rate measure to now and to the bytes already held. A transfer
// resumed with 40 MB done starts from 40 MB, so those bytes need not count as received since the
// restart. The steady clock ignores changes of the system time.
void relancer_mesure(EtatPartage& etat, const Transfert& t) {
    etat.mesures[t.id] = DepartDebit{std::chrono::steady_clock::now(), t.fait};
}

// The pack storage folder for pack `id`: the one chosen for its catalogue
// entry, or the default one for a pack the catalogue does not know; nothing
// when it cannot be found (a chosen card that is absent).
std::optional<fs::path> dossier_pack_offre(const EtatPacks& packs, std::string_view id) {
    // An unknown pack gives a null pointer, and the second argument is then false, the same as for
    // a catalogue pack that is not `gratuit`.
    const Pack* pack = chercher_pack(packs.catalogue.packs, id);
    try {
        return dossier_packs(packs.chemins, pack && pack->gratuit).donnees;
    } catch (const Erreur&) {
        // Only `Erreur` becomes "no folder"; any other exception still reaches the caller.
        return std::nullopt;
    }
}

// An installed package answers to its manifest's name and to the id it
// would be offered under, which is how another device names it.
struct ManifesteInstalle {
    std::string nom;
    std::string id;
    std::string version;
};
// Reads the installed packages once, so that `packs_reseau` can compare every offer with the same
// list instead of going back to the disk for each one.
std::vector<ManifesteInstalle> manifestes_installes(const fs::path& donnees, const std::vector<Pack>& catalogue) {
    std::vector<ManifesteInstalle> liste;
    for (const PaquetInstalle& p : lire_paquets_installes(donnees))
        liste.push_back({p.manifeste.nom, identifiant_offre_pack(catalogue, p.dossier, p.manifeste), p.manifeste.version});
    return liste;
}

// Builds one row of `envois`, in the same shape for a file offer and a pack offer; `genre` tells
// them apart. The keys keep the order in which they are set here.
ordered_json envoi_en_json(const std::string& id, const char* genre, const std::string& nom, std::uint64_t octets,
                           std::uint32_t pour, std::uint64_t le_ms, const std::vector<RemiseOffre>& remises) {
    ordered_json j;
    j["id"] = id;
    j["genre"] = genre;
    j["nom"] = nom;
    j["octets"] = octets;
    j["pour"] = pour;
    j["le_ms"] = le_ms;
    // Created as an array so that an offer nobody has fetched yet gives an empty list and not
    // null.
    ordered_json liste = ordered_json::array();
    for (const RemiseOffre& r : remises) {
        ordered_json e;
        e["noeud"] = r.noeud;
        e["indicatif"] = r.indicatif;
        e["fait"] = r.fait;
        e["le_ms"] = r.le_ms;
        liste.push_back(std::move(e));
    }
    j["remises"] = std::move(liste);
    return j;
}

// The regular files of the exports folder not named with a leading dot,
// newest first, ties in folder order.
ordered_json exports_en_json(const fs::path& dossier) {
    // The date is kept as a number beside the name, so the sort does not have to ask the disk
    // again.
    struct Export {
        std::string nom;
        std::uint64_t octets;
        std::uint64_t modifie_le_ms;
    };
    std::vector<Export> liste;
    std::error_code ec;
    // With an error code the constructor does not throw: a missing or unreadable folder gives the
    // end iterator and sets `ec`, which ends in an empty array below.
    fs::directory_iterator it(dossier, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Separate from `ec`, which controls the loop: a file that vanishes or cannot be read
        // during the listing is skipped alone, and the others are still listed.
        std::error_code e;
        const std::string nom = it->path().filename().string();
        // The status is that of the entry itself, without following links, so a symbolic link to a
        // regular file is left out.
        if (nom.empty() || nom.front() == '.' || !fs::is_regular_file(it->symlink_status(e))) continue;
        const auto octets = it->file_size(e);
        if (e) continue;
        const auto modifie = it->last_write_time(e);
        if (e) continue;
        // The file clock's epoch depends on the platform, so the time is converted to the system
        // clock before it is counted in milliseconds since 1970.
        const auto depuis_1970 = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::file_clock::to_sys(modifie).time_since_epoch());
        // A file dated before 1970 is left out, since its negative count would turn into a huge
        // unsigned date and sort first.
        if (depuis_1970.count() < 0) continue;
        liste.push_back({nom, octets, static_cast<std::uint64_t>(depuis_1970.count())});
    }
    // An error in the middle of the listing drops what was gathered so far: the answer is a
    // complete list or an empty one.
    if (ec) return ordered_json::array();
    std::stable_sort(liste.begin(), liste.end(),
                     [](const Export& a, const Export& b) { return a.modifie_le_ms > b.modifie_le_ms; });
    ordered_json j = ordered_json::array();
    for (const Export& x : liste)
        j.push_back(ordered_json{{"nom", x.nom}, {"octets", x.octets}, {"modifie_le_ms", x.modifie_le_ms}});
    return j;
}

// Null stands for both unknown cases, no folder and a free space that cannot be measured, so it
// must not be read as zero bytes free.
ordered_json libre_en_json(const std::optional<fs::path>& dossier) {
    if (!dossier) return nullptr;
    const auto libre = octets_libres(*dossier);
    return libre ? ordered_json(*libre) : ordered_json(nullptr);
}

// The radio call sign of a node, looked up in the station's contacts.
std::function<std::optional<std::string>(std::uint32_t)> nommeur(const ContexteCommande& c) {
    // The radio state is optional here: without it the function returned is empty, and has to be
    // tested before it is called.
    const auto radio = c.etats.chercher<EtatRadio>();
    if (!radio) return {};
    return [radio](std::uint32_t noeud) -> std::optional<std::string> {
        // `vue_partage` hands this function to `remises_offre` while holding the sharing lock, so
        // the radio lock can be taken inside it. Code that holds the radio lock must not then wait
        // for the sharing lock, or the two could block each other.
        std::lock_guard verrou(radio->verrou);
        const auto it = radio->statut.contacts.find(noeud);
        if (it == radio->statut.contacts.end()) return std::nullopt;
        return it->second.indicatif;
    };
}

// Builds the whole page in one answer. Folder listings come first, then everything that belongs to
// the shared state is read under a single hold of its lock, so receptions, pack offers and
// deliveries agree with each other.
ordered_json vue_partage(const ContexteCommande& c) {
    const auto etat = partage_de(c);
    // Files first, read before the lock is taken.
    const auto fichiers = lister_offres_locales(etat->dossier);
    ordered_json exports = exports_en_json(etat->dossier_exports);
    const auto nommer = nommeur(c);

    ordered_json vue;
    std::lock_guard verrou(etat->verrou);
    vue["en_service"] = etat->en_service;
    // The transfer port is the one just above the link's: a link on 5000 gives 5001. Until the
    // link has a port, the default is shown.
    vue["port"] = etat->port_liaison ? static_cast<std::uint16_t>(*etat->port_liaison + 1) : port_transferts_defaut;
    vue["erreur"] = etat->erreur ? ordered_json(*etat->erreur) : ordered_json(nullptr);
    {
        // The settings have a lock of their own, taken here inside the state's lock. Code needing
        // both must keep this order; `regler_partage` takes only the inner one.
        std::lock_guard verrou_reglages(etat->verrou_reglages);
        vue["reglages"] = reglages_en_json(etat->reglages);
    }
    // These point into the shared list and are valid only because the lock is held until the
    // function returns. Sorting pointers also leaves the order of the saved list untouched.
    std::vector<const Transfert*> visibles;
    for (const Transfert& t : etat->transferts)
        if (!t.masque) visibles.push_back(&t);
    std::stable_sort(visibles.begin(), visibles.end(),
                     [](const Transfert* a, const Transfert* b) { return a->le_ms > b->le_ms; });
    ordered_json receptions = ordered_json::array();
    for (const Transfert* t : visibles) receptions.push_back(radio::transfert_en_json(*t));
    vue["receptions"] = std::move(receptions);
    // File offers come first, then pack offers, each group in the order of its source; they are
    // not merged by date.
    ordered_json envois = ordered_json::array();
    for (const OffreListee& o : fichiers)
        envois.push_back(envoi_en_json(o.id, "fichier", o.nom, o.octets, o.pour, o.le_ms, remises_offre(*etat, o.id, nommer)));
    for (const radio::reseau::Offre& o : etat->offres_packs)
        envois.push_back(envoi_en_json(o.id, "pack", o.nom, o.octets, o.pour, o.le_ms, remises_offre(*etat, o.id, nommer)));
    vue["envois"] = std::move(envois);
    vue["exports"] = std::move(exports);
    vue["dossier_recus"] = etat->dossier_recus.string();
    vue["libre"] = libre_en_json(etat->dossier_recus);
    return vue;
}

// Works in two stages: under the lock it copies each pack offer with its source and its transfer,
// then, with the lock released, it completes each copy with what the disk and the catalogue say. A
// pack offered by two devices gives two rows.
ordered_json packs_reseau(const ContexteCommande& c) {
    const auto etat = partage_de(c);
    const auto packs = c.etat<EtatPacks>("packs");
    // Holds full copies and no pointers, because the catalogues and the transfers may change as
    // soon as the lock is released.
    struct Vu {
        std::uint32_t source;
        std::string indicatif;
        radio::reseau::Offre offre;
        std::optional<Transfert> transfert;
    };
    std::vector<Vu> vus;
    {
        std::lock_guard verrou(etat->verrou);
        for (const auto& [source, catalogue] : etat->catalogues) {
            // A device can be known without a list of offers; it then adds no row.
            if (!catalogue.offres) continue;
            const auto terminal = etat->terminaux.find(source);
            for (const radio::reseau::Offre& o : *catalogue.offres) {
                if (o.genre != radio::reseau::GenreOffre::pack) continue;
                // A source with no known terminal is still listed, with an empty call sign.
                Vu v{source, terminal == etat->terminaux.end() ? std::string() : terminal->second, o, std::nullopt};
                // The transfer's id is made from the source and the offer, so each row shows the
                // transfer from its own device, not one of the same pack from another.
                if (const Transfert* t = chercher_transfert(*etat, identifiant_transfert_pack(source, o.id))) v.transfert = *t;
                vus.push_back(std::move(v));
            }
        }
    }
    // The disk is read once the lock is released.
    const LieuxDonnees lieux(packs->chemins.donnees);
    const auto installes = manifestes_installes(packs->chemins.donnees, packs->catalogue.packs);
    ordered_json liste = ordered_json::array();
    for (const Vu& v : vus) {
        const Pack* pack = chercher_pack(packs->catalogue.packs, v.offre.id);
        // Either name is enough, as the offering device may use the manifest's name or the id the
        // package would be offered under.
        const auto manifeste =
            std::find_if(installes.begin(), installes.end(),
                         [&](const ManifesteInstalle& m) { return m.nom == v.offre.id || m.id == v.offre.id; });
        ordered_json j;
        j["source"] = v.source;
        j["indicatif"] = v.indicatif;
        j["id"] = v.offre.id;
        j["nom"] = v.offre.nom;
        j["version"] = v.offre.version;
        j["octets"] = v.offre.octets;
        j["connu"] = pack != nullptr;
        // Two proofs are accepted: a matching manifest, or the catalogue's own check of the data
        // folders. A pack found only by the second is shown as installed with a null version,
        // since the version comes from the manifest.
        j["installe"] = manifeste != installes.end() || (pack && pack_installe(packs->catalogue, lieux, *pack));
        j["version_installee"] = manifeste != installes.end() ? ordered_json(manifeste->version) : ordered_json(nullptr);
        j["libre"] = libre_en_json(dossier_pack_offre(*packs, v.offre.id));
        j["transfert"] = v.transfert ? radio::transfert_en_json(*v.transfert) : ordered_json(nullptr);
        liste.push_back(std::move(j));
    }
    return liste;
}

}  // namespace

void enregistrer_commandes_partage(RegistreCommandes& registre) {
    registre.enregistrer("etat_partage", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return vue_partage(c);
    });

    registre.enregistrer("packs_reseau", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return packs_reseau(c);
    });

    registre.enregistrer("actualiser_partage", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto etat = partage_de(c);
        std::lock_guard verrou(etat->verrou);
        // Only raises a flag: the command answers at once, before any refresh has taken place.
        etat->actualiser = true;
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("retirer_envoi", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::string>("id");
        const auto etat = partage_de(c);
        const auto nom = radio::reseau::nom_de_fichier_sur(id);
        // An offer's folder is named by its id: an id that cleaning changes names none.
        if (nom != id) throw Erreur("Partage inconnu.");
        const fs::path envois = etat->dossier / "envois";
        std::error_code ec;
        // Both the folder and its `offre.json` must exist, and links are not followed. The error
        // code is not read because a failed status is neither a directory nor a regular file,
        // which leads to the same refusal.
        if (!fs::is_directory(fs::symlink_status(envois / nom, ec)) ||
            !fs::is_regular_file(fs::symlink_status(envois / nom / "offre.json", ec)))
            throw Erreur("Partage inconnu.");
        // Bytes kept encrypted go with their folder; plain ones (a folder
        // without a key) are overwritten before they go.
        if (!chiffrement::fichier_est_chiffre(envois / nom / "contenu")) effacer_fichier_sur(envois / nom / "contenu");
        supprimer_dossier_partiel(envois, nom);
        // No state lock is needed above: file offers are listed from the sharing folder each time
        // the page is built, so removing the folder is enough.
        notifier_partage(*etat);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("recevoir_transfert", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::string>("id");
        const auto etat = partage_de(c);
        {
            std::lock_guard verrou(etat->verrou);
            Transfert* t = chercher_transfert(*etat, id);
            if (!t) throw Erreur("Transfert inconnu.");
            // Asking again for a transfer that is running or finished succeeds and changes
            // nothing, so a repeated click is harmless.
            if (t->etat == "en-cours" || t->etat == "termine") return nlohmann::json(nullptr);
            // Copied before the first change, since this is what a failed save puts back.
            auto avant = etat->transferts;
            // Any other state, such as `propose`, `refuse` or `interrompu`, goes back to the
            // queue. The old error is cleared and a hidden record becomes visible again; `fait` is
            // kept.
            t->etat = "en-attente";
            t->erreur.reset();
            t->masque = false;
            enregistrer_ou_revenir(*etat, std::move(avant));
            // Comes after the save, so a failed save leaves the rate measure as it was.
            relancer_mesure(*etat, *chercher_transfert(*etat, id));
        }
        notifier_partage(*etat);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("recevoir_pack_reseau", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto source = c.arguments.requis<std::uint32_t>("source");
        const auto offre = c.arguments.requis<std::string>("id");
        const auto etat = partage_de(c);
        const std::string id = identifiant_transfert_pack(source, offre);
        {
            std::lock_guard verrou(etat->verrou);
            // Taken before either branch, so it undoes a changed record as well as an added one.
            auto avant = etat->transferts;
            if (Transfert* t = chercher_transfert(*etat, id)) {
                // A running transfer is left alone. Unlike in `recevoir_transfert`, a finished one
                // is queued again, which lets a pack be fetched a second time, and its new date
                // moves it to the top of the list.
                if (t->etat != "en-cours") {
                    t->etat = "en-attente";
                    t->erreur.reset();
                    t->masque = false;
                    t->le_ms = maintenant_ms();
                    relancer_mesure(*etat, *t);
                }
            } else {
                // Only a first request needs the offer to be present in the source's catalogue; a
                // pack that already has a record is queued again without this lookup.
                const auto catalogue = etat->catalogues.find(source);
                const radio::reseau::Offre* o = nullptr;
                if (catalogue != etat->catalogues.end() && catalogue->second.offres)
                    for (const radio::reseau::Offre& x : *catalogue->second.offres)
                        if (x.genre == radio::reseau::GenreOffre::pack && x.id == offre) {
                            o = &x;
                            break;
                        }
                // Thrown before the list is touched, so there is nothing to put back.
                if (!o) throw Erreur("Ce pack n'est plus offert sur le Wi-Fi local.");
                const auto terminal = etat->terminaux.find(source);
                // The record takes its own copy of the offer's name, version, size and hash,
                // because `o` points into a catalogue that may be replaced once the lock is
                // released.
                Transfert n;
                n.id = id;
                n.source = source;
                n.indicatif = terminal == etat->terminaux.end() ? std::string() : terminal->second;
                n.genre = "pack";
                n.offre = o->id;
                n.nom = o->nom;
                n.version = o->version;
                n.octets = o->octets;
                n.sha256 = o->sha256;
                n.pour = o->pour;
                // The user has just asked for this pack, so it goes straight to the queue without
                // passing through `propose`.
                n.etat = "en-attente";
                n.le_ms = maintenant_ms();
                etat->transferts.push_back(std::move(n));
                // `n` has been moved from, and the insertion may have moved the whole vector, so
                // the new record is reached through the list itself.
                relancer_mesure(*etat, etat->transferts.back());
            }
            enregistrer_ou_revenir(*etat, std::move(avant));
        }
        notifier_partage(*etat);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("interrompre_transfert", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::string>("id");
        const auto etat = partage_de(c);
        {
            std::lock_guard verrou(etat->verrou);
            // For the running transfer the record is not changed here: only the stop flag is
            // raised, and the answer may come before the transfer has really stopped.
            if (etat->transfert_en_cours == id) {
                // The service stops it and records what it became.
                etat->arret_transfert->store(true);
                return nlohmann::json(nullptr);
            }
            Transfert* t = chercher_transfert(*etat, id);
            if (!t) throw Erreur("Transfert inconnu.");
            // A transfer still proposed is refused and a queued one is interrupted. In any other
            // state, for example `termine`, there is nothing to stop and the command succeeds
            // without saving.
            const char* nouvel = t->etat == "propose" ? "refuse" : t->etat == "en-attente" ? "interrompu" : nullptr;
            if (!nouvel) return nlohmann::json(nullptr);
            auto avant = etat->transferts;
            t->etat = nouvel;
            enregistrer_ou_revenir(*etat, std::move(avant));
        }
        notifier_partage(*etat);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("abandonner_transfert", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::string>("id");
        const auto etat = partage_de(c);
        // The place to delete is worked out under the lock, while the record can be read, but the
        // deletion waits until the lock is released.
        std::optional<std::pair<fs::path, std::string>> partiel;
        {
            std::lock_guard verrou(etat->verrou);
            // The running transfer must be stopped first, as its partial folder is deleted below.
            if (etat->transfert_en_cours == id) throw Erreur("Interrompez d'abord le transfert.");
            Transfert* t = chercher_transfert(*etat, id);
            if (!t) throw Erreur("Transfert inconnu.");
            const auto nom = radio::reseau::nom_de_fichier_sur(t->genre == "pack" ? t->offre : t->id);
            if (t->genre == "pack") {
                // Where the reception stages it (an absent card: nothing there to remove).
                const auto packs = c.etats.chercher<EtatPacks>();
                if (packs) {
                    try {
                        const fs::path d = dossier_reception_pack(dossiers_du_pack(*packs, t->offre).donnees, t->offre);
                        // Split into parent and name, the two arguments
                        // `supprimer_dossier_partiel` takes.
                        partiel.emplace(d.parent_path(), d.filename().string());
                    } catch (const Erreur&) {
                    }
                }
            } else {
                partiel.emplace(etat->dossier / "en-cours", nom);
            }
            auto avant = etat->transferts;
            // A finished transfer keeps its state and its byte count and is only hidden. For the
            // others `fait` returns to 0 because the partial bytes are about to be deleted, and a
            // later request must not count on them.
            if (t->etat != "termine") {
                t->etat = "refuse";
                t->fait = 0;
            }
            // The record stays in the list, only out of the page's sight, so `recevoir_transfert`
            // can still find it by its id and show it again.
            t->masque = true;
            enregistrer_ou_revenir(*etat, std::move(avant));
        }
        // Runs only after the save: had the save failed, the record would be back as it was and
        // its partial bytes must still be there.
        if (partiel) {
            try {
                supprimer_dossier_partiel(partiel->first, partiel->second);
            } catch (const std::exception&) {
                // The record is saved already; what stays is removed with the folder later.
            }
        }
        notifier_partage(*etat);
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("regler_partage", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const ReglagesPartage reglages = lire_enregistrement(c, "reglages", reglages_depuis_json);
        // Both bounds are accepted; 0 is refused, so it cannot be used to mean "no limit".
        if (reglages.limite_mo < 1 || reglages.limite_mo > limite_mo_max)
            throw Erreur("Limite de 1 à " + std::to_string(limite_mo_max) + " Mo.");
        const auto etat = partage_de(c);
        // Written to disk before the settings in memory change: if the write throws, those in use
        // stay the ones on disk.
        ecrire_reglages_partage(etat->dossier, reglages);
        std::lock_guard verrou(etat->verrou_reglages);
        etat->reglages = reglages;
        return nlohmann::json(nullptr);
    });

    registre.enregistrer("importer_gpx_recu", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::string>("id");
        const auto etat = partage_de(c);
        // One byte past the limit still reaches the reader, which names it.
        const auto octets = lire_fichier_recu(*etat, id, carte::limites_gpx.octets_max + 1 + chiffrement::surcout_fichier_chiffre);
        // Looked up after the read, when the record may already have gone; the name then stays
        // empty and the id is used in its place.
        std::string nom;
        {
            std::lock_guard verrou(etat->verrou);
            if (const Transfert* t = chercher_transfert(*etat, id)) nom = t->nom;
        }
        // Parsed before the household lock is taken, so a file the reader rejects never reaches
        // the database and a long one does not hold that lock.
        const auto elements = carte::importer_fichier_gpx(octets, nom.empty() ? id : nom, carte::limites_gpx).elements;
        const auto ids = sous_verrou_foyer(
            c, [&](base::Connexion& connexion) { return foyer::inserer_elements_carte(connexion, elements); });
        // The interface receives the number of elements inserted, not their ids.
        return nlohmann::json(ids.size());
    });
}

}  // namespace tarvik::app
