/*
 * Brings a pack from another terminal into a staging folder, then installs it. recevoir_pack
 * fetches the manifest and signature, verifies them before it reads any path from the manifest,
 * then downloads the files, compares their digests and installs. The staging folder links the
 * attempts: what it already holds reduces the space asked for and sets where the progress starts.
 * The session must be open on entry, and the transfer's record is changed only under the state's
 * lock.
 */
#include "app/partage/reception_pack.h"

#include <algorithm>
#include <system_error>

#include "app/mises_a_jour/installation.h"
#include "app/mises_a_jour/paquets_installes.h"
#include "app/packs/catalogue.h"
#include "app/partage/progression_transfert.h"
#include "app/partage/telechargement.h"
#include "app/stockage/stockage.h"
#include "moteur/commun/fichiers.h"
#include "radio/reseau/noms_fichier.h"
#include "radio/reseau/transfert.h"

namespace tarvik::app {

namespace {

using radio::Transfert;
using namespace radio::reseau;

// Touches ASCII letters only, whatever the locale, so that a digest listed as "AB12" equals a
// computed "ab12".
std::string en_minuscules(std::string texte) {
    for (char& c : texte)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return texte;
}

// A listed path inside the staging folder, element by element (the path
// policy has refused anything else).
fs::path dans_dossier(const fs::path& dossier, std::string_view chemin) {
    fs::path p = dossier;
    for (const std::string& e : elements_chemin_paquet(chemin)) p /= e;
    return p;
}

// An altered block is passed on as it is; any other block error becomes CoupureTransfert, which
// lets recevoir_pack tell a lost connection from a signature it could not get.
Octets recuperer(SessionTransfert& session, std::string_view offre, std::string_view chemin, std::uint64_t maximum) {
    try {
        return recuperer_fichier_entier(session, offre, chemin, maximum);
    } catch (const ErreurBloc& e) {
        if (e.genre() == ErreurBloc::Genre::alteree) throw;
        throw CoupureTransfert(e);
    }
}

// A read that fails counts as no manifest: the staging folder is then kept and its manifest
// written over.
std::optional<Octets> lire_si_present(const fs::path& chemin) {
    try {
        return lire_fichier_si_present(chemin, taille_max_manifeste_reseau);
    } catch (const Erreur&) {
        return std::nullopt;
    }
}

void retirer_dossier(const fs::path& dossier) {
    supprimer_dossier_partiel(dossier.parent_path(), dossier.filename().string());
}

}  // namespace

Chemins dossiers_du_pack(const EtatPacks& packs, std::string_view id) {
    if (const Pack* pack = chercher_pack(packs.catalogue.packs, id)) return dossier_packs(packs.chemins, pack->gratuit);
    return packs.chemins;
}

fs::path dossier_reception_pack(const fs::path& stockage, std::string_view offre) {
    return stockage / "telechargements" / (nom_de_fichier_sur(offre) + ".reseau");
}

std::uint64_t octets_deja_recus(const std::vector<FichierPaquet>& fichiers, const fs::path& dossier) {
    std::uint64_t total = 0;
    for (const FichierPaquet& f : fichiers) {
        std::error_code ec;
        fs::path chemin;
        try {
            chemin = dans_dossier(dossier, f.chemin);
        } catch (const Erreur&) {
            // A path that cannot be placed counts for nothing instead of failing the count.
            continue;
        }
        // Links are not followed, so a link in the staging folder counts as nothing received.
        const auto statut = fs::symlink_status(chemin, ec);
        if (!fs::is_regular_file(statut)) continue;
        const auto taille = fs::file_size(chemin, ec);
        // Of a file listed at 100 bytes, 40 on disk add 40 and 150 add only 100, so the sum cannot
        // pass the listed total.
        if (!ec) total += std::min(taille, f.octets);
    }
    return total;
}

std::string recevoir_pack(std::shared_ptr<EtatPartage> etat, SessionTransfert& session, const Transfert& transfert,
                          std::shared_ptr<std::atomic<bool>> arret, const EtatPacks& packs, const OctetsLibres& libres) {
    const Chemins dossiers = dossiers_du_pack(packs, transfert.offre);
    const RacinesPaquet racines{dossiers.racine, dossiers.donnees};
    const fs::path dossier = dossier_reception_pack(dossiers.donnees, transfert.offre);

    const Octets manifeste = recuperer(session, transfert.offre, nom_manifeste, taille_max_manifeste_reseau);
    std::optional<Octets> signature;
    try {
        signature = recuperer(session, transfert.offre, nom_signature, taille_max_signature_reseau);
    } catch (const CoupureTransfert&) {
        throw;  // the connection is gone: nothing more can be asked
    } catch (const Erreur&) {
        // Counted as unsigned, refused below.
    }

    // Partial files of another version must go, or they would be continued with bytes that do not
    // belong to them and fail the digest check.
    if (const auto garde = lire_si_present(dossier / nom_manifeste); garde && *garde != manifeste)
        retirer_dossier(dossier);  // an earlier download of another version
    creer_dossiers_prives(dossier);
    ecrire_fichier_atomique(dossier / nom_manifeste, manifeste, ModeFichier::par_defaut);
    std::error_code ec;
    // The verification below is given the folder, so it must hold this attempt's signature, and
    // none left by an earlier one.
    if (signature)
        ecrire_fichier_atomique(dossier / nom_signature, *signature, ModeFichier::par_defaut);
    else
        fs::remove(dossier / nom_signature, ec);

    // Two refusals follow: an exception means an invalid signature, an empty result means none.
    std::optional<std::string> signataire;
    try {
        signataire = verifier_signature_paquet(dossier, manifeste, editeurs_de_confiance());
    } catch (const Erreur&) {
        retirer_dossier(dossier);
        throw Erreur("La signature du pack offert par " + transfert.indicatif +
                     " est invalide : il a été modifié ou ne vient pas de l'éditeur. Réception refusée.");
    }
    if (!signataire) {
        retirer_dossier(dossier);
        throw Erreur("Le pack offert par " + transfert.indicatif + " n'est pas signé : réception refusée.");
    }

    Manifeste m;
    try {
        m = lire_manifeste(manifeste);
    } catch (const Erreur& e) {
        throw e.avec_contexte("manifeste du pack illisible");
    }
    // Only the refusal matters, so the resolved paths are dropped. One refused path ends the
    // reception before any listed file is fetched.
    for (const FichierPaquet& f : m.fichiers) (void)politique_chemins_paquet(racines, f.chemin);

    std::uint64_t total = 0;
    for (const FichierPaquet& f : m.fichiers) total += f.octets;
    const std::uint64_t deja = octets_deja_recus(m.fichiers, dossier);
    // Room is needed only for what is missing: 1,000 bytes listed with 300 present ask for 700.
    verifier_espace_libre(dossier, total - std::min(deja, total), libres);
    {
        std::lock_guard verrou(etat->verrou);
        for (Transfert& t : etat->transferts)
            if (t.id == transfert.id) {
                // The manifest's total and version replace what the record held, so the progress
                // is measured against what is really being fetched.
                t.octets = total;
                t.version = m.version;
            }
    }

    ProgressionTransfert progression = debuter_progression(etat, transfert.id, deja, arret);
    std::uint64_t avant = 0;
    for (const FichierPaquet& f : m.fichiers) {
        echanger_fichier(session, transfert.offre, f.chemin, dans_dossier(dossier, f.chemin), f.octets, f.chemin,
                         [&](std::uint64_t fait) {
                             const std::uint64_t cumul = avant + fait;
                             // The hook wants this run's bytes only: with 300 present at the
                             // start, a position of 450 reports 150. Up to 300 it reports 0, as
                             // the unsigned subtraction would wrap.
                             return noter_progression_transfert(progression, cumul > deja ? cumul - deja : 0);
                         });
        avant += f.octets;
    }

    // Only the manifest is signed: each file must be the one it lists
    // before anything is installed from this peer.
    EmpreintesConnues empreintes;
    // Each file is read again whole from the disk, so parts kept from earlier attempts are covered
    // too.
    for (const FichierPaquet& f : m.fichiers) {
        const fs::path chemin = dans_dossier(dossier, f.chemin);
        const std::string empreinte = empreinte_fichier(chemin);
        if (empreinte != en_minuscules(f.sha256)) {
            // Left in place at its full length, the altered file would be taken as already
            // received by the next attempt. The other files stay.
            fs::remove(chemin, ec);
            throw Erreur("« " + citer_chemin(f.chemin) +
                         " » ne correspond pas à son empreinte SHA-256 : fichier altéré, refusé.");
        }
        empreintes[f.chemin] = empreinte;
    }

    // The last pieces may have fallen within the notification interval, so the final count is
    // announced before the installation.
    notifier_partage(*etat);
    const Installation installation =
        installer_paquet(racines, dossier, {}, editeurs_de_confiance(), ModeInstallation::deplacement, empreintes);
    lier_fichiers_paquet(packs.chemins.donnees, racines, m.fichiers);
    try {
        // The pack is installed by now, so a failed cleanup must not turn the success into an
        // error.
        retirer_dossier(dossier);
    } catch (const std::exception&) {
    }
    return installation.nom + " " + installation.version;
}

}  // namespace tarvik::app
